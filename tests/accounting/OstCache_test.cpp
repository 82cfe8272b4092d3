/*
 * Checks the debit and credit totals that BuildOstCache works out for accounts and their groups
 * from the chart and the stored balances. Each test adds accounts, opens the balances table,
 * writes signed balances, builds the cache and compares what Of() reads with figures worked out by
 * hand. The tables and the cache are reached through globals, so the fixture drops the cache both
 * before and after a test. A flag changed after a build calls for another build, because the write
 * to the chart makes the cache invalid.
 */
#include "accounting/OstCache.h"

#include <gtest/gtest.h>

#include "ChartTest.h"
#include "accounting/PlOst.h"

namespace {

class OstCacheTest : public charttest::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    FreeOstCache();
  }
  // The balances table, made once the chart is filled.
  void OpenBalances() {
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  }
  void TearDown() override {
    FreeOstCache();
    FreeObjNil(PlOstDb);
    ChartTest::TearDown();
  }
  // Goes through the chart table's Update, the write that also invalidates a built cache. The
  // clear bits are removed before the set bits are added, so a bit given in both ends up set; the
  // others, the account kind among them, stay as they were.
  void Flags(const char* code, uint16_t set, uint16_t clear = 0) {
    TScetRec* account = FindScet(PStr(code));
    ASSERT_TRUE(account) << code;
    account->Flags = uint16_t((account->Flags & ~clear) | set);
    ASSERT_TRUE(PlScetDb->Update(account)) << code;
    delete account;
  }
  void Ost(const char* code, Kopecks sum, double qty = 0) {
    TScetRec* account = FindScet(PStr(code));
    ASSERT_TRUE(account) << code;
    ASSERT_TRUE(PutOstValues(PlOstDb, account, TOstValues{sum, qty}, false)) << code;
    delete account;
  }
  // Passes on whatever FindScet returns, null included, so a code the chart lacks can be asked for
  // too; deleting null does nothing.
  TOstTotals Of(const char* code) {
    TOstTotals t;
    TScetRec* account = FindScet(PStr(code));
    GetOstTotals(account, t);
    delete account;
    return t;
  }
};

TEST_F(OstCacheTest, SidesAndRollUpOfAHandFixture) {
  AddAll({"10", "10/1", "10/2"}, 1);         // active
  AddAll({"60", "60/1", "60/2"}, 2);         // passive
  AddAll({"76", "76/1", "76/2", "76/3"}, 3); // active-passive, collapsed below
  AddAll({"001", "001/1"}, 0);               // off-balance
  AddAll({"002"}, 1);
  AddAll({"002/1"}, 0);                      // off-balance under a balance parent
  OpenBalances();
  Flags("76", sfCollapsed);
  Flags("10/1", sfQuantity);
  Ost("10/1", 10000, 4);
  Ost("10/2", -2500);                        // active keeps its side with the sign
  Ost("60/1", -50000);
  Ost("60/2", 1000);
  Ost("76/1", 10000);
  Ost("76/2", -3000);
  Ost("76/3", -500);
  Ost("001/1", -700);
  Ost("002/1", 900);
  ASSERT_TRUE(BuildOstCache(PlScetDb, PlOstDb));
  ASSERT_TRUE(IsOstCacheValid());
  // Group 10 is 10000 - 2500 = 7500 on the debit side, with the quantity 4 of 10/1 carried up.
  // Group 60 is 50000 - 1000 = 49000 on the credit side. Collapsed 76 nets 10000 - 3000 - 500 to
  // 6500 on the debit side.
  struct Case {
    const char* code;
    Kopecks d, c;
    double dq, cq;
  } cases[] = {
      {"10/1", 10000, 0, 4, 0},  {"10/2", -2500, 0, 0, 0}, {"10", 7500, 0, 4, 0},
      {"60/1", 0, 50000, 0, 0},  {"60/2", 0, -1000, 0, 0}, {"60", 0, 49000, 0, 0},
      {"76/2", 0, 3000, 0, 0},   {"76", 6500, 0, 0, 0},    // netted
      {"001/1", 0, 700, 0, 0},   {"001", 0, 700, 0, 0},
      {"002/1", 900, 0, 0, 0},   {"002", 0, 0, 0, 0},      // not reached
      {"99", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TOstTotals t = Of(c.code);
    EXPECT_EQ(t.DebitSum, c.d) << c.code;
    EXPECT_EQ(t.CreditSum, c.c) << c.code;
    EXPECT_DOUBLE_EQ(t.DebitQty, c.dq) << c.code;
    EXPECT_DOUBLE_EQ(t.CreditQty, c.cq) << c.code;
  }
}

TEST_F(OstCacheTest, CollapsedOrNotAndTheGroupsOwnRow) {
  AddAll({"76", "76/5", "76/5/1", "76/5/2"}, 3);
  OpenBalances();
  Ost("76/5/1", 10000);
  Ost("76/5/2", -3000);
  ASSERT_TRUE(BuildOstCache(PlScetDb, PlOstDb));
  // Without the collapsed mark a group keeps both sides apart, and its parent takes both over
  // unchanged.
  EXPECT_EQ(Of("76/5").DebitSum, 10000);
  EXPECT_EQ(Of("76/5").CreditSum, 3000);
  EXPECT_EQ(Of("76").CreditSum, 3000);
  // A change of the chart makes the cache invalid in the write itself.
  Flags("76/5", sfCollapsed);
  EXPECT_FALSE(IsOstCacheValid());
  // No figures from before the change while the cache is invalid.
  EXPECT_EQ(Of("76/5").CreditSum, 0);
  EXPECT_EQ(Of("76").CreditSum, 0);
  ASSERT_TRUE(BuildOstCache(PlScetDb, PlOstDb));
  // 10000 - 3000 leaves 7000 on the debit side. Group 76 has no mark of its own, yet it shows the
  // netted figure, since it sums what 76/5 yields and not the accounts below it.
  EXPECT_EQ(Of("76/5").DebitSum, 7000);
  EXPECT_EQ(Of("76/5").CreditSum, 0);
  EXPECT_EQ(Of("76").DebitSum, 7000);
  EXPECT_EQ(Of("76").CreditSum, 0);
}
TEST_F(OstCacheTest, OnlyActivePassiveAndOffBalanceGroupsNetWhenCollapsed) {
  // The mark on an active or passive group comes from old files only: the
  // group keeps its side, a negative balance included.
  AddAll({"61", "61/1"}, 1);
  AddAll({"62", "62/1"}, 2);
  AddAll({"63", "63/1"}, 3);
  AddAll({"63/2"}, 2);
  AddAll({"064", "064/1", "064/2"}, 0);
  OpenBalances();
  for (const char* group : {"61", "62", "63", "064"}) Flags(group, sfCollapsed);
  Ost("61/1", -2000);
  Ost("62/1", 2000);
  Ost("63/1", 10000);
  Ost("63/2", -3000);
  Ost("064/1", 500);
  Ost("064/2", -200);
  ASSERT_TRUE(BuildOstCache(PlScetDb, PlOstDb));
  struct Case {
    const char* code;
    // 63 nets the debit of 10000 with the credit of 3000 from its passive sub-account, and 064
    // nets 500 - 200.
    Kopecks d, c;
  } cases[] = {{"61", -2000, 0}, {"62", 0, -2000}, {"63", 7000, 0}, {"064", 300, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Of(c.code).DebitSum, c.d) << c.code;
    EXPECT_EQ(Of(c.code).CreditSum, c.c) << c.code;
  }
}

}  // namespace
