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

// Built-ins whose work lives in a layer above this library (the bridges):
// the layer adds its argument groups and the run routines of its numbers
// before the registry is filled; each extension is kept once.
using TExtensionRun = bool (*)(class TModuleBase* context, void* args, void* result, uint8_t* type);
struct TBuiltinExtension {
  bool (*RegisterGroups)() = nullptr;
  // The run routine of a row (statement 0 a function, 1 a statement); nil: the row's own.
  TExtensionRun (*RunOf)(uint8_t statement, uint16_t number) = nullptr;
};
void AddBuiltinExtension(const TBuiltinExtension& extension);

bool RegisterArgGroups();
bool RegisterTypeMembers();
bool RegisterBuiltinFuncs();
bool RegisterBuiltinStmts();
// The application's start and end; a failed registry leaves no built-ins.
bool InitBuiltins();
bool DoneBuiltins();
