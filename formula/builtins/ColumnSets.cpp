// Column sets and the built-ins that manage them: БД_ДОБАВИТЬ_СТОЛБЕЦ,
// БД_СБРОС_СТОЛБЦОВ, БД_СЧИТАТЬ_СТОЛБЕЦ and БД_КОЛ_СТОЛБЦОВ.
#include "formula/builtins/ColumnSets.h"

#include <cstring>
#include <string>

#include "core/TByteBlock.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

//--- Columns and sets

TColumnSetColumn::~TColumnSetColumn() {
  // The three texts are heap strings owned by the column, so they go with it. A new text field
  // needs a line here and an assignment through SetHeapPStr.
  DisposeHeapPStr(Caption);
  DisposeHeapPStr(HandlerName);
  DisposeHeapPStr(FieldName);
}

// The object starts with the defaults of the class. RunAddColumn fills in caption, width, flags
// and handler name afterwards, each when its presence flag is set.
TColumnSetColumn* TColumnSetColumn::Create(const unsigned char* fieldName) {
  auto* column = NewObj<TColumnSetColumn>();
  if (column) SetHeapPStr(column->FieldName, fieldName);
  return column;
}

// Copies the name out, so the caller's text outlives the column.
void TColumnSetColumn::GetFieldName(PStr& name) const { PStrFromHeap(FieldName, name); }

TColumnSet::~TColumnSet() { DisposeHeapPStr(Name); }

// The new set belongs to the caller until FindColumnSet has put it in the list.
TColumnSet* TColumnSet::Create(const unsigned char* name) {
  auto* set = NewObj<TColumnSet>();
  if (set) SetHeapPStr(set->Name, name);
  return set;
}

namespace {

// Ordered by the exact name; nil while there is no set.
class TColumnSetList : public TSortedList {
 public:
  TColumnSetList() : TSortedList(5, 5) {}
  // Must keep the same notion of equality that the lookups rely on: names that differ in case are
  // two sets, unlike the field names inside a set.
  int Compare(const void* key1, const void* key2) override {
    return PStrCompare(static_cast<const unsigned char*>(key1), static_cast<const unsigned char*>(key2));
  }
  // Hands out a pointer into the set itself, not a copy. Changing Name while the set is in the
  // list would break the order that Search depends on.
  const void* KeyOf(void* item) override {
    const unsigned char* name = static_cast<TColumnSet*>(item)->Name;
    return name ? name : reinterpret_cast<const unsigned char*>("");
  }
};

// Made by the first FindColumnSet that has to make a set and freed again with the last set, so a
// list that exists holds at least one set between calls. Code that uses it must test for nil
// first.
TColumnSetList* gSets = nullptr;

// A nil heap text reads as the empty name.
const unsigned char* KeyText(const unsigned char* name) {
  return name ? name : reinterpret_cast<const unsigned char*>("");
}

// A plain scan from the front, because the columns stand in the program's order and not by name.
// Gives the index from 0, or -1 for a nil list or an unknown field.
int32_t FindSetColumnIndex(TItemList* columns, const unsigned char* fieldName) {
  if (!columns) return -1;
  for (int32_t i = 0; i < columns->Count; ++i)
    if (PStrCompareUpper(KeyText(SetColumnAt(columns, i)->FieldName), KeyText(fieldName)) == 0) return i;
  return -1;
}

}  // namespace

// The result points into the set, which keeps ownership. It is no longer valid once
// RemoveColumnSet or FreeColumnSets has run, so look it up again instead of storing it.
TItemList* FindColumnSet(const unsigned char* name, bool make) {
  int32_t i = 0;
  // A failed search leaves in i the place where the name belongs, and the AtInsert below uses it.
  // Without a list i stays 0, the right place in a new one.
  if (gSets && gSets->Search(KeyText(name), i)) return &static_cast<TColumnSet*>(gSets->At(i))->Columns;
  if (!make) return nullptr;
  if (!gSets && !(gSets = new (std::nothrow) TColumnSetList)) return nullptr;
  TColumnSet* set = TColumnSet::Create(name);
  // On failure the list has not taken the set, so it is deleted here; deleting nil is harmless
  // when Create itself failed.
  if (!set || !gSets->AtInsert(i, set)) {
    delete set;
    // Takes back a list that was made just above for this set, so that no empty list stays behind.
    if (gSets->Count == 0) FreeObjNil(gSets);
    return nullptr;
  }
  return &set->Columns;
}

// Frees the set together with its columns, so column lists and columns fetched from it earlier
// must not be used afterwards.
bool RemoveColumnSet(const unsigned char* name) {
  int32_t i = 0;
  if (!gSets || !gSets->Search(KeyText(name), i)) return false;
  gSets->AtFree(i);
  if (gSets->Count == 0) FreeObjNil(gSets);
  return true;
}

// Also sets gSets back to nil, so a later FindColumnSet with make starts a new list.
void FreeColumnSets() { FreeObjNil(gSets); }

int32_t ColumnSetCount() { return gSets ? gSets->Count : 0; }

TColumnSetColumn* FindSetColumn(TItemList* columns, const unsigned char* fieldName) {
  int32_t i = FindSetColumnIndex(columns, fieldName);
  return i < 0 ? nullptr : SetColumnAt(columns, i);
}

// May leave the set with no columns. The set itself is not touched here; RunResetColumns removes
// it when the count has dropped to 0.
bool RemoveSetColumn(TItemList* columns, const unsigned char* fieldName) {
  int32_t i = FindSetColumnIndex(columns, fieldName);
  if (i < 0) return false;
  columns->AtFree(i);
  return true;
}

namespace {

// Flag, the letters that set it; the first letter is the one read back.
struct TLetterFlag {
  uint16_t flag;
  // Written in upper case, since the program's text is upper-cased before the search. One byte is
  // one letter in 1251, which is why letters[0] is a whole letter.
  const char* letters;  // 1251
};
// The order of the rows is the order in which letters are read back. A hex escape takes in every
// hex digit that follows it, so a second character of 0-9 or A-F would have to go into a separate
// literal.
const TLetterFlag kLetterFlags[] = {
    {kSetColSearch, "\xCD*"},      // Н
    {kSetColHidden, "\xC8"},       // И
    {kSetColNewOnly, "\xD7%"},     // Ч
    {kSetColHandlerOnEdit, "\xCF"},  // П
    {kSetColHandlerOnly, "\xC7"},  // З
    {kSetColUnattached, "\xCE"},   // О
};

}  // namespace

// Letters may come in any order, case or number, and unknown ones are ignored. "ч*" becomes "Ч*",
// which matches the rows for 0x01 and 0x02 and gives 0x03.
uint16_t ColumnFlagsFromLetters(const unsigned char* letters) {
  PStr upper;
  PStrUpper(KeyText(letters), upper);
  uint16_t flags = 0;
  for (const TLetterFlag& f : kLetterFlags)
    if (upper.View().find_first_of(f.letters) != std::string_view::npos) flags |= f.flag;
  return flags;
}

// Builds the text in table order whatever the program wrote: 0x03 gives "НЧ", also when it was set
// from "%*". Bits without a row add nothing.
void ColumnLettersFromFlags(uint16_t flags, PStr& letters) {
  std::string text;
  for (const TLetterFlag& f : kLetterFlags)
    if (flags & f.flag) text += f.letters[0];
  letters = PStr(text);
}

//--- Named handlers

TNamedHandler::~TNamedHandler() {
  DisposeHeapPStr(Library);
  DisposeHeapPStr(Function);
  DisposeHeapPStr(Name);
  // The compiled call can have other holders, so this gives back one reference instead of deleting
  // the block.
  ReleaseShared(Call);
}

TNamedHandler* TNamedHandler::Create(const unsigned char* name) {
  auto* handler = NewObj<TNamedHandler>();
  if (handler) SetHeapPStr(handler->Name, name);
  return handler;
}

// Ignoring case here is what makes FindNamedHandler case-insensitive, as the lookup of field names
// is.
int TNamedHandlerList::Compare(const void* key1, const void* key2) {
  return PStrCompareUpper(static_cast<const unsigned char*>(key1), static_cast<const unsigned char*>(key2));
}

const void* TNamedHandlerList::KeyOf(void* item) { return KeyText(static_cast<TNamedHandler*>(item)->Name); }

// The handler found stays the property of the list; a nil list counts as an empty one.
TNamedHandler* FindNamedHandler(TSortedList* handlers, const unsigned char* name) {
  int32_t i = 0;
  if (!handlers || !handlers->Search(KeyText(name), i)) return nullptr;
  return static_cast<TNamedHandler*>(handlers->At(i));
}

//--- Argument groups

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// Presence bits shared by the groups with optional arguments. The Compile routine writes them into
// the code and the Load routine of the same group reads them, so the two must agree on the values.
enum : uint16_t {
  kHasField = 0x01,
  kHasCaption = 0x02,
  kHasWidth = 0x04,
  kHasLetters = 0x08,
  kHasHandler = 0x10,
  kHasPosition = 0x20,
};

// Filled by InterpretAddColumn or LoadAddColumn and read by RunAddColumn. Strings take 256 bytes,
// the length byte and up to 255 characters. An optional field holds a value only when its bit in
// present is set, so test the bit before reading it.
struct AddColumnArgs {
  unsigned char set[256], field[256];
  uint16_t present;
  unsigned char caption[256];
  uint8_t width;
  unsigned char letters[256], handler[256];
  int32_t position;
};

// The four pointers are the program's own variables, which RunReadColumn assigns to. Nil means
// that the argument was left out.
struct ReadColumnArgs {
  unsigned char set[256];
  int32_t index;
  uint16_t present;
  TTypedValue* caption;
  TTypedValue* width;
  TTypedValue* letters;
  TTypedValue* handler;
};

struct ResetColumnsArgs {
  unsigned char set[256];
  uint16_t present;
  unsigned char field[256];
};

// Writes the 16-bit presence flags at offset once the arguments are read.
void PatchFlags(B* b, int32_t offset, uint16_t flags) { memcpy(b->Data() + offset, &flags, 2); }

// Takes the two bytes that PatchFlags filled in. They are copied because a position in the code
// need not be aligned for a 16-bit read.
bool TakeFlags(TModuleBase* context, uint16_t& flags) {
  const uint8_t* p = TakeCode(context, 2);
  if (!p) return false;
  memcpy(&flags, p, 2);
  return true;
}

// The optional parts of БД_ДОБАВИТЬ_СТОЛБЕЦ in their order: the flag and the type.
struct TOptionalPart {
  uint16_t flag;
  uint8_t type;
};
// Interpreter, compiler and loader all walk this table, which keeps the order of the source text
// and the order in the code the same. A new part goes at the end, with a case in StorePart.
const TOptionalPart kAddParts[] = {{kHasCaption, kTypeString}, {kHasWidth, kTypeNumber},
                                   {kHasLetters, kTypeString}, {kHasHandler, kTypeString},
                                   {kHasPosition, kTypeNumber}};

// Fills the part's field from a number or string value just read.
bool StorePart(TModuleBase* context, AddColumnArgs& a, uint16_t flag, const unsigned char* v) {
  switch (flag) {
    case kHasCaption: memcpy(a.caption, v, 256); break;
    case kHasWidth:
      // A width that does not fit a byte fails the call before its presence bit is set.
      if (!CheckByteValue(context, a.width, Num(v))) return false;
      break;
    case kHasLetters: memcpy(a.letters, v, 256); break;
    case kHasHandler: memcpy(a.handler, v, 256); break;
    case kHasPosition: a.position = WholeNumber32(Num(v)); break;
  }
  a.present |= flag;
  return true;
}

//--- Group 144: "(" set, field [, caption [, width [, letters [, handler [, position]]]]] ")"
bool InterpretAddColumn(TModuleBase* context, void* args) {
  auto& a = *static_cast<AddColumnArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.set, kTypeString) || !ExpectChar(m, ',') ||
      !EvalArgOfType(m, a.field, kTypeString))
    return false;
  // The optional parts go by position and the first missing comma ends them, so a handler needs
  // caption, width and letters before it. With caption and width given, present ends as 0x01 +
  // 0x02 + 0x04 = 0x07.
  a.present = kHasField;
  for (const TOptionalPart& part : kAddParts) {
    if (!TryChar(m, ',')) break;
    unsigned char v[256] = {};
    bool ok = part.type == kTypeNumber ? EvalNumberArg(m, v) : EvalArgOfType(m, v, kTypeString);
    if (!ok || !StorePart(context, a, part.flag, v)) return false;
  }
  return ExpectChar(m, ')');
}

// Code layout: flags, set, field, then the parts that were given. LoadAddColumn takes them in
// exactly this order.
bool CompileAddColumn(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  // Room for the flags is kept in front because the loader needs them first, while their value is
  // known once the last argument has been parsed. An offset is kept, not a pointer, as appending
  // may move the buffer.
  int32_t at = b->Size();
  if (!b->AppendU16(0) || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeString))
    return false;
  uint16_t flags = kHasField;
  for (const TOptionalPart& part : kAddParts) {
    if (!TryChar(c, ',')) break;
    if (!CompileExprOfType(c, b, part.type)) return false;
    flags |= part.flag;
  }
  PatchFlags(b, at, flags);
  return ExpectChar(c, ')');
}

bool LoadAddColumn(TModuleBase* context, void* args) {
  auto& a = *static_cast<AddColumnArgs*>(args);
  uint16_t flags = 0;
  if (!TakeFlags(context, flags) || !LoadValue(context, a.set, 256, kTypeString) ||
      !LoadValue(context, a.field, 256, kTypeString))
    return false;
  a.present = kHasField;
  for (const TOptionalPart& part : kAddParts) {
    // A part without its bit has no bytes in the code; trying to load it would take the bytes of
    // whatever follows.
    if (!(flags & part.flag)) continue;
    unsigned char v[256] = {};
    if (!LoadValue(context, v, part.type == kTypeNumber ? 10 : 256, part.type) ||
        !StorePart(context, a, part.flag, v))
      return false;
  }
  return true;
}

//--- Group 145: "(" set, index [, caption, [width, [letters, [handler]]]] ")" with variables
struct TVarPart {
  uint16_t flag;
  uint8_t type;
  // Names the field of ReadColumnArgs to fill, so that one loop serves the four variables.
  TTypedValue* ReadColumnArgs::*field;
};
const TVarPart kReadParts[] = {{kHasCaption, kTypeString, &ReadColumnArgs::caption},
                               {kHasWidth, kTypeNumber, &ReadColumnArgs::width},
                               {kHasLetters, kTypeString, &ReadColumnArgs::letters},
                               {kHasHandler, kTypeString, &ReadColumnArgs::handler}};
// Has the value of kHasPosition, which does no harm: the flags of one group are not read by
// another.
constexpr uint16_t kHasIndex = 0x20;

bool InterpretReadColumn(TModuleBase* context, void* args) {
  auto& a = *static_cast<ReadColumnArgs*>(args);
  M* m = TextModule(context);
  unsigned char index[10] = {};
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.set, kTypeString) || !ExpectChar(m, ',') ||
      !EvalNumberArg(m, index))
    return false;
  a.index = WholeNumber32(Num(index));
  a.present = kHasIndex;
  // Cleared in a loop of its own, because the next one stops at the first missing comma and
  // RunReadColumn goes by the pointers, not by the flags.
  for (const TVarPart& part : kReadParts) a.*part.field = nullptr;
  for (const TVarPart& part : kReadParts) {
    if (!TryChar(m, ',')) break;
    if (!(a.*part.field = ParseVariableRef(m, true))) return false;
    a.present |= part.flag;
  }
  return ExpectChar(m, ')');
}

bool CompileReadColumn(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  int32_t at = b->Size();
  if (!b->AppendU16(0) || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeNumber))
    return false;
  uint16_t flags = kHasIndex;
  for (const TVarPart& part : kReadParts) {
    if (!TryChar(c, ',')) break;
    // The variable's type is settled while compiling, and LoadReadColumn passes the same type from
    // kReadParts to TakeVarRef.
    if (!CompileVarRef(c, b, part.type, 1)) return false;
    flags |= part.flag;
  }
  PatchFlags(b, at, flags);
  return ExpectChar(c, ')');
}

bool LoadReadColumn(TModuleBase* context, void* args) {
  auto& a = *static_cast<ReadColumnArgs*>(args);
  uint16_t flags = 0;
  long double index = 0;
  if (!TakeFlags(context, flags) || !LoadValue(context, a.set, 256, kTypeString) || !LoadNumber(context, index))
    return false;
  a.index = WholeNumber32(index);
  a.present = flags;
  // Cleared before loading, so that a part without its bit reaches RunReadColumn as nil.
  for (const TVarPart& part : kReadParts) a.*part.field = nullptr;
  for (const TVarPart& part : kReadParts)
    if ((flags & part.flag) && !(a.*part.field = TakeVarRef(context, part.type))) return false;
  return true;
}

//--- Group 146: "(" set ")" is the one-string group's form.
bool InterpretSetName(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalArgOfType(m, args, kTypeString) && ExpectChar(m, ')');
}
bool CompileSetName(C* c, B* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ')');
}
bool LoadSetName(TModuleBase* context, void* args) { return LoadValue(context, args, 256, kTypeString); }

//--- Group 147: "(" set [, field] ")"
bool InterpretReset(TModuleBase* context, void* args) {
  auto& a = *static_cast<ResetColumnsArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.set, kTypeString)) return false;
  // Set before the optional argument is looked for: 0 tells RunResetColumns to drop the whole set,
  // kHasField to drop one column.
  a.present = 0;
  if (TryChar(m, ',')) {
    if (!EvalArgOfType(m, a.field, kTypeString)) return false;
    a.present = kHasField;
  }
  return ExpectChar(m, ')');
}

bool CompileReset(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  int32_t at = b->Size();
  if (!b->AppendU16(0) || !CompileExprOfType(c, b, kTypeString)) return false;
  uint16_t flags = 0;
  if (TryChar(c, ',')) {
    if (!CompileExprOfType(c, b, kTypeString)) return false;
    flags = kHasField;
  }
  PatchFlags(b, at, flags);
  return ExpectChar(c, ')');
}

bool LoadReset(TModuleBase* context, void* args) {
  auto& a = *static_cast<ResetColumnsArgs*>(args);
  if (!TakeFlags(context, a.present) || !LoadValue(context, a.set, 256, kTypeString)) return false;
  // Without the field bit the load is complete, and field stays unfilled.
  return !(a.present & kHasField) || LoadValue(context, a.field, 256, kTypeString);
}

// A value assigned to a program's variable as an assignment would (with its type check).
bool AssignTo(TModuleBase* context, TTypedValue* variable, const void* value, uint8_t type) {
  // Copies the full size of the type, so value must point to 10 readable bytes for a number and
  // 256 for a string. The PStr buffers and the width array in RunReadColumn fit this.
  unsigned char v[256] = {};
  memcpy(v, value, type == kTypeNumber ? 10 : 256);
  return AssignVariable(TextModule(context), variable, v, type);
}

}  // namespace

//--- Run routines

namespace builtins {

bool RunAddColumn(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<AddColumnArgs*>(args);
  // Makes the set on first use. From here on, a failure that leaves it without columns must remove
  // it again.
  TItemList* columns = FindColumnSet(a.set, true);
  if (!columns) return false;
  // A set holds a field once. No clean-up is needed on this path: a duplicate can be found only in
  // a set that already has columns.
  if (FindSetColumn(columns, a.field)) {
    PStr pattern, text;
    PStrFromResId(22330, pattern);
    FormatPStr2(pattern, a.field, a.set, text);
    ReportRunError(context, text);
    return false;
  }
  TColumnSetColumn* column = TColumnSetColumn::Create(a.field);
  if (!column) {
    if (columns->Count == 0) RemoveColumnSet(a.set);
    return false;
  }
  if (a.present & kHasCaption) SetHeapPStr(column->Caption, a.caption);
  if (a.present & kHasWidth) column->Width = a.width;
  if (a.present & kHasLetters) column->Flags = ColumnFlagsFromLetters(a.letters);
  if (a.present & kHasHandler) SetHeapPStr(column->HandlerName, a.handler);
  // Positions count from 1. With 3 columns, position 2 inserts at index 1, before the old second
  // column; 0, 4 or no position falls through to Insert.
  bool before = (a.present & kHasPosition) && a.position >= 1 && a.position <= columns->Count;
  bool ok = before ? columns->AtInsert(a.position - 1, column) : columns->Insert(column);
  if (!ok) {
    // The list did not take the column, so it is still owned here.
    delete column;
    if (columns->Count == 0) RemoveColumnSet(a.set);
  }
  return ok;
}

bool RunReadColumn(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto& a = *static_cast<ReadColumnArgs*>(args);
  // The empty text is the answer when the set or the index does not exist. That is no error, and
  // the program's variables keep their values.
  SetText(result, PStr());
  // The program counts columns from 1, the list from 0. SetColumnAt accepts the nil list of an
  // unknown set and rejects an index outside the list.
  TColumnSetColumn* column = SetColumnAt(FindColumnSet(a.set, false), a.index - 1);
  if (!column) return true;
  PStr name, caption, letters, handler;
  column->GetFieldName(name);
  PStrFromHeap(column->Caption, caption);
  PStrFromHeap(column->HandlerName, handler);
  ColumnLettersFromFlags(column->Flags, letters);
  unsigned char width[10] = {};
  SetNum(width, column->Width);
  // Assigned from left to right, stopping at the first failure; variables before it have then
  // already changed, and the result is still the empty text.
  if ((a.caption && !AssignTo(context, a.caption, caption.b, kTypeString)) ||
      (a.width && !AssignTo(context, a.width, width, kTypeNumber)) ||
      (a.letters && !AssignTo(context, a.letters, letters.b, kTypeString)) ||
      (a.handler && !AssignTo(context, a.handler, handler.b, kTypeString)))
    return false;
  SetText(result, name);
  return true;
}

bool RunColumnCount(TModuleBase*, void* args, void* result, uint8_t*) {
  // Group 146 has a single argument, so args is the name's 256-byte buffer itself and not a
  // struct. An unknown set counts 0 columns and is not made.
  TItemList* columns = FindColumnSet(static_cast<unsigned char*>(args), false);
  SetNum(result, columns ? columns->Count : 0);
  return true;
}

// Resetting a set or a field that does not exist succeeds without doing anything, so a program may
// reset before it builds.
bool RunResetColumns(TModuleBase*, void* args, void*, uint8_t*) {
  auto& a = *static_cast<ResetColumnsArgs*>(args);
  if (!(a.present & kHasField)) {
    RemoveColumnSet(a.set);
    return true;
  }
  TItemList* columns = FindColumnSet(a.set, false);
  // The count is tested only after a column was really removed. Removing the last one removes the
  // set too, after which columns is no longer valid.
  if (columns && RemoveSetColumn(columns, a.field) && columns->Count == 0) RemoveColumnSet(a.set);
  return true;
}

}  // namespace builtins

bool builtins::RegisterColumnSetGroups() {
  // The sizes must be those of the structures that the group's routines cast args to. The chain
  // stops at the first group that fails to register.
  return RegisterArgGroup(144, InterpretAddColumn, CompileAddColumn, LoadAddColumn, sizeof(AddColumnArgs)) &&
         RegisterArgGroup(145, InterpretReadColumn, CompileReadColumn, LoadReadColumn, sizeof(ReadColumnArgs)) &&
         RegisterArgGroup(146, InterpretSetName, CompileSetName, LoadSetName, 256) &&
         RegisterArgGroup(147, InterpretReset, CompileReset, LoadReset, sizeof(ResetColumnsArgs));
}
