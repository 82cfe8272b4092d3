// The selection dialog and list grid over a program's SQL table: rows read
// through the table's cursor, the commands with the program's handlers, the
// clipboard form of a record and the window attributes the handlers reach.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "accwindows/ClipRecords.h"
#include "tables/ListMenuExtension.h"
#include "tables/UserCommands.h"
#include "blankwin/dbwin/DbWindows.h"
#include "blankwin/dbwin/ListWindowAttr.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/SqlObject.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using trw::UiText;

namespace {

// Puts a cell at the tail of the chain, so the calls must come in column order. The tag carries
// the cell's alignment flags and, in a header cell, its width.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

// Upper case, exact: field names of the window are kept in capitals.
std::string Upper(const std::string& name) {
  PStr upper;
  PStrUpper(PStr(name).b, upper);
  return std::string(upper.View());
}

// A string of blanks becomes empty: the first erase removes everything, and the second then gets
// npos + 1, which is 0, and has nothing left to cut.
void Trim(std::string& s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
}

}  // namespace

//--- columns and values

std::string DbColumnCaption(const TDbEditColumn& column) {
  return column.Caption.empty() ? column.Name : column.Caption;
}

// Turns a raw field value into cell text and sets right for numbers and logicals. A string value
// has its length in byte 0 and its characters after it; it is returned as stored, while the other
// types lose their outer blanks.
std::string DbValueText(const TDbEditColumn& column, const void* value, uint8_t type, bool& right) {
  right = type == kTypeNumber || type == kTypeLogical;
  if (IsStringKind(type)) {
    const auto* p = static_cast<const unsigned char*>(value);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }
  PStr text;
  // 255 decimals means no fixed count, so such a number takes the general conversion below.
  // Otherwise the column's length is the format width, or 20 when the length is 0.
  if (type == kTypeNumber && column.Decimals != 255)
    FormatAmount(column.Length ? column.Length : 20, column.Decimals, ' ', text,
                 trw::ExtendedFromBytes(static_cast<const unsigned char*>(value)));
  else
    TypedValueToText(value, type, text);
  std::string s(text.View());
  Trim(s);
  return s;
}

// Builds the default columns from the table's field descriptions. Fields are numbered from 1, and
// c.Field keeps that number for later reads and writes. A null table gives an empty list.
std::vector<TDbEditColumn> SqlTableColumns(TSqlObject* table) {
  std::vector<TDbEditColumn> columns;
  for (int n = 1; table && n <= table->FieldCount(); ++n) {
    const DbeFieldDesc* desc = table->FieldDesc(n);
    const uint8_t type = table->FieldLangType(n), kind = table->FieldStorageKind(n);
    if (!type || !desc) break;  // a field the language cannot hold ends the list
    TDbEditColumn c;
    c.Field = n;
    c.Type = type;
    c.Name = table->FieldName(n);
    c.Length = table->FieldDisplayWidth(n);
    // Declared decimals win. Without them kind 4 gets 255, which DbValueText reads as no fixed
    // count, and the other kinds get 0.
    c.Decimals = desc->units2 > 0 ? uint8_t(desc->units2) : (kind == 4 ? 255 : 0);
    if (kind == 6) c.Flags |= kDbColNewOnly;  // auto-increment
    // A copy is adjusted for dates and times, so that c.Length keeps the field's own display width
    // and only the column's Width changes.
    int32_t length = c.Length;
    if (type == kTypeDate) length = 10;
    if (type == kTypeTime) length = 8;
    // The column fits the longer of the value and the name plus 2, up to 70. A field of length 3
    // with a 6-letter name gets max(3, 8) = 8; a field of length 200 gets 70.
    c.Width = std::min<int32_t>(70, std::max<int32_t>(length, int32_t(c.Name.size()) + 2));
    columns.push_back(c);
  }
  return columns;
}

//--- TSqlSelectDialog

TSqlSelectDialog::TSqlSelectDialog(TUiObject* owner, TDbEditWindowParams& params, TDbWindowProgram& program)
    : TFilterSelectDialog(owner, params.Title.c_str()), Params(params), Program(program) {}

bool TSqlSelectDialog::AddButtons(uint32_t flags) {
  // The frame's sunken edge is not in the grid's preferred width: without it
  // the last column is cut and a horizontal bar appears for a few pixels. The
  // borders measure a few pixels more than the metrics say: a small reserve.
  if (Frame) {
    Frame->W += 4 * GetSystemMetrics(SM_CXEDGE);
    ClampToWorkArea(Frame);
    ExtendToFit(Frame, true);
  }
  // The search button is tried only once the standard buttons are in place; a failure of either is
  // the result.
  return AddStdButtons(flags) && AddButton(UiText(14050).c_str(), CmdFind, 0);
}

// The grid's constructor takes the parameters, the program and the user commands from this dialog,
// so the dialog must have them before the grid is created.
TTableGrid* TSqlSelectDialog::CreateGrid(TSelectTableFrame* frame, uint32_t options, void*) {
  HelpContext = Params.HelpContext;
  List = new TSqlListGrid(frame, this, options);
  return List;
}

//--- TSqlListGrid

TSqlListGrid::TSqlListGrid(TSelectTableFrame* frame, TSqlSelectDialog* dialog, uint32_t options)
    : TColumnListGrid(frame, options, nullptr, nullptr, nullptr),
      Params(dialog->Params),
      Program(dialog->Program),
      Table(dialog->Params.Table),
      Fields(dialog->Params.Columns),
      SqlKind(dialog->Params.ObjectType == 16),
      Dialog(dialog) {
  // The handlers as the column-list grid knows them (Enter asks for kind 8).
  for (int kind = kDbhBeforeAdd; kind <= kDbhCommand; ++kind)
    if (HasHandler(kind)) handlerColumns_.Insert(new TListColumn(PStr("_Handler_" + std::to_string(kind)).b, kind, 0));
  // The list is a member of the grid, so the pointer stays valid as long as the grid does.
  ListColumns = &handlerColumns_;
  // The menu and the buttons still belong to the dialog; the grid only borrows them and must not
  // free them.
  ActionMenu = dialog->UserMenu.get();
  ListCommands = dialog->UserButtons.get();
  SearchColumn = Params.SearchColumn;
  HelpContext = Params.HelpContext;
  // The header is as high as the tallest caption: each carriage return adds a line, so two of them
  // need 3 lines. The result is cut to 3 below.
  for (const TDbEditColumn& c : Fields) {
    const std::string caption = DbColumnCaption(c);
    HeaderLines = std::max<int32_t>(HeaderLines, int32_t(std::count(caption.begin(), caption.end(), '\r')) + 1);
  }
  HeaderLines = std::min<int32_t>(HeaderLines, 3);
  // Paired with PopFieldGrid in Destruct; one without the other would leave the stack of field
  // grids out of step.
  PushFieldGrid();
}

TMenuExtension* TSqlListGrid::NewMenuExtension() {
  return TMenuExtension::Create<TRecordListMenuExt>(this, Flags & kListMark, Flags & kListChooseSwitch, ActionMenu);
}

void TSqlListGrid::Destruct() {
  PopFieldGrid();
  TColumnListGrid::Destruct();
}

// Column 0 shows the row number, so grid column i stands for Fields[i - 1]. GetColumnValueText and
// WriteAttr count the same way.
int32_t TSqlListGrid::ColumnCount() { return int32_t(Fields.size()) + 1; }

// A failed count is reported as an empty list, with the error kept quiet. The quiet section must
// be closed before either return value is given.
int32_t TSqlListGrid::RowCount() {
  int32_t count = 0;
  if (!Table) return 0;
  BeginQuietErrors();
  const bool ok = Table->RowCount(count);
  EndQuietErrors();
  return ok ? count : 0;
}

// Rows count from 0 and are shown from 1. Reading a row moves the table's cursor, so while
// BusyCount is raised only the row number is returned; otherwise a repaint could move the cursor
// under a read or a write in progress.
TTaggedStrNode* TSqlListGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    Add(chain, "N", 4 | kCellCentre);
    for (const TDbEditColumn& c : Fields) Add(chain, DbColumnCaption(c), uint32_t(c.Width > 0 ? c.Width : 10) | kCellCentre);
    return chain;
  }
  Add(chain, std::to_string(row + 1), kCellRight);
  if (!Table || BusyCount > 0) return chain;
  BeginQuietErrors();
  if (Table->GoToRow(row)) {
    for (const TDbEditColumn& c : Fields) {
      // Large enough for the longest length-prefixed string: one length byte and 255 characters.
      unsigned char value[256] = {};
      uint8_t type = 0;
      bool right = false;
      std::string text;
      // A field that cannot be read still gets an empty cell, which keeps the cells after it under
      // their own headings.
      if (c.Field > 0 && Table->GetField(c.Field, type, value)) text = DbValueText(c, value, type, right);
      Add(chain, text, right ? kCellRight : 0);
    }
  }
  EndQuietErrors();
  return chain;
}

// A ТИП_SQL window copies the record also where the grid's own cell copy is not offered.
bool TSqlListGrid::IsCommandEnabled(unsigned command) {
  if (command == CmdCopy && SqlKind && HasCurrentRow()) return true;
  return TColumnListGrid::IsCommandEnabled(command);
}

// Setting command to 0 marks it as handled. Cut is consumed here even when deletion is not
// allowed, so it never reaches the base grid.
void TSqlListGrid::DoCommand(uint16_t& command) {
  // The grid copies the selected cells first; the record follows them.
  if (command == CmdCopy) {
    TColumnListGrid::DoCommand(command);
    if (SqlKind) CopyRows();
    command = 0;
    return;
  }
  if (command == CmdCut) {
    if ((Flags & kListDelete) && SqlKind) CutRows();
    command = 0;
    return;
  }
  TColumnListGrid::DoCommand(command);
}

void TSqlListGrid::ShowErrors() { ShowRunErrors(Params.Module); }

// The table object is told of the change before the redraw; for tables of another kind there is
// only the redraw.
void TSqlListGrid::Changed() {
  if (TSqlObject* sql = SqlTable()) sql->SetChanged();
  Refresh();
}

//--- records as named values (one per column)

// A ТИП_SQL record is the table object's own field list: every field of the
// table, whatever columns the window shows.
TSqlObject* TSqlListGrid::SqlTable() {
  // The cast of Params.Object relies on ObjectType being 16. For other tables the result is null,
  // and the record methods then work column by column through Table.
  return SqlKind && Params.ObjectType == 16 ? static_cast<TSqlObject*>(Params.Object) : nullptr;
}

// Gives a list for a new record, which the caller must free. The table object is asked with true
// here, and with false in ReadRecordAt once the cursor is on a row.
TNamedValueList* TSqlListGrid::NewRecordValues() {
  if (TSqlObject* sql = SqlTable()) return sql->FieldList(Params.Module, true);
  auto* list = new TNamedValueList(10, 10);
  for (const TDbEditColumn& c : Fields) {
    PStr name(c.Name);
    TTypedValue* v = TTypedValue::Create(name.b, c.Type);
    int32_t at;
    // A failed search leaves in at the place for the insertion. When two columns share a name, the
    // first keeps its value and the second value is deleted here; deleting null does nothing.
    if (!v || list->FindByName(name.b, at) || !list->AtInsert(at, v)) delete v;
  }
  return list;
}

// Returns a list the caller owns, or null when there is no table or the row cannot be reached.
// BusyCount stays raised from the move to the last field read, so the cursor cannot be moved by a
// repaint in between.
TNamedValueList* TSqlListGrid::ReadRecordAt(int32_t row) {
  if (!Table) return nullptr;
  ++BusyCount;
  std::unique_ptr<TNamedValueList> values;
  if (TSqlObject* sql = SqlTable()) {
    if (Table->GoToRow(row)) values.reset(sql->FieldList(Params.Module, false));
  } else if (Table->GoToRow(row)) {
    values.reset(NewRecordValues());
    for (const TDbEditColumn& c : Fields) {
      unsigned char data[256] = {};
      uint8_t type = 0;
      int32_t at;
      // A field that fails to read does not fail the record: its value stays as NewRecordValues
      // created it.
      if (c.Field > 0 && Table->GetField(c.Field, type, data) && values->FindByName(PStr(c.Name).b, at))
        static_cast<TTypedValue*>(values->At(at))->Assign(data, type);
    }
  }
  --BusyCount;
  return values.release();
}

namespace {
// The values go into the table's record buffer, field by field.
bool PutValues(TDbEditTable* table, const std::vector<TDbEditColumn>& fields, TNamedValueList* values) {
  // Columns without a field number and names missing from the list are skipped. The first value
  // that cannot be fetched or stored ends the work with false, and the fields before it are
  // already in the buffer by then.
  for (const TDbEditColumn& c : fields) {
    int32_t at;
    if (c.Field <= 0 || !values->FindByName(PStr(c.Name).b, at)) continue;
    unsigned char data[256] = {};
    uint8_t type = c.Type;
    if (!static_cast<TTypedValue*>(values->At(at))->GetValue(data, type) || !table->PutField(c.Field, type, data))
      return false;
  }
  return true;
}
}  // namespace

// Without a table object this goes through Table, which the callers check for null first.
bool TSqlListGrid::PutRecordValues(TNamedValueList* values) {
  if (TSqlObject* sql = SqlTable()) return sql->PutFieldList(Params.Module, values);
  return PutValues(Table, Fields, values);
}

bool TSqlListGrid::InsertValues(TNamedValueList* values) {
  ++BusyCount;
  // The chain is also the order of work: start a record, fill its buffer, insert it. The first
  // step that fails stops the rest.
  const bool ok = Table && values && Table->BeginNew() && PutRecordValues(values) && Table->Insert();
  --BusyCount;
  // Called after BusyCount is lowered again, since GetRowCells gives rows without their fields
  // while it is raised.
  if (ok) Changed();
  return ok;
}

bool TSqlListGrid::UpdateValuesAt(int32_t row, TNamedValueList* values) {
  ++BusyCount;
  // The cursor is placed on the row again, because a handler that ran after the record was read
  // may have moved it.
  const bool ok = Table && values && Table->GoToRow(row) && PutRecordValues(values) && Table->Update();
  --BusyCount;
  if (ok) Changed();
  return ok;
}

//--- handler calls

// The window's named values are the program's to push: its handler call does.
TDbHandlerContext::TDbHandlerContext(TSqlListGrid* grid, TNamedValueList* record) : record_(record) {
  // The flag is copied so that the destructor knows what to undo without asking the grid, which
  // the handler may have closed.
  window_ = grid->SqlKind;
  if (window_) PushEditorWindow(grid);
  if (record_) {
    // PushRecordValues may open no scope. Comparing the top scope before and after shows whether
    // it did, and only then are values written back and the scope popped.
    TNamedValueList* outer = TopValueScope();
    PushRecordValues(record_);
    scoped_ = TopValueScope() != outer;
  }
}

void TDbHandlerContext::WriteBack() {
  if (scoped_) WriteBackRecordValues(record_);
}

// Undoes the constructor in reverse: first the record's scope, then the window.
TDbHandlerContext::~TDbHandlerContext() {
  if (scoped_) PopValueScope();
  if (window_) PopEditorWindow();
}

// A missing handler counts as consent, so the callers go on with their own work. Otherwise the
// values the handler changed are copied back into record only if it answered true and the grid
// outlived the call.
bool TSqlListGrid::CallRecordHandler(int kind, TNamedValueList* record) {
  if (!HasHandler(kind)) return true;
  TDbHandlerContext context(this, record);
  PStr empty;
  TUiHold hold(this);
  const bool answer = Program.CallHandler(uint8_t(kind), kTypeString, empty.b);
  if (answer && hold.Alive()) context.WriteBack();
  return answer;
}

// Here a missing handler gives false, the opposite of CallRecordHandler: the callers have nothing
// to do without one.
bool TSqlListGrid::CallPlainHandler(int kind, uint8_t type, void* value) {
  if (!HasHandler(kind)) return false;
  if (kind >= kDbhFilter && !SqlKind) return false;  // methods of a ТИП_SQL table only
  TDbHandlerContext context(this, nullptr);
  return Program.CallHandler(uint8_t(kind), type, value);
}

//--- commands

void TSqlListGrid::AfterHandlerAction(bool add) {
  // The action is read and cleared at once, so that it is carried out one time and does not leak
  // into the dialog or command started below.
  const uint8_t action = GetCustomDlgAction();
  SetCustomDlgAction(0);
  const int32_t last = std::max<int32_t>(0, RowCount() - 1);
  switch (action) {
    case 1: case 2: case 3: case 4:
      if (add) return;
      // Action 1 goes to the first row, 2 to the next, 3 to the previous and 4 to the last. With
      // 20 rows last is 19, so action 2 on row 19 gives 20 and is clamped back to 19.
      MoveTo(CurrentColumn, action == 1 ? 0 : action == 4 ? last
                                                          : std::clamp(CurrentRow + (action == 2 ? 1 : -1), 0, last));
      // Posted, not called, so the present edit returns before the next one starts and a long run
      // of records does not nest calls.
      PostMessageA(Window, WM_COMMAND, CmdEditRow, 0);
      return;
    case 5:
      if (add) PostMessageA(Window, WM_COMMAND, CmdAddRow, 0);
      return;
    case 6: RunRecordDialog(add ? 1 : 0, nullptr); return;
    case 7: Dialog->PostClose(true); return;
    case 8: Dialog->PostClose(false); return;
  }
}

// Uses the record dialog unless a ТИП_SQL table has a handler for the operation. With a handler,
// the record is read, passed to it and saved if it answers true; the action it asked for is
// followed even after a refusal.
void TSqlListGrid::EditRow(bool add) {
  if (!Table || (!add && !HasCurrentRow())) return;
  const int kind = add ? kDbhAdd : kDbhEdit;
  if (!SqlKind || !HasHandler(kind)) {
    RunRecordDialog(add ? 1 : 0, nullptr);
    return;
  }
  SetCustomDlgAction(0);
  // Kept because the handler may move the current row, and the record must go back to the row it
  // was read from.
  const int32_t row = CurrentRow;
  std::unique_ptr<TNamedValueList> record(add ? NewRecordValues() : ReadRecordAt(row));
  if (!record) {
    ShowErrors();
    return;
  }
  TUiHold hold(this);
  if (CallRecordHandler(kind, record.get()) && hold.Alive() &&
      !(add ? InsertValues(record.get()) : UpdateValuesAt(row, record.get())))
    ShowErrors();
  if (hold.Alive()) AfterHandlerAction(add);
}

// Other tables open the row for editing. For a ТИП_SQL table the record goes to the Enter handler
// and is saved when the answer is true; no follow-up action is looked at here.
void TSqlListGrid::ChooseRow() {
  if (!SqlKind) {
    EditRow(false);
    return;
  }
  if (!Table || !HasCurrentRow()) return;
  const int32_t row = CurrentRow;
  std::unique_ptr<TNamedValueList> record(ReadRecordAt(row));
  if (!record) {
    ShowErrors();
    return;
  }
  TUiHold hold(this);
  if (CallRecordHandler(kDbhEnter, record.get()) && hold.Alive() && !UpdateValuesAt(row, record.get())) ShowErrors();
}

// A delete handler replaces the confirmation: its false answer keeps the row. Without one the user
// is asked, with the row numbered as on screen, so row 0 is asked about as 1.
void TSqlListGrid::DeleteRow() {
  if (!Table || !HasCurrentRow()) return;
  const int32_t row = CurrentRow;
  TUiHold hold(this);
  if (HasHandler(kDbhDelete)) {
    std::unique_ptr<TNamedValueList> record(ReadRecordAt(row));
    if (!record) {
      ShowErrors();
      return;
    }
    if (!CallRecordHandler(kDbhDelete, record.get()) || !hold.Alive()) return;
  } else if (!AskYesNo(Dialog, UiText(14837) + " " + std::to_string(row + 1), kMbConfirm) || !hold.Alive()) {
    return;
  }
  ++BusyCount;
  const bool moved = Table->GoToRow(row);
  const bool deleted = moved && Table->Delete();
  --BusyCount;
  if (!deleted) ShowErrors();
  // Redrawn even when the deletion failed, as the cursor was moved and the rows may no longer
  // match the screen.
  if (moved) Refresh();
}

void TSqlListGrid::MarkRows(bool all) {
  uint8_t on = all ? 1 : 0;
  // The handler receives one logical byte, 1 when all is set and 0 when it is not. The marking is
  // its work; the grid only reports the change if it answers true.
  if (CallPlainHandler(kDbhSelectAll, kTypeLogical, &on)) Changed();
}

// The title goes to the handler in a buffer it can change in place. The new text is used only if
// the handler answers true and the grid is still alive.
void TSqlListGrid::RunTitleHandler(int kind) {
  PStr title(Dialog->Frame ? Dialog->Frame->TitleCopy : std::string());
  TUiHold hold(this);
  if (!CallPlainHandler(kind, kTypeString, title.b) || !hold.Alive()) return;
  Dialog->SetTitle(std::string(title.View()).c_str());
  if (Window) SetFocus(Window);
  Refresh();
}

void TSqlListGrid::RunCommand177() {
  PStr text;
  // Cleared before the call, so a refused or missing handler leaves no setting from an earlier
  // run.
  SetDbEditSetting(nullptr);
  TUiHold hold(this);
  if (!CallPlainHandler(kDbhSettings, kTypeString, text.b) || !hold.Alive()) return;
  SetDbEditSetting(text.b);
  // An empty text keeps the window open and redraws it; any other text is a result and closes it.
  if (text.Len() == 0) {
    if (Window) SetFocus(Window);
    Refresh();
    return;
  }
  // A part "OK" (Latin or Cyrillic letters) among those separated by ";" closes with OK.
  bool ok = false;
  const std::string all(text.View());
  // The test includes start == size, so an empty part after a final separator is visited too. For
  // "a; ok" the parts become "A" and "OK" and ok is set; "a;b" closes without OK.
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string part = Upper(all.substr(start, end - start));
    Trim(part);
    if (part == "OK" || part == "ОК"_ru) ok = true;
    start = end + 1;
  }
  Dialog->PostClose(ok);
}

// The handler needs a string buffer it may write to, so the command text is copied; whatever it
// writes there is dropped.
void TSqlListGrid::RunListCommand(const std::string& action) {
  PStr text(action);
  TUiHold hold(this);
  if (!CallPlainHandler(kDbhCommand, kTypeString, text.b) || !hold.Alive()) return;
  if (Window) SetFocus(Window);
  Refresh();
}

// Column 0, the row number, has no field and gives an empty text, as does a column out of range.
void TSqlListGrid::GetColumnValueText(int32_t column, std::string& text) {
  text.clear();
  if (column >= 1 && column <= int32_t(Fields.size())) text = Fields[size_t(column - 1)].Name;
}

//--- clipboard

void TSqlListGrid::CopyRows() {
  if (!Table || !HasCurrentRow()) return;
  int32_t row = CurrentRow;
  RECT block;
  // With a block selected, its top row is copied whatever the current row is; the rest of the
  // block is not.
  if (GetBlockRect(block)) row = block.top;
  std::unique_ptr<TNamedValueList> record(ReadRecordAt(row));
  if (!record) {
    ShowErrors();
    return;
  }
  std::vector<const TTypedValue*> values;
  // These pointers belong to record, which must therefore live until the clipboard has been
  // written.
  for (int32_t i = 0; i < record->Count; ++i) values.push_back(static_cast<TTypedValue*>(record->At(i)));
  WriteClipDbRecord(Dialog, values);
}

bool TSqlListGrid::CanPaste() { return SqlKind && ClipHasDbRecords(); }

// Fills a new record with the clipboard values by name. Names the table lacks are skipped; if no
// name matches, or one value does not fit, a warning is shown and nothing is added.
void TSqlListGrid::PasteRows() {
  if (!Table || !SqlKind || !(Flags & kListAdd)) return;
  std::vector<std::unique_ptr<TTypedValue>> pasted;
  std::string why;
  if (!ReadClipDbRecord(Dialog, pasted, why) || pasted.empty()) return;  // not a record: nothing to do
  std::unique_ptr<TNamedValueList> record(NewRecordValues());
  bool any = false, mismatch = false;
  for (auto& value : pasted) {
    PStr name;
    value->GetName(name);
    int32_t at;
    if (!record->FindByName(name.b, at)) continue;  // a field the table lacks
    auto* target = static_cast<TTypedValue*>(record->At(at));
    unsigned char data[256] = {};
    uint8_t type = 0;
    // The kinds must be equal, as no conversion between types is tried. One bad value rejects the
    // whole record.
    if (target->Kind != value->Kind || !value->GetValue(data, type) || !target->Assign(data, type)) {
      mismatch = true;
      break;
    }
    any = true;
  }
  if (mismatch || !any) {
    ShowWarningBox(Dialog, UiText(15322));
    return;
  }
  TUiHold hold(this);
  if (HasHandler(kDbhAdd)) {
    SetCustomDlgAction(0);
    if (CallRecordHandler(kDbhAdd, record.get()) && hold.Alive() && !InsertValues(record.get())) ShowErrors();
    if (!hold.Alive()) return;
    const uint8_t action = GetCustomDlgAction();
    SetCustomDlgAction(0);
    // With an add handler the paste ends here, inserted or refused, unless the handler asked by
    // action 6 for the record dialog.
    if (action != 6) return;
  }
  RunRecordDialog(2, record.release());
}

// Mode 0 edits the current row, 1 adds a record and 2 adds one from pasted values. This method
// takes over pasted, so an early return frees it too.
void TSqlListGrid::RunRecordDialog(int mode, TNamedValueList* pasted) {
  std::unique_ptr<TNamedValueList> values(pasted);
  if (mode == 0 && !HasCurrentRow()) return;
  auto dialog = NewUiDialog<TSqlRecordDialog>(Dialog, this, mode, values.release());
  if (!dialog) {
    ShowErrors();
    return;
  }
  RunDialogAndFree(dialog, nullptr);
}

bool TSqlListGrid::ReadAttr(const unsigned char* name, void* value, uint8_t& type) {
  const std::string attr(reinterpret_cast<const char*>(name + 1), name[0]);
  auto text = [&](const std::string& t) { return PutAttrText(value, type, t); };
  // The original title is given only when the list was opened with a frame text; otherwise the
  // attribute reads as empty.
  if (attr == "ОРИГ_ЗАГОЛОВОК"_ru) return text((Flags & kListFrameText) && Dialog->Frame ? Dialog->Frame->TitleCopy : "");
  if (attr == "ТЕК_СТОЛБЕЦ"_ru) {
    std::string column;
    GetColumnValueText(CurrentColumn, column);
    return text(column);
  }
  return ReadListWindowAttr(this, Dialog, attr, value, type);
}

bool TSqlListGrid::WriteAttr(const unsigned char* name, const void* value, uint8_t type) {
  const std::string attr(reinterpret_cast<const char*>(name + 1), name[0]);
  const auto* bytes = static_cast<const unsigned char*>(value);
  if (attr == "ТЕК_СТОЛБЕЦ"_ru) {
    if (!IsStringKind(type)) return false;
    // Field names are kept in capitals and compared exactly, so a program may write the name in
    // either case. An empty name selects the row number column; an unknown one leaves the column
    // alone and still counts as written.
    const std::string wanted = Upper(std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]));
    if (wanted.empty()) {
      MoveTo(0, CurrentRow);
      return true;
    }
    for (size_t i = 0; i < Fields.size(); ++i)
      if (Fields[i].Name == wanted) MoveTo(int32_t(i + 1), CurrentRow);
    return true;
  }
  return WriteListWindowAttr(this, Dialog, std::string(), attr, value, type);
}

//--- running

bool TDbEditProgram::CallHandler(uint8_t kind, uint8_t, void* value) {
  bool answer = false;
  // There are two results, whether the call succeeded and what the handler answered, and both must
  // be true. CallFieldHandler hands them back separately.
  return CallDbEditHandler(params_, kind, value, answer) && answer;
}

bool TDbEditProgram::CallFieldHandler(const TDbEditColumn& column, uint8_t, void* value, bool& answer) {
  return CallDbEditFieldHandler(params_, column, value, answer);
}

// Runs the window modally. The dialog and its grid work on params and program by reference, so
// both must outlive the call; on return params.Row holds the row the dialog gave back.
TDbEditOutcome RunDbEditWindow(TDbEditWindowParams& params, TDbWindowProgram& program, TUiObject* owner) {
  TFilterSelectDialog::TArgs args;
  args.label = params.Message.empty() ? nullptr : params.Message.c_str();
  args.options = params.Options;
  args.buttonFlags = params.Buttons;
  args.visibleRows = params.Rows;
  args.helpTopic = params.HelpText.c_str();
  args.initialColumn = params.StartColumn;
  if (!owner && params.Module) owner = GetLiveDialogParent(params.Module);
  auto dialog = new TSqlSelectDialog(owner, params, program);
  // Must come before Construct: the grid takes the menu and buttons from the dialog in its
  // constructor.
  BuildUserCommands(params.UserMenu, params.UserButtons, dialog->UserMenu, dialog->UserButtons, args.userButtons);
  dialog = TFilterSelectDialog::Construct(dialog, args);
  if (!dialog) return TDbEditOutcome::Failed;
  int32_t row = params.Row;
  TUiHold hold(dialog);
  const int code = RunDialog(dialog, &row);
  // The dialog may already be gone after its modal run; freeing it without this check would free
  // it twice.
  if (hold.Alive()) TUiObject::Free(dialog);
  params.Row = row;
  // The grid kept its Enter mode when it closed; programs read it back.
  if (params.Options & kListChooseSwitch) LastEditOnChoice() = KeptListChooseMode() ? 1 : 0;
  return code == IDOK ? TDbEditOutcome::Ok : TDbEditOutcome::Cancel;
}

//--- a table file

namespace {
// Presents a table object as the grid's table. It owns neither pointer, so the object must outlive
// it.
class TSqlEditTable : public TDbEditTable {
 public:
  TSqlEditTable(TModuleBase* module, TSqlObject* object) : module_(module), object_(object) {}
  bool RowCount(int32_t& count) override {
    uint32_t n = 0;
    const bool ok = object_->RecordCount(module_, n);
    count = int32_t(n);
    return ok;
  }
  // The grid counts rows from 0 and the object counts records from 1, so row 0 is record 1.
  bool GoToRow(int32_t row) override { return object_->GoToRecord(module_, row + 1); }
  bool GetField(int32_t n, uint8_t& type, unsigned char* value) override {
    return object_->GetFieldValue(module_, n, type, value);
  }
  bool BeginNew() override { return object_->NewRecord(module_); }
  bool PutField(int32_t n, uint8_t type, const void* value) override { return object_->SetFieldValue(n, type, value); }
  bool Insert() override { return object_->InsertRecord(module_); }
  bool Update() override { return object_->UpdateRecord(module_); }
  bool Delete() override { return object_->DeleteRecord(module_); }
  std::string FileName() override { return object_->TableNameText(); }

 private:
  TModuleBase* module_;
  TSqlObject* object_;
};
}  // namespace

std::unique_ptr<TDbEditTable> NewSqlEditTable(TModuleBase* module, TSqlObject* object) {
  return std::make_unique<TSqlEditTable>(module, object);
}

bool OpenTableFileWindow(TUiObject* owner, const char* fileName) {
  // object and table are held here while params carries bare pointers to them, so both last until
  // the window has closed; table is declared later and goes first.
  auto object = std::make_unique<TSqlObject>(uint8_t(16));
  if (!fileName || !object->OpenFile(nullptr, fileName)) return false;
  std::unique_ptr<TDbEditTable> table = NewSqlEditTable(nullptr, object.get());
  TDbEditWindowParams params;
  params.Object = object.get();
  params.ObjectType = 16;
  params.Table = table.get();
  params.Columns = SqlTableColumns(object.get());
  params.HelpContext = 1152;
  // The later of the two separators ends the folder part, and a missing one is null and loses.
  // "data\old/t.db" is titled "t.db"; a name without separators is used whole.
  const char* slash = std::max(strrchr(fileName, '\\'), strrchr(fileName, '/'));
  params.Title = slash ? slash + 1 : fileName;
  params.Rows = 15;
  params.Options = 0x0F;
  params.Buttons = 0x40;
  TNoDbWindowProgram none;
  // Cancelling still counts as having opened the table; only a window that could not be built
  // gives false.
  const bool ran = RunDbEditWindow(params, none, owner) != TDbEditOutcome::Failed;
  object->CloseTable(nullptr);
  return ran;
}

void InstallDbWindows() {
  SetLastEditColumnSink([](const std::string& text) { SetLastEditColumn(PStr(text).b); });
  // The program object lives on the stack for one modal run, which is enough because
  // RunDbEditWindow returns after the window has closed.
  SetDbEditWindow([](TDbEditWindowParams& params) {
    TDbEditProgram program(params);
    return RunDbEditWindow(params, program);
  });
}
