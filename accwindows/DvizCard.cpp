/*
 * Shows the journal entries of one account as a grid whose rows are computed afresh on each load
 * and held in memory. OpenDviz turns the codes and period into parameters and a title, TDvizFrame
 * passes the parameters to its grid, and the grid's OpenData runs Load, whose turnover walk calls
 * back TakeEntry for the entries. GetRowCells draws from the stored rows and totals and reads the
 * operation records only for the text columns. Changes are made to operations, never to the stored
 * rows, so a successful one is followed by Refresh.
 */
#include "accwindows/DvizCard.h"

#include <algorithm>
#include <set>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/LockDate.h"
#include "accounting/PlScet.h"
#include "accounting/THozOpFilter.h"
#include "accounting/Turnovers.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/HozOpDialog.h"
#include "accwindows/HozOpFilter.h"
#include "accwindows/HozOpInRow.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ReportOpeners.h"
#include "accwindows/ReportSettings.h"
#include "blankwin/AppHooks.h"
#include "core/AcctCode.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "tables/CellEditors.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiApp.h"

using trw::UiText;

namespace {

// Recalculate is dropped when NoAutoRecalc is set and sends pending notices out before refreshing;
// recount does neither, and is the command OpenData posts to its own window.
constexpr unsigned kCmdRecalculate = 50010, kCmdRecount = 50011;

void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

std::string Money(Kopecks k) {
  if (k == 0) return {};
  PStr t;
  FormatKopecks(t, k);
  return std::string(t.View());
}

uint32_t MoneyTag(Kopecks k, uint32_t extra = 0) { return kCellRight | extra | (k < 0 ? kCellWarning : 0); }

std::string DateText(DayNum d) {
  PStr t;
  DayNumToText(d, t);
  return std::string(t.View());
}

bool Visit(void* context, const TVisitRecord& visit) { return static_cast<TDvizGrid*>(context)->TakeEntry(visit); }

std::string gLastAccount;  // the account the menu command used last in this run

std::string TextOf(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// The editors of the number and date columns look as fixed as their cells.
class TDvizEditController : public THozOpEditController {
 public:
  using THozOpEditController::THozOpEditController;
  void EditorCreated() override {
    // Below 2 are the two columns GetFixedColumnCount reports as fixed; the cast leaves editors of
    // another class as they are.
    if (ColumnField < 2)
      if (auto editor = dynamic_cast<TCellEditorWindow*>(Editor)) editor->SetBackColor(GetSysColor(COLOR_BTNFACE));
  }
};

}  // namespace

TDvizGrid::TDvizGrid(TUiObject* parent, const TDvizParams& params)
    : TDdeTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode | kGridBlocks), Params(params) {
  HelpContext = 603;
  // With a correspondent set, some entries are left out, and a balance that counts them too would
  // not follow from the rows shown.
  ShowBalance = Params.CorrCode.empty();
  CanAdd = IniReadBool(AppIniPath(), "DvSred", "Add", false);
  CanDelete = IniReadBool(AppIniPath(), "DvSred", "Delete", false);
  ShowContents = ReportNamesMode();
}

TDvizGrid::~TDvizGrid() = default;

// A card that set the automatic filter for its account clears it as it goes.
void TDvizGrid::Destruct() {
  // Runs before the base clean-up, and resets before notifying, so whoever receives the notice
  // finds the filter already cleared.
  if (Params.OwnFilter && HozOpFilter) {
    ResetHozOpFilter(*HozOpFilter);
    NotifyReportFilterReset();
  }
  TDdeTableGrid::Destruct();
}

bool TDvizGrid::GetSettingsSection(PStr& section) {
  section = PStr("DvizTable");
  return true;
}

// Active and off-balance accounts show the debit balance, passive ones the
// credit balance, active-passive and off-balance ones both.
bool TDvizGrid::BalanceSideDebit() const { return AccountSide != 2; }
bool TDvizGrid::BalanceSideCredit() const { return AccountSide != 1; }

bool TDvizGrid::OpenData() {
  // A refresh can arrive while Load is filling Rows; starting over there would clear them under
  // the running walk, so the call only leaves a mark and reports success. However many arrive, a
  // single kCmdRecount is posted once loading_ is down, to be handled from the message queue after
  // this call. Without a window the mark is just dropped.
  if (loading_) {
    refreshAsked_ = true;
    return true;
  }
  loading_ = true;
  bool ok = Load();
  loading_ = false;
  if (refreshAsked_ && Window) PostMessageA(Window, WM_COMMAND, kCmdRecount, 0);
  refreshAsked_ = false;
  return ok;
}

bool TDvizGrid::Load() {
  Rows.clear();
  Totals = TBalanceRec{};
  runningDebit_ = runningCredit_ = 0;
  runningDebitQty_ = runningCreditQty_ = 0;
  // Journal positions start at 0, so -1 keeps the first entry from passing for a continuation.
  lastPosition_ = -1;
  Filtered = HozOpFilter && HozOpFilter->IsOn();
  Account.reset(FindScet(PStr(Params.Code).b));
  if (!Account) return false;
  IsGroup = Account->HasChildren();
  AccountSide = Account->Flags & sfSideMask;
  ShowQty = IsQtyScet(Account.get()) && !(ReportFlags() & rfSumOnly);
  Unit = ShowQty ? Account->Unit : PStr();
  corrWidth_ = int32_t(UiText(14483).size());
  // The opening row writes this label, a space and the start date into a correspondent column,
  // hence the extra 11.
  if (ShowBalance) corrWidth_ = std::max(corrWidth_, int32_t(UiText(14476).size()) + 11);
  contentWidth_ = int32_t(UiText(14515).size());
  // The balances are the computation's, for a group as for a leaf: the walk
  // computes, and after each entry the account's totals are read as they stand.
  TTurnoverVisitor visitor;
  visitor.Callback = Visit;
  visitor.Context = this;
  visitor.Mask = Account->Code;
  // The order matters, as CollectScetTotals reads what CalcTurnovers has just computed. If either
  // fails, the rows gathered so far go together with their sums, and the card is left with an
  // opening and a total row without amounts instead of part of a period.
  if (!CalcTurnovers(Params.PeriodStart, Params.PeriodEnd, kCalcCompute, &visitor, nullptr, nullptr) ||
      !CollectScetTotals(Account.get(), Totals, 0)) {
    Rows.clear();
    Totals = TBalanceRec{};
    runningDebit_ = runningCredit_ = 0;
    runningDebitQty_ = runningCreditQty_ = 0;
  }
  // The turnovers are the card's own rows.
  Totals.Debit = runningDebit_;
  Totals.Credit = runningCredit_;
  Totals.DebitQty = runningDebitQty_;
  Totals.CreditQty = runningCreditQty_;
  return TDdeTableGrid::OpenData();
}

bool TDvizGrid::TakeEntry(const TVisitRecord& visit) {
  // Entries passed over return true just like those kept; false is returned only when the balances
  // cannot be read.
  if (!visit.Operation || !visit.Debit || !visit.Credit) return true;
  // Both sides are tested because the correspondent may stand on either one.
  if (!Params.CorrCode.empty()) {
    PStr corr(Params.CorrCode);
    if (!AcctCodeInMask(visit.Debit->Code, corr) && !AcctCodeInMask(visit.Credit->Code, corr)) return true;
  }
  TDvizRow row;
  row.OperationId = visit.Operation->Id;
  row.Position = visit.Position;
  // The comparison is with the last entry kept, not the last one visited. If the filter drops an
  // operation's first entry, its next one still counts as the first row and shows the number, date
  // and content.
  row.SameOperation = visit.Position == lastPosition_;
  lastPosition_ = visit.Position;
  const double qty = ShowQty ? visit.Qty : 0;
  // Bit 1 marks a match on the debit side, bit 2 on the credit side, and both can be set: in the
  // card of 50, a transfer of 100 from 50.1 to 50.2 adds 100 to each turnover. The group branch
  // below then replaces the single correspondent with the debit and credit codes.
  if (visit.SideMatch & 1) {
    row.Debit = visit.Sum;
    row.DebitQty = qty;
    row.CorrCode = std::string(visit.Credit->Code.View());
    runningDebit_ += visit.Sum;
    runningDebitQty_ += qty;
  }
  if (visit.SideMatch & 2) {
    row.Credit = visit.Sum;
    row.CreditQty = qty;
    row.CorrCode = std::string(visit.Debit->Code.View());
    runningCredit_ += visit.Sum;
    runningCreditQty_ += qty;
  }
  if (IsGroup) {
    row.CorrCode = std::string(visit.Debit->Code.View());
    row.SecondCode = std::string(visit.Credit->Code.View());
  }
  if (ShowBalance) {
    TBalanceRec b;
    if (!CollectScetTotals(Account.get(), b, 0)) return false;
    row.BalanceDebit = b.CloseDebit;
    row.BalanceCredit = b.CloseCredit;
    row.BalanceDebitQty = ShowQty ? b.CloseDebitQty : 0;
    row.BalanceCreditQty = ShowQty ? b.CloseCreditQty : 0;
  }
  corrWidth_ = std::max({corrWidth_, int32_t(row.CorrCode.size()), int32_t(row.SecondCode.size())});
  // Content starts with its length byte, so the width is known without copying the text. Repeated
  // rows leave the column blank and need no measuring.
  if (ShowContents && !row.SameOperation && visit.Operation->Content)
    contentWidth_ = std::max(contentWidth_, int32_t(visit.Operation->Content[0]));
  Rows.push_back(std::move(row));
  return true;
}

const TDvizRow* TDvizGrid::EntryRow(int32_t row) const {
  // Row 0 is the opening row, entries start at 1 and the total comes last: three entries fill rows
  // 1 to 3 of 5, with the total in row 4. The pointer goes into Rows and lasts only until the next
  // load.
  return row >= 1 && row <= int32_t(Rows.size()) ? &Rows[size_t(row - 1)] : nullptr;
}

int32_t TDvizGrid::OperationToEdit(int32_t row) const {
  const TDvizRow* r = EntryRow(row);
  return r && !r->SameOperation ? r->OperationId : -1;
}

int32_t TDvizGrid::GetColumnKind(int32_t column) { return column >= FirstMoneyColumn() ? 1 : 0; }

void* TDvizGrid::GetItem(int32_t, int32_t row, int32_t) {
  const TDvizRow* r = EntryRow(row);
  return r && HozOpDb ? HozOpDb->FindByKey(r->OperationId, 0) : nullptr;
}

void TDvizGrid::AddValues(TTaggedStrNode*& chain, Kopecks sum, double qty, uint32_t extra) {
  // The quantity cell is added even when blank, since leaving it out would shift the sum into the
  // wrong column. A zero sum with a quantity still gets a full cell.
  if (ShowQty) {
    if (sum == 0 && qty == 0) Add(chain, "", 0);
    else ListAppend(chain, QtyPriceCell(Unit.b, int32_t(extra), nullptr, qty, sum));
  }
  Add(chain, Money(sum), MoneyTag(sum, extra));
}

// Each kind of row must yield the same number of cells in the same order as the header. For a
// single account with side 1, with contents and balance but no quantities, that is 3 leading
// cells, 1 correspondent, 2 turnovers and 1 balance, 7 in all. A new column has to be added to the
// header, opening, total and entry branches, and to FirstMoneyColumn if it comes before the
// amounts.
TTaggedStrNode* TDvizGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  const uint32_t money = 14;
  if (row == kHeaderRow) {
    // Headers end on their last line: with quantities a third line names the value.
    const std::string top = ShowQty ? "\r\r" : "\r";
    auto group = [&](uint16_t over, uint16_t side) {
      std::string head = UiText(over) + "\r" + UiText(side);
      if (ShowQty) Add(chain, head + "\r" + UiText(14478), 14 | kCellCentre);
      Add(chain, ShowQty ? head + "\r" + UiText(14228) : head, money | kCellCentre);
    };
    Add(chain, top + UiText(14219), 7 | kCellCentre);
    Add(chain, top + UiText(14220), 10 | kCellCentre);
    if (ShowContents == 1) Add(chain, top + UiText(14515), 20 | kCellCentre | kCellStretch);
    if (ShowContents == 2) Add(chain, top + UiText(14515), uint32_t(contentWidth_) | kCellCentre);
    if (IsGroup) {
      Add(chain, top + UiText(14002), uint32_t(corrWidth_) | kCellCentre);
      Add(chain, top + UiText(14003), uint32_t(corrWidth_) | kCellCentre);
    } else {
      Add(chain, top + UiText(14483), uint32_t(corrWidth_) | kCellCentre);
    }
    group(14475, 14002);
    group(14475, 14003);
    if (ShowBalance && BalanceSideDebit()) group(14481, 14002);
    if (ShowBalance && BalanceSideCredit()) group(14481, 14003);
    return chain;
  }
  const int corrColumns = IsGroup ? 2 : 1;
  const int leading = 2 + (ShowContents ? 1 : 0);
  auto empty = [&](int n) {
    for (int i = 0; i < n; ++i) Add(chain, "", 0);
  };
  auto balanceCells = [&](Kopecks debit, Kopecks credit, double debitQty, double creditQty, uint32_t extra) {
    if (!ShowBalance) return;
    if (BalanceSideDebit()) AddValues(chain, debit, debitQty, extra);
    if (BalanceSideCredit()) AddValues(chain, credit, creditQty, extra);
  };
  const int valueColumns = ShowQty ? 2 : 1;
  if (row == 0) {
    empty(leading);
    for (int i = 0; i < corrColumns; ++i)
      Add(chain, i == corrColumns - 1 && ShowBalance ? UiText(14476) + " " + DateText(Params.PeriodStart) : "",
          kCellRight);
    empty(2 * valueColumns);
    balanceCells(Totals.OpenDebit, Totals.OpenCredit, Totals.OpenDebitQty, Totals.OpenCreditQty, kCellEmphasised);
    return chain;
  }
  if (row == RowCount() - 1) {
    Add(chain, "", 0);
    Add(chain, UiText(14225), kCellRight | kCellEmphasised);
    // Two cells are already written, so with contents and a single correspondent column 3 - 2 + 1
    // = 2 blanks remain before the sums.
    empty(leading - 2 + corrColumns);
    AddValues(chain, Totals.Debit, Totals.DebitQty, kCellEmphasised);
    AddValues(chain, Totals.Credit, Totals.CreditQty, kCellEmphasised);
    balanceCells(Totals.CloseDebit, Totals.CloseCredit, Totals.CloseDebitQty, Totals.CloseCreditQty, kCellEmphasised);
    return chain;
  }
  const TDvizRow* r = EntryRow(row);
  if (!r) return nullptr;
  if (r->SameOperation) {
    empty(leading);
  } else {
    // The operation may no longer be readable; the row then still shows its number, which comes
    // from the stored position, counted from 1 on screen.
    std::unique_ptr<TDbRecord> record(HozOpDb ? HozOpDb->FindByKey(r->OperationId, kReadNoEntries) : nullptr);
    auto op = dynamic_cast<THozOpRec*>(record.get());
    PStr text;
    NumberWorkPlaceCellText(r->Position + 1, op ? op->WorkPlace : 0, text);
    Add(chain, std::string(text.View()), kCellCentre);
    PStr document;
    if (op) GetDocumentText(op, document);
    DateDocCellText(op ? op->Date : 0, document.b, text);
    Add(chain, std::string(text.View()), kCellCentre);
    if (ShowContents) {
      PStr content;
      if (op) PStrFromHeap(op->Content, content);
      Add(chain, std::string(content.View()), 0);
    }
  }
  auto codeTag = [](const std::string& code) {
    std::unique_ptr<TScetRec> a(FindScetIfAny(PStr(code).b));
    return a && (a->Flags & sfAnalytic) ? kCellGreen : 0u;
  };
  Add(chain, r->CorrCode, codeTag(r->CorrCode));
  if (IsGroup) Add(chain, r->SecondCode, codeTag(r->SecondCode));
  AddValues(chain, r->Debit, r->DebitQty, 0);
  AddValues(chain, r->Credit, r->CreditQty, 0);
  balanceCells(r->BalanceDebit, r->BalanceCredit, r->BalanceDebitQty, r->BalanceCreditQty, 0);
  return chain;
}

std::string TDvizGrid::DragText(int32_t column, int32_t row) {
  const TDvizRow* r = EntryRow(row);
  if (!r) return {};
  // The same sum as leading in GetRowCells: 3 with the content column, 2 without it.
  const int32_t corr = 2 + (ShowContents ? 1 : 0);
  if (column == corr || (IsGroup && column == corr + 1)) {
    std::unique_ptr<TScetRec> a(FindScetIfAny(PStr(column == corr ? r->CorrCode : r->SecondCode).b));
    return a ? std::string(a->Name.View()) : std::string();
  }
  std::unique_ptr<THozOpRec> op(
      static_cast<THozOpRec*>(HozOpDb ? HozOpDb->FindByKey(r->OperationId, kReadNoEntries) : nullptr));
  PStr line;
  if (op) HozOpCommentLine(op.get(), 0, line);
  return std::string(line.View());
}

void TDvizGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  const TDvizRow* r = EntryRow(CurrentRow);
  // The grid row equals the entry's number because the opening row takes 0; on the opening and
  // total rows a dash stands instead.
  Add(chain, r ? std::to_string(CurrentRow) + "/" + std::to_string(Rows.size()) : "-", 0);
  if (Filtered) Add(chain, UiText(14241), 0);
  PStr period;
  PeriodText(Params.PeriodStart, Params.PeriodEnd, period);
  Add(chain, std::string(period.View()), kCellRight);
  if (r) {
    std::unique_ptr<THozOpRec> op(static_cast<THozOpRec*>(HozOpDb ? HozOpDb->FindByKey(r->OperationId, kReadNoEntries) : nullptr));
    PStr line;
    if (op) HozOpCommentLine(op.get(), 0, line);
    Add(chain, std::string(line.View()), 0);
  }
}

void TDvizGrid::GetReportTitle(PStr& text) {
  char caption[256] = "";
  // The caption is read back from the window, so the report carries the title OpenDviz composed;
  // without an owner window only the period remains.
  if (TUiObject* owner = GetOwnerWindow(); owner && owner->Window) GetWindowTextA(owner->Window, caption, sizeof caption);
  PStr period;
  ReportPeriodCaption(Params.PeriodStart, Params.PeriodEnd, period);
  text = PStr(std::string(caption) + " " + std::string(period.View()));
}

bool TDvizGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdEditRow:
    case CmdOpenRow: return EntryRow(CurrentRow) != nullptr;
    case CmdAddRow: return CanAdd;
    case CmdDeleteSelection: return CanDelete && !Rows.empty() && CanCopy();
    case kCmdRecalculate:
    case kCmdRecount: return true;
  }
  return TDdeTableGrid::IsCommandEnabled(command);
}

void TDvizGrid::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdEditRow: EditOperation(false); break;
    case CmdOpenRow: EditOperation(true); break;
    case CmdAddRow: AddOperation(); break;
    case CmdDeleteSelection: DeleteOperations(); break;
    case kCmdRecalculate:
      // Leaving the switch here still zeroes the command below, so it counts as handled and goes
      // no further. Only the default branch leaves the value to the base class.
      if (Params.NoAutoRecalc) break;
      if (loading_) {
        refreshAsked_ = true;
        break;
      }
      DispatchPendingAppNotify();
      Refresh();
      break;
    case kCmdRecount:
      if (loading_) refreshAsked_ = true;
      else Refresh();
      break;
    default: TDdeTableGrid::DoCommand(command); return;
  }
  command = 0;
}

// The hook first; then Enter types in the row when the settings allow it
// (before the lock date nothing happens), else the operation dialog, whose
// navigation buttons walk the card's operations.
void TDvizGrid::EditOperation(bool inPlace) {
  const TDvizRow* r = EntryRow(CurrentRow);
  if (!r || !HozOpDb) return;
  std::unique_ptr<THozOpRec> shown(static_cast<THozOpRec*>(HozOpDb->FindByKey(r->OperationId, 0)));
  if (!shown) return;
  if (AskOperHook(this, ahEditOperDlg, shown.get(), false)) return;
  if (inPlace && RowEditAllowed(kNoRowEditCard)) {
    if (IsBeforeLockDate(shown->Date)) return;
    // Fails on a row that repeats its operation, as only the first row can be typed in; the dialog
    // then opens instead.
    if (EditInRow()) return;
  }
  RunOperationDialog(r->OperationId);
}

bool TDvizGrid::EditInRow() {
  if (OperationToEdit(CurrentRow) < 0) return false;
  // Made on first use and kept across refreshes. That works because the form asks OperationToEdit
  // for a row's operation when needed instead of storing ids that a reload would make stale.
  if (!Controller) {
    THozOpRowForm form;
    form.OperationAt = [this](int32_t row) { return OperationToEdit(row); };
    form.DateColumn = 1;
    form.ContentColumn = ContentColumn();
    form.AfterStore = [this](int32_t) { Refresh(); };
    Controller = std::make_unique<TDvizEditController>(this, std::move(form));
  }
  return Controller->BeginEdit(-1, -1, false, false);
}

// The operation read afresh under its edit lock (held elsewhere: for
// viewing); the card is recomputed after a store.
void TDvizGrid::RunOperationDialog(int32_t id) {
  THozOpRec* op = ReReadHozOpLocked(this, id);
  bool viewOnly = op == nullptr;
  if (!op) op = static_cast<THozOpRec*>(HozOpDb->FindByKey(id, 0));
  if (!op) return;
  // Unlike OperationToEdit this also answers for repeated rows, so the dialog finds an operation
  // from whichever of its rows it stands on; the opening and total rows give -1.
  auto rowOperation = [this](int32_t row) {
    const TDvizRow* r = EntryRow(row);
    return r ? r->OperationId : -1;
  };
  auto dialog = NewUiDialog<THozOpDialog>(GetOwnerWindow(), op, this, rowOperation);
  if (!dialog) return;
  if (viewOnly) dialog->ReadOnlyOp = true;
  // The dialog and the grid can both be destroyed while the dialog runs. Saved is therefore read
  // only if the dialog is alive, and no member is touched until self has confirmed that the grid
  // still exists.
  TUiHold hold(dialog), self(this);
  RunDialog(dialog, nullptr);
  bool saved = hold.Alive() && dialog->Saved;
  if (hold.Alive()) TUiObject::Free(dialog);
  if (!self.Alive()) return;
  if (saved) Refresh();
  if (Window) SetFocus(Window);
}

void TDvizGrid::AddOperation() {
  if (!CanAdd || AskOperHook(this, ahAddOperDlg, nullptr, false)) return;
  bool next = false, failed = false;
  if (NewHozOpDialog(GetOwnerWindow(), NewHozOpRec(TodayDayNum()), false, next, failed)) Refresh();
}

// Each selected row's operation once, as every deletion of many.
void TDvizGrid::DeleteOperations() {
  RECT block;
  GetBlockRect(block);
  int32_t top = HasBlock() ? block.top : CurrentRow, bottom = HasBlock() ? block.bottom : CurrentRow;
  std::vector<int32_t> ids;
  std::set<int32_t> seen;
  // Several rows can belong to one operation: rows of operations 7, 7 and 9 give the ids 7 and 9.
  // The set finds repeats while the vector keeps the order of the rows; an opening or total row
  // inside the block is passed over.
  for (int32_t row = top; row <= bottom; ++row)
    if (const TDvizRow* r = EntryRow(row); r && seen.insert(r->OperationId).second) ids.push_back(r->OperationId);
  if (ids.empty()) return;
  if (DeleteHozOpsByIds(this, ids)) {
    // The block marks rows by number, and after the deletion those numbers stand for other
    // entries, so it goes before the reload.
    ClearBlock();
    Refresh();
  }
}

//--- TDvizFrame

TDvizFrame::TDvizFrame(const std::string& caption, const TDvizParams& params)
    : TTableFrame(nullptr, caption.c_str(), 0), params_(params) {
  WindowKind = kDvizWindowKind;
  HelpContext = 603;
}

// Runs after the constructor, which is why the frame keeps its own copy of the parameters.
TTableGrid* TDvizFrame::CreateGrid(void*) { return new TDvizGrid(this, params_); }

TDvizFrame* OpenDviz(const std::string& code, const std::string& titleCorr, const std::string& corrCode, DayNum start,
                     DayNum end, bool ownFilter, bool noAutoRecalc) {
  if (!HozOpDb || !PlScetDb || !UiApplication) return nullptr;
  TDvizParams p;
  // An empty code makes the correspondent the card's account and removes the limit: "" with 60
  // opens 60 with balances, while 51 with 60 opens 51 limited to 60 and without them.
  p.Code = code.empty() ? corrCode : code;
  p.CorrCode = code.empty() ? std::string() : corrCode;
  p.PeriodStart = start;
  p.PeriodEnd = end;
  p.OwnFilter = ownFilter;
  p.NoAutoRecalc = noAutoRecalc;
  std::string title = UiText(14479);
  if (!p.Code.empty()) title += " " + UiText(14484) + " " + p.Code;
  if (!p.CorrCode.empty()) {
    title += " " + UiText(14482) + " " + p.CorrCode;
  } else if (std::unique_ptr<TScetRec> a(FindScetIfAny(PStr(p.Code).b)); a) {
    title += " " + std::string(a->Name.View());
  }
  if (!titleCorr.empty()) title += " " + UiText(15121) + " " + titleCorr;
  // The cut also shortens the printed report's title, which is taken from this caption.
  if (title.size() > 79) title.resize(79);
  return TTableFrame::Open(new TDvizFrame(title, p));
}

namespace {

// Code serves both ways: it holds the account offered at the start and, once Ok has run, the one
// typed. The chart is not consulted here; a code it lacks makes Load return false when the card
// opens.
class TDvizAskDialog : public TUiDialog {
 public:
  TUiAccountInput* Input = nullptr;
  std::string Code;
  TDvizAskDialog(TUiObject* parent, std::string code) : TUiDialog(parent, UiText(14479).c_str(), 1), Code(std::move(code)) {
    HelpContext = 603;
  }
  bool BuildControls() override {
    Input = TUiAccountInput::Construct(this, 12, 1, false, UiText(14422).c_str(), 30);
    return AddControl(Input, UiText(14480).c_str()) && AddStdButtons(0x40 | 0x100);
  }
  void AfterShow() override { Input->SetText(PStr(Code)); }
  void Ok(TUiMessage& m) override {
    PStr t;
    Input->GetText(t);
    Code = std::string(t.View());
    TUiDialog::Ok(m);
  }
};

}  // namespace

void InstallDvizOpener() {
  SetDvizOpener([](const unsigned char* code, const unsigned char* titleCorr, const unsigned char* corrCode,
                   DayNum start, DayNum end, bool ownFilter, bool noAutoRecalc) -> TTableFrame* {
    // TextOf copies each code and turns a null pointer into an empty string, so a report may leave
    // out the codes it does not use.
    return OpenDviz(TextOf(code), TextOf(titleCorr), TextOf(corrCode), start, end, ownFilter, noAutoRecalc);
  });
}

void ShowDvizCommand(TUiObject* owner) {
  auto* dialog = NewUiDialog<TDvizAskDialog>(owner, gLastAccount);
  if (!dialog) return;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  // Copied out before the dialog is freed. The remembered account changes only after OK with a
  // code typed, so cancelling keeps the earlier one.
  std::string code = hold.Alive() ? dialog->Code : std::string();
  if (hold.Alive()) TUiObject::Free(dialog);
  if (!ok || code.empty()) return;
  gLastAccount = code;
  // The first false leaves the journal filter alone when this card closes, the second lets it
  // follow recalculation commands.
  OpenDviz(code, std::string(), std::string(), SettingsWord(ReportingBlock, kReportPeriodStartByte),
           SettingsWord(ReportingBlock, kReportPeriodEndByte), false, false);
}
