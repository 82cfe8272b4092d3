/*
 * Makes the object that a built-in hands to the running program when it opens a file or reads an
 * operation, an account or a filter. CreateReadObject makes the object and lets a callback fill
 * it, and GiveReadObject writes its pointer and type to the result. OpenFileObject and
 * ReadByOwnMethod supply the callbacks, and the Run routines choose only the object type or the
 * open mode.
 */
#include "formula/builtins/ReadObject.h"

#include <cstring>

#include "core/PStr.h"
#include "core/TTypedValue.h"
#include "formula/builtins/FileObject.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"

TFormulaObject* CreateReadObject(TModuleBase* module, uint8_t type,
                                 const std::function<bool(TFormulaObject*)>& read) {
  TFormulaObject* o = CreateFormulaObject(PStr(std::string_view("&LCLabel")).b, type);
  if (!o) return nullptr;
  // The object is on the module's list while read runs. A failed read therefore takes it off the
  // list before the delete, or the list would keep a pointer to freed memory.
  PushTempObject(module, o);
  if (read(o)) return o;
  RemoveTempObject(module, o);
  delete o;
  return nullptr;
}

bool GiveReadObject(TFormulaObject* object, uint8_t objectType, void* result, uint8_t* type) {
  if (!object) return false;
  // The conversion to the base comes before the copy: the slot receives a TTypedValue pointer,
  // whose address may differ from that of the derived object.
  TTypedValue* ref = object;
  std::memcpy(result, &ref, sizeof ref);
  if (type) *type = objectType;
  return true;
}

namespace {

bool OpenFileObject(TModuleBase* context, void* args, void* result, uint8_t* type, int mode) {
  const auto& a = *static_cast<const TFileOpenArgs*>(args);
  TFormulaObject* o = CreateReadObject(context, kTypeFile, [&](TFormulaObject* made) {
    auto* file = dynamic_cast<TFileObject*>(made);
    return file && file->Open(context, a, mode);
  });
  return GiveReadObject(o, kTypeFile, result, type);
}

// An operation, an account or a filter: the object reads the built-in's
// arguments with its own reading method (СЧИТАТЬ), whose group the built-in shares.
bool ReadByOwnMethod(TModuleBase* context, void* args, uint8_t objectType, void* result, uint8_t* type) {
  TFormulaObject* o = CreateReadObject(context, objectType, [&](TFormulaObject* made) {
    return made->CallMethod(context, args, nullptr, made->MethodIndex(1));
  });
  return GiveReadObject(o, objectType, result, type);
}

}  // namespace

bool builtins::RunHozOpReadNew(TModuleBase* c, void* a, void* r, uint8_t* t) { return ReadByOwnMethod(c, a, kTypeHozOp, r, t); }
bool builtins::RunScetReadNew(TModuleBase* c, void* a, void* r, uint8_t* t) { return ReadByOwnMethod(c, a, kTypeScet, r, t); }
bool builtins::RunFilterNew(TModuleBase* c, void* a, void* r, uint8_t* t) { return ReadByOwnMethod(c, a, kTypeFilter, r, t); }
bool builtins::RunFileOpenNew(TModuleBase* c, void* a, void* r, uint8_t* t) { return OpenFileObject(c, a, r, t, kFileRead); }
bool builtins::RunFileCreateNew(TModuleBase* c, void* a, void* r, uint8_t* t) { return OpenFileObject(c, a, r, t, kFileCreate); }
bool builtins::RunFileAppendNew(TModuleBase* c, void* a, void* r, uint8_t* t) { return OpenFileObject(c, a, r, t, kFileAppend); }
