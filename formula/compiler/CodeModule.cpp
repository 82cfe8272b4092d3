// Code modules: programs, function frames and temporary modules, their code
// segment, variable references and the run of a program.
#include <cstring>
#include <exception>
#include <new>
#include <vector>
#include <string>

#include "accounting/Rekv.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/money/MoneyRules.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeExec.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/CodeServices.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"

//--- Errors

void CodeError(TModuleBase* m, std::string_view text) { ReportError(m, text, kMsgRunError); }

void CodeMismatch(TModuleBase* m, uint8_t a, uint8_t b, std::string_view tail) {
  PStr t;
  TypeMismatchText(a, b, t);
  CodeError(m, std::string(t.View()) + std::string(tail));
}

bool CodeDamaged(TModuleBase* m, std::string_view construct) {
  CodeError(m, std::string("Сбой кода в конструкции "_ru) + std::string(construct));
  return false;
}

TCodeModule* AsCodeModule(TModuleBase* module) {
  return module && module->GetEngine() == 3 ? static_cast<TCodeModule*>(module) : nullptr;
}

// Quietness is inherited: a function called from a hidden one, however deep, counts as quiet too,
// because the walk goes up through all parents.
bool ChainIsQuiet(TModuleBase* module) {
  for (TModuleBase* m = module; m; m = m->GetParent())
    if (TCodeModule* c = AsCodeModule(m); c && c->IsQuiet()) return true;
  return false;
}

namespace {

// Turns a failed allocation into false. The item then stays the caller's, as Release relies on
// when it deletes the frame.
bool TryPush(std::vector<TBaseObj*>& list, TBaseObj* item) {
  try {
    list.push_back(item);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

//--- The code segment

TCodeModule::~TCodeModule() {
  // Programs, frames and temporary modules share caches, containers and variable segments by
  // pointer, so each is deleted under an ownership mark alone: the cache and container by the
  // program that made or took them, the locals by a function frame.
  FreeCode();
  if (ownsCache_) delete ValueCache;
  delete ownedContainer_;
  if (ownsLocals_) {
    delete LocalVars;
    delete LocalIndexVars;
  }
}

// Borrows the code: base is not copied and has to outlive its use here. Capacity 0 marks the block
// as not the module's own.
void TCodeModule::SetCode(const uint8_t* base, uint32_t size) {
  FreeCode();
  Base = base;
  Size = base ? size : 0;
  Capacity = 0;
  Pointer = 0;
}

bool TCodeModule::AllocCode(uint32_t capacity) {
  FreeCode();
  ownedCode_ = new (std::nothrow) uint8_t[capacity ? capacity : 1]();
  if (!ownedCode_) return false;
  Base = ownedCode_;
  Capacity = capacity;
  Size = Pointer = 0;
  return true;
}

// Writes at Pointer, not at the end, so bytes go over existing code when Pointer was moved back.
// Borrowed code has Capacity 0, so the first append copies it into a block of the module's own
// before writing.
bool TCodeModule::AppendCode(const void* bytes, uint32_t n) {
  if (!ownedCode_ && Capacity == 0 && Size == 0 && !AllocCode(0)) return false;
  uint64_t need = uint64_t(Pointer) + n;
  if (need >= Capacity) {
    // A block grows by at least 65528 bytes until the cap is near, so small appends seldom
    // reallocate. With Capacity 128, Pointer 100 and n 28, need is 128 and the new block 65656
    // bytes.
    uint64_t grown = std::max<uint64_t>(need, uint64_t(Capacity) + 65528);
    if (grown > 0x7ffffffe) grown = 0x7ffffffe;
    // When the cap brings grown below need, no block is tried and the append fails with the old
    // code still in place.
    uint8_t* block = grown >= need ? new (std::nothrow) uint8_t[grown]() : nullptr;
    if (!block) {
      CodeError(this, std::string("Слишком большой сегмент кода ("_ru) + std::to_string(grown) + " байт)"_ru);
      return false;
    }
    if (Size) memcpy(block, Base, Size);
    delete[] ownedCode_;
    ownedCode_ = block;
    Base = block;
    Capacity = uint32_t(grown);
  }
  memcpy(ownedCode_ + Pointer, bytes, n);
  Pointer += n;
  if (Pointer > Size) Size = Pointer;
  return true;
}

// Cuts the module's own block down to Size; borrowed code is left as it is. When the smaller block
// cannot be had, the larger one stays in use and the answer is false.
bool TCodeModule::TrimCode() {
  if (!ownedCode_) return true;
  if (Size == 0) {
    FreeCode();
    return true;
  }
  uint8_t* block = new (std::nothrow) uint8_t[Size];
  if (!block) return false;
  memcpy(block, Base, Size);
  delete[] ownedCode_;
  ownedCode_ = block;
  Base = block;
  Capacity = Size;
  return true;
}

void TCodeModule::FreeCode() {
  if (ownedCode_) {
    delete[] ownedCode_;
    ownedCode_ = nullptr;
    Base = nullptr;
    Size = 0;
  }
  Capacity = 0;
}

//--- What the module tells the error reporting

void TCodeModule::GetPosition(TErrorMessage& message) {
  if (!Positions || PosFunction == kPosNone) {
    TModuleBase::GetPosition(message);
    return;
  }
  PStr source;
  if (PosFunction == kPosMain) {
    PStrFromHeap(SourceName, source);
  } else if (Container && PosFunction >= 0 && PosFunction < Container->Sources.Count) {
    auto* item = static_cast<TStrItem*>(Container->Sources.At(PosFunction));
    PStr stored;
    PStrFromHeap(item->Text, stored);
    source = PStr(GetLibSourceName(stored));
  }
  message.AppendPosition(source.View());
  message.Line = PosLine;
  message.Column = PosColumn;
}

TObjList* TCodeModule::GetCallStack() { return CollectCallStack(this); }

bool TCodeModule::GetTextPos(int32_t& line, int32_t& column) {
  // For compiled code the text position is the offset of the next byte, so SetTextPos can take the
  // line back as it was given.
  line = int32_t(Pointer);
  column = 0;
  return true;
}

bool TCodeModule::SetTextPos(int32_t line, int32_t) {
  if (line < 0 || uint32_t(line) > Size) return false;
  Pointer = uint32_t(line);
  return true;
}

bool TCodeModule::ReadArgGroup(int group, void* args) {
  const TArgGroup* g = GetArgGroup(group);
  if (!g || !g->Load) return true;
  return g->Load(this, args);
}

void TCodeModule::SetCachedText(const unsigned char* name, uint8_t type, const unsigned char* text) {
  int32_t i;
  if (!ValueCache || !ValueCache->FindByName(name, i)) return;
  auto* v = static_cast<TTypedValue*>(ValueCache->At(i));
  if (v->Kind == type) v->Assign(text, kTypeString);
}

void TCodeModule::DropCachedValue(const unsigned char* name, uint8_t type) {
  int32_t i;
  if (!ValueCache || !ValueCache->FindByName(name, i)) return;
  // With the entry gone, NamedValue asks the service for the name again at the next use.
  if (static_cast<TTypedValue*>(ValueCache->At(i))->Kind == type) ValueCache->AtFree(i);
}

bool TCodeModule::CloseObjects() {
  CloseStatusText();
  bool ok = true;
  if (Resources && Resources->GetProgramTable()) ok = Resources->GetProgramTable()->Close();
  // Stops at the first object that fails to close, leaving the rest untouched; an empty slot
  // counts as a failure too, a missing segment does not.
  for (TVarSegment* s : {LocalVars, CommonVars, LocalIndexVars, CommonIndexVars}) {
    if (!ok) break;
    if (!s) continue;
    for (int32_t i = 0; ok && i < s->Count(); ++i) {
      TNamedItem* v = s->At(i);
      ok = v && v->Close();
    }
  }
  return ok;
}

// Handles the exit statement alone; another opcode is a failed run. The stop mark is set in
// RunState as well as returned as a status.
uint8_t TCodeModule::ExecExtOpcode(uint8_t opcode) {
  if (opcode != kOpExit) return kRunFailed;
  if (RunState) RunState->stop = 1;
  return kRunStop;
}

//--- References

bool AccessCodeVariable(TModuleBase* module, const unsigned char* name, void* value, bool write, uint8_t& type) {
  TCodeModule* m = AsCodeModule(module);
  PStr wanted;
  if (!m || !name || !ParseNameText(name, wanted)) return false;
  // The stored names are in the container's spelling, so the name is converted to it before the
  // comparison.
  if (m->Container && m->Container->DosNamesFlag) PStrWinToDos(wanted.b);
  // Locals come first, so a local variable hides a common one of the same name.
  for (TVarSegment* s : {m->LocalVars, m->CommonVars}) {
    for (int32_t i = 0; s && i < s->Count(); ++i) {
      auto* v = dynamic_cast<TTypedValue*>(s->At(i));
      if (!v || PStrCompare(v->Name, wanted.b) != 0) continue;
      if (write && v->Kind != kTypeNone && v->Kind != type) {
        CodeMismatch(m, v->Kind, type);
        return false;
      }
      if (write) return AssignCodeVariable(m, v, value, type);
      uint8_t t = 0;
      if (!v->GetValue(value, t)) return false;
      type = t;
      return true;
    }
  }
  return false;
}

// The text is a length byte and that many characters: 02 41 42 reads as "AB" and moves Pointer on
// by 3.
bool ReadCodeText(TCodeModule* m, PStr& text) {
  text = PStr();
  const uint8_t* n = m->TakeCode(1);
  const uint8_t* p = n ? m->TakeCode(*n) : nullptr;
  if (!p) return CodeDamaged(m, "ПЕРЕМЕННАЯ"_ru);
  text.b[0] = *n;
  memcpy(text.b + 1, p, *n);
  if (m->Container && m->Container->DosNamesFlag) PStrDosToWin(text.b);
  return true;
}

namespace {

bool KeyPart(TCodeModule* m, const uint8_t* value, uint8_t type, PStr& key) {
  PStr part;
  if (type == kTypeNumber) {
    TypedValueToText(value, type, part);
  } else if (IsStringKind(type)) {
    memcpy(part.b, value, size_t(value[0]) + 1);
  } else {
    PStr word;
    TypeName(type, word);
    CodeError(m, std::string("Недопустимый тип индекса ("_ru) + std::string(word.View()) + ")");
    return false;
  }
  // Parts are joined without a separator, and the key holds at most 255 characters: "A" and "12"
  // make "A12".
  PStrAppendMax(key, 255, part);
  return true;
}

}  // namespace

// A key comes in two forms, told apart by the first byte: nonzero, one whole expression; zero, a
// count and that many operands, each after its kind byte. Their texts are joined in order, and a
// count of 0 gives the empty key.
bool ReadCodeKey(TCodeModule* m, PStr& key) {
  key = PStr();
  const uint8_t* whole = m->TakeCode(1);
  if (!whole) return CodeDamaged(m, "ИНДЕКС"_ru);
  alignas(16) uint8_t v[kValueBufferSize] = {};
  uint8_t type = 0;
  if (*whole) return EvalCodeExpr(m, v, type) && KeyPart(m, v, type, key);
  const uint8_t* count = m->TakeCode(1);
  if (!count) return CodeDamaged(m, "ИНДЕКС"_ru);
  for (int i = 0; i < *count; ++i) {
    const uint8_t* kind = m->TakeCode(1);
    if (!kind) return CodeDamaged(m, "ИНДЕКС"_ru);
    type = 0;
    if (!EvalOperand(m, *kind, v, type) || !KeyPart(m, v, type, key)) return false;
  }
  return true;
}

namespace {

std::string Quoted(const unsigned char* text) {
  return "\"" + std::string(reinterpret_cast<const char*>(text + 1), text[0]) + "\"";
}

// Reads the key that follows the reference, so Pointer moves past it whether or not the element is
// there. A missing element is created when createType is nonzero and is an error otherwise.
TTypedValue* IndexElement(TCodeModule* m, TIndexVar* index, uint8_t createType) {
  PStr key;
  if (!ReadCodeKey(m, key)) return nullptr;
  int32_t at;
  if (index->Elements->FindByName(key, at)) return static_cast<TTypedValue*>(index->Elements->At(at));
  if (createType) {
    auto* e = static_cast<TTypedValue*>(CreateCodeVariable(key, createType));
    if (!e || !index->Elements->AtInsert(at, e)) {
      delete e;
      return nullptr;
    }
    return e;
  }
  std::string text;
  if (m->Container && m->Container->NamesFlag) {
    PStr name;
    PStrFromHeap(index->Name, name);
    text = std::string("Для индексной переменной "_ru) + Quoted(name) + "\r";
  }
  CodeError(m, text + "Не определено значение индексной переменной для индекса "_ru + Quoted(key));
  return nullptr;
}

// Looks in the cache shared by the run and then asks the service, so a name already fetched is not
// asked for again and its users meet the same object. A cached value of the other kind is not
// replaced: it leads to the error below.
TTypedValue* NamedValue(TCodeModule* m, uint8_t cls) {
  PStr name;
  if (!ReadCodeText(m, name)) return nullptr;
  uint8_t wanted = cls == kRefDefinition ? kTypeDefinition : kTypeRequisite;
  int32_t at;
  if (m->ValueCache && m->ValueCache->FindByName(name, at)) {
    auto* v = static_cast<TTypedValue*>(m->ValueCache->At(at));
    if (v->Kind == wanted) return v;
  } else {
    TTypedValue* v = nullptr;
    if (CodeServices().FindRekvOrOpr && CodeServices().FindRekvOrOpr(name, v) && v) {
      // A successful Insert hands v to the cache; in the other cases it is freed here.
      if (v->Kind == wanted && m->ValueCache && m->ValueCache->Insert(v)) return v;
      // Worked out before v is deleted. When the cache turns out to hold the name after the insert
      // failed, null is returned without a message.
      bool kept = v->Kind == wanted && m->ValueCache && m->ValueCache->FindByName(name, at);
      delete v;
      if (kept) return nullptr;
    }
  }
  CodeError(m, std::string(cls == kRefDefinition ? "Не задано определение "_ru : "Не задано значение реквизита "_ru) +
                   Quoted(name));
  return nullptr;
}

}  // namespace

// Decodes the reference at Pointer: a class byte and a 4-byte number, then whatever the class
// adds, such as a key, a field name or a further reference. Bytes 00 03 00 00 00 mean local
// variable 3. createType matters to index elements alone. The variable is lent, not handed over.
// Null means failure, and some paths give it without a message.
TTypedValue* TakeCodeVarRef(TCodeModule* m, uint8_t createType, uint8_t* refClass) {
  const uint8_t* p = m->TakeCode(5);
  if (!p) {
    CodeDamaged(m, "ПЕРЕМЕННАЯ"_ru);
    return nullptr;
  }
  uint8_t cls = p[0];
  uint32_t index;
  memcpy(&index, p + 1, 4);
  if (refClass) *refClass = cls;
  switch (cls) {
    case kRefLocal:
    case kRefCommon: return SegmentVariable(cls == kRefLocal ? m->LocalVars : m->CommonVars, index);
    case kRefIndexElem:
    case kRefCommonIndexElem: {
      TVarSegment* s = cls == kRefIndexElem ? m->LocalIndexVars : m->CommonIndexVars;
      TNamedItem* v = s ? s->At(int32_t(index)) : nullptr;
      if (!v || v->Kind != kTypeIndexVar22) return nullptr;
      return IndexElement(m, static_cast<TIndexVar*>(v), createType);
    }
    case kRefObjectField:
    case kRefOwnField: {
      // For a field of another object the object's own reference follows at once, so this
      // recurses; a field of a field is nested two deep. It passes 0, so a missing index element
      // is not created just to look for a field in it.
      TTypedValue* object = cls == kRefOwnField ? m->CurrentObject : TakeCodeVarRef(m, 0);
      if (!object) {
        if (cls == kRefOwnField) CodeError(m, "Ожидалась переменная объектного типа"_ru);
        return nullptr;
      }
      PStr field;
      if (!ReadCodeText(m, field)) return nullptr;
      TTypedValue* found = nullptr;
      if (object->IsObject() && static_cast<TFormulaObject*>(object)->FindField(field, found) && found)
        return found;
      PStr word;
      TypeName(object->Kind, word);
      CodeError(m, std::string(field.View()) + " - неизвестное поле для объекта типа "_ru + std::string(word.View()));
      return nullptr;
    }
    case kRefOwnObject:
      if (!m->CurrentObject) CodeError(m, "Ожидалась переменная объектного типа"_ru);
      return m->CurrentObject;
    case kRefDefinition:
    case kRefRequisite: return NamedValue(m, cls);
    case 9:
      // Only code made at run time names a variable this way: the one the
      // module was lent, never an address read from code.
      if (index == 0xFFFFFFFFu && m->LentVariable) return m->LentVariable;
      [[fallthrough]];
    default: CodeError(m, "Неизвестный класс переменной"_ru); return nullptr;
  }
}

// Takes a reference to a whole index variable, with no key after it. A wrong class or too few
// bytes is reported as damage; a number without an index variable gives null and no message.
TIndexVar* TakeCodeIndexVar(TCodeModule* m, const char* construct) {
  const uint8_t* p = m->TakeCode(5);
  if (p && (p[0] == kRefIndexElem || p[0] == kRefCommonIndexElem)) {
    uint32_t index;
    memcpy(&index, p + 1, 4);
    TVarSegment* s = p[0] == kRefIndexElem ? m->LocalIndexVars : m->CommonIndexVars;
    TNamedItem* v = s ? s->At(int32_t(index)) : nullptr;
    if (v && v->Kind == kTypeIndexVar22) return static_cast<TIndexVar*>(v);
    if (v || !s) return nullptr;
    return nullptr;
  }
  CodeDamaged(m, construct);
  return nullptr;
}

bool AssignCodeVariable(TCodeModule* m, TTypedValue* var, const void* value, uint8_t type) {
  if (type == kTypeNumber && m->Rounding && (var->Kind == kTypeNumber || var->Kind == kTypeNone)) {
    long double x = 0;
    // A number is 10 bytes in code and variables, while a long double may take more room in
    // memory, so exactly 10 are copied and the rest stay zero.
    memcpy(&x, value, 10);
    uint8_t rounded[16] = {};
    x = money::RoundDecimals(int(m->RoundDecimals), x);
    memcpy(rounded, &x, 10);
    return StoreCodeVariable(var, rounded, type);
  }
  return StoreCodeVariable(var, value, type);
}

bool StoreCodeVariable(TTypedValue* var, const void* value, uint8_t type) {
  if (var->Kind == kTypeNone) var->SetType(type);
  return AssignValue(var, value, type);
}

//--- Running

uint8_t RunCode(TCodeModule* m) {
  m->Pointer = 0;
  uint8_t status;
  // The decoded form is tried first; when RunDecodedCode answers false, the byte code is executed
  // statement by statement from offset 0.
  if (RunDecodedCode(m, status)) return status;
  return RunCodeFrom(m);
}

uint8_t RunCodeFrom(TCodeModule* m) {
  for (;;) {
    uint8_t s = ExecStatement(m);
    // At this level no loop is left to take a break or continue, so AtCodeExit turns these and a
    // stop into the status that counts. If that is kRunNext, the run goes on from Pointer.
    if (s == kRunBreak || s == kRunStop || s == kRunContinue) s = m->AtCodeExit();
    if (s != kRunNext && s != kRunReturn) return s;
  }
}

//--- The program

TFormulaProgram* TFormulaProgram::Create(TUiObject* owner, TCodeFile* container) {
  return CreateAs(NewObj<TFormulaProgram>(), owner, container);
}

// Takes over both m and container, whatever the outcome. Until ownedContainer_ is set the
// container has to be deleted by hand; after that the module's destructor does it, and a second
// delete would free it twice.
TFormulaProgram* TFormulaProgram::CreateAs(TFormulaProgram* m, TUiObject* owner, TCodeFile* container) {
  if (!m || !m->Setup(owner, PStr("PROGRAM"), 0, nullptr)) {
    delete m;
    delete container;
    return nullptr;
  }
  m->CodeKind = kCodeProgram;
  m->Container = container;
  m->ownedContainer_ = container;
  m->ValueCache = new (std::nothrow) TNamedValueList(5, 5);
  m->ownsCache_ = true;
  TCodeProgram* p = container ? container->Program : nullptr;
  if (!m->ValueCache || !p || !p->Code) {
    CodeError(m, "Ошибка инициализации кода программы PROGRAM"_ru);
    delete m;
    return nullptr;
  }
  m->SetCode(p->Code, uint32_t(p->CodeSize));
  m->DecodedHome = &p->Decoded;
  m->InitEnd = uint32_t(p->InitLength);
  m->Positions = container->PositionsFlag != 0;
  m->LocalVars = p->Locals;
  m->LocalIndexVars = p->IndexVars;
  m->CommonVars = p->Commons;
  m->CommonIndexVars = p->CommonIndexVars;
  if (CheckCodeFile(container) != kCodeSound) {
    CodeDamaged(m, "ПРОГРАММА"_ru);
    delete m;
    return nullptr;
  }
  return m;
}

// RunBody sets the inputs, runs the code and fetches the outputs; then the cached definitions and
// requisites are stored. failed starts as true and is cleared on success, and FinishRun is reached
// in both cases.
bool TFormulaProgram::Run() {
  gLangAbort = false;
  ClearModuleErrors(this);
  void* wait = NoWait ? nullptr : OpenRunProgress(this, 0, PStr("Выполняются вычисления"_ru), 0x2800);
  bool failed = true;
  ValueCache->FreeAll();
  if (RunBody(failed)) {
    ResetPosition();
    bool stored = true;
    // Stops at the first value that cannot be stored. A missing service fails the run when there
    // is something to store and does not matter with an empty cache.
    for (int32_t i = 0; stored && i < ValueCache->Count; ++i)
      stored = CodeServices().StoreRekvOpr && CodeServices().StoreRekvOpr(static_cast<TTypedValue*>(ValueCache->At(i)));
    ValueCache->FreeAll();
    if (stored) failed = false;
  }
  CloseRunProgress(wait);
  FinishRun(this, failed, 0);  // the operation the program built is stored at its end
  return !failed;
}

bool TFormulaProgram::RunBody(bool& failed) {
  ResetPosition();
  PosFunction = kPosMain;
  if (!EnumBlankSymbolsWithLibrary(this)) {
    CodeError(this, "Ошибка обработки входных значений."_ru);
    return false;
  }
  ResetPosition();
  uint8_t s = RunCode(this);
  if (s == kRunStop) {
    // A stop clears failed at once and then goes on like a normal end, output pass included.
    failed = false;
    s = kRunEnd;
  }
  if (s != kRunEnd) return false;
  ResetPosition();
  PosFunction = kPosMain;
  if (!EnumBlankSymbolsOnly(this)) {
    CodeError(this, "Ошибка обработки выходных значений."_ru);
    return false;
  }
  ResetPosition();
  return true;
}

bool TFormulaProgram::PrepareInputs() {
  Pointer = 0;
  // Runs the opening statements that lie below InitEnd, without the symbol passes or the progress
  // window. A status other than next or return ends this early, and the base class still gets its
  // turn.
  while (Pointer < InitEnd) {
    uint8_t s = ExecStatement(this);
    if (s != kRunNext && s != kRunReturn) break;
  }
  return TFormulaModule::PrepareInputs();
}

uint8_t TFormulaProgram::RunProgram() {
  gLangAbort = false;
  ResetPosition();
  return RunCode(this);
}

//--- Function frames

namespace {
bool PlainKind(uint8_t type) { return type < kTypeFirstObject; }
}  // namespace

TFormulaFunction* TFormulaFunction::Create(TFunctionCode* desc, TCodeModule* caller, uint16_t args,
                                           TFormulaObject* object) {
  if (!caller) return nullptr;
  TFormulaFunction* f = Spare(desc, caller);
  if (!f) f = Fresh(desc, caller);
  if (!f) return nullptr;
  f->Caller = caller;
  f->CurrentObject = object;
  f->ArgCount = args;
  // A function starts with rounding off, whatever its caller rounds.
  f->Rounding = 0;
  // The function's code has positions when its container's has, also when a
  // temporary module (a handler, a fragment) calls it.
  f->Positions = caller->Container ? caller->Container->PositionsFlag != 0 : caller->Positions;
  return f;
}

TFormulaFunction* TFormulaFunction::Fresh(TFunctionCode* desc, TCodeModule* caller) {
  TFormulaFunction* f = NewObj<TFormulaFunction>();
  PStr name;
  PStrFromHeap(caller->ModuleName, name);
  if (!f || !f->SetupOver(caller, kCodeFunction)) {
    if (f) CodeError(caller, std::string("Ошибка инициализации кода функции "_ru) + std::string(name.View()));
    delete f;
    return nullptr;
  }
  f->Desc = desc;
  if (desc) f->DecodedHome = &desc->Decoded;
  uint32_t stackSize = caller->Container && caller->Container->StackBlockSize > 0
                           ? uint32_t(caller->Container->StackBlockSize) : kDefaultStackSize;
  f->Stack = new (std::nothrow) TFunctionStack(stackSize);
  f->Result = TTypedValue::Create(PStr("RESULT"), 0);
  f->ownsLocals_ = true;
  f->LocalVars = TVarSegment::Create(desc ? desc->VarCount * 4 : 0);
  f->LocalIndexVars = TVarSegment::Create(desc ? desc->IndexVarCount * 4 : 0);
  bool ok = f->Stack && f->Result && f->LocalVars && f->LocalIndexVars && desc;
  if (ok) {
    // Borrowed from the descriptor, which has to outlive the frame.
    f->SetCode(desc->Code, uint32_t(desc->CodeSize));
    f->Epilogue = uint32_t(desc->ExitOffset);
    f->Result->SetType(desc->ResultType);
    for (int32_t i = 0; ok && i < desc->VarCount; ++i) {
      PStr vname;
      if (desc->NamesFlag) PStrFromHeap(desc->Vars[i].name, vname);
      TNamedItem* v = CreateCodeVariable(vname, desc->Vars[i].type);
      // References name variables by number, so variable i must land in slot i.
      ok = v && f->LocalVars->Add(v) == i;
      if (!ok) delete v;
    }
    for (int32_t i = 0; ok && i < desc->IndexVarCount; ++i) {
      PStr vname;
      if (desc->NamesFlag && desc->IndexVarNames) PStrFromHeap(desc->IndexVarNames[i], vname);
      TIndexVar* v = TIndexVar::Create(vname);
      ok = v && f->LocalIndexVars->Add(v) == i;
      if (!ok) delete v;
    }
  }
  if (!ok) {
    CodeError(caller, std::string("Ошибка инициализации кода функции "_ru) + std::string(name.View()));
    delete f;
    return nullptr;
  }
  // Decided once per frame: a result or variable of object type rules out keeping it for reuse.
  f->plainShape_ = PlainKind(desc->ResultType);
  for (int32_t i = 0; i < desc->VarCount; ++i) f->plainShape_ = f->plainShape_ && PlainKind(desc->Vars[i].type);
  return f;
}

namespace {
// Deeper recursion than this makes its extra frames afresh.
constexpr size_t kMaxSpareFrames = 128;
// A variable empty with the type: what SetType gives a variable of no type.
void EmptyValue(TTypedValue* v, uint8_t type) {
  // For these three kinds an empty value is all zero bytes, so clearing the data is enough. Others
  // pass through no type, because SetType then sets up their empty value again.
  if (v->Kind == type && (type == kTypeNumber || type == kTypeLogical || type == kTypeTime)) {
    memset(v->Data, 0, sizeof v->Data);
    return;
  }
  v->SetType(kTypeNone);
  v->SetType(type);
}
}  // namespace

TFormulaFunction* TFormulaFunction::Spare(TFunctionCode* desc, TCodeModule* caller) {
  if (!desc || desc->SpareFrames.empty()) return nullptr;
  auto* f = static_cast<TFormulaFunction*>(desc->SpareFrames.back());
  // Taken out of the list before use, so a recursive call cannot get the same frame.
  desc->SpareFrames.pop_back();
  // What SetupOver gives a fresh frame, without making anything anew.
  f->Owner = caller->Owner;
  SetModuleName(f, caller->ModuleName);
  f->ShareParent(caller);
  // Rounding, names and shared pointers may differ from the last caller's, so they are taken
  // again. Code and segments were kept as Fresh made them.
  f->TakeRunOf(caller);
  f->CurrentFunction = nullptr;
  f->ReaderLine = f->ReaderColumn = 0;
  f->NeedsPreparation = 1;
  f->ConstantMode = f->KeepMessages = f->MultiLine = 0;
  // Empty values of the prototypes' types, as a fresh frame's (a date's is today).
  for (int32_t i = 0; i < desc->VarCount; ++i) EmptyValue(static_cast<TTypedValue*>(f->LocalVars->At(i)), desc->Vars[i].type);
  EmptyValue(f->Result, desc->ResultType);
  return f;
}

// Nothing of the call may outlive it in a kept frame: no objects, no texts of
// the interpreter's own; every variable is of a plain type.
bool TFormulaFunction::Reusable() const {
  // plainShape_ is set at the end of Fresh, so testing it first means that Desc, Result and the
  // segments exist for the tests that follow.
  if (!plainShape_ || CallObjects.Count || TempFilled || (TempObjects && TempObjects->Count) || Host || GraphName ||
      ExitFlag || !PlainKind(Result->Kind) || (Locals && Locals->Count) || (Functions && Functions->Count) ||
      (Text && Text->Count) || LocalVars->Count() != Desc->VarCount ||
      LocalIndexVars->Count() != Desc->IndexVarCount)
    return false;
  for (int32_t i = 0; i < Desc->VarCount; ++i) {
    // A variable declared without a type can have become an object during the call, so its present
    // kind is checked, not the declared one.
    TNamedItem* v = LocalVars->At(i);
    if (!v || !PlainKind(v->Kind)) return false;
    // A plain variable is no object; only another kind needs asking.
    auto* value = static_cast<TTypedValue*>(v);
    if (!IsPlainValue(value) && value->IsObject()) return false;
  }
  for (int32_t i = 0; i < Desc->IndexVarCount; ++i) {
    TNamedItem* v = LocalIndexVars->At(i);
    if (!v || v->Kind != kTypeIndexVar22 || !static_cast<TIndexVar*>(v)->Elements) return false;
  }
  return true;
}

// Ends a frame's use: it goes back to its descriptor when Reusable allows and fewer than 128 are
// kept, else it is deleted. The caller must not touch f afterwards.
void TFormulaFunction::Release(TFormulaFunction* f) {
  if (!f) return;
  // A frame holding what a fresh frame lacks goes (the caller frees one an
  // abort left).
  if (!f->Reusable() || f->Desc->SpareFrames.size() >= kMaxSpareFrames) {
    delete f;
    return;
  }
  TFunctionCode* d = f->Desc;
  // Index elements are dropped now, since Spare empties the plain variables and the result but not
  // these.
  for (int32_t i = 0; i < d->IndexVarCount; ++i) static_cast<TIndexVar*>(f->LocalIndexVars->At(i))->Elements->FreeAll();
  f->DropArgs();
  f->ResetPosition();
  f->Pointer = 0;
  f->Caller = nullptr;
  f->CurrentObject = nullptr;
  f->ArgCount = 0;
  if (!TryPush(d->SpareFrames, f)) delete f;
}

TFormulaFunction::~TFormulaFunction() {
  // Objects the call made leave the open-object list with the frame.
  DropCallObjects(this, CallObjects);
  delete Result;
  delete Stack;
  Base = nullptr;  // the code is the descriptor's
}

void TFormulaFunction::GetName(PStr& out) {
  if (ChainIsQuiet(this)) {
    out = PStr();
    return;
  }
  out = PStr("*****");
  if (Desc && Desc->Name && Desc->Name[0]) PStrFromHeap(Desc->Name, out);
}

void TFormulaFunction::AddCallObject(TPropItem* item) {
  if (item) CallObjects.Insert(item);
}

bool TFormulaFunction::IsQuiet() { return Desc && Desc->HiddenFlag; }

TErrorMessage* TFormulaFunction::CallStackEntry() {
  if (ChainIsQuiet(this)) return nullptr;
  // Two spaces per level: depth 3 indents by 6.
  std::string text(size_t(2 * ModuleDepth(this)), ' ');
  if (CurrentObject) {
    PStr name;
    PStrFromHeap(CurrentObject->Name, name);
    text += name.b[0] ? std::string(name.View()) : std::string("***");
    text += ".";
  }
  PStr name;
  GetName(name);
  text += std::string(name.View());
  PStr args;
  if (Stack) FormatArgs(args);
  text += std::string(args.View());
  TErrorMessage* e = TErrorMessage::Create(text.c_str(), kMsgCallStack);
  // The entry points at the place of the call, which is the caller's position, not the frame's.
  if (e && Caller) Caller->GetPosition(*e);
  return e;
}

//--- Temporary modules

TCodeModule* CreateTempCodeModule(TCodeModule* module, const uint8_t* code, uint32_t size) {
  return TCodeModule::CreateTemp(module, code, size);
}

TCodeModule* TCodeModule::CreateTemp(TCodeModule* module, const uint8_t* code, uint32_t size) {
  if (!module) return nullptr;
  TCodeModule* t = NewObj<TCodeModule>();
  if (!t || !t->SetupOver(module, kCodeTemporary)) {
    delete t;
    return nullptr;
  }
  t->Kind = 3;
  // Sharing the locals lets a fragment read and change the variables of the module it runs for,
  // and references resolve to the same numbers.
  t->LocalVars = module->LocalVars;
  t->LocalIndexVars = module->LocalIndexVars;
  t->CurrentObject = module->CurrentObject;
  t->SetCode(code, size);
  return t;
}

// A frame or temporary module shares the run of the module it is made from:
// its state, its common variables, container and value cache, names and rounding.
bool TCodeModule::SetupOver(TCodeModule* from, uint8_t codeKind) {
  PStr text;
  PStrFromHeap(from->ModuleName, text);
  if (!Setup(from->Owner, text, 2, from)) return false;
  CodeKind = codeKind;
  TakeRunOf(from);
  return true;
}

void TCodeModule::TakeRunOf(TCodeModule* from) {
  Container = from->Container;
  CommonVars = from->CommonVars;
  CommonIndexVars = from->CommonIndexVars;
  ValueCache = from->ValueCache;
  // Copied by value, so a change of rounding in the frame does not reach back to the caller.
  Rounding = from->Rounding;
  RoundDecimals = from->RoundDecimals;
  // Its text alone: a frame takes it at every call.
  memcpy(AccountPart.b, from->AccountPart.b, size_t(from->AccountPart.b[0]) + 1);
  SetSourceName(this, from->SourceName);
  SetDocName(this, from->DocName);
}

//--- Loading

TFormulaProgram* LoadCompiledProgram(TUiObject* owner, std::string_view fileName, uint32_t kind, int& result) {
  TCodeFile* code = NewObj<TCodeFile>();
  if (!code) {
    result = kCodeReadError;
    return nullptr;
  }
  result = code->Load(fileName, kind);
  if (result != kCodeLoaded) {
    ReportRunErrorText(nullptr, CodeLoadErrorText(result, TCodeRunner::Blank, fileName).c_str());
    // Not handed over yet, so it is freed here; from Create on the program is responsible, also
    // when Create fails.
    delete code;
    return nullptr;
  }
  TFormulaProgram* m = TFormulaProgram::Create(owner, code);
  if (!m) result = kCodeBroken;
  return m;
}
