// The chart maintenance dialogs.
#include "datawin/accounting/ChartMaintDialogs.h"

#include <memory>
#include <string>

#include "accounting/AcctTexts.h"
#include "accounting/ChartMaint.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "core/AcctCode.h"
#include "core/MessageBox.h"
#include "core/SmallHelpers.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/TCodeTable.h"
#include "database/Users.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

// The last choice of the delete dialog: 1 move the entries, 2 delete them.
uint8_t gDeleteChoice = 1;

// Fills the text resource numbered pattern with the code. The result is an own copy, so callers
// may pass c_str() of the temporary straight into a constructor call, but must not keep that
// pointer.
std::string Filled(uint16_t pattern, const unsigned char* code) {
  PStr text;
  FormatPStr1(PStr(UiText(pattern)), code, text);
  return std::string(text.View());
}

}  // namespace

//--- Deleting an account with entries

TDeleteScetDialog::TDeleteScetDialog(TUiObject* parent, const unsigned char* code, uint16_t item)
    : TUiDialog(parent, Filled(14832, code).c_str(), 1), Item(item) {
  CopyScetCode(code, Code);
}

bool TDeleteScetDialog::BuildControls() {
  auto* line = TUiValueBox::Construct(this, Filled(14833, Code).c_str(), 2, 1, 48);
  Choice = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 3, NewStrNodeRes(14834, NewStrNodeRes(14835, nullptr)),
                                                    UiText(14836).c_str(), false);
  return AddControl(line, nullptr) && AddControl(Choice, nullptr) && AddStdButtons(0x40 | 0x100);
}

// Item is the 0-based radio position: 0 moves the entries, 1 deletes them.
void TDeleteScetDialog::AfterShow() { Choice->SetData(Item); }

void TDeleteScetDialog::Ok(TUiMessage& m) {
  // Whatever is not position 1 counts as 0, so an unexpected value falls back to moving, never to
  // deleting.
  Item = Choice->GetData() == 1 ? 1 : 0;
  TUiDialog::Ok(m);
}

// Returns 0 when cancelled or not created, 1 to move, 2 to delete. The last confirmed choice
// preselects the button: a remembered 2 opens with Item 1, and OK on it gives 1 + 1 = 2 again.
// Cancelling leaves the remembered choice as it was.
int AskDeleteScetChoice(TUiObject* owner, const unsigned char* code) {
  auto* dialog = NewUiDialog<TDeleteScetDialog>(owner, code, uint16_t(gDeleteChoice == 2 ? 1 : 0));
  if (!dialog) return 0;
  TUiHold hold(dialog);
  // The dialog may be destroyed while it runs, so hold is asked before each later use of the
  // pointer.
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  // Item has to be read before the dialog is freed below.
  int choice = ok ? dialog->Item + 1 : 0;
  if (hold.Alive()) TUiObject::Free(dialog);
  if (choice) gDeleteChoice = static_cast<uint8_t>(choice);
  return choice;
}

//--- Moving entries or a balance

TScetRangeDialog::TScetRangeDialog(TUiObject* parent, int mode, const unsigned char* source,
                                   const unsigned char* target, bool sourceFixed, bool leafTarget, bool cancelAllowed)
    : TUiDialog(parent, UiText(mode == 0 ? 14829 : 14853).c_str(), 1),
      Mode(mode),
      SourceFixed(sourceFixed),
      LeafTarget(leafTarget),
      CancelAllowed(cancelAllowed) {
  CopyScetCode(source, Source);
  CopyScetCode(target, Target);
}

bool TScetRangeDialog::BuildControls() {
  SourceInput = TUiAccountInput::Construct(this, 12, 1, false, nullptr, 50);
  TargetInput = TUiAccountInput::Construct(this, 12, 5, LeafTarget, nullptr, 50);
  bool ok = AddControlEx(SourceInput, UiText(14830).c_str(), true, 0, false);
  for (int i = 0; i < 2 && ok; ++i) {
    Lines[i] = TUiValueBox::Construct(this, "", 12, 2 + i, 50);
    ok = AddControl(Lines[i], nullptr);
  }
  ok = ok && AddControlEx(TargetInput, UiText(14831).c_str(), true, 0, false);
  // Continues the row count below the target input on row 5: i = 2 and 3 give rows 6 and 7, while
  // the source's lines took rows 2 and 3.
  for (int i = 2; i < 4 && ok; ++i) {
    Lines[i] = TUiValueBox::Construct(this, "", 12, 4 + i, 50);
    ok = AddControl(Lines[i], nullptr);
  }
  // Mode 0 ends with OK, mode 1 with Yes or No; CancelAllowed matters only in mode 1.
  uint32_t buttons = Mode == 0 ? 0x40 | 0x100 : 0x10 | 0x20 | (CancelAllowed ? 0x100 : 0);
  return ok && AddStdButtons(buttons);
}

void TScetRangeDialog::AfterShow() {
  SourceInput->SetText(Source);
  TargetInput->SetText(Target);
  EnableControl(SourceInput, !SourceFixed);
}

void TScetRangeDialog::ShowAccount(const PStr& code, TUiValueBox* name, TUiValueBox* description) {
  std::unique_ptr<TScetRec> account(code.Len() ? FindScet(code) : nullptr);
  if (!account) {
    name->SetText(PStr("???"));
    description->SetText(PStr("???"));
    return;
  }
  std::string text;
  if (account->HasChildren()) text = UiText(14404) + ", ";
  PStr kind, side;
  ScetKindName(account.get(), kind);
  ScetSideName(account.get(), side);
  text += std::string(kind.View()) + ", " + std::string(side.View());
  // Only the balance dialog adds the account's balance sum.
  if (Mode == 1) {
    PStr sum;
    FormatKopecks(sum, GetOstSum(account.get()));
    text += ", " + std::string(sum.View());
  }
  name->SetText(PStr(std::string(account->Name.View()).substr(0, 50)));
  description->SetText(PStr(text.substr(0, 50)));
}

// Looks an account up again only when its code differs from the one last shown; until shown_ is
// set both are looked up, even when the codes are empty.
void TScetRangeDialog::RefreshControls() {
  if (!Placed || !SourceInput) return;
  SourceInput->GetText(Source);
  TargetInput->GetText(Target);
  if (!shown_ || !(Source == shownSource_)) ShowAccount(Source, Lines[0], Lines[1]);
  if (!shown_ || !(Target == shownTarget_)) ShowAccount(Target, Lines[2], Lines[3]);
  shown_ = true;
  shownSource_ = Source;
  shownTarget_ = Target;
  EnableButton(Mode == 0 ? IDOK : IDYES, Usable());
}

// Needs two filled-in, different codes. It does not check that the accounts exist: MoveOstToScet
// looks the target up itself.
bool TScetRangeDialog::Usable() const {
  return Source.Len() > 0 && Target.Len() > 0 && CompareScetCodes(Source, Target) != 0;
}

// OK and Yes take only codes the button would be enabled for: Enter and a
// command with the button's id reach here whatever the button shows.
bool TScetRangeDialog::QueryClose() {
  if (!TUiDialog::QueryClose()) return false;
  // Reads the inputs afresh, since the members hold only what the last refresh saw.
  SourceInput->GetText(Source);
  TargetInput->GetText(Target);
  if (Usable()) return true;
  BeepOk();
  TargetInput->Focus();
  return false;
}

void TScetRangeDialog::HandleButton(int command) {
  if (command == IDYES && QueryClose()) EndModal(command);
  // No deletes the balance: it needs no target.
  if (command == IDNO && TUiDialog::QueryClose()) EndModal(command);
}

// Changes source and target only on OK, and source only when it was not fixed; after a cancel the
// caller's codes are untouched.
bool AskMoveTarget(TUiObject* owner, PStr& source, PStr& target, bool sourceFixed, bool leafTarget) {
  auto* dialog = NewUiDialog<TScetRangeDialog>(owner, 0, source, target, sourceFixed, leafTarget, true);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (ok) {
    if (!sourceFixed) source = dialog->Source;
    target = dialog->Target;
  }
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}

// Returns 0 to move the balance, 1 to delete it, 2 for a cancel or a dialog that could not be
// created. target changes only with 0.
int AskOstMoveTarget(TUiObject* owner, const unsigned char* source, PStr& target, bool leafTarget,
                     bool cancelAllowed) {
  auto* dialog = NewUiDialog<TScetRangeDialog>(owner, 1, source, target, true, leafTarget, cancelAllowed);
  if (!dialog) return 2;
  TUiHold hold(dialog);
  int answer = RunDialog(dialog, nullptr);
  int result = 2;
  if (hold.Alive()) {
    if (answer == IDYES || answer == IDOK) {
      target = dialog->Target;
      result = 0;
    } else if (answer == IDNO) {
      result = 1;
    }
    TUiObject::Free(dialog);
  }
  return result;
}

// target carries over between rounds: answering No to the subaccount question reopens the dialog
// with the codes just entered. Only a cancel leaves the loop without a move.
bool MoveProvToScet(TUiObject* owner, TPlScetTable* chart, THozOpTable* ops, PStr& source, PStr& target,
                    bool sourceFixed, bool leafTarget) {
  if (!chart || !ops) return false;
  for (;;) {
    if (!AskMoveTarget(owner, source, target, sourceFixed, leafTarget)) return false;
    // With leafTarget the subaccount question is skipped.
    if (leafTarget || !HasSubCodes(chart, target)) break;
    if (AskYesNo(owner, Filled(14828, target), kMbConfirm)) break;
  }
  return RenameScetInProv(ops, source, target, false);
}

bool MoveOstToScet(TUiObject* owner, TPlScetTable* chart, TPlOstTable* balances, TScetRec* source, PStr& target,
                   bool leafTarget, bool cancelAllowed) {
  if (!chart || !balances || !source) return false;
  for (;;) {
    int answer = AskOstMoveTarget(owner, source->Code, target, leafTarget, cancelAllowed);
    // The right to use the source account is checked first; a refusal stops before DeleteOst and
    // returns false.
    if (answer == 1) return CheckScetAccess(owner, source->Code, 1) && DeleteOst(balances, source->Code);
    if (answer != 0) return false;
    // Owns the record for one round, so continue frees it too, and TransferOst only borrows it.
    std::unique_ptr<TScetRec> account(static_cast<TScetRec*>(FindCodeItem(chart, target)));
    // An unknown target ends the whole operation instead of asking again.
    if (!account) return false;
    if (account->HasChildren() && !AskYesNo(owner, Filled(14854, target), kMbConfirm)) continue;
    return TransferOst(source, account.get(), balances, 1);
  }
}
