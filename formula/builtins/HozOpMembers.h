/*
 * Moves single members between a language object and C++ values through a zeroed byte buffer in
 * the language's own value form. Setters encode the value and hand the buffer to SetField; getters
 * have GetField fill it and decode the bytes. No getter reports an error: a member that can't be
 * read comes back as 0, empty or false, so callers can't tell it from a stored one.
 */
#pragma once
// Members of language objects read and written as the language's values, by
// their 1251 names: what the journal's object types share.
#include <cstring>

#include "core/Dates.h"
#include "core/PStr.h"
#include "core/TTypedValue.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/runtime/FormulaObject.h"

namespace builtins {

inline void SetNumMember(TFormulaObject* o, const char* name, long double x) {
  unsigned char v[16] = {};
  SetNum(v, x);
  o->SetField(PStr(name), v);
}
inline void SetStrMember(TFormulaObject* o, const char* name, const unsigned char* text) {
  unsigned char v[256] = {};
  SetText(v, text);
  o->SetField(PStr(name), v);
}
inline void SetDateMember(TFormulaObject* o, const char* name, DayNum d) {
  unsigned char v[16] = {};
  memcpy(v, &d, sizeof d);
  o->SetField(PStr(name), v);
}
inline void SetLogMember(TFormulaObject* o, const char* name, bool b) {
  unsigned char v[16] = {};
  SetLogical(v, b);
  o->SetField(PStr(name), v);
}
inline long double NumMember(const TFormulaObject* o, const char* name) {
  unsigned char v[256] = {};
  uint8_t t = 0;
  return o->GetField(PStr(name), v, t) && t == kTypeNumber ? Num(v) : 0;
}
// The value is a length byte followed by the text, so 256 bytes hold the longest string, 255
// characters.
inline PStr StrMember(const TFormulaObject* o, const char* name) {
  unsigned char v[256] = {};
  uint8_t t = 0;
  if (!o->GetField(PStr(name), v, t) || !IsStringKind(t)) return PStr();
  return PStr(std::string_view(reinterpret_cast<const char*>(v + 1), v[0]));
}
inline DayNum DateMember(const TFormulaObject* o, const char* name) {
  unsigned char v[256] = {};
  uint8_t t = 0;
  DayNum d = 0;
  if (o->GetField(PStr(name), v, t)) memcpy(&d, v, sizeof d);
  return d;
}
inline bool LogMember(const TFormulaObject* o, const char* name) {
  unsigned char v[256] = {};
  uint8_t t = 0;
  return o->GetField(PStr(name), v, t) && v[0] != 0;
}

}  // namespace builtins
