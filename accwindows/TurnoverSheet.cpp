#include "accwindows/TurnoverSheet.h"

#include <algorithm>
#include <string>

#include "accounting/AcctTexts.h"
#include "accounting/PlScet.h"
#include "accounting/THozOpFilter.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "accwindows/HozOpFilter.h"
#include "accwindows/ReportOpeners.h"
#include "accwindows/ReportSettings.h"
#include "core/AcctCode.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"

using trw::UiText;

namespace {

constexpr uint16_t kTurnoverHelp = 601, kBalanceHelp = 602;
constexpr uint16_t kGridOptions = 0x480;  // blocks and the pinned total row
constexpr unsigned CmdNewSheet = 201, CmdRecalc = 50010, CmdRecount = 50011, CmdPeriodChanged = 50053;

void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

std::string DateText(DayNum date) {
  PStr t;
  DayNumToText(date, t);
  return std::string(t.View());
}

std::string Money(Kopecks sum) {
  PStr t;
  FormatKopecks(t, sum);
  return std::string(t.View());
}

// The six value groups of the totals record: opening, turnover and closing,
// debit and credit each.
Kopecks GroupSum(const TBalanceRec& r, int g) {
  switch (g) {
    case 1: return r.OpenDebit;
    case 2: return r.OpenCredit;
    case 3: return r.Debit;
    case 4: return r.Credit;
    case 5: return r.CloseDebit;
    default: return r.CloseCredit;
  }
}
double GroupQty(const TBalanceRec& r, int g) {
  switch (g) {
    case 1: return r.OpenDebitQty;
    case 2: return r.OpenCreditQty;
    case 3: return r.DebitQty;
    case 4: return r.CreditQty;
    case 5: return r.CloseDebitQty;
    default: return r.CloseCreditQty;
  }
}
bool IsDebitBalance(int g) { return g == 1 || g == 5; }
bool IsCreditBalance(int g) { return g == 2 || g == 6; }

// The level a sheet returns to when a sub-level closes.
class TSheetLevel : public TGridLevelPosition {
 public:
  PStr Parent;
  explicit TSheetLevel(TObVedGrid* grid) : TGridLevelPosition(grid), Parent(grid->ParentCode) {}
  void Restore(TTableGrid* grid) override {
    TGridLevelPosition::Restore(grid);
    static_cast<TObVedGrid*>(grid)->ParentCode = Parent;
  }
};

}  // namespace

TObVedGrid::TObVedGrid(TUiObject* parent, const TSheetViewParams& params)
    : TTableGrid(parent, uint16_t(kGridOptions | kGridLevels)), Params(params) {
  uint16_t flags = ReportFlags();
  if (flags & rfVLines) Options |= kGridVLines;
  if (flags & rfHLines) Options |= kGridHLines;
  HelpContext = params.Mode ? kBalanceHelp : kTurnoverHelp;
  ParentCode = params.TopLevel ? PStr() : params.Code;
}

void TObVedGrid::Destruct() {
  // A sheet that set the automatic filter for its account clears it as it goes.
  if (Params.OwnFilter && HozOpFilter) {
    ResetHozOpFilter(*HozOpFilter);
    NotifyReportFilterReset();
  }
  TTableGrid::Destruct();
}

bool TObVedGrid::GetSettingsSection(PStr& section) {
  section = PStr(Params.Mode ? "OstVedTable" : "ObVedTable");
  return true;
}

int32_t TObVedGrid::RowCount() { return DataUnavailable || Failed ? 0 : int32_t(Rows_.size()) + 1; }

TScetRec* TObVedGrid::RowAccount(int32_t row) const {
  return row >= 0 && row < int32_t(Rows_.size()) ? Rows_[size_t(row)].Account.get() : nullptr;
}

// The figures of the level come from the turnover computation and its totals
// cache only; a failed or stopped computation leaves the table empty.
bool TObVedGrid::OpenData() {
  Rows_.clear();
  Kinds.clear();
  Totals = TBalanceRec{};
  Failed = false;
  Filtered = HozOpFilter && HozOpFilter->IsOn();
  PeriodStart = ReportPeriodStart();
  PeriodEnd = ReportPeriodEnd();
  MaxSum = MinSum = 0;
  ShowQty = false;
  uint16_t flags = ReportFlags();
  int names = flags & rfNamesMask;
  ShowNames = names != 0;
  FullNames = names == 2;
  SumOnly = (flags & rfSumOnly) != 0;
  ShowUnused = (flags & rfShowUnused) != 0;
  ShowOffBalance = Params.ShowOffBalance || (flags & rfShowOffBalance);
  MaxDepth = (flags & rfExpandedChart) ? MaxCorrOrder() - 1 : 0;

  ParentSide = 3;
  ParentKeepsQty = false;
  ParentUnit = PStr();
  if (ParentCode.Len()) {
    std::unique_ptr<TScetRec> parent(FindScet(ParentCode));
    if (!parent) return false;
    ParentSide = GetScetSide(parent.get());
    ParentKeepsQty = (parent->Flags & sfQuantity) != 0;
    ParentUnit = parent->Unit;
  }
  // A failed or stopped computation leaves the table empty, its status saying why.
  if (!PlScetDb || !GetScetTotals(ParentCode, PeriodStart, PeriodEnd, nullptr) || !EnsureTotalsCache(PlScetDb)) {
    Failed = true;
    return true;
  }
  bool stop = false;
  LoadCodeList(PlScetDb);
  Load(ParentCode, 0, stop);
  ReleaseCodeList(PlScetDb);
  if (stop) {
    Rows_.clear();
    Failed = true;
    return true;
  }

  // Columns: code, name, then the shown groups with their quantity columns.
  Kinds.push_back(0);
  if (ShowNames) Kinds.push_back(1);
  bool both = ParentSide == 3 || ParentSide == 0;
  for (int g = Params.Mode ? 5 : 1; g <= 6; ++g) {
    if (!both && ((ParentSide == 1 && IsCreditBalance(g)) || (ParentSide == 2 && IsDebitBalance(g)))) continue;
    if (ShowQty) Kinds.push_back(2 * g);
    Kinds.push_back(2 * g + 1);
  }

  // Widths in characters: the header texts, the total row and the largest amounts.
  int32_t money = int32_t(std::max(DateText(PeriodEnd).size() + 1 + UiText(14476).size(), UiText(14475).size()));
  for (Kopecks s : {MaxSum, MinSum, Totals.OpenDebit, Totals.OpenCredit, Totals.Debit, Totals.Credit,
                    Totals.CloseDebit, Totals.CloseCredit})
    money = std::max(money, int32_t(Money(s).size()));
  MoneyWidth = money + 1;
  QtyWidth = std::max(QtyWidth, MoneyWidth);
  CodeWidth = int32_t(std::max({UiText(14225).size(), UiText(14372).size(), size_t(6)})) + 1;
  // Names as wide as the longest one, in part only up to 40 characters.
  NameWidth = int32_t(UiText(14400).size()) + 1;
  for (const TRow& r : Rows_) {
    CodeWidth = std::max(CodeWidth, int32_t(r.Account->Code.Len()) + 1 + 2 * r.Depth);
    NameWidth = std::max(NameWidth, std::min<int32_t>(FullNames ? 200 : 40, r.Account->Name.Len() + 1));
  }
  return true;
}

void TObVedGrid::Load(const unsigned char* parent, int depth, bool& stop) {
  std::vector<std::unique_ptr<TScetRec>> level;
  int32_t walked = SelectCodeItems(
      PlScetDb, parent,
      [&](TCodeItem* item) {
        auto* account = dynamic_cast<TScetRec*>(item->Clone());
        if (account) level.emplace_back(account);
        return false;
      },
      true);
  if (walked != -1) {
    stop = true;
    return;
  }
  std::sort(level.begin(), level.end(),
            [](const auto& a, const auto& b) { return CompareScetCodes(a->Code, b->Code) < 0; });
  for (auto& account : level) {
    if (stop) return;
    TRow row;
    row.Depth = depth;
    int verdict = AcceptRow(account.get(), row);
    if (verdict == 2) {
      stop = true;
      return;
    }
    if (verdict == 0) continue;
    bool group = (account->Flags & sfGroup) != 0;
    PStr code = account->Code;
    row.Account = std::move(account);
    Rows_.push_back(std::move(row));
    if (group && depth < MaxDepth) Load(code, depth + 1, stop);
  }
}

int TObVedGrid::AcceptRow(TScetRec* account, TRow& row) {
  uint16_t side = GetScetSide(account);
  if (side == 0 && !ShowOffBalance && ParentSide != 0) return 0;
  bool keepsQty = (account->Flags & sfQuantity) != 0;
  if (!SumOnly && ParentCode.Len() && keepsQty) ShowQty = true;
  row.Qty = !SumOnly && keepsQty && ShowQty;
  if (!LookupTotals(account, row.Totals)) return 2;
  const TBalanceRec& t = row.Totals;
  bool used = false;
  auto test = [&](Kopecks sum) {
    if (sum != 0) used = true;
    MaxSum = std::max(MaxSum, sum);
    MinSum = std::min(MinSum, sum);
  };
  if (Params.Mode == 0) {
    test(t.Debit);
    test(t.Credit);
  }
  bool debit = side == 1 || side == 0 || side == 3, credit = side == 2 || side == 0 || side == 3;
  if (debit) {
    test(t.CloseDebit);
    if (Params.Mode == 0) test(t.OpenDebit);
  }
  if (credit) {
    test(t.CloseCredit);
    if (Params.Mode == 0) test(t.OpenCredit);
  }
  if (!used && !ShowUnused) return 0;
  // The total row sums the accounts of the current level only.
  if (row.Depth == 0 && (side != 0 || ParentSide == 0)) AddBalanceRecord(Totals, t);
  return 1;
}

void TObVedGrid::HeaderCells(TTaggedStrNode*& chain) {
  uint32_t centre = kCellCentre;
  for (int kind : Kinds) {
    if (kind == 0) {
      Add(chain, UiText(14372), uint32_t(CodeWidth) | centre);
      continue;
    }
    if (kind == 1) {
      Add(chain, UiText(14400), uint32_t(NameWidth) | centre);
      continue;
    }
    int g = kind / 2;
    std::string head = g <= 2   ? UiText(14476) + " " + DateText(PeriodStart)
                       : g <= 4 ? UiText(14475)
                                : UiText(14476) + " " + DateText(PeriodEnd);
    head += "\r" + UiText(g % 2 ? 14002 : 14003);
    if (ShowQty) head += "\r" + UiText(kind % 2 ? 14228 : 14478);
    Add(chain, head, uint32_t(kind % 2 ? MoneyWidth : QtyWidth) | centre);
  }
}

TTaggedStrNode* TObVedGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    HeaderCells(chain);
    return chain;
  }
  bool total = row == kTotalRow || row == int32_t(Rows_.size());
  const TRow* r = total ? nullptr : (row >= 0 && row < int32_t(Rows_.size()) ? &Rows_[size_t(row)] : nullptr);
  if (!total && !r) return nullptr;
  const TBalanceRec& t = total ? Totals : r->Totals;
  TScetRec* account = total ? nullptr : r->Account.get();
  uint16_t side = account ? GetScetSide(account) : 3;
  uint32_t emphasis = total || (account->Flags & sfGroup) ? kCellEmphasised : 0;
  for (int kind : Kinds) {
    if (kind == 0) {
      if (total) {
        Add(chain, UiText(14225), kCellRight | kCellEmphasised);
      } else {
        std::string code(size_t(2 * r->Depth), ' ');
        code += std::string(account->Code.View());
        Add(chain, code, emphasis | ((account->Flags & sfAnalytic) ? kCellGreen : 0));
      }
      continue;
    }
    if (kind == 1) {
      PStr name;
      if (account) CodeNameOneLine(account->Name, name);
      Add(chain, std::string(name.View()), emphasis);
      continue;
    }
    int g = kind / 2;
    // An active account has no credit balance cells, a passive one no debit ones.
    bool empty = !total && ((side == 1 && IsCreditBalance(g)) || (side == 2 && IsDebitBalance(g)));
    if (kind % 2 == 0) {
      if (empty || total || !r->Qty) Add(chain, std::string(), 0);
      else ListAppend(chain, QtyPriceCell(account->Unit, int32_t(emphasis), nullptr, GroupQty(t, g), GroupSum(t, g)));
      continue;
    }
    if (empty) Add(chain, std::string(), 0);
    else ListAppend(chain, SumCell(int32_t(emphasis), nullptr, GroupSum(t, g)));
  }
  return chain;
}

int32_t TObVedGrid::GetColumnKind(int32_t column) {
  return column >= 0 && column < int32_t(Kinds.size()) && Kinds[size_t(column)] >= 2 ? 1 : 0;
}

int32_t TObVedGrid::GetCellNumbers(int32_t column, int32_t row, long double values[2]) {
  if (column < 0 || column >= int32_t(Kinds.size()) || Kinds[size_t(column)] < 2) return -1;
  int kind = Kinds[size_t(column)], g = kind / 2;
  const TBalanceRec* t = row == kTotalRow || row == int32_t(Rows_.size()) ? &Totals
                         : row >= 0 && row < int32_t(Rows_.size())     ? &Rows_[size_t(row)].Totals
                                                                        : nullptr;
  if (!t) return -1;
  if (kind % 2) {
    values[0] = (long double)GroupSum(*t, g) / 100;
    return 1;
  }
  values[0] = GroupQty(*t, g);
  return 1;
}

void TObVedGrid::GetTitle(PStr& text) {
  std::string title = std::string(Params.Title.View());
  if (ParentCode.Len()) {
    PStr named;
    GetCodeNameOrCode(PlScetDb, ParentCode, named);
    title += ": " + std::string(named.View());
  }
  if (Params.CorrCode.Len()) {
    title += " " + UiText(15121) + " " + std::string(Params.CorrCode.View());
    std::unique_ptr<TScetRec> corr(FindScetIfAny(Params.CorrCode));
    if (corr) {
      PStr name;
      CodeNameOneLine(corr->Name, name);
      title += " \"" + std::string(name.View()) + "\"";
    }
  }
  text = PStr(title.substr(0, 255));
}

void TObVedGrid::GetReportTitle(PStr& text) {
  TTableGrid::GetReportTitle(text);
  std::string title(text.View());
  if (Params.Mode == 0) {
    PStr period;
    PeriodCaption(PeriodStart, DayNum(PeriodEnd - 1), period);
    title += " " + std::string(period.View());
  } else {
    std::string on = UiText(14476);
    for (char& c : on) c = char(CharLower1251(uint8_t(c)));
    title += " " + on + " " + DateText(PeriodEnd);
  }
  text = PStr(title.substr(0, 255));
}

void TObVedGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  if (Failed) Add(chain, ReportNotMadeText(), kCellWarning);
  if (Filtered) Add(chain, UiText(14241), 0);
  TTableGrid::AddStatusTexts(chain);
}

bool TObVedGrid::IsLevelRow(int32_t row) {
  TScetRec* account = RowAccount(row);
  return account && (account->Flags & sfGroup) && Rows_[size_t(row)].Depth == 0;
}

TGridLevelPosition* TObVedGrid::SaveLevelState() { return new TSheetLevel(this); }

bool TObVedGrid::OpenLevel(int32_t row) {
  TScetRec* account = RowAccount(row);
  if (!account) return false;
  ParentCode = account->Code;
  CurrentRow = CurrentColumn = 0;
  return true;
}

void TObVedGrid::ReportForCurrent() {
  TScetRec* account = RowAccount(CurrentRow);
  if (!account) return;
  OpenReportForAccount(this, account->Code, Params.CorrCode, PeriodStart, PeriodEnd);
}

void TObVedGrid::DoCommand(uint16_t& command) {
  TTableGrid::DoCommand(command);
  switch (command) {
    case 0: return;
    case CmdOpenRow:
      if (!IsLevelRow(CurrentRow)) ReportForCurrent();
      break;
    case CmdNewSheet:
      if (Params.Mode) OpenOstVedEx(nullptr, Params.CorrCode, true, true, false, false, false);
      else OpenObVedEx(nullptr, Params.CorrCode, true, true, false, false, false);
      break;
    case CmdPeriodChanged:
      if (!(ReportFlags() & rfAutoRecalc)) break;
      [[fallthrough]];
    case CmdRecalc:
      if (Params.NoAutoRecalc) break;
      [[fallthrough]];
    case CmdRecount: RebuildReport(this); break;
    default: return;
  }
  command = 0;
}

bool TObVedGrid::IsCommandEnabled(unsigned command) {
  return command == CmdNewSheet || IsReportCommandOn(command) || TTableGrid::IsCommandEnabled(command);
}

//--- the frame and the openers

TObVedFrame::TObVedFrame(const TSheetViewParams& params)
    : TTableFrame(nullptr, reinterpret_cast<const char*>(params.Title.b + 1), 0), Params(params) {
  WindowKind = params.Mode ? kBalanceSheetKind : kTurnoverSheetKind;
  HelpContext = params.Mode ? kBalanceHelp : kTurnoverHelp;
}

TTableGrid* TObVedFrame::CreateGrid(void*) { return new TObVedGrid(this, Params); }

namespace {

TObVedFrame* FindSheet(uint16_t kind) { return FindOpenFrame<TObVedFrame>(kind); }

TObVedFrame* OpenSheet(uint8_t mode, const unsigned char* code, const unsigned char* corrCode, bool topLevel,
                       bool allowSecond, bool showOffBalance, bool ownFilter, bool noAutoRecalc) {
  if (!PlScetDb || !UiApplication) return nullptr;
  uint16_t kind = mode ? kBalanceSheetKind : kTurnoverSheetKind;
  if (!allowSecond) {
    if (TObVedFrame* open = FindSheet(kind)) {
      if (IsIconic(open->Window)) ShowWindow(open->Window, SW_RESTORE);
      SendMessageA(GetParent(open->Window), WM_MDIACTIVATE, WPARAM(open->Window), 0);
      return open;
    }
  }
  TSheetViewParams p;
  if (code) p.Code = PStr(std::string_view(reinterpret_cast<const char*>(code + 1), code[0]));
  if (corrCode) p.CorrCode = PStr(std::string_view(reinterpret_cast<const char*>(corrCode + 1), corrCode[0]));
  p.TopLevel = topLevel || p.Code.Len() == 0;
  p.Title = PStr(UiText(mode ? 14477 : 14474));
  p.Mode = mode;
  p.ShowOffBalance = showOffBalance;
  p.OwnFilter = ownFilter;
  p.NoAutoRecalc = noAutoRecalc;
  return TTableFrame::Open(new TObVedFrame(p));
}

}  // namespace

TObVedFrame* OpenObVedEx(const unsigned char* code, const unsigned char* corrCode, bool topLevel, bool allowSecond,
                         bool showOffBalance, bool ownFilter, bool noAutoRecalc) {
  return OpenSheet(0, code, corrCode, topLevel, allowSecond, showOffBalance, ownFilter, noAutoRecalc);
}

TObVedFrame* OpenOstVedEx(const unsigned char* code, const unsigned char* corrCode, bool topLevel, bool allowSecond,
                          bool showOffBalance, bool ownFilter, bool noAutoRecalc) {
  return OpenSheet(1, code, corrCode, topLevel, allowSecond, showOffBalance, ownFilter, noAutoRecalc);
}

TObVedFrame* OpenObVed(const unsigned char* code, bool topLevel) {
  return OpenObVedEx(code, nullptr, topLevel, false, false, false, false);
}

TObVedFrame* OpenOstVed(const unsigned char* code, bool topLevel) {
  return OpenOstVedEx(code, nullptr, topLevel, false, false, false, false);
}
