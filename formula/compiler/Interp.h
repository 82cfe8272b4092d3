#pragma once
// The direct interpreter: runs the formula text of a module statement by
// statement, straight from the text, with the one program-wide reader. It keeps
// no parse tree of statements: a loop re-reads its body on every pass. A text
// evaluated as an expression again (a filter's condition, record after record)
// follows the plan its first reading noted, as long as its names still mean
// what they meant (Evaluate.h). Blank programs and typical operations can run
// this way, and single expressions (output fields, definitions, conditions
// typed by the user) always do.
//
// Nested readings (expressions, definitions, formula texts, calls) save and
// restore the reader and the loop flags, so they may happen mid-statement.
#include <cstdint>
#include <string>

#include "core/PStr.h"

class TModuleBase;
class TFormulaModule;
class TFormulaObject;
class TTypedValue;
class TNamedValueList;
class TUiObject;

// The deepest nesting of definitions that refer to definitions.
constexpr int kMaxDefinitionDepth = 10;

//--- Runs
bool RunFormulaDirect(TFormulaModule* module);
// One formula function whose text begins at line and column of a kind-2 module.
bool RunFunctionDirect(TFormulaModule* module, int32_t line, uint16_t column, TFormulaObject* object);
// Rebuilds the function list, library names and object methods after a run.
bool PrepareDirectRun(TFormulaModule* module);
// The end of a compiled run or a typical operation: the prepared operation is
// handed to the store service and the run marked incomplete when it was not written.
void FinishRun(TModuleBase* module, bool failed, int lastArgument);
bool RunStatement(TFormulaModule* module);
bool RunStatementReported(TFormulaModule* module);

// What stores the business operation a program prepared (its own issue installs it):
// asking mode, and whether the module is a typical operation, twice.
void SetProgramOpStore(bool (*store)(TModuleBase* module, bool asking, bool typical, bool last));

//--- Expressions
// The whole text must be one expression; type: requested type on entry (0 any).
bool EvalExprText(TModuleBase* module, const char* text, void* value, uint8_t& type);
bool EvalFirstLine(TFormulaModule* module, void* value, uint8_t& type);
// A text run on a temporary module: as an expression when type is non-zero on
// entry, else as a formula section.
bool EvalFormulaText(TUiObject* owner, const char* text, void* value, bool keepMessages, uint8_t& type);
bool EvalFormulaTextNoKeep(TUiObject* owner, const char* text, void* value, uint8_t& type);

//--- Names
bool AccessVariable(TFormulaModule* module, const unsigned char* name, void* value, bool common,
                    bool write, uint8_t& type);
bool EvalNameRef(TModuleBase* module, const unsigned char* name, void* value, bool write, uint8_t& type);
bool FindFunction(TFormulaModule* module, const unsigned char* name, int32_t& index, class TMethodEntry*& entry);
bool FindVariable(TFormulaModule* module, const unsigned char* name, TTypedValue*& item, bool& common,
                  int32_t& index);
TTypedValue* CreateVariable(TFormulaModule* module, const unsigned char* name, void* value, uint8_t type);
bool AdoptTempObject(TFormulaModule* module, TTypedValue*& item, const unsigned char* name, bool common,
                     void* value);
// A variable named at the reading position (arguments passed by reference);
// with create a missing name becomes a new local of type 0.
TTypedValue* ParseVariableRef(TFormulaModule* module, bool create);
TTypedValue* ParseVariableRefEx(TFormulaModule* module, bool create, bool& isNew);
bool AssignVariable(TFormulaModule* module, TTypedValue* item, void* value, uint8_t type);
bool AssignByName(TModuleBase* module, const unsigned char* name, void* value, bool write, uint8_t& type);
// TypesCompatible is the compiler's (Compiler.h): one rule for both engines.
bool CheckCompatibleTypes(TModuleBase* module, uint8_t a, uint8_t b);
// The variable access of compiled programs (engine 3), installed by the executor.
void SetCodeVariableAccess(bool (*access)(TModuleBase* module, const unsigned char* name, void* value,
                                          bool write, uint8_t& type));

// Graph plotting: the argument "X" while a graph formula is evaluated, and the
// named values looked up before requisites and definitions.
void SetGraphArgument(TTypedValue* argument);
TNamedValueList* GraphValues();

//--- Loop flags
bool IsBreakSet();
bool IsContinueSet();

//--- Interpret routines of the statements ЕСЛИ, ЦИКЛ, СТОП, ПРОДОЛЖИТЬ, ВЫБОР
bool IfStatementDirect(TModuleBase* module, void* args, void* result, uint8_t* type);
bool LoopStatementDirect(TModuleBase* module, void* args, void* result, uint8_t* type);
bool BreakStatementDirect(TModuleBase* module, void* args, void* result, uint8_t* type);
bool ContinueStatementDirect(TModuleBase* module, void* args, void* result, uint8_t* type);
bool ChoiceStatementDirect(TModuleBase* module, void* args, void* result, uint8_t* type);

//--- Libraries: indexed on loading, each function read from its file when called
// nested: named by another library's ИСПОЛЬЗОВАТЬ_БИБЛ, whose number is parent.
bool LoadLibraryDirect(TFormulaModule* module, const std::string& sourceFile, bool nested, int32_t parent);
// "(" name, ... ")" at the reading position, each loaded.
bool UseLibrariesDirect(TFormulaModule* module, bool nested, int32_t parent);
// A ПЕРЕМ line of a library, read after the keyword.
bool DeclareLibraryVar(TFormulaModule* module, int32_t line);
bool UseStatementDirect(TModuleBase* module, void* args, void* result, uint8_t* type);
bool ExitStatementDirect(TModuleBase* module, void* args, void* result, uint8_t* type);

// Gives the modules the interpreter's services, the reader its name hooks and the
// variable lists their overflow stop. The start-up calls it once.
void InstallDirectInterpreter();

//--- Handlers: a library function called on a value by a window or a blank
// `["library"].function`, for an object call `["library"].object.function`:
// the library between double quotes, its own double quotes doubled.
std::string HandlerCallText(const unsigned char* library, const unsigned char* function,
                            const unsigned char* object = nullptr);
// The name of the next handler call's variable, "__TmpVar" and a number that
// is program-wide and never reset, so that nested calls never share one.
std::string NextHandlerVariable();
int32_t LastHandlerVariableNumber();
// Whether a value read back fits the type a handler's caller expects: an
// expected string takes definitions and requisites too.
bool HandlerValueFits(uint8_t expected, uint8_t got);
// The handler run by the direct interpreter on its module: the value goes
// into a variable of the module, the function answers a logical value and,
// when it answers true, the variable's value comes back. An object's method
// is called on the object's name. True when the call ran; the errors stay
// recorded for the caller to show.
bool CallLibFunctionDirect(TModuleBase* module, uint8_t type, void* value, bool& answer, TFormulaObject* object,
                           const unsigned char* function, const unsigned char* library);
