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

// Options word: low half the dialog's switches, high half the initial buffer size.
enum : uint32_t {
  kOptNames = 1, kOptPositions = 2, kOptWarnings = 4, kOptAutoIndex = 8, kOptInputsCommon = 16,
};
constexpr uint32_t kDefaultCompilerOptions = 7 | (1024u << 16);
// Compile flags.
enum : uint32_t { kFlagTrace = 4, kFlagNoWarnings = 0x10, kFlagUsedFiles = 0x20, kFlagBatch = 0x80 };

// What shows a compile's progress (the progress window). Update answers false
// once the user has stopped the compile, which then ends at the next statement.
class TCompileProgress {
 public:
  virtual ~TCompileProgress() = default;
  // Empty texts and numbers not above 0 leave their line as it was.
  virtual bool Update(const unsigned char* file, const unsigned char* status, int32_t total,
                      int32_t current) = 0;
};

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
  uint8_t LastResultType = 0;
  int32_t LinesReached = 0;
  int32_t StatementLine = 0;  // where the statement being compiled begins
  uint8_t StatementColumn = 0;
  std::vector<std::string> DeclinedPrefixes;

  ~TFormulaCompiler() override;
  // Reports "Ошибка инициализации компилятора" and answers nil on failure.
  static TFormulaCompiler* Create(TUiObject* owner, uint8_t role);

  bool HasCallStack() override { return false; }
  uint8_t GetEngine() override { return 2; }
  uint8_t GetKind() override { return 3; }
  // An assignment to a name that is a method or formula function: a function's
  // own name inside it (the function compiler).
  virtual bool AssignToName(TCompileBuffer* code, TSymbolEntry* entry) { return false; }
  // The object type of the method being compiled; 0 outside methods.
  virtual uint8_t CurrentObjectType() { return 0; }

  bool Positions() const { return Options & kOptPositions; }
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
// CompileFormula and the code file of that name; a failed write reports
// "Ошибка записи кода в файл" with the name. Nothing is written when compiling fails.
bool SaveCompiledCode(TFormulaCompiler* c, std::string_view fileName, uint32_t kindFlags);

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
