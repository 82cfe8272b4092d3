#pragma once
// The registry of the blank language's built-ins: every function and statement
// under its fixed number and name with its argument group, the argument groups
// and the member tables of the object types. Filled once at start-up.
#include <cstdint>

// Fixed numbers and names of the code format, as the registry lists them.
struct TBuiltinRow {
  uint8_t Statement;  // 0 a function, 1 a statement
  uint16_t Number;
  const char* Name;  // 1251
  uint8_t Group;
  uint8_t ResultType;
  uint8_t Flags;
  bool (*Run)(class TModuleBase* context, void* args, void* result, uint8_t* type);
};
const TBuiltinRow* BuiltinRows(int& count);

// A built-in whose work lives in a later layer (the bridges): installed by the
// program before InitBuiltins, it takes the place of the row's "not available"
// routine, and its argument group is registered after the library's own.
struct TLateBuiltin {
  uint8_t Statement;
  uint16_t Number;
  bool (*Run)(class TModuleBase* context, void* args, void* result, uint8_t* type);
  bool (*RegisterGroup)();
};
void AddLateBuiltin(const TLateBuiltin& builtin);

bool RegisterArgGroups();
bool RegisterTypeMembers();
bool RegisterBuiltinFuncs();
bool RegisterBuiltinStmts();
// The application's start and end; a failed registry leaves no built-ins.
bool InitBuiltins();
bool DoneBuiltins();
