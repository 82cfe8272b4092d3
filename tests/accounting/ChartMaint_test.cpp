// Chart maintenance on entries: finding and renaming an account in the
// entries with and without its sub-accounts (the query and the walk agree),
// hostile codes matched literally, recalculation at a fixed price to kopecks
// with the operations' totals following, refusals that change nothing, and
// moving an initial balance.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "FixedPriceTest.h"
#include "HozOpTest.h"
#include "ModalScript.h"
#include "SqlTrace.h"
#include "accounting/ChartMaint.h"
#include "accounting/PlOst.h"
#include "core/PendingWarnings.h"
#include "dbengine/DbEngine.h"

namespace {

using hozoptest::HozOpTest;

struct TCodes {
  std::string debit, credit;
  bool operator==(const TCodes&) const = default;
};

class ChartMaintTest : public HozOpTest {
 public:
  // The codes of every entry, in the table's order.
  static std::vector<TCodes> Codes() {
    std::vector<TCodes> out;
    for (const auto& row : ProvRows()) out.push_back({row.debit, row.credit});
    return out;
  }
  // The journal used by the mask cases: entries on a group, its sub-accounts
  // at two levels, an account whose code only begins like it, and another.
  void FillGroups() {
    AppendAsHeld(Day(1), {{"60", "51", 100}, {"60/1", "51", 200}});
    AppendAsHeld(Day(2), {{"51", "60/1/2", 300}, {"600", "62", 400}});
    AppendAsHeld(Day(3), {{"62", "50", 500}});
  }
  std::vector<std::function<bool(const unsigned char*, bool)>> Finders() {
    return {[](const unsigned char* c, bool sub) { return FindProvByScet(PlScetDb, HozOpDb, c, sub); },
            [](const unsigned char* c, bool sub) { return FindProvByScetScan(HozOpDb, c, sub); }};
  }
};

TEST_F(ChartMaintTest, FindingHonoursTheSubAccountSwitchOnBothPaths) {
  FillGroups();
  struct Case {
    const char* code;
    bool withSub;
    bool found;
  } cases[] = {
      {"60", false, true},    {"60", true, true},     {"60/1", false, true}, {"60/1/2", true, true},
      {"6", false, false},    {"6", true, false},     {"60/", true, false},  {"60/2", true, false},
      {"600", false, true},   {"50", false, true},    {"01", true, false},   {"51/1", true, false},
  };
  for (const Case& c : cases) {
    for (auto& find : Finders()) EXPECT_EQ(find(PStr(c.code), c.withSub), c.found) << c.code << " " << c.withSub;
  }
  // A group whose entries stand only on its sub-accounts is used with them and not without.
  AppendAsHeld(Day(4), {{"70/1", "51", 10}});
  for (auto& find : Finders()) {
    EXPECT_FALSE(find(PStr("70"), false));
    EXPECT_TRUE(find(PStr("70"), true));
  }
}

TEST_F(ChartMaintTest, RenamingFollowsTheSubAccountSwitchOnBothPaths) {
  struct Case {
    const char* from;
    const char* to;
    bool withSub;
    std::vector<TCodes> after;
  } cases[] = {
      {"60", "62", true,
       {{"62", "51"}, {"62/1", "51"}, {"51", "62/1/2"}, {"600", "62"}, {"62", "50"}}},
      {"60", "62", false,
       {{"62", "51"}, {"60/1", "51"}, {"51", "60/1/2"}, {"600", "62"}, {"62", "50"}}},
      {"60/1", "76/5", true,
       {{"60", "51"}, {"76/5", "51"}, {"51", "76/5/2"}, {"600", "62"}, {"62", "50"}}},
      {"6", "7", true,
       {{"60", "51"}, {"60/1", "51"}, {"51", "60/1/2"}, {"600", "62"}, {"62", "50"}}},
  };
  using Renamer = bool (*)(THozOpTable*, const unsigned char*, const unsigned char*, bool);
  for (Renamer rename : {Renamer(&RenameScetInProv), Renamer(&RenameScetInProvScan)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.from) + " -> " + c.to + (c.withSub ? " with sub-accounts" : ""));
      ExecSqlDirect(db, "DELETE FROM PROVOD");
      ExecSqlDirect(db, "DELETE FROM HOZOP");
      FillGroups();
      auto ids = ProvRows();
      trwtest::SqlTrace trace(db);
      EXPECT_TRUE(rename(HozOpDb, PStr(c.from), PStr(c.to), c.withSub));
      EXPECT_EQ(Codes(), c.after);
      // The query path rewrites by statements, the walk row by row.
      int statements = 0;
      for (std::string text : trace.texts) {
        for (char& ch : text) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        statements += text.rfind("UPDATE", 0) == 0 && text.find("SUBSTR") != std::string::npos;
      }
      bool changes = ids.size() != 0 && std::string(c.from) != "6";
      EXPECT_EQ(statements, rename == Renamer(&RenameScetInProv) && changes ? 2 : 0);
      // Rewritten in place: every entry keeps its identifier.
      auto rows = ProvRows();
      ASSERT_EQ(rows.size(), ids.size());
      for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].provId, ids[i].provId);
    }
  }
}

TEST_F(ChartMaintTest, ARenamedSubAccountIsCutToFiftyCharacters) {
  AppendAsHeld(Day(1), {{"60/123456789", "51", 100}});
  std::string longCode(45, 'x');
  for (auto rename : {&RenameScetInProv, &RenameScetInProvScan}) {
    ExecSqlDirect(db, "UPDATE PROVOD SET DEBIT='60/123456789'");
    RereadCursors(HozOpDb->Provs);
    EXPECT_TRUE(rename(HozOpDb, PStr("60"), PStr(longCode), true));
    EXPECT_EQ(Codes()[0].debit, (longCode + "/123456789").substr(0, 50));
  }
}

TEST_F(ChartMaintTest, HostileCodesAreMatchedLiterally) {
  const char* hostile[] = {"6'0", "%", "_0", "60' OR '1'='1", "a\\b", "60/%", "\xD1\xF7\xE5\xF2/1"};
  for (const char* code : hostile) AppendAsHeld(Day(1), {{code, "51", 100}}, code);
  AppendAsHeld(Day(2), {{"60", "600", 7}, {"60/1", "10", 8}});
  for (const char* code : hostile) {
    SCOPED_TRACE(code);
    for (auto& find : Finders()) {
      EXPECT_TRUE(find(PStr(code), false));
      EXPECT_TRUE(find(PStr(code), true));
    }
  }
  // Nothing that only looks like a pattern or a condition matches.
  for (auto& find : Finders()) {
    EXPECT_FALSE(find(PStr("6_"), true));
    EXPECT_FALSE(find(PStr("6%"), true));
    EXPECT_FALSE(find(PStr("x' OR 'a'='a"), true));
  }
  auto before = Codes();
  EXPECT_TRUE(RenameScetInProv(HozOpDb, PStr("60' OR '1'='1"), PStr("9'9"), true));
  EXPECT_TRUE(RenameScetInProvScan(HozOpDb, PStr("%"), PStr("pct"), true));
  EXPECT_TRUE(RenameScetInProv(HozOpDb, PStr("\xD1\xF7\xE5\xF2"), PStr("\xD1"), true));
  auto after = Codes();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    std::string expected = before[i].debit;
    if (expected == "60' OR '1'='1") expected = "9'9";
    if (expected == "%") expected = "pct";
    if (expected == "\xD1\xF7\xE5\xF2/1") expected = "\xD1/1";
    EXPECT_EQ(after[i].debit, expected);
    EXPECT_EQ(after[i].credit, before[i].credit);
  }
}

using PriceTest = fixedprice::FixedPriceTest;

TEST_F(PriceTest, NewSumsAreRoundedToKopecksAndTheOperationTotalsFollow) {
  using Recalc = bool (*)(THozOpTable*, TScetRec*, int);
  for (Recalc recalc : {Recalc(&RecalcProvAtPrice), Recalc(&RecalcProvAtPriceScan)}) {
    ExecSqlDirect(db, "DELETE FROM PROVOD");
    ExecSqlDirect(db, "DELETE FROM HOZOP");
    // 3 x 2.345 = 7.035 (ties to the even kopeck: 7.04); 0.5 x 2.345 = 1.1725 -> 1.17.
    int32_t a = Append(Day(1), {{"41", "60", 100, 0, 3}, {"62", "51", 50}});
    int32_t b = Append(Day(2), {{"10", "60", 20}, {"60", "41", 999, 0, 0.5}});
    int32_t c = Append(Day(3), {{"62", "51", 70}});
    ASSERT_TRUE(recalc(HozOpDb, account.get(), 0));
    EXPECT_EQ(Amounts(), (std::vector<TAmount>{{704, 3}, {50, 0}, {20, 0}, {117, 0.5}, {70, 0}}));
    auto opA = Read(a), opB = Read(b), opC = Read(c);
    EXPECT_EQ(opA->AllSum, 704 + 50);
    EXPECT_EQ(opA->FirstSum, 704);
    EXPECT_EQ(opB->AllSum, 20 + 117);
    EXPECT_EQ(opB->FirstSum, 20);
    EXPECT_EQ(opC->AllSum, 70);
  }
}

TEST_F(PriceTest, NewQuantitiesComeFromTheSumsAndAZeroPriceZeroesThem) {
  Append(Day(1), {{"41", "60", 469, 0, 1}, {"62", "51", 50, 0, 0}});
  ASSERT_TRUE(RecalcProvAtPrice(HozOpDb, account.get(), 1));
  auto amounts = Amounts();
  EXPECT_NEAR(amounts[0].qty, 2.0, 1e-9);
  EXPECT_EQ(amounts[0].sum, 469);
  EXPECT_EQ(amounts[1].qty, 0);
  account->FixedPrice = 0;
  ASSERT_TRUE(RecalcProvAtPriceScan(HozOpDb, account.get(), 1));
  EXPECT_EQ(Amounts()[0].qty, 0);
  EXPECT_EQ(Amounts()[0].sum, 469);
}

TEST_F(PriceTest, WhatTheEntriesHoldIsExaminedAndOtherFixedPricesAreWarned) {
  std::unique_ptr<TScetRec> other(NewScetRec(PStr("43"), 1 | sfQuantity, PStr("other")));
  other->PriceKind = 1;
  other->FixedPrice = 5;
  ASSERT_EQ(PlScetDb->Insert(other.get()), 0);
  Append(Day(1), {{"41", "60", 0, 0, 2}, {"60", "41", 300, 0, 0}});
  TProvExam exam;
  ASSERT_TRUE(ExamineProvOfScet(HozOpDb, PStr("41"), exam));
  EXPECT_TRUE(exam.Any && exam.ZeroQty && exam.ZeroSum);
  bool sumOnly, qtyOnly, differs;
  EXPECT_TRUE(CheckProvPricesOfScet(PlScetDb, HozOpDb, account.get(), sumOnly, qtyOnly, differs));
  EXPECT_TRUE(sumOnly && qtyOnly && differs);
  Append(Day(2), {{"43", "41", 469, 0, 2}});
  EXPECT_FALSE(CheckProvPricesOfScet(PlScetDb, HozOpDb, account.get(), sumOnly, qtyOnly, differs));
  // Without a window framework the warning stays pending: the operation and the entry are named.
  ASSERT_EQ(PendingWarningCount(), 1);
  PStr warning;
  PendingWarningText(0, warning);
  EXPECT_NE(warning.View().find("43 - 41"), std::string::npos) << warning.View();
  EXPECT_NE(warning.View().find(" 2 "), std::string::npos) << warning.View();
  DiscardPendingWarnings();
  ASSERT_TRUE(ExamineProvOfScet(HozOpDb, PStr("01"), exam));
  EXPECT_FALSE(exam.Any);
}

TEST_F(ChartMaintTest, AChangeTouchingALockedOrForeignOperationChangesNothing) {
  FillGroups();
  auto before = ProvRows();
  SetLockDate(true, Day(2));
  {
    TModalRecorder boxes;
    EXPECT_FALSE(RenameScetInProv(HozOpDb, PStr("60"), PStr("62"), true));
    EXPECT_FALSE(RenameScetInProvScan(HozOpDb, PStr("60"), PStr("62"), false));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_NE(boxes.Last().text.find("\xEF\xF0\xE5\xE4\xF8\xE5\xF1\xF2\xE2\xF3\xE5\xF2"), std::string::npos);
  }
  EXPECT_EQ(ProvRows(), before);
  // Entries dated on the lock date itself may change.
  EXPECT_TRUE(RenameScetInProv(HozOpDb, PStr("600"), PStr("601"), true));
  SetLockDate(false, 0);
  // An operation of a work place the user may not use is refused as a whole.
  std::string foreign = "UPDATE HOZOP SET WORK_PLACE=3 WHERE OPER_NUMB=" + std::to_string(before[0].operNumb);
  ASSERT_EQ(ExecSqlDirect(db, foreign.c_str()), 0);
  AddUser("cashier", "", 0, 2, "*", "2");
  Become("cashier");
  before = ProvRows();
  {
    TModalRecorder boxes;
    EXPECT_FALSE(RenameScetInProv(HozOpDb, PStr("51"), PStr("52"), true));
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
  EXPECT_EQ(ProvRows(), before);
}

TEST_F(ChartMaintTest, AnInitialBalanceMovesWholeOrNotAtAll) {
  PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
  ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  std::unique_ptr<TScetRec> a(FindScet(PStr("60"))), b(FindScet(PStr("62")));
  ASSERT_TRUE(PutScetOst(a.get(), {10000, 0}, false));
  ASSERT_TRUE(PutScetOst(b.get(), {-2500, 0}, false));
  EXPECT_TRUE(TransferOst(a.get(), b.get(), PlOstDb, 1));
  EXPECT_FALSE(HasOst(a.get()));
  EXPECT_EQ(GetOstSum(b.get()), 7500);
  // Nothing to move is no failure.
  EXPECT_TRUE(TransferOst(a.get(), b.get(), PlOstDb, 1));
  EXPECT_EQ(GetOstSum(b.get()), 7500);
  FreeObjNil(PlOstDb);
}

}  // namespace

namespace {
// A write that fails anywhere in the move (every point in turn, the fault
// staying) leaves every entry as it was, the debits already renamed included;
// a fault that strikes once fails the statements, and the entries are then
// moved one by one, whole.
TEST_F(ChartMaintTest, AMoveIsWholeOrNotAtAll) {
  const std::vector<TCodes> moved = {{"62", "51"}, {"62/1", "51"}, {"51", "62/1/2"}, {"600", "62"}, {"62", "50"}};
  TModalRecorder boxes;
  for (bool persistent : {true, false}) {
    for (int after = 0;; ++after) {
      SCOPED_TRACE((persistent ? "failing from write " : "failing once at write ") + std::to_string(after));
      ExecSqlDirect(db, "DELETE FROM PROVOD");
      ExecSqlDirect(db, "DELETE FROM HOZOP");
      FillGroups();
      const auto before = Codes();
      DbeInjectFault(DbeFault::WriteError, after, persistent);
      bool ok = RenameScetInProv(HozOpDb, PStr("60"), PStr("62"), true);
      DbeClearFault();
      EXPECT_EQ(Codes(), ok ? moved : before);
      if (!persistent && after == 0) EXPECT_TRUE(ok) << "the walk did not take over from the failed statement";
      if (ok) break;
      ASSERT_LT(after, 200);
    }
  }
}
}  // namespace
