/*
 * Shows the journal as a grid of operations, or of entries in list mode, runs the user's commands
 * on it, and puts it into a split window with a pane of entries. OpenData settles the optional
 * columns, their widths and the period, and the cell and status methods then rely on them.
 * Commands come through DoCommand; replacements work on an operation read again under its lock.
 * The frame makes the journal grid before the entries grid, because the second needs the first,
 * and each refresh of the journal carries the entries pane along. OpenJournalEx brings an open
 * window forward unless a second one is allowed.
 */
#include "accwindows/JournalWindow.h"

#include "accwindows/ExtActions.h"
#include "datawin/exchange/commands/ExchangeCommands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/LockDate.h"
#include "accounting/THozOpFilter.h"
#include "accounting/WorkPeriod.h"
#include "accounting/exchange/Merge.h"
#include "accwindows/ClipRecords.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/HozOpDialog.h"
#include "accwindows/HozOpFilter.h"
#include "accwindows/HozOpInRow.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/ProvGrid.h"
#include "blankwin/AppHooks.h"
#include "blankwin/TipOpChooser.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "datawin/exchange/commands/ExchangeCommands.h"
#include "winframe/TUiApp.h"
#include "winframe/TWaitProgress.h"

using trw::UiText;

namespace {

constexpr uint16_t kJournalHelp = 400;
constexpr uint16_t kNoticeFilterChanged = 50007;
constexpr uint16_t kNoticeSettingsChanged = 50054;
// Lines, whole-row blocks, a new row after the last, block selection. The
// journal opens on its last operation (not on the empty row after it).
constexpr uint16_t kGridOptions = kGridVLines | kGridHLines | kGridRowMode | kGridNewRow | kGridBlocks;

void Add(TTaggedStrNode*& chain, const PStr& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(text, int32_t(tag), nullptr));
}
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) { Add(chain, PStr(text), tag); }

std::string DateText(DayNum date) {
  PStr t;
  DayNumToText(date, t);
  return std::string(t.View());
}

// In the automatic mode the column appears when HasSwitchedOffOps finds such operations.
// ExtraColumnMode takes the setting modulo 3, so the default branch is mode 0.
bool ExtraColumnWanted() {
  switch (ExtraColumnMode()) {
    case 1: return false;
    case 2: return true;
    default: return HozOpDb && HasSwitchedOffOps(HozOpDb);
  }
}

}  // namespace

//--- THozOpGrid

THozOpGrid::THozOpGrid(TUiObject* parent) : TLevelCollectionGrid(parent, kGridOptions) {
  HelpContext = kJournalHelp;
  // Read when the grid is made, while OpenData reads the other display flags at each opening.
  ListMode = (JournalDisplayFlags() & jfListMode) != 0;
}

bool THozOpGrid::GetSettingsSection(PStr& section) {
  section = PStr("HozOpTable");
  return true;
}

// Both modes go through this count, so the row checks elsewhere hold for operations and entries
// alike.
int32_t THozOpGrid::RowCount() {
  if (!HozOpDb || DataUnavailable) return 0;
  return ListMode ? SecondViewCount(HozOpDb) : GetViewCount(HozOpDb);
}

TDbTable* THozOpGrid::GetRecordSource() { return HozOpDb; }

// In list mode this gives the whole operation to which the entry in the row belongs. ReadCurrent
// passes the record on to callers who own it.
void* THozOpGrid::GetItem(int32_t, int32_t row, int32_t) {
  if (!HozOpDb || row < 0 || row >= RowCount()) return nullptr;
  if (ListMode) {
    int32_t id = OperationIdAt(row);
    return id >= 0 ? HozOpDb->FindByKey(id, 0) : nullptr;
  }
  return GetRecordAt(HozOpDb, row, 0);
}

// In list mode rows are entries: no row stands for an operation.
int32_t THozOpGrid::GetRowRecordId(int32_t row) {
  if (ListMode || DataUnavailable || !HozOpDb || row < 0 || row >= RowCount()) return -1;
  return ViewKeyAt(HozOpDb, row);
}

// By key: the view's own lookup, never a walk over the rows.
int32_t THozOpGrid::FindRowOfRecordId(int32_t id) {
  if (!HozOpDb || id < 0) return -1;
  // The filtered view is searched with a record that carries just the id; the unfiltered table
  // finds the position by key. A position outside the view's count becomes -1, for instance for an
  // operation the filter hides.
  THozOpRec probe;
  probe.Id = id;
  int32_t count = GetViewCount(HozOpDb);
  int32_t row = IsFilterActive(HozOpDb) ? IndexOfViewRecord(HozOpDb, &probe) : HozOpDb->TDbTable::FindPosition(id);
  return row >= 0 && row < count ? row : -1;
}

// A row is as tall as its tallest cell: one to three lines.
uint16_t THozOpGrid::GetRowLayout() { return uint16_t(1 | (3 << 8)); }

bool THozOpGrid::OpenData() {
  if (!HozOpDb) return false;
  uint16_t flags = JournalDisplayFlags();
  // List mode is left out because its rows are entries, and an operation's position in the view is
  // not a row there.
  KeepOnFilterChange = (flags & jfKeepOnFilter) != 0 && !ListMode;
  ExtraColumn = ExtraColumnWanted();
  SumColumn = (flags & jfFirstSum) != 0;
  // The total is a second line in the sum column, so it needs that column switched on.
  TwoLineSum = SumColumn && (flags & jfAllSum);
  UuidColumn = (flags & jfUuid) != 0;
  Filtered = HozOpFilter && HozOpFilter->IsEnabled() && IsFilterActive(HozOpDb);
  // With no operations, or an end record that cannot be read, today's date stands in the status
  // line.
  FirstDate = LastDate = TodayDayNum();
  int32_t count = GetViewCount(HozOpDb);
  if (count > 0) {
    // The period comes from the first and last rows of the view, without a search for the earliest
    // and latest date. The entries are not needed for this and are not read.
    std::unique_ptr<TDbRecord> first(GetRecordAt(HozOpDb, 0, kReadNoEntries));
    std::unique_ptr<TDbRecord> last(GetRecordAt(HozOpDb, count - 1, kReadNoEntries));
    if (auto op = dynamic_cast<THozOpRec*>(first.get())) FirstDate = op->Date;
    if (auto op = dynamic_cast<THozOpRec*>(last.get())) LastDate = op->Date;
  }
  PStr t;
  int32_t widest = 0;
  // Measures the heading and both state texts, so that none is cut: widths of 30, 52 and 40 pixels
  // give a column of 52 + 6 = 58.
  for (uint16_t id : {14925, 14924, 14926}) {
    PStrFromResId(id, t);
    widest = std::max(widest, TextWidth(t.b));
  }
  ExtraWidth = widest + 6;
  UuidWidth = 32 * CharSize().cx;
  SumWidth = 12 * CharSize().cx;
  AccountWidth = 15 * CharSize().cx;
  // Settled before the base class opens the grid, since RowCount takes its number from the query
  // in list mode. If the query fails, the journal falls back to operations.
  if (ListMode && !OpenListQuery()) ListMode = false;
  if (!TLevelCollectionGrid::OpenData()) return false;
  // The journal opens on its last operation (not on the empty row after it):
  // placed there before its first screen and its pane are made.
  if (!opened_) CurrentRow = std::max(0, RowCount() - 1);
  // Later openings leave the cursor where it is.
  opened_ = true;
  return true;
}

// Builds the heading or one row as a chain of cells. The optional cells must be added under the
// same conditions and in the same order in both, or the values would stand under the wrong
// headings.
TTaggedStrNode* THozOpGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    Add(chain, UiText(14219), 7);
    Add(chain, UiText(14220), 10 | kCellCentre);
    Add(chain, UiText(14222), 50 | kCellCentre | kCellStretch);
    if (ListMode) ListHeaderCells(chain);
    else if (SumColumn) Add(chain, UiText(14228), uint32_t(SumWidth) | kCellPixels | kCellCentre);
    if (UuidColumn) Add(chain, std::string("UUID"), uint32_t(UuidWidth) | kCellPixels | kCellCentre);
    if (ExtraColumn) Add(chain, UiText(14926), uint32_t(ExtraWidth) | kCellPixels | kCellCentre);
    return chain;
  }
  // While a bulk change runs, no record is read for drawing.
  if (BulkBusy) return nullptr;
  if (ListMode) return ListRowCells(row);
  // The row shows only the operation's own fields, its sums included, so its entries are left
  // unread.
  std::unique_ptr<TDbRecord> record(HozOpDb ? GetRecordAt(HozOpDb, row, kReadNoEntries) : nullptr);
  auto op = dynamic_cast<THozOpRec*>(record.get());
  if (!op) {
    Add(chain, std::string("X"), kCellWarning);
    // The "X" and two blanks fill the three fixed columns, and each optional column adds one more.
    for (int i = 0; i < 2 + SumColumn + UuidColumn + ExtraColumn; ++i) Add(chain, std::string(), kCellWarning);
    return chain;
  }
  uint32_t colour = 0;
  if ((op->OpFlags & 1) || op->State == 'A') colour = kCellEmphasised;
  // Comes after the emphasis on purpose: no access to the work place overrides it.
  if (!CanAccessWorkPlace(op->WorkPlace, 1)) colour = kCellGrey;
  PStr text;
  NumberWorkPlaceCellText(row + 1, op->WorkPlace, text);
  Add(chain, text, colour);
  PStr document;
  GetDocumentText(op, document);
  DateDocCellText(op->Date, document.b, text);
  Add(chain, text, colour);
  PStr content;
  PStrFromHeap(op->Content, content);
  Add(chain, content, colour);
  if (SumColumn) {
    PStr sum;
    FormatKopecks(sum, op->FirstSum);
    if (TwoLineSum) {
      PStr all;
      FormatKopecks(all, op->AllSum);
      // The carriage return starts the second line: the first sum stands above, and "/ " with the
      // total below.
      sum = PStr(std::string(sum.View()) + "\r/ " + std::string(all.View()));
    }
    // A negative first sum adds the warning look to the row's colour.
    Add(chain, sum, colour | kCellRight | (op->FirstSum < 0 ? kCellWarning : 0));
  }
  if (UuidColumn) {
    PStr uuid;
    if (op->Uuid) GetHozOpUuidText(op, uuid);
    Add(chain, uuid, colour);
  }
  if (ExtraColumn) {
    // State 'A' and state 'H' have texts of their own; any other state leaves the cell empty.
    uint16_t id = op->State == 'A' ? 14924 : op->State == 'H' ? 14925 : 0;
    Add(chain, id ? UiText(id) : std::string(), colour);
  }
  return chain;
}

void THozOpGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  TLevelCollectionGrid::AddStatusTexts(chain);
  Add(chain, UiText(14487) + " " + DateText(FirstDate) + " " + UiText(14488) + " " + DateText(LastDate), 0);
  // A zero kind means no work period is set, and then no text is added.
  if (JournalSettingsBlock[kWorkPeriodKindByte]) {
    PStr period;
    FormatWorkPeriod(period);
    Add(chain, UiText(14255) + ": " + std::string(period.View()), 0);
  }
  if (Filtered) Add(chain, UiText(14241), 0);
}

// After a change of filter the cursor is put back on the remembered operation, just before
// drawing. DoCommand sets the pending flag when the notice arrives.
void THozOpGrid::BeforeRedraw() {
  if (FilterChangePending && KeepOnFilterChange) {
    // With nothing remembered the flag stays set, and a later redraw tries again.
    if (RememberedId == -1) return;
    FilterChangePending = false;
    int32_t row = FindRowOfRecordId(RememberedId);
    if (row < 0) {
      // The operation is not in the new view: its date gives the nearest place. If it can no
      // longer be read at all, the cursor goes to the first row.
      std::unique_ptr<TDbRecord> record(HozOpDb->FindByKey(RememberedId, kReadNoEntries));
      auto op = dynamic_cast<THozOpRec*>(record.get());
      row = op ? FindViewPosByDate(HozOpDb, op->Date) : 0;
    }
    SetCurrentCell(CurrentColumn, 0, false);
    SetCurrentCell(CurrentColumn, row, true);
    return;
  }
  TLevelCollectionGrid::BeforeRedraw();
}

void THozOpGrid::AfterRefresh(int32_t column, int32_t row) {
  TLevelCollectionGrid::AfterRefresh(column, row);
  // Keeps the lower pane on the same operation as the cursor, whatever caused the refresh.
  FollowWithEntries();
}

// The lower pane shows the entries of the operation under the cursor.
void THozOpGrid::FollowWithEntries() {
  // A pane not made yet reads its operation when it is.
  if (!EntriesGrid || !EntriesGrid->Window) return;
  EntriesGrid->Refresh();
  lastEntriesRow_ = CurrentRow;
}

// The caller owns the record and must free it. The result is also null on the empty row after the
// last operation, so callers test it before use.
THozOpRec* THozOpGrid::ReadCurrent() {
  // Rows may not be counted yet while the frame makes its panes.
  if (CurrentRow >= RowCount()) return nullptr;
  return dynamic_cast<THozOpRec*>(static_cast<TDbRecord*>(GetItem(CurrentColumn, CurrentRow, 0)));
}

void THozOpGrid::GoToOperation(int32_t id) {
  if (ListMode) return;  // rows are entries: the place stays
  // Remembered even when the filter hides the operation, so that a later change of filter can
  // still find it.
  RememberedId = id;
  int32_t row = FindRowOfRecordId(id);
  if (row >= 0) MoveTo(CurrentColumn, row);
}

bool THozOpGrid::GetCommandText(unsigned command, char* buffer) {
  uint16_t id = 0;
  switch (command) {
    case CmdEditRow: id = 14796; break;
    case CmdAddRow: id = 14798; break;
    case CmdDeleteSelection: id = 14797; break;
    case CmdFind: id = 14800; break;
  }
  if (!id) return TLevelCollectionGrid::GetCommandText(command, buffer);
  std::string text = UiText(id);
  // Shortened to leave room for the closing zero; the buffer must hold kCommandTextSize bytes.
  size_t n = std::min(text.size(), kCommandTextSize - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return true;
}

bool THozOpGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdEditRow:
    case CmdAddRow:
    case CmdOpenRow: return true;
    // Insert places an operation before the current one, which needs rows that are operations and
    // a view with none hidden between them.
    case CmdInsertRow: return !ListMode && !Filtered;
    // A block may end on the empty row after the last operation.
    case CmdDeleteSelection:
    case CmdCut:
    case CmdCopy: return RowCount() > 0 && (ListMode ? HasCurrentRow() : CanCopy());
    case CmdDuplicate: return HasCurrentRow();
    case CmdPaste: return ClipHasHozOps();
    case CmdMarkSet:
    case CmdMarkClear:
    case CmdMarkToggle: return HasCurrentRow();
    case CmdSecondJournal: return true;
    case CmdDeleteAll:
    // Both act on the whole journal and ask for the maintenance right.
    case CmdMergeDatabase: return HasUserRight(urMaintenance);
    // Must list the same columns as ReplaceInCell: document and content, and in list mode the two
    // account codes.
    case CmdReplace: return SearchColumn == 1 || SearchColumn == 2 || (ListMode && (SearchColumn == 3 || SearchColumn == 4));
    case CmdSaveViewFile: return Filtered;
    // Loading and saving a whole exchange file are the main window's commands.
    case CmdLoadExchange:
    case CmdSaveExchange: return true;
  }
  if (IsExtActionCommand(command)) return true;
  return TLevelCollectionGrid::IsCommandEnabled(command);
}

// A command handled here is set to 0 at the end. One passed to the base class returns earlier, so
// the value the base class leaves in it stands.
void THozOpGrid::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdEditRow: EditOperation(false); break;
    case CmdAddRow: EditOperation(true); break;
    case CmdInsertRow: InsertOperation(); break;
    case CmdOpenRow:
      // The dialog opens when editing in the row was not taken up.
      if (!EditHozOpInRow(this)) EditOperation(false);
      break;
    case CmdDeleteSelection: DeleteOperations(); break;
    case CmdCut: TakeOperations(true, true); break;
    case CmdCopy: TakeOperations(true, false); break;
    case CmdPaste: PasteOperations(); break;
    case CmdMarkSet:
    case CmdMarkClear:
    case CmdMarkToggle: SetMark(command); break;
    case CmdDuplicate: DuplicateOperation(); break;
    case CmdDeleteAll: DeleteAllOperations(); break;
    case CmdSecondJournal: OpenJournalEx(true); break;
    case CmdMergeDatabase: MergeFromDatabase(1); break;
    case CmdSaveViewFile: SaveExchangeFile(kExchangeAll, true); break;
    // Notices of changed data or settings need no more than a refresh.
    case kCmPlScetChanged:
    case NoticeHozOpsChanged:
    case kNoticeSettingsChanged:
    case CmdGridRefresh: Refresh(); break;
    // Nothing moves yet: BeforeRedraw places the cursor once the grid is drawn with the new
    // filter.
    case kNoticeFilterChanged: FilterChangePending = KeepOnFilterChange; break;
    default:
      if (IsExtActionCommand(command)) {
        RunOperationAction(command);
        break;
      }
      TLevelCollectionGrid::DoCommand(command);
      return;
  }
  command = 0;
}

// A user-defined action gets the current operation's position; without a
// current operation nothing runs.
void THozOpGrid::RunOperationAction(unsigned command) {
  std::unique_ptr<THozOpRec> current(ReadCurrent());
  if (!current) return;
  std::string position = HozOpPositionText(current.get());
  TUiObject* owner = GetOwnerWindow();
  // The client window is found before the action runs, because the action may close this journal
  // and its handle would then be gone.
  HWND client = owner && owner->Window ? GetParent(owner->Window) : nullptr;
  RunExtActionLine(owner, kExtActionsJournal, command, "(" + position + ")", nullptr);
  HWND active = client ? HWND(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  // Focus goes to whichever document window is active after the action, which need not be this
  // one.
  if (active) SetFocus(active);
}

TMenuExtension* THozOpGrid::NewMenuExtension() { return TMenuExtension::Create<TJournalMenuExt>(this); }

// Esc leaves the journal, as every document window of the program; the
// user's hotkeys come before the journal's keys.
void THozOpGrid::HandleKeyDown(TUiMessage& m) {
  if (RunExtActionByKey(Window, kExtActionsJournal, m.WParam)) {
    m.Result = 0;
    return;
  }
  // With a search text typed or the controller busy, Esc goes on to the base class instead.
  if (m.WParam == VK_ESCAPE && IsSearchTextEmpty() && (!Controller || Controller->IsIdle())) {
    TUiObject* frame = Parent;
    // Posted rather than sent: closing destroys this grid, and that has to wait until its key
    // handler has returned.
    if (frame && frame->Window) PostMessageA(frame->Window, WM_CLOSE, 0, 0);
    m.Result = 0;
    return;
  }
  // Space toggles the mark of the current operation (not while a search is typed).
  if (m.WParam == VK_SPACE && IsSearchTextEmpty() && (!Controller || Controller->IsIdle()) &&
      GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
    // The same key press also brings a character message. HandleChar drops that one, or the space
    // would begin a search text.
    swallowSpace_ = true;
    uint16_t command = CmdMarkToggle;
    DoCommand(command);
    m.Result = 0;
    return;
  }
  // Ctrl+Home and Ctrl+End: the first and the last operation.
  if ((m.WParam == VK_HOME || m.WParam == VK_END) && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0) {
    // The last operation, not the empty row after it; an empty journal gives row 0.
    int32_t last = std::max(0, RowCount() - 1);
    MoveTo(CurrentColumn, m.WParam == VK_HOME ? 0 : last);
    m.Result = 0;
    return;
  }
  TLevelCollectionGrid::HandleKeyDown(m);
}

// Alt hotkeys arrive as system keys.
void THozOpGrid::HandleSysKeyDown(TUiMessage& m) {
  if (RunExtActionByKey(Window, kExtActionsJournal, m.WParam)) {
    m.Result = 0;
    return;
  }
  TLevelCollectionGrid::HandleSysKeyDown(m);
}

void THozOpGrid::HandleChar(TUiMessage& m) {
  // One space is dropped after a toggle. Any other character clears the flag, so a later space is
  // typed as usual.
  if (swallowSpace_ && m.WParam == ' ') {
    swallowSpace_ = false;
    m.Result = 0;
    return;
  }
  swallowSpace_ = false;
  TLevelCollectionGrid::HandleChar(m);
}

bool THozOpGrid::FindSearchRow(const PStr& text, TGridSearchState& state, int32_t& row) {
  // In the number column of the unfiltered journal the number is the row itself, so no rows are
  // read. In the other cases the base class searches.
  if (state.Column != 0 || ListMode || (HozOpDb && IsFilterActive(HozOpDb)))
    return TLevelCollectionGrid::FindSearchRow(text, state, row);
  std::string_view digits = text.View();
  // Nine digits at most keep the conversion below within an int: 999999999 fits.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  // Numbers are shown from 1 and rows count from 0, so "12" leads to row 11 and "0" finds nothing.
  int32_t n = std::stoi(std::string(digits));
  if (n < 1 || n > RowCount()) return false;
  row = n - 1;
  return true;
}

// Finds the places in a copy and cuts the pieces from the original, so untouched text keeps its
// case. With case ignored, replacing "ab" by "x" in "Abcab" gives "xcx". The result tells whether
// anything was replaced; out is filled either way.
bool ReplaceAllIn(const std::string& value, std::string_view find, std::string_view replacement, bool ignoreCase,
                  std::string& out) {
  auto upper = [](std::string s) {
    // One byte becomes one byte, so positions found in the upper-case copy hold for the original
    // too.
    for (char& c : s) c = char(CharUpper1251(uint8_t(c)));
    return s;
  };
  std::string probe = ignoreCase ? upper(value) : value;
  std::string wanted = ignoreCase ? upper(std::string(find)) : std::string(find);
  out.clear();
  size_t at = 0, hit;
  bool any = false;
  // An empty search text would match without moving forward and loop forever. Inserted text is not
  // searched again, so replacing "a" by "aa" also ends.
  while (!wanted.empty() && (hit = probe.find(wanted, at)) != std::string::npos) {
    out += value.substr(at, hit - at);
    out += replacement;
    at = hit + wanted.size();
    any = true;
  }
  out += value.substr(at);
  return any;
}

// Every replacement stores the operation read afresh under its edit lock and
// passes the date checks of every store.
bool THozOpGrid::ReplaceInCell(const PStr& text, const PStr& replacement, bool ignoreCase) {
  // Returns false when the replacement could not be made, and true when it was stored or the cell
  // had nothing to replace.
  if (text.Len() == 0 || !HasCurrentRow()) return false;
  if (ListMode && (SearchColumn == 3 || SearchColumn == 4)) return ReplaceInEntryAccount(text, replacement, ignoreCase);
  if (SearchColumn != 1 && SearchColumn != 2) return false;
  // The id comes from OperationIdAt, so this works on rows of entries as well.
  std::unique_ptr<THozOpRec> op(ReReadHozOpLocked(this, OperationIdAt(CurrentRow)));
  if (!op) return false;
  PStr value;
  if (SearchColumn == 1) GetDocumentText(op.get(), value);
  else PStrFromHeap(op->Content, value);
  std::string out;
  if (!ReplaceAllIn(std::string(value.View()), text.View(), replacement.View(), ignoreCase, out))
    return true;  // nothing here: go on
  // Longer results are cut to the 255 characters that a PStr can hold.
  if (out.size() > 255) out.resize(255);
  if (SearchColumn == 1) SetDocumentText(op.get(), PStr(out).b);
  else SetHeapPStr(op->Content, out.empty() ? nullptr : PStr(out).b);
  return StoreHozOp(this, op.get(), op->Date, false);
}

// Opens a filter update that EndReplace has to close, also when no replacement was made.
void THozOpGrid::BeginReplace() {
  if (HozOpDb) BeginFilterUpdate(HozOpDb);
}

void THozOpGrid::EndReplace(bool changed) {
  if (HozOpDb) EndFilterUpdate(HozOpDb);
  if (changed) Refresh();
}

void THozOpGrid::AddOperation() { EditOperation(true); }

// A dialog hook that answers true did the work in place of the dialog.
void THozOpGrid::EditOperation(bool add) {
  // Without a current operation, as on the empty last row, editing turns into adding.
  std::unique_ptr<THozOpRec> current(add ? nullptr : ReadCurrent());
  if (!current) add = true;
  // The hook comes before the chooser of typical operations and the dialog, and can replace both.
  if (add ? AskOperHook(this, ahAddOperDlg, nullptr, false) : AskOperHook(this, ahEditOperDlg, current.get(), false))
    return;
  // A typical operation chosen and run, or the chooser closed, ends the adding.
  bool cancelled = false;
  if (add && (OfferTipOpsForAdd(this, cancelled) || cancelled)) return;
  RunHozOpDialog(this, add);
  // The window is tested because it may be gone when the dialog returns.
  if (Window) SetFocus(Window);
}

// With "InsBefore" on, Insert stores a new operation of the current one's date
// before it and opens the dialog on it; otherwise Insert adds, as F7 does.
void THozOpGrid::InsertOperation() {
  // The current operation is read only with the setting on; a null pointer leads to plain adding
  // below.
  std::unique_ptr<THozOpRec> current(IniReadBool(AppIniPath(), "HozOp", "InsBefore", false) ? ReadCurrent() : nullptr);
  if (!current || !HozOpDb) {
    EditOperation(true);
    return;
  }
  // A date that may not be changed stops the insertion before anything is made or stored.
  if (!CheckHozOpDate(this, current->Date)) return;
  std::unique_ptr<THozOpRec> op(NewHozOpRec(current->Date));
  AssignHozOpUuid(op.get());
  if (!InsertHozOpAt(HozOpDb, op.get(), current.get())) return;
  // The view is renewed before the cursor moves, because GoToOperation looks for the new
  // operation's row in it.
  InvalidateView(HozOpDb);
  Refresh();
  GoToOperation(op->Id);
  // The hook hears of the operation after it has been stored.
  AskOperHook(this, ahAddOper, op.get(), true);
  // Edits whatever is under the cursor, so it relies on the move to the new operation above.
  EditOperation(false);
}

//--- TJournalFrame

TJournalFrame::TJournalFrame(int32_t lowerRows) : TSplitTableFrame(UiText(14015).c_str(), lowerRows) {
  // FindJournalWindow recognises an open journal by this kind.
  WindowKind = kJournalWindowKind;
  HelpContext = kJournalHelp;
}

TTableGrid* TJournalFrame::CreateGrid(void*) { return new THozOpGrid(this); }

TTableGrid* TJournalFrame::CreateSecondGrid(void*) {
  auto entries = new TProvGrid(this, Journal(), nullptr);
  // The journal needs this pointer to refresh the pane. The journal grid must already exist when
  // this runs.
  Journal()->EntriesGrid = entries;
  return entries;
}

// The journal's rows are counted before the lower pane exists: the pane follows now.
void TJournalFrame::AfterCreate() {
  TSplitTableFrame::AfterCreate();
  if (Journal() && Journal()->EntriesGrid) Journal()->EntriesGrid->Refresh();
}

// The cast holds because CreateGrid makes the frame's main grid as a THozOpGrid.
THozOpGrid* TJournalFrame::Journal() const { return static_cast<THozOpGrid*>(Grid); }

TJournalFrame* FindJournalWindow() { return FindOpenFrame<TJournalFrame>(kJournalWindowKind); }

// Returns null when there is no journal data or no application object.
TJournalFrame* OpenJournalEx(bool allowSecond) {
  if (!HozOpDb || !UiApplication) return nullptr;
  InstallHozOpFilterHooks();
  if (!allowSecond) {
    if (TJournalFrame* open = FindJournalWindow()) {
      // A minimised window is restored first; activation alone would leave it an icon.
      if (IsIconic(open->Window)) ShowWindow(open->Window, SW_RESTORE);
      SendMessageA(GetParent(open->Window), WM_MDIACTIVATE, WPARAM(open->Window), 0);
      return open;
    }
  }
  // -1 stands for no entries pane; otherwise the setting gives its rows, with 5 in place of a
  // zero.
  int32_t lower = (JournalDisplayFlags() & jfEntriesPane) ? JournalEntryRows() : -1;
  return TTableFrame::Open(new TJournalFrame(lower));
}

TJournalFrame* OpenJournal() { return OpenJournalEx(false); }
