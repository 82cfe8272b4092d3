#pragma once
// The compiler's symbol table: every name the text may use with its kind and
// declaration, in byte order of the names (case matters), each name once. It
// starts with the built-in functions and object methods and the database's
// requisites and definitions; declarations of the text and of attached libraries
// add variables, constants and formula functions.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"
#include "core/TTypedValue.h"

class TModuleBase;
class TVarSegment;
struct TBuiltinEntry;

// Identifier kinds.
enum : uint8_t {
  kIdBuiltinStmt = 1, kIdBuiltinFunc = 2, kIdLocal = 3, kIdIndex = 4, kIdCommon = 5,
  kIdCommonIndex = 6, kIdObjectField = 7, kIdBuiltinMethod = 8, kIdFormulaMethod = 9,
  kIdFormulaFunc = 10, kIdRequisite = 11, kIdDefinition = 12, kIdConstant = 13,
};
constexpr uint8_t kTypeIndexVariable = 22;

// A declaration: name, value type (Kind), the library file that declared it (empty
// for the compiled text itself) and its line.
class TDeclaration : public TNamedItem {
 public:
  HeapPStr LibName = nullptr;
  uint16_t Line = 0;
  ~TDeclaration() override;
};

class TBuiltinFuncDecl : public TDeclaration {
 public:
  const TBuiltinEntry* Entry = nullptr;
  int32_t Number = 0;
};

class TBuiltinMethodDecl : public TDeclaration {
 public:
  uint16_t Method = 0;
  uint32_t TypeMask = 0;  // the object types that have the method
};

class TVariableDecl : public TDeclaration {
 public:
  int32_t Number = 0;  // from 0 in each numbering
  uint8_t LoopCounter = 0;
};

class TGlobalVariableDecl : public TVariableDecl {
 public:
  uint8_t HasInit = 0;
  uint8_t* InitCode = nullptr;  // owned
  int32_t InitLength = 0;
  ~TGlobalVariableDecl() override;
};

class TConstantDecl : public TDeclaration {
 public:
  unsigned char Value[256] = {};  // a value buffer (strings as a short string)
};

class TParameterDecl : public TNamedItem {
 public:
  uint8_t ByRef = 0;  // Kind is the type
};

class TFunctionDecl : public TDeclaration {
 public:
  int16_t Number = -1;  // given at the first use
  TObjList Params{4, 4};  // of TParameterDecl, in declaration order
  uint8_t ObjectType = 0;  // 0 a function, else the object type of a method
  uint32_t LibFlags = 0;
  uint16_t BodyLineOffset = 0;
  uint8_t BodyColumn = 0;
  uint8_t Used = 0;
  uint8_t Compiled = 0;
};

class TSymbolTable;

class TSymbolEntry : public TBaseObj {
 public:
  TDeclaration* Decl = nullptr;  // owned
  uint8_t Kind = 0;
  TSymbolTable* Owner = nullptr;  // the table that frees the entry; others only lend it
  ~TSymbolEntry() override;
  static TSymbolEntry* Create(TDeclaration* decl, uint8_t kind);  // takes decl; nil frees it
  const unsigned char* Name() const { return Decl ? Decl->Name : nullptr; }
};

class TSymbolTable : public TSortedList {
 public:
  TSymbolTable() : TSortedList(64, 64) {}
  ~TSymbolTable() override { FreeAll(); }
  void FreeItem(void* item) override;
  int Compare(const void* key1, const void* key2) override;
  const void* KeyOf(void* item) override;
  TSymbolEntry* EntryAt(int32_t i) { return static_cast<TSymbolEntry*>(At(i)); }
};

// The numbering and reporting context of one compiler (the main one, a function's
// or a library's). Local and index variables are numbered per scope; common
// variables and functions share counters across the main compiler and all its
// function and library compilers.
struct TSymbolScope {
  TSymbolTable* Table = nullptr;
  TModuleBase* Module = nullptr;  // where syntax errors are reported
  int32_t LocalCount = 0;
  int32_t IndexCount = 0;
  int32_t* CommonCount = nullptr;
  int32_t* CommonIndexCount = nullptr;
  int32_t* FunctionCount = nullptr;
  // A library's scope: its file name, the main scope whose table gets its
  // declarations too, and the entries lent to it.
  HeapPStr LibName = nullptr;
  TSymbolScope* Main = nullptr;
  TItemList Lent{8, 8};
  // Variables named like a built-in method, which code outside a method
  // cannot call without an object; made on the first such name.
  std::unique_ptr<TSymbolTable> Shadows;
  ~TSymbolScope();
  // Takes the lent entries out of the main table (before the library's table goes).
  void ReturnLent();
};

bool FindSymbol(TSymbolTable* table, const unsigned char* name, TSymbolEntry*& entry,
                int32_t& index);
// A taken name is a fatal error outside any module ("Повторяющийся идентификатор").
bool AddSymbol(TSymbolTable* table, TSymbolEntry* entry);
// Puts a new variable's entry at its place in the scope's table; a place below
// 0 means the name is a built-in method's and the entry goes among the shadows.
bool InsertScopeSymbol(TSymbolScope& scope, int32_t index, TSymbolEntry* entry);
// The scope's entries of one kind, shadows included, in the order of their numbers.
std::vector<TSymbolEntry*> ScopeVariables(TSymbolScope& scope, uint8_t kind);

// The built-in functions of the registry, which the registry installs.
struct TBuiltinName {
  const char* name;  // 1251
  uint8_t resultType;
  const TBuiltinEntry* entry;
  int32_t number;
};
void SetBuiltinNames(const TBuiltinName* names, int32_t count);
// Where requisites (type 6) and definitions (type 5) come from: the database's by default.
void SetRequisiteSource(TNamedValueList* (*load)(uint8_t type));
// Built-in functions, object methods, requisites and definitions, in this order.
bool FillPredefinedSymbols(TSymbolTable* table);

void IdentKindName(uint8_t kind, PStr& text);
// A name longer than 3 that begins with "_h_" is shown as a row of "*".
bool IsHiddenName(const unsigned char* name);
void DisplayName(const unsigned char* name, PStr& text);
void ReportDuplicateIdent(TModuleBase* module, const unsigned char* name,
                          const unsigned char* libName, TSymbolEntry* existing);
void ReportDuplicateIdentHere(TModuleBase* module, const unsigned char* name,
                              TSymbolEntry* existing);

// kind 3 (local) or 4 (index); inserted at index when asked, else the caller's.
bool DeclareLocalVariable(TSymbolScope& scope, const unsigned char* name, TSymbolEntry*& entry,
                          bool insert, int32_t index, uint8_t kind);
bool DeclareGlobalVariable(TSymbolScope& scope, const unsigned char* name, uint8_t type);
bool DeclareGlobalIndexVariable(TSymbolScope& scope, const unsigned char* name);
// Library declarations: entered into the library's table and the main one.
bool DeclareLibConstant(TSymbolScope& lib, const unsigned char* name, uint8_t type,
                        const void* value, uint16_t line);
bool DeclareLibGlobalVariable(TSymbolScope& lib, const unsigned char* name, uint8_t type,
                              const uint8_t* initCode, int32_t initLength, uint16_t line);
bool DeclareLibGlobalIndexVariable(TSymbolScope& lib, const unsigned char* name, uint16_t line);
// A library's new entry (a formula function) into both tables; freed on failure.
bool EnterLibDeclaration(TSymbolScope& lib, TSymbolEntry* entry);

// Creates the run-time variables of entries (ordered by number) into a segment;
// each must land at its number.
bool HandVariablesToSegment(TItemList* entries, TVarSegment* segment);
void MarkLoopCounter(TSymbolEntry* entry, bool on);
void MarkFunctionUsed(TFunctionDecl* function, int32_t& counter);
bool AddFunctionParameter(TFunctionDecl* function, const unsigned char* name, uint8_t type,
                          bool byRef);
// A TNamedItem {name, kind} per entry whose kind bit is set in kinds.
void ListSymbolsOfKinds(TSymbolTable* table, uint32_t kinds, TItemList* list);
// A formula function or method of that name, marked used; unknown names are reported.
bool UseHandlerFunction(TSymbolScope& scope, const unsigned char* name);
