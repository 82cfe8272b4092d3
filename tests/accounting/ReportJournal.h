#pragma once
// The small hand-checked journal of the report tests and a generated one.
//
// Chart: 01, 50, 51 active; 60 passive; 62 active-passive; 10 a collapsed
// active-passive group of 10/1 (active) and 10/2 (passive). Reporting period
// March 2026. Entries:
//   20.02  10/1 / 60    1000.00   (before the period: opening balances)
//   05.03  50   / 62     300.00
//   10.03  62   / 10/1   150.00
//   10.03  51   / 10/2   200.00   (same operation)
//   15.03  60   / 51     400.00
//   05.04  50   / 60     999.00   (after the period)
// March, by hand:
//   10: opening debit 1000; credit turnover 350; closing 850 debit (10/1) and
//       200 credit (10/2), netted to 650 debit
//   50: debit 300, closing debit 300
//   51: debit 200, credit 400, closing debit -200
//   60: opening credit 1000, debit 400, closing credit 600
//   62: debit 150, credit 300, closing credit 150
//   totals: opening 1000 / 1000, turnovers 1050 / 1050, closing 750 / 750
#include <random>
#include <string>
#include <vector>

#include "HozOpTest.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "database/ProgramSettings.h"

namespace reporttest {

inline DayNum D(int d, int m, int y = 2026) { return EncodeDayNum(d, m, y); }

class ReportJournal : public hozoptest::HozOpTest {
 protected:
  uint8_t savedReporting[sizeof ReportingBlock] = {};

  void SetUp() override {
    HozOpTest::SetUp();
    memcpy(savedReporting, ReportingBlock, sizeof savedReporting);
    SetPeriod(D(1, 3), D(1, 4));
    SetSettingsWord(ReportingBlock, kReportFlagsByte, 1);  // names partly, nothing else
    ResetTurnoverCaches(true);
  }
  void TearDown() override {
    ResetTurnoverCaches(true);
    FreeTotalsCaches();
    memcpy(ReportingBlock, savedReporting, sizeof savedReporting);
    HozOpTest::TearDown();
  }
  static void SetPeriod(DayNum from, DayNum to) {
    SetSettingsWord(ReportingBlock, kReportPeriodStartByte, from);
    SetSettingsWord(ReportingBlock, kReportPeriodEndByte, to);
  }
  void SetFlags(const char* code, uint16_t flags) {
    std::unique_ptr<TScetRec> a(FindScet(PStr(code)));
    ASSERT_TRUE(a);
    a->Flags = uint16_t((a->Flags & sfGroup) | flags);
    ASSERT_TRUE(PlScetDb->Update(a.get()));
  }
  void HandJournal() {
    SetFlags("60", 2);
    SetFlags("62", 3);
    SetFlags("10", 3 | sfCollapsed);
    AddAll({"10/1"}, 1);
    AddAll({"10/2"}, 2);
    Append(D(20, 2), {{"10/1", "60", 100000}}, "opening");
    Append(D(5, 3), {{"50", "62", 30000}}, "cash in");
    Append(D(10, 3), {{"62", "10/1", 15000}, {"51", "10/2", 20000}}, "two entries");
    Append(D(15, 3), {{"60", "51", 40000}}, "paid");
    Append(D(5, 4), {{"50", "60", 99900}}, "after");
    ResetTurnoverCaches(true);
  }
  // A journal of n operations of one to three entries over the first half of
  // 2026 between the chart's leaf accounts, with a fixed seed.
  void GeneratedJournal(int n) {
    SetFlags("60", 2);
    SetFlags("62", 3);
    SetFlags("10", 3 | sfCollapsed);
    AddAll({"10/1", "10/2", "10/3"}, 1);
    SetFlags("10/2", 2);
    SetFlags("10/3", 3);
    AddAll({"001"}, 0);
    const char* leaves[] = {"01", "50", "51", "60", "62", "10/1", "10/2", "10/3"};
    std::mt19937 random(41);
    for (int i = 0; i < n; ++i) {
      DayNum date = DayNum(D(1, 1) + random() % 180);
      auto op = MakeOp(date, {});
      int entries = 1 + int(random() % 3);
      for (int e = 0; e < entries; ++e) {
        TProvRec* p = NewProvRec();
        int a = int(random() % 8), b = int(random() % 8);
        if (a == b) b = (b + 1) % 8;
        p->Debit = PStr(leaves[a]);
        p->Credit = PStr(leaves[b]);
        p->Sum = Kopecks(1 + random() % 500000);
        op->Entries->Insert(p);
      }
      ASSERT_EQ(HozOpDb->Insert(op.get()), 0);
    }
    ResetTurnoverCaches(true);
  }
  // The turnover computation's own figures of an account for a period.
  static TBalanceRec ApiTotals(const char* code, DayNum from, DayNum to) {
    TBalanceRec r;
    EXPECT_TRUE(GetScetTotals(PStr(code), from, to, &r)) << code;
    return r;
  }
};

}  // namespace reporttest
