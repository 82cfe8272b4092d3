#pragma once
// Reading and writing the members of the language's objects by name, and the
// results of their methods: what every object type of the library shares.
#include <cstddef>
#include <cstdint>
#include <string>

class TFormulaObject;
class TTypedValue;

namespace builtins {

struct TMemberDef {
  const char* name;  // 1251
  uint8_t type;
};
bool DefineMemberList(TFormulaObject& object, const TMemberDef* members, size_t count);
template <size_t N>
bool DefineMembers(TFormulaObject& object, const TMemberDef (&members)[N]) {
  return DefineMemberList(object, members, N);
}

// A missing member reads as empty, 0 or false.
std::string MemberText(const TFormulaObject& object, const char* name);
long double MemberNumber(const TFormulaObject& object, const char* name);
bool MemberLogical(const TFormulaObject& object, const char* name);
bool SetMemberText(TFormulaObject& object, const char* name, const std::string& text);  // cut to 255
bool SetMemberNumber(TFormulaObject& object, const char* name, long double x);
bool SetMemberLogical(TFormulaObject& object, const char* name, bool on);

bool SetResultLogical(TTypedValue* result, bool on);
bool SetResultNumber(TTypedValue* result, long double x);

// The object types of the account built-ins.
void RegisterScetObject();
void RegisterPlScetFilterObject();

}  // namespace builtins
