// In-place editing of a grid's cells.
//
// Re-entrance: closing an editor or storing a row runs window messages (focus
// changes, message boxes, nested loops), which may come back here. The closing
// flag keeps CloseEditor, Cancel and Post from running twice; the grid is held
// across each call that may free it.
#include "tables/TEditController.h"

#include <algorithm>
#include <cstring>
#include "core/MessageBox.h"
#include "core/TItemList.h"
#include "core/UiText.h"
#include "tables/CellEditors.h"
#include "tables/EditLock.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableGrid.h"

namespace {
// GetCellText returns this for a value that is neither text nor account, so a caller can't tell a
// missing value from one of another kind. The bytes are Windows-1251.
const char kNoValueText[] = "\xCE\xF8\xE8\xE1\xEA\xE0!";  // "Ошибка!"

// The result has at least one line: an empty cell gives one empty line, and "a" with a break after
// it gives "a" and an empty second line. ReplaceCellLine relies on this when it takes size minus 1
// as the last index.
std::vector<std::string> SplitLines(const std::string& cell) {
  std::vector<std::string> lines(1);
  for (char c : cell) {
    if (c == kCellLineBreak)
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  return lines;
}

// Text is length-prefixed: its first byte holds the length, so one cell carries at most 255 bytes,
// its line breaks included. A missing node or text reads as empty.
std::string NodeText(const TTaggedStrNode* node) {
  if (!node || !node->Text) return {};
  return std::string(reinterpret_cast<const char*>(node->Text + 1), node->Text[0]);
}

// A column's text is found by its place in the list, so the nodes must stay in column order with
// none left out. A negative index or one past the end gives nil.
TTaggedStrNode* NodeAt(TTaggedStrNode* first, int32_t index) {
  TTaggedStrNode* n = first;
  for (int32_t i = 0; n && i < index; ++i) n = static_cast<TTaggedStrNode*>(n->Next);
  return index >= 0 ? n : nullptr;
}
}  // namespace

// Works on the cell split into lines and joins them again around the new text. A whole-cell value
// or a negative subLine skips all of that and replaces everything.
std::string trw::ReplaceCellLine(const std::string& cell, const std::string& text, int32_t subLine, bool onlyIfEmpty,
                                 bool dropIfLast, bool whole) {
  if (whole || subLine < 0) return text;
  std::vector<std::string> lines = SplitLines(cell);
  const int32_t last = int32_t(lines.size()) - 1;
  // Only a line that exists and holds text stops the change; a line beyond the last counts as
  // empty and is written.
  if (onlyIfEmpty && subLine <= last && !lines[size_t(subLine)].empty()) return cell;
  if (last == 0 && subLine == 0) return text;
  int32_t upTo = last;
  if (subLine > last) upTo = subLine;
  if (subLine == last && dropIfLast) upTo = subLine - 1;
  lines.resize(size_t(std::max(upTo, subLine) + 1));
  std::string out;
  for (int32_t i = 0; i <= upTo; ++i) {
    if (i == subLine && text.size() == 1 && text[0] == '\0') break;  // a lone 0 ends the cell here
    if (i > 0) out.push_back(kCellLineBreak);
    out += i == subLine ? text : lines[size_t(i)];
  }
  return out;
}

TEditController::TEditController(TTableGrid* grid) : grid_(grid) {}

// The editor goes before the record editor, because the cell value it was given belongs to the
// record editor. life_ is dropped last, so a TEditControllerRef still reaches the controller while
// the editor is being freed.
TEditController::~TEditController() {
  if (ActiveTableGrid && ActiveTableGrid == grid_) ActiveTableGrid = nullptr;
  if (Editor) TUiObject::Free(Editor);
  Editor = nullptr;
  delete RecordEditor;
  RecordEditor = nullptr;
  ListFreeAll(RowTexts);
  life_.reset();
}

TEditControllerRef::TEditControllerRef(TEditController* controller)
    : controller_(controller), life_(controller ? controller->life_ : nullptr) {}

//--- values

TCellValue* TEditController::ValueAt(int32_t index) {
  // ValueIndex is -1 when no value is located, so callers pass it here unchecked and must handle
  // nil.
  if (!RecordEditor || index < 0 || index >= kRecordFieldCount) return nullptr;
  return RecordEditor->Fields[index];
}

// SubLineField goes in by reference: when the cell has one value for all its lines, it becomes -1
// here.
void TEditController::LocateValue() { ValueIndex = FindValue(ColumnField, SubLineField, false); }

int32_t TEditController::FindValue(int32_t column, int32_t& subLine, bool nearest) {
  if (!RecordEditor) return -1;
  int32_t best = -1, bestDistance = 255;
  for (int32_t i = 0; i < kRecordFieldCount; ++i) {
    TCellValue* v = RecordEditor->Fields[i];
    if (!v || v->Column != column) continue;
    if (v->Line == subLine) return i;
    if (v->Line == -1 && (nearest || subLine == 0)) {
      subLine = -1;
      return i;
    }
    if (nearest) {
      int32_t d = std::abs(v->Line - subLine);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
  }
  if (best >= 0) subLine = RecordEditor->Fields[best]->Line;
  return best;
}

// Answers 0 for an editable cell, 2 for a value that is disabled, 3 for a place outside the table
// or without a value. EditCell treats 2 and 3 differently. While a row is being inserted one row
// past the end is allowed: with 5 rows, row 5 passes.
int TEditController::CanEditCell(int32_t row, int32_t column, int32_t& subLine, bool nearest) {
  if (row < 0 || row >= grid_->Rows + (Inserting ? 1 : 0) || column < 0 || column >= grid_->Columns) return 3;
  int32_t index = FindValue(column, subLine, nearest);
  if (index < 0) return 3;
  TCellValue* v = RecordEditor->Fields[index];
  if (!v || !v->Enabled) return 2;
  return 0;
}

// The kind comes from the value at ValueIndex, so LocateValue must have run for the cell first.
int TEditController::EditorKind() {
  TCellValue* v = ValueAt(ValueIndex);
  if (!v) return kEditRefused;
  switch (v->GetKind()) {
    case kCellValueChoice: return v->WithList ? kEditArrowChoice : kEditChoice;
    case kCellValueNumber: return kEditNumber;
    case kCellValueText: return v->WithList ? kEditTextChoice : kEditText;
    case kCellValueMoney: return kEditMoney;
    case kCellValueDate: return kEditDate;
    case kCellValueAccount: return kEditAccount;
    case kCellValueTime: return kEditTime;
  }
  return kEditRefused;
}

std::string TEditController::GetCellText() {
  TCellValue* v = ValueAt(ValueIndex);
  if (v && (v->GetKind() == kCellValueText || v->GetKind() == kCellValueAccount))
    return std::string(static_cast<TTextCellValue*>(v)->Text.View());
  return kNoValueText;
}

// The shown text and the stored value are separate and both must be written: SetCellLine changes
// the row's display text, SetText the record field.
void TEditController::SetCellText(const std::string& text) {
  SetCellLine(text, ColumnField, SubLineField, false, false);
  SetText(ValueIndex, text);
}

// Packs the value into 8 bytes: a number or money fills all of them, a choice the first four, a
// date or time has its value in the first four and its status in the last four. Text and account
// values leave the record zero. SetCellValue must keep the same layout.
TCellValueRecord TEditController::GetCellValue() {
  TCellValueRecord r;
  TCellValue* v = ValueAt(ValueIndex);
  if (!v) return r;
  switch (v->GetKind()) {
    case kCellValueChoice: {
      int32_t entry = static_cast<TChoiceCellValue*>(v)->Selected;
      memcpy(r.Bytes, &entry, 4);
      break;
    }
    case kCellValueNumber: memcpy(r.Bytes, &static_cast<TNumberCellValue*>(v)->Value, 8); break;
    case kCellValueMoney: memcpy(r.Bytes, &static_cast<TMoneyCellValue*>(v)->Value, 8); break;
    case kCellValueDate: {
      auto d = static_cast<TDateCellValue*>(v);
      int32_t day = d->Value;
      memcpy(r.Bytes, &day, 4);
      memcpy(r.Bytes + 4, &d->Status, 4);
      break;
    }
    case kCellValueTime: {
      auto t = static_cast<TTimeCellValue*>(v);
      memcpy(r.Bytes, &t->Value, 4);
      memcpy(r.Bytes + 4, &t->Status, 4);
      break;
    }
  }
  return r;
}

// Writes only the record field; the row's display text stays as it was and needs SetCellText or
// SetCellLine.
void TEditController::SetCellValue(const TCellValueRecord& r) {
  TCellValue* v = ValueAt(ValueIndex);
  if (!v) return;
  switch (v->GetKind()) {
    case kCellValueChoice: {
      int32_t entry;
      memcpy(&entry, r.Bytes, 4);
      // The record carries four bytes but a choice keeps the low 16 bits, so 65537 would become 1.
      static_cast<TChoiceCellValue*>(v)->Selected = uint16_t(entry);
      break;
    }
    case kCellValueNumber: memcpy(&static_cast<TNumberCellValue*>(v)->Value, r.Bytes, 8); break;
    case kCellValueMoney: memcpy(&static_cast<TMoneyCellValue*>(v)->Value, r.Bytes, 8); break;
    case kCellValueDate: {
      auto d = static_cast<TDateCellValue*>(v);
      int32_t day;
      memcpy(&day, r.Bytes, 4);
      d->Value = DayNum(day);
      memcpy(&d->Status, r.Bytes + 4, 4);
      break;
    }
    case kCellValueTime: {
      auto t = static_cast<TTimeCellValue*>(v);
      memcpy(&t->Value, r.Bytes, 4);
      memcpy(&t->Status, r.Bytes + 4, 4);
      break;
    }
  }
}

//--- typed access

std::string TEditController::GetText(int32_t index) {
  TCellValue* v = ValueAt(index);
  if (!v || (v->GetKind() != kCellValueText && v->GetKind() != kCellValueAccount)) return {};
  return std::string(static_cast<TTextCellValue*>(v)->Text.View());
}

void TEditController::SetText(int32_t index, const std::string& text) {
  TCellValue* v = ValueAt(index);
  if (!v || (v->GetKind() != kCellValueText && v->GetKind() != kCellValueAccount)) return;
  // The text is cut to the field's own Length before it becomes a PStr, so a longer text is
  // shortened without notice.
  PStr t(std::string_view(text).substr(0, std::min<size_t>(text.size(), v->Length)));
  v->SetValue(t);
}

// The value at a place when it is of the kind; nil otherwise.
template <class V>
static V* OfKind(TCellValue* v, int32_t kind) {
  // The cast itself checks nothing, so the kind must be compared first; V has to be the class that
  // belongs to that kind.
  return v && v->GetKind() == kind ? static_cast<V*>(v) : nullptr;
}

// The value of a typed place, or the zero of its type.
template <class V, class T>
static T ValueOr0(TCellValue* v, int32_t kind, T V::*field) {
  V* typed = OfKind<V>(v, kind);
  return typed ? typed->*field : T{};
}

template <class V, class T>
static void SetIfKind(TCellValue* v, int32_t kind, T V::*field, T value) {
  // A write to a missing value or one of another kind does nothing and reports nothing.
  if (V* typed = OfKind<V>(v, kind)) typed->*field = value;
}

// In this and the other typed getters the index is a place in the record's Fields, not a column. A
// result of 0 may be a real zero, a missing value or a value of another kind.
double TEditController::GetNumber(int32_t index) {
  return ValueOr0(ValueAt(index), kCellValueNumber, &TNumberCellValue::Value);
}
void TEditController::SetNumber(int32_t index, double value) {
  SetIfKind(ValueAt(index), kCellValueNumber, &TNumberCellValue::Value, value);
}
Kopecks TEditController::GetMoney(int32_t index) {
  return ValueOr0(ValueAt(index), kCellValueMoney, &TMoneyCellValue::Value);
}
void TEditController::SetMoney(int32_t index, Kopecks value) {
  SetIfKind(ValueAt(index), kCellValueMoney, &TMoneyCellValue::Value, value);
}
uint16_t TEditController::GetChoice(int32_t index) {
  return ValueOr0(ValueAt(index), kCellValueChoice, &TChoiceCellValue::Selected);
}
void TEditController::SetChoice(int32_t index, uint16_t entry) {
  SetIfKind(ValueAt(index), kCellValueChoice, &TChoiceCellValue::Selected, entry);
}
DayNum TEditController::GetDate(int32_t index) {
  return ValueOr0(ValueAt(index), kCellValueDate, &TDateCellValue::Value);
}
// Sets the day alone and leaves the date's Status as it was, while SetCellValue writes both.
void TEditController::SetDate(int32_t index, DayNum date) {
  SetIfKind(ValueAt(index), kCellValueDate, &TDateCellValue::Value, date);
}

//--- row texts

void TEditController::SetCellLine(const std::string& text, int32_t column, int32_t subLine, bool onlyIfEmpty,
                                  bool dropIfLast) {
  TTaggedStrNode* node = NodeAt(RowTexts, column);
  if (!node) return;
  TCellValue* v = ValueAt(ValueIndex);
  // Whether the whole cell is replaced is decided by the value at ValueIndex, not by the column
  // passed in.
  bool whole = (Options & kNoSubLines) || (v && v->Line == -1);
  std::string cell = trw::ReplaceCellLine(NodeText(node), text, subLine, onlyIfEmpty, dropIfLast, whole);
  node->SetText(PStr(cell));
}

std::string TEditController::GetCellLine(int32_t column, int32_t line) {
  TTaggedStrNode* node = NodeAt(RowTexts, column);
  if (!node || line < 0) return {};
  std::vector<std::string> lines = SplitLines(NodeText(node));
  return size_t(line) < lines.size() ? lines[size_t(line)] : std::string();
}

// Adds empty lines at the end of the current column's text: "a" with count 3 gets two breaks. A
// cell that already has enough lines keeps its text but is still laid out again.
void TEditController::EnsureCellLines(int32_t count) {
  TTaggedStrNode* node = NodeAt(RowTexts, ColumnField);
  if (!node) return;
  std::string cell = NodeText(node);
  int32_t have = int32_t(SplitLines(cell).size());
  for (; have < count; ++have) cell.push_back(kCellLineBreak);
  node->SetText(PStr(cell));
  TextsChanged = 1;
  grid_->LayoutDirty = 1;  // the row's height changes: every row below moves
  // The repaint comes before the reposition, since the editor's rectangle is asked from the grid's
  // layout. When EditCell calls this the old editor is closed already and only the row grows.
  grid_->RepaintNow(false);
  RepositionEditor();
}

void TEditController::ReloadRowTexts() {
  ListFreeAll(RowTexts);
  // The old flag is put back instead of 0, because RefreshRowTexts sets it around this call and
  // needs it for its repaint too.
  uint8_t saved = Reloading;
  Reloading = 1;  // the grid gives its data, not these texts
  bool inTable = RowField >= 0 && RowField < grid_->Rows;
  // A row outside the table, such as a new one below the last, takes its nodes from the header
  // row; BeginRowEdit then empties their texts and keeps the nodes.
  RowTexts = grid_->FetchRow(inTable ? RowField : kHeaderRow);
  Reloading = saved;
}

// Reloading stays on through the repaint, so ShowsEditedTexts answers false and the grid is told
// to paint its own data.
void TEditController::RefreshRowTexts() {
  Reloading = 1;
  ReloadRowTexts();
  grid_->RepaintNow(false);
  Reloading = 0;
}

// The copy belongs to the caller. Nil means either that there are no row texts or that a node
// could not be made; a half-made copy is freed.
TTaggedStrNode* TEditController::CloneRowTexts() {
  TTaggedStrNode* copy = nullptr;
  for (TTaggedStrNode* n = RowTexts; n; n = static_cast<TTaggedStrNode*>(n->Next)) {
    TTaggedStrNode* c = NewTaggedStrNode(n->Text, n->Tag, nullptr);
    if (!c) {
      ListFreeAll(copy);
      return nullptr;
    }
    ListAppend(copy, c);
  }
  return copy;
}

//--- editor

TUiWindow* TEditController::CreateEditor(int kind) { return NewCellEditor(this, kind); }

TCellEditorLink* TEditController::EditorLink() { return dynamic_cast<TCellEditorLink*>(Editor); }

bool TEditController::EditorBusy() {
  TCellEditorLink* link = EditorLink();
  return link && link->IsBusy();
}

bool TEditController::IsEditorWindow(HWND window) {
  // Editor can be set while its window does not exist yet, between CreateEditor and CreateHandle,
  // and GetFocus may give null; neither counts as a match.
  if (!Editor || !Editor->Window || !window) return false;
  return window == Editor->Window || IsChild(Editor->Window, window);
}

bool TEditController::EditorHasFocus() { return IsEditorWindow(GetFocus()); }

bool TEditController::EditorBusyOrFocused() {
  return (Options & kAskBeforeRepaint) && (EditorHasFocus() || EditorBusy());
}

void TEditController::EditorRect(POINT& position, SIZE& size) {
  RECT r{};
  // A whole-cell value of several lines covers the cell, all its lines; others the first line.
  int32_t line = SubLineField;
  if (line < 0) {
    TCellValue* v = ValueAt(ValueIndex);
    line = v && v->Lines > 1 ? -1 : 0;
  }
  // A size of -1 by -1 tells that the cell line has no rectangle to place an editor in.
  if (!grid_->CellLineRect(ColumnField, RowField, line, r)) {
    position = POINT{0, 0};
    size = SIZE{-1, -1};
    return;
  }
  // One pixel is left free on each side: a cell line of 100 by 20 gives an editor of 98 by 18.
  InflateRect(&r, -1, -1);
  position = POINT{r.left, r.top};
  size = SIZE{r.right - r.left, r.bottom - r.top};
}

void TEditController::StoreEditorValue() {
  if (TCellEditorLink* link = EditorLink()) link->StoreValue();
}

void TEditController::RepositionEditor() {
  if (TCellEditorLink* link = EditorLink()) link->Reposition();
}

// Closes the window only: the record editor, the typed values and RowChanged stay, so the row can
// be edited further. Text still in the editor is not stored here; callers that want it run
// StoreEditorValue first.
void TEditController::CloseEditor() {
  uint8_t saved = Closing;
  Closing = 1;
  if (Editor) {
    TUiWindow* editor = Editor;
    // The field is cleared before the window is freed, so messages sent while it is destroyed find
    // no editor, and Closing makes Post and Cancel return early.
    Editor = nullptr;
    TUiObject::Free(editor);
  }
  Closing = saved;
  HWND focus = GetFocus();
  HWND parent = grid_->Parent ? grid_->Parent->Window : nullptr;
  // Focus that fell to the grid's parent or one of its children comes back to the grid; focus in
  // another window is left where it is.
  if (focus && parent && (focus == parent || IsChild(parent, focus)) && grid_->Window) SetFocus(grid_->Window);
  CurrentValue = nullptr;
}

void TEditController::FocusGridIfActive() {
  if (ActiveTableGrid == grid_ && grid_->Window) SetFocus(grid_->Window);
}

// The dialog that holds the grid has its OK button two levels above the grid.
void TEditController::FocusButtonOne() {
  HWND grid = grid_->Window;
  HWND top = grid ? GetParent(GetParent(grid)) : nullptr;
  // 1 is IDOK, the standard identifier of a dialog's OK button.
  if (HWND ok = top ? GetDlgItem(top, 1) : nullptr) SetFocus(ok);
}

//--- editing

void TEditController::FollowGridRow(bool forget) {
  // With -1 the test for an unchanged row in SetRow can't succeed, so the row is cancelled and
  // read again even when the grid has not moved.
  if (forget) RowField = -1;
  SetRow(grid_->CurrentRow);
}

// A change of row drops the edit without storing it, so typed changes must be posted before. While
// Closing is set Cancel returns early, and just the row number and RebuildNeeded change.
void TEditController::SetRow(int32_t row) {
  if (row != RowField && NewRowPhase < 2) NewRowPhase = 0;
  if (row == RowField && RowField >= 0) return;
  RowField = row;
  RebuildNeeded = 1;
  Cancel();
}

bool TEditController::BeginEdit(int32_t column, int32_t subLine, bool beginRow, bool append) {
  RepaintAfter = 1;
  return EditCell(column, subLine, beginRow, append, false, false);
}

// Opens the editor on a cell, or settles the row when that can't be done. A negative column or
// line means the clicked or default cell. True does not mean that an editor is open: it is also
// returned for a disabled cell, for the kind without an editor and for an editor that could not be
// placed.
bool TEditController::EditCell(int32_t column, int32_t subLine, bool beginRow, bool append, bool postIfUnplaced,
                               bool skipReadOnlyDown) {
  bool result = false;
  if (!IsEditingAllowed()) return false;
  TUiHold hold(grid_);
  const int32_t givenColumn = column, givenSubLine = subLine;
  auto pickColumn = [&] {
    if (column < 0) column = grid_->IsClickActivation() ? grid_->GetClickColumn() : DefaultColumn();
    if (subLine < 0) subLine = grid_->IsClickActivation() ? grid_->GetClickLine() : DefaultSubLine();
  };
  for (;;) {
    if (!RowTexts) ReloadRowTexts();
    CloseEditor();
    pickColumn();
    // After a refused row the grid is brought back to it first, wherever the user has gone since.
    if (ReturnRowField >= 0) grid_->MoveTo(0, ReturnRowField);
    if (!hold.Alive()) return false;
    int32_t current = grid_->CurrentColumn;
    // The current column is lent to ScrollToCurrent so that the target column scrolls into view,
    // and is put back right after.
    grid_->CurrentColumn = column;
    grid_->ScrollToCurrent();
    grid_->CurrentColumn = current;
    grid_->RepaintNow(false);
    if (beginRow) {
      FollowGridRow(false);
      if (!BeginRowEdit(RowField, append)) return false;
    }
    FollowGridRow(false);
    pickColumn();
    ColumnField = column;
    SubLineField = subLine;
    // While a refused row is being corrected the record editor is kept even if a rebuild is due,
    // since it holds what the user typed.
    if (!RecordEditor || (RebuildNeeded && ReturnRowField < 0)) BuildRecordEditor();
    ValueIndex = -1;
    // CanEditCell may move SubLineField to the nearest line that has a value; LocateValue then
    // finds the index for that corrected line.
    int r = CanEditCell(RowField, ColumnField, SubLineField, true);
    LocateValue();
    if (r == 0) {
      int kind = EditorKind() & 0x7F;
      if (kind == kEditNone) {
        result = true;
        break;
      }
      // A line the cell does not have yet, as a document's line under a date:
      // the row grows to show it, else the editor would open out of sight.
      if (SubLineField > 0 && !(Options & kNoSubLines)) {
        TTaggedStrNode* node = NodeAt(RowTexts, ColumnField);
        if (node && int32_t(SplitLines(NodeText(node)).size()) <= SubLineField) EnsureCellLines(SubLineField + 1);
      }
      // Kinds above kEditTextChoice have no window, so a refused kind leaves the loop with false.
      TUiWindow* editor = kind <= kEditTextChoice ? CreateEditor(kind) : nullptr;
      if (!editor) break;
      Editor = editor;
      TCellEditorLink* link = EditorLink();
      if (ValueIndex >= 0) {
        CurrentValue = ValueAt(ValueIndex);
        if (link) link->SetValue(CurrentValue);
      }
      if (!Editor->CreateHandle()) {
        CloseEditor();
        break;
      }
      // The cell was out of sight, so the row is finished instead of edited blindly. This returns
      // at once and passes over the repaint at the end.
      if (link && link->IsUnplaced()) {
        CloseEditor();
        if (postIfUnplaced)
          Post(true, false);
        else
          Cancel();
        return true;
      }
      EditorCreated();
      if (SubLineField > 0 && Editor) {
        RECT er{}, gr{};
        GetWindowRect(Editor->Window, &er);
        GetClientRect(grid_->Window, &gr);
        // The grid's client rectangle is turned into screen coordinates to be comparable with the
        // editor's window rectangle.
        MapWindowPoints(grid_->Window, nullptr, reinterpret_cast<POINT*>(&gr), 2);
        if (er.bottom > gr.bottom) {
          SendMessageA(grid_->Window, WM_VSCROLL, SB_LINEDOWN, 0);
          grid_->RepaintNow(false);
          RepositionEditor();
        }
      }
      // Editor is tested again because the scrolling and repainting above run messages that may
      // have closed it. RebuildNeeded is cleared before SetFocus for the same reason: focus
      // messages may come back here.
      if (Editor && Editor->Window) {
        ShowWindow(Editor->Window, SW_SHOW);
        RebuildNeeded = 0;
        SetFocus(Editor->Window);
      }
      result = true;
      break;
    }
    if (r == 2) {
      if (Options & kAutoPost)
        Post(false, true);
      else
        Cancel();
      SameRowClick = 0;
      if (skipReadOnlyDown && RowField + 1 < grid_->Rows) {
        grid_->MoveTo(column, RowField + 1);
        column = givenColumn;  // the next row starts over with the same arguments
        subLine = givenSubLine;
        continue;
      }
      if (skipReadOnlyDown && (Options & kSkipToOkButton)) FocusButtonOne();
      result = true;
      break;
    }
    // The place has no value at all, so the whole row edit is given up, not just this cell.
    Cancel();
    result = false;
    break;
  }
  if (!(Options & kAskBeforeRepaint) && RepaintAfter && hold.Alive()) {
    grid_->RepaintNow(false);
    RepaintAfter = 0;
  }
  return result;
}

bool TEditController::BeginRowEdit(int32_t row, bool append) {
  // Moving to the largest row number takes the grid to its end. Appending keeps a second call from
  // moving again, and the column is saved because a row change runs Cancel, which sets it to -1.
  if (append && !Appending) {
    int32_t column = ColumnField;
    grid_->MoveTo(0, 0x7FFFFFFF);
    ColumnField = column;
    Appending = 1;
  }
  {
    uint8_t appending = Appending;
    int32_t column = ColumnField;
    // Clears what is left of an earlier edit; Appending and the column would be lost with it and
    // are carried across.
    Cancel();
    Appending = appending;
    ColumnField = column;
  }
  if (append || row < 0) row = RowField;
  if (row < 0) return false;
  Inserting = 1;
  for (TTaggedStrNode* n = RowTexts; n; n = static_cast<TTaggedStrNode*>(n->Next)) {
    n->SetText(nullptr);
    n->Tag &= ~0x10000;
  }
  RowField = row;
  // RowChanged is set from the start, so a new row is checked and stored by Post even if nothing
  // was typed in it. RebuildNeeded makes EditCell build a record editor for it.
  RebuildNeeded = RowChanged = TextsChanged = 1;
  grid_->RepaintNow(false);
  return true;
}

// Takes the editor's text, checks the row, stores it and follows the grid again. False means the
// row was refused, the grid went, a store is already running, or the focus went to the OK button
// after the last row; in that last case the row is stored.
bool TEditController::Post(bool advance, bool withMessages) {
  if (Closing) return false;
  TUiHold hold(grid_);
  StoreEditorValue();
  int32_t stored = 0;
  const bool storing = RowChanged && RecordEditor;
  if (storing) {
    int answer = RecordEditor->CheckFields(withMessages);
    // A grid that went during a message freed this controller with it.
    if (!hold.Alive()) return false;
    // A row checked quietly (focus lost, editor not placed) is not dropped for
    // a refusal the user never saw: it is checked again, telling why.
    if (answer == 1 && !withMessages) answer = RecordEditor->CheckFields(true);
    if (!hold.Alive()) return false;
    // Answer 1 drops the row with what was typed, answer 2 sends the user back to the failing
    // field, and other answers go on to the store.
    if (answer == 1) {
      Cancel();
      return false;
    }
    if (answer == 2) {
      // This makes EditCell return to the row and keep its record editor. If the failing field has
      // no value object, the last refused place is used again.
      ReturnRowField = RowField;
      int32_t index = RecordEditor->FailingField;
      TCellValue* v = ValueAt(index);
      if (v) {
        RefusedColumn = v->Column;
        RefusedSubLine = v->Line;
      }
      BeginEdit(RefusedColumn, RefusedSubLine, false, false);
      return false;
    }
    uint8_t saved = Closing;
    // Storing may show messages and move the focus; with Closing set, a nested Post, Cancel or
    // QueryCloseRow does nothing.
    Closing = 1;
    ModalBegin();
    StoreResult = 0;
    RecordEditor->StoreRecord();
    const bool alive = hold.Alive();
    if (alive) {
      grid_->ForgetRowCells();  // the stored row reads anew
      // StoreRecord reports through SetStoreResult; bit 1 of the result keeps the grid on the row
      // even when advance is asked for.
      stored = StoreResult;
      StoreResult = 0;
    }
    // The lock is released even when the grid has gone, but Closing is a member of the freed
    // controller then and must not be touched.
    ModalEnd();
    if (!alive) return false;
    Closing = saved;
  }
  ReturnRowField = -1;
  Inserting = 0;
  if (Options & kCallAfterPost) {
    // The store's notices are handled before the row is followed further.
    if (storing) DispatchPendingAppNotify();
    if (!hold.Alive()) return false;
    AfterPost();
    if (!hold.Alive()) return false;
  }
  FocusGridIfActive();
  // Following with forget drops the record editor and reads the row's texts anew, so the next edit
  // starts from stored data.
  FollowGridRow(true);
  RowChanged = TextsChanged = 0;
  if (!advance || (stored & 1)) return true;
  if (RowField < grid_->Rows - 1 || (grid_->Options & kGridNewRow)) {
    AfterPost();
    if (!hold.Alive()) return false;
    // The step down goes to the grid as a key press, so it runs the grid's own handling of the
    // Down key.
    SendMessageA(grid_->Window, WM_KEYDOWN, VK_DOWN, 0);
    return true;
  }
  HWND grid = grid_->Window;
  HWND top = grid ? GetParent(GetParent(grid)) : nullptr;
  if (HWND ok = top ? GetDlgItem(top, 1) : nullptr) {
    SetFocus(ok);
    // False keeps NextCell from opening another cell and taking the focus away from the button.
    return false;
  }
  return true;
}

void TEditController::Cancel() {
  if (Inserting && grid_->Window) InvalidateRect(grid_->Window, nullptr, TRUE);
  // These two are cleared even while a store is running; the rest of the cancel waits for Closing
  // to end.
  Inserting = Appending = 0;
  if (Closing) return;
  CloseEditor();
  RebuildNeeded = 1;
  ReturnRowField = -1;
  // The editor is closed above, before the record editor that owns its value is deleted.
  delete RecordEditor;
  RecordEditor = nullptr;
  CurrentValue = nullptr;
  ValueIndex = -1;
  FocusGridIfActive();
  ReloadRowTexts();
  RowChanged = TextsChanged = 0;
  // Callers that need the column afterwards must save it first, as BeginRowEdit does.
  ColumnField = -1;
}

// Must run before the window is destroyed. A row without changes is cancelled without a question.
bool TEditController::QueryCloseRow() {
  if (Closing) return false;  // a row is being stored
  StoreEditorValue();
  if (!RowChanged || !RecordEditor) {
    Cancel();
    return true;
  }
  const int32_t column = ColumnField, subLine = SubLineField;
  CloseEditor();  // the question takes the focus: no editor may post on losing it
  TUiHold hold(grid_);
  const int answer = ShowMessageBox(grid_, trw::UiText(kTextStoreRowOnClose), kMbConfirm | kMbYesNoCancel);
  // With the grid gone there is nothing left to keep open, so the close may go on.
  if (!hold.Alive()) return true;
  if (answer == IDNO) {
    Cancel();
    return true;
  }
  // A refused row returns false and keeps the window open with the failing cell in edit, unless
  // the grid went during the messages.
  if (answer == IDYES) return Post(false, true) || !hold.Alive();
  // CloseEditor left the record editor in place, so the same cell opens again with the typed
  // values.
  BeginEdit(column, subLine, false, false);
  return false;
}

// Stores the row while its editor stays open: unlike Post it doesn't follow the grid, doesn't
// reset RowChanged and discards the store's result. Answer 2 leaves the row as it is, without
// moving to the failing field.
void TEditController::StoreRowNow() {
  TUiHold hold(grid_);
  StoreEditorValue();
  if (!RowChanged || !RecordEditor) return;
  int answer = RecordEditor->CheckFields(true);
  if (!hold.Alive()) return;  // the grid went during a message, and this controller with it
  if (answer == 1) {
    Cancel();
    return;
  }
  if (answer == 2) return;
  ModalBegin();
  RecordEditor->StoreRecord();
  if (hold.Alive()) {
    grid_->ForgetRowCells();
    StoreResult = 0;
  }
  ModalEnd();
}

bool IsEditorGridCommand(unsigned command) {
  switch (command) {
    case CmdEditRow:
    case CmdAddRow:
    case CmdDeleteSelection:
    case 65310:
    case 65312:
    case 65313: return true;
  }
  return false;
}

void TEditController::HandleCommand(unsigned command) {
  // The edit is dropped before the command runs, and unstored typing goes with it.
  if (IsEditorGridCommand(command)) Cancel();
}

void TEditController::AfterCommand(unsigned command) {
  // A command that opened a row here (F7 from the menu's key) keeps it open.
  if (!IsIdle()) return;
  // The command may have changed the data under the same row number, so the row is forgotten and
  // read again.
  if (command == CmdEditRow || command == CmdAddRow || command == CmdDeleteSelection) FollowGridRow(true);
}

//--- Tab and Shift+Tab

void TEditController::NextCell(bool stayInRow, bool postIfUnplaced, bool skipReadOnlyDown) {
  // Navigating stays set for the whole walk. IsIdle reads it, so AfterCommand does not reset the
  // row in the meantime.
  struct Navigation {
    uint8_t& flag;
    explicit Navigation(uint8_t& f) : flag(f) { flag = 1; }
    ~Navigation() { flag = 0; }
  } navigation(Navigating);
  int32_t column = ColumnField, line = SubLineField < 0 ? 0 : SubLineField;
  const int32_t startColumn = column, startLine = line;
  const int32_t columns = grid_->Columns;
  // The bound ends the walk when the starting place can't be met again, as with column -1. For 3
  // columns and LastSubLine 2 it is 4 * 3 * 2 + 2 = 26 steps.
  for (int guard = 0; guard < (columns + 1) * (LastSubLine + 1) * 2 + 2; ++guard) {
    if (++line > LastSubLine) {
      line = 0;
      ++column;
    }
    if (column >= columns) {
      if (stayInRow) {
        column = 0;
      } else {
        // Post clears both flags, so they are read before it.
        bool appending = Appending, inserting = Inserting;
        if (Post(Options & kPostAtRowEnd, true)) {
          if (appending) {
            grid_->RepaintNow(false);
            // SetRow resets the phase on a row change only below 2, so 2 holds it while the next
            // new row is opened; then it drops to 1.
            NewRowPhase = 2;
            BeginEdit(-1, -1, true, true);
            NewRowPhase = 1;
          } else if ((Options & kContinueNextRow) && (Options & kPostAtRowEnd) && !inserting &&
                     (RowField < grid_->Rows - 1 || (grid_->Options & kGridNewRow))) {
            RepaintAfter = 1;
            // Post with advance has already sent the grid one row down, so this opens the default
            // cell of the next row.
            EditCell(-1, -1, false, false, false, skipReadOnlyDown && (Options & kSkipDownAtRowEnd));
          }
        }
        return;
      }
    }
    // A full round found no other editable cell, so the open editor stays as it is.
    if (column == startColumn && line == startLine) return;
    int32_t probe = line;
    if (CanEditCell(RowField, column, probe, false) != 0) continue;
    // EditCell closes the editor without storing its text, so the text is taken over first.
    StoreEditorValue();
    EditCell(column, line, false, false, postIfUnplaced, false);
    return;
  }
}

void TEditController::PrevCell() {
  struct Navigation {
    uint8_t& flag;
    explicit Navigation(uint8_t& f) : flag(f) { flag = 1; }
    ~Navigation() { flag = 0; }
  } navigation(Navigating);
  int32_t column = ColumnField, line = SubLineField < 0 ? 0 : SubLineField;
  const int32_t startColumn = column, startLine = line;
  const int32_t columns = grid_->Columns;
  for (int guard = 0; guard < (columns + 1) * (LastSubLine + 1) * 2 + 2; ++guard) {
    if (--line < 0) {
      line = LastSubLine;
      if (--column < 0) column = columns;  // never editable: the walk goes on from the last column
    }
    if (column == startColumn && line == startLine) return;
    int32_t probe = line;
    if (CanEditCell(RowField, column, probe, false) != 0) continue;
    StoreEditorValue();
    BeginEdit(column, line, false, false);
    return;
  }
}
