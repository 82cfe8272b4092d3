// The chart window's commands on accounts and balances.
#include <memory>
#include <vector>

#include "accounting/AcctTransaction.h"
#include "accounting/AppNotices.h"
#include "accounting/ChartMaint.h"
#include "accounting/HozOp.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "datawin/accounting/ChartMaintDialogs.h"
#include "datawin/accounting/OstEditor.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ClipRecords.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/ScetDialog.h"
#include "tables/TEditController.h"
#include "blankwin/AppHooks.h"
#include "core/AcctCode.h"
#include "core/IniFile.h"
#include "core/TClipboardStream.h"
#include "core/TDataStream.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/TCodeTable.h"
#include "database/Users.h"
#include "winframe/TUiChoiceGroup.h"

using trw::UiText;

namespace {

// FormatPStr1 puts the one value into the text resource numbered by pattern, so that resource must
// be written to take a single argument.
std::string Filled(uint16_t pattern, const std::string& value) {
  PStr text;
  FormatPStr1(PStr(UiText(pattern)), PStr(value), text);
  return std::string(text.View());
}

std::string CodeName(TScetRec* account) {
  PStr shown;
  GetCodeNameText(account, shown);
  return std::string(shown.View());
}

std::string Quoted(const PStr& code) { return AppHookTextArg(std::string(code.View())); }

// True only when a handler is set for this index and it answers yes. Without a handler the answer
// is false, and the caller goes on with its own dialog.
bool AskHook(TUiObject* owner, int index, const PStr& code) {
  const TAppHook* hook = GetAppHook(index);
  return hook && AskAppHookArg(owner, hook, Quoted(code));
}

// Tells a handler, if one is set, about a change already made. No answer comes back, so it cannot
// stop the change.
void CallHook(TUiObject* owner, int index, const PStr& code) {
  if (const TAppHook* hook = GetAppHook(index)) CallAppHookArg(owner, hook, Quoted(code));
}

// The initial balances window as the balance editor sees it.
class TGridOstHost : public TOstEditHost {
 public:
  // The host only borrows the grid, which must outlive the dialog that uses the host.
  explicit TGridOstHost(TPlScetGrid* grid) : grid_(grid) {}
  TScetRec* GetCurrentScet() override { return grid_->GetCurrentScet(); }
  TPlScetTable* ScetTable() override { return PlScetDb; }

 private:
  TPlScetGrid* grid_;
};

class TViewDialog : public TUiDialog {
 public:
  uint16_t Mode;
  TUiRadioGroup* Choice = nullptr;
  TViewDialog(TUiObject* parent, uint16_t mode) : TUiDialog(parent, UiText(14425).c_str(), 1), Mode(mode) {
    HelpContext = 4201;
  }
  bool BuildControls() override {
    Choice = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 1, NewStrListRes({14428, 14429, 14430}),
                                                      UiText(14427).c_str(), false);
    return AddControl(Choice, nullptr) && AddStdButtons(0x40 | 0x100);
  }
  // The two views that need a right are disabled here. ChooseView tests the same rights again on
  // the answer, because Mode may already hold a view that is disabled.
  void AfterShow() override {
    Choice->SetData(Mode);
    Choice->EnableItems(2, HasUserRight(urInitialBalances));
    Choice->EnableItems(4, HasUserRight(urReports));
  }
  // The choice is copied into Mode before the base class ends the dialog, since ChooseView reads
  // Mode after RunDialog has returned.
  void Ok(TUiMessage& m) override {
    Mode = Choice->GetData();
    TUiDialog::Ok(m);
  }
};

// Every sub-account's initial balance below the code, under the balances' table lock.
void ZeroSubBalances(const PStr& code) {
  bool locked = LockTable(PlOstDb, true);
  // The codes are collected first and the balances deleted afterwards, so nothing is deleted while
  // the walk over the chart is still running. The callback returns false to keep the walk going.
  std::vector<PStr> codes;
  SelectCodeItems(PlScetDb, code, [&](TCodeItem* item) {
    codes.push_back(item->Code);
    return false;
  }, false);
  for (const PStr& sub : codes) {
    std::unique_ptr<TScetRec> account(FindScet(sub));
    // A group found on the way is passed over; its own sub-accounts are in the list too, because
    // the walk covers all levels below the code.
    if (account && !account->HasChildren()) DeleteScetOst(account.get());
  }
  if (locked) PlOstDb->UnlockTable();
}

}  // namespace

void TPlScetGrid::EnterSubScets() {
  std::unique_ptr<TScetRec> account(GetCurrentScet());
  if (!account) return;
  if (account->HasChildren()) {
    EnterLevel(CurrentRow);
    return;
  }
  // A sub-account's code is its parent's code, a slash and its own part, so it is longer than the
  // parent's. A code of more than 48 characters is therefore refused as a parent.
  if (account->Code.Len() > 48) {
    ShowWarningBox(this, Filled(14439, std::string(account->Code.View())));
    return;
  }
  if (!AskYesNo(this, Filled(14418, std::string(account->Code.View())), kMbConfirm)) return;
  if (!LockRecordOrReport(account.get(), this, 0)) return;
  // The level is empty until the first sub-account is added there.
  EnterLevel(CurrentRow);
}

// Gives true when the account is gone or a handler has done the work, and false when a step was
// refused. The entries and the balance are dealt with before the account itself. With ask false,
// the handler and the first question are skipped, but the questions about entries and balances
// still come.
bool TPlScetGrid::DeleteOneScet(TScetRec* account, bool ask) {
  if (account->HasChildren()) {
    ShowErrorBox(this, Filled(14415, std::string(account->Code.View())));
    return false;
  }
  if (ask) {
    if (AskHook(this, ahDelScetDlg, account->Code)) {
      Refresh();
      return true;
    }
    if (!AskYesNo(this, Filled(14416, CodeName(account)), kMbConfirm)) return false;
  }
  if (!LockRecordOrReport(account, this, 1)) return false;
  if (HozOpDb && FindProvByScet(PlScetDb, HozOpDb, account->Code, false)) {
    // Entries still use the account: 0 gives up, 1 moves them to another account, and 2 deletes
    // them after one more confirmation.
    int choice = AskDeleteScetChoice(this, account->Code);
    if (choice == 0) return false;
    PStr source = account->Code, target;
    if (choice == 1 && !MoveProvToScet(this, PlScetDb, HozOpDb, source, target, true, true)) return false;
    if (choice == 2) {
      if (!AskYesNo(this, Filled(14431, CodeName(account)), kMbConfirm)) return false;
      int32_t removed = 0;
      if (!DeleteProvOfScet(HozOpDb, account->Code, removed)) return false;
      if (removed > 0) ShowInfoBox(this, Filled(14433, std::to_string(removed)));
    }
  }
  if (HasOst(account)) {
    // The suggested target begins with the level being shown: inside account 41 it is "41/", at
    // the top level it is empty.
    PStr target = ParentCode.Len() && !TopLevel ? PStr(std::string(ParentCode.View()) + "/") : PStr();
    if (!MoveOstToScet(this, PlScetDb, PlOstDb, account, target, true, true)) return false;
  }
  if (!PlScetDb->Delete(account, false)) return false;
  CallHook(this, ahDelScet, account->Code);
  return true;
}

void TPlScetGrid::DeleteBlock() {
  if (!HasCurrentRow()) return;
  RECT block;
  bool useBlock = HasBlock() && GetBlockRect(block);
  int32_t top = useBlock ? block.top : CurrentRow, bottom = useBlock ? block.bottom : CurrentRow;
  // The marked block may reach past the last account. With Rows 6 and a block from 3 to 7, bottom
  // becomes 5 and three rows are taken.
  bottom = std::min(bottom, Rows - 1);
  int32_t count = bottom - top + 1;
  if (count <= 0) return;
  if (count > 1 && !AskYesNo(this, Filled(14417, std::to_string(count)), kMbConfirm)) return;
  // The codes are copied out before the first deletion, because reloading the grid frees the row
  // objects.
  std::vector<PStr> codes;
  for (int32_t r = top; r <= bottom; ++r)
    if (TScetTreeRow* row = RowAt(r)) codes.push_back(row->Code);
  bool any = false;
  {
    TAcctNoticeBatch notices;  // one for the whole block
    for (const PStr& code : codes) {
      std::unique_ptr<TScetRec> account(FindScet(code));
      // An account that is no longer found or not accessible ends the whole block, while a refused
      // deletion just moves on to the next code.
      if (!account || !CanAccessScet(account->Code, 1)) break;
      if (DeleteOneScet(account.get(), count == 1)) any = true;
    }
  }
  ClearBlock();
  if (any) Refresh();
}

void TPlScetGrid::EditInitialBalance() {
  std::unique_ptr<TScetRec> account(GetCurrentScet());
  if (!account || account->HasChildren()) return;
  if (AskHook(this, ahEditOstDlg, account->Code)) {
    Refresh();
    return;
  }
  TGridOstHost host(this);
  if (EditOstDialog(&host, this)) Refresh();
  if (Window) SetFocus(Window);
}

void TPlScetGrid::ZeroInitialBalance() {
  std::unique_ptr<TScetRec> account(GetCurrentScet());
  if (!account || !CanAccessScet(account->Code, 1)) return;
  if (AskHook(this, ahDelOstDlg, account->Code)) {
    Refresh();
    return;
  }
  if (!AskYesNo(this, Filled(14385, CodeName(account.get())), kMbConfirm)) return;
  TAcctNoticeBatch notices;  // one for all the balances zeroed
  if (!account->HasChildren()) DeleteScetOst(account.get());
  CallHook(this, ahModScet, account->Code);
  // A group has no balance deleted by the step above. This second question decides whether the
  // balances of the accounts below it are zeroed.
  if (account->HasChildren() && AskYesNo(this, Filled(14384, CodeName(account.get())), kMbConfirm))
    ZeroSubBalances(account->Code);
}

void TPlScetGrid::ChooseView() {
  auto* dialog = NewUiDialog<TViewDialog>(GetOwnerWindow(), uint16_t(Mode));
  if (!dialog) return;
  // The hold tells whether the dialog object still exists after the run. Mode is read, and the
  // dialog freed, only if it does.
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  uint16_t mode = hold.Alive() ? dialog->Mode : Mode;
  if (hold.Alive()) TUiObject::Free(dialog);
  if (!ok) return;
  if (mode == kScetModeInitOst && !HasUserRight(urInitialBalances)) mode = kScetModeChart;
  if (mode == kScetModeClosing && !HasUserRight(urReports)) mode = kScetModeChart;
  Mode = uint8_t(mode);
  SysIniWriteInt("ScetSelDlg", "SelType", Mode);
  // The modes have different columns and settings sections, so the old layout is dropped before
  // the rows are loaded for the new mode.
  ResetLayout();
  Refresh();
  if (Window) SetFocus(Window);
}

// Only the code and name columns can be dragged, and not the cell that is being typed in, whose
// text may differ from the stored one.
std::string TPlScetGrid::DragText(int32_t column, int32_t row) {
  if (column < 0 || column > 1) return {};
  if (Controller && Controller->Row() == row && Controller->Column() == column) return {};
  return TScetTreeGrid::DragText(column, row);
}

// True lets the replacing go on to the next row, even when this one had nothing to replace; false
// reports that the row could not be handled or stored.
bool TPlScetGrid::ReplaceInCell(const PStr& text, const PStr& replacement, bool ignoreCase) {
  if (Mode != kScetModeChart || SearchColumn != 1 || !HasCurrentRow()) return false;
  std::unique_ptr<TScetRec> account(GetCurrentScet());
  if (!account) return true;
  std::string name;
  if (!ReplaceAllIn(std::string(account->Name.View()), text.View(), replacement.View(), ignoreCase, name))
    return true;  // nothing here: go on
  // A replacement can lengthen the name, so the result is cut to 200 characters before it is
  // stored.
  account->Name = PStr(name.substr(0, 200));
  if (!LockRecordOrReport(account.get(), this, 0) || !PlScetDb->Update(account.get())) return false;
  CallHook(this, ahModScet, account->Code);
  return true;
}

void TPlScetGrid::ClearAll() {
  if (Mode == kScetModeChart) {
    // The entries are emptied before the chart, and the chart is left alone if that fails, so no
    // entries remain that name accounts already gone.
    if (!AskYesNo(this, UiText(14421), kMbConfirm | kMbDefButton2)) return;
    // Emptying a table is no transaction: the rules of a write run after it.
    ChangeAsAcct({PlScetDb, HozOpDb}, [&] { return HozOpDb && HozOpDb->Clear() && PlScetDb->Clear(); });
    return;
  }
  if (Mode != kScetModeInitOst) return;
  if (TopLevel) {
    if (!AskYesNo(this, UiText(14383), kMbConfirm)) return;
    ChangeAsAcct({PlOstDb}, [&] { return PlOstDb->Clear(); });
  } else {
    std::unique_ptr<TScetRec> parent(FindScet(ParentCode));
    if (!parent || !AskYesNo(this, Filled(14384, CodeName(parent.get())), kMbConfirm)) return;
    TAcctNoticeBatch notices;
    ZeroSubBalances(ParentCode);
  }
}

void TPlScetGrid::CopyBlock(bool cut) {
  if (!HasCurrentRow()) return;
  RECT block;
  bool useBlock = HasBlock() && GetBlockRect(block);
  int32_t top = useBlock ? int32_t(block.top) : CurrentRow;
  int32_t bottom = std::min(useBlock ? int32_t(block.bottom) : CurrentRow, Rows - 1);
  int32_t count = bottom - top + 1;
  if (count <= 0) return;
  std::vector<PStr> codes;
  for (int32_t r = top; r <= bottom; ++r)
    if (TScetTreeRow* row = RowAt(r)) codes.push_back(row->Code);
  std::unique_ptr<TClipRecordStream> stream(NewScetClipStream(this, false, true));
  if (!stream) return;
  bool deleted = false;
  std::string prefix = TopLevel ? std::string() : std::string(ParentCode.View()) + "/";
  TAcctNoticeBatch notices;  // one for the accounts cut
  for (const PStr& code : codes) {
    std::unique_ptr<TScetRec> account(FindScet(code));
    if (!account || !CanAccessScet(account->Code, 1)) break;
    // A refused deletion leaves the account, and the block goes on.
    if (cut && DeleteOneScet(account.get(), count == 1)) deleted = true;
    std::string own(account->Code.View());
    // The code of the shown level is taken off: "10/1" copied inside 10 travels as "1", and
    // PasteScets puts the target level's code in front. This comes after the deletion, which needs
    // the full code.
    if (!prefix.empty() && own.compare(0, prefix.size(), prefix) == 0) account->Code = PStr(own.substr(prefix.size()));
    if (!stream->AddRecord(account.get())) break;
  }
  stream.reset();  // hands the data to the clipboard
  ClearBlock();
  if (deleted) Refresh();
}

void TPlScetGrid::PasteScets() {
  // Accounts from another program or copy are checked whole before any is stored.
  std::vector<std::unique_ptr<TScetRec>> accounts;
  std::string why;
  if (!ReadClipScets(this, accounts, why)) {
    // An empty reason means there is nothing to tell the user, and the paste ends silently.
    if (!why.empty()) ShowClipRefused(this, why);
    return;
  }
  std::string prefix = TopLevel ? std::string() : std::string(ParentCode.View()) + "/";
  bool any = false;
  TAcctNoticeBatch notices;  // one for the accounts pasted
  for (auto& account : accounts) {
    if (!prefix.empty()) {
      // "1" pasted inside 20 becomes "20/1", cut to the longest code allowed. The account also
      // takes the parent's side in place of its own, while its other flags stay.
      account->Code = PStr((prefix + std::string(account->Code.View())).substr(0, kAcctCodeMax));
      account->Flags = uint16_t((account->Flags & ~sfSideMask) | (ParentSide & sfSideMask));
    }
    // The pasted account starts without sub-accounts and without a record number, whatever it had
    // where it was copied.
    account->Flags &= ~sfGroup;
    account->Id = -1;
    // An account of the same code is replaced, skipped or edited as the user says.
    if (!InsertScetAsked(this, account.get())) break;
    any = true;
    CallHook(this, ahAddScet, account->Code);
  }
  if (any) Refresh();
}
