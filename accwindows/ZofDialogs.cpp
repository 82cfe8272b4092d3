#include "accwindows/ZofDialogs.h"

#include <string>

#include "accounting/ConfigFile.h"
#include "accounting/ZofForm.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiNumberInput.h"

using trw::UiText;

namespace {

// The boxes of "Показывать" in their order, one bit of the option word each.
constexpr uint16_t kShowTexts[] = {14500, 14502, 14501, 14503, 14505, 14504, 14563, 15304};
constexpr uint16_t kShowBits[] = {zoDebitTotal, zoDebitExpanded, zoCreditTotal, zoCreditExpanded,
                                  zoEmptyPeriods, zoBalances,     zoSumOnly,     zoOwnWidths};
constexpr uint16_t kHelp[] = {606, 607, 605, 608, 604};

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

}  // namespace

TZofSettingsDialog::TZofSettingsDialog(TUiObject* owner, TZofForm* form, int kind, bool fixed)
    : TUiDialog(kind == kFormChess ? nullptr : owner, UiText(ZofKindNameText(kind)).c_str(), 1),
      Form(form), Kind(kind), AccountsFixed(fixed) {
  HelpContext = kHelp[kind];
}

bool TZofSettingsDialog::BuildControls() {
  bool ok = true;
  if (Kind != kFormChess) {
    Accounts = TUiAccountListInput::Construct(this, 1, 2, 40, kZofMaxAccounts);
    ok = AddControlEx(Accounts, UiText(14498).c_str(), false, 0, false);
  }
  TStrNode* items = nullptr;
  for (int i = 7; i >= 0; --i) items = NewStrNodeRes(kShowTexts[i], items);
  Show = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 1, Kind == kFormChess ? 1 : 4, items, UiText(14499).c_str(),
                                                  false);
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
  if (!Show) return;
  uint16_t items = Show->GetData(), kept = items;
  for (int total : {0, 2}) {
    bool on = items & (1 << total);
    if (!on) kept = uint16_t(kept & ~(1 << (total + 1)));
    Show->EnableItems(uint16_t(1 << (total + 1)), on);
  }
  if (kept != items) Show->SetData(kept);
}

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
  if (!form || kind < 0 || kind > kFormChess) return false;
  auto* dialog = NewUiDialog<TZofSettingsDialog>(owner, form, kind, accountsFixed);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}
