// Calls from compiled code: the call record, built-ins through the registry,
// object methods, formula functions with their frames, and the function stack
// through which arguments go in and by-reference values come back.
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/Text1251.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CodeExec.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/LangLogs.h"

//--- The function stack

uint32_t ValueDataSize(uint8_t type, const void* value) {
  // Zero means "no size known", and the callers here treat it as a fault or mismatch. For the text
  // types the length byte is read from value itself, so "ABC" gives 4 and a null value gives 0;
  // the other types ignore value.
  switch (type) {
    case kTypeNumber: return 10;
    case kTypeDate: return 2;
    case kTypeLogical: return 1;
    case kTypeTime: return 4;
    case kTypeString: case kTypeDefinition: case kTypeRequisite:
      return value ? uint32_t(static_cast<const uint8_t*>(value)[0]) + 1 : 0;
    default: return type >= kTypeFirstObject && type <= kTypeLastObject ? uint32_t(sizeof(void*)) : 0;
  }
}

namespace {
// Returns false so that Push, Pop and HoldArgs can report and fail in one statement.
bool StackFault() {
  ReportRunErrorNoModule(PStr("Сбой стека функции"_ru));
  return false;
}
}  // namespace

// The new block is allocated before the old one is freed, so a failed allocation leaves the stack
// as it was. The written bytes are carried over only when the block grows; read_ and write_ are
// not touched, so offsets into the data stay valid after growth.
bool TFunctionStack::Resize(uint32_t size) {
  uint8_t* block = new (std::nothrow) uint8_t[size ? size : 1]();
  if (!block) return false;
  if (data_ && size > capacity_) memcpy(block, data_, write_);
  delete[] data_;
  data_ = block;
  capacity_ = size;
  return true;
}

// A record is two tag bytes followed by the value, so a number takes 12 bytes. The type sits in
// the high byte of the tag and the low byte must be 0.
bool TFunctionStack::Push(uint16_t tag, const void* value) {
  uint32_t size = ValueDataSize(uint8_t(tag >> 8), value);
  if ((tag & 0xff) || size == 0) return StackFault();
  if (uint64_t(write_) + size + 2 > capacity_) {
    // Growth adds at least initial_ bytes on top of what is written. With initial_ and capacity_
    // at 64 and write_ at 60, a number needs 72, so the block becomes 64 + 60 = 124. The sums are
    // 64-bit so that they cannot wrap before the limit is tested.
    uint64_t grown = std::max<uint64_t>(size + 2, initial_) + write_;
    if (grown > 0x7fffffff || !Resize(uint32_t(grown))) {
      ReportRunErrorNoModule(PStr("Переполнение стека функции"_ru));
      return false;
    }
  }
  data_[write_] = uint8_t(tag);
  data_[write_ + 1] = uint8_t(tag >> 8);
  memcpy(data_ + write_ + 2, value, size);
  write_ += size + 2;
  return true;
}

bool TFunctionStack::Pop(uint16_t& tag, void* value) {
  if (write_ < read_ || write_ - read_ < 2) return StackFault();
  tag = uint16_t(data_[read_] | data_[read_ + 1] << 8);
  uint8_t type = uint8_t(tag >> 8);
  uint32_t left = write_ - read_ - 2;
  const uint8_t* at = data_ + read_ + 2;
  // With nothing behind the tag a null pointer is passed, so a string's length byte is not read
  // past the written data; the size is then 0 and counts as a fault. For other types the
  // comparison with left catches a cut-off value.
  uint32_t size = ValueDataSize(type, left ? at : nullptr);
  if ((tag & 0xff) || size == 0 || size > left) return StackFault();
  memcpy(value, at, size);
  // read_ moves only after all checks have passed, so a failed Pop does not consume the record.
  read_ += size + 2;
  return true;
}

// A block that has grown is dropped rather than kept. The next Push then finds capacity_ 0 and
// allocates initial_ bytes again, or more if one record needs it.
void TFunctionStack::Reset() {
  read_ = write_ = 0;
  if (data_ && capacity_ != initial_) {
    delete[] data_;
    data_ = nullptr;
    capacity_ = 0;
  }
}

namespace {
// One entry of an argument list: ", " before all but the first.
void AppendArgText(std::string& text, int i, uint8_t type, const uint8_t* v, uint32_t size) {
  // Values lie unaligned in the stack, directly behind their two tag bytes, so they are copied to
  // an aligned buffer before being turned into text.
  alignas(16) uint8_t buffer[kValueBufferSize] = {};
  memcpy(buffer, v, size);
  PStr part;
  TypedValueToText(buffer, type, part);
  if (i) text += ", ";
  text += std::string(part.View());
}
}  // namespace

void TFunctionStack::Format(int count, PStr& out) const {
  std::string text = "(";
  // Walks from the start of the data rather than from read_, so values already popped are still
  // listed. A record that does not fit the written data ends the list quietly.
  uint32_t at = 0;
  for (int i = 0; i < count && at + 2 <= write_; ++i) {
    uint8_t type = data_[at + 1];
    const uint8_t* v = data_ + at + 2;
    uint32_t size = ValueDataSize(type, v);
    if (size == 0 || at + 2 + size > write_) break;
    AppendArgText(text, i, type, v, size);
    at += size + 2;
  }
  out = PStr(text + ")");
}

//--- Built-ins

bool CallBuiltinFromCode(TModuleBase* module, int number, void* value, uint8_t* type) {
  const TBuiltinEntry* e = BuiltinFuncByNumber(number);
  if (!e) return false;
  // The registry's fixed result type is set before the call. For an entry without one, the type
  // the caller passed in goes to the built-in unchanged.
  if (type && e->ResultType) *type = e->ResultType;
  return CallBuiltin(module, e, false, value, type);
}

bool CallStatementFromCode(TModuleBase* module, int number) {
  const TBuiltinEntry* e = BuiltinStmtByNumber(number);
  if (!e) return false;
  return CallBuiltin(module, e, false, nullptr, nullptr);
}

namespace {

bool TakeObject(TCodeModule* m, TFormulaObject*& object) {
  // Type 0 means a missing index element is reported instead of created. The kind check that
  // follows is what makes the cast to TFormulaObject valid.
  TTypedValue* var = TakeCodeVarRef(m, 0);
  if (!var) return false;
  if (!var->IsObject() || var->Kind < kTypeFirstObject || var->Kind > kTypeLastObject) {
    CodeError(m, "Ожидалась переменная объектного типа"_ru);
    return false;
  }
  object = static_cast<TFormulaObject*>(var);
  return true;
}

// type is the wanted type on entry and the delivered one on return. A method that leaves scratch
// without a type still succeeds, and then value and type keep what the caller had in them.
bool CallObjectMethod(TCodeModule* m, uint16_t method, uint8_t resultType, void* value, uint8_t& type) {
  TFormulaObject* object;
  if (!TakeObject(m, object)) return false;
  TTypedValue scratch;  // the result, for the call's length only
  scratch.SetType(resultType);
  if (!CallMethodFromCode(object, m, method, &scratch)) return false;
  if (scratch.Kind == kTypeNone) return true;
  // Works on a copy so that the mismatch message can still name the type that was asked for.
  uint8_t wanted = type;
  if (!scratch.GetValue(value, wanted)) {
    CodeMismatch(m, type, scratch.Kind);
    return false;
  }
  type = wanted;
  return true;
}

// The call line of the function trace.
struct CallTrace {
  // Stays false when one of the tests in TraceCallStart rules the call out; TraceCallFinish then
  // writes nothing, so start and finish lines agree even if the settings change during the call.
  bool on = false;
  std::string text, file;
  int indent = 0;
  std::chrono::steady_clock::time_point start;
};

std::string CallText(TFormulaFunction* f) {
  std::string text;
  if (f->CurrentObject) {
    PStr name;
    PStrFromHeap(f->CurrentObject->Name, name);
    text = (name.b[0] ? std::string(name.View()) : std::string("***")) + ".";
  }
  PStr name;
  f->GetName(name);
  return text + std::string(name.View());
}

void TraceCallStart(TCodeModule* m, TFormulaFunction* f, CallTrace& t) {
  TFunctionCode* d = f->Desc;
  if (!IsFunctionTraceOn() || !d->NamesFlag || ChainIsQuiet(m) || ChainIsQuiet(f)) return;
  PStr name;
  PStrFromHeap(d->Name, name);
  if (IsTraceExcluded(name.View())) return;
  t.on = true;
  PStr file;
  GetFunctionSourceName(m, d->SourceIndex, file);
  t.file = std::string(file.View());
  t.text = CallText(f);
  // Two columns per call level: a caller at depth 3 gives an indent of 6.
  t.indent = TraceIndent() ? 2 * ModuleDepth(m) : 0;
  std::string line = t.text;
  if (TraceInputParams() && f->ArgCount) {
    PStr args;
    f->FormatArgs(args);
    line += std::string(args.View());
  }
  t.start = std::chrono::steady_clock::now();
  // The -1 stands for "no duration", as it does in TraceCallFinish when durations are switched
  // off.
  TraceCallLine(t.file, line, t.indent, -1);
}

void TraceCallFinish(TFormulaFunction* f, CallTrace& t) {
  if (!t.on) return;
  bool value = TraceRetVal() && f->Result->Kind != kTypeNone;
  // A finishing line is written only when it adds a result or a duration to the starting one.
  if (!value && !TraceDuration()) return;
  std::string line = t.text;
  if (value) {
    PStr text;
    f->Result->ToText(text);
    line += " -> " + std::string(text.View());
  }
  double seconds = TraceDuration()
                       ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t.start).count()
                       : -1;
  TraceCallLine(t.file, line, t.indent, seconds);
}

}  // namespace

void GetFunctionSourceName(TCodeModule* m, int16_t source, PStr& out) {
  out = PStr();
  // kPosMain selects the module's own source; other values index the container's source list. It
  // is tested first because the range check below would otherwise decide the outcome. A bad index
  // leaves out empty.
  if (source == kPosMain) {
    PStrFromHeap(m->SourceName, out);
    return;
  }
  if (!m->Container || source < 0 || source >= m->Container->Sources.Count) return;
  PStr stored;
  PStrFromHeap(static_cast<TStrItem*>(m->Container->Sources.At(source))->Text, stored);
  out = PStr(GetLibSourceName(stored));
}

TFunctionCode* GetFunctionDesc(TCodeModule* m, uint16_t index) {
  if (!m->Container || index >= m->Container->Functions.Count) return nullptr;
  return static_cast<TFunctionCode*>(m->Container->Functions.At(index));
}

bool RefArgValue(TCodeModule* m, TTypedValue* var, uint8_t wanted, void* value, uint8_t& type) {
  // A variable without a value is passed on as success with kTypeNone. HoldArgs turns that into
  // the error, because it knows the number of the parameter to name.
  if (var->Kind == kTypeNone) {
    type = kTypeNone;
    return true;
  }
  type = wanted;
  if (!var->GetValue(value, type)) {
    CodeMismatch(m, var->Kind, wanted);
    return false;
  }
  return true;
}

namespace {

// The arguments as the code at the pointer holds them.
class TCodedArgs : public TCallArgs {
 public:
  bool Take(TCodeModule* m, uint16_t, void* value, uint8_t& type, TTypedValue*& byRef) override {
    // The two bytes are the passing mode and the type. By value, an expression follows; by
    // reference, a variable reference. In the second case the current value is delivered too, and
    // byRef tells CallInFrame where to write the value that comes back.
    const uint8_t* h = m->TakeCode(2);
    if (!h) return CodeDamaged(m, "ФУНКЦИЯ"_ru);
    type = h[1];
    if (h[0] == kArgByValue) return EvalCodeExpr(m, value, type);
    if (h[0] != kArgByRef) return CodeDamaged(m, "ФУНКЦИЯ"_ru);
    byRef = TakeCodeVarRef(m, h[1]);
    return byRef && RefArgValue(m, byRef, h[1], value, type);
  }
};

}  // namespace

bool CallFormulaFunction(TCodeModule* m, uint16_t index, uint16_t args, TFormulaObject* object,
                         bool presetResult, uint8_t& status, void* value, uint8_t& type) {
  TCodedArgs coded;
  return CallFormulaFunction(m, index, args, object, presetResult, status, value, type, coded);
}

namespace {

// The arguments into the frame, in order, as the stack would take them.
bool HoldArgs(TCodeModule* m, TFormulaFunction* frame, uint16_t args, TCallArgs& from) {
  // Args only grows here, so it may hold more entries than this call has. Loops must therefore be
  // bounded by args or ArgsHeld, not by its size.
  if (frame->Args.size() < args) {
    try {
      frame->Args.resize(args);
    } catch (const std::bad_alloc&) {
      ReportRunErrorNoModule(PStr("Переполнение стека функции"_ru));
      return false;
    }
  }
  for (uint16_t i = 1; i <= args; ++i) {
    TFormulaFunction::TArg& a = frame->Args[i - 1u];
    uint8_t* v = a.value;
    memset(v, 0, kValueHeadSize);
    uint8_t t = 0;
    a.byRef = nullptr;
    // Parameters are numbered from 1 for Take and the error text, while Args counts from 0.
    if (!from.Take(m, i, v, t, a.byRef)) return false;
    if (t == kTypeNone) {
      CodeError(m, "До вызова функции не было определено значение параметра "_ru + std::to_string(i) + ".");
      return false;
    }
    uint32_t size = ValueDataSize(t, v);
    if (size == 0) return StackFault();
    // What the stack keeps of the value, in a buffer cleared as it clears one.
    if (size < kValueHeadSize) memset(v + size, 0, kValueHeadSize - size);
    a.type = t;
    // Counts an argument only once its value and type are complete, so FormatArgs does not show a
    // half-filled entry.
    frame->ArgsHeld = i;
  }
  return true;
}

// One call in its frame, from the arguments to the result.
bool CallInFrame(TCodeModule* m, TFormulaFunction* frame, uint16_t args, bool presetResult, uint8_t& status,
                 void* value, uint8_t& type, TCallArgs& from) {
  // The arguments are evaluated before EnterCall, so function calls inside them run and finish at
  // the caller's depth.
  if (!HoldArgs(m, frame, args, from)) return false;
  // With presetResult, value and type carry a starting value for the result into the call. It is
  // skipped when the result has no type yet.
  if (presetResult && frame->Result->Kind != kTypeNone && !frame->Result->Assign(value, type)) {
    CodeMismatch(m, frame->Result->Kind, type, " при возврате результата функцией"_ru);
    return false;
  }
  CallTrace trace;
  // Must come before RunCode: the exit point opcode calls DropArgs, after which FormatArgs has no
  // input arguments left to show.
  TraceCallStart(m, frame, trace);
  if (!EnterCall(m)) return false;
  uint8_t s = RunCode(frame);
  // The depth goes back on every way out, so that a failed call inside a
  // quiet evaluation does not count against the calls after it.
  LeaveCall(m);
  if (s == kRunFailed) return false;
  // The end of the function's code is not the end of the caller's, so kRunEnd becomes kRunNext. A
  // stop request overrides both.
  status = s == kRunEnd ? uint8_t(kRunNext) : s;
  if (m->RunState && m->RunState->stop) status = kRunStop;
  // The values that HandBackParam pushed are collected in parameter order, skipping arguments
  // passed by value. If parameters 1 and 3 are by reference, the first value goes to 1 and the
  // second to 3, so the function has to push them in that same order.
  for (uint16_t i = 0; i < args; ++i) {
    TTypedValue* var = frame->Args[i].byRef;
    if (!var) continue;
    alignas(16) uint8_t buffer[kValueBufferSize] = {};
    uint8_t t;
    const uint8_t* v = frame->TakeArg(buffer, t);
    if (!v) return false;
    // A variable that has no type yet takes the type of the value that comes back; otherwise
    // Assign has to accept it.
    if (var->Kind == kTypeNone) var->SetType(t);
    if (!var->Assign(v, t)) {
      CodeMismatch(m, var->Kind, t);
      return false;
    }
  }
  if (frame->Result->Kind != kTypeNone) {
    uint8_t wanted = type;
    // When the caller wants a number or names no type, a plain numeric result is read directly.
    // Anything else, or a result that is not a plain number, goes through GetValue with the wanted
    // type.
    if ((wanted == kTypeNone || wanted == kTypeNumber) && ReadPlainNumber(frame->Result, value)) {
      wanted = kTypeNumber;
    } else if (!frame->Result->GetValue(value, wanted)) {
      CodeMismatch(m, frame->Result->Kind, type, " при возврате результата функцией"_ru);
      return false;
    }
    type = wanted;
  }
  TraceCallFinish(frame, trace);
  return true;
}

}  // namespace

bool CallFormulaFunction(TCodeModule* m, uint16_t index, uint16_t args, TFormulaObject* object,
                         bool presetResult, uint8_t& status, void* value, uint8_t& type, TCallArgs& from) {
  TFunctionCode* desc = GetFunctionDesc(m, index);
  if (!desc) return CodeDamaged(m, "ФУНКЦИЯ"_ru);
  TFormulaFunction* frame = TFormulaFunction::Create(desc, m, args, object);
  if (!frame) return false;
  // A frame that an abort (an exception) passes through is freed; one whose
  // call returned is kept for the next call when it can be.
  struct Abort {
    TFormulaFunction* f;
    ~Abort() { delete f; }
  } abort{frame};
  bool ok = CallInFrame(m, frame, args, presetResult, status, value, type, from);
  // Cleared before Release, which may free the frame; the destructor then deletes a null pointer,
  // which does nothing.
  abort.f = nullptr;
  TFormulaFunction::Release(frame);
  return ok;
}

bool CallFromCode(TCodeModule* m, void* value, uint8_t& type, uint8_t& status) {
  status = kRunNext;
  // The call record is 6 bytes: kind, index (low byte first), result type, argument count (low
  // byte first). Index bytes 2C 01 give 300. What index means depends on kind: an operation, a
  // registry number, a method or a function.
  const uint8_t* r = m->TakeCode(6);
  if (!r) return CodeDamaged(m, "ФУНКЦИЯ"_ru);
  uint8_t kind = r[0], resultType = r[3];
  uint16_t index = uint16_t(r[1] | r[2] << 8), args = uint16_t(r[4] | r[5] << 8);
  bool ok;
  switch (kind) {
    case kCallUnary: {
      // The operand follows the record and is evaluated first, so its type is known when the
      // operation is checked: "not" takes a logical value, the others take a number.
      ok = EvalCodeExpr(m, value, type);
      if (!ok) break;
      if (index > kUnaryPercent) {
        CodeError(m, "Неизвестная операция одного аргумента"_ru);
        return false;
      }
      // An operand of another type fails without a message of its own.
      ok = (index == kUnaryNot ? type == kTypeLogical : type == kTypeNumber) && ApplyUnary(m, index, value, type);
      break;
    }
    case kCallBuiltinFunc: ok = CallBuiltinFromCode(m, index, value, &type); break;
    case kCallFormulaFunc: ok = CallFormulaFunction(m, index, args, nullptr, false, status, value, type); break;
    case kCallBuiltinMethod: ok = CallObjectMethod(m, index, resultType, value, type); break;
    case kCallFormulaMethod: {
      TFormulaObject* object;
      ok = TakeObject(m, object) && CallFormulaFunction(m, index, args, object, false, status, value, type);
      break;
    }
    case kCallBuiltinStmt: ok = CallStatementFromCode(m, index); break;
    default: CodeError(m, "Неизвестный тип вызова функции или операции"_ru); return false;
  }
  // Built-ins, methods and operations do not set status themselves, so a stop raised while they
  // ran is picked up here. A failed call is reported through the return value alone.
  if (ok && m->RunState && m->RunState->stop) status = kRunStop;
  return ok;
}

//--- The function's side of a call

uint8_t TFormulaFunction::StoreParam(TTypedValue* var, const void* value, uint8_t type) {
  // An untyped parameter takes the type of the argument; a typed one keeps its own, and
  // AssignValue decides whether the value fits.
  if (var->Kind == kTypeNone) var->SetType(type);
  if (!AssignValue(var, value, type)) {
    CodeMismatch(this, var->Kind, type, "\rпри передаче параметров в функцию"_ru);
    return kRunFailed;
  }
  return kRunNext;
}

const uint8_t* TFormulaFunction::PopArg(uint8_t* buffer, uint8_t& type) {
  // Only the head is cleared, so bytes of the buffer beyond the popped value and the head are
  // undefined.
  memset(buffer, 0, kValueHeadSize);
  uint16_t tag;
  if (!Stack->Pop(tag, buffer)) return nullptr;
  type = uint8_t(tag >> 8);
  return buffer;
}

void TFormulaFunction::DropArgs() {
  // Both stores are emptied, the held arguments and the stack, so that the first value handed back
  // lands at the start of the stack and is not preceded by leftover input.
  ArgsHeld = ArgsTaken = 0;
  Stack->Reset();
}

void TFormulaFunction::FormatArgs(PStr& out) const {
  // Arguments reach a frame in one of two ways: held in Args by HoldArgs, or pushed on the stack.
  // ArgsHeld tells which one to print.
  if (!ArgsHeld) {
    Stack->Format(ArgCount, out);
    return;
  }
  std::string text = "(";
  for (int i = 0; i < ArgCount && i < ArgsHeld; ++i) {
    const TArg& a = Args[size_t(i)];
    AppendArgText(text, i, a.type, a.value, ValueDataSize(a.type, a.value));
  }
  out = PStr(text + ")");
}

uint8_t TFormulaFunction::HandBackParam(TTypedValue* var) {
  alignas(16) uint8_t v[kValueBufferSize];
  memset(v, 0, kValueHeadSize);
  uint8_t t = 0;
  // An output parameter must have a value by the time the function leaves; otherwise the call
  // fails here and nothing is pushed.
  if (var->Kind == kTypeNone || !var->GetValue(v, t) || t == kTypeNone) {
    CodeError(this, "Значение выходного параметра не было определено."_ru);
    return kRunFailed;
  }
  // The shift puts the type in the high byte and leaves the low byte 0, as Push requires.
  return Stack->Push(uint16_t(t << 8), v) ? kRunNext : kRunFailed;
}

uint8_t TFormulaFunction::StoreResult(const void* value, uint8_t type) {
  if (Result->Kind == kTypeNone) Result->SetType(type);
  if (!AssignValue(Result, value, type)) {
    CodeMismatch(this, Result->Kind, type, "\rпри задании результата функции"_ru);
    return kRunFailed;
  }
  return kRunNext;
}

uint8_t TFormulaFunction::ExecExtOpcode(uint8_t opcode) {
  switch (opcode) {
    case kOpParam: {
      const uint8_t* h = TakeCode(2);
      if (!h) return CodeDamaged(this, "ФУНКЦИЯ"_ru), kRunFailed;
      // The same opcode serves both ends of a function. With bit 2 clear it stores an incoming
      // argument. With bit 2 set it is the way out: 3 hands the value back, while 2 does nothing
      // and reads no variable reference.
      if (!(h[0] & 2)) {
        alignas(16) uint8_t buffer[kValueBufferSize] = {};
        uint8_t t;
        const uint8_t* v = TakeArg(buffer, t);
        if (!v) return kRunFailed;
        // The argument is taken before the variable because its type t is needed to create a
        // missing index element.
        TTypedValue* var = TakeCodeVarRef(this, t);
        return var ? StoreParam(var, v, t) : uint8_t(kRunFailed);
      }
      if (!(h[0] & 1)) return kRunNext;
      TTypedValue* var = TakeCodeVarRef(this, 0);
      return var ? HandBackParam(var) : uint8_t(kRunFailed);
    }
    case kOpSetResult: {
      alignas(16) uint8_t v[kValueBufferSize] = {};
      // Starts from the result's kind, so the expression is told which type is expected if the
      // result already has one.
      uint8_t t = Result->Kind;
      if (!EvalCodeExpr(this, v, t)) return kRunFailed;
      return StoreResult(v, t);
    }
    // Must run before any parameter is handed back: the stack is reset here, and values pushed
    // earlier would be lost.
    case kOpExitPoint: DropArgs(); return kRunNext;
    // Leaving early moves the pointer to Epilogue instead of leaving it behind the exit opcode.
    case kOpExit: Pointer = Epilogue; return kRunReturn;
    default: return kRunFailed;
  }
}
