/*
 * Shows the chart of accounts level by level in a table and, depending on the mode, the initial or
 * closing balances beside the accounts. The openers bring an existing window forward or create a
 * frame, whose CreateGrid makes the grid. OpenData prepares the balances and the parent's side,
 * then LoadRows walks the accounts and asks AcceptRow about those of the shown level. Rows keep
 * little more than code and id, so the cells are built from an account read again from the table.
 * ParentCode and TopLevel say which level is shown, and loading, titles, searching and pasting
 * depend on them. DoCommand sets a command to 0 once it is dealt with.
 */
#include "accwindows/PlScetWindow.h"

#include "accwindows/ClipRecords.h"
#include "tables/TextMeasure.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "accounting/AcctTexts.h"
#include "accounting/AppNotices.h"
#include "accounting/BalanceRecord.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/ScetUnits.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "accounting/WorkPeriod.h"
#include "accounting/exchange/Merge.h"
#include "datawin/exchange/commands/ExchangeCommands.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/CopySubScets.h"
#include "accwindows/ExtActions.h"
#include "accwindows/OstInRow.h"
#include "accwindows/ScetInRow.h"
#include "accounting/opening/OpenDatabase.h"
#include "blankwin/AppHooks.h"
#include "accwindows/ScetDialog.h"
#include "tables/TEditController.h"
#include "core/AcctCode.h"
#include "core/TClipboardStream.h"
#include "core/IniFile.h"
#include "core/Numbers.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/TCodeTable.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"
#include "winframe/TUiApp.h"
#include "winframe/TWaitProgress.h"

using trw::UiText;

namespace {

// The tag holds a cell's flags and, for a header cell, its width in a single number, which is why
// callers join them with an or.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

std::string Text(uint16_t id) { return UiText(id); }

// Takes in what other workstations changed, in every window.
constexpr uint16_t kCmdTakeOthersChanges = 193;

std::string Money(Kopecks k) {
  PStr t;
  FormatKopecks(t, k);
  return std::string(t.View());
}

// Width of a pixel column: the text and a small margin.
uint32_t Px(int32_t width) { return uint32_t(width) | kCellPixels; }

}  // namespace

//--- rows

int TScetRowList::Compare(const void* a, const void* b) {
  // Equal names fall back to the code, so two accounts both called "Other" under 10/1 and 10/2
  // still have a fixed order and do not count as the same row.
  auto x = static_cast<const TScetTreeRow*>(a), y = static_cast<const TScetTreeRow*>(b);
  if (ByName) {
    int byName = x->Name.View().compare(y->Name.View());
    if (byName) return byName < 0 ? -1 : 1;
  }
  return CompareScetCodes(x->Code, y->Code);
}

//--- TScetTreeGrid

class TScetLevelState : public TRecordLevelPosition {
 public:
  // A copy of which level was shown, taken when the state is created, so the grid can return to it
  // after its own fields have moved on.
  PStr ParentCode;
  bool TopLevel;
  explicit TScetLevelState(TScetTreeGrid* grid)
      : TRecordLevelPosition(grid), ParentCode(grid->ParentCode), TopLevel(grid->TopLevel) {}
  // The level fields go back first, so that the base class restores the position with ParentCode
  // and TopLevel already naming the old level.
  void Restore(TTableGrid* grid) override {
    auto tree = static_cast<TScetTreeGrid*>(grid);
    tree->ParentCode = ParentCode;
    tree->TopLevel = TopLevel;
    TRecordLevelPosition::Restore(grid);
  }
};

TScetTreeGrid::TScetTreeGrid(TUiObject* parent, const TScetViewParams& params, uint16_t treeFlags,
                             uint16_t gridOptions)
    : TLevelCollectionGrid(parent, uint16_t(kGridRowMode | kGridLevels | gridOptions |
                                            ((treeFlags & 0x400) ? kGridNoFirstRefresh : 0))) {
  // The low byte of treeFlags is the depth limit and 0x100 shows several levels at once. With
  // 0x103 at the top level, LoadRows takes levels 0, 1 and 2.
  MaxDepth = uint8_t(treeFlags & 0xFF);
  MultiLevel = (treeFlags & 0x100) != 0;
  // An empty code means the top level even if the caller asked for a sub-level, and at the top
  // level a given code is not kept.
  TopLevel = params.TopLevel || params.Code.Len() == 0;
  if (!TopLevel) ParentCode = PStr(params.Code.View().substr(0, kAcctCodeMax));
  Title = params.Title.substr(0, 127);
  SortByName = (OptionsBlock[kUiBehaviourByte] & kUiSortScetsByName) != 0;
}

void TScetTreeGrid::Destruct() {
  // Collection points to the same list as RowList. It is cleared first so that the base class does
  // not reach the list after it is deleted.
  Collection = nullptr;
  delete RowList;
  RowList = nullptr;
  TLevelCollectionGrid::Destruct();
}

// Levels count from 0: the top level is 0, the accounts inside 10 are level 1, and those inside
// 10/1 are level 2.
int32_t TScetTreeGrid::CurrentLevel() const { return TopLevel ? 0 : AcctCodeLevelCount(ParentCode) + 1; }

// Null for the header, for a row still being inserted and while no list is loaded; callers rely on
// this in place of their own range checks.
TScetTreeRow* TScetTreeGrid::RowAt(int32_t row) {
  if (!RowList || row < 0 || row >= RowList->Count) return nullptr;
  return static_cast<TScetTreeRow*>(RowList->At(row));
}

bool TScetTreeGrid::LoadRows() {
  // The widths start from the headings and grow with the accepted accounts, so a heading fits even
  // when the level is empty.
  CodeWidth = TextWidth(PStr(Text(14401)));
  NameWidth = TextWidth(PStr(Text(14400)));
  Collection = nullptr;
  delete RowList;
  // Sorting by name applies below the top level only; the top level stays in code order whatever
  // the setting.
  RowList = new TScetRowList(SortByName && !TopLevel);
  Collection = RowList;
  if (!PlScetDb) return false;
  std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(int32_t(GetRecordCount(PlScetDb)), 14018, 0));
  TTextMeasureScope measuring(this);
  int32_t level = CurrentLevel(), walked = 0;
  bool stopped = false;
  PStr parent = TopLevel ? PStr() : ParentCode;
  int32_t result = SelectCodeItems(PlScetDb, parent, [&](TCodeItem* item) {
    WaitProgressStep(wait.get(), ++walked);
    auto account = static_cast<TScetRec*>(item);
    int32_t l = AcctCodeLevelCount(account->Code);
    // The shown level is always taken. Deeper ones are added only with MultiLevel and below
    // MaxDepth; returning false skips the account and continues the walk.
    if (!(l == level || (MultiLevel && level < l && l < MaxDepth))) return false;
    auto row = NewTreeRow();
    row->Code = account->Code;
    row->Id = account->Id;
    row->IsGroup = account->HasChildren();
    // The name is kept just for sorting by it; drawing reads the account again.
    if (RowList->ByName) row->Name = account->Name;
    // AcceptRow answers 1 to keep the row, 0 to leave it out and 2 to stop the load, which then
    // counts as failed.
    int answer = AcceptRow(account, row);
    if (answer == 1) {
      CodeWidth = std::max(CodeWidth, TextWidth(account->Code));
      PStr name;
      CodeNameOneLine(account->Name, name);
      NameWidth = std::max(NameWidth, TextWidth(name));
      // A row the list refuses is not owned by it and has to be freed here.
      if (!RowList->Insert(row)) delete row;
      return false;
    }
    delete row;
    if (answer == 2) stopped = true;
    return answer == 2;
  }, !MultiLevel);
  return !stopped && result != -2;
}

// The base class opens only after the rows are loaded, and not at all when loading fails.
bool TScetTreeGrid::OpenData() { return LoadRows() && TLevelCollectionGrid::OpenData(); }

void TScetTreeGrid::GetTitle(PStr& text) {
  std::string title = Title;
  if (ParentCode.Len() && !TopLevel) {
    PStr shown;
    GetCodeNameOrCode(PlScetDb, ParentCode, shown);
    title += "/" + Text(14372) + " " + std::string(shown.View());
  }
  text = PStr(title.substr(0, 255));
}

// Mode 2 (asked for the record id) and every other mode give a fresh account.
void* TScetTreeGrid::GetItem(int32_t, int32_t row, int32_t) { return GetRowScet(row); }

TDbTable* TScetTreeGrid::GetRecordSource() { return PlScetDb; }

int32_t TScetTreeGrid::GetRowRecordId(int32_t row) {
  TScetTreeRow* r = RowAt(row);
  return r ? r->Id : -1;
}

// A negative id is not looked for, since -1 is what GetRowRecordId gives when there is no such
// row.
int32_t TScetTreeGrid::FindRowOfRecordId(int32_t id) {
  if (!RowList || id < 0) return -1;
  for (int32_t i = 0; i < RowList->Count; ++i)
    if (static_cast<TScetTreeRow*>(RowList->At(i))->Id == id) return i;
  return -1;
}

// Answers from the flag copied when the rows were loaded, so an account that has since gained its
// first sub-account counts as a group only after a reload.
bool TScetTreeGrid::IsLevelRow(int32_t row) {
  TScetTreeRow* r = RowAt(row);
  return r && r->IsGroup;
}

TGridLevelPosition* TScetTreeGrid::SaveLevelState() { return new TScetLevelState(this); }

bool TScetTreeGrid::OpenLevel(int32_t row) {
  TScetTreeRow* r = RowAt(row);
  if (!r) return false;
  // The code is copied so that the row is not needed after the base call. The level fields change
  // after that call, so the base class still sees the level being left.
  PStr code = r->Code;
  TLevelCollectionGrid::OpenLevel(row);
  ParentCode = code;
  TopLevel = false;
  return true;
}

// Reads the account from the table on each call, and the caller must free it. It can be null for a
// valid row, when the account has been removed since the rows were loaded.
TScetRec* TScetTreeGrid::GetRowScet(int32_t row) {
  TScetTreeRow* r = RowAt(row);
  return r && PlScetDb ? static_cast<TScetRec*>(FindCodeItem(PlScetDb, r->Code)) : nullptr;
}

TScetRec* TScetTreeGrid::GetCurrentScet() { return GetRowScet(CurrentRow); }

std::string TScetTreeGrid::DragText(int32_t, int32_t row) {
  std::unique_ptr<TScetRec> account(GetRowScet(row));
  return account ? std::string(account->Name.View()) : std::string();
}

void TScetTreeGrid::CurrentCode(PStr& code) {
  TScetTreeRow* r = RowAt(CurrentRow);
  code = r ? r->Code : PStr();
}

// The code comes with its length in the first byte. Only rows of the loaded level can be found;
// otherwise the result is false and the cursor stays.
bool TScetTreeGrid::MoveToCode(const unsigned char* code) {
  PStr wanted(std::string_view(reinterpret_cast<const char*>(code + 1), code[0]).substr(0, kAcctCodeMax));
  if (!RowList) return false;
  for (int32_t i = 0; i < RowList->Count; ++i) {
    if (CompareScetCodes(static_cast<TScetTreeRow*>(RowList->At(i))->Code, wanted) == 0) {
      MoveTo(CurrentColumn, i);
      RememberedId = GetRowRecordId(i);
      return true;
    }
  }
  return false;
}

// Climbs only through levels that were entered in this grid. A window opened directly inside an
// account has none saved, so it stays at that level.
void TScetTreeGrid::LeaveToLevel(int32_t level) {
  while (LevelDepth > 0 && CurrentLevel() > level) LeaveLevel();
}

void TScetTreeGrid::GoToCode(const unsigned char* code) {
  // SetPositionCode can only go down from the current level, so the grid first climbs as far as it
  // can.
  LeaveToLevel(0);
  SetPositionCode(code);
}

// Opens one ancestor after another. For "10/1/2" from the top level, the rows 10 and 10/1 are
// entered in turn, and the cursor then stops on the full code. The walk also ends early at an
// ancestor that does not exist.
void TScetTreeGrid::SetPositionCode(const unsigned char* code) {
  PStr target(std::string_view(reinterpret_cast<const char*>(code + 1), code[0]).substr(0, kAcctCodeMax));
  for (int32_t i = CurrentLevel();; ++i) {
    PStr ancestor;
    AcctCodeParent(target, i, ancestor);
    if (CompareScetCodes(ancestor, target) == 0 || !ScetExists(ancestor)) {
      if (Window) Refresh();
      MoveToCode(ancestor);
      return;
    }
    // Down one level: the ancestor's row is opened as Enter would open it.
    if (Window) Refresh();
    // When the way down is blocked, the cursor is left on the last ancestor reached, if it has a
    // row.
    if (!MoveToCode(ancestor) || !IsLevelRow(CurrentRow) || !EnterLevel(CurrentRow)) {
      MoveToCode(ancestor);
      return;
    }
  }
}

void TScetTreeGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  TScetTreeRow* r = RowAt(CurrentRow);
  if (r) {
    PStr shown;
    GetCodeNameOrCode(PlScetDb, r->Code, shown);
    Add(chain, std::string(shown.View()).substr(0, 70), 0);
  }
  TLevelCollectionGrid::AddStatusTexts(chain);
}

void TScetTreeGrid::GetSearchStart(TGridSearchState& state) {
  TLevelCollectionGrid::GetSearchStart(state);
  if (ShowsNames() && (OptionsBlock[kUiBehaviourByte] & kUiFindScetsByName)) {
    state.Column = 1;
    state.Position = 0;
    return;
  }
  state.Column = 0;
  // What the user types is compared after the parent's code and its slash. Inside 10 the position
  // is 2 + 1 = 3, so typing "1" finds "10/1".
  state.Position = TopLevel ? 0 : ParentCode.Len() + 1;
}

bool TScetTreeGrid::FindSearchRow(const PStr& text, TGridSearchState& state, int32_t& row) {
  if (state.Column != 0 || !RowList) return TLevelCollectionGrid::FindSearchRow(text, state, row);
  int32_t count = RowList->Count;
  if (count <= 0) return false;
  std::string wanted(text.View());
  // The search begins at the current row and wraps round: with 5 rows and the cursor on 3, the
  // order is 3, 4, 0, 1, 2.
  int32_t first = std::clamp(CurrentRow, 0, count - 1);
  for (int32_t i = 0; i < count; ++i) {
    int32_t r = (first + i) % count;
    std::string code(static_cast<TScetTreeRow*>(RowList->At(r))->Code.View());
    // A code shorter than the starting position is skipped, because substr would throw on it.
    if (size_t(state.Position) > code.size()) continue;
    code = code.substr(size_t(state.Position), wanted.size());
    // Just the code is turned to capitals, so the wanted text has to arrive in capitals already.
    for (char& c : code) c = char(CharUpper1251(uint8_t(c)));
    if (code == wanted) {
      row = r;
      return true;
    }
  }
  return false;
}

void TScetTreeGrid::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdOpenRow: {
      std::unique_ptr<TScetRec> current(GetCurrentScet());
      // In a dialog, opening a row means choosing that account; in a window of its own it means
      // editing it, or adding one.
      if (IsEmbedded() && current) ConfirmInDialog();
      else EditOrAdd(false);
      break;
    }
    case CmdOpenRowAlt: {
      std::unique_ptr<TScetRec> current(GetCurrentScet());
      // Only a group in a dialog is handled here: the group itself is chosen. In the other cases
      // the base class decides.
      if (!(IsEmbedded() && current && current->HasChildren())) {
        TLevelCollectionGrid::DoCommand(command);
        return;
      }
      ConfirmInDialog();
      break;
    }
    default: TLevelCollectionGrid::DoCommand(command); return;
  }
  command = 0;
}

// Ctrl+1 to Ctrl+9 show that level of the tree.
void TScetTreeGrid::HandleKeyDown(TUiMessage& m) {
  if (m.WParam >= '1' && m.WParam <= '9' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0) {
    // Ctrl+3 gives level 2. The grid only climbs, so asking for a level deeper than the current
    // one does nothing.
    LeaveToLevel(int32_t(m.WParam - '1'));
    m.Result = 0;
    return;
  }
  // Esc at the top level leaves the window, as every document window of the program.
  if (m.WParam == VK_ESCAPE && !IsEmbedded() && LevelDepth == 0 && IsSearchTextEmpty() &&
      (!Controller || Controller->IsIdle()) && Parent && Parent->Window) {
    // The close is posted, not sent, so this handler returns before the window and the grid in it
    // are destroyed.
    PostMessageA(Parent->Window, WM_CLOSE, 0, 0);
    m.Result = 0;
    return;
  }
  TLevelCollectionGrid::HandleKeyDown(m);
}

//--- TPlScetGrid

namespace {

// A mode without its right, or beyond the last one, becomes the plain chart. This also keeps Mode
// within the three section names of GetSettingsSection.
uint8_t ModeAllowed(uint8_t mode) {
  if (mode == kScetModeInitOst && !HasUserRight(urInitialBalances)) return kScetModeChart;
  if (mode == kScetModeClosing && !HasUserRight(urReports)) return kScetModeChart;
  return mode > kScetModeClosing ? kScetModeChart : mode;
}

// The account's balance on both sides as the mode shows it.
struct TSides {
  Kopecks Debit = 0, Credit = 0;
  double DebitQty = 0, CreditQty = 0;
};

// False comes only from a failed lookup of closing totals; AcceptRow turns it into the answer that
// stops the load.
bool SidesOf(uint8_t mode, TScetRec* account, TSides& s) {
  if (mode == kScetModeInitOst) {
    TOstTotals t;
    GetOstTotals(account, t);
    s = {t.DebitSum, t.CreditSum, t.DebitQty, t.CreditQty};
    return true;
  }
  TBalanceRec b;
  if (!LookupTotals(account, b)) return false;
  s = {b.CloseDebit, b.CloseCredit, b.CloseDebitQty, b.CloseCreditQty};
  return true;
}

}  // namespace

TPlScetGrid::TPlScetGrid(TUiObject* parent, const TScetViewParams& params, uint16_t treeFlags)
    : TScetTreeGrid(parent, params, uint16_t(0x200 | treeFlags), kGridVLines | kGridHLines) {
  Mode = ModeAllowed(params.Mode);
  ActivationOptions = params.ActivationOptions;
  NoMenuExtension = params.NoMenuExtension;
  HelpContext = Mode == kScetModeInitOst ? 702 : 701;
}

void TChartMenuExt::AddItems() {
  AddSeparator();
  AddItem(1, kCmdCopySubScets, true, Text(15182));
  AddExtActions(1, kExtActionsChart);
}

// Account choices and embedded charts keep the Edit menu as it is.
TMenuExtension* TPlScetGrid::NewMenuExtension() {
  return NoMenuExtension || IsEmbedded() ? nullptr : TMenuExtension::Create<TChartMenuExt>(this);
}

// The user's hotkeys come before the tree's keys.
void TPlScetGrid::HandleKeyDown(TUiMessage& m) {
  if (!IsEmbedded() && RunExtActionByKey(Window, kExtActionsChart, m.WParam)) {
    m.Result = 0;
    return;
  }
  TScetTreeGrid::HandleKeyDown(m);
}

// Alt hotkeys arrive as system keys.
void TPlScetGrid::HandleSysKeyDown(TUiMessage& m) {
  if (!IsEmbedded() && RunExtActionByKey(Window, kExtActionsChart, m.WParam)) {
    m.Result = 0;
    return;
  }
  TScetTreeGrid::HandleSysKeyDown(m);
}

bool TPlScetGrid::GetSettingsSection(PStr& section) {
  // Mode is the index, so the names must stay in the order of the mode values. A chart in a dialog
  // keeps its layout apart, for example under "PlScetTableDlg".
  static const char* const kSections[] = {"PlScetTable", "InitOstTable", "OstatTable"};
  std::string name = kSections[Mode];
  if (IsEmbedded()) name += "Dlg";
  section = PStr(name);
  return true;
}

bool TPlScetGrid::OpenData() {
  // These are reset on each load because AcceptRow only switches AnyQty on and never off.
  UnitWidth = 0;
  AnyQty = false;
  LoadFailed = false;
  SetOption(kGridBlocks, Mode == kScetModeChart);
  if (Mode != kScetModeChart) {
    SetOption(kGridNewRow, false);
    // Room for a sum of millions, so that one can be typed into an empty column.
    SumWidth = std::max({TextWidth(PStr(Text(14003))), TextWidth(PStr(Text(14002))), TextWidth(PStr(Money(99999999999)))});
    // AcceptRow widens the two extremes and adds up the net balance account by account, so they
    // must start from zero on each load.
    MaxBalance = MinBalance = NetBalance = 0;
    ShowQty = false;
    QtyWidth = TextWidth(PStr(Text(14371)));
    TUiObject* owner = IsEmbedded() ? GetOwnerWindow() : nullptr;
    HWND ok = owner && owner->Window ? GetDlgItem(owner->Window, IDOK) : nullptr;
    HWND cancel = owner && owner->Window ? GetDlgItem(owner->Window, IDCANCEL) : nullptr;
    // The buttons of a surrounding dialog are disabled while the balances are built, so it cannot
    // be ended through them in the middle of the work, and both are enabled again whether or not
    // the build succeeds.
    if (ok) EnableWindow(ok, FALSE);
    if (cancel) EnableWindow(cancel, FALSE);
    bool built;
    if (Mode == kScetModeInitOst) {
      built = BuildOstCache(PlScetDb, PlOstDb);
    } else {
      DayNum from = kNoDate, to = kNoDate;
      GetPeriodByKind(1, from, to);
      built = GetScetTotals(PStr(), from, to, nullptr) && EnsureTotalsCache(PlScetDb);
    }
    if (ok) EnableWindow(ok, TRUE);
    if (cancel) EnableWindow(cancel, TRUE);
    if (!built) {
      // The old rows are dropped as well, so a failed build does not leave accounts on show
      // without balances to go with them.
      LoadFailed = true;
      Collection = nullptr;
      delete RowList;
      RowList = nullptr;
      return false;
    }
  }
  // The value 3 means both sides, bit 1 being debit and bit 2 credit. It holds at the top level
  // and when the parent is not found, so both sum columns appear.
  ParentSide = 3;
  ParentKeepsQty = false;
  ParentUnit = PStr();
  if (!TopLevel) {
    std::unique_ptr<TScetRec> parent(FindScet(ParentCode));
    if (parent) {
      ParentSide = GetScetSide(parent.get());
      ParentKeepsQty = (parent->Flags & sfQuantity) != 0;
      ParentUnit = parent->Unit;
    }
  }
  if (!TScetTreeGrid::OpenData()) return false;
  if (Mode != kScetModeChart) {
    // The extremes are known only after the rows are loaded. The smallest is measured too, since a
    // negative sum can be wider than the largest one.
    SumWidth = std::max({SumWidth, TextWidth(PStr(Money(MaxBalance))), TextWidth(PStr(Money(MinBalance)))});
    // Closing balances have no side, kind or unit columns, so there is nothing more to measure.
    if (Mode == kScetModeClosing) return true;
  }
  KindWidth = std::max(TextWidth(PStr(Text(14010))), TextWidth(PStr(Text(14403))));
  KindWidth = std::max(KindWidth, TextWidth(PStr(Text(14404))));
  SideWidth = TextWidth(PStr(Text(14402)));
  for (uint16_t id : {14006, 14007, 14008, 14009}) SideWidth = std::max(SideWidth, TextWidth(PStr(Text(id))));
  // Room for the arrow of the side's choice when the row is typed in place.
  if (Mode == kScetModeChart) SideWidth += GetSystemMetrics(SM_CXVSCROLL);
  // The unit column exists only if some loaded account keeps quantities, and it must fit the
  // widest unit in the list, not just those in use here.
  if (AnyQty) {
    UnitWidth = TextWidth(PStr(Text(15216)));
    if (TScetUnitList* units = ScetUnitList()) {
      for (int32_t i = 0; i < units->Count; ++i) {
        PStr unit;
        units->UnitAt(i, unit);
        UnitWidth = std::max(UnitWidth, TextWidth(unit));
      }
    }
  }
  return true;
}

namespace {
// One filter serves all the charts in dialogs; until it is set, both functions are empty and
// nothing is rejected.
TPlScetFilterHook gPlScetFilter;
}  // namespace

void SetPlScetFilterHook(const TPlScetFilterHook& hook) { gPlScetFilter = hook; }

bool PlScetFilterRejects(TScetRec* account) {
  return gPlScetFilter.IsOn && gPlScetFilter.Matches && gPlScetFilter.IsOn() && !gPlScetFilter.Matches(account);
}

int TPlScetGrid::AcceptRow(TScetRec* account, TScetTreeRow*) {
  // The filter applies to charts in dialogs alone, so a window of its own still lists the accounts
  // it would reject.
  if (IsEmbedded() && PlScetFilterRejects(account)) return 0;
  if (Mode == kScetModeChart) {
    if (IsQtyScet(account)) AnyQty = true;
    return 1;
  }
  // Below the top level, one account with the quantity flag is enough to give the whole level a
  // quantity column.
  if (!TopLevel && (account->Flags & sfQuantity)) ShowQty = true;
  TSides s;
  if (!SidesOf(Mode, account, s)) return 2;
  uint16_t side = GetScetSide(account);
  // Only sides that the account can show count towards the column width: side 1 leaves out credit,
  // side 2 leaves out debit, and 0 and 3 take both.
  if (side != 2) {
    MaxBalance = std::max(MaxBalance, s.Debit);
    MinBalance = std::min(MinBalance, s.Debit);
  }
  if (side != 1) {
    MaxBalance = std::max(MaxBalance, s.Credit);
    MinBalance = std::min(MinBalance, s.Credit);
  }
  // Debits less credits over the top level: 500 on the debit of one account and 300 on the credit
  // of another leave 200. Accounts of side 0 stay out.
  if (TopLevel && side != 0) NetBalance += s.Debit - s.Credit;
  return 1;
}

// The second byte rises from 1 to 2 with quantities, because such a cell can hold a price on a
// second line under the quantity.
uint16_t TPlScetGrid::GetRowLayout() { return ShowQty ? uint16_t(1 | (2 << 8)) : uint16_t(1 | (1 << 8)); }

int32_t TPlScetGrid::GetColumnKind(int32_t column) {
  if (Mode == kScetModeChart) return 0;
  // Code and name are columns 0 and 1, so the sums begin at 2, or at 3 when the quantity column
  // stands before them.
  int32_t first = ShowQty ? 3 : 2;
  return column >= first && column < first + 2 ? 1 : 0;
}

// The account being typed in adds one row that RowList does not hold, so RowAt gives null for it
// if it stands at the end.
int32_t TPlScetGrid::RowCount() {
  return TScetTreeGrid::RowCount() + (Controller && Controller->IsInsertingRow() ? 1 : 0);
}

TTaggedStrNode* TPlScetGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  // The header and the rows test the same conditions in the same order. A column added to one must
  // be added to the other, or the cells shift under the wrong headings.
  bool debitColumn = ParentSide == 0 || (ParentSide & 1), creditColumn = ParentSide == 0 || (ParentSide & 2);
  if (row == kHeaderRow) {
    Add(chain, Text(14401), Px(CodeWidth) | kCellCentre);
    Add(chain, Text(14400), Px(NameWidth) | kCellCentre | kCellStretch);
    if (Mode != kScetModeChart) {
      if (ShowQty) Add(chain, Text(14371), Px(QtyWidth) | kCellCentre);
      if (debitColumn) Add(chain, Text(14002), Px(SumWidth) | kCellCentre);
      if (creditColumn) Add(chain, Text(14003), Px(SumWidth) | kCellCentre);
    }
    if (Mode != kScetModeClosing) {
      Add(chain, Text(14402), Px(SideWidth) | kCellCentre);
      Add(chain, Text(14403), Px(KindWidth) | kCellCentre);
      if (Mode == kScetModeChart && AnyQty) Add(chain, Text(15216), Px(UnitWidth) | kCellCentre);
    }
    return chain;
  }
  std::unique_ptr<TScetRec> account(GetRowScet(row));
  // The row being inserted has no stored account yet and gets no cells; any other row whose
  // account cannot be read shows a question mark.
  if (!account && Controller && Controller->IsInsertingRow() && row == Controller->Row()) return nullptr;
  if (!account) {
    Add(chain, "?", kCellWarning);
    return chain;
  }
  uint32_t colour = account->HasChildren() ? kCellEmphasised : 0;
  PStr name;
  CodeNameOneLine(account->Name, name);
  Add(chain, std::string(account->Code.View()), colour | (IsAnalyticScet(account.get()) ? kCellGreen : 0));
  Add(chain, std::string(name.View()), colour);
  if (Mode != kScetModeChart) {
    TSides s;
    SidesOf(Mode, account.get(), s);
    uint16_t side = GetScetSide(account.get());
    if (ShowQty) {
      std::string cell;
      bool negative = false;
      if (IsQtyScet(account.get()) || (account->Flags & sfQuantity)) {
        double q = s.DebitQty - s.CreditQty;
        Kopecks sum = s.Debit - s.Credit;
        // Under a credit parent the signs are turned, so a credit of 5 gives 0 - 5 = -5 and is
        // shown as 5. The sum turns too, which keeps the price's sign right.
        if (ParentSide == 2) q = -q, sum = -sum;
        PStr qty, price;
        FormatQty(qty, q);
        cell = q == 0 ? std::string("-") : std::string(qty.View());
        cell += " " + std::string(account->Unit.View());
        // A fixed price is used only for an account without sub-accounts; otherwise the price
        // comes from the sum and the quantity.
        double p = HasFixedPrice(account.get()) && !account->HasChildren() ? GetFixedPrice(account.get())
                                                                           : PriceFromSum(q, sum);
        if (p != 0) {
          FormatPrice(price, p);
          cell += "\r" + std::string(price.View());
        }
        negative = q < 0;
      }
      Add(chain, cell, colour | kCellRight | (negative ? kCellWarning : 0));
    }
    // An account whose side is not fixed shows both sums. Otherwise the side it lacks gets an
    // empty cell, not a missing one, to keep the columns in line.
    bool unfixed = ScetSideUnfixed(account.get());
    if (debitColumn) {
      bool shown = unfixed || (side & 1);
      Add(chain, shown ? Money(s.Debit) : std::string(), colour | kCellRight | (shown && s.Debit < 0 ? kCellWarning : 0));
    }
    if (creditColumn) {
      bool shown = unfixed || (side & 2);
      Add(chain, shown ? Money(s.Credit) : std::string(),
          colour | kCellRight | (shown && s.Credit < 0 ? kCellWarning : 0));
    }
  }
  if (Mode != kScetModeClosing) {
    PStr sideName, kind;
    ScetSideName(account.get(), sideName);
    Add(chain, std::string(sideName.View()), colour | kCellCentre);
    if (account->HasChildren()) kind = PStr(Text(14404));
    else ScetKindName(account.get(), kind);
    Add(chain, std::string(kind.View()).substr(0, 50), colour | kCellCentre);
    if (Mode == kScetModeChart && AnyQty)
      Add(chain, IsQtyScet(account.get()) ? std::string(account->Unit.View()) : std::string(), colour | kCellCentre);
  }
  return chain;
}

void TPlScetGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  TScetTreeGrid::AddStatusTexts(chain);
  // The top level should balance to zero, so a remainder is shown as a warning; its sign picks the
  // text and the sum is printed without it.
  if (Mode == kScetModeInitOst && NetBalance != 0 && TopLevel)
    Add(chain, Text(NetBalance > 0 ? 14381 : 14382) + " " + Money(NetBalance > 0 ? NetBalance : -NetBalance),
        kCellWarning | kCellRight);
}

bool TPlScetGrid::ActivateRow() {
  // With this option a group opens its level and the answer is false, so it is not taken as the
  // choice; other rows can be taken.
  if ((ActivationOptions & 1) && IsLevelRow(CurrentRow)) {
    EnterLevel(CurrentRow);
    return false;
  }
  return HasCurrentRow();
}

bool TPlScetGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdEditRow: return Mode != kScetModeClosing;
    case CmdAddRow:
    case CmdInsertRow: return Mode == kScetModeChart;
    case CmdDeleteSelection: return Mode != kScetModeClosing && HasCurrentRow();
    case CmdCut:
    case CmdCopy: return Mode == kScetModeChart && HasCurrentRow();
    case CmdPaste: return Mode == kScetModeChart && ClipHasScets();
    case kCmdChooseView: return IsEmbedded();
    case kCmdMergeChart:
    case kCmdClearAll: return Mode != kScetModeClosing && HasUserRight(urMaintenance);
    // The same conditions as in ReplaceInCell: names can be replaced only in the chart itself and
    // only while column 1 is searched.
    case CmdReplace: return Mode == kScetModeChart && SearchColumn == 1;
    case kCmdImportChart:
    case kCmdExportChart: return true;
    case kCmdEditInitOst: return HasCurrentRow() && HasUserRight(urInitialBalances);
    case kCmdCopySubScets: return Mode == kScetModeChart && IsLevelRow(CurrentRow);
    case kCmdRecount: return AnyTableChanged();
  }
  if (IsExtActionCommand(command)) return true;
  return TScetTreeGrid::IsCommandEnabled(command);
}

bool TPlScetGrid::GetCommandText(unsigned command, char* buffer) {
  uint16_t id = 0;
  switch (command) {
    case CmdEditRow: id = Mode == kScetModeInitOst ? 14790 : 14789; break;
    case CmdAddRow: id = 14793; break;
    case CmdDeleteSelection: id = Mode == kScetModeInitOst ? 14792 : 14791; break;
    case CmdFind: id = 14794; break;
    case kCmdRecount: id = 14895; break;
  }
  if (!id) return TScetTreeGrid::GetCommandText(command, buffer);
  std::string text = Text(id);
  // One place is kept for the closing zero, which memcpy does not add, so the buffer must have
  // room for kCommandTextSize characters.
  size_t n = std::min(text.size(), kCommandTextSize - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return true;
}

void TPlScetGrid::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdEditRow:
      if (Mode == kScetModeInitOst) {
        EditInitialBalance();
      } else if (Mode == kScetModeChart) {
        // Always the dialog: editing in the row is suspended for the command.
        dialogOnly_ = true;
        EditOrAdd(false);
        dialogOnly_ = false;
      }
      break;
    case CmdAddRow:
    case CmdInsertRow:
      if (Mode == kScetModeChart) EditOrAdd(true);
      break;
    case CmdOpenRowAlt:
      // In the chart's own window even an account without sub-accounts can be entered, to add the
      // first one; elsewhere the tree's own handling applies.
      if (Mode != kScetModeChart || IsEmbedded()) {
        TScetTreeGrid::DoCommand(command);
        return;
      }
      EnterSubScets();
      break;
    case CmdCut:
    case CmdCopy:
      if (Mode != kScetModeChart) {
        TScetTreeGrid::DoCommand(command);
        return;
      }
      CopyBlock(command == CmdCut);
      break;
    case CmdPaste:
      if (Mode != kScetModeChart) {
        TScetTreeGrid::DoCommand(command);
        return;
      }
      PasteScets();
      break;
    case CmdDeleteSelection:
      if (Mode == kScetModeChart) DeleteBlock();
      else if (Mode == kScetModeInitOst) ZeroInitialBalance();
      break;
    case kCmdEditInitOst: EditInitialBalance(); break;
    case kCmdCopySubScets: CopySubScetsOfCurrent(); break;
    // Every window takes in what other workstations changed.
    case kCmdRecount: PostAppNotify(kCmdTakeOthersChanges); break;
    // The chart's own merge takes the other database's accounts alone.
    case kCmdMergeChart: MergeFromDatabase(0); break;
    case kCmdClearAll: ClearAll(); break;
    case kCmdImportChart: LoadExchangeFile(kExchangeChart); break;
    case kCmdExportChart: SaveExchangeFile(kExchangeChart, false); break;
    case kCmdChooseView:
      if (IsEmbedded()) ChooseView();
      break;
    case kCmdNewWindow:
      if (Mode == kScetModeChart) OpenPlScet(PStr(), false, true);
      else if (Mode == kScetModeInitOst) OpenInitOst(PStr(), false, true);
      break;
    case kCmPlScetChanged:
    case kCmOstChanged:
    case CmdGridRefresh:
      // The chart shows no balances, so a change in them needs no reload there.
      if (command == kCmOstChanged && Mode == kScetModeChart) return;
      Refresh();
      return;  // left for the other windows too
    default:
      if (IsExtActionCommand(command)) {
        // The action receives the current account's code as a text argument, which is empty when
        // no row is current.
        PStr code;
        CurrentCode(code);
        RunExtAction(this, kExtActionsChart, command, AppHookTextArg(std::string(code.View())));
        break;
      }
      TScetTreeGrid::DoCommand(command);
      return;
  }
  command = 0;
}

void TPlScetGrid::CopySubScetsOfCurrent() {
  std::unique_ptr<TScetRec> account(GetCurrentScet());
  if (Mode != kScetModeChart || !account || !account->HasChildren()) return;
  if (RunCopySubScets(this, account->Code)) Refresh();
  if (Window) SetFocus(Window);
}

void TPlScetGrid::EditOrAdd(bool add) {
  if (Mode == kScetModeClosing) return;
  if (Mode == kScetModeInitOst) {
    // A group's balance is not typed directly; its level is opened instead. Other accounts are
    // edited in the row, or in the dialog when the row cannot be used.
    if (IsLevelRow(CurrentRow)) {
      EnterLevel(CurrentRow);
      return;
    }
    if (!EditOstInRow(this)) EditInitialBalance();
    return;
  }
  // With no current account there is nothing to edit, so the command becomes an addition.
  if (!add && !HasCurrentRow()) add = true;
  // A handler of the blank language may do the dialog's work.
  PStr code;
  // A handler is given the parent's code for an addition, empty at the top level, and the
  // account's own code for an edit.
  if (add) code = TopLevel ? PStr() : ParentCode;
  else CurrentCode(code);
  if (const TAppHook* hook = GetAppHook(add ? ahAddScetDlg : ahEditScetDlg)) {
    if (AskAppHookArg(this, hook, AppHookTextArg(std::string(code.View())))) {
      Refresh();
      return;
    }
  }
  // A stored account is edited in its row when the settings allow it.
  if (!dialogOnly_ && !IsEmbedded() && EditScetInRow(this, add)) return;
  RunScetDialogForGrid(this, this, add);
  if (Window) SetFocus(Window);
}

//--- TPlScetFrame and the openers

TPlScetFrame::TPlScetFrame(const TScetViewParams& params) : TTableFrame(nullptr, params.Title.c_str(), 0), Params(params) {
  WindowKind = params.Mode == kScetModeInitOst ? kInitOstWindowKind : kPlScetWindowKind;
  HelpContext = params.Mode == kScetModeInitOst ? 702 : 701;
}

TTableGrid* TPlScetFrame::CreateGrid(void*) {
  auto grid = new TPlScetGrid(this, Params, 0);
  grid->Standalone = true;
  return grid;
}

namespace {

TPlScetFrame* FindOpen(uint16_t kind) { return FindOpenFrame<TPlScetFrame>(kind); }

TPlScetFrame* OpenKind(uint8_t mode, uint16_t title, const unsigned char* code, bool showSubLevel, bool allowSecond) {
  if (!PlScetDb || !UiApplication) return nullptr;
  uint16_t kind = mode == kScetModeInitOst ? kInitOstWindowKind : kPlScetWindowKind;
  // A window already open is only restored and activated. It keeps its level, so the code and
  // showSubLevel have no effect then; SelectScetInPlScet moves it to an account.
  if (!allowSecond) {
    if (TPlScetFrame* open = FindOpen(kind)) {
      if (IsIconic(open->Window)) ShowWindow(open->Window, SW_RESTORE);
      SendMessageA(GetParent(open->Window), WM_MDIACTIVATE, WPARAM(open->Window), 0);
      return open;
    }
  }
  TScetViewParams params;
  params.Title = Text(title);
  params.Mode = mode;
  // Without showSubLevel the window opens at the top level even when a code is given.
  params.TopLevel = !showSubLevel;
  if (code) params.Code = PStr(std::string_view(reinterpret_cast<const char*>(code + 1), code[0]));
  return TTableFrame::Open(new TPlScetFrame(params));
}

}  // namespace

void SelectScetInPlScet(TPlScetFrame* frame, const unsigned char* code) {
  // Does nothing when the frame, its chart or the code is missing, so the result of an opener can
  // be passed on unchecked.
  if (frame && frame->Chart() && code) frame->Chart()->GoToCode(code);
}

TPlScetFrame* OpenPlScet(const unsigned char* code, bool showSubLevel, bool allowSecond) {
  return OpenKind(kScetModeChart, 14014, code, showSubLevel, allowSecond);
}

TPlScetFrame* OpenInitOst(const unsigned char* code, bool showSubLevel, bool allowSecond) {
  return OpenKind(kScetModeInitOst, 14373, code, showSubLevel, allowSecond);
}
