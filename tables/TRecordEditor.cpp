// The record editor: in place its field objects are the cell values of the
// row that the grid's edit controller edits; in dialog mode they are the
// controls of its record dialog, whose inherited behaviour the editor's
// defaults call. Without a dialog its operations answer neutral values.
#include "tables/TRecordEditor.h"

#include <algorithm>
#include <cstring>
#include "core/Numbers.h"
#include "tables/EditLock.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableFrame.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

void TRecordEditorBase::FreeFields() {
  // Resetting each pointer makes a second call harmless, since deleting null does nothing. That
  // happens when TRecordDialog::Destruct calls DestructFields on an in-place editor and the
  // destructor follows.
  for (TCellValue*& f : Fields) {
    delete f;
    f = nullptr;
  }
}

// Fields are checked in index order up to the first refusal. The answer is 0 when none refuses, 1
// for a plain refusal and 2 for one already shown; only the last records the index in
// FailingField, so it must not be read after a 1.
int TRecordEditorBase::CheckFields(bool report) {
  for (int32_t i = 0; i < kRecordFieldCount; ++i) {
    if (!Fields[i]) continue;
    int32_t answer = Fields[i]->Validate(report);
    if (answer == kValueRefused) return 1;
    if (answer == kValueRefusedShown) {
      FailingField = i;
      return 2;
    }
  }
  return 0;
}

//--- TRecordEditor

TRecordEditor::TRecordEditor(TRecordOwner owner, const char* title, int side, bool newRecord, TTableGrid* table)
    : TableWindow(table), owner_(owner), title_(title ? title : ""), side_(side) {
  NewRecord = newRecord;
}

TRecordEditor::TRecordEditor(TRecordOwner owner, const char* title, int side, bool newRecord, TTableGrid* table,
                             int32_t minEmbeddedRows)
    : TRecordEditor(owner, title, side, newRecord, table) {
  MinEmbeddedRows = minEmbeddedRows;
}

// Freeing the editor frees its dialog (which then leaves the editor alone).
TRecordEditor::~TRecordEditor() {
  // TRecordDialog::Destruct deletes the editor it still holds, and this one is already being
  // destroyed, so both links are cleared before the dialog is freed.
  if (TRecordDialog* dialog = Dialog) {
    Dialog = nullptr;
    dialog->Editor = nullptr;
    TUiObject::Free(dialog);
  }
  // Only an in-place editor, the one with a Controller, owns its fields as cell values. In dialog
  // mode they are controls and must not be deleted here.
  if (Controller) FreeFields();
}

// Exactly one of Controller and Dialog can be set afterwards, and the other methods tell the two
// modes apart by that. True is answered even when the dialog could not be built; the editor then
// has neither, and Execute answers IDCANCEL.
bool TRecordEditor::InitFields() {
  Dialog = nullptr;
  Controller = nullptr;
  InPlaceNew = 0;
  if (IsInPlace()) {
    Controller = owner_.Controller;
    BuildInPlace();  // its answer is not checked: a row without values edits nothing
    return true;
  }
  // The TRecordDialog constructor sets this editor's Dialog, so BuildControls can already add
  // controls through it.
  auto dialog = new TRecordDialog(owner_.Window, title_.c_str(), uint8_t(side_), NewRecord, TableWindow, this);
  dialog->MinEmbeddedRows = MinEmbeddedRows;
  if (!dialog->BuildControls() || dialog->Status != 0) {
    // Without this the freed dialog would delete the editor whose method is still running.
    dialog->Editor = nullptr;
    Dialog = nullptr;
    TUiObject::Free(dialog);
  }
  return true;
}

void TRecordEditor::DestructFields() {
  if (Controller) FreeFields();
}

// A row whose record cannot be loaded is opened as a new one, and InPlaceNew remembers this: the
// next opening skips LoadRecord and prepares a new record at once. If preparing fails as well, the
// flag stays 0 and the opening is refused.
bool TRecordEditor::OpenInPlace() {
  if (InPlaceNew) return PrepareNewRecord() && RefreshControls();
  ModalBegin();
  bool loaded = LoadRecord();
  // The modal state is ended before the result is looked at, so a failed load leaves it balanced.
  ModalEnd();
  if (!loaded) {
    if (!PrepareNewRecord()) return false;
    InPlaceNew = 1;
  }
  return RefreshControls();
}

void TRecordEditor::EndInsert() {
  if (Controller) Controller->ClearInserting();
}

bool TRecordEditor::RefreshControls() {
  if (Dialog) Dialog->BaseRefreshControls();
  return true;
}

// The false without a dialog matters in place: an editor that does not override LoadRecord makes
// OpenInPlace fall through to PrepareNewRecord, whose default is false too, and the opening fails.
bool TRecordEditor::LoadRecord() { return Dialog ? Dialog->BaseLoadRecord() : false; }
bool TRecordEditor::PrepareNewRecord() { return Dialog ? Dialog->BasePrepareNewRecord() : false; }
bool TRecordEditor::StoreRecord() { return Dialog ? Dialog->BaseStoreRecord() : false; }
bool TRecordEditor::QueryClose() { return Dialog ? Dialog->BaseQueryClose() : true; }

bool TRecordEditor::AfterShow() {
  if (Dialog) Dialog->BaseAfterShow();
  return true;
}

bool TRecordEditor::AddStdButtons(uint32_t flags) { return Dialog ? Dialog->BaseAddStdButtons(flags) : false; }

bool TRecordEditor::HandleButton(unsigned command) {
  if (Dialog) Dialog->BaseHandleButton(int(command));
  return true;
}

void TRecordEditor::EndModal(int code) {
  if (Dialog) Dialog->BaseEndModal(code);
}

void TRecordEditor::Move(int direction) {
  if (Dialog) Dialog->BaseMove(direction);
}

bool TRecordEditor::CanMove(bool forward) { return Dialog ? Dialog->BaseCanMove(forward) : true; }

// In place every field counts as changed. In a dialog the answer comes from TakeModified, and a
// null field or one that is not an input line counts as unchanged.
bool TRecordEditor::FieldChanged(void* inputField) {
  if (!Dialog) return true;
  auto input = dynamic_cast<TUiInputLine*>(DialogField(inputField));
  return input && input->TakeModified();
}

// The same buffer serves both modes: the dialog distributes it to its controls, the edit
// controller to the cell values. With neither, the call does nothing.
void TRecordEditor::LoadFromBuffer(void* buffer) {
  if (Dialog) Dialog->BaseLoadFromBuffer(buffer);
  else if (Controller) Controller->LoadValues(buffer);
}

void TRecordEditor::StoreToBuffer(void* buffer) {
  if (Dialog) Dialog->BaseStoreToBuffer(buffer);
  else if (Controller) Controller->StoreValues(buffer);
}

void TRecordEditor::GetCaption(bool newRecord, std::string& text) {
  // Clearing first means an empty text, which keeps the dialog's caption, unless the base
  // operation fills it.
  text.clear();
  if (Dialog) Dialog->BaseGetCaption(newRecord, text);
}

int TRecordEditor::Execute(void* buffer) { return Dialog ? RunDialog(Dialog, buffer) : IDCANCEL; }

bool TRecordEditor::ExecuteAndFree(void* buffer) {
  // The editor is gone after this call in either branch, so the caller must not use it again; it
  // must also have been allocated with new.
  if (!Dialog) {
    delete this;
    return false;
  }
  return RunDialogAndFree(Dialog, buffer);  // the dialog frees this editor
}

// The dialog's flag is preferred because loading and moving change it, while the editor's
// NewRecord keeps the value given at construction.
bool TRecordEditor::IsNewRecord() const { return Dialog ? Dialog->IsNewRecord() : NewRecord != 0; }

void TRecordEditor::SetHelpContext(uint16_t context) {
  if (Dialog) Dialog->HelpContext = context;
}

TCellValue* TRecordEditor::InPlaceField(void* field) {
  // The field must have become a void pointer from a TCellValue pointer, since the cast back
  // checks nothing. In dialog mode Controller is null, so the answer is null.
  return Controller ? static_cast<TCellValue*>(field) : nullptr;
}

// Fields of a dialog are its controls, all window objects.
TUiObject* TRecordEditor::DialogField(void* field) {
  // The dynamic_casts in the callers then sort out the kind of control; they yield null for a null
  // pointer or another class, so a field of the wrong kind is ignored.
  return Dialog && field ? static_cast<TUiObject*>(field) : nullptr;
}

// Controller is used unchecked, so callers must first have got their value from InPlaceField,
// which answers null without one.
void TRecordEditor::RewriteCellText(TCellValue* value, const std::string& text) {
  Controller->SetCellLine(text, value->Column, value->Line, false, false);
  Controller->SetTextsChanged(true);
}

// A dialog control is just switched. In place the cell value keeps the flag, and its text may have
// to change with it.
void TRecordEditor::EnableField(void* field, bool enable) {
  if (TUiObject* control = DialogField(field)) {
    Dialog->EnableControl(dynamic_cast<TUiWindow*>(control), enable);
    return;
  }
  TCellValue* v = InPlaceField(field);
  if (!v) return;
  bool changed = v->Enabled != uint8_t(enable);
  v->Enabled = enable;
  std::string line = Controller->GetCellLine(v->Column, v->Line < 0 ? 0 : v->Line);
  // True in two cases: enabling a cell whose line is empty, and disabling one that still shows
  // text. Disabling a cell with "12" compares false with false and blanks it; enabling it compares
  // true with false and leaves the text.
  if (enable == line.empty()) {
    Controller->SetCellLine("", v->Column, v->Line, false, false);
    changed = true;
  }
  if (changed) Controller->SetTextsChanged(true);
}

void TRecordEditor::EnableCommand(unsigned command, bool enable) {
  if (Dialog) Dialog->EnableButton(int(command), enable);
}

void TRecordEditor::EnableItems(void* field, uint16_t mask, bool enable) {
  if (auto group = dynamic_cast<TUiChoiceGroup*>(DialogField(field))) {
    group->EnableItems(mask, enable);
    return;
  }
  // Only choice values have entries to switch, so the kind must be checked before the static_cast.
  TCellValue* v = InPlaceField(field);
  if (v && v->GetKind() == kCellValueChoice) static_cast<TChoiceCellValue*>(v)->EnableEntries(mask, enable);
}

uint16_t TRecordEditor::EnabledItems(void* field) {
  if (Dialog) {
    auto group = dynamic_cast<TUiChoiceGroup*>(DialogField(field));
    return group ? group->EnabledItems() : 0;
  }
  TCellValue* v = InPlaceField(field);
  return v && v->GetKind() == kCellValueChoice ? static_cast<TChoiceCellValue*>(v)->EnabledMask : 0;
}

// value8 points to eight raw bytes whose meaning depends on the field: a double for a number, a
// Kopecks for money. In place both the stored value and the cell's text are rewritten, so they
// stay in step; other kinds are left alone.
void TRecordEditor::PutNumber(void* field, const void* value8, int decimals) {
  if (!value8) return;
  if (Dialog) {
    if (auto input = dynamic_cast<TUiInputLine*>(DialogField(field))) input->SetData(value8);
    return;
  }
  TCellValue* v = InPlaceField(field);
  if (!v) return;
  PStr text;
  if (v->GetKind() == kCellValueNumber) {
    double x;
    // Copying the bytes avoids any demand on the alignment or declared type of the caller's
    // pointer.
    memcpy(&x, value8, 8);
    static_cast<TNumberCellValue*>(v)->Value = x;
    FormatNumber(255, decimals, decimals, text, false, 0, x);
  } else if (v->GetKind() == kCellValueMoney) {
    Kopecks k;
    memcpy(&k, value8, 8);
    static_cast<TMoneyCellValue*>(v)->Value = k;
    FormatNumber(255, decimals, decimals, text, false, 0, KopecksToAmount(k));
  } else {
    return;
  }
  RewriteCellText(v, std::string(text.View()));
}

// The counterpart of PutNumber: eight bytes are copied out in the field's own type, so the caller
// must supply a matching variable. A field of another kind leaves it untouched, so it should be
// initialised beforehand.
void TRecordEditor::GetNumber(void* field, void* value8) {
  if (!value8) return;
  if (Dialog) {
    if (auto input = dynamic_cast<TUiInputLine*>(DialogField(field))) input->GetData(value8);
    return;
  }
  TCellValue* v = InPlaceField(field);
  if (!v) return;
  if (v->GetKind() == kCellValueNumber) memcpy(value8, &static_cast<TNumberCellValue*>(v)->Value, 8);
  if (v->GetKind() == kCellValueMoney) memcpy(value8, &static_cast<TMoneyCellValue*>(v)->Value, 8);
}

// The 16-bit value of a value kept in two bytes (a choice, a date).
void TRecordEditor::GetWord(void* field, uint16_t& value) {
  if (Dialog) {
    if (auto group = dynamic_cast<TUiChoiceGroup*>(DialogField(field))) value = group->GetData();
    return;
  }
  TCellValue* v = InPlaceField(field);
  // GetValue writes as many bytes as the value holds, so anything but a two-byte value would not
  // fit the caller's uint16_t.
  if (v && v->GetSize() == 2) v->GetValue(&value);
}

void TRecordEditor::SetCheck(void* field, uint16_t state) {
  if (Dialog) {
    if (auto box = dynamic_cast<TUiCheckBox*>(DialogField(field))) box->SetCheck(state);
    return;
  }
  TCellValue* v = InPlaceField(field);
  // In place a check box is a choice value, and its two-byte state is written as the whole choice.
  if (v && v->GetKind() == kCellValueChoice) v->SetValue(&state);
}

void TRecordEditor::GetCheck(void* field, uint16_t& state) {
  if (Dialog) {
    if (auto box = dynamic_cast<TUiCheckBox*>(DialogField(field))) state = uint16_t(box->GetCheck());
    return;
  }
  GetWord(field, state);
}

void TRecordEditor::SetValueText(void* field, const std::string& text) {
  if (Dialog) {
    PStr t(text);
    if (auto box = dynamic_cast<TUiValueBox*>(DialogField(field))) box->SetText(t.b);
    return;
  }
  TCellValue* v = InPlaceField(field);
  // SetValue is handed a PStr here, so only the text and account kinds may receive it.
  if (!v || (v->GetKind() != kCellValueText && v->GetKind() != kCellValueAccount)) return;
  PStr t(text);
  v->SetValue(t);
}

// In place DialogField answers null, so the result is false there even if the cell is blank.
bool TRecordEditor::IsFieldEmpty(void* field) {
  auto input = dynamic_cast<TUiInputLine*>(DialogField(field));
  return input && input->IsEmpty();
}

bool TRecordEditor::AddControl(TUiWindow* control, const char* label) {
  return Dialog && Dialog->AddControl(control, label);
}

bool TRecordEditor::AddControlEx(TUiWindow* control, const char* label, bool labelAtLeft, int offset, bool grow) {
  return Dialog && Dialog->AddControlEx(control, label, labelAtLeft, offset, grow);
}

bool TRecordEditor::AddButton(const char* caption, unsigned command, uint32_t flags) {
  // Without a dialog this counts as success, unlike AddControl, so building code that checks the
  // answer does not fail over a button in place.
  return !Dialog || Dialog->AddButton(caption, uint16_t(command), flags) != nullptr;
}

void TRecordEditor::CharSize(int32_t& width, int32_t& height) {
  width = height = 0;
  if (Dialog) Dialog->CharSize(width, height);
}

RECT TRecordEditor::CellRect(int column, int row, int widthChars, int heightLines) {
  return Dialog ? Dialog->CellRect(column, row, widthChars, heightLines, false) : RECT{};
}

void TRecordEditor::DisableEnterAdvance() {
  if (Dialog) Dialog->DisableEnterAdvance();
}

// Differs from StoreRecord only without a dialog, where it answers true instead of false.
bool TRecordEditor::DefaultStoreRecord() { return Dialog ? Dialog->BaseStoreRecord() : true; }

void TRecordEditor::PlaceEmbedded(TTableFrame* control, int column, const char* label, int row) {
  if (!Dialog) return;
  EmbeddedControl = control;
  // At least five rows are requested: MinEmbeddedRows 0 gives 5, and 12 gives 12.
  Dialog->PlaceEmbedded(control, column, std::max<int32_t>(5, MinEmbeddedRows), label, row);
}

bool TRecordEditor::TableInDialog() {
  TTableGrid* table = Dialog ? Dialog->Table : TableWindow;
  return table && table->IsValid() && table->IsEmbedded();
}

void TRecordEditor::Repaint() {
  if (Dialog) Dialog->RefreshTable();
  else if (TableInDialog()) TableWindow->Refresh();
}

//--- TRowRecordEditor

bool TRowRecordEditor::OpenInPlace() {
  // Once a load has failed and a new record was prepared, later openings go straight to
  // PrepareNewRecord. The flag is this class's own inPlaceNew_, so the InPlaceNew reset in
  // InitFields does not affect it.
  if (inPlaceNew_) return PrepareNewRecord() && RefreshControls();
  if (!LoadRecord()) {
    if (!PrepareNewRecord()) return false;
    inPlaceNew_ = 1;
  }
  return RefreshControls();
}
