#include "accounting/PairTurnovers.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "HozOpTest.h"
#include "accounting/JournalQuery.h"
#include "accounting/Turnovers.h"

namespace {

using hozoptest::HozOpTest;

struct Pair {
  Kopecks sum;
  double qty;
};

class PairTurnoversTest : public HozOpTest {
 protected:
  void SetUp() override {
    HozOpTest::SetUp();
    AddAll({"60/1", "60/2", "62/1"});
    InvalidateTurnoverCaches();
  }
  void TearDown() override {
    InvalidateTurnoverCaches();
    HozOpFilter = nullptr;
    HozOpTest::TearDown();
  }
  static Pair Sum(TPairTurnovers* store, const char* debit, const char* credit) {
    TPairTurnover out;
    EXPECT_TRUE(SumPairTurnovers(store, PStr(debit), PStr(credit), out));
    return {out.Sum, out.Qty};
  }
  // The same masks over the store of each way of computing.
  void ExpectBothWays(DayNum from, DayNum to, std::initializer_list<std::pair<const char*, const char*>> masks) {
    std::unique_ptr<TPairTurnovers> sql(PairTurnoversBySql(from, to));
    std::unique_ptr<TPairTurnovers> walk(PairTurnoversByWalk(from, to));
    ASSERT_TRUE(sql && walk);
    EXPECT_FALSE(sql->InKopecks);
    EXPECT_TRUE(walk->InKopecks);
    for (auto [debit, credit] : masks) {
      Pair a = Sum(sql.get(), debit, credit), b = Sum(walk.get(), debit, credit);
      EXPECT_EQ(a.sum, b.sum) << debit << " " << credit;
      EXPECT_NEAR(a.qty, b.qty, 1e-6) << debit << " " << credit;
    }
  }
  // The small journal of the hand-computed figures.
  void HandJournal() {
    Append(Day(1), {{"60/1", "51", 10000}, {"60/2", "51", 5000, 1}, {"62/1", "60/1", 3000, 2}}, "first");
    Append(Day(5), {{"60/1", "51", 2000, 0, 2}}, "second");
    Append(Day(10), {{"60/2", "50", 700}}, "on the end");
    Append(Day(1) - 1, {{"60/1", "51", 900}}, "before");
  }
};

TEST_F(PairTurnoversTest, HandComputedPairsByEitherWay) {
  HandJournal();
  struct Case {
    const char* debit;
    const char* credit;
    Kopecks sum;
    double qty;
  } cases[] = {
      {"60", "51", 12000, 2},       // sub-accounts under a plain mask
      {"60/1", "51", 12000, 2},
      {"6*", "5*", 12000, 2},       // patterns
      {"60/*;62", "51;60", 15000, 2},
      {"62", "60", 3000, 0},        // a flag other than switched-off counts
      {"60/2", "51", 0, 0},         // switched off
      {"60/2", "50", 0, 0},         // dated on the period's end
      {"70", "51", 0, 0},           // no such debit
      {"", "51", 0, 0},
  };
  for (bool bySql : {true, false}) {
    std::unique_ptr<TPairTurnovers> store(bySql ? PairTurnoversBySql(Day(1), Day(10))
                                                : PairTurnoversByWalk(Day(1), Day(10)));
    ASSERT_TRUE(store);
    for (const Case& c : cases) {
      Pair p = Sum(store.get(), c.debit, c.credit);
      EXPECT_EQ(p.sum, c.sum) << (bySql ? "sql " : "walk ") << c.debit << " " << c.credit;
      EXPECT_DOUBLE_EQ(p.qty, c.qty) << (bySql ? "sql " : "walk ") << c.debit << " " << c.credit;
    }
  }
  TPairTurnover out;
  ASSERT_TRUE(GetScetResult(PStr("60"), PStr("51"), Day(1), Day(11), out));
  EXPECT_EQ(out.Sum, 12000);
  ASSERT_TRUE(GetScetResult(PStr("60"), PStr("5*"), Day(1), Day(11), out));
  EXPECT_EQ(out.Sum, 12700);
}

// An entry whose account was lost on pasting keeps an empty code: its pair
// stays its own, never taken for a pair of the other account on the other side.
TEST_F(PairTurnoversTest, APairWithAnEmptyAccountKeepsItsSides) {
  Append(Day(1), {{"60/1", "51", 500}, {"51", "62/1", 300}});
  std::string entries;
  ASSERT_TRUE(GetTableName(HozOpDb->Provs, entries));
  ASSERT_TRUE(ExecSqlText(HozOpDb->Provs, ("UPDATE " + entries + " SET DEBIT='' WHERE DEBIT='60/1'").c_str()));
  ASSERT_TRUE(ExecSqlText(HozOpDb->Provs, ("UPDATE " + entries + " SET CREDIT='' WHERE CREDIT='62/1'").c_str()));
  std::unique_ptr<TPairTurnovers> sql(PairTurnoversBySql(Day(1), Day(10)));
  // The walk refuses entries on accounts the chart lacks: its store is filled here.
  std::unique_ptr<TPairTurnovers> walk(NewPairTurnoverStore(Day(1), Day(10)));
  ASSERT_TRUE(sql && walk);
  ASSERT_TRUE(AddPairTurnover(walk.get(), PStr(""), PStr("51"), 500, 0));
  ASSERT_TRUE(AddPairTurnover(walk.get(), PStr("51"), PStr(""), 300, 0));
  for (TPairTurnovers* store : {sql.get(), walk.get()}) {
    const char* way = store == sql.get() ? "sql" : "walk";
    TPairTurnover one;
    ASSERT_TRUE(GetPairTurnover(store, PStr(""), PStr("51"), one));
    EXPECT_EQ(one.Sum, 500) << way;
    ASSERT_TRUE(GetPairTurnover(store, PStr("51"), PStr(""), one));
    EXPECT_EQ(one.Sum, 300) << way;
    EXPECT_EQ(Sum(store, "51", "*").sum, 300) << way;
    EXPECT_EQ(Sum(store, "*", "51").sum, 500) << way;
  }
}

TEST_F(PairTurnoversTest, CachedPeriodsComputeOnceAndEvictTheLeastUsed) {
  HandJournal();
  TPairTurnover out;
  ASSERT_TRUE(GetScetResult(PStr("60"), PStr("51"), Day(1), Day(10), out));
  // A change the cache is not told of (made past this workstation's write
  // layer, which drops it) shows that the second question reads the store.
  ASSERT_EQ(ExecSqlDirect(db, "UPDATE PROVOD SET MSUM=MSUM*10"), 0);
  RereadCursors(HozOpDb->Provs);
  ASSERT_TRUE(GetScetResult(PStr("60/1"), PStr("51"), Day(1), Day(10), out));
  EXPECT_EQ(out.Sum, 12000);
  EXPECT_EQ(PairTurnoverCacheCount(), 1);
  InvalidateTurnoverCaches();
  EXPECT_EQ(PairTurnoverCacheCount(), 0);
  ASSERT_TRUE(GetScetResult(PStr("60/1"), PStr("51"), Day(1), Day(10), out));
  EXPECT_EQ(out.Sum, 120000);

  // Twelve periods; the first is asked again, so the second is the least used.
  for (int d = 2; d <= 12; ++d) ASSERT_TRUE(GetScetResult(PStr("60"), PStr("51"), Day(1), Day(d + 10), out));
  EXPECT_EQ(PairTurnoverCacheCount(), 12);
  ASSERT_TRUE(GetScetResult(PStr("60"), PStr("51"), Day(1), Day(10), out));
  ASSERT_TRUE(GetScetResult(PStr("60"), PStr("51"), Day(1), Day(30), out));
  EXPECT_EQ(PairTurnoverCacheCount(), 12);
  EXPECT_TRUE(FindPairTurnovers(Day(1), Day(10)));
  EXPECT_FALSE(FindPairTurnovers(Day(1), Day(12)));
  EXPECT_TRUE(FindPairTurnovers(Day(1), Day(13)));
}

TEST_F(PairTurnoversTest, GeneratedJournalAgreesByEitherWay) {
  const char* codes[] = {"01", "10", "50", "51", "60/1", "60/2", "62/1"};
  std::mt19937 random(20261214);
  for (int i = 0; i < 120; ++i) {
    auto pick = [&] { return codes[random() % std::size(codes)]; };
    auto op = MakeOp(Day(1) + DayNum(random() % 40),
                     {{pick(), pick(), Kopecks(random() % 100000), uint8_t(random() % 4), double(random() % 7)},
                      {pick(), pick(), Kopecks(random() % 100000), uint8_t(random() % 4)}});
    op->WorkPlace = uint8_t(1 + random() % 3);
    ASSERT_EQ(HozOpDb->Insert(op.get()), 0);
  }
  auto masks = {std::pair{"60", "51"}, {"6*", "*"}, {"*", "*"}, {"01;10", "5*"}, {"62/1", "60/2"}};
  ExpectBothWays(Day(5), Day(30), masks);
  // A user who sees work places 2 only: both ways leave the others out.
  std::unique_ptr<TPairTurnovers> all(PairTurnoversBySql(Day(5), Day(30)));
  AddUser("cashier", "", 0, 2, "*", "2");
  Become("cashier");
  ApplyFilter(HozOpDb);  // the journal's view follows the new user, as after a login
  ExpectBothWays(Day(5), Day(30), masks);
  std::unique_ptr<TPairTurnovers> some(PairTurnoversBySql(Day(5), Day(30)));
  ASSERT_TRUE(all && some);
  EXPECT_LT(Sum(some.get(), "*", "*").sum, Sum(all.get(), "*", "*").sum);
}

TEST_F(PairTurnoversTest, JournalFilterLimitsBothWays) {
  HandJournal();
  Append(Day(3), {{"60/2", "51", 400}}, "special");
  THozOpFilter filter;
  filter.Flags = hfEnabled | hfReports;
  filter.ContentPattern = PStr("*ec*");
  HozOpFilter = &filter;
  TRightsHooks hooks;
  hooks.JournalFilterOn = [] { return HozOpFilter && HozOpFilter->IsOn(); };
  SetRightsHooks(hooks);
  PrepareFilter(HozOpDb);
  ExpectBothWays(Day(1), Day(10), {{"60", "51"}, {"*", "*"}});
  std::unique_ptr<TPairTurnovers> sql(PairTurnoversBySql(Day(1), Day(10)));
  ASSERT_TRUE(sql);
  EXPECT_EQ(Sum(sql.get(), "*", "*").sum, 2400);  // "second" and "special"
  // A condition on entries leaves the period to the walk.
  filter.DebitPattern = PStr("60/1");
  EXPECT_FALSE(PairTurnoversBySql(Day(1), Day(10)));
}

}  // namespace
