// Names of the direct interpreter: variables, graph values, requisites and
// definitions, formula functions, and the one assignment rule.
#include <cstring>
#include <memory>

#include "accounting/Rekv.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/InterpInternal.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/ObjectNames.h"

namespace {

// Only borrowed: nothing here frees it. While it is set, the name X means this argument before any
// variable is looked up, and PlainNames records the pointer because a change of it changes what X
// means.
TTypedValue* gGraphArgument = nullptr;
std::unique_ptr<TNamedValueList> gGraphValues;
// Counts EvalDefinition calls in progress across all modules, so definitions that refer to each
// other are caught wherever the evaluation began.
uint8_t gDefinitionDepth = 0;
// Set by the innermost level that hits the depth limit, so the levels above it fail without adding
// an error each; cleared once the depth is back to 0.
bool gCycleReported = false;
// The variable access used by modules of engine 3; until it is set, AssignByName fails for them.
bool (*gCodeAccess)(TModuleBase*, const unsigned char*, void*, bool, uint8_t&) = nullptr;

bool IsObjectType(uint8_t t) { return t >= kTypeFirstObject && t <= kTypeLastObject; }

// The position is synced first because an error is placed by the module's ReaderLine and
// ReaderColumn, not by the lexer's live position.
void Syntax(TFormulaModule* m, std::string_view text) {
  SyncReaderPosition(m);
  ReportError(m, text, kMsgSyntaxError);
}

// "<what> в определении <name>" as one run-time error.
void DefinitionError(TModuleBase* m, std::string_view what, const unsigned char* name) {
  PStr text;
  AppendChars(text, what);
  AppendChars(text, " ");
  AppendChars(text, "в определении"_ru);
  AppendChars(text, " ");
  PStrAppendMax(text, 255, name);
  ReportRunError(m, text);
}

// Strings carry their length in the first byte, so equal lengths are checked before the bytes are
// compared. The match is exact, and a null name matches nothing.
bool SameName(const unsigned char* a, const unsigned char* b) {
  return a && b && a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// A method met in a name: callable when read; written only as the module's own
// current function (its result).
bool MethodAccess(TFormulaModule* m, TMethodEntry* entry, void* value, bool write, uint8_t& type,
                  TTypedValue*& item) {
  // For a write nothing is stored here: the entry goes back through item, and AccessVariable
  // stores the value into it as the function's result.
  if (write) {
    if (m && entry == m->CurrentFunction) {
      item = entry;
      return true;
    }
    Syntax(m, "Неправильная ссылка на функцию"_ru);
    return false;
  }
  // Must come before Call: TLibFunction::Call picks up the bound object as its first step and
  // clears it.
  BindMethodObject(m, entry);
  if (!entry->Call(m)) return false;
  uint8_t t = 0;
  if (!entry->GetValue(value, t)) return false;
  type = t;
  // A null item tells AccessVariable that the value and type are already delivered and no further
  // read is needed.
  item = nullptr;
  return true;
}

}  // namespace

void SetGraphArgument(TTypedValue* argument) { gGraphArgument = argument; }
TNamedValueList* GraphValues() {
  // Made on first request. AccessVariable tests the pointer itself, so a mere name lookup never
  // creates the list.
  if (!gGraphValues) gGraphValues = std::make_unique<TNamedValueList>(5, 5);
  return gGraphValues.get();
}
void SetCodeVariableAccess(bool (*access)(TModuleBase*, const unsigned char*, void*, bool, uint8_t&)) {
  gCodeAccess = access;
}

void SyncReaderPosition(TFormulaModule* m) {
  if (!m) return;
  m->ReaderLine = ReaderLineNo();
  m->ReaderColumn = ReaderPos();
}

bool CheckCompatibleTypes(TModuleBase* m, uint8_t a, uint8_t b) {
  if (TypesCompatible(a, b)) return true;
  PStr text, pair;
  PStrFromResId(22046, text);
  AppendChars(text, ": ");
  TypePairText(a, b, pair);
  PStrAppendMax(text, 255, pair);
  ReportSyntaxError(m, text);
  return false;
}

// Inside an object's method the functions for that object type are searched first, so a method
// hides a plain function of the same name. Mask 0 then finds the plain functions.
bool FindFunction(TFormulaModule* m, const unsigned char* name, int32_t& index, TMethodEntry*& entry) {
  entry = nullptr;
  index = -1;
  if (!m || !m->Functions) return false;
  if (m->Kind == 2 && m->CurrentFunction && m->CurrentFunction->TypeMask &&
      FindFunctionEntry(m->Functions, name, m->CurrentFunction->TypeMask, entry, index))
    return true;
  return FindFunctionEntry(m->Functions, name, 0, entry, index);
}

// Locals hide commons. When the name is not a local, index is its insertion place in Locals, which
// callers hand to AtInsert; this holds even when the variable was found in Commons, so index must
// not be used on that list.
bool FindVariable(TFormulaModule* m, const unsigned char* name, TTypedValue*& item, bool& common,
                  int32_t& index) {
  item = nullptr;
  common = false;
  index = 0;
  if (!m) return false;
  int32_t at;
  if (m->Locals && m->Locals->FindByName(name, at)) {
    item = static_cast<TTypedValue*>(m->Locals->At(at));
    index = at;
    return true;
  }
  index = at;
  if (m->Commons && m->Commons->FindByName(name, at)) {
    item = static_cast<TTypedValue*>(m->Commons->At(at));
    common = true;
    return true;
  }
  return false;
}

// The result is not yet in any list: the caller must insert it or delete it. For an object type,
// value holds an object pointer, not the object's contents.
TTypedValue* CreateVariable(TFormulaModule* m, const unsigned char* name, void* value, uint8_t type) {
  if (!IsObjectType(type)) return TTypedValue::Create(name, type);
  TTypedValue* top = TopTempObject(m);
  TTypedValue* given = nullptr;
  if (value) std::memcpy(&given, value, sizeof given);
  if (top && given == top) {
    // The new object a built-in returned becomes the variable itself.
    SetHeapPStr(top->Name, name);
    // Taken off the temporary list so that clearing the temporaries does not free what is now a
    // variable.
    RemoveTempObject(m, top);
    // The zeroed pointer is the signal to AccessVariable that the object itself was taken and
    // nothing is left to assign.
    std::memset(value, 0, sizeof given);
    return top;
  }
  return CreateFormulaObject(name, type);
}

// Replaces the object held by a database, file or SQL variable with the temporary one just
// returned, instead of copying into it. Nothing is changed before the old object is freed, so a
// refusal up to that point lets the caller go on with an ordinary store.
bool AdoptTempObject(TFormulaModule* m, TTypedValue*& item, const unsigned char* name, bool common,
                     void* value) {
  if (!m || !item || !(item->Kind == kTypeDb || item->Kind == kTypeFile || item->Kind == kTypeSql))
    return false;
  TTypedValue* top = TopTempObject(m);
  TTypedValue* given = nullptr;
  std::memcpy(&given, value, sizeof given);
  if (!top || given != top || top->Kind != item->Kind) return false;
  TVariableList* list = common ? m->Commons : m->Locals;
  if (!list) return false;
  int32_t at = list->IndexOf(item);
  if (at < 0) return false;
  // Destroys the old object, so item dangles from here until it is set again below.
  list->AtFree(at);
  // The name is given before the insertion because the list is searched by name.
  SetHeapPStr(top->Name, name);
  RemoveTempObject(m, top);
  std::memset(value, 0, sizeof given);
  if (!list->Insert(top)) {
    delete top;
    item = nullptr;
    return false;
  }
  item = top;
  return true;
}

// Evaluates the definition's text as an expression each time it is read. The expression runs with
// a null module; m serves only to report errors. On failure type is left as it was.
bool EvalDefinition(TModuleBase* m, TTypedValue* item, void* value, uint8_t& type) {
  PStr name;
  item->GetName(name);
  // Two definitions that use each other would nest without end; each nested evaluation adds one
  // level, and the limit stops them. This return comes before the increment, so the count stays
  // balanced.
  if (gDefinitionDepth >= kMaxDefinitionDepth) {
    DefinitionError(m, "Циклическая ссылка"_ru, name);
    gCycleReported = true;
    return false;
  }
  ++gDefinitionDepth;
  PStr text;
  PStrFromHeap(item->StringValue(), text);
  // A length-prefixed string holds at most 255 characters, which leaves one byte for the
  // terminating zero.
  char line[256];
  PStrToCStr(line, text);
  uint8_t t = 0;
  bool ok = EvalExprText(nullptr, line, value, t);
  --gDefinitionDepth;
  if (ok) type = t;
  else if (!gCycleReported) DefinitionError(m, "Выражение не имеет смысла"_ru, name);
  if (gDefinitionDepth == 0) gCycleReported = false;
  return ok;
}

// The step-7 rule: a definition takes any type, a requisite strings, any other
// variable only its own type.
bool StoreValue(TFormulaModule* m, TTypedValue* item, const void* value, uint8_t type) {
  // Kinds are not converted: a string may go into a requisite, but a number may not, and a number
  // variable refuses a string.
  bool fits = item->Kind == kTypeDefinition ||
              (item->Kind == kTypeRequisite && (type == kTypeRequisite || type == kTypeString)) ||
              item->Kind == type;
  if (!fits || !item->Assign(value, type)) {
    SyncReaderPosition(m);
    ReportTypeMismatch(m);
    return false;
  }
  if (item->Kind == kTypeDefinition || item->Kind == kTypeRequisite) StoreRekvOprNotify(item);
  return true;
}

// The first source that knows the name wins, so a variable hides a graph value, and that hides a
// requisite or function. On a write, value and type are input; on a read they are output. The
// common flag matters only for a variable created here; existing ones are found in either list.
// False means either an unknown name or a failure, which may already be reported.
bool AccessVariable(TFormulaModule* m, const unsigned char* name, void* value, bool common, bool write,
                    uint8_t& type) {
  // 1. The graph argument.
  if (gGraphArgument && name[0] == 1 && name[1] == 'X') {
    // Only the one-character name X gets here: its length byte is 1, so XY with length 2 goes on
    // to the ordinary lookup.
    if (write) return gGraphArgument->Assign(value, type);
    uint8_t t = 0;
    if (!gGraphArgument->GetValue(value, t)) return false;
    type = t;
    return true;
  }
  TTypedValue* item = nullptr;
  // Owns what FindRekvOrOpr returns, while item only points to it, so every return below frees it.
  std::unique_ptr<TTypedValue> madeForAccess;  // a requisite or definition
  bool isCommon = false;
  int32_t index = 0;
  bool resultVariable = false;
  // 2. A variable, or a member of the object it holds.
  if (FindVariable(m, name, item, isCommon, index)) {
    if (item->IsObject() && TryChar(m, '.')) {
      TTypedValue* member = nullptr;
      bool isMethod = false;
      if (!ParseMemberAccess(m, static_cast<TFormulaObject*>(item), member, isMethod)) return false;
      if (isMethod) {
        auto* entry = static_cast<TMethodEntry*>(member);
        if (!MethodAccess(m, entry, value, write, type, item)) return false;
        // A method that was read has already delivered its value; an item that remains is the
        // current function, whose result is to be written.
        if (!item) return true;
        resultVariable = true;
      } else {
        item = member;
      }
    } else if (write && AdoptTempObject(m, item, name, isCommon, value)) {
      // The new object already stands in the old one's place, so there is nothing to copy.
      return true;
    }
  } else {
    TTypedValue* found = nullptr;
    int32_t at;
    TMethodEntry* entry = nullptr;
    // 3. Graph values; 4. requisites and definitions; 5. formula functions.
    if (gGraphValues && gGraphValues->FindByName(name, at)) {
      item = static_cast<TTypedValue*>(gGraphValues->At(at));
    } else if (FindRekvOrOpr(name, found)) {
      // Taken into ownership before the constant-mode check, so the refusal below frees it too.
      madeForAccess.reset(found);
      if (m && m->ConstantMode) {
        PStr pattern, text;
        pattern = PStr("%s: обращение к реквизитам и определениям запрещено в константном выражении."_ru);
        FormatPStr1(pattern, name, text);
        SyncReaderPosition(m);
        ReportSyntaxError(m, text);
        return false;
      }
      item = found;
    } else if (FindFunction(m, name, at, entry)) {
      if (!MethodAccess(m, entry, value, write, type, item)) return false;
      if (!item) return true;
      resultVariable = true;
    } else {
      // 6. Not found.
      if (!write || !m) return false;
      // Writing to the function's own name sets its result, even when FindFunction did not find
      // it; without this check a local of that name would be created instead.
      if (m->Kind == 2 && m->CurrentFunction && SameName(m->CurrentFunction->Name, name)) {
        item = m->CurrentFunction;
        resultVariable = true;
      } else {
        TTypedValue* made = CreateVariable(m, name, value, type);
        if (!made) return false;
        TVariableList* list = common ? m->Commons : m->Locals;
        // For a local, index is still the place FindVariable gave, since nothing was inserted in
        // between. It says nothing about Commons, so there the name is checked again and Insert
        // finds the place.
        bool filed = list && (common ? (list->FindByName(name, at) ? false : list->Insert(made))
                                     : list->AtInsert(index, made));
        if (!filed) {
          delete made;
          return false;
        }
        if (made->IsObject() && made->Kind == type) {
          TTypedValue* given = nullptr;
          std::memcpy(&given, value, sizeof given);
          if (!given) return true;  // it was the returned object itself
        }
        item = made;
      }
    }
  }
  // 7. The value goes in or out.
  if (write) {
    // A result without a declared type takes the type of the first value written; StoreValue then
    // holds later writes to that type.
    if (resultVariable && item->Kind == 0) item->SetType(type);
    return StoreValue(m, item, value, type);
  }
  if (item->Kind == kTypeDefinition) return EvalDefinition(m, item, value, type);
  uint8_t t = 0;
  if (!item->GetValue(value, t)) return false;
  type = t;
  return true;
}

// With a null module, or one that is not a TFormulaModule, only the graph argument, graph values,
// requisites and definitions can be found.
bool EvalNameRef(TModuleBase* m, const unsigned char* name, void* value, bool write, uint8_t& type) {
  return AccessVariable(dynamic_cast<TFormulaModule*>(m), name, value, false, write, type);
}

// Gives the variable itself rather than its value. Ownership is mixed: a listed variable or an
// object's field is only borrowed, while a requisite or definition was made for the caller, who
// must pass it to AssignVariable or delete it, as DropArgumentRefs does.
TTypedValue* ParseVariableRefEx(TFormulaModule* m, bool create, bool& isNew) {
  isNew = false;
  PStr name;
  bool known = false;
  if (!ParseCompositeName(m, name, 31, known)) return nullptr;
  TTypedValue* item = nullptr;
  bool common;
  int32_t index;
  if (!FindVariable(m, name, item, common, index)) {
    TTypedValue* found = nullptr;
    if (FindRekvOrOpr(name, found)) {
      item = found;  // the caller's, freed by AssignVariable
    } else if (create && m && m->Locals) {
      // Kind 0 leaves the type open: BindArguments sets the parameter's type, and AssignVariable
      // otherwise takes that of the first value.
      item = TTypedValue::Create(name, 0);
      if (!item || !m->Locals->AtInsert(index, item)) {
        delete item;
        return nullptr;
      }
      isNew = true;
    } else {
      return nullptr;
    }
  }
  // Unlike AccessVariable, only fields are accepted after the dot; a method name gives null.
  if (item->IsObject() && TryChar(m, '.')) {
    PStr member;
    if (!ParseSimpleIdent(m, member, 31)) return nullptr;
    TTypedValue* field = nullptr;
    if (!static_cast<TFormulaObject*>(item)->FindField(member, field)) return nullptr;
    item = field;
  }
  return item;
}

TTypedValue* ParseVariableRef(TFormulaModule* m, bool create) {
  bool isNew;
  return ParseVariableRefEx(m, create, isNew);
}

// May free item, whether or not the store succeeded, so the caller must not touch a requisite or
// definition afterwards. WriteBack clears its own pointer before the call for this reason.
bool AssignVariable(TFormulaModule* m, TTypedValue* item, void* value, uint8_t type) {
  if (!item) return false;
  if (item->Kind == 0) item->SetType(type);
  bool ok = StoreValue(m, item, value, type);
  // A requisite or definition was made for this access only.
  bool madeForAccess = (item->Kind == kTypeDefinition || item->Kind == kTypeRequisite) &&
                       !(m && m->Locals && m->Locals->IndexOf(item) >= 0) &&
                       !(m && m->Commons && m->Commons->IndexOf(item) >= 0);
  // Membership in Locals or Commons means the list owns the item, and deleting it would leave a
  // dangling entry there.
  if (madeForAccess && m && m->GetEngine() == 1) delete item;
  return ok;
}

// The engine number decides the route: 3 goes to the registered access with the name as given, 1
// parses the name and uses AccessVariable, and the rest are refused.
bool AssignByName(TModuleBase* m, const unsigned char* name, void* value, bool write, uint8_t& type) {
  if (!m) return false;
  if (m->GetEngine() == 3) return gCodeAccess && gCodeAccess(m, name, value, write, type);
  if (m->GetEngine() != 1) return false;
  PStr parsed;
  if (!ParseNameText(name, parsed)) return false;
  TLexerState saved;
  // AccessVariable can move the reader, by taking a dot and member or by running a function, so
  // the caller's position is put back on success and failure alike.
  SaveLexerState(saved);
  bool ok = AccessVariable(static_cast<TFormulaModule*>(m), parsed, value, false, write, type);
  RestoreLexerState(saved);
  return ok;
}

// A snapshot of what the lookup of a plain name depends on, for comparison with another one. Slots
// 0 and 1 hold the module and graph argument; the three lists take a pointer and a stamp each,
// filling slots 2 to 7. A missing list gives two zeros, so later slots keep their meaning.
void PlainNames(TFormulaModule* m, TPlainNames& names) {
  names = TPlainNames();
  if (!m) return;
  names.parts[0] = uintptr_t(m);
  names.parts[1] = uintptr_t(gGraphArgument);
  int i = 2;
  for (const TItemList* list : {static_cast<const TItemList*>(m->Locals), static_cast<const TItemList*>(m->Commons),
                                static_cast<const TItemList*>(m->RedefinedNames)}) {
    names.parts[i++] = uintptr_t(list);
    names.parts[i++] = list ? list->Stamp : 0;
  }
}

// Finds a variable whose value can be taken directly. Null means only that the name needs the full
// AccessVariable path, as for X, objects, requisites, definitions and unknown names; nothing is
// reported.
TTypedValue* PlainVariable(TFormulaModule* m, const unsigned char* name) {
  if (!m || (gGraphArgument && name[0] == 1 && name[1] == 'X')) return nullptr;
  TTypedValue* item = nullptr;
  bool common = false;
  int32_t index = 0;
  if (!FindVariable(m, name, item, common, index) || item->IsObject() || item->Kind == kTypeDefinition ||
      item->Kind == kTypeRequisite)
    return nullptr;
  return item;
}

int ReadNameForExpression(TFormulaModule* m, const unsigned char* name, void* value, uint8_t& type) {
  // AccessVariable returns false both for an unknown name and for an error, so the report count
  // before and after tells them apart.
  uint32_t reports = ErrorReportCount();
  PStr cut;
  // Names are significant to 31 characters, the limit ParseVariableRefEx parses with: a name of 40
  // is looked up by its first 31.
  cut.b[0] = name[0] < 31 ? name[0] : 31;
  std::memcpy(cut.b + 1, name + 1, cut.b[0]);
  if (AccessVariable(m, cut, value, false, false, type)) return 1;
  // 0 means the name is unknown and nothing was reported, so the caller may still treat it
  // otherwise; -1 means an error is already out.
  return ErrorReportCount() != reports ? -1 : 0;
}
