#pragma once
// Running compiled code. A code module reads one contiguous code segment
// through its code pointer; every read goes through TakeCode, which never
// reaches past the segment's used size, and every jump of a construct is
// checked against the segment before it is taken. A code file is checked as a
// whole when it is loaded (CheckCode): statements, expressions, references and
// the blocks of every construct must lie inside their code; code that fails is
// refused, so a damaged file cannot send the executor outside its bytes.
//
// Modules: TFormulaProgram runs the main code of a container; TFormulaFunction
// is one call of a compiled formula function (made for the call, freed after
// it); a temporary module (kind 3) runs a short fragment over the variables of
// the module it was made from. The executor is split by concern:
// CodeModule.cpp (modules, references, runs), CodeStatements.cpp,
// CodeExpr.cpp, CodeCalls.cpp, CodeCheck.cpp, CodeHost.cpp.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "formula/runtime/Module.h"

class TCodeFile;
class TVarSegment;
class TFunctionCode;
class TIndexVar;
class TGraphCode;
class TDecodedCode;

// Statuses of a statement or block.
enum : uint8_t {
  kRunFailed = 0, kRunNext = 1, kRunEnd = 2, kRunBreak = 3, kRunStop = 4, kRunReturn = 5,
  kRunContinue = 6,
};
// Results of CheckCode.
enum : int { kCodeSound = 0, kCodeDamaged = 1 };
// Module kinds of code modules.
enum : uint8_t { kCodeProgram = 0, kCodeFunction = 2, kCodeTemporary = 3 };
constexpr int16_t kPosNone = -1, kPosMain = -2;
constexpr int kValueBufferSize = 256;
// A value of fixed size (up to a 10-byte number or an object pointer) lies in
// the head of its buffer, which is cleared before it is filled; a text carries
// its length, so nothing past it is read.
constexpr size_t kValueHeadSize = 16;
constexpr uint32_t kDefaultStackSize = 8192;
// Nesting of expression nodes and of blocks that code may have (the program's
// own block among them): deeper code is damaged, as the compiler never writes it.
constexpr int kMaxCodeNodeDepth = kMaxNesting, kMaxCodeBlockDepth = kMaxNesting + 1;

// The byte queue through which a call hands its arguments to a formula function
// and takes back the by-reference values: entries of a 16-bit tag (type in the
// high byte) and the value's data, read first in, first out.
class TFunctionStack {
 public:
  explicit TFunctionStack(uint32_t initialSize) : initial_(initialSize ? initialSize : kDefaultStackSize) {}
  ~TFunctionStack() { delete[] data_; }
  TFunctionStack(const TFunctionStack&) = delete;
  TFunctionStack& operator=(const TFunctionStack&) = delete;
  // Errors are reported without module: "Сбой стека функции", "Переполнение стека функции".
  bool Push(uint16_t tag, const void* value);
  bool Pop(uint16_t& tag, void* value);
  void Reset();
  // The first count entries as "(a, b)"; nothing past what was written.
  void Format(int count, PStr& out) const;
  uint32_t Capacity() const { return capacity_; }

 private:
  bool Resize(uint32_t size);
  uint8_t* data_ = nullptr;
  uint32_t capacity_ = 0, read_ = 0, write_ = 0, initial_;
};
// The data size of a value of a type (string kinds by their length + 1); 0 for
// types without data. value may be nil for the fixed sizes.
uint32_t ValueDataSize(uint8_t type, const void* value);

class TCodeModule : public TFormulaModule {
 public:
  uint8_t CodeKind = kCodeProgram;
  TCodeFile* Container = nullptr;  // the program's, shared by its frames
  const uint8_t* Base = nullptr;   // the code segment
  uint32_t Size = 0;               // used size
  uint32_t Capacity = 0;           // above 0 only for an owned segment
  uint32_t Pointer = 0;            // next byte to read
  TVarSegment *LocalVars = nullptr, *LocalIndexVars = nullptr, *CommonVars = nullptr,
              *CommonIndexVars = nullptr;
  TNamedValueList* ValueCache = nullptr;  // definitions and requisites read by name
  int16_t PosFunction = kPosNone;
  int16_t PosLine = 0;
  uint8_t PosColumn = 0;
  bool Positions = false;
  int DefinitionDepth = 0;  // definitions evaluated inside one another
  int NodeDepth = 0, BlockDepth = 0;  // nesting in hand, checked against the limits
  TTypedValue* LentVariable = nullptr;  // what a reference of class 9 names
  // Where the decoded form of the module's code is kept (the program's or the
  // function descriptor's); nil for code that is always read as it runs.
  std::unique_ptr<TDecodedCode>* DecodedHome = nullptr;

  ~TCodeModule() override;
  uint8_t GetEngine() override { return 3; }
  bool HasCallStack() override { return true; }
  TObjList* GetCallStack() override;
  void GetPosition(TErrorMessage& message) override;
  bool CloseObjects() override;
  bool GetTextPos(int32_t& line, int32_t& column) override;
  bool SetTextPos(int32_t line, int32_t column) override;
  bool ReadArgGroup(int group, void* args) override;
  void SetCachedText(const unsigned char* name, uint8_t type, const unsigned char* text) override;
  void DropCachedValue(const unsigned char* name, uint8_t type) override;

  virtual bool IsQuiet() { return false; }
  // Opcodes the statement dispatcher leaves to the module (5, 6, 8, 13, above 15).
  virtual uint8_t ExecExtOpcode(uint8_t opcode);
  // Break, stop or continue at the outermost level of the code.
  virtual uint8_t AtCodeExit() { return kRunEnd; }

  // Bytes at the code pointer, which moves past them; nil (nothing moved) past the end.
  const uint8_t* TakeCode(uint32_t n) {
    if (Pointer > Size || n > Size - Pointer) return nullptr;
    const uint8_t* p = Base + Pointer;
    Pointer += n;
    return p;
  }
  void ResetPosition() {
    PosFunction = kPosNone;
    PosLine = 0;
    PosColumn = 0;
  }
  // Lends a segment (not freed by the module); nil and 0 take it away.
  void SetCode(const uint8_t* base, uint32_t size);
  bool AllocCode(uint32_t capacity);
  bool AppendCode(const void* bytes, uint32_t n);
  bool TrimCode();
  void FreeCode();

 protected:
  bool ownsLocals_ = false;     // the local segments of a function
  bool ownsCache_ = false;
  uint8_t* ownedCode_ = nullptr;
  TCodeFile* ownedContainer_ = nullptr;
  bool SetupOver(TCodeModule* from, uint8_t codeKind);
  void TakeRunOf(TCodeModule* from);

 public:
  static TCodeModule* CreateTemp(TCodeModule* module, const uint8_t* code, uint32_t size);
};

class TFormulaProgram : public TCodeModule {
 public:
  uint8_t NoWait = 0;
  uint32_t InitEnd = 0;  // end of the code that gives the commons their first values

  // Takes the container (also on failure). Nil after a report when the code
  // is refused by the check ("Сбой кода в конструкции ПРОГРАММА").
  static TFormulaProgram* Create(TUiObject* owner, TCodeFile* container);
  // The same for a program of a derived kind, made and handed over by the caller.
  static TFormulaProgram* CreateAs(TFormulaProgram* made, TUiObject* owner, TCodeFile* container);
  bool Run() override;
  bool PrepareInputs() override;
  bool SetInputValue(const unsigned char* name, const TBlankSymbol& symbol, uint8_t type,
                     const void* value) override;
  bool GetOutputValue(const unsigned char* name, const TBlankSymbol& symbol, uint8_t& type,
                      void* value) override;
  bool GetOutputText(const unsigned char* name, const TBlankSymbol& symbol, uint8_t& type,
                     void* value) override;
  bool RunBody(bool& failed);
  // The main code from its start: the final status (tests and tools).
  uint8_t RunProgram();
};

class TFormulaFunction : public TCodeModule {
 public:
  TFunctionStack* Stack = nullptr;
  TTypedValue* Result = nullptr;  // "RESULT"
  uint32_t Epilogue = 0;
  TCodeModule* Caller = nullptr;
  TFunctionCode* Desc = nullptr;
  uint16_t ArgCount = 0;
  TObjList CallObjects{5, 5};  // not owned: the open-object list frees them
  // A call's arguments stand here, in order, until the parameter statements
  // take them: the stack as it would hold them, without its copies. The exit
  // point drops them; the stack then carries the by-reference values back.
  struct TArg {
    TTypedValue* byRef = nullptr;  // the caller's variable of a by-reference argument
    uint8_t type = 0;
    alignas(16) uint8_t value[kValueBufferSize];
  };
  std::vector<TArg> Args;
  uint16_t ArgsHeld = 0, ArgsTaken = 0;

  ~TFormulaFunction() override;
  // The frame of one call: the function's code lent, fresh locals from its
  // prototypes, "RESULT" of its result type; nil after a report.
  static TFormulaFunction* Create(TFunctionCode* desc, TCodeModule* caller, uint16_t args,
                                  TFormulaObject* object);
  // Ends a frame whose call returned: kept for the function's next call when
  // nothing of the call stays in it, else freed.
  static void Release(TFormulaFunction* frame);
  void GetName(PStr& out) override;
  TModuleBase* GetParent() override { return Caller; }
  void AddCallObject(TPropItem* item) override;
  TErrorMessage* CallStackEntry() override;
  bool IsQuiet() override;
  uint8_t ExecExtOpcode(uint8_t opcode) override;
  // What opcodes 5 and 6 do once their value or variable is in hand.
  uint8_t StoreParam(TTypedValue* var, const void* value, uint8_t type);
  // The next argument's value and type, as the stack would give it: the held
  // arguments first, then the stack's entries (popped into buffer); nil after
  // a report.
  const uint8_t* TakeArg(uint8_t* buffer, uint8_t& type) {
    if (ArgsTaken >= ArgsHeld) return PopArg(buffer, type);
    const TArg& a = Args[ArgsTaken++];
    type = a.type;
    return a.value;
  }
  // The exit point: the arguments are gone, the stack is empty.
  void DropArgs();
  // The arguments as "(a, b)": the held ones, else the stack's first ArgCount.
  void FormatArgs(PStr& out) const;
  uint8_t HandBackParam(TTypedValue* var);
  uint8_t StoreResult(const void* value, uint8_t type);
  uint8_t AtCodeExit() override {
    Pointer = Epilogue;
    return kRunReturn;
  }

 private:
  static TFormulaFunction* Fresh(TFunctionCode* desc, TCodeModule* caller);
  static TFormulaFunction* Spare(TFunctionCode* desc, TCodeModule* caller);
  bool Reusable() const;
  const uint8_t* PopArg(uint8_t* buffer, uint8_t& type);
  // The function's result and every prototype are of plain types, and the
  // frame has all its parts: what a kept frame needs of its make.
  bool plainShape_ = false;
};

// A temporary module over code of its own, sharing everything else of module.
TCodeModule* CreateTempCodeModule(TCodeModule* module, const uint8_t* code, uint32_t size);
// Whether any module from this one up the chain is quiet.
bool ChainIsQuiet(TModuleBase* module);

// The run loop: from the code's start until end (2) or a status that ends it.
// Code with a decoded form runs that (CodeDecoded.cpp).
uint8_t RunCode(TCodeModule* m);
// The same loop from the code pointer on, statement by statement from the code.
uint8_t RunCodeFrom(TCodeModule* m);
// The decoded form of the module's code run from its start: false when the
// code has none (it is then run from the code).
bool RunDecodedCode(TCodeModule* m, uint8_t& status);
// Whether code runs through its decoded form (on by default; off, every code
// is read as it runs, which the tests compare it with).
void SetCodeDecoding(bool on);
// Whether decoded code runs its calls of number-only formula functions (number
// parameters by value, number locals and result, steady statements and calls
// of such functions only) natively, without their frames (on by default; off,
// they run in frames, which the tests compare them with).
void SetNativeCalls(bool on);
// Statements (CodeStatements.cpp).
uint8_t ExecStatement(TCodeModule* m);
uint8_t RunBlock(TCodeModule* m, uint32_t start, uint32_t end);
// Expressions (CodeExpr.cpp): value is a 256-byte buffer; type comes in as the
// type the code expects there and goes out as the value's.
bool EvalCodeExpr(TCodeModule* m, void* value, uint8_t& type);
bool EvalOperand(TCodeModule* m, uint8_t kind, void* value, uint8_t& type);
bool ApplyCodeOperator(TCodeModule* m, uint8_t op, void* left, uint8_t& type, const void* right,
                       uint8_t rightType);
// Calls (CodeCalls.cpp).
bool CallFromCode(TCodeModule* m, void* value, uint8_t& type, uint8_t& status);
bool CallFormulaFunction(TCodeModule* m, uint16_t index, uint16_t args, TFormulaObject* object,
                         bool presetResult, uint8_t& status, void* value, uint8_t& type);
// Where a call's arguments come from: the code at the pointer (above) or the
// decoded form of the call.
class TCallArgs {
 public:
  virtual ~TCallArgs() = default;
  // Argument i (from 1): its value and type; a by-reference one names its variable.
  virtual bool Take(TCodeModule* m, uint16_t i, void* value, uint8_t& type, TTypedValue*& byRef) = 0;
};
bool CallFormulaFunction(TCodeModule* m, uint16_t index, uint16_t args, TFormulaObject* object,
                         bool presetResult, uint8_t& status, void* value, uint8_t& type, TCallArgs& from);
// A by-reference argument's value: any type when the variable has none yet (type 0).
bool RefArgValue(TCodeModule* m, TTypedValue* var, uint8_t wanted, void* value, uint8_t& type);
TFunctionCode* GetFunctionDesc(TCodeModule* m, uint16_t index);
// The source file of a function (-2 the module's own, else by source index).
void GetFunctionSourceName(TCodeModule* m, int16_t source, PStr& out);

// References (CodeModule.cpp): the variable named at the code pointer; nil
// after a report (a missing local or common variable: nil without one).
TTypedValue* TakeCodeVarRef(TCodeModule* m, uint8_t createType, uint8_t* refClass = nullptr);
TIndexVar* TakeCodeIndexVar(TCodeModule* m, const char* construct);
bool ReadCodeKey(TCodeModule* m, PStr& key);
bool ReadCodeText(TCodeModule* m, PStr& text);
// A variable takes a value: an untyped one takes the value's type first;
// numbers are rounded when the module rounds (an assignment's store). False
// after no report.
bool AssignCodeVariable(TCodeModule* m, TTypedValue* var, const void* value, uint8_t type);
// The same store without rounding: a value handed back by a built-in.
bool StoreCodeVariable(TTypedValue* var, const void* value, uint8_t type);
// A variable of the running program or function read or written by its name
// (the variable access the interpreter's AssignByName uses for compiled code).
bool AccessCodeVariable(TModuleBase* module, const unsigned char* name, void* value, bool write, uint8_t& type);
// The code module behind a module of any kind, nil when it runs no code.
TCodeModule* AsCodeModule(TModuleBase* module);

// Errors reported on the running module (1251 texts).
void CodeError(TModuleBase* m, std::string_view text);
void CodeMismatch(TModuleBase* m, uint8_t a, uint8_t b, std::string_view tail = {});
bool CodeDamaged(TModuleBase* m, std::string_view construct);

// Whether the code can be run: kCodeSound or kCodeDamaged. Checks the main
// code, every function's code and the code of the input and output items.
int CheckCodeFile(TCodeFile* file);
int CheckCode(const uint8_t* code, uint32_t size, bool positions);
// Where a piece of code ends, walked as the check walks it: true with at moved
// past it; false when its end shows only as it runs (a built-in's arguments
// follow) or it does not fit before end.
bool SkipCodeOperand(const uint8_t* code, uint32_t end, uint32_t& at, uint8_t kind);
bool SkipCodeVarRef(const uint8_t* code, uint32_t end, uint32_t& at);
bool SkipCodeStatement(const uint8_t* code, uint32_t end, uint32_t& at, bool positions);
// A code file loaded and checked: a program ready to run, or nil with result
// the load result (kCodeBroken for damaged code) after a report.
TFormulaProgram* LoadCompiledProgram(TUiObject* owner, std::string_view fileName, uint32_t kind,
                                     int& result);

