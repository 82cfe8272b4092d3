/*
 * Builds an account turnover report as rows, columns and a sparse map of cells. Build makes the
 * rows and fixed columns, then walks the entries through CalcTurnovers; VisitEntry adds operation
 * rows and corresponding-account columns, and Side adds the sums. Balances are filled after the
 * walk, and empty rows are then dropped or given carried balances. Cells are keyed by a column's
 * slot and a row's CellRow, numbers that stay fixed while columns and rows are inserted, sorted or
 * removed.
 */
#include "accounting/ScetReport.h"

#include <algorithm>

#include "accounting/BalanceRecord.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/THozOpFilter.h"
#include "accounting/Turnovers.h"
#include "core/AcctCode.h"
#include "core/UiText.h"
#include "database/Users.h"

namespace {

// Takes a length-prefixed string: byte 0 is the length and the text follows. Null gives an empty
// string.
std::string Text(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == s.npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// "*" stands for any run of characters; case is kept.
bool WildMatch(std::string_view text, std::string_view pattern) {
  // On a mismatch the last "*" takes one more character and matching resumes after it. With "6*1"
  // and "6061" the star first takes nothing, then "0", then "06", after which the final "1"
  // matches. Only the latest star has to be remembered.
  size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string CutToLevel(const unsigned char* code, int level) {
  PStr out;
  ScetCodeAtLevel(code, level, out);
  return std::string(out.View());
}

bool InMask(const unsigned char* code, const std::string& mask) { return AcctCodeInMask(code, PStr(mask)); }

// Several accounts: empty, longer than a code, or holding "*" or ";".
bool IsPattern(const std::string& text) {
  return text.empty() || text.size() > 50 || text.find('*') != text.npos || text.find(';') != text.npos;
}

// The row order: code (the grand total equal to every code), kind, period
// end, then the operation's place.
int CompareRows(const TScetReportRow& a, const TScetReportRow& b) {
  // The grand total row has no code of its own, so against it only the later keys decide.
  if (a.Kind != rrGrandTotal && b.Kind != rrGrandTotal) {
    int c = CompareScetCodes(PStr(a.Code), PStr(b.Code));
    if (c) return c;
  }
  if (a.Kind != b.Kind) return a.Kind < b.Kind ? -1 : 1;
  if (a.To != b.To) return a.To < b.To ? -1 : 1;
  if (a.Kind == rrOperation && a.Position != b.Position) return a.Position < b.Position ? -1 : 1;
  return 0;
}

int CompareColumns(const TScetReportColumn& a, const TScetReportColumn& b) {
  if (a.Kind != b.Kind) return a.Kind < b.Kind ? -1 : 1;
  return CompareScetCodes(PStr(a.Code), PStr(b.Code));
}

// The slot fills the high 32 bits and the row the low 32: slot 2, row 5 gives 0x0000000200000005.
// The casts through uint32_t keep a sign from spreading into the other half. SumRanges takes the
// key apart the same way.
uint64_t CellKey(int32_t column, int32_t row) { return (uint64_t(uint32_t(column)) << 32) | uint32_t(row); }

// The kind goes in front because the total and balance columns share the empty code and differ
// only by kind.
std::string SlotKey(const std::string& code, uint8_t kind) { return char(kind) + code; }

}  // namespace

int ReportPeriodKind(int detail) { return detail; }

TScetReport::TScetReport(const TScetReportDef& def) : Def(def) {}
TScetReport::~TScetReport() = default;

// Def is kept, so Build can run again from the same definition. SideMask is not reset here because
// MakeRows assigns it anew.
void TScetReport::Clear() {
  Columns.clear();
  Rows.clear();
  cells_.clear();
  rowsByCode_.clear();
  opRows_.clear();
  groupRows_.clear();
  accounts_.clear();
  slots_.clear();
  belongs_.clear();
  corrCodes_.clear();
  Account.reset();
  QtyMode = false;
  NameWidth = 0;
  nextCellRow_ = nextSlot_ = totalCell_ = 0;
}

// A missing cell reads as zero and is not created, which keeps the map sparse.
TScetReportCell TScetReport::CellAt(int32_t slot, int32_t cellRow) const {
  auto it = cells_.find(CellKey(slot, cellRow));
  return it == cells_.end() ? TScetReportCell{} : it->second;
}

// Takes a position in Columns, not a slot; the position changes when a column is inserted before
// it, the slot does not.
TScetReportCell TScetReport::Cell(int32_t column, int32_t cellRow) const {
  if (column < 0 || column >= int32_t(Columns.size())) return TScetReportCell{};
  return CellAt(Columns[size_t(column)].Slot, cellRow);
}

std::vector<std::pair<Kopecks, Kopecks>> TScetReport::SumRanges() const {
  std::vector<std::pair<Kopecks, Kopecks>> ranges(Columns.size());
  std::vector<size_t> filled(Columns.size(), 0);
  std::unordered_map<int32_t, size_t> columnOf;  // by slot
  for (size_t c = 0; c < Columns.size(); ++c) columnOf[Columns[c].Slot] = c;
  // Cells of rows removed by RemoveEmptyRows remain in cells_, so only cell rows still present in
  // Rows may count.
  std::vector<bool> shown;
  for (const TScetReportRow& r : Rows) {
    if (r.CellRow < 0) continue;
    if (size_t(r.CellRow) >= shown.size()) shown.resize(size_t(r.CellRow) + 1);
    shown[size_t(r.CellRow)] = true;
  }
  // Only the cells made are visited: a report of many columns has few figures in each row.
  for (const auto& [key, cell] : cells_) {
    auto row = uint32_t(key), slot = uint32_t(key >> 32);
    auto column = columnOf.find(int32_t(slot));
    if (row >= shown.size() || !shown[row] || column == columnOf.end()) continue;
    auto& [low, high] = ranges[column->second];
    size_t& n = filled[column->second];
    low = n == 0 ? cell.Sum : std::min(low, cell.Sum);
    high = n == 0 ? cell.Sum : std::max(high, cell.Sum);
    ++n;
  }
  // A column with fewer cells than there are rows shows zero somewhere, so its range must include
  // 0. Cells of 300 and 500 among three rows give 0 to 500, not 300 to 500.
  for (size_t c = 0; c < Columns.size(); ++c)
    if (filled[c] < Rows.size()) {
      ranges[c].first = std::min<Kopecks>(filled[c] ? ranges[c].first : 0, 0);
      ranges[c].second = std::max<Kopecks>(filled[c] ? ranges[c].second : 0, 0);
    }
  return ranges;
}

// The order of steps matters: rows get their cell numbers before the walk, operation rows are
// merged after it, and balances come before empty rows are removed because they can mark a row as
// used. Any failure after the rows are begun clears the report and returns false.
bool TScetReport::Build() {
  Clear();
  std::string accounts = Text(Def.Accounts);
  FilterWasOn = HozOpFilter && HozOpFilter->IsOn();
  ByRows = (Def.Options & zoByRows) != 0;
  OperationRows = Def.Detail == 0 && !ByRows;
  Several = ByRows || IsPattern(accounts);
  SumOnly = (Def.Options & zoSumOnly) != 0;
  if (!PlScetDb || !HozOpDb) return false;
  if (!Several) {
    Account.reset(FindScet(Def.Accounts));
    if (!Account) {
      ShowScetNotFound(nullptr, Def.Accounts);
      return false;
    }
  } else if (ByRows && !IsPattern(accounts) && !CanAccessScet(Def.Accounts, 0)) {
    ShowScetNotFound(nullptr, Def.Accounts);
    return false;
  }
  // The chart stays in memory for both walks.
  LoadCodeList(PlScetDb);
  // Releases the chart on every way out of Build, including the failing ones.
  struct TRelease {
    ~TRelease() { ReleaseCodeList(PlScetDb); }
  } release;
  bool ok = MakeRows();
  if (ok) MakeColumns();

  // Every row made so far has its cell row; the rows an entry looks for are
  // indexed by code, and the head and total of each group.
  for (TScetReportRow& r : Rows) r.CellRow = nextCellRow_++;
  if (ok) {
    // MakeRows puts the grand total last, so the last row's cell row collects the report totals.
    totalCell_ = Rows.back().CellRow;
    uint8_t wanted = ByRows ? rrAccount : rrPeriod;
    for (int32_t i = 0; i < int32_t(Rows.size()); ++i) {
      const TScetReportRow& r = Rows[size_t(i)];
      // These are indexes into Rows and hold during the walk because new operation rows go to
      // opRows_ instead.
      if (!OperationRows && r.Kind == wanted) rowsByCode_[r.Code].push_back(i);
      if (r.Kind == rrHead) groupRows_[r.Code].first = i;
      if (r.Kind == rrAccountTotal) groupRows_[r.Code].second = i;
    }
  }
  TTurnoverVisitor visitor;
  visitor.Callback = &TScetReport::Visit;
  visitor.Context = this;
  if (!Several && Account) visitor.Mask = Account->Code;
  ok = ok && CalcTurnovers(Def.PeriodStart, Def.PeriodEnd, kCalcCompute, &visitor, nullptr, nullptr);
  if (ok && !opRows_.empty()) {
    // The operation rows take their places in the row order.
    for (TScetReportRow& r : opRows_) Rows.push_back(std::move(r));
    opRows_.clear();
    std::stable_sort(Rows.begin(), Rows.end(),
                     [](const TScetReportRow& a, const TScetReportRow& b) { return CompareRows(a, b) < 0; });
  }
  if (ok && (Def.Options & zoBalances)) ok = FillBalances();
  if (!ok) {
    Clear();
    return false;
  }
  // Balances are carried only when empty periods stay in the report, as otherwise there is no
  // empty row to fill.
  if (!OperationRows) {
    if (!(Def.Options & zoEmptyPeriods)) RemoveEmptyRows();
    else if (!ByRows && (Def.Options & zoBalances)) CarryBalances();
  }
  return true;
}

// Decides whether an account is in the report and returns in code the row code it falls under. The
// answer depends on SideMask: while that is 0, accounts without a side are let through.
bool TScetReport::Belongs(TScetRec* account, std::string& code) const {
  if (!account) return false;
  if (GetScetSide(account) == 0 && SideMask != 0) return false;
  code = Text(account->Code);
  std::string accounts = Trim(Text(Def.Accounts));
  if (accounts.empty() || accounts == "*") {
    if (Several) code = CutToLevel(account->Code, Def.SubLevel);
    return true;
  }
  if (!Several) {
    if (!InMask(account->Code, accounts)) return false;
    // With operation rows for one account, entries of the accounts its mask covers are gathered
    // under the report's own code.
    if (OperationRows) code = accounts;
    return true;
  }
  std::string_view text = Def.Accounts.View();
  size_t start = 0;
  for (;;) {
    size_t semi = text.find(';', start);
    std::string word = Trim(text.substr(start, semi == text.npos ? text.npos : semi - start));
    if (!word.empty()) {
      // A word equal to the code keeps the full code, while a mask cuts it to SubLevel. The first
      // fitting word wins: with "6*;62" account 62 is taken by "6*" and cut before the exact word
      // is reached.
      if (word == code) return true;
      if (InMask(account->Code, word) || WildMatch(code, word)) {
        code = CutToLevel(account->Code, Def.SubLevel);
        return true;
      }
    }
    if (semi == text.npos) return false;
    start = semi + 1;
  }
}

// Keeps Rows sorted and drops a row equal to one present. Accounts cut to the same code thus give
// one row, with the unit settings of the first.
void TScetReport::InsertRow(TScetReportRow row) {
  auto at = std::lower_bound(Rows.begin(), Rows.end(), row,
                             [](const TScetReportRow& a, const TScetReportRow& b) { return CompareRows(a, b) < 0; });
  if (at != Rows.end() && CompareRows(*at, row) == 0) return;
  Rows.insert(at, std::move(row));
}

void TScetReport::SetRowUnit(TScetReportRow& row, TScetRec* account) {
  // A code cut to a higher level stands for several accounts, so the unit is taken only when the
  // row's code is the account's own.
  if (SumOnly || !account || !(account->Flags & sfQuantity) || Text(account->Code) != row.Code) return;
  row.Unit = std::string(account->Unit.View().substr(0, 3));
  row.Qty = true;
  QtyMode = true;
}

// Appends the rows of one code in the order the later lookups need: opening or head, periods by
// date, total. The account may be missing from the chart; the rows are then made without a unit.
void TScetReport::MakeAccountRows(const std::string& code) {
  std::unique_ptr<TScetRec> chart(FindScetIfAny(PStr(code)));
  auto add = [&](uint8_t kind, DayNum from, DayNum to) {
    TScetReportRow row;
    row.Kind = kind;
    row.Code = code;
    row.From = from;
    row.To = to;
    SetRowUnit(row, chart.get());
    Rows.push_back(std::move(row));
  };
  // Several accounts need the head even without balances, because Side looks up head and total as
  // a pair.
  if ((Def.Options & zoBalances) || Several) add(Several ? rrHead : rrOpening, Def.PeriodStart, Def.PeriodStart);
  if (!OperationRows) {
    int from = Def.PeriodStart;
    for (;;) {
      int next = NextPeriodStart(from, ReportPeriodKind(Def.Detail), Def.PeriodEnd);
      // PeriodEnd is the first day after the report, so a row ends on the day before the next
      // start. From 100 to 120 with a step at 110, the rows are 100 to 109 and 110 to 119.
      add(rrPeriod, DayNum(from), DayNum(next - 1));
      from = next;
      if (next >= Def.PeriodEnd) break;
    }
  }
  if (Several) add(rrAccountTotal, Def.PeriodStart, DayNum(Def.PeriodEnd - 1));
}

bool TScetReport::MakeRows() {
  if (!Several) {
    SideMask = GetScetSide(Account.get());
    MakeAccountRows(Text(Def.Accounts));
  } else {
    std::string accounts = Trim(Text(Def.Accounts));
    // With all accounts asked for, both sides are shown from the start; for a list the mask grows
    // from the accounts accepted below.
    SideMask = accounts.empty() || accounts == "*" ? 3 : 0;
    std::vector<std::string> made;
    std::vector<std::unique_ptr<TScetRec>> chart;
    int32_t walked = ForEachRecord(PlScetDb, [&](TDbRecord* r) {
      auto* a = dynamic_cast<TScetRec*>(r);
      if (a) chart.emplace_back(static_cast<TScetRec*>(a->Clone()));
      return false;
    });
    // A walk that ran to its end returns -1; any other result means the chart was not read whole,
    // and no report is made from part of it.
    if (walked != -1) return false;
    for (auto& a : chart) {
      std::string code;
      if ((a->Flags & sfGroup) || !CanAccessScet(a->Code, 0) || !Belongs(a.get(), code)) continue;
      SideMask |= GetScetSide(a.get());
      if (ByRows) {
        TScetReportRow row;
        row.Kind = rrAccount;
        row.Code = code;
        row.From = Def.PeriodStart;
        row.To = DayNum(Def.PeriodEnd - 1);
        SetRowUnit(row, a.get());
        InsertRow(std::move(row));
      } else if (std::find(made.begin(), made.end(), code) == made.end()) {
        made.push_back(code);
        MakeAccountRows(code);
      }
    }
  }
  TScetReportRow total;
  total.Kind = rrGrandTotal;
  total.From = Def.PeriodStart;
  total.To = DayNum(Def.PeriodEnd - 1);
  Rows.push_back(std::move(total));
  return true;
}

// Gives a new column the next slot and inserts it at its sorted position. If a third column sorts
// between slots 0 and 1, it takes slot 2 at position 1, and the cells already filled stay valid.
void TScetReport::AddColumn(const std::string& code, uint8_t kind) {
  if (slots_.count(SlotKey(code, kind))) return;
  TScetReportColumn column{code, kind, nextSlot_};
  auto at = std::lower_bound(Columns.begin(), Columns.end(), column,
                             [](const auto& a, const auto& b) { return CompareColumns(a, b) < 0; });
  if (at != Columns.end() && CompareColumns(*at, column) == 0) {
    slots_[SlotKey(code, kind)] = at->Slot;  // a code spelt otherwise
    return;
  }
  slots_[SlotKey(code, kind)] = nextSlot_;
  ++nextSlot_;
  Columns.insert(at, std::move(column));
}

// Returns the slot, or -1 when there is no such column; PutCell and AddToCell ignore -1, so the
// result can be passed on unchecked. The search after the map finds a code that compares equal but
// is spelt otherwise.
int32_t TScetReport::FindColumn(const std::string& code, uint8_t kind) const {
  auto made = slots_.find(SlotKey(code, kind));
  if (made != slots_.end()) return made->second;
  TScetReportColumn column{code, kind};
  auto at = std::lower_bound(Columns.begin(), Columns.end(), column,
                             [](const auto& a, const auto& b) { return CompareColumns(a, b) < 0; });
  return at != Columns.end() && CompareColumns(*at, column) == 0 ? at->Slot : -1;
}

// Only the fixed columns are made here; those of corresponding accounts appear as the walk meets
// them. A SideMask of 0 gives both balance sides. Reports by rows have no opening row, so their
// opening balance gets a column.
void TScetReport::MakeColumns() {
  if (Def.Options & zoDebitTotal) AddColumn("", rcDebitTotal);
  if (Def.Options & zoCreditTotal) AddColumn("", rcCreditTotal);
  if (Def.Options & zoBalances) {
    if ((SideMask & 1) || SideMask == 0) {
      if (ByRows) AddColumn("", rcOpenDebit);
      AddColumn("", rcBalanceDebit);
    }
    if ((SideMask & 2) || SideMask == 0) {
      if (ByRows) AddColumn("", rcOpenCredit);
      AddColumn("", rcBalanceCredit);
    }
  }
}

bool TScetReport::Visit(void* context, const TVisitRecord& visit) {
  return static_cast<TScetReport*>(context)->VisitEntry(visit);
}

// Remembers the answer of Belongs for each account code, refusals included, since the walk meets
// the same accounts again and again. This holds because SideMask no longer changes once MakeRows
// is done. The code returned points into belongs_.
bool TScetReport::BelongsAs(TScetRec* account, const std::string*& code) {
  code = nullptr;
  if (!account) return false;
  auto it = belongs_.find(std::string(account->Code.View()));
  if (it == belongs_.end()) {
    std::pair<bool, std::string> answer;
    answer.first = Belongs(account, answer.second);
    it = belongs_.emplace(std::string(account->Code.View()), std::move(answer)).first;
  }
  if (it->second.first) code = &it->second.second;
  return it->second.first;
}

const std::string& TScetReport::CorrCode(TScetRec* corr) {
  std::string code(corr->Code.View());
  auto it = corrCodes_.find(code);
  if (it == corrCodes_.end()) it = corrCodes_.emplace(code, CutToLevel(corr->Code, Def.CorrLevel)).first;
  return it->second;
}

// Makes the rows and columns an entry needs for both sides first, and only then lets Side add
// figures, which looks them up and does not create them.
bool TScetReport::VisitEntry(const TVisitRecord& v) {
  for (bool debit : {true, false}) {
    if (!(Def.Options & (debit ? zoDebitTotal : zoCreditTotal))) continue;
    TScetRec* own = debit ? v.Debit : v.Credit;
    TScetRec* corr = debit ? v.Credit : v.Debit;
    const std::string* belongs = nullptr;
    if (!BelongsAs(own, belongs)) continue;
    const std::string& code = *belongs;
    // The walk goes in journal order: an operation's row, once made, is the last of its code.
    std::vector<int32_t>* made = OperationRows && v.Operation ? &rowsByCode_[code] : nullptr;
    // Entries of one operation share a row: positions 4, 4, 5 under one code give two rows.
    if (made && (made->empty() || opRows_[size_t(made->back())].Position != v.Position)) {
      TScetReportRow row;
      row.Kind = rrOperation;
      row.Code = code;
      row.From = row.To = v.Operation->Date;
      row.Position = v.Position;
      row.CellRow = nextCellRow_++;
      PStr document;
      GetDocumentText(v.Operation, document);
      row.Document = std::string(document.View());
      row.Used = true;
      SetRowUnit(row, own);
      made->push_back(int32_t(opRows_.size()));
      opRows_.push_back(std::move(row));
      if (v.Operation->Content) NameWidth = std::max<int32_t>(NameWidth, v.Operation->Content[0]);
    }
    if (Def.Options & (debit ? zoDebitExpanded : zoCreditExpanded)) {
      // Without access to the corresponding account the visit ends with false before any sum of
      // this entry is added.
      if (!CanAccessScet(corr->Code, 0)) return false;
      AddColumn(CorrCode(corr), debit ? rcDebitFrom : rcCreditTo);
    }
  }
  Side(v, true);
  Side(v, false);
  return true;
}

// Tries the full code first and then its ancestors, so the most detailed row wins. The pointer
// leads into Rows or opRows_ and holds only until a row is added there.
TScetReportRow* TScetReport::MatchRow(const TVisitRecord& v, const unsigned char* code) {
  // The row codes an entry's account falls under are its code and its ancestors.
  int levels = ScetCodeLevels(code);
  for (int level = levels; level >= 0; --level) {
    auto it = rowsByCode_.find(CutToLevel(code, level));
    if (it == rowsByCode_.end() || it->second.empty()) continue;
    const std::vector<int32_t>& rows = it->second;
    if (ByRows) return &Rows[size_t(rows.front())];
    if (OperationRows) {
      auto at = std::lower_bound(rows.begin(), rows.end(), v.Position,
                                 [&](int32_t r, int32_t p) { return opRows_[size_t(r)].Position < p; });
      if (at != rows.end() && opRows_[size_t(*at)].Position == v.Position) return &opRows_[size_t(*at)];
      continue;
    }
    DayNum date = v.Operation ? v.Operation->Date : 0;
    // Finds the first period ending on or after the date, then checks that it has begun. With
    // periods 100 to 109 and 110 to 119, day 112 gives the second; day 95 stops at the first and
    // fails the From check.
    auto at = std::lower_bound(rows.begin(), rows.end(), date,
                               [&](int32_t r, DayNum d) { return Rows[size_t(r)].To < d; });
    if (at != rows.end() && Rows[size_t(*at)].From <= date) return &Rows[size_t(*at)];
  }
  return nullptr;
}

// Replaces the cell, as a balance needs; AddToCell accumulates, as turnovers and totals need.
void TScetReport::PutCell(int32_t slot, int32_t cellRow, Kopecks sum, double qty) {
  if (slot < 0 || cellRow < 0) return;
  cells_[CellKey(slot, cellRow)] = TScetReportCell{sum, qty};
}

void TScetReport::AddToCell(int32_t slot, int32_t cellRow, Kopecks sum, double qty) {
  if (slot < 0 || cellRow < 0) return;
  TScetReportCell& cell = cells_[CellKey(slot, cellRow)];
  cell.Sum += sum;
  cell.Qty += qty;
}

// A code not found is remembered as null, so it is looked up once. The records belong to Account
// or accounts_, not to the caller.
TScetRec* TScetReport::RowAccount(const std::string& code) {
  if (!Several && Account) return Account.get();
  auto it = accounts_.find(code);
  if (it != accounts_.end()) return it->second.get();
  TScetRec* account = FindScetIfAny(PStr(code));
  accounts_[code].reset(account);
  return account;
}

void TScetReport::Side(const TVisitRecord& v, bool debit) {
  TScetRec* own = debit ? v.Debit : v.Credit;
  TScetRec* corr = debit ? v.Credit : v.Debit;
  if (!own) return;
  TScetReportRow* found = MatchRow(v, own->Code);
  if (!found) return;
  TScetReportRow& r = *found;
  if (Def.Options & (debit ? zoDebitTotal : zoCreditTotal)) {
    // The first slot is the corresponding account's column, the second the side's total; -1 marks
    // one not wanted.
    int32_t slots[2] = {-1, FindColumn("", debit ? rcDebitTotal : rcCreditTotal)};
    if (Def.Options & (debit ? zoDebitExpanded : zoCreditExpanded))
      slots[0] = FindColumn(CorrCode(corr), debit ? rcDebitFrom : rcCreditTo);
    TScetReportRow *head = nullptr, *total = nullptr;
    if (Several && !ByRows) {
      auto g = groupRows_.find(r.Code);
      if (g != groupRows_.end()) {
        head = &Rows[size_t(g->second.first)];
        total = &Rows[size_t(g->second.second)];
      }
    }
    // One sum goes to the row, the grand total and, in a grouped report, the account total. An
    // entry of 500 with both slots in use is added six times, to six different cells.
    for (int32_t slot : slots) {
      if (slot < 0) continue;
      AddToCell(slot, r.CellRow, v.Sum, v.Qty);
      AddToCell(slot, totalCell_, v.Sum, v.Qty);
      if (total) AddToCell(slot, total->CellRow, v.Sum, v.Qty);
    }
    if (total) total->Used = true;
    // Head and total are marked along with the row, so RemoveEmptyRows keeps the group's frame
    // around its figures.
    if (head) head->Used = true;
    r.Used = true;
  }
  if (ByRows || !(Def.Options & zoBalances)) return;
  // The running balance after this entry: the computation's balance record now.
  TScetRec* account = RowAccount(r.Code);
  // The balance is put, not added, so the last entry in a row decides: after 700 and then 900 in
  // one period the cell holds 900, the closing balance.
  TBalanceRec balance;
  if (!account || !CollectScetTotals(account, balance, 0)) return;
  if ((SideMask & 1) || SideMask == 0)
    PutCell(FindColumn("", rcBalanceDebit), r.CellRow, balance.CloseDebit, balance.CloseDebitQty);
  if ((SideMask & 2) || SideMask == 0)
    PutCell(FindColumn("", rcBalanceCredit), r.CellRow, balance.CloseCredit, balance.CloseCreditQty);
}

// Runs after the walk, when the balance records hold the whole period. One account gets its
// opening balance in the first row and its closing balance in the last; otherwise the balances go
// to the account rows, or to the heads and totals.
bool TScetReport::FillBalances() {
  bool debit = (SideMask & 1) || SideMask == 0, credit = (SideMask & 2) || SideMask == 0;
  int32_t last = int32_t(Rows.size()) - 1;
  auto put = [&](int32_t row, uint8_t kindD, uint8_t kindC, Kopecks d, double dq, Kopecks c, double cq, bool add) {
    int32_t cellRow = Rows[size_t(row)].CellRow;
    if (debit) {
      PutCell(FindColumn("", kindD), cellRow, d, dq);
      if (add) AddToCell(FindColumn("", kindD), totalCell_, d, dq);
    }
    if (credit) {
      PutCell(FindColumn("", kindC), cellRow, c, cq);
      if (add) AddToCell(FindColumn("", kindC), totalCell_, c, cq);
    }
  };
  if (!Several) {
    TBalanceRec b;
    if (!CollectScetTotals(Account.get(), b, 0)) return false;
    put(0, rcBalanceDebit, rcBalanceCredit, b.OpenDebit, b.OpenDebitQty, b.OpenCredit, b.OpenCreditQty, false);
    put(last, rcBalanceDebit, rcBalanceCredit, b.CloseDebit, b.CloseDebitQty, b.CloseCredit, b.CloseCreditQty, false);
    return true;
  }
  for (int32_t i = 0; i < last; ++i) {
    TScetReportRow& r = Rows[size_t(i)];
    if (r.Kind != (ByRows ? rrAccount : rrHead)) continue;
    TScetRec* account = RowAccount(r.Code);
    // In a report by rows an account that cannot be found fails the whole report; in a grouped one
    // the group is left without balances.
    if (!account) {
      if (!ByRows) continue;
      ShowScetNotFound(nullptr, PStr(r.Code));
      ShowReportAccessWarning();
      return false;
    }
    TBalanceRec b;
    if (!CollectScetTotals(account, b, 0)) return false;
    if (ByRows) {
      put(i, rcOpenDebit, rcOpenCredit, b.OpenDebit, b.OpenDebitQty, b.OpenCredit, b.OpenCreditQty, true);
      put(i, rcBalanceDebit, rcBalanceCredit, b.CloseDebit, b.CloseDebitQty, b.CloseCredit, b.CloseCreditQty, true);
      // An account with a balance but no turnover stays in the report.
      if (b.OpenDebit || b.OpenCredit || b.CloseDebit || b.CloseCredit) r.Used = true;
      continue;
    }
    // Opening and closing balances share a column here, so only the closing one, put in the
    // account total below, is added to the grand total.
    put(i, rcBalanceDebit, rcBalanceCredit, b.OpenDebit, b.OpenDebitQty, b.OpenCredit, b.OpenCreditQty, false);
    for (int32_t j = i + 1; j < last && Rows[size_t(j)].Code == r.Code; ++j)
      if (Rows[size_t(j)].Kind == rrAccountTotal)
        put(j, rcBalanceDebit, rcBalanceCredit, b.CloseDebit, b.CloseDebitQty, b.CloseCredit, b.CloseCreditQty,
            true);
  }
  return true;
}

// Rows without figures go; the cells keep their cell-row index.
void TScetReport::RemoveEmptyRows() {
  std::vector<TScetReportRow> kept;
  kept.reserve(Rows.size());
  for (TScetReportRow& r : Rows) {
    // Opening, operation and grand total rows are kept even without figures.
    bool removable = r.Kind == rrHead || r.Kind == rrAccount || r.Kind == rrPeriod || r.Kind == rrAccountTotal;
    if (!removable || r.Used) kept.push_back(std::move(r));
  }
  Rows = std::move(kept);
}

// Gives a period without entries the balance of the row before it. With an opening of 1000, an
// empty first period shows 1000; if the second closes at 1200, an empty third shows 1200.
void TScetReport::CarryBalances() {
  for (uint8_t kind : {rcOpenDebit, rcOpenCredit, rcBalanceDebit, rcBalanceCredit}) {
    int32_t slot = FindColumn("", kind);
    if (slot < 0) continue;
    TScetReportCell last;
    for (const TScetReportRow& r : Rows) {
      if (r.Kind == rrOpening || r.Kind == rrHead || (r.Kind == rrPeriod && r.Used)) {
        last = CellAt(slot, r.CellRow);
      } else if (r.Kind == rrPeriod) {
        PutCell(slot, r.CellRow, last.Sum, last.Qty);
      } else {
        // A total ends the account, so its last balance must not run on into the next one.
        last = TScetReportCell{};
      }
    }
  }
}
