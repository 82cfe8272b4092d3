// The price-change question.
#include "datawin/accounting/PriceChange.h"

#include "accounting/ChartMaint.h"
#include "accounting/PlScet.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiChoiceGroup.h"

using trw::UiText;

// Asks how the entries of an account with a fixed price are to follow a new price, and repeats the
// question until the user accepts the consequences or cancels. AskPriceChange examines the
// entries, runs the dialog and hands back the choice as a mode; RunPriceChangeDialog adds the
// recalculation itself.
TPriceChangeDialog::TPriceChangeDialog(TUiObject* parent, uint16_t item)
    : TUiDialog(parent, UiText(14393).c_str(), 1), Item(item) {}

bool TPriceChangeDialog::BuildControls() {
  Choice = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 1, NewStrNodeRes(14391, NewStrNodeRes(14392, nullptr)),
                                                    UiText(14390).c_str(), false);
  return AddControl(Choice, nullptr) && AddStdButtons(0x40 | 0x100);
}

void TPriceChangeDialog::AfterShow() { Choice->SetData(Item); }

void TPriceChangeDialog::Ok(TUiMessage& m) {
  // An answer other than 1 counts as 0, so Item stays a valid mode.
  Item = Choice->GetData() == 1 ? 1 : 0;
  TUiDialog::Ok(m);
}

bool RunPriceChangeDialog(TUiObject* owner, TPlScetTable* chart, THozOpTable* ops, TScetRec* account) {
  int mode = -1;
  if (!AskPriceChange(owner, chart, ops, account, mode)) return false;
  // A mode of -1 means there was nothing to recalculate, which is success.
  return mode < 0 || RecalcProvAtPrice(ops, account, mode);
}

bool AskPriceChange(TUiObject* owner, TPlScetTable* chart, THozOpTable* ops, TScetRec* account, int& mode) {
  mode = -1;
  if (!account || !HasFixedPrice(account)) return true;
  TProvExam exam;
  if (!chart || !ExamineProvOfScet(ops, account->Code, exam)) return false;
  if (!exam.Any) return true;
  // Kept outside the loop, so that a refused warning brings the dialog back with the user's last
  // choice.
  uint16_t item = 0;
  for (;;) {
    auto* dialog = NewUiDialog<TPriceChangeDialog>(owner, item);
    if (!dialog) return false;
    TUiHold hold(dialog);
    bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
    if (hold.Alive()) {
      item = dialog->Item;
      TUiObject::Free(dialog);
    }
    if (!ok) return false;
    // Each loss of sums or quantities is confirmed; No shows the choice again.
    bool accepted = true;
    // One branch applies at most. Choice 1 at a zero price asks once; the other two losses need a
    // second confirmation through AskSure.
    if (item == 1 && IsZeroAmount(GetFixedPrice(account)))
      accepted = AskYesNo(owner, UiText(14394), kMbDefButton2);
    else if (item == 1 && exam.ZeroSum)
      accepted = AskYesNo(owner, UiText(14395), kMbDefButton2) && AskSure(owner);
    else if (item == 0 && exam.ZeroQty)
      accepted = AskYesNo(owner, UiText(14396), kMbDefButton2) && AskSure(owner);
    if (accepted) {
      mode = item;
      return true;
    }
  }
}
