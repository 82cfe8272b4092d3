// Where blank windows and hooks meet a compiled program: the values of input
// fields before a run, output fields after it, single output expressions and
// the compiled handlers called on a value. All of it runs on temporary modules
// over the small pieces of code the container keeps per item.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/Text1251.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeHost.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/runtime/FormulaObject.h"

namespace {

using Buffer = uint8_t[kValueBufferSize];

void SymbolError(TModuleBase* m, const unsigned char* name, std::string_view text) {
  CodeError(m, std::string(reinterpret_cast<const char*>(name + 1), name[0]) + " " + std::string(text));
}

// The name as the container spells it: through the DOS code page and back
// when the container is in the DOS code page.
PStr LookupName(TCodeModule* m, const unsigned char* name) {
  PStr n;
  PStrFromHeap(name, n);
  if (m->Container && m->Container->DosNamesFlag) {
    PStrWinToDos(n.b);
    PStrDosToWin(n.b);
  }
  return n;
}

// The cast relies on the lists passed here, the container's input and output items, holding
// TGraphCode. A name not found gives null, and the caller decides whether that is an error.
TGraphCode* FindItem(TNamedValueList& list, const unsigned char* name) {
  int32_t i;
  return list.FindByName(name, i) ? static_cast<TGraphCode*>(list.At(i)) : nullptr;
}

// The variable an input item names, read on a temporary module.
TTypedValue* ItemVariable(TCodeModule* m, TGraphCode* item, uint8_t createType) {
  if (!item || !item->Code || item->Code->Length() == 0) return nullptr;
  // The temporary module borrows the variable segments of m, so the variable found outlives t,
  // which is destroyed on return.
  std::unique_ptr<TCodeModule> t(CreateTempCodeModule(m, item->Code->Data(), item->Code->Length()));
  return t ? TakeCodeVarRef(t.get(), createType) : nullptr;
}

// Reads the handler's code twice: first to resolve the parameter's reference and the function
// index behind it, then, rewritten as an argument list, for the call itself. The parameter is
// loaded with value before the call and read back into value after a true answer. Returning true
// means that the handler ran, whatever it answered.
bool RunHandler(TCodeModule* m, const uint8_t* code, uint32_t size, TTypedValue* lent, TFormulaObject* object,
                bool& answer, void* value, uint8_t valueType) {
  answer = false;
  std::unique_ptr<TCodeModule> t(CreateTempCodeModule(m, code, size));
  if (!t) return false;
  // Must come before TakeCodeVarRef, which resolves a reference of class 9 to this variable.
  t->LentVariable = lent;
  TTypedValue* param = TakeCodeVarRef(t.get(), valueType);
  if (!param) return false;
  // Pointer now stands just past the reference, whose length varies by class. A plain local
  // variable takes 5 bytes, so refEnd is 5 and the function index sits in bytes 5 and 6.
  uint32_t refEnd = t->Pointer;
  const uint8_t* f = t->TakeCode(2);
  if (!f) return CodeDamaged(m, "ФУНКЦИЯ"_ru);
  uint16_t index = uint16_t(f[0] | f[1] << 8);
  // The handler's one argument: its parameter variable by reference.
  std::vector<uint8_t> args = {kArgByRef, valueType};
  args.insert(args.end(), code, code + refEnd);
  // SetCode keeps the address without copying, so args has to live until the call below is over.
  // It also puts Pointer back to 0, where the argument list starts.
  t->SetCode(args.data(), uint32_t(args.size()));
  if (param->Kind == kTypeNone) param->SetType(valueType);
  if (!param->Assign(value, valueType)) {
    CodeMismatch(m, param->Kind, valueType);
    return false;
  }
  // The answer starts as logical true, so a call that leaves result and type untouched counts as a
  // yes.
  Buffer result = {1};
  uint8_t type = kTypeLogical, status = kRunNext;
  if (!CallFormulaFunction(t.get(), index, 1, object, true, status, result, type) || status == kRunFailed)
    return false;
  answer = type == kTypeLogical && result[0] != 0;
  if (answer) {
    uint8_t wanted = valueType;
    if (!param->GetValue(value, wanted)) {
      CodeMismatch(m, param->Kind, valueType);
      return false;
    }
  }
  return true;
}

}  // namespace

bool EvalCodeFragment(TModuleBase* module, const uint8_t* code, uint32_t size, uint8_t& type, void* value) {
  TCodeModule* m = AsCodeModule(module);
  type = 0;
  if (!m) return false;
  std::unique_ptr<TCodeModule> t(CreateTempCodeModule(m, code, size));
  return t && EvalCodeExpr(t.get(), value, type);
}

bool EvalCodeFragmentQuiet(TModuleBase* module, const uint8_t* code, uint32_t size, uint8_t& type, void* value) {
  // Begin and End must pair up, so nothing returns between them, not even when the evaluation
  // fails.
  BeginQuietErrors();
  bool ok = EvalCodeFragment(module, code, size, type, value);
  // An expression may deliver a value and still have raised an error on the way; the mark turns
  // that into a failure. It is read while the quiet stretch is still open.
  ok = ok && !QuietErrorMark();
  EndQuietErrors();
  return ok;
}

bool RunCodeHandler(TModuleBase* module, TByteBlock* handler, TFormulaObject* object, bool& answer,
                    void* value, uint8_t valueType) {
  answer = false;
  TCodeModule* m = AsCodeModule(module);
  if (!m || !handler) return false;
  return RunHandler(m, handler->Data(), handler->Length(), nullptr, object, answer, value, valueType);
}

bool CallCodeFunctionWithValue(TModuleBase* module, TByteBlock* function, TFormulaObject* object, bool& answer,
                               uint8_t valueType, void* value) {
  answer = false;
  TCodeModule* m = AsCodeModule(module);
  if (!m || !function || function->Length() < 2) return false;
  std::unique_ptr<TTypedValue> lent(TTypedValue::Create(PStr(), valueType));
  if (!lent) return false;
  // A reference of class 9 names the variable lent to the module.
  std::vector<uint8_t> code = {9, 0xff, 0xff, 0xff, 0xff};
  // Five bytes of reference and two of index give RunHandler the same layout as a full handler, 7
  // bytes in all.
  code.insert(code.end(), function->Data(), function->Data() + 2);
  return RunHandler(m, code.data(), uint32_t(code.size()), lent.get(), object, answer, value, valueType);
}

TByteBlock* CompiledHandlerCall(TModuleBase* module, const unsigned char* name) {
  TCodeModule* m = AsCodeModule(module);
  if (!m || !m->Container || !name) return nullptr;
  TGraphCode* item = FindItem(m->Container->InputGraphs, LookupName(m, name));
  // Fewer than two bytes cannot hold a function index. The block returned still belongs to the
  // container's item, so the caller must not free it.
  return item && item->Code && item->Code->Length() >= 2 ? item->Code : nullptr;
}

bool CallCodeFunction3(TModuleBase* module, TByteBlock* handler, const unsigned char* a, const unsigned char* b,
                       const unsigned char* c) {
  TCodeModule* m = AsCodeModule(module);
  if (!m || !handler || handler->Length() < 2) return false;
  // Low byte first: bytes 2C 01 name function 300.
  uint16_t index = uint16_t(handler->Data()[0] | handler->Data()[1] << 8);
  std::vector<uint8_t> args;
  for (const unsigned char* text : {a, b, c}) {
    uint8_t n = text ? text[0] : 0;
    // One argument passed by value: the mode and type, a single-operand node of string type, then
    // a constant as WriteConstant lays it out. The text "AB" gives these eight bytes with n = 2
    // and then two characters, ten in all. A null text goes in as an empty string.
    args.insert(args.end(), {kArgByValue, kTypeString, kNodeSingle, kTypeString, kOperandConst, 0, kTypeString, n});
    if (n) args.insert(args.end(), text + 1, text + 1 + n);
  }
  std::unique_ptr<TCodeModule> t(CreateTempCodeModule(m, args.data(), uint32_t(args.size())));
  if (!t) return false;
  Buffer result = {};
  uint8_t type = 0, status = kRunNext;
  return CallFormulaFunction(t.get(), index, 3, nullptr, false, status, result, type) && status != kRunFailed;
}

bool CallFieldHandler(TModuleBase* module, const unsigned char* field, TByteBlock* handler, bool& answer,
                      bool byHost, uint8_t& valueType, void* value) {
  answer = false;
  TCodeModule* m = AsCodeModule(module);
  if (!m || !handler || !field) return false;
  auto unknown = [&] {
    ReportUnknownField(m, field, false);
    return false;
  };
  // A buffer of its own: a call that fails before the handler ends leaves the caller's value as it was.
  Buffer current = {};
  uint8_t type = 0;
  if (byHost) {
    TGraphHost* host = FindFormHost(m);
    TFieldDesc* desc = host ? host->FindField(field) : nullptr;
    if (!desc) return unknown();
    type = desc->ValueType;
    if (!host->ReadFieldControl(desc, current)) {
      SymbolError(m, field, ": ошибка получения значения из графы ввода."_ru);
      return false;
    }
  } else {
    if (!GetBlankFieldValue(m, field, current, type)) {
      SymbolError(m, field, ": ошибка получения значения из графы ввода."_ru);
      return false;
    }
    // A successful read with type 0 means that the blank has no such field.
    if (type == 0) return unknown();
  }
  if (!RunCodeHandler(m, handler, nullptr, answer, current, type)) return false;
  // Copies the whole buffer, so value must have room for kValueBufferSize bytes whatever the type.
  // The caller gets the value also on a false answer and when the write-back below fails.
  memcpy(value, current, sizeof current);
  valueType = type;
  // With byHost the control is not written to; the new value reaches the caller through value
  // alone.
  if (answer && !byHost && !SetBlankFieldValue(m, field, current, type)) {
    answer = false;
    SymbolError(m, field, ": ошибка записи значения в графу ввода."_ru);
    return false;
  }
  return true;
}

//--- Input and output values of a program

bool TFormulaProgram::SetInputValue(const unsigned char* name, const TBlankSymbol& symbol, uint8_t type,
                                    const void* value) {
  PStr n = LookupName(this, name);
  TGraphCode* item = FindItem(Container->InputGraphs, n);
  switch (symbol.kind) {
    case 1: {
      // The item's Kind is passed as the type to create, so an element missing from an index
      // variable is made here instead of being reported.
      TTypedValue* var = ItemVariable(this, item, item ? uint8_t(item->Kind) : uint8_t(0));
      if (!var) {
        SymbolError(this, name, ": не найдена переменная для графы ввода."_ru);
        return false;
      }
      if (var->Kind == kTypeNone) var->SetType(type);
      if (!var->Assign(value, type)) {
        PStr pair;
        TypePairText(var->Kind, type, pair);
        SymbolError(this, name, ": несоответствие типа переменной для графы ввода - "_ru + std::string(pair.View()));
        return false;
      }
      return true;
    }
    case 3: {
      TTypedValue* var = ItemVariable(this, item, 0);
      if (!var || !var->IsObject()) {
        SymbolError(this, name, ": не найдена переменная для графика."_ru);
        return false;
      }
      return symbol.chartData && static_cast<TFormulaObject*>(var)->CopyFrom(symbol.chartData);
    }
    case 4:
      if (item) return true;
      SymbolError(this, name, ": обработчик события не найден."_ru);
      return false;
    case 5: return false;  // the blank's library is never taken by compiled code
    default: return true;
  }
}

bool TFormulaProgram::GetOutputValue(const unsigned char* name, const TBlankSymbol& symbol, uint8_t& type,
                                     void* value) {
  PStr n = LookupName(this, name);
  switch (symbol.kind) {
    case 1: {
      TGraphCode* item = FindItem(Container->InputGraphs, n);
      if (!item) {
        SymbolError(this, name, ": не найдена переменная для графы ввода."_ru);
        return false;
      }
      TTypedValue* var = ItemVariable(this, item, 0);
      uint8_t t = 0;
      if (!var || !var->GetValue(value, t)) {
        SymbolError(this, name, ": ошибка получения значения из графы ввода."_ru);
        return false;
      }
      type = t;
      return true;
    }
    case 2: {
      TGraphCode* item = FindItem(Container->OutputGraphs, n);
      // An output field the program has no expression for is no error: type and value stay as they
      // came.
      if (!item) return true;
      if (!item->Code || item->Code->Length() == 0) {
        SymbolError(this, name, ": неверный идентификатор графы вывода."_ru);
        return false;
      }
      // With this bit set a failing expression gives type 0 and a zero first byte instead of
      // stopping the output.
      if (item->Flags & 1) {
        if (!EvalCodeFragmentQuiet(this, item->Code->Data(), item->Code->Length(), type, value)) {
          type = 0;
          memset(value, 0, 1);
        }
        return true;
      }
      if (!EvalCodeFragment(this, item->Code->Data(), item->Code->Length(), type, value)) {
        SymbolError(this, name, ": ошибка вычисления выражения для графы вывода."_ru);
        return false;
      }
      return true;
    }
    case 3: {
      TTypedValue* var = ItemVariable(this, FindItem(Container->InputGraphs, n), 0);
      // The copy goes from the program's variable to the chart, the reverse of SetInputValue, and
      // is tried last, once both ends are known to exist.
      if (!var || !var->IsObject() || !symbol.chartData ||
          !symbol.chartData->CopyFrom(static_cast<TFormulaObject*>(var))) {
        SymbolError(this, name, ": не найдена переменная для графика."_ru);
        return false;
      }
      return true;
    }
    default: return true;
  }
}

// Takes an output expression as text: a missing item, a failed evaluation or a type other than
// string becomes an empty value of type 0, and the answer is still true.
bool TFormulaProgram::GetOutputText(const unsigned char* name, const TBlankSymbol& symbol, uint8_t& type,
                                    void* value) {
  if (symbol.kind != 2) return true;
  TGraphCode* item = FindItem(Container->OutputGraphs, LookupName(this, name));
  if (!item || !item->Code || item->Code->Length() == 0 ||
      !EvalCodeFragmentQuiet(this, item->Code->Data(), item->Code->Length(), type, value) || type != kTypeString) {
    type = 0;
    memset(value, 0, 1);
  }
  return true;
}
