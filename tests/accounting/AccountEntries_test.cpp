// One account's figures and reports read through the account indexes equal
// those of the walks over the whole journal: single accounts, a group with its
// sub-accounts, a code that merely begins like the group's, periods at the
// start, middle and end of the journal, with an entry switched off, one
// without its operation and one out of step with its operation.
#include <gtest/gtest.h>

#include <sstream>

#include "ReportJournal.h"
#include "accounting/AccountEntries.h"
#include "accounting/ScetReport.h"

namespace {

using reporttest::D;

class AccountEntriesTest : public reporttest::ReportJournal {
 protected:
  void SetUp() override {
    ReportJournal::SetUp();
    GeneratedJournal(300);
    AddAll({"100"}, 1);
    Append(D(12, 3), {{"100", "10/1", 777}, {"10/2", "100", 888}}, "near code");
    Append(D(13, 3), {{"10/1", "50", 999, 1}, {"50", "60", 1234}}, "switched off");
    Exec("DELETE FROM HOZOP WHERE OPER_NUMB=" + std::to_string(Append(D(14, 3), {{"50", "10/2", 555}}, "orphan")));
    int32_t moved = Append(D(16, 3), {{"10/3", "51", 444}}, "out of step");
    Exec("UPDATE PROVOD SET NUMINDATE=NUMINDATE+50 WHERE OPER_NUMB=" + std::to_string(moved));
    ResetTurnoverCaches(true);
  }
  void TearDown() override {
    TurnoverPathOverride = TTurnoverPath::Auto;
    ReportJournal::TearDown();
  }
  void Exec(const std::string& sql) {
    ASSERT_EQ(ExecSqlDirect(db, sql.c_str()), 0) << sql;
    RereadCursors(HozOpDb);
    RereadCursors(HozOpDb->Provs);
  }
  // Everything the report shows: columns, rows and every cell.
  static std::string Text(const TScetReport& r) {
    std::ostringstream out;
    for (const TScetReportColumn& c : r.Columns) out << "column " << int(c.Kind) << " " << c.Code << "\n";
    for (const TScetReportRow& row : r.Rows) {
      out << int(row.Kind) << " " << row.Code << " " << row.From << "-" << row.To << " at " << row.Position << " "
          << row.Document << " " << row.Unit << row.Qty << row.Used << ":";
      for (size_t c = 0; c < r.Columns.size(); ++c) {
        TScetReportCell cell = r.Cell(int32_t(c), row.CellRow);
        out << " " << cell.Sum << "/" << cell.Qty;
      }
      out << "\n";
    }
    return out.str();
  }
  static bool ReadThroughIndexes(const char* code) {
    return TurnoverCache && !TurnoverCache->Valid && TurnoverCacheScope == PStr(code);
  }
};

struct TPeriod {
  DayNum from, to;
};
const TPeriod kPeriods[] = {{D(1, 1), D(1, 2)}, {D(1, 3), D(1, 4)}, {D(15, 2), D(20, 5)}, {D(1, 1), D(1, 7)}};

TEST_F(AccountEntriesTest, ReportsEqualTheWalksReports) {
  struct TCase {
    const char* accounts;
    uint16_t options;
    uint8_t detail;
  };
  const TCase cases[] = {
      {"51", 0x0067, 0},                                                      // general ledger by operation
      {"10", 0x0067, 0},                                                      // a group's card
      {"10/2", zoCreditTotal | zoCreditExpanded, 4},                          // journal-order by decades
      {"60", zoDebitTotal | zoCreditTotal | zoBalances | zoDebitExpanded, 5}, // by months
      {"10", zoDebitTotal | zoCreditTotal | zoBalances | zoEmptyPeriods, 1},  // a group by days
      {"100", zoDebitTotal | zoCreditTotal | zoBalances | zoCreditExpanded, 0},
  };
  for (const TCase& c : cases)
    for (const TPeriod& p : kPeriods) {
      SCOPED_TRACE(std::string(c.accounts) + " " + std::to_string(c.options) + " from " + std::to_string(p.from));
      TScetReportDef def;
      def.Name = PStr("report");
      def.Accounts = PStr(c.accounts);
      def.Options = c.options;
      def.Detail = c.detail;
      def.PeriodStart = p.from;
      def.PeriodEnd = p.to;
      def.CorrLevel = 1;
      def.SubLevel = 1;
      ResetTurnoverCaches(true);
      TurnoverPathOverride = TTurnoverPath::Auto;
      TScetReport indexed(def);
      ASSERT_TRUE(indexed.Build());
      EXPECT_TRUE(ReadThroughIndexes(c.accounts));
      TurnoverPathOverride = TTurnoverPath::OperationWalk;
      TScetReport walked(def);
      ASSERT_TRUE(walked.Build());
      EXPECT_TRUE(IsTurnoverCacheValid(p.from, p.to));
      EXPECT_EQ(Text(indexed), Text(walked));
    }
}

TEST_F(AccountEntriesTest, TotalsEqualTheWalksTotals) {
  const char* codes[] = {"10", "10/1", "10/2", "10/3", "50", "51", "60", "100", "01"};
  for (const TPeriod& p : kPeriods)
    for (const char* code : codes) {
      SCOPED_TRACE(std::string(code) + " from " + std::to_string(p.from));
      ResetTurnoverCaches(true);
      TurnoverPathOverride = TTurnoverPath::Auto;
      TBalanceRec indexed = ApiTotals(code, p.from, p.to);
      EXPECT_TRUE(ReadThroughIndexes(code));
      TurnoverPathOverride = TTurnoverPath::EntryWalk;
      ResetTurnoverCaches(true);
      TBalanceRec walked = ApiTotals(code, p.from, p.to);
      EXPECT_TRUE(IsTurnoverCacheValid(p.from, p.to));
      EXPECT_EQ(memcmp(&indexed, &walked, sizeof indexed), 0)
          << indexed.OpenDebit << " " << indexed.Debit << " " << indexed.Credit << " " << indexed.CloseDebit
          << " against " << walked.OpenDebit << " " << walked.Debit << " " << walked.Credit << " "
          << walked.CloseDebit;
    }
}

// Cards of a period after the odd entries: the entry switched off, the one
// without its operation and the one out of step only open the period, each
// counted as the walk over the journal counts it.
TEST_F(AccountEntriesTest, CardsOpenedByOddEntriesEqualTheWalksCards) {
  for (const char* code : {"10", "50", "51", "100"}) {
    SCOPED_TRACE(code);
    TScetReportDef def;
    def.Name = PStr("card");
    def.Accounts = PStr(code);
    def.Options = 0x0067;
    def.PeriodStart = D(1, 4);
    def.PeriodEnd = D(1, 7);
    def.CorrLevel = 1;
    def.SubLevel = 1;
    ResetTurnoverCaches(true);
    TurnoverPathOverride = TTurnoverPath::Auto;
    TScetReport indexed(def);
    ASSERT_TRUE(indexed.Build());
    EXPECT_TRUE(ReadThroughIndexes(code));
    TurnoverPathOverride = TTurnoverPath::OperationWalk;
    TScetReport walked(def);
    ASSERT_TRUE(walked.Build());
    EXPECT_EQ(Text(indexed), Text(walked));
  }
}

// A sub-account read after its group takes the group's figures; the ninth
// account of a period makes the whole period computed once; a code the chart
// lacks, quotes and all, is only read.
TEST_F(AccountEntriesTest, AccountsOfAPeriodShareTheirReads) {
  DayNum from = D(1, 3), to = D(1, 4);
  ApiTotals("10", from, to);
  TTurnoverCache* group = TurnoverCache;
  ApiTotals("10/2", from, to);
  EXPECT_EQ(TurnoverCache, group);
  TBalanceRec none = ApiTotals("5'0", from, to);
  EXPECT_EQ(none.Debit, 0);
  for (const char* code : {"01", "50", "51", "60", "62", "100"}) ApiTotals(code, from, to);
  EXPECT_TRUE(ReadThroughIndexes("100"));
  ApiTotals("10/1", from, to);
  EXPECT_TRUE(IsTurnoverCacheValid(from, to));
  // The entries themselves, in the journal's order.
  std::vector<std::unique_ptr<TProvRec>> entries;
  ASSERT_TRUE(ReadAccountEntries(HozOpDb->Provs, PStr(" 100 "), to, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->NumInHoz, 0);
  EXPECT_EQ(entries[1]->NumInHoz, 1);
}

}  // namespace
