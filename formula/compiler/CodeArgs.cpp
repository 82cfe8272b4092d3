// Argument reading from running code. Only the code stream itself is read by
// this build; every value read reports that calls in compiled code are not run.
#include "formula/compiler/CodeArgs.h"

#include "formula/compiler/CodeRun.h"
#include "formula/runtime/ErrorReport.h"

namespace {

bool NotRun(TModuleBase* module) {
  ReportRunErrorText(module, "Вызовы функций в откомпилированном коде не выполняются");
  return false;
}

TCodeModule* CodeOf(TModuleBase* module) {
  auto* f = dynamic_cast<TFormulaModule*>(module);
  return f && f->GetEngine() == 3 ? static_cast<TCodeModule*>(f) : nullptr;
}

}  // namespace

const uint8_t* TakeCode(TModuleBase* module, uint32_t n) {
  TCodeModule* m = CodeOf(module);
  return m ? m->TakeCode(n) : nullptr;
}
TTypedValue* TakeVarRef(TModuleBase* module, uint8_t) { return NotRun(module), nullptr; }
TTypedValue* ReadVarRefTyped(TModuleBase* module, uint8_t, uint8_t& refClass) {
  refClass = 0;
  return NotRun(module), nullptr;
}
bool ReadCodeString(TModuleBase* module, PStr& text) {
  text.b[0] = 0;
  return NotRun(module);
}
bool EvalCodeArg(TModuleBase* module, void*, uint8_t& type) {
  type = 0;
  return NotRun(module);
}
bool EvalCodeArgOfType(TModuleBase* module, void*, uint8_t) { return NotRun(module); }
void GetCodeVersion(TModuleBase*, PStr& version) { version = PStr("1.021"); }
TTypedValue* FindCachedValue(TModuleBase*, const unsigned char*) { return nullptr; }
bool CallBuiltinFromCode(TModuleBase* module, int, void*, uint8_t*) { return NotRun(module); }
bool CallStatementFromCode(TModuleBase* module, int) { return NotRun(module); }
TIndexVar* TakeIndexVarRef(TModuleBase* module) { return NotRun(module), nullptr; }
bool ClearIndexVar(TModuleBase* module) { return NotRun(module); }
bool DeleteIndexElements(TModuleBase* module, bool) { return NotRun(module); }
bool IndexVarCount(TModuleBase* module, int32_t& count) {
  count = 0;
  return NotRun(module);
}
char* IndexVarDump(TModuleBase*) { return nullptr; }
bool LoadVarExists(TModuleBase* module, bool& exists) {
  exists = false;
  return NotRun(module);
}
