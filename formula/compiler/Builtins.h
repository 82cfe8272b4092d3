#pragma once
// The built-in functions and statements as the compiler, the executor and the
// direct interpreter find them: by name in two name tables (functions, and
// statements with the construct keywords) and by number in two index tables.
// Numbers are written into code files and keep their meaning. The registry of
// the built-in library fills the tables once at start-up; read-only after.
#include <cstdint>

#include "core/PStr.h"

class TModuleBase;
class TCompileBuffer;
class TFormulaCompiler;

// The three argument routines of a group and the size of the record they fill.
struct TArgGroup {
  bool (*Interpret)(TModuleBase* context, void* args) = nullptr;
  bool (*Compile)(TFormulaCompiler* compiler, TCompileBuffer* code) = nullptr;
  bool (*Load)(TModuleBase* context, void* args) = nullptr;
  uint16_t RecordSize = 0;
};

// A function writes its value into the 256-byte result buffer and, when its
// registered type is 0, the type; a statement is called with both nil.
using TBuiltinRun = bool (*)(TModuleBase* context, void* args, void* result, uint8_t* type);

enum : uint16_t { kBuiltinHideable = 1, kBuiltinConst = 2 };

struct TBuiltinEntry {
  HeapPStr Name = nullptr;  // capitals, 1251
  TBuiltinRun Run = nullptr;
  const TArgGroup* Group = nullptr;
  uint8_t ResultType = 0;
  uint16_t Number = 0;
  uint16_t Flags = 0;
  ~TBuiltinEntry();
};

constexpr int kBuiltinFuncSlots = 250;
constexpr int kBuiltinStmtSlots = 100;
constexpr int kArgGroupSlots = 200;
constexpr uint8_t kFirstObjectType = 8, kLastObjectType = 20;

//--- Registration (start-up only)
bool RegisterArgGroup(int number, bool (*interpret)(TModuleBase*, void*),
                      bool (*compile)(TFormulaCompiler*, TCompileBuffer*),
                      bool (*load)(TModuleBase*, void*), uint16_t recordSize);
const TArgGroup* GetArgGroup(int number);  // nil for 0 and for a free slot
bool RegisterBuiltin(const unsigned char* name, TBuiltinRun run, int group, uint8_t resultType,
                     uint16_t number, uint16_t flags);
bool RegisterBuiltinFunc(const unsigned char* name, TBuiltinRun run, int group,
                         uint8_t resultType, uint16_t number);
bool RegisterConstBuiltin(const unsigned char* name, TBuiltinRun run, int group,
                          uint8_t resultType, uint16_t number);
bool RegisterBuiltinStmt(const unsigned char* name, TBuiltinRun run, int group, uint16_t number);
// member from 1 to the member count given to CreateTypeMembers.
bool CreateTypeMembers(uint8_t type, int count);
bool SetTypeMember(uint8_t type, int member, int group);
const TArgGroup* GetTypeMember(uint8_t type, int member);
int TypeMemberCount(uint8_t type);

// Each creation drops what the tables held before.
bool CreateArgGroupTable();
void FreeArgGroupTable();
void CreateBuiltinTables();
void FreeBuiltinFuncTables();
void FreeBuiltinStmtTables();
void FreeTypeMembers();
bool BuiltinTablesExist();
// Counts the changes of the function and statement tables, so that whatever
// remembers which words were built-ins can tell it is stale.
uint32_t BuiltinFuncGeneration();

//--- Lookup
const TBuiltinEntry* FindBuiltinFunc(const unsigned char* name);
const TBuiltinEntry* FindBuiltinStmt(const unsigned char* name);
const TBuiltinEntry* BuiltinFuncByNumber(int number);
const TBuiltinEntry* BuiltinStmtByNumber(int number);
// All functions or statements in name order (for listings and the symbol table).
int BuiltinCount(bool statements);
const TBuiltinEntry* BuiltinAt(bool statements, int i);

// Calls an entry: the argument record (zero-filled, of the group's size) is
// filled by fill (the load or the interpret routine) and handed to the run
// routine; a failed run adds "Ошибка при выполнении встроенной функции %s".
bool CallBuiltin(TModuleBase* context, const TBuiltinEntry* entry, bool interpret, void* result,
                 uint8_t* type);
void ReportBuiltinFailure(TModuleBase* context, const TBuiltinEntry* entry);
// The same for a built-in method of an object, by its name.
void ReportBuiltinFailure(TModuleBase* context, const unsigned char* name);

//--- Built-ins named in the formula text
class TFormulaModule;
// The word at the reading position when it names a built-in of the table (the
// reader then stands after it); nil with the reader where it was otherwise. A
// word is "?", "_", capitals and digits; one followed by any letter is not a
// built-in, nor one the module has a variable of that name for.
const TBuiltinEntry* FindBuiltinAtText(bool statements, TFormulaModule* module);
// Whether the module hides a built-in of the word: a local variable or a
// library function of that name.
bool BuiltinHiddenIn(TFormulaModule* module, const unsigned char* word);
void GetBuiltinName(const TBuiltinEntry* entry, PStr& out);  // "???" for nil
// "Вызов функции X запрещен в константном выражении."
void ConstantCallText(const TBuiltinEntry* entry, PStr& text);
// Runs a built-in for the direct interpreter: its arguments are read from the text.
bool CallBuiltinDirect(TModuleBase* module, const TBuiltinEntry* entry, void* result, uint8_t* type);
bool CallBuiltinStatementDirect(TModuleBase* module, const TBuiltinEntry* entry);
// A name a program gives a variable at run time; the first bad character is reported.
bool CheckVarNameStart(TModuleBase* module, const unsigned char* name);
bool CheckVarName(TModuleBase* module, const unsigned char* name);
