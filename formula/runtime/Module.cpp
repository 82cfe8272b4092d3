// Modules and run state of the blank language, and RunModule, the one entry and
// the one boundary of a run.
#include "formula/runtime/Module.h"
#include "formula/runtime/RunProgress.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "accounting/HozOp.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"

// Holds the modules of the blank language together with what a run needs, and carries a run from
// start to clean-up. RunModule resets errors and run state, calls the module's Run, catches an
// abort and then releases temporary objects, the current operation and open objects before errors
// are shown. The interpreter, the blank and the status window are reached through tables of
// function pointers set from outside and tested before use. A formula module of kind 2 with a
// parent borrows the parent's lists, resources and run state, so call depth, stop flag and last
// error are common to both, and its destructor leaves them alone.
bool gLangAbort = false;

namespace {
TInterpreterServices gInterp;
TBlankServices gBlank;
TStatusWindowHooks gStatusHooks;
bool (*gRunProgressStep)(void*, int32_t) = nullptr;
// One window for the whole process, not one for each module; null means no status text is shown.
void* gStatusWindow = nullptr;
void (*gRunSeeder)() = nullptr;

// Null for a null module and for one that is not a formula module, so callers test the result.
TFormulaModule* AsFormula(TModuleBase* m) { return dynamic_cast<TFormulaModule*>(m); }
}  // namespace

// Unwinds to the catch in RunModule, which adds no message of its own; report the error before
// calling.
void AbortRun() { throw TRunAbort{}; }
void SetRunSeeder(void (*seed)()) { gRunSeeder = seed; }
// Replaces the Run entry alone. SetInterpreterServices overwrites the whole table, so a runner set
// earlier is lost if that call comes later.
void SetDirectRunner(bool (*run)(TFormulaModule*)) { gInterp.Run = run; }
void SetInterpreterServices(const TInterpreterServices& services) { gInterp = services; }
const TInterpreterServices& InterpreterServices() { return gInterp; }
void SetBlankServices(const TBlankServices& services) { gBlank = services; }

bool EnumBlankSymbols(TModuleBase* m, int mode) {
  // With no blank service there are no symbols to supply, and that counts as success; the field
  // functions below answer false in the same case.
  return !gBlank.EnumSymbols || gBlank.EnumSymbols(m, mode);
}
bool EnumBlankSymbolsWithLibrary(TModuleBase* m) { return EnumBlankSymbols(m, 0); }
bool EnumBlankSymbolsOnly(TModuleBase* m) { return EnumBlankSymbols(m, 1); }
bool GetBlankFieldValue(TModuleBase* m, const unsigned char* name, void* value, uint8_t& type) {
  // Cleared first, so the caller finds type 0 when no service is installed.
  type = 0;
  return gBlank.GetFieldValue && gBlank.GetFieldValue(m, name, value, type);
}
bool SetBlankFieldValue(TModuleBase* m, const unsigned char* name, const void* value, uint8_t type) {
  return gBlank.SetFieldValue && gBlank.SetFieldValue(m, name, value, type);
}

// The one answer of every path that needs the interpreter when it is not there.
static bool HaveService(TModuleBase* m, bool present) {
  if (!present) ReportError(m, "Интерпретатор формул недоступен"_ru, kMsgFatalError);
  return present;
}

//--- Run state

bool CreateRunState(TModuleBase* m) {
  // Any state the module already holds is not freed here, so release it with FreeRunState first.
  if (!m) return false;
  m->RunState = new (std::nothrow) TRunState{};
  return m->RunState != nullptr;
}

void FreeCurrentOperation(TRunState* state) {
  if (state && state->currentOp) {
    delete state->currentOp;
    // The pointer is cleared because the state lives on, and both the clean-up of a run and the
    // next ClearRunState come back here.
    state->currentOp = nullptr;
  }
}

void ClearRunState(TRunState* state) {
  if (!state) return;
  // The operation must go before the state is overwritten, as the state holds the pointer to it.
  FreeCurrentOperation(state);
  *state = TRunState{};
}

void FreeRunState(TModuleBase* m) {
  // Nobody counts the sharers of a state: call this for the module that owns it, once no child
  // uses it any more.
  if (!m || !m->RunState) return;
  FreeCurrentOperation(m->RunState);
  delete m->RunState;
  m->RunState = nullptr;
}

void ShareRunState(TModuleBase* child, TModuleBase* parent) {
  // The child gets a borrowed pointer, and a state it held before is not freed.
  if (child && parent) child->RunState = parent->RunState;
}
TRunState* GetRunState(TModuleBase* m) { return m ? m->RunState : nullptr; }

//--- Resources

TModuleResources::~TModuleResources() {
  // The objects handed to the Set methods and those made on demand belong to the resources and end
  // with them.
  delete programTable_;
  delete substLists_;
  delete xmlSession_;
  delete progress_;
  delete bridgeState_;
  delete spreadsheet_;
  delete moduleValues_;
  DisposeHeapPStr(LastError);
}

void TModuleResources::SetProgramTable(TNamedItem* table) {
  // Ownership passes to the resources. Setting the same table again must not delete it, since it
  // stays in use.
  if (table != programTable_) delete programTable_;
  programTable_ = table;
}
void TModuleResources::SetSubstLists(TBaseObj* lists) {
  if (lists != substLists_) delete substLists_;
  substLists_ = lists;
}
void TModuleResources::SetBridgeState(TBaseObj* state) {
  if (state != bridgeState_) delete bridgeState_;
  bridgeState_ = state;
}
TBaseObj* TModuleResources::GetXmlSession(TBaseObj* (*make)()) {
  // Made at the first request that brings a maker; with a null maker the call only tells whether a
  // session exists. A maker that returned null is tried again next time.
  if (!xmlSession_ && make) xmlSession_ = make();
  return xmlSession_;
}
TBaseObj* TModuleResources::GetSpreadsheetHost(TBaseObj* (*make)()) {
  if (!spreadsheet_ && make) spreadsheet_ = make();
  return spreadsheet_;
}
TBaseObj* TModuleResources::GetModuleValues(TBaseObj* (*make)()) {
  if (!moduleValues_ && make) moduleValues_ = make();
  return moduleValues_;
}
TEnvProgressWin* TModuleResources::GetProgressPanel() {
  // Made on demand, also after FreeProgressPanel has cleared the pointer.
  if (!progress_) progress_ = TEnvProgressWin::Create();
  return progress_;
}
void TModuleResources::FreeProgressPanel() { FreeObjNil(progress_); }

//--- Graph host

TGraphHost::~TGraphHost() { delete Fields; }
bool TGraphHost::InitFields() {
  Fields = new (std::nothrow) TFieldDescList();
  return Fields != nullptr;
}
TFieldDesc* TGraphHost::FindField(const unsigned char* name) const {
  // The first field whose name compares equal wins; a host without a field list finds nothing.
  for (int32_t i = 0; Fields && i < Fields->Count; ++i) {
    TFieldDesc* f = Fields->ItemAt(i);
    PStr n;
    f->GetName(n);
    if (PStrCompare(n.b, name) == 0) return f;
  }
  return nullptr;
}

//--- TModuleBase

TModuleBase::~TModuleBase() {
  // The temporary objects are freed through the list, so this has to come before the list itself
  // is deleted.
  FreeTempObjects(this);
  delete TempObjects;
  DisposeHeapPStr(GraphName);
  DisposeHeapPStr(ModuleName);
  DisposeHeapPStr(SourceName);
  DisposeHeapPStr(DocName);
  // The module owns its host, as SetModuleHost also assumes when it replaces one.
  delete Host;
}

bool TModuleBase::InitFields() {
  TempObjects = new (std::nothrow) TObjList(5, 5);
  return TempObjects != nullptr;
}

void TModuleBase::GetName(PStr& out) { PStrFromHeap(ModuleName, out); }

bool TModuleBase::ShowHelp(int32_t command) {
  // The request climbs to the outermost module, and the window asked for help is that module's
  // owner.
  if (TModuleBase* parent = GetParent()) return parent->ShowHelp(command);
  return Owner && gBlank.ShowHelp && gBlank.ShowHelp(Owner, command);
}

void TModuleBase::GetPosition(TErrorMessage& message) {
  // A known text line is enough. Without one the graph name is added after a semicolon, as ";Sum",
  // which is where MessageLogText looks for it.
  if (message.Line != 0) return;
  PStr graph;
  PStrFromHeap(GraphName, graph);
  message.AppendPosition(";" + std::string(graph.View()));
}

//--- TFormulaModule

bool TFormulaModule::Setup(TUiObject* owner, const unsigned char* name, uint8_t kind,
                           TFormulaModule* parent) {
  Owner = owner;
  SetHeapPStr(ModuleName, name);
  Kind = kind;
  Parent = parent;
  NeedsPreparation = 1;
  Locals = new (std::nothrow) TVariableList();
  Functions = new (std::nothrow) TFunctionList(false);
  Text = new (std::nothrow) TStrCollection(5, 5);
  // A half-built module is left to Create, which deletes it.
  if (!Locals || !Functions || !Text) return false;
  // A child stops here and so does not close the status text or reset gLangAbort, which belong to
  // the run already going on. Kind 2 without a parent goes on and gets lists of its own.
  if (kind == 2 && parent) {
    ShareParent(parent);
    return true;
  }
  CloseStatusText();
  Commons = new (std::nothrow) TVariableList();
  IndexVarNames = new (std::nothrow) TSortedStrList();
  Libraries = TPathList::Create();
  ObjectMethods = new (std::nothrow) TFunctionList(true);
  DefinedNames = new (std::nothrow) TSortedStrList();
  RedefinedNames = new (std::nothrow) THeapTextList();
  gLangAbort = false;
  return Commons && IndexVarNames && Libraries && ObjectMethods && DefinedNames &&
         RedefinedNames && CreateModuleResources(this) && CreateRunState(this);
}

void TFormulaModule::ShareParent(TFormulaModule* parent) {
  Parent = parent;
  // Keeps the destructor away from the pointers borrowed below; without it parent and child would
  // both delete them. The parent has to outlive the child's use of them.
  sharesParent_ = true;
  Commons = parent->Commons;
  IndexVarNames = parent->IndexVarNames;
  DefinedNames = parent->DefinedNames;
  ObjectMethods = parent->ObjectMethods;
  Libraries = parent->Libraries;
  RedefinedNames = parent->RedefinedNames;
  Resources = parent->Resources;
  RunState = parent->RunState;
}

TFormulaModule* TFormulaModule::Create(TUiObject* owner, const unsigned char* name, uint8_t kind,
                                       TFormulaModule* parent) {
  TFormulaModule* m = NewObj<TFormulaModule>();
  // The caller gets a complete module or null, with whatever Setup had allocated released.
  if (m && !m->Setup(owner, name, kind, parent)) FreeObjNil(m);
  return m;
}

TFormulaModule::~TFormulaModule() {
  delete Text;
  delete Locals;
  delete Functions;  // does not free its entries
  // Only the module that made these lists deletes them; a child just forgets its pointers below.
  if (!sharesParent_) {
    delete Commons;
    delete IndexVarNames;
    delete ObjectMethods;
    delete Libraries;
    delete DefinedNames;  // frees its items
    delete RedefinedNames;
    delete Resources;
    FreeRunState(this);
    CloseStatusText();
  }
  Resources = nullptr;
  RunState = nullptr;
  DefinedNames = nullptr;
}

void TFormulaModule::GetName(PStr& out) {
  // While a function runs, its name is given instead of the module's, so messages name the
  // function.
  if (Kind == 2 && CurrentFunction) {
    PStrFromHeap(CurrentFunction->Name, out);
    return;
  }
  TModuleBase::GetName(out);
}

void TFormulaModule::GetPosition(TErrorMessage& message) {
  PStr source;
  PStrFromHeap(SourceName, source);
  message.AppendPosition(source.View());
  message.Line = ReaderLine;
  message.Column = ReaderColumn;
  if (message.Line == 0) TModuleBase::GetPosition(message);
}

bool TFormulaModule::GetTextPos(int32_t& line, int32_t& column) {
  // During a run the interpreter is asked to bring ReaderLine and ReaderColumn up to date before
  // they are read.
  if (Running && gInterp.SyncTextPos) gInterp.SyncTextPos(this);
  line = ReaderLine;
  column = ReaderColumn;
  return true;
}

bool TFormulaModule::SetTextPos(int32_t line, int32_t column) {
  // Lines count from 1 to LineCount and a refused line leaves the position unchanged; the column
  // is taken without a check.
  if (line < 1 || line > LineCount()) return false;
  ReaderLine = line;
  ReaderColumn = column;
  return true;
}

bool TFormulaModule::ReadArgGroup(int group, void* args) {
  // The service is checked first, so its absence is reported instead of a null pointer being
  // called.
  return HaveService(this, gInterp.ReadArgGroup != nullptr) && gInterp.ReadArgGroup(this, group, args);
}

// Goes on after a failure so that the remaining objects are closed as well; the result is false if
// one did not close, a list is absent or there is no program table.
bool TFormulaModule::CloseObjects() {
  CloseStatusText();
  bool ok = Resources && Resources->GetProgramTable() && Resources->GetProgramTable()->Close();
  for (TVariableList* list : {Locals, Commons}) {
    if (!list) {
      ok = false;
      continue;
    }
    for (int32_t i = 0; i < list->Count; ++i) {
      auto* item = static_cast<TNamedItem*>(list->At(i));
      if (!item || !item->Close()) ok = false;
    }
  }
  return ok;
}

bool TFormulaModule::Run() {
  // The order matters and the first failure stops the rest: blank symbols come in with mode 0, the
  // interpreter runs, then mode 1 goes over the symbols again.
  bool ok = EnumBlankSymbolsWithLibrary(this) && HaveService(this, gInterp.Run != nullptr) &&
            gInterp.Run(this) && EnumBlankSymbolsOnly(this);
  // Set after a failed run as well as a good one.
  NeedsPreparation = 1;
  return ok;
}

bool TFormulaModule::PrepareInputs() {
  // The same first step as Run, then mode 2 in place of the interpreter.
  return EnumBlankSymbolsWithLibrary(this) && EnumBlankSymbols(this, 2);
}

bool TFormulaModule::GetDocNumber(PStr& out) {
  // Emptied first, so a failure leaves no old number behind.
  out = PStr();
  if (!HaveService(this, gInterp.EvalNameRef != nullptr)) return false;
  unsigned char value[256] = {};
  uint8_t type = kTypeString;
  if (!gInterp.EvalNameRef(this, PStr("НОМЕР"_ru), value, false, type)) return false;
  // The value is a string with its length in the first byte: 3 there means bytes 1 to 3 are the
  // text.
  out = PStr(std::string_view(reinterpret_cast<const char*>(value + 1), value[0]));
  return true;
}

// The symbol's name becomes the graph name of error positions.
static void StartBinding(TFormulaModule* m, const unsigned char* name) {
  // GetPosition shows this name when there is no text line, so errors of the binding point to the
  // graph being handled.
  SetGraphName(m, name);
  m->ReaderColumn = 1;
}

static TTypedValue* FindLocal(TFormulaModule* m, const unsigned char* name) {
  int32_t index;
  // Looks in the locals alone; a common variable of the same name is not found.
  if (!m->Locals || !m->Locals->FindByName(name, index)) return nullptr;
  return static_cast<TTypedValue*>(m->Locals->At(index));
}

static bool IsEmptyName(const unsigned char* name) {
  // A name made of blanks counts as empty.
  PStr trimmed;
  PStrTrim(name, trimmed);
  return trimmed.Len() == 0;
}

static bool EvalOutputExpression(TFormulaModule* m, const unsigned char* name, uint8_t& type,
                                 void* value) {
  if (!HaveService(m, gInterp.EvalExprText != nullptr)) return false;
  // 255 characters, the longest Pascal string, and the closing zero fit exactly.
  char text[256] = {};
  PStrToCStr(text, name);
  return gInterp.EvalExprText(m, text, value, type);
}

bool TFormulaModule::SetInputValue(const unsigned char* name, const TBlankSymbol& symbol,
                                   uint8_t type, const void* value) {
  StartBinding(this, name);
  switch (symbol.kind) {
    case 1: {
      // Both services are needed, so both are checked before the name is tested; otherwise a
      // half-installed table would fail in the middle.
      if (!HaveService(this, gInterp.IsValidIdentifier && gInterp.AssignByName)) return false;
      if (!gInterp.IsValidIdentifier(this, name)) {
        ReportError(this, "Недопустимый идентификатор графы ввода"_ru, kMsgSyntaxError);
        return false;
      }
      // AssignByName gets a writable copy, so the caller's value stays as it was; null becomes 256
      // zero bytes. A value given must have 256 readable bytes, whatever its type.
      unsigned char data[256] = {};
      if (value) std::memcpy(data, value, sizeof data);
      return gInterp.AssignByName(this, name, data, true, type);
    }
    case 3: {
      // A symbol without chart data has nothing to bring in, which is no error.
      if (!symbol.chartData) return true;
      TTypedValue* variable = FindLocal(this, name);
      // The first input of a chart creates the local variable; later ones copy into the same
      // object.
      if (!variable) {
        TFormulaObject* chart = CreateFormulaObject(name, kTypeChart);
        if (!chart || !Locals->Insert(chart)) {
          // Until Insert succeeds the chart belongs to this function, so a refused one is deleted
          // here.
          delete chart;
          return false;
        }
        variable = chart;
      }
      // A local of the same name but another kind is left untouched, and the input still counts as
      // done.
      if (variable->Kind != kTypeChart) return true;
      return static_cast<TFormulaObject*>(variable)->CopyFrom(symbol.chartData);
    }
    case 5:
      return HaveService(this, gInterp.LoadLibraryDirect != nullptr) &&
             gInterp.LoadLibraryDirect(this, GetLibSourceName(name));
    default:
      return true;
  }
}

bool TFormulaModule::GetOutputValue(const unsigned char* name, const TBlankSymbol& symbol,
                                    uint8_t& type, void* value) {
  StartBinding(this, name);
  switch (symbol.kind) {
    case 1:
      type = 0;
      // The caller's buffer must hold 256 bytes; it is cleared so that nothing old remains if the
      // name gives no value.
      if (value) std::memset(value, 0, 256);
      // The same service as in SetInputValue, called with false where that one passes true.
      return HaveService(this, gInterp.AssignByName != nullptr) &&
             gInterp.AssignByName(this, name, value, false, type);
    case 2:
    case 3: {
      if (IsEmptyName(name)) {
        ReportError(this, "Ожидается выражение в графе вывода"_ru, kMsgSyntaxError);
        return false;
      }
      if (symbol.kind == 2) return EvalOutputExpression(this, name, type, value);
      TTypedValue* variable = FindLocal(this, name);
      // The copy runs from the local variable to the symbol, the reverse of SetInputValue. A
      // missing chart or variable gives false without a message.
      return symbol.chartData && variable && variable->Kind == kTypeChart &&
             symbol.chartData->CopyFrom(static_cast<TFormulaObject*>(variable));
    }
    default:
      return true;
  }
}

bool TFormulaModule::GetOutputText(const unsigned char* name, const TBlankSymbol& symbol,
                                   uint8_t& type, void* value) {
  // Other kinds are left untouched and also answer true.
  if (symbol.kind == 2) {
    StartBinding(this, name);
    EvalOutputExpression(this, name, type, value);  // its result is not asked
  }
  return true;
}

int32_t TFormulaModule::LineCount() const { return Text ? Text->Count : 0; }

bool TFormulaModule::GetLine(char* buffer, int maximum, bool flag, int32_t number) {
  // The buffer is emptied before the checks, so a bad line number leaves an empty string; with
  // maximum 0 it is not touched.
  if (maximum > 0) buffer[0] = 0;
  if (!Text || number < 1 || number > Text->Count) return false;
  PStr line;
  // Line numbers start at 1 and items at 0, so a text of 3 lines takes numbers 1 to 3 for items 0
  // to 2.
  PStrFromHeap(Text->ItemAt(number - 1)->Text, line);
  CopyPStrToCStr(buffer, maximum, line);
  return true;
}

bool TFormulaModule::AddLine(const unsigned char* text) {
  TStrItem* item = TStrItem::Create(text);
  // The text owns the item once Insert succeeds; until then it is deleted here.
  if (item && Text && Text->Insert(item)) return true;
  delete item;
  return false;
}

//--- The run

bool RunModule(TModuleBase* module) {
  if (!module) return false;
  // Cleared before the run, so that ShowRunErrors at the end does not show messages of an earlier
  // one.
  ClearModuleErrors(module);
  // Done on the state the module points to: if that is shared with a parent, the parent's
  // operation and counters are reset too.
  ClearRunState(module->RunState);
  ResetVariableOverflow();
  if (module->DefinedNames) FreeDefinedNames(module);
  if (gRunSeeder) gRunSeeder();
  bool ok;
  try {
    ok = module->Run();
  } catch (const TRunAbort&) {
    ok = false;  // reported where it arose
  }
  // Whatever the run left is released here, on every path.
  FreeTempObjects(module);
  if (module->RunState) {
    FreeCurrentOperation(module->RunState);
    // LeaveCall lowers the depth one call at a time; an abort that leaves in the middle of calls
    // would otherwise keep the count up.
    module->RunState->callDepth = 0;
  }
  // The result is not used: an object that does not close does not turn a good run into a failed
  // one.
  module->CloseObjects();
  // Shown last, after temporary objects are freed and files closed, so nothing of the run is held
  // while the messages are up.
  if (!ok) ShowRunErrors(module);
  return ok;
}

//--- Names and owner

static void HeapText(HeapPStr h, PStr& out) { PStrFromHeap(h, out); }
// An empty text is none; an equal one is left as it is (calls copy names often).
static void SetHeapText(HeapPStr& h, const unsigned char* text) {
  uint8_t n = text ? text[0] : 0;
  // Lengths are compared first, then bytes. The early return also covers a module handed its own
  // stored name, which would otherwise be replaced from the very text being freed.
  if ((h ? h[0] : 0) == n && (n == 0 || memcmp(h + 1, text + 1, n) == 0)) return;
  if (n) SetHeapPStr(h, text);
  else DisposeHeapPStr(h);
}
void GetModuleName(TModuleBase* m, PStr& out) { m ? HeapText(m->ModuleName, out) : void(out = PStr()); }
void SetModuleName(TModuleBase* m, const unsigned char* n) { if (m) SetHeapText(m->ModuleName, n); }
void GetSourceName(TModuleBase* m, PStr& out) { m ? HeapText(m->SourceName, out) : void(out = PStr()); }
void SetSourceName(TModuleBase* m, const unsigned char* n) { if (m) SetHeapText(m->SourceName, n); }
void GetDocName(TModuleBase* m, PStr& out) { m ? HeapText(m->DocName, out) : void(out = PStr()); }
void SetDocName(TModuleBase* m, const unsigned char* n) { if (m) SetHeapText(m->DocName, n); }
void SetGraphName(TModuleBase* m, const unsigned char* n) { if (m) SetHeapText(m->GraphName, n); }

TUiObject* GetOwnerWindow(TModuleBase* m) { return m ? m->Owner : nullptr; }
TUiObject* GetDialogParent(TModuleBase* m) { return GetOwnerWindow(m); }
TUiObject* SetOwnerWindow(TModuleBase* m, TUiObject* window) {
  if (!m) return nullptr;
  // The previous owner is returned so a caller can put it back; neither window is freed here.
  TUiObject* previous = m->Owner;
  m->Owner = window;
  return previous;
}
TUiObject* GetLiveDialogParent(TModuleBase* m) {
  if (!m || !m->Owner) return nullptr;
  HWND h;
  // The owner object can outlast its window, so the handle is tested with IsWindow before it
  // serves as a dialog parent.
  return trw::UiObjectWindow(m->Owner, &h) && h && IsWindow(h) ? m->Owner : nullptr;
}

void GetModuleTitle(TModuleBase* m, PStr& out) {
  if (m) GetModuleName(m, out);
  else out = PStr("Тарвель"_ru);
}
void GetAccountPart(TModuleBase* m, PStr& out) { out = m ? m->AccountPart : PStr(); }

void GetModuleLastError(TModuleBase* m, PStr& out) {
  out = PStr();
  // The text lives in the resources, so a child that shares them sees and sets the same last error
  // as its parent.
  if (m && m->Resources) PStrFromHeap(m->Resources->LastError, out);
}
void SetModuleLastError(TModuleBase* m, const unsigned char* text) {
  if (m && m->Resources) SetHeapText(m->Resources->LastError, text);
}

TModuleResources* GetModuleResources(TModuleBase* m) { return m ? m->Resources : nullptr; }
// The earlier resources are not freed; whoever replaces them has to keep or release them.
void SetModuleResources(TModuleBase* m, TModuleResources* r) { if (m) m->Resources = r; }
bool CreateModuleResources(TModuleBase* m) {
  if (!m) return false;
  m->Resources = NewObj<TModuleResources>();
  return m->Resources != nullptr;
}
void FreeModuleResources(TModuleBase* m) { if (m) FreeObjNil(m->Resources); }

//--- Calls

bool IsCallLimitReached(const TRunState* state) { return state && state->callDepth >= kMaxCallDepth; }

bool StackRoomLeft() {
  // What a built-in run at the deepest level may still take (a window, a query).
  constexpr uintptr_t kReserve = 256 * 1024;
  // The lowest address of a thread's stack does not change, so it is looked up once for each
  // thread.
  static thread_local uintptr_t bottom = 0;
  char here;
  if (!bottom) {
    MEMORY_BASIC_INFORMATION info{};
    // If the query fails, room is assumed and the call depth remains the limit; the lookup is
    // tried again next time.
    if (!VirtualQuery(&here, &info, sizeof info)) return true;
    bottom = reinterpret_cast<uintptr_t>(info.AllocationBase);
  }
  // The stack grows downwards, so the distance from a local variable to the lowest address is the
  // room left. With 1024 KB reserved and 900 KB used, 124 KB remain, less than the 256 KB kept
  // back, and the call is refused.
  return reinterpret_cast<uintptr_t>(&here) - bottom > kReserve;
}

bool NoStackRoom(TModuleBase* m) {
  ReportError(m, "Превышен предел вложенности вызова функций."_ru, kMsgRunError);
  // Returns false so that EnterCall can report and refuse in one statement.
  return false;
}

// Counts a call only when it answers true; LeaveCall belongs after a true answer alone, or the
// depth falls too low.
bool EnterCall(TModuleBase* m) {
  TRunState* state = GetRunState(m);
  if (!state) return false;
  if (IsCallLimitReached(state) || !StackRoomLeft()) return NoStackRoom(m);
  ++state->callDepth;
  return true;
}

void LeaveCall(TModuleBase* m) {
  if (TRunState* state = GetRunState(m)) --state->callDepth;
}

int ModuleDepth(TModuleBase* m) {
  if (!m) return 0;
  int depth = 0;
  // Counts the parents. A module with engine 1 counts one fewer but not below 0: two parents give
  // 1, none gives 0. The trace indents by this number.
  for (TModuleBase* p = m->GetParent(); p; p = p->GetParent()) ++depth;
  if (m->GetEngine() == 1 && depth > 0) --depth;
  return depth;
}

TObjList* CollectCallStack(TModuleBase* m) {
  TObjList* list = new (std::nothrow) TObjList(5, 5);
  if (!list) return nullptr;
  // Goes from the innermost module outwards and passes over modules that give no entry. An entry
  // the list refuses is deleted here; the list goes to the caller, who frees it.
  for (; m; m = m->GetParent())
    if (TErrorMessage* e = m->CallStackEntry(); e && !list->Insert(e)) delete e;
  return list;
}

TGraphHost* GetModuleHost(TModuleBase* m) { return m ? m->Host : nullptr; }
void SetModuleHost(TModuleBase* m, TGraphHost* host) {
  if (!m) return;
  // The module owns its host, so a replaced one is deleted, but not when the same host is set
  // again.
  if (host != m->Host) delete m->Host;
  m->Host = host;
  // The host points back to its module, and both links are set together here.
  if (host) host->Module = m;
}

TGraphHost* FindFormHost(TModuleBase* m) {
  // The nearest host wins, the module's own first and then those of its parents outwards.
  for (; m; m = m->GetParent())
    if (m->Host) return m->Host;
  return nullptr;
}

void ReportUnknownField(TModuleBase* m, const unsigned char* name, bool syntax) {
  constexpr uint16_t kUnknownField = 14651;  // "Неизвестная графа"
  PStr text;
  PStrFromResId(kUnknownField, text);
  // Both additions are cut at 255 characters, so a long name loses its end rather than overrunning
  // the string.
  PStrAppendMax(text, 255, PStr(" ").b);
  PStrAppendMax(text, 255, name);
  if (syntax) ReportSyntaxError(m, text.b);
  else ReportRunError(m, text.b);
}

bool IsExitOrStop(TModuleBase* m) {
  if (!m) return false;
  TFormulaModule* f = AsFormula(m);
  // ExitFlag concerns this formula module alone, while stop sits in the run state and so holds for
  // the modules that share it.
  return (f && f->ExitFlag) || (m->RunState && m->RunState->stop);
}

void BindMethodObject(TModuleBase* m, TMethodEntry* entry) {
  TFormulaModule* f = AsFormula(m);
  // Binds only inside a running function and only a method entry not bound yet, so an object
  // already bound is not replaced.
  if (f && f->CurrentFunction && entry && entry->TypeMask && !entry->Bound)
    entry->Bound = f->CurrentObject;
}

// Files the entries chosen by take among the module's functions. The pointers are shared, not
// copied, which works because Functions does not free its entries. True means the search could be
// made, even if nothing matched.
static bool AddEntriesWhere(TModuleBase* m, bool (*take)(TMethodEntry*, int64_t), int64_t arg) {
  TFormulaModule* f = AsFormula(m);
  if (!f || !f->ObjectMethods || !f->Functions) return false;
  for (int32_t i = 0; i < f->ObjectMethods->Count; ++i) {
    TMethodEntry* e = f->ObjectMethods->EntryAt(i);
    if (take(e, arg)) f->Functions->Insert(e);  // an entry filed already stays
  }
  return true;
}
bool AddLibraryEntries(TModuleBase* m, int32_t library) {
  return AddEntriesWhere(m, [](TMethodEntry* e, int64_t lib) {
    // Entries with a negative number are passed over before their library is asked.
    return e->Number >= 0 && e->HasLibraryNumber(static_cast<int32_t>(lib));
  }, library);
}
bool AddObjectMethodsOfMask(TModuleBase* m, uint32_t mask) {
  return AddEntriesWhere(m, [](TMethodEntry* e, int64_t mk) {
    // One common bit is enough: mask 6 takes an entry with type mask 2.
    return (e->TypeMask & static_cast<uint32_t>(mk)) != 0;
  }, mask);
}

//--- Temporary objects

void PushTempObject(TModuleBase* m, TTypedValue* object) {
  if (!m || !m->TempObjects || !object || !object->IsObject()) return;
  // TempFilled lets FreeTempObjects return at once when nothing was pushed; it is set only after
  // the list took the object.
  if (m->TempObjects->Insert(object)) m->TempFilled = 1;
}
TTypedValue* TopTempObject(TModuleBase* m) {
  // The count is tested besides the flag, because RemoveTempObject can empty the list while
  // TempFilled stays set.
  if (!m || !m->TempFilled || !m->TempObjects || m->TempObjects->Count == 0) return nullptr;
  return static_cast<TTypedValue*>(m->TempObjects->At(m->TempObjects->Count - 1));
}
void RemoveTempObject(TModuleBase* m, TTypedValue* object) {
  if (m) RemoveListItem(m->TempObjects, object);
}
void FreeTempObjects(TModuleBase* m) {
  if (!m || !m->TempFilled || !m->TempObjects) return;
  // Empties the list but keeps it, ready for the next run.
  m->TempObjects->FreeAll();
  m->TempFilled = 0;
}

//--- Defined names

bool DefineName(TModuleBase* m, const unsigned char* name, uint16_t flags, void* value) {
  if (!m || !m->DefinedNames) return false;
  // Flag 1 demands a value, so a definition with the flag and none is refused before anything
  // changes.
  if ((flags & 1) && !value) return false;
  // Made before the old item is removed, so that running out of memory here leaves the earlier
  // definition in place.
  TPropItem* item = TPropItem::Create(name, flags, value);
  if (!item) return false;
  int32_t index;
  // Search leaves in index the slot of the name, or the place where it belongs; the new item goes
  // in there either way, which keeps the list sorted.
  if (m->DefinedNames->Search(name, index)) {
    auto* old = static_cast<TPropItem*>(m->DefinedNames->At(index));
    m->DefinedNames->AtDelete(index);
    delete old;  // a value owned elsewhere (bit 2) is not freed with it
  }
  if (!m->DefinedNames->AtInsert(index, item)) {
    delete item;
    return false;
  }
  // Such an item is also noted with the module's call objects, while the names keep owning it.
  if (flags & 4) m->AddCallObject(item);
  return true;
}

void DropCallObjects(TModuleBase* m, TObjList& objects) {
  TSortedStrList* names = m ? m->DefinedNames : nullptr;
  for (int32_t i = 0; i < objects.Count; ++i) {
    // A name defined again or freed meanwhile may no longer have its item in the list; that one is
    // skipped and the rest are still dropped.
    int32_t at = names ? names->IndexOf(objects.At(i)) : -1;
    if (at >= 0) names->AtFree(at);
  }
  objects.DeleteAll();
}

TSortedStrList* GetDefinedNames(TModuleBase* m) { return m ? m->DefinedNames : nullptr; }
// The earlier list is not freed, so the caller must know who owns it.
void SetDefinedNames(TModuleBase* m, TSortedStrList* names) { if (m) m->DefinedNames = names; }
void FreeDefinedNames(TModuleBase* m) {
  // Empties the list and keeps it, so names can be defined again at once.
  if (m && m->DefinedNames) m->DefinedNames->FreeAll();
}

bool ShouldShowErrorSource(TModuleBase* m) {
  // Without a module the switch alone decides.
  return ErrorSourceSwitch() && (!m || m->AllowsErrorSource());
}

//--- Status window

void SetStatusWindowHooks(const TStatusWindowHooks& hooks) { gStatusHooks = hooks; }
bool StatusTextOpen() { return gStatusWindow != nullptr; }

void CloseStatusText() {
  if (gStatusWindow && gStatusHooks.Close) gStatusHooks.Close(gStatusWindow);
  // Cleared even with no Close hook, so the next text opens a new window.
  gStatusWindow = nullptr;
}

void SetStatusText(TModuleBase* m, const unsigned char* text) {
  // Empty or null text closes the window; other text reuses the open one, and a window is opened
  // only when there is none.
  if (!text || !text[0]) {
    CloseStatusText();
  } else if (gStatusWindow) {
    if (gStatusHooks.SetText) gStatusHooks.SetText(gStatusWindow, text);
  } else if (gStatusHooks.Open) {
    gStatusWindow = gStatusHooks.Open(0, text, 0x200F);
  }
}

void* OpenRunProgress(TModuleBase* m, int32_t total, const unsigned char* text, uint16_t flags) {
  // No progress window opens while a status text is shown. The new window belongs to the caller
  // and is not kept here, so it must go to CloseRunProgress.
  if (gStatusWindow || !gStatusHooks.Open) return nullptr;
  return gStatusHooks.Open(total, text, flags);
}

void CloseRunProgress(void* window) {
  if (window && gStatusHooks.Close) gStatusHooks.Close(window);
}

void SetRunProgressStep(bool (*step)(void* window, int32_t done)) { gRunProgressStep = step; }

bool StepRunProgress(void* window, int32_t done) {
  // False comes only from the installed step function. A null window, which OpenRunProgress may
  // return, answers true, so callers need no test of their own.
  return !window || !gRunProgressStep || gRunProgressStep(window, done);
}
