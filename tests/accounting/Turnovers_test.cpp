// Turnovers and balances computed from the journal: a hand-computed fixture
// read through every way of computing, stop positions, visitors, warnings,
// and the failures that must leave no cache behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HozOpTest.h"
#include "ModalScript.h"
#include "accounting/ChartMaint.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "core/PendingWarnings.h"
#include "core/Text1251.h"
#include "database/ProgramSettings.h"

namespace {

// The check bits of the report flags, the rest of the word kept.
void SetCheckFlags(uint16_t flags) {
  uint16_t word = SettingsWord(ReportingBlock, kReportFlagsByte) & ~(kSettingsCheckBalances | kSettingsCheckEntries);
  SetSettingsWord(ReportingBlock, kReportFlagsByte, static_cast<uint16_t>(word | flags));
}

using hozoptest::TEntry;

DayNum D(int d, int m, int y) { return EncodeDayNum(d, m, y); }
const DayNum kFrom = D(1, 1, 2026), kTo = D(1, 4, 2026);

const TTurnoverPath kPaths[] = {TTurnoverPath::Sql, TTurnoverPath::EntryWalk, TTurnoverPath::OperationWalk};
const char* PathName(TTurnoverPath p) {
  return p == TTurnoverPath::Sql ? "sql" : p == TTurnoverPath::EntryWalk ? "entries" : "operations";
}

// Accounts of every side, a collapsed active-passive group with a quantity
// account at a fixed price, and a journal with an entry
// switched off, an operation wholly switched off, one on the period's last
// day and one on the day after it.
class TurnoverTest : public hozoptest::HozOpTest {
 protected:
  void SetUp() override {
    HozOpTest::SetUp();
    SetFlags("60", 2);
    SetFlags("62", 3);
    SetFlags("10", 3 | sfCollapsed);
    AddAll({"001"}, 0);
    AddAll({"10/2"}, 2);
    TScetRec* fixed = NewScetRec(PStr("10/1"), 1 | sfQuantity, PStr("name 10/1"));
    fixed->PriceKind = 1;
    fixed->FixedPrice = 100;
    ASSERT_EQ(PlScetDb->Insert(fixed), 0);
    delete fixed;
    ResetTurnoverCaches(true);
    TurnoverPathOverride = TTurnoverPath::Auto;
    SetCheckFlags(0);
  }
  void TearDown() override {
    FreeObjNil(PlOstDb);
    TurnoverPathOverride = TTurnoverPath::Auto;
    SetCheckFlags(0);
    ResetTurnoverCaches(true);
    FreeTotalsCaches();
    DiscardPendingWarnings();
    HozOpTest::TearDown();
  }
  void SetFlags(const char* code, uint16_t flags) {
    std::unique_ptr<TScetRec> a(FindScet(PStr(code)));
    ASSERT_TRUE(a);
    a->Flags = (a->Flags & sfGroup) | flags;
    ASSERT_TRUE(PlScetDb->Update(a.get()));
  }
  // The journal of the fixture, in journal order; the operation ids by name.
  int32_t op1, op2, op3, op3b, op4, op5, op6, op7;
  void Journal() {
    op1 = Append(D(15, 12, 2025), {{"10/1", "60", 30000, 0, 3}}, "op1");
    op2 = Append(D(10, 1, 2026), {{"50", "62", 20000}}, "op2");
    op3 = Append(D(20, 1, 2026), {{"50", "10/2", 10000}, {"62", "10/1", 10000, 0, 1}, {"62", "10/1", 15000, 1, 1.5}},
                 "op3");
    op3b = Append(D(20, 1, 2026), {{"50", "62", 1000}}, "op3b");
    op4 = Append(D(5, 2, 2026), {{"001", "62", 5000}}, "op4");
    op7 = Append(D(15, 2, 2026), {{"50", "01", 77700, 1}}, "op7");
    op5 = Append(D(31, 3, 2026), {{"60", "51", 40000}}, "op5");
    op6 = Append(D(1, 4, 2026), {{"51", "62", 99900}}, "op6");
  }
  static std::unique_ptr<TScetRec> Account(const char* code) {
    return std::unique_ptr<TScetRec>(FindScet(PStr(code)));
  }
  static TTurnoverRec Turnover(const char* code) {
    TTurnoverRec t;
    EXPECT_TRUE(GetTurnoverRecord(PStr(code), t, 0)) << code;
    return t;
  }
};

struct TExpected {
  const char* code;
  Kopecks od, oc, d, c, cd, cc;
  double odq = 0, cdq = 0;
};

TEST_F(TurnoverTest, FixtureFiguresAreTheSameOnEveryPath) {
  Journal();
  const TExpected expected[] = {
      {"01", 0, 0, 0, 0, 0, 0},                  // only a switched-off entry touches it
      {"60", 0, 30000, 40000, 0, 0, -10000},     // passive: 300.00 before the period; a debit balance
      {"62", 0, 0, 10000, 20000 + 1000 + 5000, 0, 16000},  // active-passive; the entry of 1 April is left out
      {"10/1", 30000, 0, 0, 10000, 20000, 0, 3, 2},  // quantities with a fixed price
      {"10/2", 0, 0, 0, 10000, 0, 10000},
      {"10", 30000, 0, 0, 20000, 10000, 0, 3, 2},  // collapsed: 200.00 debit and 100.00 credit net to 100.00
      {"50", 0, 0, 31000, 0, 31000, 0},
      {"51", 0, 0, 0, 40000, -40000, 0},  // active: the negative balance stays on the debit side
      {"001", 0, 0, 5000, 0, 5000, 0},
  };
  for (TTurnoverPath path : kPaths) {
    TurnoverPathOverride = path;
    ResetTurnoverCaches(true);
    ASSERT_TRUE(GetScetTotals(PStr("01"), kFrom, kTo, nullptr)) << PathName(path);
    ASSERT_TRUE(EnsureTotalsCache(PlScetDb));
    for (const TExpected& e : expected) {
      SCOPED_TRACE(std::string(PathName(path)) + " " + e.code);
      TBalanceRec b;
      ASSERT_TRUE(GetScetTotals(PStr(e.code), kFrom, kTo, &b));
      EXPECT_EQ(b.OpenDebit, e.od);
      EXPECT_EQ(b.OpenCredit, e.oc);
      EXPECT_EQ(b.Debit, e.d);
      EXPECT_EQ(b.Credit, e.c);
      EXPECT_EQ(b.CloseDebit, e.cd);
      EXPECT_EQ(b.CloseCredit, e.cc);
      EXPECT_DOUBLE_EQ(b.OpenDebitQty, e.odq);
      EXPECT_DOUBLE_EQ(b.CloseDebitQty, e.cdq);
      TBalanceRec cached;
      LookupTotals(Account(e.code).get(), cached);
      EXPECT_EQ(std::memcmp(&b, &cached, sizeof b), 0);
    }
    // All accounts: the top-level balance accounts, never the off-balance 001.
    TBalanceRec all;
    ASSERT_TRUE(GetScetTotals(PStr(""), kFrom, kTo, &all));
    EXPECT_EQ(all.OpenDebit, 30000);
    EXPECT_EQ(all.OpenCredit, 30000);
    EXPECT_EQ(all.Debit, 40000 + 10000 + 31000);
    EXPECT_EQ(all.CloseDebit, 10000 + 31000 - 40000);
    EXPECT_EQ(all.CloseCredit, -10000 + 16000);
  }
}

// Initial balances open the period together with the entries dated before it;
// a quantity counts only on an account that keeps quantities.
TEST_F(TurnoverTest, InitialBalancesOpenThePeriodOnEveryPath) {
  PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
  ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  ASSERT_TRUE(PutOstValues(PlOstDb, Account("50").get(), TOstValues{15000, 0}, false));
  ASSERT_TRUE(PutOstValues(PlOstDb, Account("60").get(), TOstValues{-5000, 0}, false));
  ASSERT_TRUE(PutOstValues(PlOstDb, Account("10/1").get(), TOstValues{20000, 2}, false));
  ASSERT_TRUE(PutOstValues(PlOstDb, Account("10/2").get(), TOstValues{-7000, 4}, false));
  Journal();
  for (TTurnoverPath path : kPaths) {
    SCOPED_TRACE(PathName(path));
    TurnoverPathOverride = path;
    ResetTurnoverCaches(true);
    TBalanceRec b;
    ASSERT_TRUE(GetScetTotals(PStr("50"), kFrom, kTo, &b));
    EXPECT_EQ(b.OpenDebit, 15000);
    EXPECT_EQ(b.CloseDebit, 15000 + 31000);
    ASSERT_TRUE(GetScetTotals(PStr("60"), kFrom, kTo, &b));
    EXPECT_EQ(b.OpenCredit, 30000 + 5000);
    EXPECT_EQ(b.CloseCredit, 35000 - 40000);
    ASSERT_TRUE(GetScetTotals(PStr("10/1"), kFrom, kTo, &b));
    EXPECT_EQ(b.OpenDebit, 30000 + 20000);
    EXPECT_DOUBLE_EQ(b.OpenDebitQty, 3 + 2);
    ASSERT_TRUE(GetScetTotals(PStr("10/2"), kFrom, kTo, &b));
    EXPECT_EQ(b.OpenCredit, 7000);
    EXPECT_DOUBLE_EQ(b.OpenDebitQty, 0);
    // An account with no entries opens and closes on its initial balance.
    TTurnoverRec t;
    ASSERT_TRUE(GetTurnoverRecord(PStr("10/2"), t, 1));
    EXPECT_EQ(t.OpenSum, -7000);
  }
}

TEST_F(TurnoverTest, UnknownOrHiddenAccountsHaveNoTotals) {
  Journal();
  TBalanceRec b;
  b.OpenDebit = 1;
  ASSERT_TRUE(GetScetTotals(PStr("99"), kFrom, kTo, &b));
  EXPECT_EQ(b.OpenDebit, 0);
  EXPECT_EQ(b.CloseCredit, 0);
  TTurnoverRec t;
  EXPECT_FALSE(GetTurnoverRecord(PStr("99"), t, 1));
}

TEST_F(TurnoverTest, APeriodIsWalkedOnceAndAnotherPeriodDropsTheTotals) {
  Journal();
  ASSERT_TRUE(GetScetTotals(PStr("50"), kFrom, kTo, nullptr));
  TTurnoverCache* first = TurnoverCache;
  ASSERT_TRUE(EnsureTotalsCache(PlScetDb));
  ASSERT_TRUE(GetScetTotals(PStr("51"), kFrom, kTo, nullptr));
  EXPECT_EQ(TurnoverCache, first);  // no new walk
  TBalanceRec b;
  LookupTotals(Account("50").get(), b);
  EXPECT_EQ(b.Debit, 31000);
  ASSERT_TRUE(GetScetTotals(PStr("50"), kFrom, D(1, 2, 2026), nullptr));
  EXPECT_TRUE(IsTurnoverCacheValid(kFrom, D(1, 2, 2026)));
  LookupTotals(Account("50").get(), b);
  EXPECT_EQ(b.Debit, 0);  // the totals cache was dropped with the old period
  EXPECT_EQ(Turnover("50").DebitSum, 31000);
}

TEST_F(TurnoverTest, AStopPositionIsAPlaceInTheJournal) {
  Journal();
  struct Case {
    int32_t op, index;
    Kopecks debit50, credit62, debit62;
  } cases[] = {
      {op3, 1, 20000 + 10000, 20000, 0},            // op2 and the first entry of op3
      {op3, 0, 20000, 20000, 0},                    // op2 only
      {op3, 3, 20000 + 10000, 20000, 10000},        // all of op3, not op3b of the same day
      {op3b, 1, 20000 + 10000 + 1000, 21000, 10000},  // op3b too
  };
  for (TTurnoverPath path : {TTurnoverPath::EntryWalk, TTurnoverPath::OperationWalk})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(PathName(path)) + " index " + std::to_string(c.index));
      TurnoverPathOverride = path;
      TStopPosition stop{c.op, c.index, D(20, 1, 2026)};
      ASSERT_TRUE(CalcTurnovers(kFrom, kTo, kCalcCompute, nullptr, &stop, nullptr));
      EXPECT_FALSE(IsTurnoverCacheValid(kFrom, kTo));  // partial figures are never reused
      EXPECT_EQ(Turnover("50").DebitSum, c.debit50);
      EXPECT_EQ(Turnover("62").CreditSum, c.credit62);
      EXPECT_EQ(Turnover("62").DebitSum, c.debit62);
    }
}

struct TSeen {
  std::vector<std::string> lines;
  int stopAfter = -1;
};

bool Visit(void* context, const TVisitRecord& v) {
  auto* seen = static_cast<TSeen*>(context);
  seen->lines.push_back(hozoptest::ContentOf(v.Operation) + " " + std::string(v.Debit->Code.View()) + "-" +
                        std::string(v.Credit->Code.View()) + " " + std::to_string(v.Sum) + " side " +
                        std::to_string(v.SideMatch) + " at " + std::to_string(v.Position));
  return seen->stopAfter < 0 || int(seen->lines.size()) < seen->stopAfter;
}

TEST_F(TurnoverTest, AVisitorSeesTheCountedEntriesOfItsAccount) {
  Journal();
  TSeen seen;
  TTurnoverVisitor visitor{Visit, &seen, PStr("62")};
  ASSERT_TRUE(CalcTurnovers(kFrom, kTo, 0, &visitor, nullptr, nullptr));
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"op2 50-62 20000 side 2 at 1", "op3 62-10/1 10000 side 1 at 2",
                                                  "op3b 50-62 1000 side 2 at 3", "op4 001-62 5000 side 2 at 4"}));
  // A pair restriction keeps the entries between the two masks.
  seen.lines.clear();
  visitor.CorrMask = PStr("50");
  ASSERT_TRUE(CalcTurnovers(kFrom, kTo, 0, &visitor, nullptr, nullptr));
  EXPECT_EQ(seen.lines.size(), 2u);
}

TEST_F(TurnoverTest, AWalkStoppedHalfWayLeavesNoCache) {
  Journal();
  ASSERT_TRUE(GetScetTotals(PStr("50"), kFrom, kTo, nullptr));
  ASSERT_TRUE(EnsureTotalsCache(PlScetDb));
  TSeen seen;
  seen.stopAfter = 2;
  TTurnoverVisitor visitor{Visit, &seen, PStr("62")};
  EXPECT_FALSE(CalcTurnovers(kFrom, kTo, kCalcCompute, &visitor, nullptr, nullptr));
  EXPECT_EQ(seen.lines.size(), 2u);
  EXPECT_EQ(TurnoverCache, nullptr);
  EXPECT_FALSE(IsTurnoverCacheValid(kFrom, kTo));
  TBalanceRec b;
  LookupTotals(Account("50").get(), b);
  EXPECT_EQ(b.Debit, 0);
  // A missing account stops the walk with its message. No write stores one:
  // the entry is damaged in the table itself, as an old database may hold it.
  TModalRecorder script;
  int32_t bad = Append(D(1, 3, 2026), {{"50", "51", 100}}, "bad");
  std::string sql = "UPDATE PROVOD SET CREDIT='77' WHERE OPER_NUMB=" + std::to_string(bad);
  ASSERT_EQ(ExecSqlDirect(db, sql.c_str()), 0);
  RereadCursors(HozOpDb->Provs);
  SetCheckFlags(kSettingsCheckEntries);
  EXPECT_FALSE(CalcTurnovers(kFrom, kTo, kCalcCompute, nullptr, nullptr, nullptr));
  EXPECT_EQ(TurnoverCache, nullptr);
  ASSERT_GE(script.Shown().size(), 1u);
  EXPECT_NE(script.Shown()[0].text.find("77"), std::string::npos);
}

TEST_F(TurnoverTest, WarningsComeOncePerAccountAtTheEnd) {
  Journal();
  Append(D(31, 3, 2026), {{"60", "51", 100}}, "op8");
  SetCheckFlags(kSettingsCheckBalances | kSettingsCheckEntries);
  ASSERT_TRUE(CalcTurnovers(kFrom, kTo, kCalcCompute, nullptr, nullptr, nullptr));
  // Without a window framework the warnings stay pending.
  std::vector<std::string> texts;
  for (int i = 0; i < PendingWarningCount(); ++i) {
    PStr t;
    PendingWarningText(i, t);
    texts.push_back(std::string(t.View()));
  }
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Проводка между З/Б счетом 001 и А/П счетом 62\rв операции N 5 \"op4\""_ru);
  EXPECT_EQ(texts[1], "(-) Отрицательный остаток по счету 60 \"name 60\""_ru);  // passive with a debit balance
  EXPECT_EQ(texts[2], "После операции N 7 \"op5\""_ru);
  EXPECT_EQ(texts[3], "(-) Отрицательный остаток по счету 51 \"name 51\""_ru);
  EXPECT_EQ(texts[4], "После операции N 7 \"op5\""_ru);
}

// Rows through the table object's own record writer under one table lock,
// as a bulk load writes them.
template <class Make>
void Bulk(TDbTable* t, int n, Make make) {
  SetCursorMode(t, true);  // the main cursor writes
  DbeCursor* c = GetMainCursor(t);
  std::vector<uint8_t> buf;
  ASSERT_TRUE(c && AllocRecordBuffer(c, buf) && DbeAcqTableLock(c) == 0);
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<TDbRecord> r(make(i));
    DbeInitRecord(c, buf.data());
    TRecordContext ctx{buf.data(), c, kModeFreshBuffer, nullptr};
    ASSERT_TRUE(r->PutFields(t, ctx));
    ASSERT_EQ(DbeInsertRecord(c, false, buf.data()), 0) << i << " " << PStr(t->TableName).View();
  }
  ASSERT_EQ(DbeRelTableLock(c), 0);
  SetCursorMode(t, false);
}

// A generated journal: the set-based figures, the walk over entries and the
// walk over operations agree for every account.
TEST_F(TurnoverTest, EveryPathAgreesOnAGeneratedJournal) {
  const char* codes[] = {"01", "10/1", "10/2", "50", "51", "60", "62", "001"};
  std::mt19937 rng(20261214);
  constexpr int kOps = 3000;
  struct Op {
    DayNum date;
    uint16_t number;
    int entries;
  };
  std::vector<Op> ops;
  std::vector<uint16_t> perDay(240);
  for (int i = 0; i < kOps; ++i) {
    int day = i * 240 / kOps;
    ops.push_back({DayNum(D(1, 10, 2025) + day), perDay[day]++, int(rng() % 4)});  // some without entries
  }
  Bulk(HozOpDb, kOps, [&](int i) {
    THozOpRec* op = NewHozOpRec(ops[i].date);
    op->Id = i + 1;
    op->NumInDate = ops[i].number;
    AssignHozOpUuid(op);  // MUUID is a unique key
    return op;
  });
  std::vector<std::pair<int, int>> places;
  for (int i = 0; i < kOps; ++i)
    for (int k = 0; k < ops[i].entries; ++k) places.push_back({i, k});
  Bulk(HozOpDb->Provs, int(places.size()), [&](int j) {
    auto [i, k] = places[j];
    TProvRec* p = NewProvRec();
    p->Id = kOps + 1 + j;
    p->OperNumb = i + 1;
    p->Date = ops[i].date;
    p->NumInDate = ops[i].number;
    p->NumInHoz = uint16_t(k);
    p->Debit = PStr(codes[rng() % 8]);
    p->Credit = PStr(codes[rng() % 8]);
    p->Sum = Kopecks(rng() % 1000000);
    p->Qty = (rng() % 5) * 0.5;
    p->Flags = rng() % 10 == 0 ? kProvSwitchedOff : 0;
    return p;
  });
  std::vector<std::vector<TTurnoverRec>> results;
  for (TTurnoverPath path : kPaths) {
    TurnoverPathOverride = path;
    ASSERT_TRUE(CalcTurnovers(kFrom, kTo, kCalcCompute, nullptr, nullptr, nullptr)) << PathName(path);
    std::vector<TTurnoverRec> figures;
    for (const char* code : codes) figures.push_back(Turnover(code));
    results.push_back(figures);
  }
  for (size_t p = 1; p < results.size(); ++p)
    for (size_t i = 0; i < std::size(codes); ++i) {
      SCOPED_TRACE(std::string(PathName(kPaths[p])) + " " + codes[i]);
      const TTurnoverRec &a = results[0][i], &b = results[p][i];
      EXPECT_EQ(a.OpenSum, b.OpenSum);
      EXPECT_EQ(a.DebitSum, b.DebitSum);
      EXPECT_EQ(a.CreditSum, b.CreditSum);
      EXPECT_NEAR(a.OpenQty, b.OpenQty, 1e-6);
      EXPECT_NEAR(a.DebitQty, b.DebitQty, 1e-6);
      EXPECT_NEAR(a.CreditQty, b.CreditQty, 1e-6);
    }
  EXPECT_NE(results[0][3].DebitSum, 0);
}

// An entry whose operation's row is gone is in no journal: no way of computing counts it.
TEST_F(TurnoverTest, AnEntryWithoutItsOperationIsCountedByNoPath) {
  Journal();
  std::string sql = "DELETE FROM HOZOP WHERE OPER_NUMB=" + std::to_string(op2);
  ASSERT_EQ(ExecSqlDirect(db, sql.c_str()), 0);
  RereadCursors(HozOpDb);
  for (TTurnoverPath path : kPaths) {
    SCOPED_TRACE(PathName(path));
    TurnoverPathOverride = path;
    ASSERT_TRUE(CalcTurnovers(kFrom, kTo, kCalcCompute, nullptr, nullptr, nullptr));
    EXPECT_EQ(Turnover("50").DebitSum, 31000 - 20000);
    EXPECT_EQ(Turnover("62").CreditSum, 1000 + 5000);
  }
}

// Figures computed before a write of operations, balances or the chart are
// gone when the write returns, before its caller tells anyone.
TEST_F(TurnoverTest, EveryWriteDropsTheFiguresComputedBeforeIt) {
  PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
  ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  ASSERT_TRUE(PutOstValues(PlOstDb, Account("50").get(), TOstValues{15000, 0}, false));
  Journal();
  struct Write {
    const char* name;
    std::function<bool()> run;
  } writes[] = {
      {"new operation", [&] { return HozOpDb->Insert(MakeOp(D(2, 2, 2026), {{"50", "51", 5}}).get()) == 0; }},
      {"changed operation",
       [&] {
         auto op = Read(op5);
         op->Entries->Entry(0)->Sum = 41000;
         return HozOpDb->Update(op.get());
       }},
      {"deleted operation", [&] { return HozOpDb->Delete(Read(op6).get(), true); }},
      {"balance", [&] { return PutScetOst(Account("51").get(), TOstValues{100, 0}, false); }},
      {"balance moved", [&] { return TransferOst(Account("51").get(), Account("50").get(), PlOstDb, 1); }},
      {"balance deleted",
       [&] {
         DeleteScetOst(Account("50").get());
         return true;
       }},
      {"account", [&] {
         auto a = Account("51");
         a->Flags = 2;
         return PlScetDb->Update(a.get());
       }},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    ASSERT_TRUE(GetScetTotals(PStr("50"), kFrom, kTo, nullptr));
    ASSERT_TRUE(BuildOstCache(PlScetDb, PlOstDb));
    ASSERT_TRUE(IsTurnoverCacheValid(kFrom, kTo));
    ASSERT_TRUE(w.run());
    EXPECT_FALSE(IsTurnoverCacheValid(kFrom, kTo));
    EXPECT_FALSE(IsOstCacheValid());
  }
  FreeOstCache();
}

}  // namespace
