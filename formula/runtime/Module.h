#pragma once
// Modules: every piece of blank-language work runs inside one. A top module owns
// its run state and run-time resources; its child modules (calls of formula
// functions) share them. RunModule is the one entry that starts a run and its
// one boundary: whatever a run leaves open is closed there, and a failed run's
// errors are shown there, once.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/RunItems.h"

class TUiObject;
class THozOpRec;
class TModuleBase;
class TErrorMessage;

constexpr int32_t kMaxCallDepth = 100;
// The deepest nesting a program may have, counted along one path through its
// text: constructs (ЕСЛИ, ЦИКЛ, ВЫБОР) within each other and the expressions in
// them (parentheses, signs, НЕ, comparisons to the right, arguments of calls;
// in compiled code also every operator of a chain, whose code nests one node in
// the next). The compiler and the direct interpreter refuse deeper text and the
// code checks deeper code, so every engine runs what they let through.
constexpr int32_t kMaxNesting = 300;
// Whether the thread's stack has room left for one more level of nesting or
// call: deep calls of deep code are refused rather than let overflow it. The
// room kept takes several levels, so levels may look every eighth time.
bool StackRoomLeft();
// The run-time error of a call or level refused so (as the call limit's); false.
bool NoStackRoom(TModuleBase* m);

// One per top module, shared by its children; zeroed at the start of every run.
struct TRunState {
  uint8_t stop = 0;              // stop statements, a cancelled input dialog
  uint8_t inputShown = 0;
  uint8_t opPrepared = 0;
  uint8_t opWritten = 0;
  uint8_t runIncomplete = 0;
  uint8_t opDialogResult = 0;
  uint8_t repeatRequest = 0;     // the operation dialog was ended by its "next" command
  THozOpRec* currentOp = nullptr;  // owned
  int32_t callDepth = 0;
};
bool CreateRunState(TModuleBase* module);
void ClearRunState(TRunState* state);  // frees the current operation too
void FreeRunState(TModuleBase* module);
void ShareRunState(TModuleBase* child, TModuleBase* parent);
TRunState* GetRunState(TModuleBase* module);
void FreeCurrentOperation(TRunState* state);

// Run-time objects of a run, owned by the top module. The kinds made by later
// layers (table, XML session, bridges) are held as base objects; their Close
// operations and destructors do the work.
class TModuleResources : public TBaseObj {
 public:
  ~TModuleResources() override;
  TNamedItem* GetProgramTable() const { return programTable_; }
  void SetProgramTable(TNamedItem* table);
  TBaseObj* GetSubstLists() const { return substLists_; }
  void SetSubstLists(TBaseObj* lists);
  TBaseObj* GetXmlSession(TBaseObj* (*make)());
  TEnvProgressWin* GetProgressPanel();
  void FreeProgressPanel();
  TBaseObj* GetBridgeState() const { return bridgeState_; }
  void SetBridgeState(TBaseObj* state);
  TBaseObj* GetSpreadsheetHost(TBaseObj* (*make)());
  TBaseObj* GetModuleValues(TBaseObj* (*make)());
  HeapPStr LastError = nullptr;

 private:
  TNamedItem* programTable_ = nullptr;
  TBaseObj* substLists_ = nullptr;
  TBaseObj* xmlSession_ = nullptr;
  TEnvProgressWin* progress_ = nullptr;
  TBaseObj* bridgeState_ = nullptr;
  TBaseObj* spreadsheet_ = nullptr;
  TBaseObj* moduleValues_ = nullptr;
};

// The link between a module and the dialog or document that shows its input fields.
class TGraphHost : public TBaseObj {
 public:
  TBaseObj* Owner = nullptr;        // not owned
  TFieldDescList* Fields = nullptr; // owned
  TModuleBase* Module = nullptr;    // not owned
  ~TGraphHost() override;
  bool InitFields() override;
  TModuleBase* GetModule() const { return Module; }
  // The field description of that name, compared exactly; nil when none.
  TFieldDesc* FindField(const unsigned char* name) const;
  // Filled in by the typical-operation dialog.
  virtual bool Op2() { return false; }
  // ВВЕСТИ: the input of those fields (nil: all); true when the user confirmed it.
  virtual bool RunInput(const std::vector<TFieldDesc*>* fields) { return true; }
  virtual bool Op4() { return false; }
  virtual bool Op5() { return true; }
  virtual void Op6() {}
  // СТОП_ВВЕСТИ: ends the running input with that value.
  virtual bool StopInput(bool value) { return false; }
  virtual bool Op8() { return false; }
  // The value the field's control shows now, of the field's value type, into
  // a value buffer; false when the field has no control to read.
  virtual bool ReadFieldControl(TFieldDesc* field, void* value) { return false; }
};

// Blank symbols a module binds: 1 input field, 2 output field, 3 chart, 5 library.
struct TBlankSymbol {
  uint8_t kind = 0;
  TFormulaObject* chartData = nullptr;
};

class TModuleBase : public TBaseObj {
 public:
  PStr AccountPart;
  uint8_t Rounding = 0;
  int32_t RoundDecimals = 2;
  HeapPStr GraphName = nullptr;
  HeapPStr ModuleName = nullptr;
  HeapPStr SourceName = nullptr;
  HeapPStr DocName = nullptr;
  TUiObject* Owner = nullptr;             // not owned
  TModuleResources* Resources = nullptr;  // owned by the top module
  TObjList* TempObjects = nullptr;
  uint8_t TempFilled = 0;
  TRunState* RunState = nullptr;          // owned by the top module
  TGraphHost* Host = nullptr;             // owned
  TSortedStrList* DefinedNames = nullptr; // of TPropItem

  ~TModuleBase() override;
  bool InitFields() override;

  virtual void GetName(PStr& out);
  virtual bool ShowHelp(int32_t command);
  virtual void GetPosition(TErrorMessage& message);
  virtual bool HasCallStack() { return true; }
  virtual TObjList* GetCallStack() { return nullptr; }  // caller frees
  // This module's line of a call-stack dump; nil when it is no call.
  virtual TErrorMessage* CallStackEntry() { return nullptr; }
  virtual bool GetDocNumber(PStr& out) { return false; }
  virtual uint8_t GetKind() { return 3; }
  virtual bool SetInputValue(const unsigned char* name, const TBlankSymbol& symbol,
                             uint8_t type, const void* value) { return true; }
  virtual bool GetOutputValue(const unsigned char* name, const TBlankSymbol& symbol,
                              uint8_t& type, void* value) { return true; }
  virtual bool GetOutputText(const unsigned char* name, const TBlankSymbol& symbol,
                             uint8_t& type, void* value) { return true; }
  virtual bool Run() { return true; }
  virtual bool PrepareInputs() { return true; }
  virtual uint8_t GetEngine() { return 0; }
  virtual TModuleBase* GetParent() { return nullptr; }
  virtual void AddCallObject(TPropItem* item) {}
  virtual bool CloseObjects() { return true; }
  virtual bool AllowsErrorSource() { return true; }
  virtual bool GetTextPos(int32_t& line, int32_t& column) { line = column = 0; return false; }
  virtual bool SetTextPos(int32_t line, int32_t column) { return false; }
  virtual bool ReadArgGroup(int group, void* args) { return true; }
  virtual void SetCachedText(const unsigned char* name, uint8_t type, const unsigned char* text) {}
  virtual void DropCachedValue(const unsigned char* name, uint8_t type) {}

  // A child shares what its top module owns and must not free it.
  bool SharesParentState() const { return sharesParent_; }

 protected:
  bool sharesParent_ = false;
};

class TFormulaModule : public TModuleBase {
 public:
  TStrCollection* Text = nullptr;
  TVariableList* Locals = nullptr;
  TVariableList* Commons = nullptr;
  TFunctionList* Functions = nullptr;    // does not free its entries
  TMethodEntry* CurrentFunction = nullptr;
  TFormulaObject* CurrentObject = nullptr;
  uint8_t Kind = 0;  // 0 plain text, 1 typical operation, 2 function call, 3 temporary
  uint8_t NoWait = 0, LongWait = 0, Running = 0, ExitFlag = 0, NeedsPreparation = 1;
  uint8_t ConstantMode = 0, KeepMessages = 0;
  uint8_t MultiLine = 0;  // the lexer fetches further lines past the end of one
  int32_t Nesting = 0;    // the direct interpreter's, at the point it reads (kMaxNesting)
  TFunctionList* ObjectMethods = nullptr;  // owned by the top module
  TPathList* Libraries = nullptr;
  TFormulaModule* Parent = nullptr;
  TSortedStrList* IndexVarNames = nullptr;
  THeapTextList* RedefinedNames = nullptr;
  int32_t ReaderLine = 0, ReaderColumn = 0;

  ~TFormulaModule() override;
  static TFormulaModule* Create(TUiObject* owner, const unsigned char* name, uint8_t kind,
                                TFormulaModule* parent);

  void GetName(PStr& out) override;
  void GetPosition(TErrorMessage& message) override;
  uint8_t GetKind() override { return Kind; }
  uint8_t GetEngine() override { return 1; }
  TModuleBase* GetParent() override { return Parent; }
  bool CloseObjects() override;
  // The reading position: the one error messages show, and where ReadArgGroup
  // reads from; while the module runs, GetTextPos takes the reader's place first.
  bool GetTextPos(int32_t& line, int32_t& column) override;
  bool SetTextPos(int32_t line, int32_t column) override;
  bool ReadArgGroup(int group, void* args) override;
  bool Run() override;
  bool PrepareInputs() override;
  bool GetDocNumber(PStr& out) override;
  bool SetInputValue(const unsigned char* name, const TBlankSymbol& symbol, uint8_t type,
                     const void* value) override;
  bool GetOutputValue(const unsigned char* name, const TBlankSymbol& symbol, uint8_t& type,
                      void* value) override;
  bool GetOutputText(const unsigned char* name, const TBlankSymbol& symbol, uint8_t& type,
                     void* value) override;

  int32_t LineCount() const;
  bool GetLine(char* buffer, int maximum, bool flag, int32_t number);
  bool AddLine(const unsigned char* text);
  int AtTextExit() { return 0; }

 protected:
  bool Setup(TUiObject* owner, const unsigned char* name, uint8_t kind, TFormulaModule* parent);
  // A function call's module shares what its parent's run owns.
  void ShareParent(TFormulaModule* parent);
};

// What the direct interpreter and the compiler's name check give the modules;
// they install it. Value buffers are the language's 256-byte buffers. Without a
// service the work that needs it is not done: a fatal error says so and the
// call fails.
struct TInterpreterServices {
  bool (*Run)(TFormulaModule* module) = nullptr;  // runs the module's formula text
  // Reads a variable by name, or writes it (made when missing).
  bool (*AssignByName)(TModuleBase* module, const unsigned char* name, void* value, bool write,
                       uint8_t& type) = nullptr;
  bool (*EvalExprText)(TModuleBase* module, const char* text, void* value, uint8_t& type) = nullptr;
  bool (*EvalNameRef)(TModuleBase* module, const unsigned char* name, void* value, bool write,
                      uint8_t& type) = nullptr;
  bool (*LoadLibraryDirect)(TFormulaModule* module, const std::string& sourceFile) = nullptr;
  // Reports why a name is no identifier.
  bool (*IsValidIdentifier)(TModuleBase* module, const unsigned char* name) = nullptr;
  // The module's reading position becomes the reader's place.
  void (*SyncTextPos)(TFormulaModule* module) = nullptr;
  // Reads an argument group again at the module's reading position, as its
  // first reading did; the reader is put back where it stood.
  bool (*ReadArgGroup)(TFormulaModule* module, int group, void* args) = nullptr;
};
void SetInterpreterServices(const TInterpreterServices& services);
const TInterpreterServices& InterpreterServices();
// Sets the run service alone.
void SetDirectRunner(bool (*run)(TFormulaModule* module));

// What the blank windows do for a module whose owner window shows a blank.
// Without them no window shows a blank: there are no symbols and no blank help.
struct TBlankServices {
  // Visits the blank's symbols: mode 0 inputs, charts and the blank's library
  // (SetInputValue), 1 outputs (GetOutputValue), 2 output texts (GetOutputText);
  // true when every visit succeeded or the owner shows no blank.
  bool (*EnumSymbols)(TModuleBase* module, int mode) = nullptr;
  // The help of the blank the owner window shows; false when it shows none.
  bool (*ShowHelp)(TUiObject* owner, int32_t command) = nullptr;
  // A field of that blank by name (exact): its value into a value buffer with
  // its type (0 when the blank has no such field), and a value stored into it;
  // false when the owner shows no blank.
  bool (*GetFieldValue)(TModuleBase* module, const unsigned char* name, void* value, uint8_t& type) = nullptr;
  bool (*SetFieldValue)(TModuleBase* module, const unsigned char* name, const void* value, uint8_t type) = nullptr;
};
void SetBlankServices(const TBlankServices& services);
bool GetBlankFieldValue(TModuleBase* module, const unsigned char* name, void* value, uint8_t& type);
bool SetBlankFieldValue(TModuleBase* module, const unsigned char* name, const void* value, uint8_t type);
bool EnumBlankSymbolsWithLibrary(TModuleBase* module);
bool EnumBlankSymbolsOnly(TModuleBase* module);
bool EnumBlankSymbols(TModuleBase* module, int mode);

// Thrown after an error was reported, to leave a run from any depth; only the
// run's boundary (RunModule) catches it.
struct TRunAbort {};
[[noreturn]] void AbortRun();

bool RunModule(TModuleBase* module);
// What seeds the language's random numbers as each run starts (the built-in
// library installs it; the run time cannot reach it otherwise).
void SetRunSeeder(void (*seed)());

void GetModuleName(TModuleBase* m, PStr& out);
void SetModuleName(TModuleBase* m, const unsigned char* name);
void GetSourceName(TModuleBase* m, PStr& out);
void SetSourceName(TModuleBase* m, const unsigned char* name);
void GetDocName(TModuleBase* m, PStr& out);
void SetDocName(TModuleBase* m, const unsigned char* name);
void SetGraphName(TModuleBase* m, const unsigned char* name);
TUiObject* GetOwnerWindow(TModuleBase* m);
TUiObject* GetDialogParent(TModuleBase* m);
TUiObject* SetOwnerWindow(TModuleBase* m, TUiObject* window);
TUiObject* GetLiveDialogParent(TModuleBase* m);
void GetModuleTitle(TModuleBase* m, PStr& out);
void GetAccountPart(TModuleBase* m, PStr& out);
void GetModuleLastError(TModuleBase* m, PStr& out);
void SetModuleLastError(TModuleBase* m, const unsigned char* text);
TModuleResources* GetModuleResources(TModuleBase* m);
void SetModuleResources(TModuleBase* m, TModuleResources* r);
bool CreateModuleResources(TModuleBase* m);
void FreeModuleResources(TModuleBase* m);

bool EnterCall(TModuleBase* m);
void LeaveCall(TModuleBase* m);
bool IsCallLimitReached(const TRunState* state);
int ModuleDepth(TModuleBase* m);
// The call-stack lines of the module and its callers, innermost first; the caller frees.
TObjList* CollectCallStack(TModuleBase* m);
TGraphHost* GetModuleHost(TModuleBase* m);
void SetModuleHost(TModuleBase* m, TGraphHost* host);
// The form host of the module or of its nearest parent that has one: calls and
// temporary modules work on the fields of the program that made them.
TGraphHost* FindFormHost(TModuleBase* m);
// "Неизвестная графа <name>": a syntax error while compiling, else a run-time error.
void ReportUnknownField(TModuleBase* m, const unsigned char* name, bool syntax);
bool IsExitOrStop(TModuleBase* m);
void BindMethodObject(TModuleBase* m, TMethodEntry* entry);
bool AddLibraryEntries(TModuleBase* m, int32_t library);
bool AddObjectMethodsOfMask(TModuleBase* m, uint32_t mask);

void PushTempObject(TModuleBase* m, TTypedValue* object);
TTypedValue* TopTempObject(TModuleBase* m);
void RemoveTempObject(TModuleBase* m, TTypedValue* object);
void FreeTempObjects(TModuleBase* m);

bool DefineName(TModuleBase* m, const unsigned char* name, uint16_t flags, void* value);
TSortedStrList* GetDefinedNames(TModuleBase* m);
void SetDefinedNames(TModuleBase* m, TSortedStrList* names);
void FreeDefinedNames(TModuleBase* m);
// A call's end: the names it defined over objects of its own leave the list.
void DropCallObjects(TModuleBase* m, TObjList& objects);

bool ShouldShowErrorSource(TModuleBase* m);

// The language's abort flag, which the executor of compiled code tests.
extern bool gLangAbort;

// The status window of СТРОКА_СТАТУСА, one for the program; the window layer
// installs the wait window it is made of.
struct TStatusWindowHooks {
  void* (*Open)(int32_t total, const unsigned char* text, uint16_t flags) = nullptr;
  void (*SetText)(void* window, const unsigned char* text) = nullptr;
  void (*Close)(void* window) = nullptr;
};
void SetStatusWindowHooks(const TStatusWindowHooks& hooks);
void SetStatusText(TModuleBase* m, const unsigned char* text);
void CloseStatusText();
bool StatusTextOpen();
void* OpenRunProgress(TModuleBase* m, int32_t total, const unsigned char* text, uint16_t flags);
void CloseRunProgress(void* window);  // nil allowed
