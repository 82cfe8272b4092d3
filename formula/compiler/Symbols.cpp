/*
 * Keeps the compiler's symbol tables: entries ordered by name, each holding a declaration, looked
 * up by FindSymbol and added by AddSymbol. FillPredefinedSymbols loads built-in functions, object
 * methods and database names; the Declare functions add variables and constants, numbering
 * variables from counters in the scope. A library's entry sits in its own table and is lent to the
 * main table, so one entry can be in two tables; its Owner field says which of them frees it. A
 * library scope must be destroyed while its main scope still exists, because ReturnLent takes the
 * lent entries back out.
 */
#include "formula/compiler/Symbols.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "accounting/Rekv.h"
#include "core/UiText.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"

namespace {
const TBuiltinName* gBuiltins = nullptr;
int32_t gBuiltinCount = 0;
TNamedValueList* (*gRequisiteSource)(uint8_t) = LoadRekvOprValues;

// The name goes through DisplayName, so a hidden one shows up in error messages as asterisks.
void AppendQuoted(PStr& text, const unsigned char* name) {
  PStr shown;
  DisplayName(name, shown);
  AppendChars(text, "\"");
  PStrAppendMax(text, 255, shown);
  AppendChars(text, "\"");
}

// Kind here is the value type, such as kTypeRequisite; the kind of identifier, such as
// kIdRequisite, is kept on the TSymbolEntry. A null result can be passed straight to
// TSymbolEntry::Create.
template <class T>
T* NewDecl(const unsigned char* name, uint8_t type, const unsigned char* libName, uint16_t line) {
  T* d = NewObj<T>();
  if (!d) return nullptr;
  SetHeapPStr(d->Name, name);
  SetHeapPStr(d->LibName, libName);
  d->Kind = type;
  d->Line = line;
  return d;
}
}  // namespace

TDeclaration::~TDeclaration() { DisposeHeapPStr(LibName); }
TGlobalVariableDecl::~TGlobalVariableDecl() { delete[] InitCode; }
TSymbolEntry::~TSymbolEntry() { delete Decl; }

// Takes over decl even on failure: a null decl gives null, and a failed allocation deletes it.
// Callers therefore have nothing to free when this returns null.
TSymbolEntry* TSymbolEntry::Create(TDeclaration* decl, uint8_t kind) {
  if (!decl) return nullptr;
  TSymbolEntry* e = NewObj<TSymbolEntry>();
  if (!e) {
    delete decl;
    return nullptr;
  }
  e->Decl = decl;
  e->Kind = kind;
  return e;
}

// A lent entry has the library's table as Owner, so the main table leaves it alone and it is
// deleted once. An entry without an owner is deleted by the table that frees it.
void TSymbolTable::FreeItem(void* item) {
  auto* e = static_cast<TSymbolEntry*>(item);
  if (e && (e->Owner == this || !e->Owner)) delete e;
}

int TSymbolTable::Compare(const void* key1, const void* key2) {
  return PStrCompare(static_cast<const unsigned char*>(key1),
                     static_cast<const unsigned char*>(key2));
}

const void* TSymbolTable::KeyOf(void* item) {
  const unsigned char* name = static_cast<TSymbolEntry*>(item)->Name();
  static const unsigned char kEmpty[1] = {0};
  return name ? name : kEmpty;
}

TSymbolScope::~TSymbolScope() {
  ReturnLent();
  DisposeHeapPStr(LibName);
}

// Lent entries belong to this scope's table. They have to leave the main table first, or it would
// be left with pointers to freed entries. Lent is emptied too, so a second call finds nothing to
// do.
void TSymbolScope::ReturnLent() {
  if (Main && Main->Table)
    for (int32_t i = 0; i < Lent.Count; ++i) {
      int32_t at = Main->Table->IndexOf(Lent.At(i));
      if (at >= 0) Main->Table->AtDelete(at);
    }
  Lent.DeleteAll();
}

// On a miss index is the place where the name belongs in the ordered table, which AddSymbol passes
// to AtInsert. It holds good until the table changes.
bool FindSymbol(TSymbolTable* table, const unsigned char* name, TSymbolEntry*& entry,
                int32_t& index) {
  entry = nullptr;
  index = 0;
  if (!table) return false;
  static const unsigned char kEmpty[1] = {0};
  if (!table->Search(name ? name : kEmpty, index)) return false;
  entry = table->EntryAt(index);
  return true;
}

bool AddSymbol(TSymbolTable* table, TSymbolEntry* entry) {
  TSymbolEntry* existing;
  int32_t index;
  if (!table || !entry) return false;
  if (FindSymbol(table, entry->Name(), existing, index)) {
    PStr text;
    PStrFromResId(22029, text);
    AppendChars(text, " ");
    AppendQuoted(text, entry->Name());
    ReportFatalNoModule(text);
    return false;
  }
  if (!table->AtInsert(index, entry)) return false;
  // Set on the first insertion and then kept: EnterDeclared adds to the library's table before the
  // main one, so the library's table stays the owner.
  if (!entry->Owner) entry->Owner = table;
  return true;
}

void SetBuiltinNames(const TBuiltinName* names, int32_t count) {
  gBuiltins = names;
  gBuiltinCount = count;
}

void SetRequisiteSource(TNamedValueList* (*load)(uint8_t type)) {
  gRequisiteSource = load ? load : LoadRekvOprValues;
}

// All these names share one table, so a requisite or definition may not repeat a built-in name.
// The first failure ends the filling and leaves the entries added so far in the table.
bool FillPredefinedSymbols(TSymbolTable* table) {
  for (int32_t i = 0; i < gBuiltinCount; ++i) {
    auto* d = NewDecl<TBuiltinFuncDecl>(PStr(gBuiltins[i].name), gBuiltins[i].resultType,
                                        nullptr, 0);
    if (d) {
      d->Entry = gBuiltins[i].entry;
      d->Number = gBuiltins[i].number;
    }
    TSymbolEntry* e = TSymbolEntry::Create(d, kIdBuiltinFunc);
    if (!e || !AddSymbol(table, e)) {
      delete e;
      return false;
    }
  }
  TFunctionList methods(true);
  if (!BuildObjectMethodTable(&methods)) return false;
  for (int32_t i = 0; i < methods.Count; ++i) {
    TMethodEntry* m = methods.EntryAt(i);
    auto* d = NewDecl<TBuiltinMethodDecl>(m->Name, m->Kind, nullptr, 0);
    if (d) {
      // Code stores the method's own number; the list keeps it less the base.
      d->Method = uint16_t(m->Number + kBuiltinMethodBase);
      d->TypeMask = m->TypeMask;
    }
    TSymbolEntry* e = TSymbolEntry::Create(d, kIdBuiltinMethod);
    if (!e || !AddSymbol(table, e)) {
      delete e;
      return false;
    }
  }
  // Requisites (type 6) and definitions (type 5) of the database.
  const struct {
    uint8_t type, kind;
    uint16_t badName;
  } kinds[] = {{kTypeRequisite, kIdRequisite, 22328}, {kTypeDefinition, kIdDefinition, 22329}};
  for (const auto& k : kinds) {
    std::unique_ptr<TNamedValueList> values(gRequisiteSource ? gRequisiteSource(k.type) : nullptr);
    for (int32_t i = 0; values && i < values->Count; ++i) {
      auto* v = static_cast<TNamedItem*>(values->At(i));
      TSymbolEntry* existing;
      int32_t at;
      // Checked before AddSymbol, which would report the general duplicate message instead of the
      // one for this kind of name.
      if (FindSymbol(table, v->Name, existing, at)) {
        PStr pattern, name, text;
        PStrFromResId(k.badName, pattern);
        PStrFromHeap(v->Name, name);
        FormatPStr1(pattern, name, text);
        ReportFatalNoModule(text);
        return false;
      }
      TSymbolEntry* e = TSymbolEntry::Create(NewDecl<TVariableDecl>(v->Name, k.type, nullptr, 0), k.kind);
      if (!e || !AddSymbol(table, e)) {
        delete e;
        return false;
      }
    }
  }
  return true;
}

void IdentKindName(uint8_t kind, PStr& text) {
  text = PStr();
  // Kinds 1 to 12 have consecutive texts, so kind 3 reads 22162 + 3 = 22165. The constant's text
  // lies outside that run, and other kinds give an empty string.
  if (kind >= 1 && kind <= 12) PStrFromResId(uint16_t(22162 + kind), text);
  else if (kind == kIdConstant) PStrFromResId(22299, text);
}

bool IsHiddenName(const unsigned char* name) {
  // The length must exceed 3, so "_h_x" is hidden while the bare prefix "_h_" is not.
  return name && name[0] > 3 && memcmp(name + 1, "_h_", 3) == 0;
}

void DisplayName(const unsigned char* name, PStr& text) {
  PStrFromHeap(name, text);
  if (IsHiddenName(name)) memset(text.b + 1, '*', text.Len());
}

void ReportDuplicateIdent(TModuleBase* module, const unsigned char* name,
                          const unsigned char* libName, TSymbolEntry* existing) {
  PStr text;
  PStrFromResId(22029, text);
  AppendChars(text, " ");
  AppendQuoted(text, name);
  if (libName && libName[0]) {
    AppendChars(text, " ");
    AppendText(text, 14741);
    AppendQuoted(text, libName);
  }
  if (existing) {
    PStr kind;
    AppendChars(text, "\r");
    AppendText(text, 22040);
    AppendChars(text, " ");
    AppendQuoted(text, existing->Name());
    AppendChars(text, " ");
    AppendText(text, 22063);
    AppendChars(text, " ");
    IdentKindName(existing->Kind, kind);
    PStrAppendMax(text, 255, kind);
    if (existing->Decl && existing->Decl->LibName && existing->Decl->LibName[0]) {
      AppendChars(text, " ");
      AppendText(text, 14741);
      AppendQuoted(text, existing->Decl->LibName);
    }
  }
  ReportSyntaxError(module, text);
}

void ReportDuplicateIdentHere(TModuleBase* module, const unsigned char* name,
                              TSymbolEntry* existing) {
  ReportDuplicateIdent(module, name, nullptr, existing);
}

// A non-negative index must be the place found by a search of scope.Table that missed, with no
// insertion since, as it goes straight to AtInsert. A negative one sends the entry to Shadows,
// where it can coexist with the same name in Table.
bool InsertScopeSymbol(TSymbolScope& scope, int32_t index, TSymbolEntry* entry) {
  if (index >= 0) {
    if (!scope.Table || !scope.Table->AtInsert(index, entry)) return false;
    entry->Owner = scope.Table;
    return true;
  }
  if (!scope.Shadows) scope.Shadows = std::make_unique<TSymbolTable>();
  return AddSymbol(scope.Shadows.get(), entry);
}

std::vector<TSymbolEntry*> ScopeVariables(TSymbolScope& scope, uint8_t kind) {
  std::vector<TSymbolEntry*> out;
  for (TSymbolTable* t : {scope.Table, scope.Shadows.get()})
    for (int32_t i = 0; t && i < t->Count; ++i)
      if (t->EntryAt(i)->Kind == kind) out.push_back(t->EntryAt(i));
  // The tables are in name order, so the variables are put in number order, which
  // HandVariablesToSegment needs. The cast requires a kind whose declaration is a TVariableDecl.
  std::sort(out.begin(), out.end(), [](TSymbolEntry* a, TSymbolEntry* b) {
    return static_cast<TVariableDecl*>(a->Decl)->Number < static_cast<TVariableDecl*>(b->Decl)->Number;
  });
  return out;
}

// Any kind but kIdLocal is treated as an index variable. With insert false the entry is in no
// table, so the caller has to keep or free it, yet it still uses up a number.
bool DeclareLocalVariable(TSymbolScope& scope, const unsigned char* name, TSymbolEntry*& entry,
                          bool insert, int32_t index, uint8_t kind) {
  entry = nullptr;
  bool local = kind == kIdLocal;
  auto* d = NewDecl<TVariableDecl>(name, local ? 0 : kTypeIndexVariable, scope.LibName, 0);
  if (!d) return false;
  d->Number = local ? scope.LocalCount : scope.IndexCount;
  entry = TSymbolEntry::Create(d, local ? kIdLocal : kIdIndex);
  if (!entry) return false;
  if (insert && !InsertScopeSymbol(scope, index, entry)) {
    FreeObjNil(entry);
    return false;
  }
  // Counted after the insertion, so a failure leaves no gap: at LocalCount 2 the variable gets
  // number 2 and the count becomes 3.
  ++(local ? scope.LocalCount : scope.IndexCount);
  return true;
}

namespace {
// A new common variable entry in the scope's table; a taken name is the text's error.
bool DeclareInto(TSymbolScope& scope, TSymbolTable* table, TSymbolEntry* entry) {
  TSymbolEntry* existing;
  int32_t index;
  // Searched here so that a taken name becomes a syntax error of the text; AddSymbol would report
  // it as fatal.
  if (FindSymbol(table, entry->Name(), existing, index)) {
    ReportDuplicateIdentHere(scope.Module, entry->Name(), existing);
    return false;
  }
  return AddSymbol(table, entry);
}

// Enters a new entry into the scope's table and, for a library, lends it to the main
// table; a name taken in either is the text's error. The entry is freed on failure.
bool EnterDeclared(TSymbolScope& scope, TSymbolEntry* e) {
  TSymbolEntry* existing;
  int32_t at;
  if (scope.Main && FindSymbol(scope.Main->Table, e->Name(), existing, at)) {
    ReportDuplicateIdent(scope.Module, e->Name(), scope.LibName, existing);
    delete e;
    return false;
  }
  if (!DeclareInto(scope, scope.Table, e)) {
    delete e;
    return false;
  }
  // From here the entry belongs to scope.Table, so a failure to lend it does not delete it.
  if (scope.Main && scope.Main->Table) return AddSymbol(scope.Main->Table, e) && scope.Lent.Insert(e);
  return true;
}

bool DeclareCommon(TSymbolScope& scope, const unsigned char* name, uint8_t type, bool index,
                   const uint8_t* initCode, int32_t initLength, uint16_t line) {
  // The counters are reached by pointer, so scopes given the same one number their common
  // variables in one sequence.
  int32_t* counter = index ? scope.CommonIndexCount : scope.CommonCount;
  if (!counter) return false;
  auto* d = NewDecl<TGlobalVariableDecl>(name, index ? kTypeIndexVariable : type, scope.LibName, line);
  if (!d) return false;
  if (initCode && initLength > 0) {
    d->InitCode = new (std::nothrow) uint8_t[initLength];
    if (!d->InitCode) {
      delete d;
      return false;
    }
    memcpy(d->InitCode, initCode, initLength);
    d->InitLength = initLength;
    d->HasInit = 1;
  }
  d->Number = *counter;
  TSymbolEntry* e = TSymbolEntry::Create(d, index ? kIdCommonIndex : kIdCommon);
  if (!e || !EnterDeclared(scope, e)) return false;
  ++*counter;
  return true;
}
}  // namespace

bool DeclareGlobalVariable(TSymbolScope& scope, const unsigned char* name, uint8_t type) {
  return DeclareCommon(scope, name, type, false, nullptr, 0, 0);
}

bool DeclareGlobalIndexVariable(TSymbolScope& scope, const unsigned char* name) {
  return DeclareCommon(scope, name, kTypeIndexVariable, true, nullptr, 0, 0);
}

bool DeclareLibGlobalVariable(TSymbolScope& lib, const unsigned char* name, uint8_t type,
                              const uint8_t* initCode, int32_t initLength, uint16_t line) {
  return DeclareCommon(lib, name, type, false, initCode, initLength, line);
}

bool DeclareLibGlobalIndexVariable(TSymbolScope& lib, const unsigned char* name, uint16_t line) {
  return DeclareCommon(lib, name, kTypeIndexVariable, true, nullptr, 0, line);
}

bool EnterLibDeclaration(TSymbolScope& lib, TSymbolEntry* entry) { return EnterDeclared(lib, entry); }

bool DeclareLibConstant(TSymbolScope& lib, const unsigned char* name, uint8_t type,
                        const void* value, uint16_t line) {
  auto* d = NewDecl<TConstantDecl>(name, type, lib.LibName, line);
  if (!d) return false;
  // Copies the full size of Value whatever the type, so value must point to at least that many
  // readable bytes.
  if (value) memcpy(d->Value, value, sizeof d->Value);
  TSymbolEntry* e = TSymbolEntry::Create(d, kIdConstant);
  return e && EnterDeclared(lib, e);
}

// The position in the segment must equal the declaration's Number, so entries have to come in
// number order from the segment's next free place. Numbers 0, 1, 2 fit an empty segment; 0, 2
// fails at the second, which lands at 1. Variables added before a failure stay in the segment.
bool HandVariablesToSegment(TItemList* entries, TVarSegment* segment) {
  if (!segment) return false;
  for (int32_t i = 0; entries && i < entries->Count; ++i) {
    auto* e = static_cast<TSymbolEntry*>(entries->At(i));
    auto* d = static_cast<TVariableDecl*>(e->Decl);
    TNamedItem* v = d->Kind == kTypeIndexVariable
                        ? static_cast<TNamedItem*>(TIndexVar::Create(d->Name))
                        : CreateCodeVariable(d->Name, d->Kind);
    if (!v) return false;
    int32_t at = segment->Add(v);
    if (at < 0) {
      delete v;
      return false;
    }
    if (at != d->Number) return false;
  }
  return true;
}

void MarkLoopCounter(TSymbolEntry* entry, bool on) {
  if (!entry) return;
  switch (entry->Kind) {
    case kIdLocal: case kIdIndex: case kIdCommon: case kIdCommonIndex: case kIdRequisite:
    case kIdDefinition:
      static_cast<TVariableDecl*>(entry->Decl)->LoopCounter = on ? 1 : 0;
      break;
    default:
      break;
  }
}

// The number is given on first use: with counter 4 the function gets 4 and the counter becomes 5.
// Later calls change nothing, so a number once given stays.
void MarkFunctionUsed(TFunctionDecl* function, int32_t& counter) {
  if (!function || function->Used) return;
  function->Used = 1;
  function->Number = int16_t(counter++);
}

bool AddFunctionParameter(TFunctionDecl* function, const unsigned char* name, uint8_t type,
                          bool byRef) {
  if (!function) return false;
  TParameterDecl* p = NewObj<TParameterDecl>();
  if (!p) return false;
  SetHeapPStr(p->Name, name);
  p->Kind = type;
  p->ByRef = byRef ? 1 : 0;
  if (function->Params.Insert(p)) return true;
  delete p;
  return false;
}

// Bit n of kinds selects entries of Kind n: 0x0A, bits 1 and 3, lists kinds 1 and 3. A failed
// allocation ends the list early without a report, while a failed insertion drops that item alone.
void ListSymbolsOfKinds(TSymbolTable* table, uint32_t kinds, TItemList* list) {
  for (int32_t i = 0; table && list && i < table->Count; ++i) {
    TSymbolEntry* e = table->EntryAt(i);
    // Kinds above 31 are ruled out first, since shifting a 32-bit value that far is undefined.
    if (e->Kind > 31 || !(kinds & (1u << e->Kind))) continue;
    TNamedItem* item = TNamedItem::Create(e->Name());
    if (!item) return;
    item->Kind = e->Kind;
    if (!list->Insert(item)) delete item;
  }
}

bool UseHandlerFunction(TSymbolScope& scope, const unsigned char* name) {
  TSymbolEntry* e;
  int32_t index;
  if (FindSymbol(scope.Table, name, e, index) &&
      (e->Kind == kIdFormulaFunc || e->Kind == kIdFormulaMethod)) {
    // Scopes without a counter draw from this single one, whose value carries on from call to
    // call.
    static int32_t unshared = 0;
    MarkFunctionUsed(static_cast<TFunctionDecl*>(e->Decl),
                     scope.FunctionCount ? *scope.FunctionCount : unshared);
    return true;
  }
  PStr text;
  PStrFromResId(22044, text);
  AppendChars(text, " ");
  AppendQuoted(text, name);
  ReportSyntaxError(scope.Module, text);
  return false;
}
