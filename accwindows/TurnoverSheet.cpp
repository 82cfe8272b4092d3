/*
 * Builds an account table in two modes, turnover for a period or balances at its end, and opens
 * the windows that hold it. OpenData reads the report settings and the period, has the totals
 * computed, then lets the tree grid load its rows, while AcceptRow fills each row and feeds the
 * widths, the quantity flag and the total record. Only then can MakeColumns list the column kinds,
 * which the header, cell and number methods decode through ValueColumn. OpenSheet packs its
 * arguments into one parameter record; frame and grid each keep a copy, and it also says whether
 * the sheet owns the automatic filter.
 */
#include "accwindows/TurnoverSheet.h"

#include <algorithm>
#include <memory>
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
  ListAppend(chain, NewTaggedStrNode(PStr(text.substr(0, 255)), int32_t(tag), nullptr));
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

// What a value column of a layout shows: its group 1-6 and its part.
enum TPart { kQtyPrice, kQty, kPrice, kSum };
struct TValueColumn {
  int group;
  TPart part;
};
// Compact: 2g quantity and price, 2g+1 sum. Expanded: 3g quantity, 3g+1 price, 3g+2 sum.
TValueColumn ValueColumn(int kind, bool expanded) {
  // Callers must sort out the code, name and unit kinds first, as this would take them for values.
  // Compact kind 11 gives 11 / 2 = 5 with an odd remainder, the closing debit sum; expanded kind
  // 16 gives 16 / 3 = 5, remainder 1, the closing debit price.
  if (!expanded) return {kind / 2, kind % 2 ? kSum : kQtyPrice};
  static const TPart parts[] = {kQty, kPrice, kSum};
  return {kind / 3, parts[kind % 3]};
}

std::string GroupHead(int g, DayNum start, DayNum end) {
  return g <= 2 ? UiText(14476) + " " + DateText(start) : g <= 4 ? UiText(14475) : UiText(14476) + " " + DateText(end);
}

}  // namespace

TObVedGrid::TObVedGrid(TUiObject* parent, const TSheetViewParams& params)
    : TScetTreeGrid(parent, params,
                    (ReportFlags() & rfExpandedChart) ? uint16_t(MaxCorrOrder() | 0x100) : uint16_t(0),
                    kGridOptions),
      Params(params) {
  uint16_t flags = ReportFlags();
  if (flags & rfVLines) Options |= kGridVLines;
  if (flags & rfHLines) Options |= kGridHLines;
  HelpContext = params.Mode ? kBalanceHelp : kTurnoverHelp;
}

void TObVedGrid::Destruct() {
  // A sheet that set the automatic filter for its account clears it as it goes.
  if (Params.OwnFilter && HozOpFilter) {
    // The filter is reset only while this sheet still owns it. EditOrAdd clears OwnFilter when a
    // new report takes the filter over, or that report would lose it here.
    ResetHozOpFilter(*HozOpFilter);
    NotifyReportFilterReset();
  }
  TScetTreeGrid::Destruct();
}

bool TObVedGrid::GetSettingsSection(PStr& section) {
  section = PStr(Params.Mode ? "OstVedTable" : "ObVedTable");
  return true;
}

// The extra row is the total: 3 accounts make 4 rows with the total at index 3, and a level
// without accounts still has its total row. After a failure there are no rows at all.
int32_t TObVedGrid::RowCount() { return DataUnavailable || Failed || !RowList ? 0 : RowList->Count + 1; }

TObVedRow* TObVedGrid::SheetRow(int32_t row) { return Failed ? nullptr : static_cast<TObVedRow*>(RowAt(row)); }

// The figures of the level come from the turnover computation and its totals
// cache only; a failed or stopped computation leaves the table empty.
bool TObVedGrid::OpenData() {
  // Everything AcceptRow accumulates starts afresh here, or a rebuild would add the new rows to
  // the old totals and keep quantity columns the new level may not need.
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
  Expanded = (ReportFurtherFlags() & rfExpandedQtyColumns) != 0;

  // Header widths: the money columns are at least as wide as the date headers.
  QtyWidth = TextWidth(PStr(UiText(Expanded ? 15312 : 14478)));
  PriceWidth = TextWidth(PStr(UiText(15313)));
  UnitWidth = TextWidth(PStr(UiText(15216)));
  CloseHeadWidth = TextWidth(PStr(GroupHead(5, PeriodStart, PeriodEnd)));
  TurnHeadWidth = TextWidth(PStr(UiText(14475)));
  OpenHeadWidth = Params.Mode == 0 ? TextWidth(PStr(GroupHead(1, PeriodStart, PeriodEnd))) : 0;
  MoneyWidth = std::max(CloseHeadWidth, OpenHeadWidth);
  if (!Expanded) QtyWidth = std::max(QtyWidth, MoneyWidth);

  // Side 1 means debit balances, 2 credit, 3 both, 0 an off-balance account. The top level has no
  // parent and counts as 3, so it shows both sides.
  ParentSide = 3;
  ParentKeepsQty = false;
  ParentUnit = PStr();
  if (!TopLevel) {
    std::unique_ptr<TScetRec> parent(FindScet(ParentCode));
    // A parent that is not found gives false, while a failed computation below gives true with
    // Failed set, so that AddStatusTexts can report it.
    if (!parent) return false;
    ParentSide = GetScetSide(parent.get());
    ParentKeepsQty = (parent->Flags & sfQuantity) != 0;
    ParentUnit = parent->Unit;
  }
  // A failed or stopped computation leaves the table empty, its status saying why.
  PStr level = TopLevel ? PStr() : ParentCode;
  // The order matters: the totals are computed for the level, the cache is made ready, and only
  // then are the rows loaded, since AcceptRow looks up the totals of each account it lists.
  if (!PlScetDb || !GetScetTotals(level, PeriodStart, PeriodEnd, nullptr) || !EnsureTotalsCache(PlScetDb) ||
      !TScetTreeGrid::OpenData()) {
    Failed = true;
    // Rows accepted before a stop may already have been summed, so the partial total is wiped.
    Totals = TBalanceRec{};
    return true;
  }
  // ShowQty is settled only once the accounts have been through AcceptRow, so the columns cannot
  // be listed earlier.
  MakeColumns();
  // Both extremes are measured because a minus sign can make a smaller amount wider, and the
  // totals because they can outgrow every single row.
  for (Kopecks s : {MaxSum, MinSum, Totals.OpenDebit, Totals.OpenCredit, Totals.Debit, Totals.Credit,
                    Totals.CloseDebit, Totals.CloseCredit})
    MoneyWidth = std::max(MoneyWidth, TextWidth(PStr(Money(s))));
  if (!Expanded) QtyWidth = std::max(QtyWidth, MoneyWidth);
  CodeWidth = std::max({CodeWidth, TextWidth(PStr(UiText(14225))), TextWidth(PStr(UiText(14372)))});
  // Names in part are cut to about forty characters; in full they keep their width.
  if (!FullNames) NameWidth = std::min(NameWidth, TextWidth(PStr(std::string(40, 'x'))));
  return true;
}

// Lists the column kinds from left to right. A compact turnover sheet at the top level with names
// gives 0, 1, 3, 5, 7, 9, 11, 13; an expanded balance sheet with names and quantities under a
// debit-side parent gives 0, 1, 2, 15, 16, 17.
void TObVedGrid::MakeColumns() {
  Kinds.push_back(0);
  if (ShowNames) Kinds.push_back(1);
  if (Expanded && ShowQty) Kinds.push_back(2);
  bool both = ParentSide == 3 || ParentSide == 0;
  for (int g = Params.Mode ? 5 : 1; g <= 6; ++g) {
    if (!both && ((ParentSide == 1 && IsCreditBalance(g)) || (ParentSide == 2 && IsDebitBalance(g)))) continue;
    if (Expanded) {
      if (ShowQty) {
        Kinds.push_back(3 * g);
        Kinds.push_back(3 * g + 1);
      }
      Kinds.push_back(3 * g + 2);
    } else {
      if (ShowQty) Kinds.push_back(2 * g);
      Kinds.push_back(2 * g + 1);
    }
  }
}

// Answers 1 to keep the row, 0 to leave the account out and 2 when its totals cannot be looked up.
// The widths, the quantity flag and the total record grow as accounts pass through, so it relies
// on OpenData having reset them.
int TObVedGrid::AcceptRow(TScetRec* account, TScetTreeRow* treeRow) {
  auto* row = static_cast<TObVedRow*>(treeRow);
  uint16_t side = GetScetSide(account);
  // Off-balance accounts are listed on request or inside an off-balance parent. On request they
  // still stay out of the total row, which takes side 0 only under such a parent.
  if (side == 0 && !ShowOffBalance && ParentSide != 0) return 0;
  bool keepsQty = (account->Flags & sfQuantity) != 0;
  // One account with quantities is enough to give the whole level quantity columns; at the top
  // level they never appear.
  if (!SumOnly && !TopLevel && keepsQty) ShowQty = true;
  row->Qty = !SumOnly && keepsQty && ShowQty;
  row->Flags = account->Flags;
  row->Side = side;
  row->Unit = account->Unit;
  row->Name = account->Name;
  // An account of 4 code levels under current level 2 gets depth 2 and, in GetRowCells, 4 spaces
  // of indent. Depth 0 marks the accounts that may go into the total.
  row->Depth = std::max(0, int(AcctCodeLevelCount(account->Code)) - int(CurrentLevel()));
  if (!LookupTotals(account, row->Totals)) return 2;
  const TBalanceRec& t = row->Totals;
  bool used = false;
  // Takes one value group into the column widths and marks the account as used if its sum is not
  // zero; a quantity alone does not count as use.
  auto test = [&](int g) {
    Kopecks sum = GroupSum(t, g);
    if (sum != 0) used = true;
    MaxSum = std::max(MaxSum, sum);
    MinSum = std::min(MinSum, sum);
    if (!row->Qty) return;
    double qty = GroupQty(t, g);
    PStr text;
    FormatQty(text, qty);
    if (!Expanded) {
      QtyWidth = std::max(QtyWidth, TextWidth(PStr(std::string(text.View()) + " " + std::string(account->Unit.View()))));
    } else {
      QtyWidth = std::max(QtyWidth, TextWidth(text));
      UnitWidth = std::max(UnitWidth, TextWidth(account->Unit));
    }
    double price = PriceFromSum(qty, sum);
    if (price != 0) {
      FormatPrice(text, price);
      if (Expanded) PriceWidth = std::max(PriceWidth, TextWidth(text));
      else QtyWidth = std::max(QtyWidth, TextWidth(text));
    }
  };
  // Only groups that the mode and the side can show are tested. In a balance sheet an account with
  // turnover but a zero closing balance therefore counts as unused.
  if (Params.Mode == 0) {
    test(3);
    test(4);
  }
  bool debit = side == 1 || side == 0 || side == 3, credit = side == 2 || side == 0 || side == 3;
  if (debit) {
    test(5);
    if (Params.Mode == 0) test(1);
  }
  if (credit) {
    test(6);
    if (Params.Mode == 0) test(2);
  }
  if (!used && !ShowUnused) return 0;
  // The total row sums the accounts of the current level only.
  if (row->Depth == 0 && (side != 0 || ParentSide == 0)) AddBalanceRecord(Totals, t);
  return 1;
}

int TObVedGrid::ColumnKind(int32_t column) const {
  return column >= 0 && column < int32_t(Kinds.size()) ? Kinds[size_t(column)] : -1;
}

int32_t TObVedGrid::KindWidth(int kind) const {
  if (kind == 0) return CodeWidth;
  if (kind == 1) return NameWidth;
  if (Expanded && kind == 2) return UnitWidth;
  TValueColumn v = ValueColumn(kind, Expanded);
  if (!Expanded) return v.part == kSum ? MoneyWidth : QtyWidth;
  // In the expanded layout each column is widened to its group's heading; in the compact one
  // MoneyWidth already covers the dated headings.
  int32_t head = v.group <= 2 ? OpenHeadWidth : v.group <= 4 ? TurnHeadWidth : CloseHeadWidth;
  int32_t own = v.part == kQty ? QtyWidth : v.part == kPrice ? PriceWidth : MoneyWidth;
  return std::max(own, head);
}

void TObVedGrid::HeaderCells(TTaggedStrNode*& chain) {
  for (int kind : Kinds) {
    uint32_t tag = uint32_t(KindWidth(kind)) | kCellPixels | kCellCentre;
    if (kind == 0) {
      Add(chain, UiText(14372), tag);
      continue;
    }
    if (kind == 1) {
      // Names in part take what the window has left; in full their own width.
      Add(chain, UiText(14400), tag | (FullNames ? 0 : kCellStretch));
      continue;
    }
    if (Expanded && kind == 2) {
      Add(chain, UiText(15216), tag);
      continue;
    }
    TValueColumn v = ValueColumn(kind, Expanded);
    // Carriage returns split the heading into lines: the dated balance or turnover caption, then
    // debit for an odd group or credit for an even one, and a third line only with quantities.
    // GetHeaderLineCount answers 2 or 3 by the same flag, so the two must change together.
    std::string head = GroupHead(v.group, PeriodStart, PeriodEnd) + "\r" + UiText(v.group % 2 ? 14002 : 14003);
    if (ShowQty) {
      uint16_t third = v.part == kSum ? 14228 : v.part == kQtyPrice ? 14478 : v.part == kQty ? 15312 : 15313;
      head += "\r" + UiText(third);
    }
    Add(chain, head, tag);
  }
}

// Makes one cell for each kind in Kinds, blank ones included, since a skipped cell would shift
// those after it into the wrong columns.
TTaggedStrNode* TObVedGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    HeaderCells(chain);
    return chain;
  }
  int32_t count = DataRowCount();
  // The total is asked for either as the pinned row or as the index just past the data. r stays
  // null for it, so each use of r below needs the total ruled out first.
  bool total = row == kTotalRow || row == count;
  TObVedRow* r = total ? nullptr : SheetRow(row);
  if (!total && !r) return nullptr;
  const TBalanceRec& t = total ? Totals : r->Totals;
  uint16_t side = total ? 3 : r->Side;
  uint32_t emphasis = total || (r->Flags & sfGroup) ? kCellEmphasised : 0;
  for (int kind : Kinds) {
    if (kind == 0) {
      if (total) {
        Add(chain, UiText(14225), kCellRight | kCellEmphasised);
      } else {
        std::string code(size_t(2 * r->Depth), ' ');
        code += std::string(r->Code.View());
        Add(chain, code, emphasis | ((r->Flags & sfAnalytic) ? kCellGreen : 0));
      }
      continue;
    }
    if (kind == 1) {
      PStr name;
      if (r) CodeNameOneLine(r->Name, name);
      Add(chain, std::string(name.View()), emphasis);
      continue;
    }
    if (Expanded && kind == 2) {
      Add(chain, std::string((total ? ParentUnit : r->Unit).View()), emphasis);
      continue;
    }
    TValueColumn v = ValueColumn(kind, Expanded);
    int g = v.group;
    // An active account has no credit balance cells, a passive one no debit ones.
    bool empty = !total && ((side == 1 && IsCreditBalance(g)) || (side == 2 && IsDebitBalance(g)));
    if (v.part == kSum) {
      if (empty) Add(chain, std::string(), 0);
      else ListAppend(chain, SumCell(int32_t(emphasis), nullptr, GroupSum(t, g)));
      continue;
    }
    // Quantities: the total row shows them only in the expanded layout and
    // only when its parent keeps quantities.
    bool qty = total ? Expanded && ParentKeepsQty : r->Qty;
    if (empty || !qty) {
      Add(chain, std::string(), 0);
      continue;
    }
    switch (v.part) {
      case kQtyPrice:
        // r cannot be null here: this part exists only in the compact layout, where the total row
        // shows no quantities and has already got its blank cell.
        ListAppend(chain, QtyPriceCell(r->Unit, int32_t(emphasis), nullptr, GroupQty(t, g), GroupSum(t, g)));
        break;
      case kQty: ListAppend(chain, QtyCell(int32_t(emphasis), nullptr, GroupQty(t, g))); break;
      default: ListAppend(chain, PriceCell(int32_t(emphasis), nullptr, GroupQty(t, g), GroupSum(t, g)));
    }
  }
  return chain;
}

int32_t TObVedGrid::GetColumnKind(int32_t column) {
  int kind = ColumnKind(column);
  return kind >= 0 && IsNumericKind(kind) ? 1 : 0;
}

// Fills values[0] and returns 1, or returns -1 for text columns and rows outside the table. Sums
// turn from kopecks into roubles, 12345 becoming 123.45, and a compact quantity column gives its
// quantity without the price.
int32_t TObVedGrid::GetCellNumbers(int32_t column, int32_t row, long double values[2]) {
  int kind = ColumnKind(column);
  if (kind < 0 || !IsNumericKind(kind)) return -1;
  int32_t count = DataRowCount();
  TObVedRow* r = row == kTotalRow || row == count ? nullptr : SheetRow(row);
  const TBalanceRec* t = r ? &r->Totals : row == kTotalRow || row == count ? &Totals : nullptr;
  if (!t) return -1;
  TValueColumn v = ValueColumn(kind, Expanded);
  switch (v.part) {
    case kSum: values[0] = (long double)GroupSum(*t, v.group) / 100; break;
    case kPrice: values[0] = PriceFromSum(GroupQty(*t, v.group), GroupSum(*t, v.group)); break;
    default: values[0] = GroupQty(*t, v.group);
  }
  return 1;
}

void TObVedGrid::GetTitle(PStr& text) {
  TScetTreeGrid::GetTitle(text);
  std::string title(text.View());
  if (Params.CorrCode.Len()) {
    // An analytics code is named as it is; another one by the account above its first analytics level.
    PStr shown = Params.CorrCode;
    if (!IsZeroGroupCode(shown)) {
      PStr parent;
      GetAnalyticParent(shown, parent);
      if (parent.Len()) shown = parent;
    }
    title += " " + UiText(15121) + " " + std::string(shown.View());
    std::unique_ptr<TScetRec> corr(FindScetIfAny(shown));
    if (corr) {
      PStr name;
      CodeNameOneLine(corr->Name, name);
      title += " \"" + std::string(name.View()) + "\"";
    }
  }
  text = PStr(title.substr(0, 255));
}

void TObVedGrid::GetReportTitle(PStr& text) {
  TScetTreeGrid::GetReportTitle(text);
  std::string title(text.View());
  if (Params.Mode == 0) {
    PStr period;
    ReportPeriodCaption(PeriodStart, PeriodEnd, period);
    title += " " + std::string(period.View());
  } else {
    std::string on = UiText(14476);
    // The caption is lowered byte by byte in the 1251 code page because here it stands in the
    // middle of the title.
    for (char& c : on) c = char(CharLower1251(uint8_t(c)));
    title += " " + on + " " + DateText(PeriodEnd);
  }
  text = PStr(title.substr(0, 255));
}

// The topic names the period and the level shown.
void TObVedGrid::GetDdeReportParts(TDdeReportParts& parts) {
  PStr period;
  PeriodText(PeriodStart, PeriodEnd, period);
  parts.Period = std::string(period.View());
  if (!TopLevel) parts.Period += " " + std::string(ParentCode.View());
}

void TObVedGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  if (Failed) Add(chain, ReportNotMadeText(), kCellWarning);
  if (Filtered) Add(chain, UiText(14241), 0);
  TScetTreeGrid::AddStatusTexts(chain);
}

void TObVedGrid::EditOrAdd(bool) {
  TObVedRow* r = SheetRow(CurrentRow);
  if (!r) return;
  PStr code = r->Code;
  // The new window took the automatic filter over: this sheet gives it up and goes.
  if (OpenReportForAccount(this, code, Params.CorrCode, PeriodStart, PeriodEnd)) {
    Params.OwnFilter = false;
    // Posted rather than sent, so the window closes after this method has returned and not while
    // it is still running; an embedded sheet is left open.
    if (Parent && Parent->Window && !IsEmbedded()) PostMessageA(Parent->Window, WM_CLOSE, 0, 0);
  }
}

// Handled commands end with command set to 0; the default branch returns early so that the base's
// own answer stands.
void TObVedGrid::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdNewSheet:
      if (Params.Mode) OpenOstVedEx(nullptr, Params.CorrCode, true, true, false, false, false);
      else OpenObVedEx(nullptr, Params.CorrCode, true, true, false, false, false);
      break;
    case CmdPeriodChanged:
      // The main window follows a new period with 50010 when reports
      // recalculate by themselves: the sheet is made once, then.
      break;
    case CmdRecalc:
      // NoAutoRecalc stops only the automatic recalculation; CmdRecount still rebuilds the sheet.
      if (Params.NoAutoRecalc) break;
      [[fallthrough]];
    case CmdRecount: RebuildReport(this); break;
    default: TScetTreeGrid::DoCommand(command); return;
  }
  command = 0;
}

bool TObVedGrid::IsCommandEnabled(unsigned command) {
  return command == CmdNewSheet || IsReportCommandOn(command) || TScetTreeGrid::IsCommandEnabled(command);
}

//--- the frame and the openers

TObVedFrame::TObVedFrame(const TSheetViewParams& params)
    : TTableFrame(nullptr, params.Title.c_str(), 0), Params(params) {
  WindowKind = params.Mode ? kBalanceSheetKind : kTurnoverSheetKind;
  HelpContext = params.Mode ? kBalanceHelp : kTurnoverHelp;
}

TTableGrid* TObVedFrame::CreateGrid(void*) { return new TObVedGrid(this, Params); }

namespace {

TObVedFrame* OpenSheet(uint8_t mode, const unsigned char* code, const unsigned char* corrCode, bool topLevel,
                       bool allowSecond, bool showOffBalance, bool ownFilter, bool noAutoRecalc) {
  if (!PlScetDb || !UiApplication) return nullptr;
  uint16_t kind = mode ? kBalanceSheetKind : kTurnoverSheetKind;
  // An open window is brought forward as it stands; the codes and flags passed in are not applied
  // to it.
  if (!allowSecond) {
    if (TObVedFrame* open = FindOpenFrame<TObVedFrame>(kind)) {
      if (IsIconic(open->Window)) ShowWindow(open->Window, SW_RESTORE);
      SendMessageA(GetParent(open->Window), WM_MDIACTIVATE, WPARAM(open->Window), 0);
      return open;
    }
  }
  TSheetViewParams p;
  // Both codes carry their length in the first byte and the text after it. A null pointer leaves
  // the code empty, and an empty account code means the top level below.
  if (code) p.Code = PStr(std::string_view(reinterpret_cast<const char*>(code + 1), code[0]));
  if (corrCode) p.CorrCode = PStr(std::string_view(reinterpret_cast<const char*>(corrCode + 1), corrCode[0]));
  p.TopLevel = topLevel || p.Code.Len() == 0;
  p.Title = UiText(mode ? 14477 : 14474);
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
