// The DBF statements and functions of programs: the older form of the dBASE
// table object's methods, acting on the current table of the module's run
// (kept by its run-time resources and shared with the modules it calls), and
// the two functions that give a program a table object of its own.
#include <cstring>
#include <memory>

#include "core/UiText.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/DbObject.h"
#include "formula/builtins/ReadObject.h"
#include "formula/builtins/SqlObject.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

// Member numbers of the object's methods the statements stand for.
enum : int { kRead = 1, kWrite = 2, kPutField = 6, kField = 7, kReplace = 8, kGoTo = 9, kSort = 10,
             kCount = 11, kPosition = 12 };

// A statement's work on the current table; a module without one fails for
// the caller to name the statement.
bool OnCurrent(TModuleBase* module, void* args, int member) {
  TDbObject* table = CurrentDbfTable(module);
  if (!table) return false;
  return table->CallMethod(module, args, nullptr, member);
}

// A method's result through a temporary value into the built-in's result buffer.
bool MethodResult(TModuleBase* module, TDbObject* table, void* args, int member, void* result, uint8_t* type) {
  std::unique_ptr<TTypedValue> value(TTypedValue::Create(PStr("DBFResult").b, kTypeNumber));
  if (!value || !table->CallMethod(module, args, value.get(), member)) return false;
  uint8_t given = 0;
  if (!value->GetValue(result, given)) return false;
  if (type) *type = given;
  return true;
}

// ВСЕГО and ТЕКУЩАЯ of the current table; 0 without an open one.
bool CountOrPosition(TModuleBase* module, int member, void* result, uint8_t* type) {
  TDbObject* table = CurrentDbfTable(module);
  if (table && table->IsOpen()) return MethodResult(module, table, nullptr, member, result, type);
  SetNum(result, 0);
  if (type) *type = kTypeNumber;
  return true;
}

// БД_ОТКРЫТЬ and БД_СОЗДАТЬ as functions: a new object of the running module,
// freed with its temporary objects unless a variable takes it over.
bool NewTableObject(TModuleBase* module, const void* file, bool create, void* result, uint8_t* type) {
  TFormulaObject* o = CreateReadObject(module, kTypeDb, [&](TFormulaObject* made) {
    auto* table = dynamic_cast<TDbObject*>(made);
    return table && table->OpenFile(module, static_cast<const unsigned char*>(file), create);
  });
  return GiveReadObject(o, kTypeDb, result, type);
}

}  // namespace

TDbObject* CurrentDbfTable(TModuleBase* module) {
  TModuleResources* r = GetModuleResources(module);
  return r ? dynamic_cast<TDbObject*>(r->GetProgramTable()) : nullptr;
}

bool DbfOpenStatement(TModuleBase* module, const unsigned char* file, bool create) {
  TModuleResources* r = GetModuleResources(module);
  if (!r) return false;
  TDbObject* table = CurrentDbfTable(module);
  if (!table) {
    table = TFormulaObject::Create<TDbObject>(PStr().b, kTypeDb);
    if (!table) return false;
    r->SetProgramTable(table);
  }
  return table->OpenFile(module, file, create);
}

namespace builtins {

bool RunDbfOpen(TModuleBase* context, void* args, void*, uint8_t*) {
  return DbfOpenStatement(context, static_cast<const unsigned char*>(args), false);
}
bool RunDbfCreate(TModuleBase* context, void* args, void*, uint8_t*) {
  return DbfOpenStatement(context, static_cast<const unsigned char*>(args), true);
}
bool RunDbfClose(TModuleBase* context, void*, void*, uint8_t*) {
  TDbObject* table = CurrentDbfTable(context);
  return table && table->Close();
}
bool RunDbfPutField(TModuleBase* context, void* args, void*, uint8_t*) { return OnCurrent(context, args, kPutField); }
bool RunDbfWrite(TModuleBase* context, void* args, void*, uint8_t*) { return OnCurrent(context, args, kWrite); }
bool RunDbfRead(TModuleBase* context, void* args, void*, uint8_t*) { return OnCurrent(context, args, kRead); }
bool RunDbfReplace(TModuleBase* context, void* args, void*, uint8_t*) { return OnCurrent(context, args, kReplace); }
bool RunDbfGoTo(TModuleBase* context, void* args, void*, uint8_t*) { return OnCurrent(context, args, kGoTo); }
bool RunDbfSort(TModuleBase* context, void* args, void*, uint8_t*) {
  if (OnCurrent(context, args, kSort)) return true;
  // The names are the method's to free; without a table nothing took them.
  auto* a = static_cast<sqlobj::TNamesArgs*>(args);
  delete a->names;
  a->names = nullptr;
  return false;
}

bool RunDbfCount(TModuleBase* context, void*, void* result, uint8_t* type) {
  return CountOrPosition(context, kCount, result, type);
}
bool RunDbfPosition(TModuleBase* context, void*, void* result, uint8_t* type) {
  return CountOrPosition(context, kPosition, result, type);
}
bool RunDbfField(TModuleBase* context, void* args, void* result, uint8_t* type) {
  TDbObject* table = CurrentDbfTable(context);
  if (table && table->IsOpen()) return MethodResult(context, table, args, kField, result, type);
  RunError(context, trw::UiText(14661).c_str());
  return false;
}

bool RunDbOpenObject(TModuleBase* context, void* args, void* result, uint8_t* type) {
  return NewTableObject(context, args, false, result, type);
}
bool RunDbCreateObject(TModuleBase* context, void* args, void* result, uint8_t* type) {
  return NewTableObject(context, args, true, result, type);
}

}  // namespace builtins
