/*
 * Draws the integrity check's lists of faulty accounts, entries and groups, and repairs the rows
 * the user picks. RepairRows turns the block or current row into row numbers, and the grid's own
 * Repair asks how in a dialog, then hands those numbers to the accounting layer. The grids hold
 * the lists by reference, and a repair collects them again, so a row number or a pointer to an
 * item is good only until the next repair. Interrupted carries a failed collection from Repair to
 * CountLeft, which gives the check its result. Cells are read from the tables at painting time, so
 * rows whose record has gone show dashes.
 */
#include "accwindows/IntegrityGrids.h"

#include <algorithm>
#include <memory>
#include <string>

#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accwindows/IntegrityDialogs.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/TListNode.h"
#include "core/UiText.h"

using trw::UiText;

namespace {

// kGridBlocks lets the user choose several rows for one repair; the grid of a single group's
// entries passes the other flags without it.
constexpr uint16_t kGridOptions = kGridVLines | kGridHLines | kGridRowMode | kGridBlocks | kGridNoHeaderProbe;

// The tag packs the column width with the cell flags, as in 16 | kCellCentre. The chain is passed
// by reference because it starts as null and the first append has to set its head.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

std::string DateText(DayNum day) {
  PStr text;
  DayNumToText(day, text);
  return std::string(text.View());
}

}  // namespace

// Expects at least one side flagged, since the credit text is the fallback. For kind 0 a debit
// fault gives 18020, a credit fault 18021 and both 18022.
std::string ProvErrorState(const TProvErrorItem& item, int kind) {
  bool d = item.Flags & kItemDebit, c = item.Flags & kItemCredit;
  // A group account on one side is "an error in the debit" or "in the credit":
  // the account exists, so "no account" would mislead.
  if (kind == 1) return UiText(d && c ? 18025 : d ? 18023 : 18024);
  return UiText(d && c ? 18022 : d ? 18020 : 18021);
}

// The missing operation is tested first: with OperNumb at -1 there is no operation date to
// compare.
std::string ProvGroupComment(const TProvErrorGroup& group) {
  if (group.OperNumb == -1) return UiText(18033);
  return UiText(group.OpDate == group.Date ? 18032 : 18031);
}

//--- What both repair grids share

TRepairGrid::TRepairGrid(TUiObject* parent, uint16_t* leftPlace)
    : TCollectionGrid(parent, kGridOptions), LeftPlace(leftPlace) {}

// The cap comes before the narrowing to 16 bits: 70000 rows give 65534, where a bare cast would
// wrap to 4464.
uint16_t TRepairGrid::CountLeft() {
  return Interrupted ? kCountInterrupted : static_cast<uint16_t>(std::min<int32_t>(RowCount(), 0xFFFE));
}

// The result is in ascending order and lies inside the list; it is empty when the list is empty or
// the current row is outside it.
std::vector<int> TRepairGrid::ChosenRows(bool all) {
  std::vector<int> rows;
  int32_t count = RowCount();
  if (count == 0) return rows;
  RECT block;
  // The block is filled in only when GetBlockRect succeeds, so its fields are read below only
  // under useBlock.
  bool useBlock = !all && GetBlockRect(block);
  int32_t top = all ? 0 : useBlock ? block.top : CurrentRow;
  int32_t bottom = all ? count - 1 : useBlock ? block.bottom : CurrentRow;
  // Both ends are clamped: a block of rows 3 to 9 in a list of 8 gives rows 3 to 7.
  for (int32_t row = std::max(0, top); row <= std::min(bottom, count - 1); ++row) rows.push_back(row);
  return rows;
}

// Busy stops a second repair from starting while the first one's dialogs handle messages. Repair
// gets a list of rows that is not empty and may rely on rows[0].
void TRepairGrid::RepairRows(bool all) {
  if (Busy) return;
  std::vector<int> rows = ChosenRows(all);
  if (rows.empty()) return;
  // The grid can be destroyed while Repair runs its dialogs; the hold tells afterwards whether the
  // members may still be touched.
  TUiHold hold(this);
  Busy = true;
  if (Window) EnableWindow(Window, FALSE);
  bool done = Repair(rows);
  // This must precede the reset of Busy, which would otherwise write into a destroyed grid.
  if (!hold.Alive()) return;
  Busy = false;
  if (Window) EnableWindow(Window, TRUE);
  // The block marked rows of the old list; the same numbers may now stand for other errors.
  ClearBlock();
  Refresh();
  // The cursor stays on its row if it can: row 7 with 5 rows left becomes row 4, and an empty list
  // gives row 0.
  MoveTo(CurrentColumn, std::min(CurrentRow, std::max(0, RowCount() - 1)));
  if (Window) SetFocus(Window);
  // Kept last because it closes the dialog around this grid. A cancelled question leaves done
  // false and the dialog open.
  if (done && RowCount() == 0) CancelInDialog();
}

bool TRepairGrid::IsCommandEnabled(unsigned command) {
  if (command == CmdOpenRow) return !Busy && HasCurrentRow();
  return TCollectionGrid::IsCommandEnabled(command);
}

void TRepairGrid::DoCommand(uint16_t& command) {
  // The grid's default action repairs the chosen rows, as "Исправить" does.
  if (command == CmdOpenRow) {
    command = 0;
    RepairRows(false);
    return;
  }
  TCollectionGrid::DoCommand(command);
}

//--- Accounts

TScetErrorGrid::TScetErrorGrid(TUiObject* parent, TScetErrorLists& lists, TPlScetTable* chart,
                               TPlOstTable* balances, THozOpTable* ops, uint16_t* leftPlace)
    : TRepairGrid(parent, leftPlace), Lists(lists), Chart(chart), Balances(balances), Ops(ops) {}

// The pointer aims into the vector itself, so it must not be kept across a repair.
void* TScetErrorGrid::GetItem(int32_t, int32_t row, int32_t) {
  return row >= 0 && row < RowCount() ? &Lists.Shown[row] : nullptr;
}

// Header, dashes and data must add the same columns in the same order; the column of bad
// characters exists only for kind 1.
TTaggedStrNode* TScetErrorGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  bool bad = Lists.Kind == 1;
  if (row == kHeaderRow) {
    Add(chain, UiText(18000), 16 | kCellCentre);
    if (bad) Add(chain, "Символ"_ru, 9 | kCellCentre);
    Add(chain, UiText(18001), 50 | kCellCentre | kCellStretch);
    return chain;
  }
  if (row < 0 || row >= RowCount()) {
    Add(chain, "-", 16);
    if (bad) Add(chain, "", 9);
    Add(chain, "-", 50);
    return chain;
  }
  const TCodeErrorItem& item = Lists.Shown[row];
  // A missing chart, a missing account and a record of another type all end as a null a, and the
  // name is then a dash.
  std::unique_ptr<TDbRecord> account(Chart ? Chart->FindByKey(item.ScetId, 0) : nullptr);
  auto* a = dynamic_cast<TScetRec*>(account.get());
  Add(chain, std::string(item.Code.View()), 16);
  if (bad) Add(chain, BadCharsOf(item.Code), 9);
  // An account another workstation removed meanwhile shows no name.
  Add(chain, a ? std::string(a->Name.View()) : std::string("-"), 50);
  return chain;
}

// Turns the dialog's answer into an action, a replacement character and another code. True means
// the repair was run, even if the collection after it failed; that is told by Interrupted alone.
bool TScetErrorGrid::Repair(const std::vector<int>& rows) {
  TFixAction action = TFixAction::Repair;
  PStr other;
  char replacement = 'Z';
  const TCodeErrorItem& first = Lists.Shown[rows[0]];
  auto* ask = NewUiDialog<TScetFixDialog>(this, Lists.Kind, static_cast<int>(rows.size()), first.Code);
  bool asked = RunDialogTaking(ask, [&](TScetFixDialog* d) {
    if (d->Method == 2) action = TFixAction::Delete;
    // Taking another code remains a Repair, told apart by a filled other; a code left as it was
    // offered keeps other empty.
    if (d->Method == 1 && !(d->Code == first.Code)) other = d->Code;
    // The first character of a PStr is b[1]. An empty answer leaves the 'Z' set above.
    if (d->Replacement.Len()) replacement = static_cast<char>(d->Replacement.b[1]);
  });
  if (!asked) return false;
  Interrupted = RepairScetRows(Chart, Balances, Ops, Lists, rows, action, replacement, other) == kCountInterrupted;
  return true;
}

//--- Entries and groups

TProvErrorGrid::TProvErrorGrid(TUiObject* parent, TProvErrorLists& lists, TPlScetTable* chart, THozOpTable* ops,
                               uint16_t* leftPlace)
    : TRepairGrid(parent, leftPlace), Lists(lists), Chart(chart), Ops(ops) {}

// The type behind the pointer depends on the list's kind: a group for kind 3, an entry otherwise.
void* TProvErrorGrid::GetItem(int32_t, int32_t row, int32_t) {
  if (row < 0 || row >= RowCount()) return nullptr;
  return Lists.Kind == 3 ? static_cast<void*>(&Lists.Groups[row]) : static_cast<void*>(&Lists.Entries[row]);
}

TTaggedStrNode* TProvErrorGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (Lists.Kind == 3) {
    static const uint16_t kHeads[] = {18026, 18027, 18028, 18029, 18030};
    static const uint32_t kWidths[] = {10, 10, 10, 11, 25};
    if (row == kHeaderRow) {
      for (int c = 0; c < 5; ++c) Add(chain, UiText(kHeads[c]), kWidths[c] | kCellCentre | (c == 4 ? kCellStretch : 0));
      return chain;
    }
    if (row < 0 || row >= RowCount()) return nullptr;
    const TProvErrorGroup& g = Lists.Groups[row];
    bool op = g.OperNumb != -1;
    // OpPosition counts from zero, so position 0 is shown as 1.
    Add(chain, op ? std::to_string(g.OpPosition + 1) : "-", 10 | kCellRight);
    Add(chain, op ? DateText(g.OpDate) : "-", 10 | kCellCentre);
    Add(chain, DateText(g.Date), 10 | kCellCentre);
    Add(chain, std::to_string(g.Count), 11 | kCellRight);
    Add(chain, ProvGroupComment(g), 25);
    return chain;
  }
  uint32_t stateWidth = Lists.Kind == 0 ? 21 : 16;
  if (row == kHeaderRow) {
    Add(chain, UiText(18017), 16 | kCellCentre);
    Add(chain, UiText(18018), 16 | kCellCentre);
    Add(chain, UiText(18019), stateWidth | kCellCentre | kCellStretch);
    return chain;
  }
  // A row outside the list gives a null item and so a null entry, which shares the dashes below
  // with deleted entries.
  const TProvErrorItem* item = row >= 0 && row < RowCount() ? &Lists.Entries[row] : nullptr;
  // An entry another workstation deleted since the check is no longer there
  // to repair. Painting trusts the cursors; a repair reads afresh.
  std::unique_ptr<TProvRec> entry(item ? ReadErrorEntry(Ops, item->ProvId, false) : nullptr);
  if (!entry) {
    for (uint32_t width : {16u, 16u, stateWidth}) Add(chain, "-", width);
    return chain;
  }
  Add(chain, std::string(item->Debit.View()), 16 | ((item->Flags & kItemDebit) ? kCellWarning : 0));
  Add(chain, std::string(item->Credit.View()), 16 | ((item->Flags & kItemCredit) ? kCellWarning : 0));
  Add(chain, ProvErrorState(*item, Lists.Kind), stateWidth);
  return chain;
}

std::vector<int> TProvErrorGrid::RowsStillThere(const std::vector<int>& rows) {
  std::vector<int> kept;
  for (int row : rows) {
    std::unique_ptr<TProvRec> entry(ReadErrorEntry(Ops, Lists.Entries[row].ProvId));
    if (entry) kept.push_back(row);
  }
  if (kept.size() != rows.size()) ShowInfoBox(this, UiText(11025));
  return kept;
}

// The dialog gets a group's row only when one group is chosen, else -1. Whether aligning is
// offered depends on the first chosen group having an operation.
bool TProvErrorGrid::RepairGroups(const std::vector<int>& rows) {
  const TProvErrorGroup& first = Lists.Groups[rows[0]];
  int groupAction = 0;
  auto* ask = NewUiDialog<TProvGroupFixDialog>(this, Lists, rows.size() == 1 ? rows[0] : -1, first.OperNumb != -1, Ops);
  if (!RunDialogTaking(ask, [&](TProvGroupFixDialog* d) { groupAction = d->GroupAction(); })) return false;
  Interrupted = RepairProvRows(Chart, Ops, Lists, rows, groupAction, TFixAction::Replace, nullptr, nullptr) ==
                kCountInterrupted;
  return true;
}

// Entries are checked against the table before the question, so the count and codes the dialog
// shows belong to entries that still exist.
bool TProvErrorGrid::Repair(const std::vector<int>& rows) {
  if (Lists.Kind == 3) return RepairGroups(rows);
  std::vector<int> chosen = RowsStillThere(rows);
  if (chosen.empty()) return false;
  // The codes offered are those of the first entry as stored now.
  TProvErrorItem first = Lists.Entries[chosen[0]];
  if (std::unique_ptr<TProvRec> stored{ReadErrorEntry(Ops, first.ProvId)}) {
    first.Debit = stored->Debit;
    first.Credit = stored->Credit;
  }
  TFixAction action = TFixAction::Delete;
  PStr from[2], to[2];
  auto* ask = NewUiDialog<TProvFixDialog>(this, Lists.Kind, static_cast<int>(chosen.size()), first);
  bool asked = RunDialogTaking(ask, [&](TProvFixDialog* d) {
    // The same number means different things by kind: 1 is replace for kind 0 but delete for kind
    // 1.
    if (Lists.Kind == 0)
      action = d->Action == 0 ? TFixAction::Create : d->Action == 1 ? TFixAction::Replace : TFixAction::Delete;
    else
      action = d->Action == 0 ? TFixAction::Replace : TFixAction::Delete;
    for (int i = 0; i < 2; ++i) {
      from[i] = d->From[i];
      to[i] = d->To[i];
    }
  });
  if (!asked) return false;
  uint16_t left = 0;
  if (action != TFixAction::Replace) {
    left = RepairProvRows(Chart, Ops, Lists, chosen, 0, action, nullptr, nullptr);
  } else if (chosen.size() == 1) {
    // One entry: each side that changed, the entry found again by its key
    // after the collection that follows each repair.
    bool any = false;
    // Debit and credit are separate repairs: if only the credit code was changed, side 0 is
    // skipped and one repair runs. An emptied field is skipped too.
    for (int side = 0; side < 2; ++side) {
      if (from[side] == to[side] || to[side].Len() == 0) continue;
      // Looked up anew for each side, because the repair of the debit may have moved the entry to
      // another row.
      std::vector<int> one;
      for (size_t i = 0; i < Lists.Entries.size(); ++i)
        if (Lists.Entries[i].ProvId == first.ProvId) one.push_back(static_cast<int>(i));
      // The entry is no longer listed, so there is no row to pass on.
      if (one.empty()) break;
      left = RepairProvRows(Chart, Ops, Lists, one, 0, action, from[side], to[side]);
      any = true;
    }
    // Nothing was repaired, so the present count stands in for a result and Interrupted ends up
    // false.
    if (!any) left = ProvRowCount(Lists);
  } else {
    // With several entries the dialog gives one pair of codes, old and new, in element 0; element
    // 1 is not used.
    left = RepairProvRows(Chart, Ops, Lists, chosen, 0, action, from[0], to[0]);
  }
  Interrupted = left == kCountInterrupted;
  return true;
}

//--- The entries of one group

TProvGroupGrid::TProvGroupGrid(TUiObject* parent, const TProvErrorLists& lists, int group, THozOpTable* ops)
    : TCollectionGrid(parent, kGridVLines | kGridHLines | kGridRowMode | kGridNoHeaderProbe),
      Lists(lists),
      Group(group),
      Ops(ops) {}

// A group is a run of Count entries starting at First. The run is cut to what the list holds:
// First 10 and Count 5 with 12 entries give 2 rows. A Group of -1 gives none.
int32_t TProvGroupGrid::RowCount() {
  if (Group < 0 || Group >= static_cast<int>(Lists.Groups.size())) return 0;
  const TProvErrorGroup& g = Lists.Groups[Group];
  int32_t available = static_cast<int32_t>(Lists.Entries.size()) - g.First;
  return std::max(0, std::min(g.Count, available));
}

TTaggedStrNode* TProvGroupGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    Add(chain, UiText(14002), 15 | kCellCentre);
    Add(chain, UiText(14003), 15 | kCellCentre);
    Add(chain, UiText(14228), 21 | kCellCentre | kCellStretch);
    return chain;
  }
  if (row < 0 || row >= RowCount()) return nullptr;
  // RowCount has bounded row, so First + row stays inside Entries. The codes and the sum come from
  // the stored entry, not from the list's copy.
  std::unique_ptr<TProvRec> entry(
      ReadErrorEntry(Ops, Lists.Entries[Lists.Groups[Group].First + row].ProvId, false));
  if (!entry) {
    for (uint32_t width : {15u, 15u, 21u}) Add(chain, "-", width);
    return chain;
  }
  PStr sum;
  FormatKopecks(sum, entry->Sum);
  Add(chain, std::string(entry->Debit.View()), 15);
  Add(chain, std::string(entry->Credit.View()), 15);
  Add(chain, std::string(sum.View()), 21 | kCellRight | (entry->Sum < 0 ? kCellWarning : 0));
  return chain;
}
