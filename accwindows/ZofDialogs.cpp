/*
 * Two dialogs edit report forms: one asks for the settings of a given kind and writes them into
 * the caller's form on OK, the other shows a whole form and keeps it in the shared ZofFormList,
 * either alone or walking the rows of a forms table. Both show the option word as a group of check
 * boxes through the same pair of tables. Each opener runs its dialog under a hold, since the
 * dialog may be gone when the run ends.
 */
#include "accwindows/ZofDialogs.h"

#include <string>

#include "accounting/ConfigFile.h"
#include "accounting/ZofForm.h"
#include "accounting/ZofList.h"
#include "accwindows/ZofWindow.h"
#include "core/TItemList.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

using trw::UiText;

namespace {

// The boxes of "Показывать" in their order, one bit of the option word each.
constexpr uint16_t kShowTexts[] = {14500, 14502, 14501, 14503, 14505, 14504, 14563, 15304};
// Entry i here belongs to entry i of kShowTexts, and each expanded box must follow its total
// directly, as KeepExpandedWithTotals takes box 1 for box 0 and box 3 for box 2.
constexpr uint16_t kShowBits[] = {zoDebitTotal, zoDebitExpanded, zoCreditTotal, zoCreditExpanded,
                                  zoEmptyPeriods, zoBalances,     zoSumOnly,     zoOwnWidths};
constexpr uint16_t kHelp[] = {606, 607, 605, 608, 604};

// Debit and credit totals alone set boxes 0 and 2, so the result is 1 + 4 = 5. zoByRows has no
// box, is lost on the way to the boxes and back, and must be added by whoever stores the form.
uint16_t BitsToItems(uint16_t options) {
  uint16_t items = 0;
  for (int i = 0; i < 8; ++i)
    if (options & kShowBits[i]) items |= uint16_t(1 << i);
  return items;
}
uint16_t ItemsToBits(uint16_t items) {
  uint16_t options = 0;
  for (int i = 0; i < 8; ++i)
    if (items & (1 << i)) options |= kShowBits[i];
  return options;
}

// Expanded turnover boxes follow their totals: cleared and off without them.
void KeepExpandedWithTotals(TUiChoiceGroup* show) {
  // With boxes 1, 2 and 3 ticked, items is 14; box 0 is off, so bit 1 is cleared and 12 is written
  // back.
  uint16_t items = show->GetData(), kept = items;
  for (int total : {0, 2}) {
    bool on = items & (1 << total);
    if (!on) kept = uint16_t(kept & ~(1 << (total + 1)));
    show->EnableItems(uint16_t(1 << (total + 1)), on);
  }
  if (kept != items) show->SetData(kept);
}

TUiChoiceGroup* MakeShowGroup(TUiDialog* dialog, int column, int row) {
  TStrNode* items = nullptr;
  // Each node goes in front of the list, so counting down leaves the boxes in table order.
  for (int i = 7; i >= 0; --i) items = NewStrNodeRes(kShowTexts[i], items);
  return TUiChoiceGroup::Construct<TUiCheckGroup>(dialog, column, row, items, UiText(14499).c_str(), false);
}

}  // namespace

TZofSettingsDialog::TZofSettingsDialog(TUiObject* owner, TZofForm* form, int kind, bool fixed)
    : TUiDialog(kind == kFormChess ? nullptr : owner, UiText(ZofKindNameText(kind)).c_str(), 1),
      Form(form), Kind(kind), AccountsFixed(fixed) {
  HelpContext = kHelp[kind];
}

bool TZofSettingsDialog::BuildControls() {
  bool ok = true;
  // Controls a kind lacks stay null, and the methods below test for that: a chess sheet has no
  // account list, and only kFormMaterial has SubOrder.
  if (Kind != kFormChess) {
    Accounts = TUiAccountListInput::Construct(this, 1, 2, 40, kZofMaxAccounts);
    ok = AddControlEx(Accounts, UiText(14498).c_str(), false, 0, false);
  }
  Show = MakeShowGroup(this, 1, Kind == kFormChess ? 1 : 4);
  ok = ok && AddControl(Show, nullptr);
  if (Kind <= kFormLedger) {
    Detail = TUiComboBox::ConstructPeriodKinds(this, 46, 5);
    ok = ok && AddControlEx(Detail, UiText(14522).c_str(), false, 0, false);
  }
  CorrOrder = TUiCountInput::Construct(this, 46, 8);
  ok = ok && AddControlEx(CorrOrder, UiText(14572).c_str(), false, 0, false);
  if (Kind == kFormMaterial) {
    SubOrder = TUiCountInput::Construct(this, 46, 11);
    ok = ok && AddControlEx(SubOrder, UiText(14510).c_str(), false, 0, false);
  }
  return ok && AddStdButtons(0x40 | 0x100);
}

void TZofSettingsDialog::AfterShow() {
  if (Accounts) {
    Accounts->SetText(Form->Accounts);
    // Disabling only stops the user from typing; Ok still reads the accounts from this field.
    if (AccountsFixed) EnableWindow(Accounts->Window, FALSE);
  }
  Show->SetData(BitsToItems(Form->Options));
  if (Detail) Detail->SetData(Form->Detail);
  uint16_t corr = Form->MaxCorrOrder, sub = Form->MaxSubOrder;
  CorrOrder->SetData(&corr);
  if (SubOrder) SubOrder->SetData(&sub);
  TUiDialog::AfterShow();
  RefreshControls();
}

void TZofSettingsDialog::RefreshControls() {
  TUiDialog::RefreshControls();
  if (Show) KeepExpandedWithTotals(Show);
}

// Form is written only here, so leaving the dialog without OK changes nothing in it. Kinds without
// a Detail field keep the form's value.
void TZofSettingsDialog::Ok(TUiMessage& m) {
  PStr accounts;
  if (Accounts) Accounts->GetText(accounts);
  uint16_t options = ItemsToBits(Show->GetData());
  uint16_t corr = 2, sub = 2;
  CorrOrder->GetData(&corr);
  if (SubOrder) SubOrder->GetData(&sub);
  Form->Name = PStr(UiText(ZofKindNameText(Kind)));
  Form->Kind = uint8_t(Kind);
  Form->MaxCorrOrder = corr;
  switch (Kind) {
    case kFormMaterial:
      Form->Accounts = accounts;
      Form->Options = uint16_t(options | zoByRows);
      Form->MaxSubOrder = sub;
      break;
    case kFormChess:
      // A chess sheet always covers every account.
      Form->Accounts = PStr();
      Form->Options = uint16_t(options | zoByRows);
      // The chess dialog has no SubOrder field, so the one number entered serves as both limits.
      Form->MaxSubOrder = corr;
      break;
    default:
      Form->Accounts = accounts;
      Form->Options = options;
      Form->Detail = uint8_t(Detail ? Detail->GetData() : Form->Detail);
      Form->MaxSubOrder = 10;
  }
  TUiDialog::Ok(m);
}

bool EditZofSettings(TUiObject* owner, TZofForm* form, int kind, bool accountsFixed) {
  // The range check also guards kHelp, which the constructor indexes by kind.
  if (!form || kind < 0 || kind > kFormChess) return false;
  auto* dialog = NewUiDialog<TZofSettingsDialog>(owner, form, kind, accountsFixed);
  if (!dialog) return false;
  TUiHold hold(dialog);
  // OK counts only if the dialog still exists; freeing it without that test could free it twice.
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}

//--- the full form dialog

TZofFormDialog::TZofFormDialog(TUiObject* owner, TZofGrid* forms, TZofForm* form, bool newForm, int newKind)
    : TTableRecordDialog(owner, UiText(14492).c_str(), 1, newForm, forms),
      Forms(forms),
      Form(newForm ? nullptr : form),
      NewKind(newKind) {
  HelpContext = 2007;
}

bool TZofFormDialog::BuildRecordControls() {
  Name = TUiInputLine::Construct(this, 1, 2, 40, 1, kZofMaxName);
  TStrNode* groups = nullptr;
  // Built from the end, so that combo item k is kind k; ShowForm and StoreRecord use the item
  // number as the kind.
  for (int k = kZofKindCount - 1; k >= 0; --k) groups = NewStrNodeRes(ZofGroupNameText(k), groups);
  Group = TUiComboBox::ConstructDropList(this, 46, 2, groups);
  Accounts = TUiAccountListInput::Construct(this, 1, 5, 40, kZofMaxAccounts);
  Show = MakeShowGroup(this, 1, 7);
  Vertical = TUiComboBox::ConstructDropList(this, 46, 8, NewStrNodeRes(14508, NewStrNodeRes(14509, nullptr)));
  Detail = TUiComboBox::ConstructPeriodKinds(this, 46, 11);
  CorrOrder = TUiCountInput::Construct(this, 46, 14);
  SubOrder = TUiCountInput::Construct(this, 46, 17);
  return AddControlEx(Name, UiText(14405).c_str(), false, 0, false) &&
         AddControlEx(Group, UiText(14497).c_str(), false, 0, false) &&
         AddControlEx(Accounts, UiText(14498).c_str(), false, 0, false) && AddControl(Show, nullptr) &&
         AddControlEx(Vertical, UiText(14507).c_str(), false, 0, false) &&
         AddControlEx(Detail, UiText(14522).c_str(), false, 0, false) &&
         AddControlEx(CorrOrder, UiText(14572).c_str(), false, 0, false) &&
         AddControlEx(SubOrder, UiText(14510).c_str(), false, 0, false) && AddStdButtons(0x40 | 0x100);
}

void TZofFormDialog::ShowForm(const TZofForm& f) {
  Name->SetText(f.Name);
  Group->SetData(f.Kind);
  Accounts->SetText(f.Accounts);
  Show->SetData(BitsToItems(f.Options));
  Vertical->SetData((f.Options & zoByRows) ? 1 : 0);
  Detail->SetData(f.Detail);
  uint16_t corr = f.MaxCorrOrder, sub = f.MaxSubOrder;
  CorrOrder->SetData(&corr);
  SubOrder->SetData(&sub);
}

// With the window's table the record steps load the form; without it the one form shows.
void TZofFormDialog::AfterShow() {
  if (!Forms) {
    if (Form) ShowForm(*Form);
    else PrepareNewRecord();
  }
  TTableRecordDialog::AfterShow();
  RefreshControls();
}

bool TZofFormDialog::LoadRecord() {
  // With a table, Form follows its current row, so a later StoreRecord changes that very form.
  Form = Forms ? Forms->RowForm(Forms->CurrentRow) : Form;
  if (!Form) return false;
  ShowForm(*Form);
  return true;
}

// A new form shows its kind's name and default options.
bool TZofFormDialog::PrepareNewRecord() {
  // A null Form is what makes StoreRecord add instead of change. The local form below only lends
  // its values to the controls and need not outlive this call.
  Form = nullptr;
  TZofForm fresh(NewKind);
  ShowForm(fresh);
  return true;
}

bool TZofFormDialog::StoreRecord() {
  bool added = !Form;
  TZofForm* form = added ? new TZofForm(NewKind) : Form;
  // The list is kept in the order of the names: a renamed form takes its new place.
  if (!added && ZofFormList) ZofFormList->Delete(form);
  Name->GetText(form->Name);
  Accounts->GetText(form->Accounts);
  uint16_t options = ItemsToBits(Show->GetData());
  form->Options = uint16_t(Vertical->GetData() ? options | zoByRows : options & ~zoByRows);
  uint16_t corr = 2, sub = 2;
  CorrOrder->GetData(&corr);
  SubOrder->GetData(&sub);
  form->MaxCorrOrder = corr;
  form->MaxSubOrder = sub;
  form->Kind = uint8_t(Group->GetData());
  form->Detail = uint8_t(Detail->GetData());
  // A new form belongs to this method until Insert succeeds, so it is deleted here on failure.
  if (!ZofFormList || !ZofFormList->Insert(form)) {
    if (added) delete form;
    Form = nullptr;
    return false;
  }
  // Remembering the form makes a second store change it rather than add another.
  Form = form;
  ++Stored;
  ZofFormList->Changed = true;
  // The table shows the list anew at once, its row on the stored form; every
  // other forms window hears of the change.
  if (Forms) {
    Forms->Refresh();
    for (int32_t row = 0; row < Forms->RowCount(); ++row)
      if (Forms->RowForm(row) == form) Forms->MoveTo(Forms->CurrentColumn, row);
  }
  PostAppNotify(uint16_t(CmdZofListChanged));
  return true;
}

void TZofFormDialog::RefreshControls() {
  TTableRecordDialog::RefreshControls();
  if (!Show || !Vertical || !Detail) return;
  KeepExpandedWithTotals(Show);
  // The period detail can be chosen only without zoByRows; the disabled field is still read when
  // the form is stored.
  EnableWindow(Detail->Window, Vertical->GetData() == 0);
}

// Without the window's table OK stores here; with it the record dialog stores as it closes.
void TZofFormDialog::Ok(TUiMessage& m) {
  // A failed store keeps the dialog open with the entries in it.
  if (!Forms && !StoreRecord()) return;
  TTableRecordDialog::Ok(m);
}

bool EditZofForm(TUiObject* owner, TZofGrid* forms, TZofForm* form, bool add, int newKind) {
  auto* dialog = NewUiDialog<TZofFormDialog>(owner, forms, form, add, newKind);
  if (!dialog) return false;
  TUiHold hold(dialog);
  RunDialog(dialog, nullptr);
  bool stored = false;
  if (hold.Alive()) {
    // The answer is whether a form was stored, not how the dialog was closed, as several may be
    // stored in one run; a dialog that is already gone counts as no.
    stored = dialog->Stored > 0;
    TUiObject::Free(dialog);
  }
  return stored;
}
