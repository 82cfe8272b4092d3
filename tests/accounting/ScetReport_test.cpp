// The account report computation on the hand-checked journal and on a
// generated one, its figures compared with the turnover computation's.
#include <gtest/gtest.h>

#include <map>

#include "ModalScript.h"
#include "ReportJournal.h"
#include "accounting/ScetReport.h"

namespace {

using reporttest::D;

TScetReportDef Def(const char* accounts, uint16_t options, uint8_t detail, DayNum from, DayNum to, uint16_t sub = 1) {
  TScetReportDef def;
  def.Name = PStr("report");
  def.Accounts = PStr(accounts);
  def.Options = options;
  def.Detail = detail;
  def.PeriodStart = from;
  def.PeriodEnd = to;
  def.CorrLevel = 1;
  def.SubLevel = sub;
  return def;
}

class ScetReportTest : public reporttest::ReportJournal {
 protected:
  // The row's cell of the column of that kind and code; zero when there is none.
  static Kopecks At(const TScetReport& r, const TScetReportRow& row, uint8_t kind, const std::string& code = "") {
    for (size_t c = 0; c < r.Columns.size(); ++c)
      if (r.Columns[c].Kind == kind && r.Columns[c].Code == code) return r.Cell(int32_t(c), row.CellRow).Sum;
    return 0;
  }
  static std::vector<std::pair<int, std::string>> Shape(const TScetReport& r) {
    std::vector<std::pair<int, std::string>> out;
    for (const TScetReportRow& row : r.Rows) out.push_back({row.Kind, row.Code});
    return out;
  }
};

// A journal-order of 51 by decades: the credit turnover by correspondent in
// the only decade with entries, the empty decades left out.
TEST_F(ScetReportTest, JournalOrderByDecadesHoldsTheCreditTurnoverByCorrespondent) {
  HandJournal();
  TScetReport r(Def("51", zoCreditTotal | zoCreditExpanded, 4, D(1, 3), D(1, 4)));
  ASSERT_TRUE(r.Build());
  ASSERT_EQ(r.Rows.size(), 2u);
  EXPECT_EQ(r.Rows[0].Kind, rrPeriod);
  EXPECT_EQ(r.Rows[0].From, D(11, 3));
  EXPECT_EQ(r.Rows[0].To, D(20, 3));
  EXPECT_EQ(At(r, r.Rows[0], rcCreditTo, "60"), 40000);
  EXPECT_EQ(At(r, r.Rows[0], rcCreditTotal), 40000);
  EXPECT_EQ(r.Rows[1].Kind, rrGrandTotal);
  EXPECT_EQ(At(r, r.Rows[1], rcCreditTotal), ApiTotals("51", D(1, 3), D(1, 4)).Credit);
}

// The general ledger of 51 by operation: the running balance after each
// operation, the opening and closing balances the turnover computation's.
TEST_F(ScetReportTest, LedgerByOperationShowsTheRunningBalance) {
  HandJournal();
  TScetReport r(Def("51", 0x0067, 0, D(1, 3), D(1, 4)));
  ASSERT_TRUE(r.Build());
  std::vector<std::pair<int, std::string>> shape = {
      {rrOpening, "51"}, {rrOperation, "51"}, {rrOperation, "51"}, {rrGrandTotal, ""}};
  ASSERT_EQ(Shape(r), shape);
  EXPECT_EQ(r.Rows[1].Position, 2);
  EXPECT_EQ(r.Rows[2].Position, 3);
  EXPECT_EQ(At(r, r.Rows[1], rcDebitFrom, "10/2"), 20000);
  EXPECT_EQ(At(r, r.Rows[1], rcBalanceDebit), 20000);
  EXPECT_EQ(At(r, r.Rows[2], rcCreditTotal), 40000);
  EXPECT_EQ(At(r, r.Rows[2], rcBalanceDebit), -20000);
  TBalanceRec api = ApiTotals("51", D(1, 3), D(1, 4));
  EXPECT_EQ(At(r, r.Rows[0], rcBalanceDebit), api.OpenDebit);
  EXPECT_EQ(At(r, r.Rows[3], rcBalanceDebit), api.CloseDebit);
  EXPECT_EQ(At(r, r.Rows[3], rcDebitTotal), api.Debit);
  EXPECT_EQ(At(r, r.Rows[3], rcCreditTotal), api.Credit);
  // A passive account's report has no debit balance column.
  TScetReport passive(Def("60", 0x0067, 0, D(1, 3), D(1, 4)));
  ASSERT_TRUE(passive.Build());
  for (const TScetReportColumn& c : passive.Columns) EXPECT_NE(c.Kind, rcBalanceDebit);
}

// Two codes joined by ";": one group per code holding all its sub-accounts'
// entries, the group's balances the netted ones of the turnover computation.
TEST_F(ScetReportTest, SeveralAccountsMakeOneGroupPerCode) {
  HandJournal();
  TScetReport r(Def("10;51", zoDebitTotal | zoCreditTotal | zoBalances, 5, D(1, 3), D(1, 4), 0));
  ASSERT_TRUE(r.Build());
  std::vector<std::pair<int, std::string>> shape = {{rrHead, "10"},          {rrPeriod, "10"}, {rrAccountTotal, "10"},
                                                    {rrHead, "51"},          {rrPeriod, "51"}, {rrAccountTotal, "51"},
                                                    {rrGrandTotal, ""}};
  ASSERT_EQ(Shape(r), shape);
  TBalanceRec ten = ApiTotals("10", D(1, 3), D(1, 4)), cash = ApiTotals("51", D(1, 3), D(1, 4));
  EXPECT_EQ(ten.CloseDebit, 65000);  // netted: 850 debit against 200 credit
  EXPECT_EQ(At(r, r.Rows[0], rcBalanceDebit), ten.OpenDebit);
  EXPECT_EQ(At(r, r.Rows[2], rcCreditTotal), ten.Credit);
  EXPECT_EQ(At(r, r.Rows[2], rcBalanceDebit), ten.CloseDebit);
  EXPECT_EQ(At(r, r.Rows[2], rcBalanceCredit), ten.CloseCredit);
  EXPECT_EQ(At(r, r.Rows[5], rcBalanceDebit), cash.CloseDebit);
  EXPECT_EQ(At(r, r.Rows[6], rcBalanceDebit), ten.CloseDebit + cash.CloseDebit);
  EXPECT_EQ(At(r, r.Rows[6], rcCreditTotal), ten.Credit + cash.Credit);
  // With a subaccount order of 2 each sub-account is a group of its own.
  TScetReport deeper(Def("10;51", zoDebitTotal | zoCreditTotal | zoBalances, 5, D(1, 3), D(1, 4), 1));
  ASSERT_TRUE(deeper.Build());
  std::vector<std::string> heads;
  for (const TScetReportRow& row : deeper.Rows)
    if (row.Kind == rrHead) heads.push_back(row.Code);
  EXPECT_EQ(heads, (std::vector<std::string>{"10/1", "10/2", "51"}));
}

// Several accounts by operation: one row per operation and group, the
// entries of both sub-accounts of 10 in one operation on one row.
TEST_F(ScetReportTest, SeveralAccountsByOperation) {
  HandJournal();
  TScetReport r(Def("10;51", zoDebitTotal | zoCreditTotal, 0, D(1, 3), D(1, 4), 0));
  ASSERT_TRUE(r.Build());
  std::vector<std::pair<int, std::string>> shape = {
      {rrHead, "10"}, {rrOperation, "10"}, {rrAccountTotal, "10"}, {rrHead, "51"},
      {rrOperation, "51"}, {rrOperation, "51"}, {rrAccountTotal, "51"}, {rrGrandTotal, ""}};
  ASSERT_EQ(Shape(r), shape);
  EXPECT_EQ(At(r, r.Rows[1], rcCreditTotal), 35000);
  EXPECT_EQ(At(r, r.Rows[2], rcCreditTotal), ApiTotals("10", D(1, 3), D(1, 4)).Credit);
  EXPECT_EQ(r.Rows[4].Position, 2);
  EXPECT_EQ(r.Rows[5].Position, 3);
  EXPECT_EQ(At(r, r.Rows[6], rcDebitTotal), 20000);
  EXPECT_EQ(At(r, r.Rows[7], rcCreditTotal), 35000 + 40000);
}

// Periods begin at the period's start, not at a boundary; empty ones stay
// with "empty periods"; an account without entries keeps its opening and
// grand-total rows only.
TEST_F(ScetReportTest, PeriodsAndEmptyRows) {
  HandJournal();
  TScetReport decades(Def("50", zoDebitTotal | zoEmptyPeriods, 4, D(5, 1), D(1, 2)));
  ASSERT_TRUE(decades.Build());
  std::vector<std::pair<DayNum, DayNum>> periods;
  for (const TScetReportRow& row : decades.Rows)
    if (row.Kind == rrPeriod) periods.push_back({row.From, row.To});
  EXPECT_EQ(periods, (std::vector<std::pair<DayNum, DayNum>>{
                         {D(5, 1), D(10, 1)}, {D(11, 1), D(20, 1)}, {D(21, 1), D(31, 1)}}));
  TScetReport quiet(Def("50", zoDebitTotal | zoBalances, 4, D(1, 2), D(1, 3)));
  ASSERT_TRUE(quiet.Build());
  std::vector<std::pair<int, std::string>> shape = {{rrOpening, "50"}, {rrGrandTotal, ""}};
  EXPECT_EQ(Shape(quiet), shape);
  // An account the chart does not hold builds nothing.
  TModalRecorder boxes;
  TScetReport missing(Def("99", zoDebitTotal, 4, D(1, 3), D(1, 4)));
  EXPECT_FALSE(missing.Build());
  EXPECT_TRUE(missing.Rows.empty());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Last().text.find("99"), std::string::npos);
}

// The chess sheet of a generated journal: every account row's debit turnover,
// and its spread over the correspondents, is the turnover computation's.
TEST_F(ScetReportTest, ChessSheetAgreesWithTheTurnoverComputation) {
  GeneratedJournal(300);
  DayNum from = D(1, 2), to = D(1, 5);
  TScetReport r(Def("", 0x1043, 4, from, to));
  ASSERT_TRUE(r.Build());
  ASSERT_GT(r.Rows.size(), 5u);
  Kopecks all = 0;
  for (const TScetReportRow& row : r.Rows) {
    if (row.Kind != rrAccount) continue;
    TBalanceRec api = ApiTotals(row.Code.c_str(), from, to);
    EXPECT_EQ(At(r, row, rcDebitTotal), api.Debit) << row.Code;
    Kopecks spread = 0;
    for (size_t c = 0; c < r.Columns.size(); ++c)
      if (r.Columns[c].Kind == rcDebitFrom) spread += r.Cell(int32_t(c), row.CellRow).Sum;
    EXPECT_EQ(spread, api.Debit) << row.Code;
    all += api.Debit;
  }
  EXPECT_EQ(At(r, r.Rows.back(), rcDebitTotal), all);
}

// The amounts' range of each column (what the window sizes its columns by)
// is that of every row's cell, a missing cell zero: with rows removed, with
// negative balances and with columns that most rows leave empty.
TEST_F(ScetReportTest, ColumnRangesHoldEveryRowsCell) {
  GeneratedJournal(300);
  const TScetReportDef defs[] = {
      Def("", 0x1043, 4, D(1, 2), D(1, 5)),
      Def("10", 0x0067, 0, D(1, 2), D(1, 5)),
      Def("51", zoDebitTotal | zoCreditTotal | zoBalances | zoDebitExpanded, 1, D(1, 2), D(1, 5)),
      Def("10;51", zoDebitTotal | zoCreditTotal | zoBalances | zoCreditExpanded, 3, D(1, 1), D(1, 7), 0),
  };
  for (const TScetReportDef& def : defs) {
    SCOPED_TRACE(std::string(def.Accounts.View()) + " " + std::to_string(def.Options));
    TScetReport r(def);
    ASSERT_TRUE(r.Build());
    std::vector<std::pair<Kopecks, Kopecks>> ranges = r.SumRanges();
    ASSERT_EQ(ranges.size(), r.Columns.size());
    bool negative = false;
    for (size_t c = 0; c < r.Columns.size(); ++c) {
      Kopecks low = r.Cell(int32_t(c), r.Rows[0].CellRow).Sum, high = low;
      for (const TScetReportRow& row : r.Rows) {
        low = std::min(low, r.Cell(int32_t(c), row.CellRow).Sum);
        high = std::max(high, r.Cell(int32_t(c), row.CellRow).Sum);
      }
      EXPECT_EQ(ranges[c], std::make_pair(low, high)) << c;
      negative |= low < 0;
    }
    if (def.Accounts == PStr("51")) EXPECT_TRUE(negative);
  }
}

}  // namespace
