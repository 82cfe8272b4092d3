// The exchange and merge dialogs.
#include "datawin/exchange/ExchangeDialogs.h"

#include <windows.h>

#include <iterator>
#include <memory>
#include <tuple>

#include "core/MessageBox.h"
#include "core/SmallHelpers.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "datawin/accounting/ChartMaintDialogs.h"
#include "datawin/accounting/PriceChange.h"
#include "accounting/exchange/Merge.h"
#include "accounting/PlOst.h"
#include "datawin/database/LoginDialog.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

constexpr uint16_t kCmdPassword = 3545;

// Walks the ids from last to first, since each node is made with its successor; the list then has
// the order of the ids.
TStrNode* Texts(std::initializer_list<uint16_t> ids) {
  TStrNode* first = nullptr;
  for (auto it = std::rbegin(ids); it != std::rend(ids); ++it) first = NewStrNodeRes(*it, first);
  return first;
}

// Overwrites a typed password before its memory is given back.
void Wipe(PStr& text) { SecureZeroMemory(text.b, sizeof text.b); }

}  // namespace

//--- The password of a protected file

TPasswordDialog::TPasswordDialog(TUiObject* parent, const std::string& caption, const unsigned char* stored)
    : TUiDialog(parent, caption.c_str(), 1) {
  Stored.b[0] = 0;
  // The text is a length byte followed by its characters, so a length of 5 copies 6 bytes. A null
  // pointer leaves Stored empty.
  if (stored) memcpy(Stored.b, stored, stored[0] + 1u);
  DisableEnterAdvance();
}

bool TPasswordDialog::BuildControls() {
  Input = TUiInputLine::ConstructPassword(this, 2, 2, kExchangePasswordMax);
  return AddControl(Input, UiText(14771).c_str()) && AddStdButtons(0x40 | 0x100);
}

// The typed text is scrambled and compared in that form; the stored password is never turned back
// into plain text. Both buffers are wiped before the result is acted on, so no path leaves them
// filled.
void TPasswordDialog::Ok(TUiMessage& m) {
  PStr typed, scrambled;
  Input->GetText(typed);
  ScrambleExchangePassword(typed.View(), scrambled);
  Wipe(typed);
  bool equal = scrambled == Stored;
  Wipe(scrambled);
  if (equal) {
    TUiDialog::Ok(m);
    return;
  }
  BeepOk();
  ShowErrorBox(this, UiText(14772));
  // A wrong password keeps the dialog open with the text selected for retyping. The failure that
  // brings Tries to zero ends it as a cancel, which the caller sees as false.
  if (--Tries <= 0) {
    EndModal(IDCANCEL);
    return;
  }
  Input->Focus();
  Input->SelectAll();
}

bool RunPasswordDialog(const std::string& fileName, const unsigned char* stored) {
  // A file without a password, null or of length zero, passes without a dialog.
  if (!stored || stored[0] == 0) return true;
  // Nothing is taken from the dialog; only the way it ended counts.
  return RunDialogTaking(NewUiDialog<TPasswordDialog>(nullptr, fileName, stored), [](TPasswordDialog*) {});
}

//--- The change of a scrambled password

bool AskChangeExchangePassword(TUiObject* owner, const char* caption, PStr& scrambled) {
  // The check holds its own copy of the old scrambled text. The caller's value is written only
  // after OK, so a cancel leaves it unchanged.
  PStr current = scrambled;
  auto check = [current](std::string_view old) {
    PStr typed;
    ScrambleExchangePassword(old, typed);
    bool equal = typed == current;
    Wipe(typed);
    return equal;
  };
  std::string fresh;
  if (!AskChangePassword(owner, caption, check, kExchangePasswordMax, fresh)) return false;
  ScrambleExchangePassword(fresh, scrambled);
  // The new password was needed in plain form only for the scrambling, so it is overwritten before
  // the string is freed.
  if (!fresh.empty()) SecureZeroMemory(fresh.data(), fresh.size());
  return true;
}

//--- The options before a save

TExchangeOptionsDialog::TExchangeOptionsDialog(TUiObject* parent, const TExchangeOptions& options,
                                               const std::string& fileName)
    : TUiDialog(parent, UiText(14776).c_str(), 1), FileName(fileName), Dos866(options.Dos866) {
  // Without HasPassword the contents of options.Password are ignored and Password keeps its
  // initial value. A longer one is cut by lowering its length byte.
  if (options.HasPassword) {
    Password = options.Password;
    if (Password.Len() > kExchangePasswordMax) Password.b[0] = kExchangePasswordMax;
  }
}

bool TExchangeOptionsDialog::BuildControls() {
  FileBox = TUiValueBox::Construct(this, "", 2, 2, 50);
  CodePage = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 4, Texts({14777, 14778}), UiText(14779).c_str(),
                                                      false);
  PasswordBox = TUiValueBox::Construct(this, "", 30, 4, 20);
  return AddControl(FileBox, UiText(14349).c_str()) && AddControl(CodePage, nullptr) &&
         AddControl(PasswordBox, UiText(14765).c_str()) && AddStdButtons(0x40 | 0x100) &&
         AddButton(UiText(14766).c_str(), kCmdPassword, 0);
}

void TExchangeOptionsDialog::AfterShow() {
  // The box is 50 characters wide, so a longer file name shows only its first 50; FileName keeps
  // it whole.
  PStr name(std::string_view(FileName).substr(0, 50));
  FileBox->SetText(name);
  CodePage->SetData(Dos866 ? 1 : 0);
  RefreshControls();
}

void TExchangeOptionsDialog::RefreshControls() {
  // A refresh can only write to the box once its window exists.
  if (!PasswordBox || !PasswordBox->Window) return;
  // The box tells by one of two texts whether a password is set, never the password itself.
  PStr state(std::string_view(UiText(Password.Len() ? 14317 : 14314)).substr(0, 20));
  PasswordBox->SetText(state);
}

void TExchangeOptionsDialog::HandleButton(int command) {
  if (command != kCmdPassword) return;
  // This changes the dialog's own Password; the caller's options get it only if the dialog then
  // ends with OK.
  if (AskChangeExchangePassword(this, UiText(14780).c_str(), Password)) Refresh();
}

void TExchangeOptionsDialog::Ok(TUiMessage& m) {
  Dos866 = CodePage->GetData() == 1;
  TUiDialog::Ok(m);
}

bool RunExchangeOptionsDialog(TExchangeOptions& options, const std::string& fileName) {
  return RunDialogTaking(NewUiDialog<TExchangeOptionsDialog>(nullptr, options, fileName),
                         [&](TExchangeOptionsDialog* d) {
                           options.Dos866 = d->Dos866;
                           options.Password = d->Password;
                           // The flag follows from the length, so the two cannot disagree after
                           // OK.
                           options.HasPassword = d->Password.Len() > 0;
                         });
}

//--- The merge options

TMergeOptionsDialog::TMergeOptionsDialog(TUiObject* parent, uint8_t mode)
    : TUiDialog(parent, UiText(14465).c_str(), 1), Mode(mode >= 1 && mode <= 4 ? mode : 2) {}

bool TMergeOptionsDialog::BuildControls() {
  Kind = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 2, Texts({14462, 14463}), UiText(14464).c_str(), false);
  Checks = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 5, Texts({15417, 15418}), nullptr, false);
  return AddControl(Kind, nullptr) && AddControl(Checks, nullptr) && AddStdButtons(0x40 | 0x100);
}

void TMergeOptionsDialog::AfterShow() {
  // Mode is spread over two controls. Mode 1 is the first radio item; modes 2, 3 and 4 are the
  // second one with the check bits 0, 1 and 3. Ok puts them together again.
  Kind->SetData(Mode == 1 ? 0 : 1);
  Checks->SetData(Mode == 3 ? 1 : Mode == 4 ? 3 : 0);
  RefreshControls();
}

void TMergeOptionsDialog::RefreshControls() {
  if (!Kind || !Kind->Window) return;
  bool onlyNew = Kind->GetData() == 1;
  bool byId = (Checks->GetData() & 1) != 0;
  // The first check counts only for the second kind, and the second check only when the first is
  // set as well.
  Checks->EnableItems(0x1, onlyNew);
  Checks->EnableItems(0x2, onlyNew && byId);
}

void TMergeOptionsDialog::Ok(TUiMessage& m) {
  uint16_t checks = Checks->GetData();
  // The radio item gives 1 or 2, and the checks refine only 2: bits 3 give mode 4, bit 1 alone
  // gives 3. Bit 2 alone is ignored and leaves 2, as do checks left set under the first kind,
  // which stays 1.
  Mode = static_cast<uint8_t>(Kind->GetData() + 1);
  if (Mode == 2 && (checks & 1)) Mode = (checks & 2) ? 4 : 3;
  TUiDialog::Ok(m);
}

uint8_t RunMergeOptionsDialog(uint8_t mode) {
  // Zero is no merge mode, so it tells the caller that the dialog was cancelled.
  uint8_t result = 0;
  RunDialogTaking(NewUiDialog<TMergeOptionsDialog>(nullptr, mode), [&](TMergeOptionsDialog* d) { result = d->Mode; });
  return result;
}

//--- The accounts of an unresolved entry

TScetPairDialog::TScetPairDialog(TUiObject* parent, const std::string& caption, const PStr& debit,
                                 const PStr& credit, const PStr& lastDebit, const PStr& lastCredit)
    : TUiDialog(parent, caption.c_str(), 1),
      Debit(debit.Len() ? debit : lastDebit),
      Credit(credit.Len() ? credit : lastCredit),
      DebitKnown(debit.Len() > 0),
      CreditKnown(credit.Len() > 0) {
  PairText = std::string(debit.View()) + " <-> " + std::string(credit.View());
}

bool TScetPairDialog::BuildControls() {
  PairBox = TUiValueBox::Construct(this, "", 2, 2, 50);
  DebitInput = TUiAccountInput::Construct(this, 2, 4, true, UiText(14423).c_str(), 20);
  CreditInput = TUiAccountInput::Construct(this, 29, 4, true, UiText(14424).c_str(), 20);
  return AddControl(PairBox, UiText(14365).c_str()) && AddControl(DebitInput, UiText(14237).c_str()) &&
         AddControl(CreditInput, UiText(14238).c_str()) && AddStdButtons(0x40 | 0x100);
}

void TScetPairDialog::AfterShow() {
  PairBox->SetText(PStr(std::string_view(PairText).substr(0, 50)));
  DebitInput->SetText(Debit);
  CreditInput->SetText(Credit);
  // A side that was already resolved is shown but cannot be changed.
  EnableControl(DebitInput, !DebitKnown);
  EnableControl(CreditInput, !CreditKnown);
}

void TScetPairDialog::Ok(TUiMessage& m) {
  PStr debit, credit, stored;
  // FindLoadScet fills stored and quantity, but here only its answer counts; RunScetPairDialog
  // asks again for the quantity.
  bool quantity = false;
  DebitInput->GetText(debit);
  CreditInput->GetText(credit);
  // Every side chosen here must name an account of the chart the load leaves.
  bool debitFits = DebitKnown || FindLoadScet(debit, stored, quantity);
  // The credit is looked up only after the debit fits, so with two wrong sides the focus goes to
  // the debit first. Debit and Credit change only when both fit.
  bool fits = debitFits && (CreditKnown || FindLoadScet(credit, stored, quantity));
  if (!fits) {
    BeepOk();
    (debitFits ? CreditInput : DebitInput)->Focus();
    return;
  }
  Debit = debit;
  Credit = credit;
  TUiDialog::Ok(m);
}

// Answers 0 for OK and 1 for a cancel, the reverse of a bool. After a cancel none of the reference
// arguments has changed.
int RunScetPairDialog(const std::string& caption, PStr& debit, PStr& credit, bool& quantity, PStr& lastDebit,
                      PStr& lastCredit) {
  bool ok = RunDialogTaking(
      NewUiDialog<TScetPairDialog>(nullptr, caption, debit, credit, lastDebit, lastCredit),
      [&](TScetPairDialog* d) {
        // Only the sides the user chose become the next proposals. With a known debit and credit
        // 62 chosen, lastCredit becomes 62 and lastDebit stays.
        for (auto [known, chosen, last] : {std::tuple{d->DebitKnown, &d->Debit, &lastDebit},
                                           std::tuple{d->CreditKnown, &d->Credit, &lastCredit}}) {
          if (known) continue;
          *last = *chosen;
          PStr stored;
          bool keepsQty = false;
          // The flag is only ever raised, so a true value from the caller or from the other side
          // survives.
          if (FindLoadScet(*chosen, stored, keepsQty) && keepsQty) quantity = true;
        }
        debit = d->Debit;
        credit = d->Credit;
      });
  return ok ? 0 : 1;
}

void InstallExchangeDialogs() {
  // Starts from the hooks already set, so those not named here are kept when the whole set is
  // written back.
  TExchangeHooks hooks = GetExchangeHooks();
  hooks.AskPassword = RunPasswordDialog;
  hooks.AskOptions = RunExchangeOptionsDialog;
  hooks.AskMergeMode = RunMergeOptionsDialog;
  hooks.AskEntryScets = RunScetPairDialog;
  hooks.AskMoveTarget = [](PStr& source, PStr& target) { return AskMoveTarget(nullptr, source, target, true, true); };
  SetExchangeHooks(hooks);
}

void InstallChartQuestions() {
  // This set starts from a fresh TChartHooks, so a hook not assigned below gets its default.
  // HozOpDb and PlOstDb are read when a hook runs, not now, so the tables may be opened after this
  // call.
  TChartHooks hooks;
  hooks.ReviewGroupEntries = [](TPlScetTable* chart) { ReviewProvScets(HozOpDb, chart); };
  // The balance goes to the new sub-account, which is no group.
  hooks.MoveGroupOst = [](TUiObject* owner, TPlScetTable* chart, TScetRec* group, PStr& target) {
    // Without an open balance table the answer is false and no move is tried.
    return PlOstDb && MoveOstToScet(owner, chart, PlOstDb, group, target, true, true);
  };
  hooks.PriceChange = [](TUiObject* owner, TPlScetTable* chart, TScetRec* account) {
    return RunPriceChangeDialog(owner, chart, HozOpDb, account);
  };
  SetChartHooks(hooks);
}
