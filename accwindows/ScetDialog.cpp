/*
 * Edits one chart account in a dialog, stores it with whatever hangs on its code, and inserts
 * accounts that arrive from elsewhere. A record is spread into TScetDialogData, shown in the
 * controls, read back on OK and compared with the loaded copy. From there the chart window's
 * dialog goes through ScetSaveOf and SaveScetAsked, which asks its questions first and then writes
 * in one transaction, while a dialog opened by EditScetDialog just fills the caller's records.
 * InsertScet loops over check, lookup and question, and may come back through that second kind of
 * dialog.
 */
#include "accwindows/ScetDialog.h"

#include <algorithm>

#include "accounting/AcctTransaction.h"
#include "accounting/AppNotices.h"
#include "accounting/ChartMaint.h"
#include "accounting/HozOp.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/ScetUnits.h"
#include "datawin/accounting/OstEditor.h"
#include "accwindows/PlScetWindow.h"
#include "blankwin/AppHooks.h"
#include "core/AcctCode.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/TCodeTable.h"
#include "database/Users.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiGridStatic.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

constexpr int kCmdInitOstButton = 353;

std::string Filled(uint16_t pattern, const unsigned char* a, const unsigned char* b = nullptr) {
  PStr text;
  if (b) FormatPStr2(PStr(UiText(pattern)), a, b, text);
  else FormatPStr1(PStr(UiText(pattern)), a, text);
  return std::string(text.View());
}

std::string CodeName(TScetRec* account) {
  PStr shown;
  GetCodeNameText(account, shown);
  return std::string(shown.View());
}

// Does nothing when no hook is installed under the number. The code is a length-prefixed string:
// code[0] is the length and the text starts at code + 1.
void CallScetHook(TUiObject* owner, int hook, const unsigned char* code) {
  if (const TAppHook* h = GetAppHook(hook)) CallAppHookArg(owner, h, AppHookTextArg(std::string(reinterpret_cast<const char*>(code + 1), code[0])));
}

}  // namespace

// Ok relies on this to tell an untouched dialog from an edited one, so a field added to the struct
// must be compared here too, or a change to it alone would close the dialog without a save.
bool TScetDialogData::operator==(const TScetDialogData& o) const {
  return Name == o.Name && Code == o.Code && Side == o.Side && KindFlags == o.KindFlags && Analytics == o.Analytics &&
         PriceKind == o.PriceKind && Unit == o.Unit && FixedPrice == o.FixedPrice;
}

void ScetToDialogData(const TScetRec* account, TScetDialogData& data) {
  data.Name = account->Name;
  data.Code = account->Code;
  data.Side = account->Flags & sfSideMask;
  // Packs two account flags into the check group's bits: quantities alone give 1, a collapsed
  // balance alone 2, both 3. DialogDataToScet unpacks the same bits.
  data.KindFlags = uint16_t(((account->Flags & sfQuantity) ? 1 : 0) | ((account->Flags & sfCollapsed) ? 2 : 0));
  data.Analytics = (account->Flags & sfAnalytic) ? 1 : 0;
  data.PriceKind = account->PriceKind;
  data.Unit = account->Unit;
  data.FixedPrice = account->FixedPrice;
}

// Trailing spaces of the code are dropped here, so callers check the account's code after this
// call and not the typed text.
void DialogDataToScet(const TScetDialogData& data, TScetRec* account) {
  std::string code(data.Code.View());
  while (!code.empty() && code.back() == ' ') code.pop_back();
  account->Code = PStr(code);
  account->Name = data.Name;
  // Clears just the bits the dialog edits; the others, such as sfGroup, pass through from the
  // account, which must therefore hold its right flags beforehand.
  uint16_t flags = account->Flags & ~(sfSideMask | sfQuantity | sfCollapsed | sfAnalytic);
  flags |= data.Side & sfSideMask;
  if (data.KindFlags & 1) flags |= sfQuantity;
  if (data.KindFlags & 2) flags |= sfCollapsed;
  if (data.Analytics) flags |= sfAnalytic;
  account->Flags = flags;
  account->PriceKind = data.PriceKind;
  account->Unit = data.Unit;
  account->FixedPrice = data.FixedPrice;
  RememberScetUnit(account);
}

void SayScetNotStored(TUiObject* owner, uint32_t boxesBefore, const unsigned char* code) {
  // An unchanged count means no box has appeared since the caller took it, so the user has not yet
  // been told of the failure.
  if (MessageBoxesShown() == boxesBefore) ShowErrorBox(owner, Filled(14449, code));
}

bool CheckScetCode(TUiObject* owner, const unsigned char* code, bool slashAllowed) {
  bool valid = slashAllowed ? IsValidScetCode(code) : IsValidCodeLevel(code);
  if (valid) return true;
  // code[0] is the length byte, so an empty code gets a message of its own, different from the one
  // for a malformed code.
  ShowErrorBox(owner, UiText(code[0] ? 15208 : 14414));
  return false;
}

//--- saving

TScetSave ScetSaveOf(TScetRec* account, TOstRec* balance, const TScetDialogData& loaded, bool isNew,
                     bool hadSubScets, bool fixedPrice, double price, const PStr& prefix) {
  TScetSave save;
  save.Account = account;
  save.Balance = balance;
  // The empty old code is what marks a new account for SaveScetAsked; it does not look at the Id
  // for that.
  save.OldCode = isNew ? PStr() : loaded.Code;
  save.OldSide = loaded.Side;
  save.HadSubScets = hadSubScets;
  save.OrigFixedPrice = fixedPrice;
  save.OrigPrice = price;
  if (prefix.Len()) {
    save.TypedPrefix = true;
    std::string code(account->Code.View());
    // With prefix "41/" and code "41/2" the typed part is "2". The min keeps substr from throwing
    // when the code is shorter than the prefix; the part is then empty.
    save.TypedPart = PStr(code.substr(std::min<size_t>(prefix.Len(), code.size())));
  }
  return save;
}

// A refused check or a "no" returns before the transaction opens, so none of the writes below has
// happened and no question of this function is asked while it is open. A missing account or chart
// table also gives false.
bool SaveScetAsked(TUiObject* owner, TScetSave& save) {
  TScetRec* account = save.Account;
  if (!account || !PlScetDb) return false;
  // The typed part is checked as a single level first, because the joined code is checked below
  // with slashes allowed and would let a further level through.
  if (save.TypedPrefix && !CheckScetCode(owner, save.TypedPart, false)) return false;
  if (!CheckScetCode(owner, account->Code, true)) return false;
  bool isNew = save.OldCode.Len() == 0;
  // Stays false for a new account, so the renames below are skipped for it.
  bool codeChanged = !isNew && CompareScetCodes(save.OldCode, account->Code) != 0;
  // Another stored account under the new code is overwritten only when the user says so.
  std::unique_ptr<TScetRec> other;
  // The lookup is skipped when the code is unchanged, since it would find the account being
  // edited.
  if (isNew || codeChanged) {
    other.reset(FindScet(account->Code));
    if (other && !AskYesNo(owner, Filled(14419, PStr(CodeName(other.get()))), kMbConfirm)) return false;
  }
  // A new account has no earlier side to depart from, so the warning is for stored ones.
  if (!isNew && (account->Flags & sfSideMask) != save.OldSide) {
    PStr shown;
    GetCodeNameText(account, shown);
    if (!AskYesNo(owner, Filled(15196, shown) + UiText(15197), kMbConfirm)) return false;
  }
  // The price counts as changed when it was not fixed before, when its value differs, or when
  // another account is being overwritten. The hook runs for stored accounts only, and its refusal
  // cancels the save.
  if (HasFixedPrice(account) && (!save.OrigFixedPrice || save.OrigPrice != GetFixedPrice(account) || other)) {
    const TChartHooks& hooks = GetChartHooks();
    if (!isNew && hooks.PriceChange && !hooks.PriceChange(owner, PlScetDb, account)) return false;
  }
  // Checked before anything is written, because the sub-accounts are renamed along with the
  // account inside the transaction.
  if (codeChanged && save.HadSubScets && !CanLengthenScetCode(save.OldCode, account->Code)) return false;
  bool moveEntries = false;
  // Entries still posted under the old code must follow the account. Declining cancels the whole
  // save, so they are not left behind under a code that has gone.
  if (codeChanged && HozOpDb && FindProvByScet(PlScetDb, HozOpDb, save.OldCode, true)) {
    if (!AskYesNo(owner, Filled(14438, save.OldCode, account->Code), kMbConfirm)) return false;
    moveEntries = true;
  }
  // Everything below is stored together or not at all.
  uint32_t boxes = MessageBoxesShown();
  bool ok;
  {
    // The inner block makes the transaction object go out of scope before the error box or the
    // hook below runs.
    TAcctTransaction write({PlScetDb, PlOstDb, HozOpDb});
    ok = write.Began();
    // The overwritten account is deleted before the new code is written, so the two never stand
    // side by side. If it had sub-accounts they now belong to this one, hence the group flag.
    if (ok && other) {
      if (other->HasChildren()) account->Flags |= sfGroup;
      ok = PlScetDb->Delete(other.get(), false);
    }
    if (ok && codeChanged) ok = RenameSubScets(save.OldCode, account->Code);
    // Insert reports success as 0, Update as true; both are turned into ok.
    if (ok) ok = isNew ? PlScetDb->Insert(account) == 0 : PlScetDb->Update(account);
    // Runs after the rename and the update, as it addresses the sub-accounts through the new code.
    if (ok && !isNew && save.HadSubScets && (account->Flags & sfSideMask) != save.OldSide)
      ok = SetSubScetSide(account->Code, account->Flags & sfSideMask);
    if (ok && moveEntries) ok = RenameScetInProv(HozOpDb, save.OldCode, account->Code, true);
    // The balance takes its code at this point, because the code may have been changed since the
    // balance was loaded.
    if (ok && save.Balance) {
      save.Balance->Code = account->Code;
      ok = StoreOstRec(save.Balance, false);
    }
    // End is told the outcome of the steps and its own answer replaces it, so a failure at the
    // close counts as a failed save.
    ok = write.End(ok);
  }
  if (!ok) SayScetNotStored(owner, boxes, account->Code);
  // Called after the transaction has ended well, with one hook for an added account and another
  // for a changed one.
  if (ok) CallScetHook(owner, isNew ? ahAddScet : ahModScet, account->Code);
  return ok;
}

//--- the dialog

TScetDialog::TScetDialog(TUiObject* owner, TPlScetGrid* grid, bool add)
    : TUiDialog(owner, UiText(add ? 14399 : 14398).c_str(), 1), Grid(grid), IsNew(add) {
  HelpContext = 421;
  // Inside a group the dialog edits a sub-account: parent "41" gives the prefix "41/", cut to the
  // longest code. The parent's side limits the sides offered; if the parent is not found, both
  // stay allowed.
  if (grid && !grid->TopLevel && grid->ParentCode.Len()) {
    std::unique_ptr<TScetRec> parent(FindScet(grid->ParentCode));
    if (parent) AllowedSides = GetScetSide(parent.get());
    Prefix = PStr((std::string(grid->ParentCode.View()) + "/").substr(0, kAcctCodeMax));
  }
  if (!add && grid) Account.reset(grid->GetCurrentScet());
  // Reached when adding, but also when the grid has no current account. The title was chosen from
  // add, so it is set again here.
  if (!Account) {
    IsNew = true;
    SetTitle(UiText(14399).c_str());
    Account.reset(NewScetRec(Prefix, AllowedSides, PStr()));
    if (Account && LastScetUnit.Len()) Account->Unit = LastScetUnit;
    ReadOnlyMode = !CanAccessScet(Prefix, 1);
  } else {
    PStr holder;
    // Without the record's lock or the access right the account is still shown, but read-only. The
    // lock is tried first, and access is not asked when it fails.
    if (!LockRecordOrReport(Account.get(), owner, 0) || !CanAccessScet(Account->Code, 1)) ReadOnlyMode = true;
    HadSubScets = Account->HasChildren();
  }
  if (Account) {
    OstRec.reset(GetOstRec(Account.get()));
    OrigFixedPrice = HasFixedPrice(Account.get());
    OrigPrice = GetFixedPrice(Account.get());
    ScetToDialogData(Account.get(), Data);
    // Data and OrigData start equal; Ok compares them to see whether anything was typed.
    OrigData = Data;
  }
}

TScetDialog::TScetDialog(TUiObject* owner, TScetRec* account, TOstRec* balance)
    : TUiDialog(owner, UiText(account && account->Id >= 0 ? 14398 : 14399).c_str(), 1),
      CallerAccount(account),
      CallerBalance(balance) {
  HelpContext = 421;
  // Account then stays empty and BuildControls fails, so the dialog does not open.
  if (!account) return;
  IsNew = account->Id < 0;
  // A sub-account's own code supplies the prefix: "41/2" has the parent "41" and gets "41/".
  if (ScetCodeLevels(account->Code) > 0) {
    PStr parent;
    ScetCodeAtLevel(account->Code, ScetCodeLevels(account->Code) - 1, parent);
    Prefix = PStr((std::string(parent.View()) + "/").substr(0, kAcctCodeMax));
  }
  // The dialog edits clones, so Cancel or a refused code leaves the caller's account and balance
  // as they were.
  Account.reset(static_cast<TScetRec*>(account->Clone()));
  if (!Account) return;
  ReadOnlyMode = !CanAccessScet(Account->Code, 1);
  HadSubScets = Account->HasChildren();
  OstRec.reset(balance ? balance->Clone() : GetOstRec(Account.get()));
  OrigFixedPrice = HasFixedPrice(Account.get());
  OrigPrice = GetFixedPrice(Account.get());
  ScetToDialogData(Account.get(), Data);
  OrigData = Data;
}

// Defined here because the header only forward-declares the record types, and unique_ptr needs
// them complete to delete them.
TScetDialog::~TScetDialog() = default;

bool TScetDialog::BuildControls() {
  if (!Account) return false;
  int prefixWidth = Prefix.Len();
  NameInput = TUiInputLine::ConstructMultiLine(this, 16, 1, 70, 2, 200);
  if (prefixWidth) PrefixBox = TUiValueBox::Construct(this, std::string(Prefix.View()).c_str(), 16, 4, std::min(prefixWidth + 1, 50));
  int codeLength = std::max(1, kAcctCodeMax - prefixWidth);
  // The input follows the prefix and may hold what the prefix leaves of the longest code. For
  // "41/" the box at column 16 is 4 wide, and the input starts at 16 + 5 = 21, at most 47 wide. A
  // prefix of 60 gets a box of 50 and an input at column 67, at most 20 wide.
  CodeInput = TUiInputLine::Construct(this, 16 + (prefixWidth ? std::min(prefixWidth + 2, 51) : 0), 4,
                                      std::min(codeLength, 50 - std::min(prefixWidth, 30)), 1, uint16_t(codeLength));
  // The refused characters include "/", so a further level cannot be typed into the code.
  if (CodeInput) CodeInput->SetAllowedChars(MakeCharSet(kScetCodeRefusedChars), false);
  SideGroup = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 6, NewStrListRes({14407, 14408}),
                                                       UiText(14409).c_str(), false);
  KindGroup = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 30, 6, NewStrListRes({14410, 14411}),
                                                       UiText(14412).c_str(), false);
  AnalyticsBox = TUiGridCheckBox::Construct(this, UiText(15116).c_str(), 2, 10);
  PriceKindBox = TUiComboBox::ConstructDropList(this, 30, 11, NewStrListRes({14388, 14389}));
  UnitInput = ConstructScetUnitInput(this, 30, 13);
  bool ok = AddControlEx(NameInput, UiText(14405).c_str(), true, 0, true);
  if (ok && PrefixBox) ok = AddControlEx(PrefixBox, UiText(14406).c_str(), true, 0, true);
  ok = ok && AddControlEx(CodeInput, PrefixBox ? nullptr : UiText(14406).c_str(), true, 0, true) &&
       AddControl(SideGroup, nullptr) && AddControl(KindGroup, nullptr) && AddControl(AnalyticsBox, nullptr) &&
       AddControlEx(PriceKindBox, UiText(14387).c_str(), true, 0, true) &&
       AddControlEx(UnitInput, UiText(14378).c_str(), true, 0, true) && AddStdButtons(0x40 | 0x100);
  return ok && AddButton(UiText(14413).c_str(), kCmdInitOstButton, 0);
}

void TScetDialog::ShowData() {
  NameInput->SetText(Data.Name);
  std::string code(Data.Code.View());
  // The prefix has its own box, so it is cut from the code shown; a code that does not begin with
  // it is shown whole.
  if (Prefix.Len() && code.compare(0, size_t(Prefix.Len()), std::string(Prefix.View())) == 0)
    code = code.substr(size_t(Prefix.Len()));
  CodeInput->SetText(PStr(code));
  SideGroup->SetData(Data.Side);
  KindGroup->SetData(Data.KindFlags);
  AnalyticsBox->SetCheck(Data.Analytics ? BST_CHECKED : BST_UNCHECKED);
  PriceKindBox->SetData(Data.PriceKind == 1 ? 1 : 0);
  UnitInput->SetText(std::string(Data.Unit.View()));
}

// FixedPrice has no control here: it keeps the loaded value or the one the balance editor gave.
// The prefix is joined back to the typed code, so Data.Code is the whole code again.
void TScetDialog::ReadControls() {
  NameInput->GetText(Data.Name);
  PStr code;
  CodeInput->GetText(code);
  Data.Code = PStr((std::string(Prefix.View()) + std::string(code.View())).substr(0, kAcctCodeMax));
  Data.Side = SideGroup->GetData() & 3;
  Data.KindFlags = KindGroup->GetData() & 3;
  Data.Analytics = AnalyticsBox->GetCheck() == BST_CHECKED ? 1 : 0;
  // A stored kind of 2 is shown as the first item and read back as 0; restoring the 2 keeps an
  // untouched dialog equal to OrigData.
  uint8_t kind = PriceKindBox->GetData() == 1 ? 1 : 0;
  // A kind the list does not offer stays as stored while "Средняя" is kept.
  Data.PriceKind = kind == 0 && OrigData.PriceKind > 1 ? OrigData.PriceKind : kind;
  TakeScetUnitInput(UnitInput, Data.Unit);
}

void TScetDialog::AfterShow() {
  ShowData();
  // Set after ShowData, so RefreshControls does not judge check boxes that have not been filled
  // yet.
  loaded_ = true;
  RefreshControls();
}

void TScetDialog::RefreshControls() {
  if (!Placed || !loaded_ || !SideGroup) return;
  uint16_t sides = SideGroup->GetData(), kind = KindGroup->GetData();
  EnableButton(kCmdInitOstButton, HasUserRight(urInitialBalances));
  for (TUiWindow* c : {static_cast<TUiWindow*>(NameInput), static_cast<TUiWindow*>(CodeInput),
                       static_cast<TUiWindow*>(SideGroup), static_cast<TUiWindow*>(KindGroup),
                       static_cast<TUiWindow*>(PriceKindBox), static_cast<TUiWindow*>(UnitInput),
                       static_cast<TUiWindow*>(AnalyticsBox)})
    if (ReadOnlyMode) EnableControl(c, false);
  if (ReadOnlyMode) return;
  SideGroup->EnableItems(1, (AllowedSides & 1) != 0);
  SideGroup->EnableItems(2, (AllowedSides & 2) != 0);
  // True when both sides or neither are ticked (3 or 0), false for a single side (1 or 2). The
  // collapsed balance is offered only in the first case, and only to an account with sub-accounts.
  bool unfixed = ((sides & 1) != 0) == ((sides & 2) != 0);
  KindGroup->EnableItems(2, HadSubScets && unfixed);
  EnableControl(PriceKindBox, (kind & 1) != 0);
  EnableControl(UnitInput, (kind & 1) != 0);
}

// The initial balance button: the editor works on a copy made of what is typed;
// the balance is stored with the account.
void TScetDialog::HandleButton(int command) {
  if (command != kCmdInitOstButton) {
    TUiDialog::HandleButton(command);
    return;
  }
  ReadControls();
  std::unique_ptr<TScetRec> temporary(NewScetRec(Prefix, AllowedSides, PStr()));
  if (!temporary || !OstRec) return;
  // Carries over the flags the dialog does not show, which DialogDataToScet leaves as it finds
  // them.
  temporary->Flags = Account->Flags;
  DialogDataToScet(Data, temporary.get());
  OstRec->Code = temporary->Code;
  // The price kind, unit and fixed price are taken back from the copy, as the editor works on that
  // and not on Data. Modified is set because Ok compares Data alone and would miss a change made
  // just to the balance.
  if (EditOstOf(this, temporary.get(), OstRec.get(), ReadOnlyMode)) {
    Data.PriceKind = temporary->PriceKind;
    Data.Unit = temporary->Unit;
    Data.FixedPrice = temporary->FixedPrice;
    ShowData();
    Modified = true;
  }
}

void TScetDialog::Ok(TUiMessage& m) {
  if (!Account || !ValidateInput()) return;
  ReadControls();
  // Closes as OK but leaves SavedCode empty, which is how RunScetDialogForGrid knows that nothing
  // was stored.
  if (!Modified && Data == OrigData) {
    TUiDialog::Ok(m);
    return;
  }
  // Changed data in read-only mode is neither stored nor handed back, and the dialog stays open.
  if (ReadOnlyMode) return;
  if (CallerAccount) {
    // The caller stores: only the code is checked here.
    PStr typed;
    CodeInput->GetText(typed);
    if (Prefix.Len() && !CheckScetCode(this, typed, false)) return;
    // The values go into the dialog's own clone first, so a code refused by the next check has not
    // touched the caller's record.
    DialogDataToScet(Data, Account.get());
    if (!CheckScetCode(this, Account->Code, true)) return;
    DialogDataToScet(Data, CallerAccount);
    // Copied field by field, so the other fields of the caller's balance stay its own. A caller
    // that gave no balance does not get the edited one.
    if (CallerBalance && OstRec) {
      CallerBalance->Code = CallerAccount->Code;
      CallerBalance->Kind = OstRec->Kind;
      CallerBalance->Sum = OstRec->Sum;
      CallerBalance->Qty = OstRec->Qty;
    }
    SavedCode = CallerAccount->Code;
    TUiDialog::Ok(m);
    return;
  }
  // Must come before ScetSaveOf, which cuts the typed part out of Account->Code.
  DialogDataToScet(Data, Account.get());
  TScetSave save =
      ScetSaveOf(Account.get(), OstRec.get(), OrigData, IsNew, HadSubScets, OrigFixedPrice, OrigPrice, Prefix);
  bool saved = SaveScetAsked(this, save);
  // The dialog stays open for another try. A new account's Id goes back to -1, so a number given
  // during the failed store does not make it pass for a stored row.
  if (!saved) {
    // What is stored stays shown by the window; the dialog keeps what was typed.
    if (IsNew) Account->Id = -1;
    return;
  }
  SavedCode = Account->Code;
  TUiDialog::Ok(m);
}

bool RunScetDialogForGrid(TUiObject* owner, TPlScetGrid* grid, bool add) {
  auto* dialog = NewUiDialog<TScetDialog>(owner, grid, add);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  // The code is copied out before the dialog is freed; hold tells whether the dialog still exists
  // after its run.
  PStr code = hold.Alive() ? dialog->SavedCode : PStr();
  if (hold.Alive()) TUiObject::Free(dialog);
  if (!ok || !code.Len() || !grid) return ok && code.Len();
  // The rows are read again first, so that the move can land on an account that was just added or
  // renamed.
  grid->Refresh();
  grid->MoveToCode(code);
  return true;
}

bool EditScetDialog(TUiObject* owner, TScetRec* account, TOstRec* balance) {
  if (!account) return false;
  auto* dialog = NewUiDialog<TScetDialog>(owner, account, balance);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}

//--- inserting with duplicate handling

TScetExistsDialog::TScetExistsDialog(TUiObject* owner, TScetRec* existing)
    : TUiDialog(owner, UiText(12000).c_str(), 1), Text(Filled(14434, PStr(CodeName(existing)))) {}

bool TScetExistsDialog::BuildControls() {
  bool ok = true;
  int row = 1;
  size_t from = 0;
  // One line of the question per static: the account's name may be long.
  while (ok && from <= Text.size()) {
    // Cuts the text at each line break: "A\nB" gives two statics on rows 1 and 2. The last piece
    // has no break after it and ends the loop, even when it is empty.
    size_t end = Text.find('\n', from);
    std::string line = Text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    ok = AddControl(TUiGridStatic::Construct(this, line.c_str(), 2, row++), nullptr);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return ok && AddButton(UiText(14435).c_str(), kScetExistsReplace, TUiButton::kEndsDialog) &&
         AddButton(UiText(14436).c_str(), kScetExistsSkip, TUiButton::kEndsDialog) &&
         AddButton(UiText(14437).c_str(), kScetExistsEdit, TUiButton::kEndsDialog | TUiButton::kDefault) &&
         AddStdButtons(0x100);
}

// Enter answers with the default, "Изменить": the focus starts there.
void TScetExistsDialog::AfterShow() {
  // Posted: the dialog's own start puts the focus on its first button afterwards.
  if (TUiButton* edit = ButtonOfCommand(kScetExistsEdit); edit && edit->Window && Window)
    PostMessageA(Window, WM_NEXTDLGCTL, WPARAM(edit->Window), TRUE);
}

int AskScetExists(TUiObject* owner, TScetRec* existing) {
  auto* dialog = NewUiDialog<TScetExistsDialog>(owner, existing);
  if (!dialog) return 0;
  TUiHold hold(dialog);
  int answer = RunDialog(dialog, nullptr);
  if (hold.Alive()) TUiObject::Free(dialog);
  // Any other result, such as Cancel, becomes 0, the same answer as when the dialog could not be
  // created.
  return answer == kScetExistsReplace || answer == kScetExistsSkip || answer == kScetExistsEdit ? answer : 0;
}

namespace {

// choice 0: ask the user.
bool InsertScet(TUiObject* owner, TScetRec* account, int choice) {
  if (!account || !PlScetDb) return false;
  // Goes round again only after an edit, because the edited code has to be normalized, checked and
  // looked up afresh and may clash with another account.
  for (;;) {
    NormalizeScetCode(account->Code);
    // A choice made beforehand tests the code silently; otherwise the error box explains the
    // refusal.
    if (choice == 0 ? !CheckScetCode(owner, account->Code, true) : !IsValidScetCode(account->Code)) return false;
    std::unique_ptr<TScetRec> existing(FindScet(account->Code));
    // A code not yet in the chart goes straight to the store, even when the choice made beforehand
    // is to skip or edit.
    int answer = existing ? (choice ? choice : AskScetExists(owner, existing.get())) : kScetExistsReplace;
    // Skipping counts as success, so a caller with several accounts can go on to the next.
    if (answer == kScetExistsSkip) return true;
    if (answer == kScetExistsEdit) {
      if (!EditScetDialog(owner, account, nullptr)) return false;
      continue;
    }
    if (answer != kScetExistsReplace) return false;
    // The stored account, a group included, takes the new values in its place.
    uint32_t boxes = MessageBoxesShown();
    // Drops any Id the account brought from where it was copied, so it is not taken for that
    // stored row.
    account->Id = -1;
    if (WriteScetOverExisting(PlScetDb, owner, account, false)) return true;
    SayScetNotStored(owner, boxes, account->Code);
    return false;
  }
}

}  // namespace

bool InsertScetAsked(TUiObject* owner, TScetRec* account) { return InsertScet(owner, account, 0); }

bool InsertScetWith(TUiObject* owner, TScetRec* account, int choice) {
  // Other values are refused here, because InsertScet takes 0 as a request to ask the user.
  if (choice != kScetExistsReplace && choice != kScetExistsSkip && choice != kScetExistsEdit) return false;
  return InsertScet(owner, account, choice);
}
