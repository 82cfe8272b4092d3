#pragma once
// Argument groups described by a signature, for the general built-ins whose
// arguments are plain values in parentheses: one routine for each engine reads
// the arguments by their letters into one record.
//
// Letters: s string, n number, d date, l list object (ТИП_СПИСОК), t string or list,
// a value of any type, S N D variables that receive a string, a number or a
// date. After "[" every argument is optional; in compiled code each optional
// argument follows a presence byte, and an absent one ends the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/PStr.h"

class TModuleBase;
class TTypedValue;
class TListObject;

namespace bridges {

constexpr int kMaxArgs = 8;

struct TArgRecord {
  uint8_t count = 0;  // arguments given
  uint8_t types[kMaxArgs] = {};
  TTypedValue* vars[kMaxArgs] = {};
  alignas(16) unsigned char values[kMaxArgs][256] = {};

  bool Given(int i) const { return i < count; }
  PStr Str(int i) const;         // "" when not given
  std::string Text(int i) const;  // the same as a 1251 std::string
  long double Number(int i) const;
  int32_t Int(int i) const;  // rounded, halves to even
  TListObject* List(int i) const;
  // A string as it is, a list's strings joined by the separator.
  std::string TextOrList(int i, const char* separator) const;
};

// A group of that number whose records are TArgRecord. sinceVersion[k] is the
// code version from which the presence byte of the k-th optional argument is
// read (nil: always); older code has no such argument.
bool RegisterSignatureGroup(int number, const char* signature, const char* const* sinceVersion = nullptr);

// Results.
void SetStringResult(void* result, std::string_view text);  // cut at 255
void SetNumberResult(void* result, long double x);
void SetLogicalResult(void* result, bool b);

// A value into a program's variable with the assignment's type check of the
// module's engine; false after the error it reported.
bool StoreValue(TModuleBase* module, TTypedValue* var, const void* value, uint8_t type);
bool StoreNumber(TModuleBase* module, TTypedValue* var, long double x);
bool StoreString(TModuleBase* module, TTypedValue* var, std::string_view text);
bool StoreDate(TModuleBase* module, TTypedValue* var, uint16_t day);

// Blanks off both ends; lower case in code page 1251.
std::string Trim(std::string_view text);
std::string Lower1251(std::string_view text);
// The words of a text split at ",", each trimmed.
std::vector<std::string> CommaWords(std::string_view text);

}  // namespace bridges

namespace bridges {
// An error that does not stop the program: it becomes the module's last_error,
// is echoed to the debug output when errors go there, and is appended to
// "error.log" when that log is on.
void NoteQuietError(TModuleBase* module, const std::string& text);
}  // namespace bridges

namespace bridges {
// Run routines that take the place of rows of the registry; the first row
// brings the registration of the family's argument groups.
struct TRunRow {
  uint8_t statement;  // 0 a function, 1 a statement
  uint16_t number;
  bool (*run)(TModuleBase* context, void* args, void* result, uint8_t* type);
};
void AddLateRows(const TRunRow* rows, int count, bool (*registerGroups)());
template <int N>
void AddLateRows(const TRunRow (&rows)[N], bool (*registerGroups)()) {
  AddLateRows(rows, N, registerGroups);
}
}  // namespace bridges
