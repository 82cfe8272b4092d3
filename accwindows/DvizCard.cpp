#include "accwindows/DvizCard.h"

#include <algorithm>
#include <set>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/THozOpFilter.h"
#include "accounting/Turnovers.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/HozOpDialog.h"
#include "accwindows/JournalWindow.h"
#include "blankwin/AppHooks.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiApp.h"

using trw::UiText;

namespace {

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

}  // namespace

TDvizGrid::TDvizGrid(TUiObject* parent, const TDvizParams& params)
    : TDdeTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode | kGridBlocks), Params(params) {
  HelpContext = 603;
  ShowBalance = Params.CorrCode.empty();
  CanAdd = IniReadBool(AppIniPath(), "DvSred", "Add", false);
  CanDelete = IniReadBool(AppIniPath(), "DvSred", "Delete", false);
}

TDvizGrid::~TDvizGrid() = default;

bool TDvizGrid::GetSettingsSection(PStr& section) {
  section = PStr("DvizTable");
  return true;
}

// Active and off-balance accounts show the debit balance, passive ones the
// credit balance, active-passive and off-balance ones both.
bool TDvizGrid::BalanceSideDebit() const { return AccountSide != 2; }
bool TDvizGrid::BalanceSideCredit() const { return AccountSide != 1; }

bool TDvizGrid::OpenData() {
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
  lastPosition_ = -1;
  Filtered = HozOpFilter && HozOpFilter->IsOn();
  Account.reset(FindScet(PStr(Params.Code).b));
  if (!Account) return false;
  IsGroup = Account->HasChildren();
  AccountSide = Account->Flags & sfSideMask;
  corrWidth_ = int32_t(UiText(14483).size());
  if (ShowBalance) corrWidth_ = std::max(corrWidth_, int32_t(UiText(14476).size()) + 11);
  contentWidth_ = int32_t(UiText(14515).size());
  // The opening balance first: the running balance starts from it.
  if (GetScetTotals(Account->Code.b, Params.PeriodStart, Params.PeriodEnd, &Totals)) {
    TTurnoverVisitor visitor;
    visitor.Callback = Visit;
    visitor.Context = this;
    visitor.Mask = Account->Code;
    if (!Params.CorrCode.empty()) visitor.CorrMask = PStr(Params.CorrCode);
    if (!CalcTurnovers(Params.PeriodStart, Params.PeriodEnd, 0, &visitor, nullptr, nullptr)) Rows.clear();
  }
  // The totals take the card's own turnovers.
  TTurnoverRec close{Totals.OpenDebit - Totals.OpenCredit, runningCredit_, runningDebit_};
  TBalanceRec closing;
  BuildBalanceRecord(Account.get(), close, closing);
  Totals.Debit = runningDebit_;
  Totals.Credit = runningCredit_;
  Totals.CloseDebit = closing.CloseDebit;
  Totals.CloseCredit = closing.CloseCredit;
  return TDdeTableGrid::OpenData();
}

bool TDvizGrid::TakeEntry(const TVisitRecord& visit) {
  if (!visit.Operation || !visit.Debit || !visit.Credit) return true;
  TDvizRow row;
  row.OperationId = visit.Operation->Id;
  row.Position = visit.Position;
  row.SameOperation = visit.Position == lastPosition_;
  lastPosition_ = visit.Position;
  if (visit.SideMatch & 1) {
    row.Debit = visit.Sum;
    row.CorrCode = std::string(visit.Credit->Code.View());
    runningDebit_ += visit.Sum;
  }
  if (visit.SideMatch & 2) {
    row.Credit = visit.Sum;
    row.CorrCode = std::string(visit.Debit->Code.View());
    runningCredit_ += visit.Sum;
  }
  if (IsGroup) {
    row.CorrCode = std::string(visit.Debit->Code.View());
    row.SecondCode = std::string(visit.Credit->Code.View());
  }
  if (ShowBalance) {
    TTurnoverRec now{Totals.OpenDebit - Totals.OpenCredit, runningCredit_, runningDebit_};
    TBalanceRec b;
    BuildBalanceRecord(Account.get(), now, b);
    row.BalanceDebit = b.CloseDebit;
    row.BalanceCredit = b.CloseCredit;
  }
  corrWidth_ = std::max({corrWidth_, int32_t(row.CorrCode.size()), int32_t(row.SecondCode.size())});
  if (!row.SameOperation && visit.Operation->Content)
    contentWidth_ = std::min(60, std::max(contentWidth_, int32_t(visit.Operation->Content[0])));
  Rows.push_back(std::move(row));
  return true;
}

const TDvizRow* TDvizGrid::EntryRow(int32_t row) const {
  return row >= 1 && row <= int32_t(Rows.size()) ? &Rows[size_t(row - 1)] : nullptr;
}

TTaggedStrNode* TDvizGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  const uint32_t money = 14;
  if (row == kHeaderRow) {
    Add(chain, "\r" + UiText(14219), 7 | kCellCentre);
    Add(chain, "\r" + UiText(14220), 10 | kCellCentre);
    Add(chain, "\r" + UiText(14515), uint32_t(contentWidth_) | kCellCentre | kCellStretch);
    if (IsGroup) {
      Add(chain, "\r" + UiText(14002), uint32_t(corrWidth_) | kCellCentre);
      Add(chain, "\r" + UiText(14003), uint32_t(corrWidth_) | kCellCentre);
    } else {
      Add(chain, "\r" + UiText(14483), uint32_t(corrWidth_) | kCellCentre);
    }
    Add(chain, UiText(14475) + "\r" + UiText(14002), money | kCellCentre);
    Add(chain, UiText(14475) + "\r" + UiText(14003), money | kCellCentre);
    if (ShowBalance && BalanceSideDebit()) Add(chain, UiText(14481) + "\r" + UiText(14002), money | kCellCentre);
    if (ShowBalance && BalanceSideCredit()) Add(chain, UiText(14481) + "\r" + UiText(14003), money | kCellCentre);
    return chain;
  }
  const int corrColumns = IsGroup ? 2 : 1;
  auto balanceCells = [&](Kopecks debit, Kopecks credit, uint32_t extra) {
    if (!ShowBalance) return;
    if (BalanceSideDebit()) Add(chain, Money(debit), MoneyTag(debit, extra));
    if (BalanceSideCredit()) Add(chain, Money(credit), MoneyTag(credit, extra));
  };
  if (row == 0) {
    Add(chain, "", 0);
    Add(chain, "", 0);
    Add(chain, "", 0);
    for (int i = 0; i < corrColumns; ++i)
      Add(chain, i == corrColumns - 1 && ShowBalance ? UiText(14476) + " " + DateText(Params.PeriodStart) : "",
          kCellRight);
    Add(chain, "", 0);
    Add(chain, "", 0);
    balanceCells(Totals.OpenDebit, Totals.OpenCredit, kCellEmphasised);
    return chain;
  }
  if (row == RowCount() - 1) {
    Add(chain, "", 0);
    Add(chain, UiText(14225), kCellRight | kCellEmphasised);
    Add(chain, "", 0);
    for (int i = 0; i < corrColumns; ++i) Add(chain, "", 0);
    Add(chain, Money(Totals.Debit), MoneyTag(Totals.Debit, kCellEmphasised));
    Add(chain, Money(Totals.Credit), MoneyTag(Totals.Credit, kCellEmphasised));
    balanceCells(Totals.CloseDebit, Totals.CloseCredit, kCellEmphasised);
    return chain;
  }
  const TDvizRow* r = EntryRow(row);
  if (!r) return nullptr;
  if (r->SameOperation) {
    for (int i = 0; i < 3; ++i) Add(chain, "", 0);
  } else {
    std::unique_ptr<TDbRecord> record(HozOpDb ? HozOpDb->FindByKey(r->OperationId, kReadNoEntries) : nullptr);
    auto op = dynamic_cast<THozOpRec*>(record.get());
    PStr text;
    NumberWorkPlaceCellText(r->Position + 1, op ? op->WorkPlace : 0, text);
    Add(chain, std::string(text.View()), kCellCentre);
    PStr document;
    if (op) GetDocumentText(op, document);
    DateDocCellText(op ? op->Date : 0, document.b, text);
    Add(chain, std::string(text.View()), kCellCentre);
    PStr content;
    if (op) PStrFromHeap(op->Content, content);
    Add(chain, std::string(content.View()), 0);
  }
  auto codeTag = [](const std::string& code) {
    std::unique_ptr<TScetRec> a(FindScetIfAny(PStr(code).b));
    return a && (a->Flags & sfAnalytic) ? kCellGreen : 0u;
  };
  Add(chain, r->CorrCode, codeTag(r->CorrCode));
  if (IsGroup) Add(chain, r->SecondCode, codeTag(r->SecondCode));
  Add(chain, Money(r->Debit), MoneyTag(r->Debit));
  Add(chain, Money(r->Credit), MoneyTag(r->Credit));
  balanceCells(r->BalanceDebit, r->BalanceCredit, 0);
  return chain;
}

void TDvizGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  const TDvizRow* r = EntryRow(CurrentRow);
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
  if (TUiObject* owner = GetOwnerWindow(); owner && owner->Window) GetWindowTextA(owner->Window, caption, sizeof caption);
  PStr period;
  PeriodCaption(Params.PeriodStart, Params.PeriodEnd, period);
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
    case CmdEditRow:
    case CmdOpenRow: EditOperation(); break;
    case CmdAddRow: AddOperation(); break;
    case CmdDeleteSelection: DeleteOperations(); break;
    case kCmdRecalculate:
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

// The operation dialog over the operation read afresh under its edit lock
// (held elsewhere: for viewing); the card is recomputed after a store.
void TDvizGrid::EditOperation() {
  const TDvizRow* r = EntryRow(CurrentRow);
  if (!r || !HozOpDb) return;
  std::unique_ptr<THozOpRec> shown(static_cast<THozOpRec*>(HozOpDb->FindByKey(r->OperationId, 0)));
  if (!shown) return;
  if (AskOperHook(this, ahEditOperDlg, shown.get(), false)) return;
  THozOpRec* op = ReReadHozOpLocked(this, r->OperationId);
  bool viewOnly = op == nullptr;
  if (!op) op = shown.release();
  auto dialog = NewUiDialog<THozOpDialog>(GetOwnerWindow(), nullptr, false, false, op);
  if (!dialog) return;
  if (viewOnly) dialog->ReadOnlyOp = true;
  TUiHold hold(dialog);
  RunDialog(dialog, nullptr);
  bool saved = hold.Alive() && dialog->Saved;
  if (hold.Alive()) TUiObject::Free(dialog);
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
  for (int32_t row = top; row <= bottom; ++row)
    if (const TDvizRow* r = EntryRow(row); r && seen.insert(r->OperationId).second) ids.push_back(r->OperationId);
  if (ids.empty()) return;
  if (DeleteHozOpsByIds(this, ids)) {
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

TTableGrid* TDvizFrame::CreateGrid(void*) { return new TDvizGrid(this, params_); }

TDvizFrame* OpenDviz(const std::string& code, const std::string& titleCorr, const std::string& corrCode, DayNum start,
                     DayNum end, bool ownFilter, bool noAutoRecalc) {
  if (!HozOpDb || !PlScetDb || !UiApplication) return nullptr;
  TDvizParams p;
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
  if (title.size() > 79) title.resize(79);
  return TTableFrame::Open(new TDvizFrame(title, p));
}

namespace {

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

void ShowDvizCommand(TUiObject* owner) {
  auto* dialog = NewUiDialog<TDvizAskDialog>(owner, gLastAccount);
  if (!dialog) return;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  std::string code = hold.Alive() ? dialog->Code : std::string();
  if (hold.Alive()) TUiObject::Free(dialog);
  if (!ok || code.empty()) return;
  gLastAccount = code;
  OpenDviz(code, std::string(), std::string(), SettingsWord(ReportingBlock, kReportPeriodStartByte),
           SettingsWord(ReportingBlock, kReportPeriodEndByte), false, false);
}
