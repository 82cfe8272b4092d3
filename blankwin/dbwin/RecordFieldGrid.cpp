// The record dialog of a program's database window: one record as a grid of
// fields (caption, value), each value typed in place with the editor of its
// type, and the field handlers that check or supply a value while the
// language's РЕД_ПОЛЕ and УСТ_РЕД_ПОЛЕ reach the record through the grid.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "blankwin/dbwin/DbWindows.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"

using trw::UiText;

namespace {

// The tag means different things by row: GetRowCells puts a column's width and flags into it for
// the header, and flags alone for a field's row.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

// Only the given name is raised to upper case. The column's name is compared as it is, so it
// matches only when it is already stored in upper case. A null column matches nothing.
bool SameName(const TDbEditColumn* column, const unsigned char* name) {
  PStr given;
  PStrUpper(name, given);
  return column && column->Name == std::string(given.View());
}

// The editor's value of the field's type.
TCellValue* NewFieldCellValue(const TDbEditColumn* field, bool handler) {
  TCellValue* v = nullptr;
  switch (field->Type) {
    case kTypeNumber: {
      constexpr double kInf = std::numeric_limits<double>::infinity();
      v = new TNumberCellValue(1, -1, 20, 255, -kInf, kInf, 0, 0);
      break;
    }
    case kTypeString: {
      // One line: Enter stores the value, a field never takes a line break.
      v = new TTextCellValue(1, -1, field->Length == 0 || field->Length > 254 ? 254 : field->Length, handler);
      break;
    }
    case kTypeDate: v = new TDateCellValue(1, -1); break;
    case kTypeTime: v = new TTimeCellValue(1, -1); break;
    case kTypeLogical: {
      // The order of the two entries is a rule: yes is entry 0 and no is entry 1, and PutCellValue
      // and TakeCellValue convert by these numbers.
      auto c = new TChoiceCellValue(1, -1, 2, true);
      PStr yes(UiText(14001)), no(UiText(14000));
      c->AddChoice(yes.b, yes.b);
      c->AddChoice(no.b, no.b);
      v = c;
      break;
    }
    // A field of another type gets no editor: BuildInPlace then answers false and
    // BuildRecordEditor leaves RecordEditor null.
    default: return nullptr;
  }
  v->ActionOnEntry = (field->Flags & kDbColHandlerAtStart) ? 1 : 0;
  v->ReadOnly = (field->Flags & kDbColHandlerOnly) ? 1 : 0;
  v->RekvOrOpr = handler ? 1 : 0;  // the button runs the field's handler
  return v;
}

// Language value (256-byte buffer) to the cell value and back.
void PutCellValue(TCellValue* cell, const unsigned char* value, uint8_t type) {
  switch (type) {
    case kTypeNumber: {
      // The language keeps numbers in extended format while the cell takes a double, so the value
      // is converted here and converted back in TakeCellValue.
      double d = double(trw::ExtendedFromBytes(value));
      cell->SetValue(&d);
      break;
    }
    case kTypeLogical: {
      // True selects entry 0 and false entry 1, the reverse of the usual numbering, because yes
      // was added to the choice first.
      uint16_t entry = value[0] ? 0 : 1;
      cell->SetValue(&entry);
      break;
    }
    default: cell->SetValue(value); break;
  }
}

// The inverse of PutCellValue. The buffer must have room for the longest string, 255 characters
// and the length byte; the callers here give it 256 bytes.
void TakeCellValue(TCellValue* cell, unsigned char* value, uint8_t type) {
  switch (type) {
    case kTypeNumber: {
      double d = 0;
      cell->GetValue(&d);
      trw::ExtendedToBytes(d, value);
      break;
    }
    case kTypeLogical: {
      uint16_t entry = 0;
      cell->GetValue(&entry);
      value[0] = entry == 0 ? 1 : 0;
      break;
    }
    case kTypeString: {
      PStr text;
      cell->GetValue(text.b);
      // The length byte travels with the text: a value of 3 characters copies 4 bytes.
      memcpy(value, text.b, size_t(text.b[0]) + 1);
      break;
    }
    default: cell->GetValue(value); break;
  }
}

// The one value of the edited row: the field of the grid's current row.
class TFieldRowEditor : public TRowRecordEditor {
 public:
  TRecordFieldEditor* Editor;
  // Set once by BuildInPlace. Loading and storing go by this field, not by the grid's row at that
  // moment, so a value returns to the field it came from.
  const TDbEditColumn* Field = nullptr;

  explicit TFieldRowEditor(TRecordFieldEditor* editor) : TRowRecordEditor(editor, false, nullptr), Editor(editor) {}

  bool BuildInPlace() override {
    TRecordFieldGrid* grid = Editor->FieldGrid;
    Field = grid->FieldAt(grid->CurrentRow);
    if (!Field) return false;
    // This Fields is the editor's own array of cell values, not the grid's list of columns. One
    // row edits one value, so only the first entry is used.
    Fields[0] = NewFieldCellValue(Field, Field->HasHandler);
    return Fields[0] != nullptr;
  }
  bool LoadRecord() override {
    unsigned char value[256] = {};
    // A value that cannot be read leaves the cell as it was created, and the editor opens all the
    // same.
    if (Field && Editor->FieldGrid->GetFieldValue(Field, value)) PutCellValue(Fields[0], value, Field->Type);
    return true;
  }
  // The grid's record already holds the starting values of a new record, so both cases load alike.
  bool PrepareNewRecord() override { return LoadRecord(); }
  bool StoreRecord() override {
    if (!Field) return true;
    unsigned char value[256] = {};
    TakeCellValue(Fields[0], value, Field->Type);
    // This changes only the record in memory. The table is written later, by the dialog's
    // StoreRecord.
    Editor->FieldGrid->SetFieldValue(Field, value);
    return true;
  }
};

}  // namespace

//--- TRecordFieldEditor

TRecordFieldEditor::TRecordFieldEditor(TRecordFieldGrid* grid) : TEditController(grid), FieldGrid(grid) {
  Options |= 0x220 | 0x1C00;
}

// The cell editor depends on the type of the current row's field, so the old one is thrown away
// and another built. RecordEditor is cleared first, so that a failed build leaves null and not a
// deleted object.
void TRecordFieldEditor::BuildRecordEditor() {
  delete RecordEditor;
  RecordEditor = nullptr;
  auto editor = NewObj<TFieldRowEditor>(this);
  if (editor && editor->OpenInPlace()) RecordEditor = editor;
  else delete editor;
}

int TRecordFieldEditor::CanEditCell(int32_t row, int32_t column, int32_t& subLine, bool nearest) {
  const int answer = TEditController::CanEditCell(row, column, subLine, nearest);
  if (answer != 0) return answer;
  // A refusal by the base class stands. Only a cell it would allow is checked further, and a
  // read-only field then answers 2.
  return FieldGrid->IsFieldReadOnly(FieldGrid->FieldAt(row)) ? 2 : 0;
}

int32_t TRecordFieldEditor::RowStep(int32_t row) { return FieldGrid->NextFieldStep(row); }

bool TRecordFieldEditor::RunFieldHandler(void* value, uint8_t type) {
  const TDbEditColumn* field = FieldGrid->CurrentField();
  if (!field || !field->HasHandler) return false;
  // While the handler runs, ReadField gives this uncommitted value for the current field instead
  // of the one in the record.
  PendingValue = value;
  PendingType = type;
  bool ran = false, answer = false;
  {
    TDbHandlerContext context(FieldGrid->List, FieldGrid->Record);
    SetTopFieldGrid(FieldGrid);
    // The handler may close the dialog, and the grid owns this editor. The hold tells whether the
    // grid is still there before any member is used again.
    TUiHold hold(FieldGrid);
    ran = FieldGrid->List->Program.CallFieldHandler(*field, type, value, answer);
    if (!hold.Alive()) return false;
    SetTopFieldGrid(nullptr);
  }
  bool result = ran;
  // The handler stored its own field: the stored value is the one to show.
  if ((!ran || !answer) && PendingValue == nullptr) {
    unsigned char stored[256] = {};
    if (FieldGrid->GetFieldValue(field, stored)) CopyTypedData(value, stored, type);
    result = true;
  }
  PendingValue = nullptr;
  PendingType = 0;
  // The row counts as changed even when the user typed nothing, since the new value came from the
  // handler.
  if (result) SetRowChanged(true);
  return result;
}

// The handler works on a copy, and the caller's text changes only on success. PickDate and
// PickNumber keep the same rule.
bool TRecordFieldEditor::PickText(HWND, std::string& text) {
  PStr value(text);
  if (!RunFieldHandler(value.b, kTypeString)) return false;
  text = std::string(value.View());
  return true;
}

bool TRecordFieldEditor::PickDate(HWND, DayNum& date) {
  // The date is moved through a full-size value buffer because the handler gets an untyped pointer
  // to a language value.
  unsigned char value[256] = {};
  memcpy(value, &date, sizeof date);
  if (!RunFieldHandler(value, kTypeDate)) return false;
  memcpy(&date, value, sizeof date);
  return true;
}

bool TRecordFieldEditor::PickNumber(HWND, double& number) {
  unsigned char value[256] = {};
  trw::ExtendedToBytes(number, value);
  if (!RunFieldHandler(value, kTypeNumber)) return false;
  number = double(trw::ExtendedFromBytes(value));
  return true;
}

//--- TRecordFieldGrid

TRecordFieldGrid::TRecordFieldGrid(TUiObject* parent, TSqlListGrid* list, TSqlRecordDialog* dialog)
    : TColumnListGrid(parent, 0x19, nullptr, nullptr, nullptr), Fields(list->Fields), List(list), Dialog(dialog) {
  const TDbEditSizes& sizes = list->Params.Sizes;
  // A width outside 1 to 255 leaves the default: 0 or 300 keeps 15 for the names, while 40 is
  // taken. GetRowCells combines the width with cell flags in one number.
  if (sizes.NameWidth >= 1 && sizes.NameWidth <= 255) NameWidth = sizes.NameWidth;
  if (sizes.ValueWidth >= 1 && sizes.ValueWidth <= 255) ValueWidth = sizes.ValueWidth;
  HelpContext = 1153;
  Controller = std::make_unique<TRecordFieldEditor>(this);
}

void TRecordFieldGrid::Destruct() {
  delete Record;
  Record = nullptr;
  TColumnListGrid::Destruct();
}

// Takes ownership, so the record must not be the one already held, which is deleted here. The
// editor is cancelled first because its value belongs to the old record, and a field selected for
// that record is forgotten.
void TRecordFieldGrid::TakeRecord(TNamedValueList* record) {
  if (Controller) Controller->Cancel();
  delete Record;
  Record = record;
  Selected = nullptr;
}

// The result points into the list grid's vector of columns and is good only while that vector is
// not resized. The header row and rows past the end give null.
const TDbEditColumn* TRecordFieldGrid::FieldAt(int32_t row) {
  return row >= 0 && row < int32_t(Fields.size()) ? &Fields[size_t(row)] : nullptr;
}

const TDbEditColumn* TRecordFieldGrid::FindField(const unsigned char* upperName) {
  for (const TDbEditColumn& c : Fields)
    if (SameName(&c, upperName)) return &c;
  return nullptr;
}

// A null field is read-only only when the whole grid is.
bool TRecordFieldGrid::IsFieldReadOnly(const TDbEditColumn* field) {
  return ReadOnly || (field && (field->Flags & kDbColNewOnly) && !Dialog->IsNewRecord());
}

bool TRecordFieldGrid::IsCommandEnabled(unsigned command) {
  if (command == CmdEditRow) {
    const TDbEditColumn* field = CurrentField();
    return TColumnListGrid::IsCommandEnabled(command) && !ReadOnly && field && !(field->Flags & kDbColNewOnly);
  }
  return TColumnListGrid::IsCommandEnabled(command);
}

TTaggedStrNode* TRecordFieldGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    // The header row sets the column widths; the rows below carry only alignment and colour. The
    // value column takes the stretch flag.
    Add(chain, UiText(14747), uint32_t(NameWidth) | kCellCentre);
    Add(chain, UiText(14748), uint32_t(ValueWidth) | kCellCentre | kCellStretch);
    return chain;
  }
  const TDbEditColumn* field = FieldAt(row);
  if (!field) return chain;
  std::string caption = DbColumnCaption(*field);
  // Each break character becomes its own space, so a caption broken by CR and LF shows two spaces
  // there.
  std::replace(caption.begin(), caption.end(), '\r', ' ');
  std::replace(caption.begin(), caption.end(), '\n', ' ');
  Add(chain, caption, 0);
  unsigned char value[256] = {};
  bool right = false;
  std::string text = GetFieldValue(field, value) ? DbValueText(*field, value, field->Type, right) : std::string();
  Add(chain, text, (right ? kCellRight : 0) | (IsFieldReadOnly(field) ? kCellGrey : 0));
  return chain;
}

void TRecordFieldGrid::EditRow(bool) {
  const TDbEditColumn* field = CurrentField();
  if (!Controller || ReadOnly || !field || IsFieldReadOnly(field)) return;
  // Column 1 is the value; column 0, the caption, is never opened from here.
  Controller->BeginEdit(1, -1, false, false);
}

// The value is asked for in the column's type. The buffer must hold any language value, up to 256
// bytes for a string. False means that there is no record, no such name in it, or no reading in
// that type.
bool TRecordFieldGrid::GetFieldValue(const TDbEditColumn* field, void* value) {
  int32_t at;
  if (!field || !Record || !Record->FindByName(PStr(field->Name).b, at)) return false;
  uint8_t type = field->Type;
  return static_cast<TTypedValue*>(Record->At(at))->GetValue(value, type);
}

bool TRecordFieldGrid::SetFieldValue(const TDbEditColumn* field, const void* value) {
  int32_t at;
  if (!field || !Record || !Record->FindByName(PStr(field->Name).b, at)) return false;
  if (!static_cast<TTypedValue*>(Record->At(at))->Assign(value, field->Type)) return false;
  // The shown cells are kept between paintings, so they are dropped before the repaint; otherwise
  // the old text would be drawn again. Before the window exists, dropping them is enough.
  ForgetRowCells();
  if (Window) InvalidateRect(Window, nullptr, FALSE);
  return true;
}

// Searches the record itself and not the columns, so the caller's type is passed on to the value,
// and a value still pending in the editor is not seen.
bool TRecordFieldGrid::GetValueByName(const unsigned char* name, void* value, uint8_t& type) {
  int32_t at;
  return Record && Record->FindByName(name, at) && static_cast<TTypedValue*>(Record->At(at))->GetValue(value, type);
}

bool TRecordFieldGrid::SetValueByName(const unsigned char* name, const void* value, uint8_t type) {
  int32_t at;
  return Record && Record->FindByName(name, at) && static_cast<TTypedValue*>(Record->At(at))->Assign(value, type);
}

// The choice waits for the next NextFieldStep. An unknown name leaves an earlier choice in place.
bool TRecordFieldGrid::SelectField(const unsigned char* name) {
  const TDbEditColumn* field = FindField(name);
  if (field) Selected = field;
  return field != nullptr;
}

// Gives a distance, not a row: from row 2 a selected field in row 5 gives 3, and one in row 0
// gives -2. The selection serves once; without one the step is 1, to the next field.
int32_t TRecordFieldGrid::NextFieldStep(int32_t current) {
  if (!Selected) return 1;
  int32_t step = 1;
  for (int32_t i = 0; i < int32_t(Fields.size()); ++i)
    if (FieldAt(i) == Selected) step = i - current;
  Selected = nullptr;
  return step;
}

void TRecordFieldGrid::CurrentFieldName(PStr& name) {
  const TDbEditColumn* field = CurrentField();
  name = field ? PStr(field->Name) : PStr();
}

bool TRecordFieldGrid::FieldType(const unsigned char* name, uint8_t& type) {
  const TDbEditColumn* field = FindField(name);
  if (field) type = field->Type;
  return field != nullptr;
}

bool TRecordFieldGrid::ReadField(const unsigned char* name, void* value, uint8_t& type) {
  const TDbEditColumn* field = FindField(name);
  if (!field) return false;
  TRecordFieldEditor* editor = Editor();
  if (editor && editor->PendingValue && field == CurrentField()) {
    // Type 0 accepts whatever the pending value is; any other type must match it, as nothing is
    // converted.
    if (type != 0 && type != editor->PendingType) return false;
    CopyTypedData(value, editor->PendingValue, editor->PendingType);
    type = editor->PendingType;
    return true;
  }
  if (!GetFieldValue(field, value)) return false;
  type = field->Type;
  return true;
}

// Withdraws the pending value: ReadField then answers from the record, and RunFieldHandler sees
// the null when the handler returns.
void TRecordFieldGrid::EndEditing() {
  if (TRecordFieldEditor* editor = Editor()) {
    editor->PendingValue = nullptr;
    editor->PendingType = 0;
  }
}

bool TRecordFieldGrid::WriteField(const unsigned char* name, const void* value, uint8_t type) {
  const TDbEditColumn* field = FindField(name);
  // The type must be exactly the field's; a number is not turned into text for a string field.
  if (!field || type != field->Type) return false;
  if (!SetFieldValue(field, value)) return false;
  UpdateRowCount();
  return true;
}

//--- the record frame and dialog

TSqlRecordFrame::TSqlRecordFrame(TSqlRecordDialog* dialog) : TTableFrame(dialog), dialog_(dialog) {}

TTableGrid* TSqlRecordFrame::CreateGrid(void*) {
  // The dialog keeps this pointer to reach the record, and PrepareNewRecord, LoadRecord and
  // StoreRecord all fail while it is null.
  dialog_->Fields = new TRecordFieldGrid(this, dialog_->List, dialog_);
  return dialog_->Fields;
}

namespace {
std::string RecordTitle(int mode) {
  const std::string choice = UiText(14750);
  if (mode == 1) return UiText(14749) + " " + choice;
  if (mode == 2) return UiText(15321) + " " + choice;
  return choice;
}
}  // namespace

// Modes 1 and 2 both open as a new record. The number of field rows is 10 when none is given and
// is held to 1 to 50: 0 gives 10, 7 stays 7, 80 gives 50.
TSqlRecordDialog::TSqlRecordDialog(TUiObject* owner, TSqlListGrid* list, int mode, TNamedValueList* pasted)
    : TTableRecordDialog(owner, RecordTitle(mode).c_str(), 1, mode != 0, list,
                         std::clamp<int32_t>(list->Params.Sizes.FieldRows > 0 ? list->Params.Sizes.FieldRows : 10, 1, 50)),
      List(list),
      Pasted(pasted),
      TableRows(MinEmbeddedRows) {
  HelpContext = 1153;
}

void TSqlRecordDialog::Destruct() {
  // Pasted values are still here only if PrepareNewRecord never handed them to the grid.
  delete Pasted;
  Pasted = nullptr;
  TTableRecordDialog::Destruct();
}

bool TSqlRecordDialog::BuildRecordControls() {
  TSqlRecordFrame* frame = TTableFrame::Construct(new TSqlRecordFrame(this), nullptr);
  if (!frame) return false;
  PlaceEmbedded(frame, 1, TableRows, nullptr, 1);
  return AddStdButtons(0x140);
}

void TSqlRecordDialog::ShowHelp() {
  if (List && List->Dialog) List->Dialog->ShowHelp();
}

bool TSqlRecordDialog::PrepareNewRecord() {
  if (!Fields || !List->Table) return false;
  TNamedValueList* record = Pasted ? Pasted : List->NewRecordValues();
  // The grid owns the record from the next line on. Clearing the pointer keeps Destruct from
  // deleting it a second time, and a further new record starts from empty values.
  Pasted = nullptr;
  Fields->TakeRecord(record);
  TUiHold hold(this);
  // The grid must hold the record before the handler runs, since the handler reaches fields
  // through it. A refusal does not close the dialog but makes the record read-only.
  const bool allowed = List->CallRecordHandler(kDbhOpenNew, record);
  if (!hold.Alive()) return false;
  Fields->ReadOnly = allowed ? 0 : 1;
  ReadOnly = Fields->ReadOnly;
  Fields->MoveTo(0, 0);
  Fields->Refresh();
  return true;
}

bool TSqlRecordDialog::LoadRecord() {
  if (!Fields || !List->Table) return false;
  // The list's current row decides which record is read, and the same row is written back by
  // StoreRecord.
  TNamedValueList* record = List->ReadRecordAt(List->CurrentRow);
  if (!record) {
    List->ShowErrors();
    return false;
  }
  Fields->TakeRecord(record);
  TUiHold hold(this);
  const bool allowed = List->CallRecordHandler(kDbhOpenExisting, record);
  // The handler may have destroyed the dialog, so nothing of it is touched before this check.
  if (!hold.Alive()) return false;
  Fields->ReadOnly = allowed ? 0 : 1;
  ReadOnly = Fields->ReadOnly;
  Fields->Refresh();
  return true;
}

bool TSqlRecordDialog::StoreRecord() {
  if (!Fields || !Fields->Record) return false;
  // A read-only record has nothing to write and counts as stored, so no handler is called for it.
  if (Fields->ReadOnly) return true;
  // A value still in its editor is part of the record.
  if (Fields->Controller && !Fields->Controller->IsIdle() && !Fields->Controller->Post(false, true)) return false;
  TUiHold hold(this);
  const bool isNew = IsNewRecord();
  // The handler runs after the open editor is posted, so it sees the final values, and before the
  // table is written, so it can still change or refuse them. After a refusal the fields are
  // redrawn, if the dialog is still alive, and the record stays in it.
  if (!List->CallRecordHandler(isNew ? kDbhBeforeAdd : kDbhBeforeChange, Fields->Record) || !hold.Alive()) {
    if (hold.Alive()) Fields->Refresh();
    return false;
  }
  // On failure the record also remains in the grid, so the user's values are not lost when the
  // errors are shown.
  const bool stored = isNew ? List->InsertValues(Fields->Record) : List->UpdateValuesAt(List->CurrentRow, Fields->Record);
  if (!stored) {
    List->ShowErrors();
    return false;
  }
  return true;
}
