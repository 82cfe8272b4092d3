#pragma once
// The built-ins whose value is a new object (a file opened, a table, a query):
// the object is made as a temporary of the running module, fills itself from
// the built-in's arguments and is handed back as the result.
#include <cstdint>
#include <functional>

class TModuleBase;
class TFormulaObject;

// The object of the type, named "&LCLabel" (a temporary a variable takes over),
// on the module's temporary list; nil after read failed (it reported why), the
// object then freed.
TFormulaObject* CreateReadObject(TModuleBase* module, uint8_t type,
                                 const std::function<bool(TFormulaObject*)>& read);
// The object as the built-in's result; false for nil.
bool GiveReadObject(TFormulaObject* object, uint8_t objectType, void* result, uint8_t* type);

namespace builtins {
bool RunHozOpReadNew(TModuleBase* context, void* args, void* result, uint8_t* type);
bool RunScetReadNew(TModuleBase* context, void* args, void* result, uint8_t* type);
bool RunFilterNew(TModuleBase* context, void* args, void* result, uint8_t* type);
bool RunFileOpenNew(TModuleBase* context, void* args, void* result, uint8_t* type);
bool RunFileCreateNew(TModuleBase* context, void* args, void* result, uint8_t* type);
bool RunFileAppendNew(TModuleBase* context, void* args, void* result, uint8_t* type);
}  // namespace builtins
