/*
 * Shows the entries of one operation as grid rows and changes them on command, either as a pane
 * that follows an owner journal grid or as a table over a list that belongs to a dialog. OpenData
 * takes the operation and measures the columns in one pass; the cells and status texts then draw
 * on those results, so a change has to be followed by a refresh. DoCommand leads to editing,
 * taking or pasting entries. Taking and pasting change a freshly read copy in the journal and Op
 * itself otherwise, and both end in StoreEntries. Collection points into Op, so the two are
 * replaced together.
 */
#include "accwindows/ProvGrid.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accwindows/ClipRecords.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/ExtActions.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvDialog.h"
#include "accwindows/HozOpInRow.h"
#include "accwindows/ProvInRow.h"
#include "blankwin/AppHooks.h"
#include "core/MessageBox.h"
#include "core/TItemList.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "tables/LawSupportGrid.h"

using trw::UiText;

namespace {

constexpr uint16_t kGridOptions = 0x10 | 0x20 | 0x40 | 0x400 | 0x1000 | 0x100;

// The tag carries width, alignment and colour in one number. The chain is passed by reference
// because the first append has to set its head.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

std::string Money(Kopecks k) {
  PStr t;
  FormatKopecks(t, k);
  return std::string(t.View());
}

}  // namespace

uint32_t EntryCodeColour(const TScetRec* account, uint32_t colour) {
  if (colour) return colour;
  if (!account) return kCellWarning;
  return IsAnalyticScet(account) ? kCellGreen : 0;
}

// The pair is asked first; if that gives no unit, the first account that itself keeps quantities
// supplies it, debit before credit. Either account may be null. The price and fixed code are
// dropped here, and unit means something only when the result is true.
bool EntryQtyUnit(TScetRec* debit, TScetRec* credit, PStr& unit) {
  double price = 0;
  bool fixed = false;
  PStr fixedCode;
  if (debit && credit && GetProvQtyInfo(debit, credit, unit, price, fixed, fixedCode)) return true;
  TScetRec* one = debit && IsQtyScet(debit) ? debit : credit && IsQtyScet(credit) ? credit : nullptr;
  if (!one) return false;
  unit = one->Unit;
  return true;
}

// The accounting texts' tag bits are the grid's right and red.
uint32_t GridTagOf(const TTaggedStrNode* cell, uint32_t colour) {
  return colour | kCellRight | ((uint32_t(cell->Tag) & kCellNegative) ? kCellWarning : 0);
}

// With an owner, op becomes the grid's property: OpenData and Destruct delete it. Without one it
// stays the caller's and may be null until SetOperation supplies it.
TProvGrid::TProvGrid(TUiObject* parent, THozOpGrid* owner, THozOpRec* op)
    : TCollectionGrid(parent, uint16_t(kGridOptions | (owner ? 0 : kGridNoFirstRefresh))), OwnerGrid(owner), Op(op) {
  HelpContext = 400;
  if (!owner) EmbeddingKind = 2;
  if (Op) Collection = Op->Entries;
}

void TProvGrid::Destruct() {
  // The list lives inside Op, so the pointer is cleared before Op is deleted and the base class
  // cannot reach a freed list.
  Collection = nullptr;
  if (InJournal()) delete Op;
  Op = nullptr;
  TCollectionGrid::Destruct();
}

bool TProvGrid::GetSettingsSection(PStr& section) {
  section = PStr("ProvTable");
  return true;
}

// Zero also when there is no operation or no list. A row number equal to this count is the place
// of a new entry.
int32_t TProvGrid::EntryCount() const { return Op && Op->Entries ? Op->Entries->Count : 0; }

TProvRec* TProvGrid::EntryAt(int32_t row) const {
  return row >= 0 && row < EntryCount() ? Op->Entries->Entry(row) : nullptr;
}

// Ignored in the journal, where the operation comes from OwnerGrid and is owned. Here nothing is
// taken over, so op must outlive its display or be replaced with null first.
void TProvGrid::SetOperation(THozOpRec* op) {
  if (InJournal()) return;
  Op = op;
  Collection = op ? op->Entries : nullptr;
  Refresh();
}

void TProvGrid::SetReadOnly(bool readOnly) {
  ReadOnly = readOnly;
  SetOption(kGridNewRow, !readOnly);
  SetOption(kGridDisabledLines, readOnly);
}

bool TProvGrid::OpenData() {
  if (InJournal()) {
    // The alias goes first, then the old copy, then the current operation is read. If none comes
    // back, Collection stays null and the opening fails at the end.
    Collection = nullptr;
    delete Op;
    Op = OwnerGrid->ReadCurrent();
    if (Op) {
      ReadOnly = !CanAccessWorkPlace(Op->WorkPlace, 1);
      Collection = Op->Entries;
    }
  }
  SIZE ch = CharSize();
  AccountWidth = 15 * ch.cx;
  // Mode 2 shows the extra column, mode 0 shows it when HozOpDb has switched-off operations, and
  // permission to type in the row shows it in every mode.
  int mode = ExtraColumnMode();
  // Typed in the row, the switched-off state needs its column.
  ExtraColumn = mode == 2 || (mode == 0 && HozOpDb && HasSwitchedOffOps(HozOpDb)) || ProvRowEditAllowed(this);
  Total = 0;
  // Only the two extremes are formatted for the width, not every sum. Both start at 0: sums of 100
  // and 250 kopecks leave lowest at 0 and highest at 250, while a negative sum lowers the first,
  // so its sign is measured too.
  Kopecks lowest = 0, highest = 0;
  for (int32_t i = 0; i < EntryCount(); ++i) {
    TProvRec* e = EntryAt(i);
    Total += e->Sum;
    lowest = std::min(lowest, e->Sum);
    highest = std::max(highest, e->Sum);
    AccountWidth = std::max<int32_t>({AccountWidth, TextWidth(e->Debit.b) + ch.cx, TextWidth(e->Credit.b) + ch.cx});
    // One switched-off entry is enough to bring the column in; only the journal in mode 1 keeps it
    // hidden.
    if (IsProvSwitchedOff(e) && !(InJournal() && mode == 1)) ExtraColumn = true;
  }
  SumWidth = std::max<int32_t>({TextWidth(PStr(Money(lowest)).b), TextWidth(PStr(Money(highest)).b), 15 * int32_t(ch.cx)}) +
             ch.cx;
  ExtraWidth = std::max(TextWidth(PStr(UiText(14924)).b), TextWidth(PStr(UiText(14926)).b)) + ch.cx;
  bool opened = TCollectionGrid::OpenData();
  // A missing list fails the opening in the journal only; the dialog's table may open without one.
  return opened && (Collection != nullptr || !InJournal());
}

// A row being typed outlives the refresh when it still can be stored.
void TProvGrid::AfterRefresh(int32_t column, int32_t row) {
  TCollectionGrid::AfterRefresh(column, row);
  if (auto c = dynamic_cast<TProvEditController*>(Controller.get())) c->KeepRowOverRefresh();
}

// A new row being typed counts before it is stored.
int32_t TProvGrid::RowCount() { return EntryCount() + (Controller && Controller->IsInsertingRow() ? 1 : 0); }

uint16_t TProvGrid::GetRowLayout() { return uint16_t(1 | (2 << 8)); }

// The cells go debit, credit, quantity, sum and extra; the hints here and the column constants of
// the row editor count on this order. A row past the list, such as one being inserted, gets no
// cells.
TTaggedStrNode* TProvGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    Add(chain, UiText(14002), uint32_t(AccountWidth) | kCellPixels | kCellCentre);
    Add(chain, UiText(14003), uint32_t(AccountWidth) | kCellPixels | kCellCentre);
    Add(chain, UiText(14229), 21 | kCellCentre | kCellStretch);
    Add(chain, UiText(14228), uint32_t(SumWidth) | kCellPixels | kCellCentre);
    if (ExtraColumn) Add(chain, UiText(14926), uint32_t(ExtraWidth) | kCellPixels | kCellCentre);
    return chain;
  }
  TProvRec* e = EntryAt(row);
  if (!e) return nullptr;
  uint32_t colour = IsProvSwitchedOff(e) ? kCellEmphasised : 0;
  // Grey replaces the emphasis of a switched-off entry. A non-zero row colour also keeps the
  // account colours out, since EntryCodeColour returns it unchanged.
  if (Op && !CanAccessWorkPlace(Op->WorkPlace, 1)) colour = kCellGrey;
  // The lookups hand over records to be freed here; null means the chart lacks the account.
  std::unique_ptr<TScetRec> debit(FindScetIfAny(e->Debit.b)), credit(FindScetIfAny(e->Credit.b));
  Add(chain, std::string(e->Debit.View()), EntryCodeColour(debit.get(), colour));
  Add(chain, std::string(e->Credit.View()), EntryCodeColour(credit.get(), colour));
  PStr unit;
  if (EntryQtyUnit(debit.get(), credit.get(), unit) && (e->Sum != 0 || e->Qty != 0)) {
    if (TTaggedStrNode* cell = QtyPriceCell(unit.b, 0, nullptr, e->Qty, e->Sum)) {
      cell->Tag = int32_t(GridTagOf(cell, colour));
      ListAppend(chain, cell);
    }
  } else {
    Add(chain, "-", colour | kCellCentre);
  }
  Add(chain, Money(e->Sum), colour | kCellRight | (e->Sum < 0 ? kCellWarning : 0));
  if (ExtraColumn) Add(chain, IsProvSwitchedOff(e) ? UiText(14924) : std::string(), colour);
  return chain;
}

void TProvGrid::GetCellHint(int32_t row, int32_t column, PStr& text, int32_t line) {
  text = PStr();
  TProvRec* e = EntryAt(row);
  if (!e || column > 1) return;
  std::unique_ptr<TScetRec> a(FindScetIfAny(column == 0 ? e->Debit.b : e->Credit.b));
  if (a) text = a->Name;
}

void TProvGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  int32_t count = RowCount();
  // The position is counted from 1 and held within the rows: row 7 of 5 shows 5/5, and an empty
  // list shows 0/0.
  Add(chain, UiText(14236) + ": " + std::to_string(count ? std::min(CurrentRow, count - 1) + 1 : 0) + "/" +
                 std::to_string(count), 0);
  Add(chain, UiText(14227) + ": " + Money(Total), kCellRight);
}

bool TProvGrid::GetCommandText(unsigned command, char* buffer) {
  uint16_t id = 0;
  switch (command) {
    case CmdEditRow: id = 14805; break;
    case CmdAddRow: id = 14807; break;
    case CmdDeleteSelection: id = 14806; break;
    case CmdFind: id = 14799; break;
  }
  if (!id) return TCollectionGrid::GetCommandText(command, buffer);
  std::string text = UiText(id);
  // One byte is kept for the closing zero, so the buffer must hold kCommandTextSize bytes and a
  // longer text is cut.
  size_t n = std::min(text.size(), kCommandTextSize - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return true;
}

bool TProvGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdEditRow:
    case CmdAddRow:
    case CmdInsertRow:
    case CmdOpenRow: return Op && !ReadOnly;
    case CmdDeleteSelection:
    case CmdCut: return Op && !ReadOnly && EntryCount() > 0 && CanCopy();
    case CmdCopy: return Op && EntryCount() > 0 && CanCopy();
    case CmdPaste: return Op && !ReadOnly && ClipHasProvs();
    case CmdLawSupportContext: return true;
  }
  if (IsExtActionCommand(command)) return true;
  return TCollectionGrid::IsCommandEnabled(command);
}

// A handled command is set to 0. One passed to the base class returns early, so the base decides
// what is left in it. Editing at or past the last entry turns into adding.
void TProvGrid::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdEditRow: EditEntry(CurrentRow >= EntryCount(), false); break;
    case CmdOpenRow: EditEntry(CurrentRow >= EntryCount(), true); break;
    case CmdAddRow:
    case CmdInsertRow: EditEntry(true, true); break;
    case CmdDeleteSelection: DeleteEntries(); break;
    case CmdCut: TakeEntries(true, true); break;
    case CmdCopy: TakeEntries(true, false); break;
    case CmdPaste: PasteEntries(); break;
    case CmdEntriesChanged: EntriesChanged(); break;
    case NoticeHozOpsChanged: Refresh(); break;
    case CmdLawSupportContext: LawSupportGridCall(this); break;
    default:
      if (IsExtActionCommand(command)) {
        RunEntryAction(command);
        break;
      }
      TCollectionGrid::DoCommand(command);
      return;
  }
  command = 0;
}

TMenuExtension* TProvGrid::NewMenuExtension() { return TMenuExtension::Create<TEntriesMenuExt>(this); }

// A user-defined action gets the operation's position and the entry's number.
void TProvGrid::RunEntryAction(unsigned command) {
  if (!Op || CurrentRow < 0 || CurrentRow >= EntryCount()) return;
  // CurrentRow counts from 0 and the action's argument from 1, so the first entry is passed as 1.
  std::string arguments = "(" + HozOpPositionText(Op) + "," + std::to_string(CurrentRow + 1) + ")";
  // The action may close the window the grid lives in, so the grid is touched afterwards only if
  // it still exists.
  TUiHold hold(this);
  RunExtActionLine(GetOwnerWindow(), kExtActionsEntries, command, arguments, nullptr);
  if (hold.Alive() && Window) SetFocus(Window);
}

// In the journal a change of the entries passes the operation's date check,
// and the operation's dialog hook may take it over.
bool TProvGrid::MayChangeEntries() {
  if (!InJournal()) return true;
  // The order matters: the hook is not asked once the date has been refused.
  return CheckHozOpDate(this, Op->Date) && !AskOperHook(this, ahEditOperDlg, Op);
}

void TProvGrid::EditEntry(bool add, bool inRow) {
  if (!Op || ReadOnly || !MayChangeEntries()) return;
  // True means typing in the row has begun, not that anything is stored. False falls through to
  // the entry dialog.
  if (inRow && EditProvInRow(this, add)) return;
  RunProvDialog(this, add);
  if (Window) SetFocus(Window);
}

// The changed list is stored: in the journal the operation read afresh, in
// the dialog its own list.
void TProvGrid::StoreEntries(THozOpRec* target) {
  // The block holds row numbers, which need not fit the changed list.
  ClearBlock();
  TUiHold hold(this);
  if (InJournal()) {
    // After a failed store only this pane is refreshed, and its OpenData reads the operation
    // again.
    if (StoreHozOp(this, target, target->Date, false)) OwnerGrid->Refresh();
    else Refresh();
  } else {
    EntriesChanged();
  }
  // The store's notice is handled now, and the keys come back here.
  DispatchPendingAppNotify();
  if (hold.Alive() && Window) SetFocus(Window);
}

// In the journal the operation is read again under its edit lock, and the rows
// are removed from that copy only when it still is what the pane shows.
// Copying reads only what the pane shows.
void TProvGrid::TakeEntries(bool copy, bool remove) {
  if (!Op || EntryCount() == 0) return;
  if (remove && (ReadOnly || !MayChangeEntries())) return;
  RECT block;
  GetBlockRect(block);
  int32_t top = HasBlock() ? block.top : CurrentRow, bottom = HasBlock() ? block.bottom : CurrentRow;
  // Leaves out the new row. With 5 entries a block of rows 3 to 5 becomes 3 to 4; standing on row
  // 5 alone gives a count of 0 and nothing happens.
  bottom = std::min(bottom, EntryCount() - 1);
  int32_t count = bottom - top + 1;
  if (count <= 0) return;
  std::unique_ptr<THozOpRec> fresh;
  THozOpRec* target = Op;
  if (remove && InJournal()) {
    // Changed elsewhere: the user sees it first.
    if (ReReadShownHozOp(this, Op, this, fresh) != TShownHozOp::Same) return;
    // The copy lives until this function returns, so its edit lock covers the questions, the
    // deletion and the store.
    target = fresh.get();
  }
  std::unique_ptr<TClipRecordStream> clip(copy ? NewProvClipStream(this, false, true) : nullptr);
  if (copy && !clip) return;
  bool cut = copy && remove;
  // Several rows are confirmed once here, a single row inside the loop with its accounts named,
  // and a cut not at all.
  if (remove && !cut && count > 1) {
    PStr pattern, text;
    PStrFromResId(14249, pattern);
    FormatPStr1(pattern.b, PStr(std::to_string(count)).b, text);
    if (!AskYesNo(this, text.View(), kMbConfirm)) return;
  }
  std::vector<int32_t> gone;
  for (int32_t row = top; row <= bottom; ++row) {
    TProvRec* e = target->Entries->Entry(row);
    if (!e) continue;
    if (!CanAccessScet(e->Debit.b, 0) || !CanAccessScet(e->Credit.b, 0)) {
      ShowInfoBox(this, UiText(15078));
      break;
    }
    if (copy && !clip->AddRecord(e)) {
      // Leaves before any row is deleted, so a cut that cannot be copied removes nothing.
      clip->Stream().Status = stWriteError;
      return;
    }
    if (!remove) continue;
    if (count == 1 && !cut) {
      std::string text = UiText(14248) + " " + std::string(e->Debit.View()) + " <-> " + std::string(e->Credit.View());
      if (!AskYesNo(this, text, kMbConfirm)) continue;
    }
    // Rows are only collected here; deleting inside the loop would shift the rows still to be
    // visited.
    gone.push_back(row);
  }
  clip.reset();  // on the clipboard before anything is deleted
  if (gone.empty()) return;
  // From the highest row down: with rows 2 and 3, removing 2 first would move the other to 2 and
  // the next deletion would hit the wrong entry.
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) target->Entries->AtFree(*it);
  StoreEntries(target);
}

void TProvGrid::DeleteEntries() { TakeEntries(false, true); }

// The entries on the clipboard, checked whole, go before the current row.
void TProvGrid::PasteEntries() {
  if (!Op || ReadOnly) return;
  std::vector<std::unique_ptr<TProvRec>> entries;
  std::string why;
  if (!ReadClipProvs(this, entries, why)) {
    if (!why.empty()) ShowClipRefused(this, why);
    return;
  }
  if (entries.empty() || !MayChangeEntries()) return;
  std::unique_ptr<THozOpRec> fresh;
  THozOpRec* target = Op;
  if (InJournal()) {
    if (ReReadShownHozOp(this, Op, this, fresh) != TShownHozOp::Same) return;
    target = fresh.get();
  }
  // The current row may be the new one past the end; held to Count, the insertion becomes an
  // append. Pasting three entries at row 2 puts them at 2, 3 and 4 in their clipboard order.
  int32_t at = std::clamp(CurrentRow, 0, int32_t(target->Entries->Count));
  for (auto& e : entries) {
    if (!target->Entries->AtInsert(at, e.get())) break;
    // Ownership is given up only after the list has taken the entry; a refused one is still freed
    // here.
    e.release();
    ++at;
  }
  StoreEntries(target);
}

// Stores nothing itself. In the dialog the callback comes after the refresh, so it finds Total and
// the rows already renewed.
void TProvGrid::EntriesChanged() {
  if (InJournal()) {
    OwnerGrid->Refresh();
    return;
  }
  if (Op && Op->Entries) Op->Entries->Changed = true;
  Refresh();
  if (OnEntriesChanged) OnEntriesChanged();
}
