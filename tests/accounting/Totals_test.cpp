// The keyed record dictionary, balance records with their netting, and the
// roll-up of totals over the chart.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "ChartTest.h"
#include "accounting/BalanceRecord.h"
#include "accounting/TKeyedRecordDict.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"

namespace {

using charttest::ChartTest;

struct Rec12 {
  int32_t a;
  char b[8];
};

TEST(KeyedRecordDict, PutReplacesGetZeroFillsAndKeysAreCut) {
  std::unique_ptr<TKeyedRecordDict> dict(NewKeyedRecordDict(sizeof(Rec12)));
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->ElementSize, sizeof(Rec12) + 51);
  std::string longCode = std::string(50, '7') + "XYZ";
  for (auto [code, value] : std::initializer_list<std::pair<std::string, int>>{
           {"60", 1}, {"10/1", 2}, {"60", 3}, {longCode, 4}, {"01", 5}}) {
    Rec12 r{value, "x"};
    EXPECT_TRUE(PutKeyedRecord(dict.get(), PStr(code), &r)) << code;
  }
  EXPECT_EQ(dict->Count(), 4);
  Rec12 out{99, "junk"};
  EXPECT_TRUE(GetKeyedRecord(dict.get(), PStr("60"), &out));
  EXPECT_EQ(out.a, 3);
  EXPECT_TRUE(GetKeyedRecord(dict.get(), PStr(std::string(50, '7')), &out));
  EXPECT_EQ(out.a, 4);
  EXPECT_TRUE(GetKeyedRecord(dict.get(), PStr(std::string(50, '7') + "other"), &out));
  EXPECT_FALSE(GetKeyedRecord(dict.get(), PStr("6"), &out));
  EXPECT_EQ(out.a, 0);
  EXPECT_EQ(out.b[0], 0);
  // Kept in key order, byte by byte.
  std::string keys;
  PStr code;
  for (int32_t i = 0; KeyedRecordAt(dict.get(), i, code, nullptr); ++i) keys += std::string(code.View()).substr(0, 4) + " ";
  EXPECT_EQ(keys, "01 10/1 60 7777 ");
}

TEST(KeyedRecordDict, CodeListsFollowAccountCodeOrder) {
  std::unique_ptr<TScetCodeList> list(NewScetCodeList());
  for (const char* code : {"10", "9", "10/3", "10/2", "9"}) list->AddCode(PStr(code));
  std::string order;
  for (int32_t i = 0; i < list->Count; ++i) order += std::string(static_cast<TScetCodeItem*>(list->At(i))->Code.View()) + " ";
  EXPECT_EQ(order, "9 10 10/2 10/3 ");
  TScetRec account;
  account.InitFields();
  account.Code = PStr("10/2");
  int32_t index;
  EXPECT_TRUE(list->Find(&account, index));
  EXPECT_EQ(index, 2);
}

TEST(BalanceRecords, NettingLetsQuantitiesFollowTheSum) {
  struct Case {
    Kopecks d, c;
    double dq, cq;
    Kopecks nd, nc;
    double ndq, ncq;
  } cases[] = {
      {10000, 3000, 5, 1, 7000, 0, 4, 0},
      {3000, 10000, 5, 1, 0, 7000, 0, -4},  // the quantity follows the credit sum
      {5000, 5000, 1, 3, 0, 0, 0, 2},       // zero sum: the quantity picks its side
      {5000, 5000, 3, 1, 0, 0, 2, 0},
      {100, 0, 0, 2, 100, 0, -2, 0},
  };
  for (const Case& c : cases) {
    Kopecks d = c.d, cr = c.c;
    double dq = c.dq, cq = c.cq;
    NetBalancePair(d, cr, dq, cq);
    EXPECT_EQ(d, c.nd);
    EXPECT_EQ(cr, c.nc);
    EXPECT_DOUBLE_EQ(dq, c.ndq);
    EXPECT_DOUBLE_EQ(cq, c.ncq);
  }
}

TEST(BalanceRecords, SidesPlaceOpeningAndClosing) {
  TTurnoverRec t;
  t.OpenSum = 5000;
  t.DebitSum = 1000;
  t.CreditSum = 8000;
  t.OpenQty = 2;
  t.DebitQty = 1;
  t.CreditQty = 4;
  struct Case {
    uint16_t flags;
    Kopecks od, oc, cd, cc;
    double odq, ocq, cdq, ccq;
  } cases[] = {
      {1 | sfQuantity, 5000, 0, -2000, 0, 2, 0, -1, 0},  // active: a negative closing stays on the debit side
      {2 | sfQuantity, 0, -5000, 0, 2000, 0, -2, 0, 1},
      {3 | sfQuantity, 5000, 0, 0, 2000, 2, 0, 0, 1},
      {0 | sfQuantity, 5000, 0, 0, 2000, 2, 0, 0, 1},
      {3, 5000, 0, 0, 2000, 0, 0, 0, 0},  // no quantities without sfQuantity
  };
  for (const Case& c : cases) {
    TScetRec account;
    account.InitFields();
    account.Flags = c.flags;
    TBalanceRec b;
    BuildBalanceRecord(&account, t, b);
    EXPECT_EQ(b.Debit, 1000);
    EXPECT_EQ(b.Credit, 8000);
    EXPECT_EQ(b.OpenDebit, c.od) << c.flags;
    EXPECT_EQ(b.OpenCredit, c.oc) << c.flags;
    EXPECT_EQ(b.CloseDebit, c.cd) << c.flags;
    EXPECT_EQ(b.CloseCredit, c.cc) << c.flags;
    EXPECT_DOUBLE_EQ(b.OpenDebitQty, c.odq) << c.flags;
    EXPECT_DOUBLE_EQ(b.OpenCreditQty, c.ocq) << c.flags;
    EXPECT_DOUBLE_EQ(b.CloseDebitQty, c.cdq) << c.flags;
    EXPECT_DOUBLE_EQ(b.CloseCreditQty, c.ccq) << c.flags;
    EXPECT_DOUBLE_EQ(b.DebitQty, (c.flags & sfQuantity) ? 1 : 0);
  }
}

// A chart with collapsed and plain groups, off-balance accounts under balance
// and off-balance parents, and turnover records put straight into a cache.
class TotalsTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    AddAll({"10"}, 3 | sfCollapsed);  // active-passive, collapsed
    AddAll({"10/1"}, 1);
    AddAll({"10/2"}, 2);
    AddAll({"20"}, 1);
    AddAll({"20/1"}, 3 | sfCollapsed);
    AddAll({"20/1/1", "20/1/2"}, 1 | sfQuantity);
    AddAll({"20/2"}, 2);
    AddAll({"001"}, 0);
    AddAll({"001/1"}, 0);
    AddAll({"001/2"}, 1);  // a balance leaf under an off-balance parent
    AddAll({"30"}, 1);
    AddAll({"30/1"}, 0);  // an off-balance leaf under a balance parent
    AddAll({"30/2", "40", "50"}, 1);
    ResetTurnoverCaches(true);
    TurnoverCache = new TTurnoverCache{NewKeyedRecordDict(sizeof(TTurnoverRec))};
    Put("10/1", 10000, 0, 0);
    Put("10/2", -3000, 0, 0);
    Put("20/1/1", 5000, 1000, 0, 0, 1, 3);  // closing 60.00 with -2 pieces
    Put("20/1/2", -6000, 0, 0);             // nets the sub-group's sums to zero
    Put("20/2", -1500, 0, 500);
    Put("001/1", 700, 0, 0);
    Put("001/2", 100, 0, 0);
    Put("30/1", 900, 0, 0);
    Put("30/2", 200, 50, 0);
    Put("40", 0, 0, 0);  // no figures: no element
  }
  void TearDown() override {
    ResetTurnoverCaches(true);
    FreeTotalsCaches();
    ChartTest::TearDown();
  }
  void Put(const char* code, Kopecks open, Kopecks debit, Kopecks credit, double oq = 0, double dq = 0,
           double cq = 0) {
    TTurnoverRec t{open, credit, debit, oq, cq, dq};
    ASSERT_TRUE(PutTurnoverRecord(PStr(code), t));
  }
  std::unique_ptr<TScetRec> Account(const char* code) { return std::unique_ptr<TScetRec>(FindScet(PStr(code))); }
  TBalanceRec Totals(const char* code) {
    TBalanceRec b;
    EXPECT_TRUE(LookupTotals(Account(code).get(), b));
    return b;
  }
};

TEST_F(TotalsTest, GroupsRollUpWithCollapsedGroupsNetted) {
  ASSERT_TRUE(EnsureTotalsCache(PlScetDb));
  // Collapsed active-passive group: debit 100.00 and credit 30.00 net to 70.00.
  TBalanceRec g = Totals("10");
  EXPECT_EQ(g.OpenDebit, 7000);
  EXPECT_EQ(g.OpenCredit, 0);
  // Zero net sum with a negative net quantity: the quantity goes to the credit side.
  TBalanceRec s = Totals("20/1");
  EXPECT_EQ(s.CloseDebit, 0);
  EXPECT_EQ(s.CloseCredit, 0);
  EXPECT_DOUBLE_EQ(s.CloseCreditQty, 2);
  EXPECT_DOUBLE_EQ(s.CloseDebitQty, 0);
  EXPECT_EQ(s.Debit, 1000);
  // The plain group adds the netted sub-group and the passive leaf as they stand.
  TBalanceRec t = Totals("20");
  EXPECT_EQ(t.OpenDebit, 0);
  EXPECT_EQ(t.OpenCredit, 1000 + 1500);  // 20/1 nets to 10.00 credit
  EXPECT_EQ(t.CloseDebit, 0);
  EXPECT_EQ(t.CloseCredit, 2000);
  EXPECT_DOUBLE_EQ(t.CloseCreditQty, 2);
  EXPECT_EQ(t.Debit, 1000);
  EXPECT_EQ(t.Credit, 500);
  // A balance leaf under an off-balance parent is rolled up; an off-balance leaf
  // under a balance parent is not.
  EXPECT_EQ(Totals("001").OpenDebit, 800);
  EXPECT_EQ(Totals("30").OpenDebit, 200);
  EXPECT_EQ(Totals("30/1").OpenDebit, 900);
  // No figures, no element.
  TBalanceRec z = Totals("40");
  EXPECT_EQ(z.OpenDebit, 0);
  EXPECT_EQ(z.CloseDebit, 0);
  EXPECT_EQ(Totals("50").OpenDebit, 0);
  TBalanceRec none{};
  none.OpenDebit = 5;
  EXPECT_TRUE(LookupTotals(nullptr, none));
  EXPECT_EQ(none.OpenDebit, 0);
}

TEST_F(TotalsTest, EveryGroupShowsTheSameFiguresWhereverItIsRead) {
  ASSERT_TRUE(EnsureTotalsCache(PlScetDb));
  for (const char* code : {"10", "20", "20/1", "001", "30", "10/1", "20/1/1", "40"}) {
    TBalanceRec cached, collected;
    LookupTotals(Account(code).get(), cached);
    ASSERT_TRUE(CollectScetTotals(Account(code).get(), collected, 0)) << code;
    EXPECT_EQ(std::memcmp(&cached, &collected, sizeof cached), 0) << code;
  }
  // All accounts: the top-level balance accounts only (001 is off-balance).
  TBalanceRec all, sum{};
  ASSERT_TRUE(CollectScetTotals(nullptr, all, 0));
  for (const char* code : {"10", "20", "30", "40", "50"}) AddBalanceRecord(sum, Totals(code));
  EXPECT_EQ(std::memcmp(&all, &sum, sizeof all), 0);
  EXPECT_EQ(all.OpenDebit, 7000 + 200);
}

TEST_F(TotalsTest, OnlyActivePassiveAndOffBalanceGroupsNetWhenCollapsed) {
  // An active group marked collapsed by an old file: its negative balance stays
  // on the debit side. The rule is the same in the cache and in a collection.
  AddAll({"61", "61/1"}, 1 | sfCollapsed);
  AddAll({"62", "62/1"}, 2 | sfCollapsed);
  AddAll({"064", "064/1", "064/2"}, 0 | sfCollapsed);
  // The figures are put after the chart's writes, which drop the caches.
  ResetTurnoverCaches(true);
  TurnoverCache = new TTurnoverCache{NewKeyedRecordDict(sizeof(TTurnoverRec))};
  Put("10/1", 10000, 0, 0);
  Put("10/2", -3000, 0, 0);
  Put("61/1", -2000, 0, 0);
  Put("62/1", 2000, 0, 0);
  Put("064/1", 500, 0, 0);
  Put("064/2", -200, 0, 0);
  ASSERT_TRUE(EnsureTotalsCache(PlScetDb));
  struct Case {
    const char* code;
    Kopecks openDebit, openCredit;
  } cases[] = {{"61", -2000, 0}, {"62", 0, -2000}, {"064", 300, 0}, {"10", 7000, 0}};
  for (const Case& c : cases) {
    TBalanceRec collected;
    ASSERT_TRUE(CollectScetTotals(Account(c.code).get(), collected, 0)) << c.code;
    for (const TBalanceRec& b : {Totals(c.code), collected}) {
      EXPECT_EQ(b.OpenDebit, c.openDebit) << c.code;
      EXPECT_EQ(b.OpenCredit, c.openCredit) << c.code;
    }
  }
}

TEST_F(TotalsTest, ResetInvalidatesBothCaches) {
  ASSERT_TRUE(EnsureTotalsCache(PlScetDb));
  ASSERT_TRUE(EnsureTotalsCache2(PlScetDb));
  TBalanceRec b;
  LookupTotals2(Account("10").get(), b);
  EXPECT_EQ(b.OpenDebit, 7000);
  ResetTurnoverCaches(false);
  LookupTotals(Account("10").get(), b);
  EXPECT_EQ(b.OpenDebit, 0);
  LookupTotals2(Account("10").get(), b);
  EXPECT_EQ(b.OpenDebit, 0);
  TTurnoverRec t{};
  EXPECT_FALSE(GetTurnoverRecord(PStr("10/1"), t, 0));  // no cache any more
}

}  // namespace
