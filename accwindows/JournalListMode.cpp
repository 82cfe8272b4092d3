// The journal's list mode: the rows are the entries of all operations, read by
// one query over the entries joined with the operations (or with the filter's
// result), each row showing its entry and, on the first entry of an
// operation, the operation itself.
#include <algorithm>
#include <memory>
#include <string>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvGrid.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "database/Users.h"

using trw::UiText;

namespace {

// Numbers of the texts from which OpenListQuery assembles its query.
constexpr uint16_t kSqlListSelect = 16730;
constexpr uint16_t kSqlListFrom = 16731;
constexpr uint16_t kSqlListSortFirst = 16732;  // columns 2 to 5: content, debit, credit, sum
constexpr uint16_t kSqlListOrder = 16736;
constexpr int32_t kSumColumn = 5;

void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

std::string OwnText(uint16_t id) {
  PStr t;
  LoadOwnText(id, t);
  return std::string(t.View());
}

std::string Money(Kopecks k) {
  PStr t;
  FormatKopecks(t, k);
  return std::string(t.View());
}

// The entry returned belongs to the operation and lives as long as it does. The index is
// meaningful only when an entry is found; after a failed search it is the number of entries.
TProvRec* EntryById(THozOpRec* op, int32_t id, int32_t& index) {
  for (index = 0; op && op->Entries && index < op->Entries->Count; ++index)
    if (op->Entries->Entry(index)->Id == id) return op->Entries->Entry(index);
  return nullptr;
}

}  // namespace

// On false OpenData leaves list mode, and the journal shows operations instead.
bool THozOpGrid::OpenListQuery() {
  // Reopening drops the operation kept by ListOperation, so the rows are built from fresh data.
  listOp_.reset();
  std::string entries, operations;
  if (!HozOpDb || !HozOpDb->Provs || !GetTableName(HozOpDb->Provs, entries)) return false;
  if (IsFilterActive(HozOpDb)) {
    // Filtered record by record there is no result table to join: the whole
    // journal must not pass for the filtered one.
    FilterResultName(HozOpDb, operations);
    if (operations.empty()) return false;
  } else if (!GetTableName(HozOpDb, operations)) {
    return false;
  }
  std::string sort;
  // Each of columns 2 to 5 has its own text: column 3 gives 16732 + 3 - 2 = 16733. Other columns
  // leave the fixed order alone.
  if (SortColumn >= 2 && SortColumn <= kSumColumn) sort = OwnText(uint16_t(kSqlListSortFirst + SortColumn - 2));
  std::string sql = OwnText(kSqlListSelect);
  // The sort text goes both into the selected columns and to the front of the order. DESC applies
  // to it alone, and entries with equal values fall back to the fixed order.
  if (!sort.empty()) sql += "," + sort;
  sql += " " + FormatOwnText(kSqlListFrom, entries.c_str(), operations.c_str()) + " ";
  if (!sort.empty()) sql += sort + (SortDescending ? " DESC " : "") + ",";
  sql += OwnText(kSqlListOrder);
  return OpenSecondQuery(HozOpDb, sql.c_str());
}

bool THozOpGrid::ListRowAt(int32_t row, TListRow& r) {
  // Cleared first, so a failed call does not leave the numbers of a former row.
  r = TListRow();
  if (!ListMode || !HozOpDb || row < 0 || row >= RowCount()) return false;
  return SecondViewIntField(HozOpDb, row, "OPER_NUMB", r.opId) && SecondViewIntField(HozOpDb, row, "PROVID", r.entryId);
}

// Neighbouring rows mostly belong to one operation: it is read once.
THozOpRec* THozOpGrid::ListOperation(int32_t id) {
  // The operation stays owned by the grid. A call with another id frees it, so callers must not
  // keep the pointer or delete it.
  if (listOp_ && listOp_->Id == id) return listOp_.get();
  listOp_.reset();
  if (!HozOpDb || id < 0) return nullptr;
  TDbRecord* record = HozOpDb->FindByKey(id, 0);
  // A missing record and one of another type both end as null here; deleting a null pointer does
  // nothing.
  auto op = dynamic_cast<THozOpRec*>(record);
  if (!op) {
    delete record;
    return nullptr;
  }
  listOp_.reset(op);
  return op;
}

// op can be set although the result is null, when the operation no longer has the entry. index is
// not written if no operation is read, so callers start it at 0.
TProvRec* THozOpGrid::ListEntryAt(int32_t row, THozOpRec*& op, int32_t& index) {
  TListRow r;
  op = ListRowAt(row, r) ? ListOperation(r.opId) : nullptr;
  return op ? EntryById(op, r.entryId, index) : nullptr;
}

int32_t THozOpGrid::OperationIdAt(int32_t row) {
  if (!ListMode) return GetRowRecordId(row);
  TListRow r;
  return ListRowAt(row, r) ? r.opId : -1;
}

// Just the first entry's row stands for its operation, the row on which its own cells are shown.
bool THozOpGrid::IsOperationRow(int32_t row) {
  if (!ListMode) return true;
  THozOpRec* op = nullptr;
  int32_t index = 0;
  return ListEntryAt(row, op, index) && index == 0;
}

// These three columns come between the content and the optional columns; ListRowCells must add its
// cells in the same order.
void THozOpGrid::ListHeaderCells(TTaggedStrNode*& chain) {
  Add(chain, UiText(14002), uint32_t(AccountWidth) | kCellPixels | kCellCentre);
  Add(chain, UiText(14003), uint32_t(AccountWidth) | kCellPixels | kCellCentre);
  Add(chain, UiText(14228), uint32_t(SumWidth) | kCellPixels | kCellCentre);
}

TTaggedStrNode* THozOpGrid::ListRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  THozOpRec* op = nullptr;
  int32_t index = 0;
  TProvRec* e = ListEntryAt(row, op, index);
  if (!e) {
    Add(chain, "X", kCellWarning);
    // Together with the "X" this fills six fixed columns and the optional ones: with the UUID
    // column alone, 1 + 6 = 7 cells.
    for (int i = 0; i < 5 + UuidColumn + ExtraColumn; ++i) Add(chain, std::string(), kCellWarning);
    return chain;
  }
  uint32_t opColour = 0;
  if ((op->OpFlags & 1) || op->State == 'A') opColour = kCellEmphasised;
  bool usable = CanAccessWorkPlace(op->WorkPlace, 1);
  // Grey is set last and wins over emphasis when the user may not use the work place.
  if (!usable) opColour = kCellGrey;
  // The entry's cells have their own colour: a switched-off entry is emphasised even if its
  // operation is not.
  uint32_t colour = usable ? (IsProvSwitchedOff(e) ? kCellEmphasised : 0) : kCellGrey;
  // The operation shows on its first entry; sorted by a later column on every row.
  bool opCells = index == 0 || SortColumn > 1;
  if (opCells) {
    PStr text, document, content;
    // The number is the operation's place in the operations view, plus 1, and not the row of this
    // list.
    NumberWorkPlaceCellText(FindRowOfRecordId(op->Id) + 1, op->WorkPlace, text);
    Add(chain, std::string(text.View()), opColour);
    GetDocumentText(op, document);
    DateDocCellText(op->Date, document.b, text);
    Add(chain, std::string(text.View()), opColour);
    PStrFromHeap(op->Content, content);
    Add(chain, std::string(content.View()), opColour);
  } else {
    for (int i = 0; i < 3; ++i) Add(chain, std::string(), opColour);
  }
  // The looked-up accounts are owned here and freed on return; either may be null for a code not
  // in the chart.
  std::unique_ptr<TScetRec> debit(FindScetIfAny(e->Debit.b)), credit(FindScetIfAny(e->Credit.b));
  Add(chain, std::string(e->Debit.View()), EntryCodeColour(debit.get(), colour));
  Add(chain, std::string(e->Credit.View()), EntryCodeColour(credit.get(), colour));
  PStr unit;
  // The quantity form is used when EntryQtyUnit finds a unit from the two accounts, otherwise the
  // sum alone.
  TTaggedStrNode* sum = EntryQtyUnit(debit.get(), credit.get(), unit)
                            ? SumQtyPriceCell(unit.b, 0, nullptr, e->Qty, e->Sum)
                            : SumCell(0, nullptr, e->Sum);
  if (sum) {
    // The cell comes with a tag of its own, which GridTagOf combines with the row's colour.
    sum->Tag = int32_t(GridTagOf(sum, colour));
    ListAppend(chain, sum);
  } else {
    Add(chain, Money(e->Sum), colour | kCellRight);
  }
  if (UuidColumn) {
    PStr uuid;
    // Unlike the operation's other cells, the UUID stays on the first entry under any sorting.
    if (index == 0 && op->Uuid) GetHozOpUuidText(op, uuid);
    Add(chain, std::string(uuid.View()), colour);
  }
  if (ExtraColumn) Add(chain, IsProvSwitchedOff(e) ? UiText(14924) : std::string(), colour);
  return chain;
}

int32_t THozOpGrid::GetColumnKind(int32_t column) {
  return ListMode && column >= kSumColumn ? 1 : TLevelCollectionGrid::GetColumnKind(column);
}

int32_t THozOpGrid::GetCellNumbers(int32_t column, int32_t row, long double values[2]) {
  if (!ListMode) return TLevelCollectionGrid::GetCellNumbers(column, row, values);
  if (column != kSumColumn) return 0;
  THozOpRec* op = nullptr;
  int32_t index = 0;
  TProvRec* e = ListEntryAt(row, op, index);
  if (!e) return 0;
  // Kopecks to the main unit: 12345 gives 123.45. The result is the number of values filled, so
  // values[1] is left untouched.
  values[0] = static_cast<long double>(e->Sum) / 100;
  return 1;
}

// The account's name over a debit or credit cell.
void THozOpGrid::GetCellHint(int32_t row, int32_t column, PStr& text, int32_t line) {
  // Cleared first, so each early return means no hint.
  text = PStr();
  if (!ListMode || (column != 3 && column != 4)) return;
  THozOpRec* op = nullptr;
  int32_t index = 0;
  TProvRec* e = ListEntryAt(row, op, index);
  if (!e) return;
  std::unique_ptr<TScetRec> account(FindScetIfAny(column == 3 ? e->Debit.b : e->Credit.b));
  if (account) text = account->Name;
}

// The entry's account code: the new code must be in the chart and have no
// subaccounts. The operation is read again under its edit lock and stored
// through the checks of every store.
bool THozOpGrid::ReplaceInEntryAccount(const PStr& text, const PStr& replacement, bool ignoreCase) {
  TListRow r;
  if (!ListRowAt(CurrentRow, r)) return false;
  // A separate copy is changed, not the one the rows are drawn from; a refused code leaves the
  // shown data as it was.
  std::unique_ptr<THozOpRec> op(ReReadHozOpLocked(this, r.opId));
  if (!op) return false;
  int32_t index = 0;
  TProvRec* e = EntryById(op.get(), r.entryId, index);
  if (!e) return false;
  // A reference into the operation read above. It is assigned after the checks have passed, and
  // StoreHozOp then writes the whole operation.
  PStr& code = SearchColumn == 3 ? e->Debit : e->Credit;
  std::string out;
  if (!ReplaceAllIn(std::string(code.View()), text.View(), replacement.View(), ignoreCase, out))
    return true;  // nothing here: go on
  // Shortened before the lookup, so the code that is checked is the code that gets stored.
  PStr changed(out.substr(0, kProvCodeMax));
  std::unique_ptr<TScetRec> account(FindScetIfAny(changed.b));
  if (!account) {
    ShowScetNotFound(this, changed.b);
    return false;
  }
  if (account->HasChildren()) {
    PStr pattern, message;
    PStrFromResId(14254, pattern);
    FormatPStr1(pattern.b, changed.b, message);
    ShowErrorBox(this, message.View());
    return false;
  }
  PStr stored;
  // Takes the chart's stored form of the code, or the typed one if there is none to get.
  if (!GetStoredScetCode(changed.b, stored)) stored = changed;
  code = stored;
  return StoreHozOp(this, op.get(), op->Date, false);
}
