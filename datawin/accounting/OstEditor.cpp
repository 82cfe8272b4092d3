// The initial balance editor's dialog.
#include "datawin/accounting/OstEditor.h"

#include "accounting/AcctTransaction.h"
#include "accounting/ChartMaint.h"
#include "accounting/HozOp.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/ScetUnits.h"
#include "datawin/accounting/PriceChange.h"
#include "blankwin/AppHooks.h"
#include "database/Users.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

// Edits the initial balance of one account in a dialog, working on a buffer that is filled from
// the records when the dialog is made and taken back into them when it closes by OK. While the
// user types, each refresh reads the fields into the buffer and, for quantity accounts,
// recalculates what depends on the changed one. EditOstOf leaves the storing to its caller.
// EditOstDialog first loads the account and its balance into a TOstEdit, and OK then commits a
// change in one transaction before the dialog may close.
constexpr uint16_t kHelpContext = 435;

}  // namespace

// The buffer and the flags are worked out once from the account, which must not be null. With
// sub-accounts no value can be edited; unit, price and quantity open only when sfQuantity is set
// as well.
TOstEditDialog::TOstEditDialog(TUiObject* parent, TScetRec* account, TOstRec* balance, bool readOnly)
    : TUiDialog(parent, UiText(14373).c_str(), 1), Account(account), Balance(balance), ReadOnly(readOnly) {
  HelpContext = kHelpContext;
  FillOstEditBuffer(account, balance, Buffer);
  ValuesEditable = !account->HasChildren();
  SideChoosable = ScetSideUnfixed(account);
  Quantities = ValuesEditable && (account->Flags & sfQuantity);
}

bool TOstEditDialog::BuildControls() {
  AccountBox = TUiValueBox::Construct(this, "", 12, 1, 40);
  SumInput = TUiMoneyInput::Construct(this, 12, 3);
  SideGroup = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 42, 3, NewStrListRes({14376, 14377}), UiText(14375).c_str(),
                                                       true);
  UnitInput = ConstructScetUnitInput(this, 12, 5);
  PriceInput = TUiPriceInput::Construct(this, 12, 7);
  QtyInput = TUiQuantityInput::Construct(this, 12, 9);
  PriceTypeBox = TUiComboBox::ConstructDropList(this, 42, 7, NewStrListRes({14388, 14389}));
  return AddControlEx(AccountBox, UiText(14372).c_str(), true, 0, false) &&
         AddControlEx(SumInput, UiText(14374).c_str(), true, 0, false) && AddControl(SideGroup, nullptr) &&
         AddControlEx(UnitInput, UiText(14378).c_str(), true, 0, false) &&
         AddControlEx(PriceInput, UiText(14379).c_str(), true, 0, false) &&
         AddControl(PriceTypeBox, UiText(14387).c_str()) &&
         AddControlEx(QtyInput, UiText(14380).c_str(), true, 0, true) && AddStdButtons(0x40 | 0x100);
}

void TOstEditDialog::ShowValues() {
  SumInput->SetData(&Buffer.Sum);
  PriceInput->SetData(&Buffer.Price);
  QtyInput->SetData(&Buffer.Qty);
}

void TOstEditDialog::AfterShow() {
  AccountBox->SetText(Buffer.AccountText);
  ShowValues();
  SideGroup->SetData(Buffer.Side);
  UnitInput->SetText(std::string(Buffer.Unit.View()));
  PriceTypeBox->SetData(Buffer.PriceType == 1 ? 1 : 0);
}

void TOstEditDialog::ReadFields() {
  SumInput->GetData(&Buffer.Sum);
  PriceInput->GetData(&Buffer.Price);
  QtyInput->GetData(&Buffer.Qty);
  Buffer.Side = SideGroup->GetData();
  TakeScetUnitInput(UnitInput, Buffer.Unit);
  Buffer.PriceType = PriceTypeBox->GetData() == 1 ? 1 : (Account->PriceKind == 1 ? 0 : Account->PriceKind);
}

void TOstEditDialog::RefreshControls() {
  // Before the controls exist there is nothing to read: ReadFields would go through null pointers.
  if (!Placed || !SumInput) return;
  // The values of the last look are kept before ReadFields overwrites them, to tell which field
  // the user changed.
  TOstEditBuffer seen = Buffer;
  ReadFields();
  if (SumInput->IsEmpty()) SumTyped = false;
  // With a price but no quantity yet, nothing is recalculated.
  if (Quantities && (!QtyInput->IsEmpty() || PriceInput->IsEmpty())) {
    if (Balance) SetOstKind(Balance, OstKindForPriceType(static_cast<uint8_t>(Buffer.PriceType)));
    // A field changed when it holds the focus and its value moved since the last look.
    TOstField changed = SumInput->HasFocus() && Buffer.Sum != seen.Sum         ? TOstField::Sum
                        : PriceInput->HasFocus() && Buffer.Price != seen.Price ? TOstField::Price
                        : QtyInput->HasFocus() && Buffer.Qty != seen.Qty       ? TOstField::Qty
                                                                               : TOstField::None;
    if (changed != TOstField::None) {
      TOstEditBuffer before = Buffer;
      RecalcOstEditBuffer(Buffer, changed, SumInput->IsEmpty(), SumTyped);
      // Just the values the recalculation altered go back to their fields; the others are not
      // rewritten under the user's typing.
      if (Buffer.Sum != before.Sum) SumInput->SetData(&Buffer.Sum);
      if (Buffer.Price != before.Price) PriceInput->SetData(&Buffer.Price);
      if (Buffer.Qty != before.Qty) QtyInput->SetData(&Buffer.Qty);
    }
  }
  bool values = ValuesEditable && !ReadOnly;
  EnableControl(SumInput, values);
  // The mask 0x3 covers both sides, bits 0 and 1.
  SideGroup->EnableItems(0x3, values && SideChoosable);
  for (TUiWindow* c : std::initializer_list<TUiWindow*>{UnitInput, PriceInput, QtyInput, PriceTypeBox})
    EnableControl(c, values && Quantities);
}

void TOstEditDialog::Ok(TUiMessage& m) {
  // QueryClose is not reserved for OK; the mark tells it that this close is one where the fields
  // are to be taken.
  storing_ = true;
  TUiDialog::Ok(m);
  storing_ = false;
}

bool TOstEditDialog::QueryClose() {
  if (!TUiDialog::QueryClose()) return false;
  if (!storing_) return true;
  // A read-only editor closes without taking anything.
  if (ReadOnly) return true;
  ReadFields();
  // Changed is set here and not cleared: after a failed commit the records already hold the
  // buffer, so a second OK may find no difference, yet the edit must still be stored.
  if (TakeOstEditBuffer(Buffer, Account, Balance)) Changed = true;
  if (!Edit) return true;
  if (Changed) Edit->Changed = true;
  // A failed commit gives false, which keeps the dialog open with the user's input.
  return CommitOstEdit(this, *Edit);
}

namespace {

// Runs the dialog and frees it; true when it ended with OK and took a change.
bool RunOstEditDialog(TOstEditDialog* dialog) {
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK;
  // Read before the dialog is freed, and only while it still exists: it may be gone when RunDialog
  // returns.
  bool changed = hold.Alive() && ok && dialog->Changed;
  if (hold.Alive()) TUiObject::Free(dialog);
  return changed;
}

}  // namespace

bool EditOstOf(TUiObject* parent, TScetRec* account, TOstRec* balance, bool readOnly) {
  if (!account || !balance) return false;
  return RunOstEditDialog(NewUiDialog<TOstEditDialog>(parent, account, balance, readOnly));
}

//--- The editor on the initial balances window

TOstEdit::TOstEdit() = default;
// Defined here because the header only names TScetRec and TOstRec, and unique_ptr needs the
// complete types to delete them.
TOstEdit::~TOstEdit() = default;

bool LoadOstEdit(TUiObject* owner, TOstEditHost* host, TOstEdit& edit) {
  edit.Balance.reset();
  edit.Account.reset(host ? host->GetCurrentScet() : nullptr);
  edit.Chart = host ? host->ScetTable() : nullptr;
  edit.Changed = false;
  TScetRec* account = edit.Account.get();
  if (!account) return false;
  edit.Balance.reset(GetOstRec(account));
  if (!edit.Balance) return false;
  // CommitOstEdit compares the account with these two values to see whether the price question is
  // needed.
  edit.FixedAtLoad = HasFixedPrice(account);
  edit.PriceAtLoad = GetFixedPrice(account);
  // The row stays locked while the account record lives.
  edit.ReadOnly = !LockRecordOrReport(account, owner, 0) || !CanAccessScet(account->Code, 1);
  return true;
}

bool CommitOstEdit(TUiObject* owner, TOstEdit& edit) {
  if (!edit.Changed) return true;
  TScetRec* account = edit.Account.get();
  if (edit.ReadOnly || !account || !edit.Balance || !edit.Chart) return false;
  // The question comes first: nothing is held while the user decides.
  int priceMode = -1;
  // A price that became fixed and a fixed price that moved, say from 10 to 12, both count.
  // Cancelling the question ends the commit before anything is written.
  if (HasFixedPrice(account) != edit.FixedAtLoad || GetFixedPrice(account) != edit.PriceAtLoad) {
    if (!AskPriceChange(owner, edit.Chart, HozOpDb, account, priceMode)) return false;
  }
  RememberScetUnit(account);
  // The entries at the new price, the account and its balance are stored
  // together or not at all.
  int32_t balanceId = edit.Balance->Id;
  TAcctTransaction write({edit.Chart, PlOstDb, HozOpDb, HozOpDb ? HozOpDb->Provs : nullptr});
  // The steps stop at the first failure, and End learns the result. With priceMode -1 there are no
  // entries to recalculate and that step is passed over.
  bool ok = write.Began() && (priceMode < 0 || RecalcProvAtPrice(HozOpDb, account, priceMode)) &&
            SaveRecord(edit.Chart, account) && StoreOstRec(edit.Balance.get(), false);
  if (!write.End(ok)) {
    edit.Balance->Id = balanceId;  // a balance inserted in vain is new again
    return false;
  }
  // The entries now stand at the stored price: a later commit asks only about a new change.
  edit.FixedAtLoad = HasFixedPrice(account);
  edit.PriceAtLoad = GetFixedPrice(account);
  edit.Changed = false;
  // Called only after the write has ended well, so the hook does not hear of an account that was
  // not stored.
  CallAppHookArg(owner, GetAppHook(ahModScet), AppHookTextArg(std::string(account->Code.View())));
  return true;
}

bool EditOstDialog(TOstEditHost* window, TUiObject* owner) {
  TOstEdit edit;
  if (!LoadOstEdit(owner, window, edit)) return false;
  auto* dialog = NewUiDialog<TOstEditDialog>(owner, edit.Account.get(), edit.Balance.get(), edit.ReadOnly);
  // The dialog points to the local edit, which lives on until RunOstEditDialog has freed the
  // dialog.
  if (dialog) dialog->Edit = &edit;
  return RunOstEditDialog(dialog);
}

TUiEditableCombo* ConstructScetUnitInput(TUiDialog* parent, int column, int row) {
  TStrNode* items = nullptr;
  if (TScetUnitList* units = ScetUnitList()) {
    // Each node goes in front of the list so far, so walking from the last unit to the first
    // leaves the list in the chart's order.
    for (int32_t i = units->Count - 1; i >= 0; --i) {
      PStr unit;
      units->UnitAt(i, unit);
      items = NewStrNode(unit, items);
    }
  }
  return TUiComboBox::ConstructEditable(parent, column, row, 3, items, std::string(LastScetUnit.View()).c_str());
}

void TakeScetUnitInput(TUiEditableCombo* input, PStr& unit) {
  // Cut to three characters whatever the field holds: "pack" gives "pac".
  unit = PStr(input->GetText().substr(0, 3));
  // An empty field leaves the last unit as it was.
  if (unit.Len()) LastScetUnit = unit;
}
