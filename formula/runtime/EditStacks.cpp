// The edit stacks of running programs and the dialog action of record dialogs.
#include "formula/runtime/EditStacks.h"

#include <cstring>
#include <new>

#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/Text1251.h"

namespace {

// A stack exists only while it holds entries: made at the first push, freed
// at the last pop.
struct TStack {
  TItemList* items = nullptr;
  // When set, Pop deletes each entry as a TNamedValueList, so only a stack holding nothing but
  // such lists may set it.
  bool ownsEntries = false;

  bool Push(void* entry) {
    if (!items) items = new (std::nothrow) TItemList(5, 5);
    if (!items) return false;
    if (items->Insert(entry)) return true;
    // A list made for this push is dropped again when the insert fails, so that an empty stack
    // keeps no list.
    if (items->Count == 0) Free();
    return false;
  }
  // Nil means an empty stack, but also a pushed nil entry, as the grid stack has before its dialog
  // fills the place.
  void* Top() const { return items && items->Count ? items->At(items->Count - 1) : nullptr; }
  void Pop() {
    if (!items || items->Count == 0) return;
    void* top = items->At(items->Count - 1);
    items->AtDelete(items->Count - 1);
    if (ownsEntries) delete static_cast<TNamedValueList*>(top);
    if (items->Count == 0) Free();
  }
  // Pop calls Free itself when it takes the last entry; items is nil by then, so the loop here
  // ends and the second delete does nothing.
  void Free() {
    while (items && items->Count) Pop();
    delete items;
    items = nullptr;
  }
};

// Only the scopes are owned. Records, windows and grids belong to their windows, which must pop
// them before destroying them.
TStack gScopes{nullptr, true}, gRecords, gWindows, gGrids;
uint8_t gDlgAction = 0;

// The order is the numbering: the code of a word is its index plus one, so inserting or moving a
// word changes what the stored codes mean.
const char* const kActionWords[] = {"first", "next", "prev", "last", "repeat", "continue", "ok", "cancel"};

void Upper(const unsigned char* name, PStr& out) { PStrUpper(name ? name : PStr(), out); }

// Appends a TStrItem per value name of the list, in its order.
bool ListNames(TNamedValueList* values, TItemList* list) {
  if (!values || !list) return false;
  for (int32_t i = 0; i < values->Count; ++i) {
    PStr name;
    static_cast<TNamedItem*>(values->At(i))->GetName(name);
    TStrItem* item = TStrItem::Create(name);
    // On failure only the item that did not get in is deleted; names inserted before it stay in
    // the caller's list.
    if (!item || !list->Insert(item)) {
      delete item;
      return false;
    }
  }
  return true;
}

}  // namespace

//--- Value scopes

TNamedValueList* PushValueScope() {
  // The new scope starts empty and is already on the stack when the caller fills it; PopValueScope
  // deletes it, so the caller must not.
  auto* scope = new (std::nothrow) TNamedValueList(5, 5);
  if (scope && !gScopes.Push(scope)) {
    delete scope;
    return nullptr;
  }
  return scope;
}
void PopValueScope() { gScopes.Pop(); }
TNamedValueList* TopValueScope() { return static_cast<TNamedValueList*>(gScopes.Top()); }

// A nil list pushes nothing, and a pop after such a call would take off the enclosing scope.
void PushRecordValues(TNamedValueList* values) {
  if (!values) return;
  TNamedValueList* scope = PushValueScope();
  if (!scope) return;
  for (int32_t i = 0; i < values->Count; ++i) {
    auto* value = static_cast<TTypedValue*>(values->At(i));
    unsigned char data[256] = {};
    uint8_t type = 0;
    if (!value->GetValue(data, type)) continue;
    PStr name, upper;
    value->GetName(name);
    Upper(name, upper);
    TTypedValue* copy = TTypedValue::Create(upper, value->Kind);
    if (!copy) continue;
    int32_t at;
    // FindByName also sets the place where a missing name belongs, so it must run before AtInsert
    // to keep the list in name order. Names that become equal in capitals collide: of "Sum" and
    // "SUM" the first is kept and the copy of the second is deleted.
    if (scope->FindByName(upper, at) || !scope->AtInsert(at, copy)) {
      delete copy;
      continue;
    }
    copy->Assign(data, type);
  }
}

// Must run before PopValueScope, which deletes the copies. Scope names are in capitals and the
// comparison is exact, so a scope's "SUM" goes back to "SUM" in the list and not to "Sum".
void WriteBackRecordValues(TNamedValueList* values) {
  TNamedValueList* scope = TopValueScope();
  if (!scope || !values) return;
  for (int32_t i = 0; i < scope->Count; ++i) {
    auto* value = static_cast<TTypedValue*>(scope->At(i));
    unsigned char data[256] = {};
    uint8_t type = 0;
    if (!value->GetValue(data, type)) continue;
    PStr name;
    value->GetName(name);
    for (int32_t j = 0; j < values->Count; ++j) {
      auto* target = static_cast<TTypedValue*>(values->At(j));
      PStr targetName;
      target->GetName(targetName);
      if (targetName == name) {
        target->Assign(data, type);
        break;
      }
    }
  }
}

// Only the innermost scope is searched; a name missing there is not looked up in the scopes below
// it.
TTypedValue* FindScopeValue(const unsigned char* name) {
  TNamedValueList* scope = TopValueScope();
  if (!scope) return nullptr;
  PStr upper;
  Upper(name, upper);
  int32_t at;
  return scope->FindByName(upper, at) ? static_cast<TTypedValue*>(scope->At(at)) : nullptr;
}

// Changes a value that is already in the scope; an unknown name is refused, not added.
bool SetScopeValue(const unsigned char* name, const void* value, uint8_t type) {
  TTypedValue* found = FindScopeValue(name);
  return found && found->Assign(value, type);
}

bool ListScopeNames(TItemList* list) { return TopValueScope() && ListNames(TopValueScope(), list); }

//--- Edit records

void PushEditRecord(TNamedValueList* record) { gRecords.Push(record); }
void PopEditRecord() { gRecords.Pop(); }
TNamedValueList* TopEditRecord() { return static_cast<TNamedValueList*>(gRecords.Top()); }

// The name is looked up as given, without the capitals that FindScopeValue applies.
TTypedValue* FindEditField(const unsigned char* name) {
  TNamedValueList* record = TopEditRecord();
  int32_t at;
  return record && record->FindByName(name, at) ? static_cast<TTypedValue*>(record->At(at)) : nullptr;
}

bool ListEditFields(TItemList* list) { return TopEditRecord() && ListNames(TopEditRecord(), list); }

//--- Editor windows

void PushEditorWindow(TEditorWindowLink* window) { gWindows.Push(window); }
void PopEditorWindow() { gWindows.Pop(); }
TEditorWindowLink* TopEditorWindow() { return static_cast<TEditorWindowLink*>(gWindows.Top()); }

// The first byte is the length, so "#" alone, with length 1, is not an attribute name.
bool IsWindowAttrName(const unsigned char* name) { return name && name[0] >= 2 && name[1] == '#'; }

namespace {
// The name without "#", in capitals.
void WindowAttrName(const unsigned char* name, PStr& out) {
  // Needs a name that IsWindowAttrName accepted, or the length would wrap below zero. For "#width"
  // the length 6 becomes 5 and the copy starts at name + 2, past the length byte and the "#",
  // giving "WIDTH".
  PStr rest;
  rest.b[0] = uint8_t(name[0] - 1);
  std::memcpy(rest.b + 1, name + 2, rest.b[0]);
  Upper(rest, out);
}
}  // namespace

// On entry type is what the caller wants, on success what it got. A refusal leaves value and type
// as they were. The text goes in with its length byte, at most 256 bytes, so value must have that
// room.
bool PutAttrText(void* value, uint8_t& type, const std::string& text) {
  if (type != 0 && type != kTypeString) return false;
  PStr p(text);
  std::memcpy(value, p.b, size_t(p.b[0]) + 1);
  type = kTypeString;
  return true;
}

bool PutAttrNumber(void* value, uint8_t& type, double number) {
  if (type != 0 && type != kTypeNumber) return false;
  trw::ExtendedToBytes(number, static_cast<unsigned char*>(value));
  type = kTypeNumber;
  return true;
}

bool ReadWindowAttr(const unsigned char* name, void* value, uint8_t& type) {
  TEditorWindowLink* window = TopEditorWindow();
  if (!window || !IsWindowAttrName(name)) return false;
  PStr attr;
  WindowAttrName(name, attr);
  return window->ReadAttr(attr, value, type);
}

bool WriteWindowAttr(const unsigned char* name, const void* value, uint8_t type) {
  TEditorWindowLink* window = TopEditorWindow();
  if (!window || !IsWindowAttrName(name)) return false;
  PStr attr;
  WindowAttrName(name, attr);
  return window->WriteAttr(attr, value, type);
}

//--- Field grids

void PushFieldGrid() { gGrids.Push(nullptr); }
// Fills the place made by PushFieldGrid; without one the call does nothing. Until then the top is
// nil, so ReadEditValue and WriteEditValue turn to the value scopes even when an outer dialog has
// a grid.
void SetTopFieldGrid(TFieldGridLink* grid) {
  if (gGrids.items && gGrids.items->Count) gGrids.items->AtPut(gGrids.items->Count - 1, grid);
}
void PopFieldGrid() { gGrids.Pop(); }
TFieldGridLink* TopFieldGrid() { return static_cast<TFieldGridLink*>(gGrids.Top()); }

bool ReadGridField(const unsigned char* name, void* value, uint8_t& type) {
  TFieldGridLink* grid = TopFieldGrid();
  if (!grid) return false;
  // An empty name asks which field is current; the answer is a string whatever type the caller
  // asked for.
  if (!name || name[0] == 0) {
    PStr current;
    grid->CurrentFieldName(current);
    std::memcpy(value, current.b, size_t(current.b[0]) + 1);
    type = kTypeString;
    return true;
  }
  PStr upper, current;
  Upper(name, upper);
  uint8_t fieldType = 0;
  // A name that is no field is tried as an attribute of the grid, so a field hides an attribute of
  // the same name.
  if (!grid->FieldType(upper, fieldType)) return grid->ReadAttr(upper, value, type);
  grid->CurrentFieldName(current);
  PStr editing;
  // While the current field is being edited, the reader gets the text typed so far. This comes
  // before the type check, so a number field with "12" in its editor answers the string "12" even
  // to a caller that asked for a number.
  if (current == upper && grid->EditingText(editing)) {
    std::memcpy(value, editing.b, size_t(editing.b[0]) + 1);
    type = kTypeString;
    return true;
  }
  if (type != 0 && type != fieldType) return false;
  type = fieldType;
  return grid->ReadField(upper, value, type);
}

bool WriteGridField(const unsigned char* name, const void* value, uint8_t type) {
  TFieldGridLink* grid = TopFieldGrid();
  if (!grid || !name) return false;
  PStr upper, current;
  Upper(name, upper);
  uint8_t fieldType = 0;
  if (!grid->FieldType(upper, fieldType)) return grid->WriteAttr(upper, value, type);
  // A write to a field needs its exact type; 0, which a read takes as any type, is refused here.
  if (type == 0 || type != fieldType) return false;
  grid->CurrentFieldName(current);
  // The in-place editor of this field is closed before the write, so that the new value is not set
  // underneath an open editor.
  if (current == upper) grid->EndEditing();
  return grid->WriteField(upper, value, type);
}

bool SetGridNextField(const unsigned char* name) {
  TFieldGridLink* grid = TopFieldGrid();
  return grid && grid->SetNextField(name);
}

void GetGridCurrentFieldName(PStr& name) {
  name = PStr();
  if (TFieldGridLink* grid = TopFieldGrid()) grid->CurrentFieldName(name);
}

//--- Dialog action

uint8_t GetCustomDlgAction() { return gDlgAction; }
void SetCustomDlgAction(uint8_t code) { gDlgAction = code; }

void CustomDlgActionWord(uint8_t code, PStr& word) {
  // Code 3 takes index 2, "prev"; 0 and codes above 8 give an empty word.
  word = code >= 1 && code <= 8 ? PStr(kActionWords[code - 1]) : PStr();
}

// Case does not matter: "Next" is found at index 1 and gives 2. An empty or nil word is valid and
// means 0, while an unknown word gives false and leaves code unchanged.
bool ParseCustomDlgAction(const unsigned char* word, uint8_t& code) {
  PStr lower;
  PStrLower(word ? word : PStr(), lower);
  if (lower.Len() == 0) {
    code = 0;
    return true;
  }
  for (uint8_t i = 0; i < 8; ++i) {
    if (lower.View() == kActionWords[i]) {
      code = uint8_t(i + 1);
      return true;
    }
  }
  return false;
}

//--- The handlers' order

bool ReadEditValue(const unsigned char* name, void* value, uint8_t& type) {
  // The first kind of context that applies decides: a "#" name without a window, or a name the top
  // grid refuses, fails here and is not looked for further down.
  if (IsWindowAttrName(name)) return ReadWindowAttr(name, value, type);
  if (TopFieldGrid()) return ReadGridField(name, value, type);
  // The scope comes before the record because it holds the copies that handlers change; the record
  // may still have the older value.
  TTypedValue* found = FindScopeValue(name);
  if (!found) found = FindEditField(name);
  return found && found->GetValue(value, type);
}

bool WriteEditValue(const unsigned char* name, const void* value, uint8_t type) {
  if (IsWindowAttrName(name)) return WriteWindowAttr(name, value, type);
  if (TopFieldGrid()) return WriteGridField(name, value, type);
  // The edit record is not written directly; changed copies reach a record's list through
  // WriteBackRecordValues.
  return SetScopeValue(name, value, type);
}

void FreeEditStacks() {
  // This deletes the value lists still on the stack; the other three calls drop only the stacks'
  // own lists, not the objects they point to.
  gScopes.Free();
  gRecords.Free();
  gWindows.Free();
  gGrids.Free();
}
