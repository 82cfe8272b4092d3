// The record editor in place: its field objects are the cell values of the
// row that the grid's edit controller edits. The dialog mode goes through the
// record dialog; without one its operations answer neutral values.
#include "tables/TRecordEditor.h"

#include <cstring>
#include "core/Numbers.h"
#include "tables/EditLock.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "tables/TTableGrid.h"

void TRecordEditorBase::FreeFields() {
  for (TCellValue*& f : Fields) {
    delete f;
    f = nullptr;
  }
}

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

TRecordEditor::~TRecordEditor() {
  if (Controller) FreeFields();
}

bool TRecordEditor::InitFields() {
  Dialog = nullptr;
  Controller = nullptr;
  InPlaceNew = 0;
  if (IsInPlace()) {
    Controller = owner_.Controller;
    BuildInPlace();  // its answer is not checked: a row without values edits nothing
  }
  return true;
}

bool TRecordEditor::OpenInPlace() {
  if (InPlaceNew) return PrepareNewRecord() && RefreshControls();
  ModalBegin();
  bool loaded = LoadRecord();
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

bool TRecordEditor::RefreshControls() { return true; }

void TRecordEditor::LoadFromBuffer(void* buffer) {
  if (Controller) Controller->LoadValues(buffer);
}

void TRecordEditor::StoreToBuffer(void* buffer) {
  if (Controller) Controller->StoreValues(buffer);
}

TCellValue* TRecordEditor::InPlaceField(void* field) {
  return Controller ? static_cast<TCellValue*>(field) : nullptr;
}

void TRecordEditor::RewriteCellText(TCellValue* value, const std::string& text) {
  Controller->SetCellLine(text, value->Column, value->Line, false, false);
  Controller->SetTextsChanged(true);
}

void TRecordEditor::EnableField(void* field, bool enable) {
  TCellValue* v = InPlaceField(field);
  if (!v) return;
  bool changed = v->Enabled != uint8_t(enable);
  v->Enabled = enable;
  std::string line = Controller->GetCellLine(v->Column, v->Line < 0 ? 0 : v->Line);
  if (enable == line.empty()) {
    Controller->SetCellLine("", v->Column, v->Line, false, false);
    changed = true;
  }
  if (changed) Controller->SetTextsChanged(true);
}

void TRecordEditor::EnableItems(void* field, uint16_t mask, bool enable) {
  TCellValue* v = InPlaceField(field);
  if (v && v->GetKind() == kCellValueChoice) static_cast<TChoiceCellValue*>(v)->EnableEntries(mask, enable);
}

uint16_t TRecordEditor::EnabledItems(void* field) {
  TCellValue* v = InPlaceField(field);
  return v && v->GetKind() == kCellValueChoice ? static_cast<TChoiceCellValue*>(v)->EnabledMask : 0;
}

void TRecordEditor::PutNumber(void* field, const void* value8, int decimals) {
  TCellValue* v = InPlaceField(field);
  if (!v || !value8) return;
  PStr text;
  if (v->GetKind() == kCellValueNumber) {
    double x;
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

void TRecordEditor::GetNumber(void* field, void* value8) {
  TCellValue* v = InPlaceField(field);
  if (!v || !value8) return;
  if (v->GetKind() == kCellValueNumber) memcpy(value8, &static_cast<TNumberCellValue*>(v)->Value, 8);
  if (v->GetKind() == kCellValueMoney) memcpy(value8, &static_cast<TMoneyCellValue*>(v)->Value, 8);
}

// The 16-bit value of a value kept in two bytes (a choice, a date).
void TRecordEditor::GetWord(void* field, uint16_t& value) {
  TCellValue* v = InPlaceField(field);
  if (v && v->GetSize() == 2) v->GetValue(&value);
}

void TRecordEditor::SetCheck(void* field, uint16_t state) {
  TCellValue* v = InPlaceField(field);
  if (v && v->GetKind() == kCellValueChoice) v->SetValue(&state);
}

void TRecordEditor::GetCheck(void* field, uint16_t& state) { GetWord(field, state); }

void TRecordEditor::SetValueText(void* field, const std::string& text) {
  TCellValue* v = InPlaceField(field);
  if (!v || (v->GetKind() != kCellValueText && v->GetKind() != kCellValueAccount)) return;
  PStr t(text);
  v->SetValue(t);
}

bool TRecordEditor::TableInDialog() { return TableWindow && TableWindow->Window && TableWindow->IsEmbedded(); }

void TRecordEditor::Repaint() {
  if (TableInDialog()) TableWindow->Refresh();
}

//--- TRowRecordEditor

bool TRowRecordEditor::OpenInPlace() {
  if (inPlaceNew_) return PrepareNewRecord() && RefreshControls();
  if (!LoadRecord()) {
    if (!PrepareNewRecord()) return false;
    inPlaceNew_ = 1;
  }
  return RefreshControls();
}
