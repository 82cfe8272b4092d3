/*
 * Shows one computed account report as a grid. OpenData builds a TScetReport from Def, then
 * measures the column widths in characters from its rows and columns. MapColumn turns a grid
 * column into a negative code for a leading column or an index into Report->Columns, and the cell,
 * number and command methods go through it, so ColumnCount has to add the same leading columns.
 * Report is null before a build and after a failed one, and Built tells these two states apart.
 * The frame carries the definition and hands it to the grid it creates.
 */
#include "accwindows/ScetReportWindow.h"

#include "tables/LawSupportGrid.h"

#include <algorithm>
#include <string>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/THozOpFilter.h"
#include "accwindows/HozOpFilter.h"
#include "accwindows/ReportOpeners.h"
#include "accwindows/ReportSettings.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "winframe/TUiApp.h"

using trw::UiText;

namespace {

// Indexed by Def.Kind, so both constructors compare the kind with kZofKindCount first and use help
// context 0 beyond it.
constexpr uint16_t kHelp[kZofKindCount] = {606, 607, 605, 608, 604, 608, 608};
constexpr unsigned CmdRecalc = 50010, CmdRecount = 50011;
// Negative, so that they cannot meet the data column indexes, which start at 0; a test of m >= 0
// after MapColumn therefore means a data column.
constexpr int32_t kNumberColumn = -1, kDateColumn = -2, kAccountColumn = -3, kNameColumn = -4;

// The text is cut to 255 characters before it becomes a PStr. The tag holds flags, a width in
// characters, or both joined, as in the header.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text.substr(0, 255)), int32_t(tag), nullptr));
}

std::string Money(Kopecks sum) {
  PStr t;
  FormatKopecks(t, sum);
  return std::string(t.View());
}

// "\r" parts the header's lines. With chessBalances a closing balance gets a middle line, three in
// all, and GetHeaderLineCount returns 3 on the same condition; the two must change together.
std::string ColumnHeader(const TScetReportColumn& c, bool chessBalances) {
  std::string balance = UiText(14481) + "\r";
  switch (c.Kind) {
    case rcOpenDebit: return balance + UiText(14511) + "\r" + UiText(14002);
    case rcOpenCredit: return balance + UiText(14511) + "\r" + UiText(14003);
    case rcDebitFrom: return UiText(14486) + "\r" + c.Code;
    case rcDebitTotal: return UiText(14225) + "\r" + UiText(14002);
    case rcCreditTo: return UiText(14533) + "\r" + c.Code;
    case rcCreditTotal: return UiText(14225) + "\r" + UiText(14003);
    case rcBalanceDebit: return balance + (chessBalances ? UiText(14512) + "\r" : "") + UiText(14002);
    default: return balance + (chessBalances ? UiText(14512) + "\r" : "") + UiText(14003);
  }
}

}  // namespace

TScetReportGrid::TScetReportGrid(TUiObject* parent, const TScetReportDef& def)
    : TDdeTableGrid(parent, uint16_t(0x2480)), Def(def) {
  uint16_t flags = ReportFlags();
  if (flags & rfVLines) Options |= kGridVLines;
  if (flags & rfHLines) Options |= kGridHLines;
  HelpContext = Def.Kind < kZofKindCount ? kHelp[Def.Kind] : 0;
}

void TScetReportGrid::Destruct() {
  Report.reset();
  // A report that set the automatic filter for its account clears it once, as it goes.
  if (Def.ClearFilterOnClose && HozOpFilter) {
    ResetHozOpFilter(*HozOpFilter);
    NotifyReportFilterReset();
  }
  TDdeTableGrid::Destruct();
}

// Built is set before the build is tried, so a failure still counts: RowCount then gives 0 rather
// than 1, and the status line gets its warning.
bool TScetReportGrid::OpenData() {
  Report = std::make_unique<TScetReport>(Def);
  Built = true;
  // A failed or stopped build leaves the table empty, its status saying why.
  if (!Report->Build()) {
    // The other methods take a non-null Report as a finished one, so a failed build must not leave
    // its object here.
    Report.reset();
    return TDdeTableGrid::OpenData();
  }
  // Widths in characters: the header words, the codes and the largest amounts.
  SumWidth = int32_t(std::max({UiText(14486).size(), UiText(14511).size(), UiText(14512).size()})) + 1;
  AccountWidth = int32_t(std::max(UiText(14372).size(), UiText(14225).size())) + 1;
  // With Detail above 1 this is only a starting width, raised below to the longest period text.
  DateWidth = Def.Detail > 1 ? 8 : 11;
  NumberWidth = int32_t(UiText(14514).size()) + 1;
  // Half of the report's name width, but at least 20: 60 gives 30, while 30 gives 20.
  NameWidth = std::max<int32_t>(20, Report->NameWidth / 2);
  // Each column's own width: its code and its amounts; the common sum width
  // the widest amount. With "Разная ширина" an expanded column keeps its own
  // (never narrower than the common one), else every column takes the common.
  // An amount's text never shortens as the amount grows away from zero, so
  // a column's widest is that of its largest or its smallest amount.
  ColumnWidths.assign(Report->Columns.size(), 0);
  std::vector<std::pair<Kopecks, Kopecks>> ranges = Report->SumRanges();
  // First pass: a column's own width is the longer of its code and its amounts, plus one. A
  // 4-character code with a 9-character amount gives 10. The amounts of expanded columns raise
  // SumWidth as well.
  for (size_t c = 0; c < Report->Columns.size(); ++c) {
    int32_t own = int32_t(Report->Columns[c].Code.size()) + 1;
    // Without rows there are no amounts to measure, and the width comes from the code alone.
    if (!Report->Rows.empty())
      for (Kopecks sum : {ranges[c].first, ranges[c].second}) {
        int32_t amount = int32_t(Money(sum).size()) + 1;
        own = std::max(own, amount);
        SumWidth = std::max(SumWidth, amount);
      }
    ColumnWidths[c] = own;
  }
  // Second pass: SumWidth has to be final before the third pass hands it out. As it already covers
  // the amounts, only a long code can make a column wider. With SumWidth 12 and an expanded column
  // whose code has 15 characters, that column gets 16 and the others stay at 12 under zoOwnWidths;
  // without the option all get 16.
  bool ownWidths = (Def.Options & zoOwnWidths) != 0;
  for (size_t c = 0; c < ColumnWidths.size(); ++c) {
    uint8_t kind = Report->Columns[c].Kind;
    bool expanded = kind == rcDebitFrom || kind == rcCreditTo;
    if (!ownWidths || !expanded) SumWidth = std::max(SumWidth, ColumnWidths[c]);
  }
  for (size_t c = 0; c < ColumnWidths.size(); ++c) {
    uint8_t kind = Report->Columns[c].Kind;
    bool expanded = kind == rcDebitFrom || kind == rcCreditTo;
    ColumnWidths[c] = ownWidths && expanded ? std::max(ColumnWidths[c], SumWidth) : SumWidth;
  }
  // Heading and account total texts stand in the date column when the rows are not accounts, so
  // that column must hold their words and the code, not just a date.
  for (const TScetReportRow& r : Report->Rows) {
    AccountWidth = std::max(AccountWidth, int32_t(r.Code.size()) + 1);
    if (r.Kind == rrHead) DateWidth = std::max(DateWidth, int32_t(r.Code.size()) + 5);
    if (r.Kind == rrAccountTotal) DateWidth = std::max(DateWidth, int32_t(r.Code.size() + UiText(14225).size()) + 5);
    if (r.Kind == rrPeriod && Def.Detail > 1) {
      PStr text;
      PeriodRangeText(r.From, r.To, ReportPeriodKind(Def.Detail), text);
      DateWidth = std::max(DateWidth, int32_t(text.Len()) + 1);
    }
  }
  return TDdeTableGrid::OpenData();
}

// Names belong to operations or to accounts in rows; a table of periods has none, whatever
// NamesMode says.
bool TScetReportGrid::HasNameColumn() const {
  return Report && Def.NamesMode != 0 && (Report->OperationRows || Report->ByRows);
}

// The leading columns are counted off before the data index. With operation rows and names, column
// 2 is the name and column 3 gives 3 - 2 - 1 = 0, the first data column. Without a report only the
// date column leads.
int32_t TScetReportGrid::MapColumn(int32_t column) const {
  if (!Report) return column == 0 ? kDateColumn : column - 1;
  bool names = HasNameColumn();
  if (Report->OperationRows) {
    if (column == 0) return kNumberColumn;
    if (column == 1) return kDateColumn;
    if (names && column == 2) return kNameColumn;
    return column - 2 - (names ? 1 : 0);
  }
  if (Report->ByRows) {
    if (column == 0) return kAccountColumn;
    if (names && column == 1) return kNameColumn;
    return column - 1 - (names ? 1 : 0);
  }
  return column == 0 ? kDateColumn : column - 1;
}

int32_t TScetReportGrid::ColumnCount() {
  if (!Report) return 1;
  return int32_t(Report->Columns.size()) + (Report->OperationRows ? 2 : 1) + (HasNameColumn() ? 1 : 0);
}

// One row is reported until a build has been tried, none after a failed one. GetCellText gives
// null for that first row, as there is no report to read.
int32_t TScetReportGrid::RowCount() { return Report ? int32_t(Report->Rows.size()) : Built ? 0 : 1; }

// Number and date stay fixed for operation rows; the name column, though it leads too, is not
// counted.
int32_t TScetReportGrid::GetFixedColumnCount() { return Report && Report->OperationRows ? 2 : 1; }

int32_t TScetReportGrid::GetHeaderLineCount() {
  return Report && Report->ByRows && (Def.Options & zoBalances) ? 3 : 2;
}

// 2 marks the date column, 1 a data column, and 0 the number, account and name columns.
int32_t TScetReportGrid::GetColumnKind(int32_t column) {
  int32_t m = MapColumn(column);
  return m == kDateColumn ? 2 : m >= 0 ? 1 : 0;
}

TTaggedStrNode* TScetReportGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  int32_t n = ColumnCount();
  for (int32_t c = 0; c < n; ++c) ListAppend(chain, GetCellText(c, row));
  return chain;
}

// The header is answered first, as it needs no report. Next come the leading columns, whose text
// depends on the row's kind, and last the data columns, taken from the computed cells.
TTaggedStrNode* TScetReportGrid::GetCellText(int32_t column, int32_t row) {
  TTaggedStrNode* chain = nullptr;
  int32_t m = MapColumn(column);
  if (row == kHeaderRow) {
    std::string text;
    // Before a build ColumnWidths is empty, and the common width stands in.
    uint32_t width = m >= 0 && m < int32_t(ColumnWidths.size()) ? uint32_t(ColumnWidths[size_t(m)]) : uint32_t(SumWidth);
    switch (m) {
      case kNumberColumn: text = UiText(14514), width = uint32_t(NumberWidth); break;
      case kDateColumn: text = UiText(14243), width = uint32_t(DateWidth); break;
      case kAccountColumn: text = UiText(14372), width = uint32_t(AccountWidth); break;
      case kNameColumn:
        text = UiText(Report && Report->OperationRows ? 14515 : 14400), width = uint32_t(NameWidth);
        break;
      default:
        if (Report && m < int32_t(Report->Columns.size()))
          text = ColumnHeader(Report->Columns[size_t(m)], Report->ByRows && (Def.Options & zoBalances));
    }
    // The name column may stretch beyond NameWidth except when NamesMode is 2.
    uint32_t tag = width | kCellCentre | (m == kNameColumn && Def.NamesMode != 2 ? kCellStretch : 0);
    Add(chain, text, tag);
    return chain;
  }
  if (!Report) return nullptr;
  // The total row repeats the last report row. With no rows the index becomes -1 and the check
  // below returns null.
  int32_t index = row == kTotalRow ? int32_t(Report->Rows.size()) - 1 : row;
  if (index < 0 || index >= int32_t(Report->Rows.size())) return nullptr;
  const TScetReportRow& r = Report->Rows[size_t(index)];
  if (m < 0) {
    std::string text;
    uint32_t tag = kCellRight;
    switch (r.Kind) {
      case rrOperation:
      case rrPeriod:
      case rrAccount:
        // Positions count from 0 and are shown from 1, so the record at position 0 is number 1.
        if (m == kNumberColumn && r.Kind == rrOperation) text = std::to_string(r.Position + 1);
        if (m == kDateColumn) {
          PStr t;
          if (Def.Detail != 0) PeriodRangeText(r.From, r.To, ReportPeriodKind(Def.Detail), t);
          else DateDocCellText(r.From, (JournalSettingsBlock[0] & 2) ? PStr(r.Document).b : PStr().b, t);
          text = std::string(t.View());
        }
        if (m == kAccountColumn) text = r.Code, tag = 0;
        if (m == kNameColumn) {
          tag = 0;
          // The operation is read from the database by its position whenever the cell is asked
          // for. If the read gives no THozOpRec, the cell stays blank.
          if (r.Kind == rrOperation && HozOpDb) {
            std::unique_ptr<TDbRecord> rec(GetRecordAt(HozOpDb, r.Position, kReadNoEntries));
            auto* op = dynamic_cast<THozOpRec*>(rec.get());
            PStr content;
            if (op) PStrFromHeap(op->Content, content);
            TextOnOneLine(content, content);
            text = std::string(content.View());
          } else if (r.Kind == rrAccount) {
            std::unique_ptr<TScetRec> account(FindScetIfAny(PStr(r.Code)));
            PStr name;
            if (account) CodeNameOneLine(account->Name, name);
            text = std::string(name.View());
          }
        }
        break;
      case rrHead:
        // MapColumn yields either a date or an account column for a given layout, not both, so the
        // heading appears once in the row.
        if (m == kDateColumn || m == kAccountColumn) text = UiText(14534) + " " + r.Code;
        break;
      case rrAccountTotal:
        if (m == kDateColumn || m == kAccountColumn) text = UiText(14225) + " " + UiText(14513) + " " + r.Code;
        break;
      case rrGrandTotal:
        if (m == kDateColumn || m == kAccountColumn) text = UiText(14225);
        break;
      default: break;
    }
    Add(chain, text, tag | (r.Kind == rrGrandTotal || r.Kind == rrAccountTotal ? kCellEmphasised : 0));
    return chain;
  }
  if (m >= int32_t(Report->Columns.size())) return nullptr;
  uint8_t kind = Report->Columns[size_t(m)].Kind;
  bool balance = kind == rcBalanceDebit || kind == rcBalanceCredit;
  bool shown = true;
  // Opening and heading rows show closing balance columns only; the rest are blank whatever the
  // cell holds.
  if ((r.Kind == rrOpening || r.Kind == rrHead) && !balance) shown = false;
  // Plain weight is for operation, period and account rows in expanded columns. Totals and
  // balances are emphasised in those rows too.
  uint32_t tag = (r.Kind == rrOperation || r.Kind == rrPeriod || r.Kind == rrAccount) &&
                         (kind == rcDebitFrom || kind == rcCreditTo)
                     ? 0
                     : kCellEmphasised;
  // Cells are addressed by the row's CellRow, not by its place in Rows.
  TScetReportCell cell = Report->Cell(m, r.CellRow);
  bool qty = Report->QtyMode && r.Qty;
  // A zero sum is left blank, unless the row shows quantities and has one: sum 0 with quantity 5
  // is shown in such a row and blank in another.
  if (!shown || (cell.Sum == 0 && (!qty || cell.Qty == 0))) {
    Add(chain, std::string(), uint32_t(m < int32_t(ColumnWidths.size()) ? ColumnWidths[size_t(m)] : SumWidth));
    return chain;
  }
  if (qty) return SumQtyPriceCell(PStr(r.Unit), int32_t(tag), nullptr, cell.Qty, cell.Sum);
  return SumCell(int32_t(tag), nullptr, cell.Sum);
}

// Returns how many values were filled, or -1 where there is no data cell. Kopecks become units,
// 12345 giving 123.45, and the quantity follows in quantity rows. Cells that GetCellText leaves
// blank still give their numbers here.
int32_t TScetReportGrid::GetCellNumbers(int32_t column, int32_t row, long double values[2]) {
  int32_t m = MapColumn(column);
  if (!Report || m < 0 || m >= int32_t(Report->Columns.size())) return -1;
  int32_t index = row == kTotalRow ? int32_t(Report->Rows.size()) - 1 : row;
  if (index < 0 || index >= int32_t(Report->Rows.size())) return -1;
  const TScetReportRow& r = Report->Rows[size_t(index)];
  TScetReportCell cell = Report->Cell(m, r.CellRow);
  values[0] = (long double)cell.Sum * 0.01L;
  if (Report->QtyMode && r.Qty) {
    values[1] = cell.Qty;
    return 2;
  }
  return 1;
}

void TScetReportGrid::GetTitle(PStr& text) {
  std::string title(Def.Name.View());
  if (title.empty()) title = UiText(ZofKindNameText(Def.Kind));
  if (Def.Accounts.Len()) title += " (" + UiText(14534) + " " + std::string(Def.Accounts.View()) + ")";
  if (Def.Breakdown.Len()) {
    title += " " + UiText(15121) + " " + std::string(Def.Breakdown.View());
    std::unique_ptr<TScetRec> account(FindScetIfAny(Def.Breakdown));
    if (account) {
      PStr name;
      CodeNameOneLine(account->Name, name);
      title += " \"" + std::string(name.View()) + "\"";
    }
  }
  text = PStr(title.substr(0, 255));
}

// The joined text is cut to 255 again, so after a very long title the period is what gets
// shortened.
void TScetReportGrid::GetReportTitle(PStr& text) {
  GetTitle(text);
  PStr period;
  ReportPeriodCaption(Def.PeriodStart, Def.PeriodEnd, period);
  text = PStr((std::string(text.View()) + " " + std::string(period.View())).substr(0, 255));
}

// The period is shown even without a report. The failure text waits for Built, so it does not
// appear before the first build.
void TScetReportGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  PStr period;
  PeriodText(Def.PeriodStart, Def.PeriodEnd, period);
  Add(chain, std::string(period.View()), kCellRight);
  if (!Report && Built) Add(chain, ReportNotMadeText(), kCellWarning);
  if (Report && Report->FilterWasOn) Add(chain, UiText(14241), 0);
  TDdeTableGrid::AddStatusTexts(chain);
}

void TScetReportGrid::DoCommand(uint16_t& command) {
  TDdeTableGrid::DoCommand(command);
  // The base class has had its turn, and 0 means the command is already dealt with. Cases that
  // break set it to 0 below; the default leaves it for others.
  switch (command) {
    case 0: return;
    case CmdOpenRow: {
      // The cash movement card of the row's account, limited to the column's correspondent.
      if (!Report || CurrentRow < 0 || CurrentRow >= int32_t(Report->Rows.size())) break;
      const TScetReportRow& r = Report->Rows[size_t(CurrentRow)];
      // A row without a code stands for the report's own account, but only when the report covers
      // a single one.
      std::string account = r.Code.empty() && !Report->Several ? std::string(Def.Accounts.View()) : r.Code, corr;
      int32_t m = MapColumn(CurrentColumn);
      if (m >= 0 && m < int32_t(Report->Columns.size())) {
        const TScetReportColumn& c = Report->Columns[size_t(m)];
        if (c.Kind == rcDebitFrom || c.Kind == rcCreditTo) corr = c.Code;
      }
      // With no account known, the column's correspondent becomes the account and no correspondent
      // limit remains.
      if (account.empty()) account.swap(corr);
      bool period = r.Kind == rrPeriod;
      // A row's To is its last day, while the period's end is the day after: a row for days 10 to
      // 19 passes 10 and 20.
      OpenDvizReport(PStr(account), Def.Breakdown, PStr(corr), period ? r.From : Def.PeriodStart,
                     period ? DayNum(r.To + 1) : Def.PeriodEnd, false, false);
      break;
    }
    case CmdRecalc:
      // A frozen report ignores this command, which still counts as handled; CmdRecount rebuilds
      // it all the same.
      if (Def.Frozen) break;
      [[fallthrough]];
    case CmdRecount: RebuildReport(this); break;
    case CmdLawSupportContext: LawSupportGridCall(this); break;
    default: return;
  }
  command = 0;
}

bool TScetReportGrid::IsCommandEnabled(unsigned command) {
  if (command == CmdLawSupportContext) return LawSupportGridAvailable();
  return IsReportCommandOn(command) || TDdeTableGrid::IsCommandEnabled(command);
}

bool TScetReportGrid::CaptionChanged(const PStr& text) { return LawSupportPresentRef(text); }

void TScetReportGrid::GetDdeReportParts(TDdeReportParts& parts) {
  parts.First = Def.PeriodStart;
  // PeriodEnd is the day after the period, so the last day is one less.
  parts.Last = DayNum(Def.PeriodEnd - 1);
  parts.Account = std::string(Def.Accounts.View());
}

TScetReportFrame::TScetReportFrame(const TScetReportDef& def, const char* caption)
    : TTableFrame(nullptr, caption, 0), Def(def) {
  WindowKind = kScetReportWindowKind;
  HelpContext = def.Kind < kZofKindCount ? kHelp[def.Kind] : 0;
}

// Frame and grid each hold their own copy of the definition; a later change to one does not reach
// the other.
TTableGrid* TScetReportFrame::CreateGrid(void*) { return new TScetReportGrid(this, Def); }

// Null without a running application or an open chart of accounts. An unnamed definition takes its
// kind's name as the caption.
TScetReportFrame* CreateScetReportWindow(const TScetReportDef& def) {
  if (!UiApplication || !PlScetDb) return nullptr;
  std::string caption(def.Name.View());
  if (caption.empty()) caption = UiText(ZofKindNameText(def.Kind));
  return TTableFrame::Open(new TScetReportFrame(def, caption.c_str()));
}
