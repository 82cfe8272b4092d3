// The account cell editor and its chart picker.
// Editors close themselves inside their own handlers: see CellEditors.cpp.
#include "tables/CellEditors.h"

#include <algorithm>

#include "core/Text1251.h"
#include "tables/CellEditorsShared.h"
#include "tables/TCellValue.h"
#include "tables/TTableGrid.h"
#include "winframe/FieldServices.h"

//--- accounts

TAccountCellEditor::TAccountCellEditor(TEditController* controller) : TButtonCellEditor(controller) {}

// Without a value record there is no column to go by, so the caption stays empty.
std::string TAccountCellEditor::PickerCaption() {
  if (!Value) return {};
  return Value->Column == 0 ? "Выберите счет дебета"_ru : "Выберите счет кредита"_ru;
}

// The text is cut to the edit's limit before the lookup, and a missing lookup service counts as an
// unknown code. With "60" known and final, Enter goes on as usual; with sub-accounts it becomes
// "60/" and the picker opens.
bool TAccountCellEditor::WantsPickerOnEnter() {
  std::string text = GetEditText();
  if (Edit && int(text.size()) > Edit->MaxLength) text.resize(size_t(std::max(0, Edit->MaxLength)));
  const TFieldServices& chart = FieldServices();
  switch (chart.FindScet ? chart.FindScet(PStr(text)) : TScetLookup::None) {
    case TScetLookup::Found: return false;
    case TScetLookup::HasSubScets:
      // Below kCodeMax there is still room for the slash, which is not doubled after an existing
      // one.
      if (text.size() < kCodeMax && (text.empty() || text.back() != '/')) ShowEditText(EditText() + "/");
      return true;
    case TScetLookup::None: break;
  }
  return text.empty() || text.back() == '/';
}

void TAccountCellEditor::OpenPicker() {
  if (Value && Value->RekvOrOpr) {
    RunHookedPicker();
    return;
  }
  // The idle timer does not look at Busy and would cancel an untouched editor under the open
  // choice.
  StopIdleTimer();
  const std::string caption = PickerCaption();
  const std::string before = EditText().substr(0, kCodeMax);
  PStr code(before);
  TUiHold self(this);
  TEditController* c = Controller.Get();
  Busy = 1;
  TPickRun pick(Controller);
  bool chosen = SelectScet(c->Grid(), PStr(caption), code, 0);
  pick.End();
  // The choice runs messages that may free the editor or its controller, so both are tested before
  // a member is touched.
  if (!self.Alive() || !pick.ControllerAlive()) return;
  if (chosen) {
    std::string shown(code.View());
    if (shown != before) Modified = 1;
    ShowEditText(shown);
  }
  FocusParts();
  Busy = 0;
  if (chosen && (c->Options & TEditController::kAdvanceAfterPick)) c->NextCell(false, true, false);
}

bool TAccountCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  const std::string before = EditText().substr(0, kCodeMax);
  std::string code = before;
  TUiHold self(this);
  // RunHookedPicker calls this and does the disabling, Busy and the advance itself.
  bool accepted = Controller->PickAccount(Controller->Grid()->Window, code);
  if (!self.Alive()) return accepted;
  if (accepted && Edit && Edit->Window) {
    if (code != before) Modified = 1;
    ShowEditText(code);
  }
  FocusParts();
  return accepted;
}
