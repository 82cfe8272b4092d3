#pragma once
// The compiler of the blank language: a formula module that writes byte code
// instead of running the text. It compiles the formula sections statement by
// statement into a main code buffer; expressions, statements and the calls of
// built-ins are compiled here, the built-ins' own argument lists by their
// groups' compile routines, which call back into CompileExpr and CompileVarRef.
#include <cstdint>
#include <string>
#include <vector>

#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/Symbols.h"
#include "formula/runtime/Module.h"

struct TBuiltinEntry;
class TCodeFile;
class TLibraryList;
struct TFunctionDecl;

// Options word: low half the dialog's switches, high half the initial buffer size.
enum : uint32_t {
  kOptNames = 1, kOptPositions = 2, kOptWarnings = 4, kOptAutoIndex = 8, kOptInputsCommon = 16,
};
constexpr uint32_t kDefaultCompilerOptions = 7 | (1024u << 16);
// Compile flags.
// Bits 0 and 1 show the progress window and keep it open at the end.
enum : uint32_t {
  kFlagShowProgress = 1, kFlagWaitAtEnd = 2, kFlagTrace = 4, kFlagPreferClosed = 8,
  kFlagNoWarnings = 0x10, kFlagUsedFiles = 0x20, kFlagUseLibUnread = 0x40, kFlagBatch = 0x80,
  kFlagStrayError = 0x100,
};

// What shows a compile's progress (the progress window). Update answers false
// once the user has stopped the compile, which then ends at the next statement.
class TCompileProgress {
 public:
  virtual ~TCompileProgress() = default;
  // Empty texts and numbers not above 0 leave their line as it was.
  virtual bool Update(const unsigned char* file, const unsigned char* status, int32_t total,
                      int32_t current) = 0;
  // Before the window goes: waits for "Ok" when it was asked to.
  virtual void Finish() {}
};
// The window is made by the window layer, which installs its maker; without one
// a compile shows nothing and cannot be stopped.
using TCompileProgressMaker = TCompileProgress* (*)(bool shown, bool waitAtEnd);
void SetCompileProgressMaker(TCompileProgressMaker maker);
TCompileProgress* OpenCompileProgress(bool shown, bool waitAtEnd);
void CloseCompileProgress(TCompileProgress*& progress);

class TFormulaCompiler : public TFormulaModule {
 public:
  enum : uint8_t { kMain = 0, kFunction = 1, kLibrary = 2 };

  TSymbolTable* Symbols = nullptr;  // owned
  TCodeFile* Code = nullptr;        // owned by the main compiler until a caller takes it
  TCompileProgress* Progress = nullptr;  // lent for the compile
  bool Stopped = false;                  // the user stopped the last compile
  TSymbolScope Scope;
  uint32_t Flags = 5;
  uint32_t Options = kDefaultCompilerOptions;
  uint16_t StackBlockSize = 8192;
  uint8_t Role = kMain;
  uint8_t Markers = 1;  // only text between ВЫЧИСЛИТЬ and КОНЕЦ is formula
  uint32_t CodeKind = 0;  // kind flags of the code file (4 source programs)
  uint8_t LastResultType = 0;
  int16_t SourceNumber = -2;  // of statement positions: -2 the own text, else a library's
  int32_t LineBase = 0;       // a function's text starts after this line of its library
  int32_t LinesReached = 0;
  // Shared by the main compiler with its function and library compilers.
  TFormulaCompiler* ParentCompiler = nullptr;
  TFunctionDecl* Function = nullptr;       // of a function compiler
  TLibraryList* Libraries = nullptr;       // owned by the main compiler
  std::vector<std::string>* Overridden = nullptr;  // built-ins a library replaced
  // Declares the blank's symbols (input graphs with the blank's library, then the
  // output graphs without it); nil for texts without a blank.
  bool (*DeclareBlankSymbols)(TFormulaCompiler* c, bool withLibrary) = nullptr;
  int32_t StatementLine = 0;  // where the statement being compiled begins
  // Nesting at the point being compiled: of constructs, of the text's
  // expressions, and (deepest so far) of the code of the arguments of the call
  // being compiled; each compiler counts its own text.
  int32_t BlockNesting = 0, ExprNesting = 0, ArgFrames = 0;
  // Where the last operand of the statement ended (0: none yet): an error about
  // operands found after the reader looked past the line end for an operator
  // is reported there, not at the start of the next line.
  int32_t OperandEndLine = 0;
  uint16_t OperandEndColumn = 0;
  uint8_t StatementColumn = 0;
  std::vector<std::string> DeclinedPrefixes;

  ~TFormulaCompiler() override;
  // Reports "Ошибка инициализации компилятора" and answers nil on failure.
  static TFormulaCompiler* Create(TUiObject* owner, uint8_t role);
  // A function or library compiler sharing the code, lists and counters of parent.
  bool InitShared(TFormulaCompiler* parent, uint8_t role);
  TFormulaCompiler* Root() {
    TFormulaCompiler* c = this;
    while (c->ParentCompiler) c = c->ParentCompiler;
    return c;
  }
  bool Run() override;  // compiles with the progress window and saves the code file
  // The blank's input graphs, the formula, the output graphs; cancelled when the
  // user stopped it, line the line reached.
  virtual bool CompileAll(bool& cancelled, int32_t& line);
  // The code container and, with flag 0x20, the list of used files.
  virtual bool SaveCode(std::string_view name, uint32_t kindFlags);
  virtual std::string CodeFileName();
  // Batch mode asks this before it compiles the library functions used.
  virtual bool CompileLibFunctionsAllowed() { return true; }

 protected:
  bool Init(TUiObject* owner, uint8_t role);

 public:

  bool HasCallStack() override { return false; }
  void GetPosition(TErrorMessage& message) override;
  uint8_t GetEngine() override { return 2; }
  uint8_t GetKind() override { return 3; }
  // An assignment to a name that is a method or formula function: a function's
  // own name inside it (the function compiler).
  virtual bool AssignToName(TCompileBuffer* code, TSymbolEntry* entry) { return false; }
  // The object type of the method being compiled; 0 outside methods.
  virtual uint8_t CurrentObjectType() { return 0; }

  bool Positions() const { return Options & kOptPositions; }
  // Progress: false once the user stopped the compile (Stopped is then set).
  bool ShowProgress(const unsigned char* status, int32_t total, int32_t current);
  bool ShowProgressText(uint16_t status, int32_t total, int32_t current);
  uint8_t TakeLastResultType() {
    uint8_t t = LastResultType;
    LastResultType = 0;
    return t;
  }

  // Scratch buffers for the operands of expressions, reused across the compile.
  TCompileBuffer* TakeBuffer();
  void GiveBuffer(TCompileBuffer* b);

 private:
  std::vector<TCompileBuffer*> spare_;
  int32_t commonCount_ = 0, commonIndexCount_ = 0, functionCount_ = 0;
  int32_t nextSource_ = 0;

 public:
  int32_t& NextSource() { return Root()->nextSource_; }
};

void SetWholeTextIsFormula(TFormulaCompiler* c, bool on);
void ReportCompilerWarning(TFormulaCompiler* c, const unsigned char* text);

// Compiles every formula section of the text into main (an end statement last).
// Failures are reported with their position; the driver adds "Ошибка
// компиляции формульной части" outside batch mode.
bool CompileFormulaSection(TFormulaCompiler* c, TCompileBuffer* main);
bool EmitStatementHeader(TFormulaCompiler* c, TCompileBuffer* b, uint8_t opcode);

// The whole text into the code container: the main code (an end statement
// last) and the local and index variables in the order of their numbers.
bool CompileFormula(TFormulaCompiler* c);
// The library functions that became used since, the globals' initialisation in
// front of main, main into the program; main is freed in any case.
bool FinishCompiledCode(TFormulaCompiler* c, TCompileBuffer*& main);
// CompileAll and the code file of that name; a failed write reports
// "Ошибка записи кода в файл" with the name. Nothing is written when compiling
// fails or is stopped.
bool SaveCompiledCode(TFormulaCompiler* c, std::string_view fileName, uint32_t kindFlags);
// "(" string constants ")" after ИСПОЛЬЗОВАТЬ (sourceFlag off) or ИСПОЛЬЗОВАТЬ_БИБЛ.
bool CompileUseLibraries(TFormulaCompiler* c, bool sourceFlag);
// Reads a name; a library prefix attaches its library. flag: a formula
// function or method that is not hidden.
bool IsFormulaFunctionName(TFormulaCompiler* c, bool& flag);
bool CompileIndexVarPrefix(TFormulaCompiler* c, TCompileBuffer* b);
bool CompileIndexPrefixAndExpr(TFormulaCompiler* c, TCompileBuffer* b, bool stringFlag);
bool DeclareIndexVariableArg(TFormulaCompiler* c);
bool CompileVarExistsArg(TFormulaCompiler* c, TCompileBuffer* b);

// Statements.
bool CompileStatement(TFormulaCompiler* c, TCompileBuffer* b);
bool CompileBuiltinStatement(TFormulaCompiler* c, TCompileBuffer* b, const TBuiltinEntry* e);
bool CompileBuiltinCall(TFormulaCompiler* c, TCompileBuffer* b, const TBuiltinEntry* e,
                        uint8_t& type);
// A variable that a built-in writes: change mark 0 none, 1 changed, 2 may be changed.
bool CompileVarRef(TFormulaCompiler* c, TCompileBuffer* b, uint8_t expected, uint8_t mark);
bool CompileVarTarget(TFormulaCompiler* c, TCompileBuffer* b, uint8_t expected, uint8_t mark,
                      TSymbolEntry*& entry);

// Expressions: one complete node.
bool TypesCompatible(uint8_t a, uint8_t b);
bool CompileExpr(TFormulaCompiler* c, TCompileBuffer* b, uint8_t& type);
bool CompileExprOfType(TFormulaCompiler* c, TCompileBuffer* b, uint8_t expected);
// A complete constant node {1, type, 1}{0, type} and the value.
bool EmitConstant(TFormulaCompiler* c, TCompileBuffer* b, const void* value, uint8_t type);
bool EmitVarRef(TFormulaCompiler* c, TCompileBuffer* b, TSymbolEntry* entry);

// The compile routine of an argument group whose own routine is not in this
// build: nothing, or a parenthesised list of expressions separated by commas.
bool CompileArgList(TFormulaCompiler* c, TCompileBuffer* b);
