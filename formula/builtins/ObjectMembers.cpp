/*
 * Lets the library's object types declare fields and lets native code read and write them by name,
 * passing values through a 256-byte buffer in which a string is a length byte followed by its
 * characters. Reads share one type check, so a field of the wrong type gives the same default as a
 * missing one. The setters return what SetField answers, and the result helpers take a null result
 * to mean that nobody wants the value, which counts as success.
 */
#include "formula/builtins/ObjectMembers.h"

#include <cstring>

#include "core/PStr.h"
#include "core/TTypedValue.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/runtime/FormulaObject.h"

namespace builtins {

bool DefineMemberList(TFormulaObject& object, const TMemberDef* members, size_t count) {
  // Stops at the first field that is refused; the ones added before it stay in the object.
  for (size_t i = 0; i < count; ++i)
    if (!object.AddField(PStr(members[i].name), members[i].type)) return false;
  return true;
}

namespace {
bool Read(const TFormulaObject& object, const char* name, unsigned char* v, uint8_t type) {
  uint8_t t = 0;
  // A request for kTypeString accepts whatever IsStringKind accepts; other types must match
  // exactly.
  return object.GetField(PStr(name), v, t) && (t == type || (type == kTypeString && IsStringKind(t)));
}
}  // namespace

std::string MemberText(const TFormulaObject& object, const char* name) {
  unsigned char v[256] = {};
  if (!Read(object, name, v, kTypeString)) return {};
  return std::string(reinterpret_cast<const char*>(v + 1), v[0]);
}

long double MemberNumber(const TFormulaObject& object, const char* name) {
  unsigned char v[256] = {};
  return Read(object, name, v, kTypeNumber) ? Num(v) : 0;
}

bool MemberLogical(const TFormulaObject& object, const char* name) {
  unsigned char v[256] = {};
  return Read(object, name, v, kTypeLogical) && v[0] != 0;
}

bool SetMemberText(TFormulaObject& object, const char* name, const std::string& text) {
  unsigned char v[256] = {};
  // The length has to fit one byte, so a text of 300 characters keeps its first 255.
  PStr s(text.size() > 255 ? text.substr(0, 255) : text);
  memcpy(v, s.b, size_t(s.b[0]) + 1);
  return object.SetField(PStr(name), v);
}

bool SetMemberNumber(TFormulaObject& object, const char* name, long double x) {
  unsigned char v[256] = {};
  SetNum(v, x);
  return object.SetField(PStr(name), v);
}

bool SetMemberLogical(TFormulaObject& object, const char* name, bool on) {
  unsigned char v[256] = {uint8_t(on ? 1 : 0)};
  return object.SetField(PStr(name), v);
}

bool SetResultLogical(TTypedValue* result, bool on) {
  unsigned char v[256] = {uint8_t(on ? 1 : 0)};
  return !result || result->Assign(v, kTypeLogical);
}

bool SetResultNumber(TTypedValue* result, long double x) {
  unsigned char v[256] = {};
  SetNum(v, x);
  return !result || result->Assign(v, kTypeNumber);
}

}  // namespace builtins
