/*
 * Exercises the chart of accounts: the text rules for codes, the stored forms of an account
 * record, and the table operations that keep parents, group marks and sub-accounts in step. The
 * plain cases work on values in memory, while the ChartTest cases go through the shared PlScetDb
 * table. Those mostly fill the chart with AddAll, run an operation and compare the whole chart by
 * StoredMarks or StoredCodes, so a stray change to another row shows too. The write-failure cases
 * repeat an operation with a growing fault position until it gets through, comparing the chart
 * after each failure.
 */
#include "accounting/PlScet.h"

#include <gtest/gtest.h>

#include <memory>

#include "ChartTest.h"
#include "accounting/AppNotices.h"
#include "accounting/TTableCacheGuard.h"
#include "core/Text1251.h"
#include "core/VectorStream.h"
#include "dbengine/DbEngine.h"

namespace {

using charttest::ChartTest;
using charttest::Codes;
using Marks = std::vector<std::pair<std::string, uint16_t>>;

// Blanks at the end of a level are dropped, but a blank at its start stays, so "01/ 02" comes back
// unchanged and is left for IsValidScetCode to refuse. An empty first level becomes ".". The last
// case already has 50 characters and no room for the dot: its text stays as it was, yet the answer
// is still true.
TEST(ScetCodeRules, Normalisation) {
  struct Case {
    std::string code, normal;
    bool changed;
  } cases[] = {
      {"", ".", true},
      {"/1", "./1", true},
      {"01 /02 ", "01/02", true},
      {"01/02  ", "01/02", true},
      {"01/ 02", "01/ 02", false},
      {"60/1", "60/1", false},
      {"/" + std::string(49, '1'), "/" + std::string(49, '1'), true},
  };
  for (const Case& c : cases) {
    PStr code(c.code);
    EXPECT_EQ(NormalizeScetCode(code), c.changed) << c.code;
    EXPECT_EQ(std::string(code.View()), c.normal) << c.code;
  }
}

TEST(ScetCodeRules, Validity) {
  struct Case {
    const char* code;
    bool valid;
  } cases[] = {
      {".", true},      {"01", true},    {"01/2/15", true}, {"1%/a_b", true}, {"", false},
      {"01/", false},   {"01//2", false}, {"/1", false},    {"01/ 02", false}, {"01 /02", false},
      {"0*1", false},   {"0|1", false},  {"0\\1", false},   {"0'1", false},   {"0\"1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidScetCode(PStr(c.code)), c.valid) << c.code;
}

TEST(ScetCodeRules, LevelsZeroGroupAndSides) {
  PStr out;
  // Levels count from zero, so level 1 of "60/1/2" is "60/1" and the deepest level is 2, the
  // number of slashes.
  ScetCodeAtLevel(PStr("60/1/2"), 1, out);
  EXPECT_EQ(out.View(), "60/1");
  EXPECT_EQ(ScetCodeLevels(PStr("60/1/2")), 2);
  EXPECT_TRUE(IsZeroGroupCode(PStr("0/5")));
  EXPECT_FALSE(IsZeroGroupCode(PStr("01/5")));
  // Only the last level survives behind the zero group: "60/1/7" becomes "0/7", not "0/1/7".
  MakeZeroGroupCode(PStr("60/1/7"), out);
  EXPECT_EQ(out.View(), "0/7");
  TScetRec account;
  account.InitFields();
  // The side is the low part of Flags, with values 0 to 3, and must read the same when the group
  // bit is set beside it. Both 0 and 3 count as unfixed.
  for (uint16_t side : {0, 1, 2, 3}) {
    account.Flags = side | sfGroup;
    EXPECT_EQ(GetScetSide(&account), side);
    EXPECT_EQ(ScetSideUnfixed(&account), side == 0 || side == 3);
  }
  account.Flags = sfQuantity;
  account.PriceKind = 1;
  account.FixedPrice = 2.5;
  EXPECT_TRUE(HasFixedPrice(&account));
  EXPECT_EQ(GetFixedPrice(&account), 2.5);
  EXPECT_TRUE(IsQtyScet(&account));
  account.Flags |= sfGroup;
  EXPECT_FALSE(IsQtyScet(&account));
  // FixedPrice still holds 2.5 here. Without the quantity flag the stored number no longer counts,
  // so the getter answers 0.
  account.Flags = 0;
  EXPECT_FALSE(HasFixedPrice(&account));
  EXPECT_EQ(GetFixedPrice(&account), 0);
}

TEST(ScetRecForms, CompactFormRoundTripAndQuantityTailCleared) {
  TScetRec* a = NewScetRec(PStr("41/2"), 1 | sfQuantity, PStr("Товары"_ru));
  a->Unit = PStr("кг"_ru);
  a->PriceKind = 1;
  a->FixedPrice = 12.25;
  VectorStream s;
  ASSERT_TRUE(a->StoreCompact(s));
  s.pos = 0;
  TScetRec* b = LoadScetRec(s);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Code.View(), "41/2");
  EXPECT_EQ(b->Name.View(), "Товары"_ru);
  EXPECT_EQ(b->Flags, 1 | sfQuantity);
  EXPECT_EQ(b->Unit.View(), "кг"_ru);
  EXPECT_EQ(b->PriceKind, 1);
  EXPECT_EQ(b->FixedPrice, 12.25);
  delete b;
  // Cut short: no account.
  VectorStream shortStream(std::vector<unsigned char>(s.data.begin(), s.data.end() - 1));
  // One missing byte at the end is enough to refuse the record; the loader gives null, not a
  // partly filled account.
  EXPECT_EQ(LoadScetRec(shortStream), nullptr);

  // Without quantities the tail is written as zeros.
  a->Flags = 2;
  VectorStream image;
  a->SaveTo(image);
  // The image has fixed places: 51 bytes for the code and 201 for the name, each led by a length
  // byte, then 15 for the rest. So byte 0 is 4 for "41/2", byte 51 is 6 for the name, and byte 252
  // is the low byte of Flags. The quantity fields start at 254.
  ASSERT_EQ(image.data.size(), 51u + 201u + 15u);
  EXPECT_EQ(image.data[0], 4);
  EXPECT_EQ(image.data[51], 6);
  EXPECT_EQ(image.data[252], 2);
  EXPECT_TRUE(std::all_of(image.data.begin() + 254, image.data.end(), [](unsigned char c) { return c == 0; }));
  // Saving clears the quantity fields in the record itself, not just in the written image.
  EXPECT_EQ(a->PriceKind, 0);
  delete a;
}

TEST_F(ChartTest, StoredFieldsAndPriceKindLetters) {
  TScetRec* a = NewScetRec(PStr("41"), 2 | sfQuantity | sfAnalytic, PStr("Товары"_ru));
  a->Unit = PStr("шт"_ru);
  a->PriceKind = 2;
  a->FixedPrice = 3.125;
  ASSERT_EQ(PlScetDb->Insert(a), 0);
  delete a;
  TScetRec* b = FindScet(PStr("41"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Flags, 2 | sfQuantity | sfAnalytic);
  EXPECT_EQ(b->Unit.View(), "шт"_ru);
  EXPECT_EQ(b->PriceKind, 2);
  EXPECT_EQ(b->FixedPrice, 3.125);
  EXPECT_TRUE(IsAnalyticCode(PStr("41")));
  delete b;
  // An unknown letter reads as average and is written back as "A".
  ASSERT_TRUE(ExecSqlText(PlScetDb, "UPDATE PLSCET SET CENATYP='Q' WHERE MCOD='41'"));
  b = FindScet(PStr("41"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->PriceKind, 0);
  ASSERT_TRUE(PlScetDb->Update(b));
  delete b;
  int32_t letters = 0;
  ASSERT_TRUE(ReadSqlInt(PlScetDb, "SELECT COUNT(*) FROM PLSCET WHERE CENATYP='A'", letters));
  EXPECT_EQ(letters, 1);
}

// The parent gains its group mark with the first sub-account and keeps it while a sibling remains.
// It loses the mark only when the last one, here "60/2", is deleted.
TEST_F(ChartTest, InsertAndDeleteKeepTheParentsGroupMark) {
  AddAll({"60"});
  AddAll({"60/1"});
  EXPECT_EQ(StoredMarks(), Marks({{"60", 1 | sfGroup}, {"60/1", 1}}));
  AddAll({"60/2"});
  TScetRec* sub = FindScet(PStr("60/1"));
  ASSERT_TRUE(sub);
  ASSERT_TRUE(PlScetDb->Delete(sub, true));
  delete sub;
  EXPECT_EQ(StoredMarks(), Marks({{"60", 1 | sfGroup}, {"60/2", 1}}));
  sub = FindScet(PStr("60/2"));
  ASSERT_TRUE(sub);
  ASSERT_TRUE(PlScetDb->Delete(sub, true));
  delete sub;
  EXPECT_EQ(StoredMarks(), Marks({{"60", 1}}));
}

TEST_F(ChartTest, RecalcGroupFlagsMendsWrongMarksAndAnnouncesIt) {
  AddAll({"10", "10/1", "20", "30"});
  // Both wrong cases are made by SQL: "10" has a sub-account but loses its mark, and "20" has none
  // but gets 17, which is side 1 plus the group bit 16.
  ASSERT_TRUE(ExecSqlText(PlScetDb, "UPDATE PLSCET SET MFLAGS=1 WHERE MCOD='10'"));
  ASSERT_TRUE(ExecSqlText(PlScetDb, "UPDATE PLSCET SET MFLAGS=17 WHERE MCOD='20'"));
  // Taking the notice also clears it. Without this call a notice left from filling the chart could
  // pass for the one expected from RecalcGroupFlags.
  TakePlScetChangedNotice();
  EXPECT_TRUE(RecalcGroupFlags(false));
  EXPECT_EQ(StoredMarks(), Marks({{"10", 1 | sfGroup}, {"10/1", 1}, {"20", 1}, {"30", 1}}));
  EXPECT_TRUE(TakePlScetChangedNotice());
  // Nothing to mend: nothing announced.
  EXPECT_TRUE(RecalcGroupFlags(false));
  EXPECT_FALSE(TakePlScetChangedNotice());
}

// Each missing level above the account is added with the account's own side, the group mark and an
// empty name.
TEST_F(ChartTest, WriteOverExistingCreatesTheMissingParents) {
  TScetRec* a = NewScetRec(PStr("70/1/2"), 2, PStr("Расчеты"_ru));
  ASSERT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, a, false));
  delete a;
  EXPECT_EQ(StoredMarks(), Marks({{"70", 2 | sfGroup}, {"70/1", 2 | sfGroup}, {"70/1/2", 2}}));
  TScetRec* parent = FindScet(PStr("70/1"));
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->Name.Len(), 0);
  delete parent;
  // An active account under the passive parent makes the parents active-passive.
  a = NewScetRec(PStr("70/1/3"), 1, PStr("x"));
  ASSERT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, a, false));
  delete a;
  // The sides of the sub-accounts add up as bits in the parents: 2 | 1 gives 3 on both upper
  // levels, while "70/1/2" keeps its own side 2.
  EXPECT_EQ(StoredMarks(), Marks({{"70", 3 | sfGroup}, {"70/1", 3 | sfGroup}, {"70/1/2", 2}, {"70/1/3", 1}}));
}

TEST_F(ChartTest, WriteOverExistingAsksBeforeRewriting) {
  AddAll({"80", "80/1"});
  for (int answer : {IDNO, IDYES}) {
    TModalRecorder boxes({answer});
    // The trailing blank is deliberate: the record has to match the stored "80" after
    // normalisation, and the question must show the code without the blank.
    TScetRec* a = NewScetRec(PStr("80 "), 2, PStr("new"));
    EXPECT_EQ(WriteScetOverExisting(PlScetDb, nullptr, a, true), answer == IDYES);
    delete a;
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text.rfind("Переписать уже существующий счет\n80 \""_ru, 0), 0u);
  }
  TScetRec* stored = FindScet(PStr("80"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Name.View(), "new");
  // The new record carried only side 2. The group mark is kept because "80/1" still hangs below
  // the rewritten account.
  EXPECT_EQ(stored->Flags, 2 | sfGroup);
  delete stored;
  // Codes that stay invalid after normalisation are refused.
  TScetRec* bad = NewScetRec(PStr("80//1"), 1, PStr("x"));
  EXPECT_FALSE(WriteScetOverExisting(PlScetDb, nullptr, bad, false));
  delete bad;
}

TEST_F(ChartTest, SideOfSubAccounts) {
  AddAll({"50", "50/1", "50/1/1", "51"});
  // Side 3 leaves the sub-accounts with the sides they have. Side 2 below is passed down to every
  // depth, but the named account itself is not changed by either call.
  EXPECT_TRUE(SetSubScetSide(PStr("50"), 3));
  EXPECT_EQ(StoredMarks(), Marks({{"50", 1 | sfGroup}, {"50/1", 1 | sfGroup}, {"50/1/1", 1}, {"51", 1}}));
  EXPECT_TRUE(SetSubScetSide(PStr("50"), 2));
  EXPECT_EQ(StoredMarks(), Marks({{"50", 1 | sfGroup}, {"50/1", 2 | sfGroup}, {"50/1/1", 2}, {"51", 1}}));
}

TEST_F(ChartTest, LengtheningACodeKeepsSubAccountsWithinFiftyCharacters) {
  // 3 + 46 = 49 characters. Going from "10" to "100" makes it 50, which still fits; going to
  // "1000" would make it 51, so that is refused and the message names the sub-account.
  std::string sub49 = "10/" + std::string(46, '1');
  AddAll({"10", sub49.c_str()});
  TModalRecorder boxes;
  EXPECT_TRUE(CanLengthenScetCode(PStr("10"), PStr("100")));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(CanLengthenScetCode(PStr("10"), PStr("1000")));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Last().text.find(sub49), std::string::npos) << boxes.Last().text;
  EXPECT_TRUE(CanLengthenScetCode(PStr("10"), PStr("1")));
}

TEST_F(ChartTest, RenameMovesTheWholeSubtreeAndNothingElse) {
  // The neighbours are chosen to catch loose matching: "600" and "6" share leading characters with
  // "60", and in a LIKE pattern the underscore of "1_" would also match "12" and its sub-account.
  AddAll({"60", "60/1", "60/1/5", "600", "600/1", "6", "1_", "1_/1", "12", "12/1"});
  ASSERT_TRUE(RenameSubScets(PStr("60"), PStr("61")));
  EXPECT_EQ(StoredCodes(), Codes({"12", "12/1", "1_", "1_/1", "6", "600", "600/1", "61", "61/1", "61/1/5"}));
  ASSERT_TRUE(RenameSubScets(PStr("1_"), PStr("3")));
  EXPECT_EQ(StoredCodes(), Codes({"12", "12/1", "3", "3/1", "6", "600", "600/1", "61", "61/1", "61/1/5"}));
  // The dialog may store the account itself first: the sub-accounts still follow.
  ASSERT_TRUE(ExecSqlText(PlScetDb, "UPDATE PLSCET SET MCOD='62' WHERE MCOD='61'"));
  ASSERT_TRUE(RenameSubScets(PStr("61"), PStr("62")));
  EXPECT_EQ(StoredCodes(), Codes({"12", "12/1", "3", "3/1", "6", "600", "600/1", "62", "62/1", "62/1/5"}));
}

// A write that fails part way through the rename leaves every code as it was.
TEST_F(ChartTest, FailedRenameLeavesTheChartUnchanged) {
  AddAll({"60", "60/1", "60/2", "60/2/1", "60/2/2", "60/3", "61"});
  Codes before = StoredCodes();
  TModalRecorder boxes;
  int failures = 0;
  bool renamed = false;
  // Each round lets the fault strike later, until the rename is beyond its reach. The limit of 40
  // ends the loop if the rename never succeeds, and the assertion after it then fails.
  for (int after = 0; after < 40 && !renamed; ++after) {
    DbeInjectFault(DbeFault::WriteError, after, false);
    renamed = RenameSubScets(PStr("60"), PStr("62"));
    DbeClearFault();
    if (!renamed) {
      ++failures;
      EXPECT_EQ(StoredCodes(), before) << after;
    }
  }
  // More than one failure means that the rename was stopped at different positions, not just at
  // its start.
  EXPECT_GT(failures, 1);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(StoredCodes(), Codes({"61", "62", "62/1", "62/2", "62/2/1", "62/2/2", "62/3"}));
}

// A sub-account is stored together with its parent's group mark, and deleted
// together with its removal, or neither is: whatever write fails, the chart is
// as before and the answer says so.
TEST_F(ChartTest, SubAccountAndParentGroupMarkAreOneWrite) {
  // The first half of the test inserts under "60", which has no sub-account yet; the second half
  // deletes the only one of "61". Both operations therefore have to change a parent's mark as
  // well.
  AddAll({"60", "61", "61/1"});
  auto before = StoredMarks();
  TModalRecorder boxes;
  int failures = 0;
  bool inserted = false;
  for (int after = 0; after < 40 && !inserted; ++after) {
    std::unique_ptr<TScetRec> account(NewScetRec(PStr("60/1"), 1, PStr("new")));
    DbeInjectFault(DbeFault::WriteError, after, true);
    inserted = PlScetDb->Insert(account.get()) == 0;
    DbeClearFault();
    if (!inserted) {
      ++failures;
      EXPECT_EQ(StoredMarks(), before) << after;
    }
  }
  ASSERT_TRUE(inserted);
  EXPECT_GT(failures, 0);
  // The starting state is taken again, because the finished insert has added "60/1" and marked
  // "60".
  before = StoredMarks();
  EXPECT_EQ(before[0], (std::pair<std::string, uint16_t>{"60", 1 | sfGroup}));
  bool deleted = false;
  for (int after = 0; after < 400 && !deleted; ++after) {
    std::unique_ptr<TScetRec> account(FindScet(PStr("61/1")));
    ASSERT_TRUE(account);
    DbeInjectFault(DbeFault::WriteError, after, true);
    deleted = PlScetDb->Delete(account.get(), false);
    DbeClearFault();
    if (!deleted) {
      EXPECT_EQ(StoredMarks(), before) << after;
    }
  }
  ASSERT_TRUE(deleted);
  auto marks = StoredMarks();
  // With "61/1" gone, "61" is the last code in the chart, so this one comparison shows both the
  // removed row and the cleared group mark.
  EXPECT_EQ(marks.back(), (std::pair<std::string, uint16_t>{"61", 1}));
}

TEST_F(ChartTest, LookupsOfTheChart) {
  AddAll({"01", "01/1", "02"});
  EXPECT_TRUE(ScetExists(PStr("01/1")));
  EXPECT_FALSE(ScetExists(PStr("01/2")));
  EXPECT_EQ(FindScetIfAny(PStr("")), nullptr);
  TScetRec* parent = static_cast<TScetRec*>(FindParentCodeItem(PlScetDb, PStr("01/1")));
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->Flags, 1 | sfGroup);
  delete parent;
  // An empty code stands for the whole chart, and true keeps the selection to the level directly
  // below. With "01" the account itself is not part of its own selection.
  EXPECT_EQ(Selected("", true), Codes({"01", "02"}));
  EXPECT_EQ(Selected("01", false), Codes({"01/1"}));
  // The analytic parent is the level above the first analytic account.
  ASSERT_TRUE(ExecSqlText(PlScetDb, "UPDATE PLSCET SET MFLAGS=65 WHERE MCOD='01/1'"));
  PStr out;
  // "01/1/7" need not exist in the chart. Its upper level "01/1" is analytic, since 65 is side 1
  // plus bit 64, so the answer is the level above that, "01".
  GetAnalyticParent(PStr("01/1/7"), out);
  EXPECT_EQ(out.View(), "01");
  // No level of this code is analytic, and the text left in out by the call before must be
  // emptied.
  GetAnalyticParent(PStr("02/1"), out);
  EXPECT_EQ(out.Len(), 0);
}

// A user restricted to the accounts 01 sees 01 and its sub-accounts, not 012,
// whether the chart is read from the table or from its copy in memory.
TEST_F(ChartTest, RestrictedUserSeesAndWritesOnlyHisAccounts) {
  AddAll({"01", "01/5", "012", "02"});
  AddUser("Petrov", "", 0, 2, "01", "01");
  Become("Petrov");
  for (bool inMemory : {false, true}) {
    TTableCacheGuard guard(inMemory, false);
    EXPECT_TRUE(ScetExists(PStr("01")));
    EXPECT_TRUE(ScetExists(PStr("01/5")));
    EXPECT_FALSE(ScetExists(PStr("012")));
    EXPECT_EQ(Selected("", false), Codes({"01", "01/5"}));
    EXPECT_EQ(Selected("", true), Codes({"01"}));
  }
  TScetRec* a = NewScetRec(PStr("02/1"), 1, PStr("x"));
  // Insert answers 1 for an account outside the user's range and 0 when the row is stored.
  EXPECT_EQ(PlScetDb->Insert(a), 1);
  delete a;
  a = NewScetRec(PStr("01/6"), 1, PStr("x"));
  EXPECT_EQ(PlScetDb->Insert(a), 0);
  delete a;
  // StoredCodes still lists "012" and "02" here, so unlike Selected it is not bound by the user's
  // restriction.
  EXPECT_EQ(StoredCodes(), Codes({"01", "01/5", "01/6", "012", "02"}));
}

TEST_F(ChartTest, CacheGuardHoldsTheChartInMemory) {
  AddAll({"01"});
  {
    TTableCacheGuard outer(true, false);
    EXPECT_TRUE(outer.HoldsChart);
    {
      TTableCacheGuard inner(true, true);
      EXPECT_TRUE(inner.HoldsChart);
      EXPECT_FALSE(inner.HoldsBalances);
    }
    // The end of the inner guard must not free the copy, because the outer one still holds it.
    ASSERT_NE(PlScetDb->CodeList, nullptr);
    AddAll({"02"});
    EXPECT_FALSE(ScetExists(PStr("02")));  // the copy is not refreshed while held
    EXPECT_TRUE(ScetExists(PStr("01")));
  }
  // When the outer guard ends the copy is dropped, and lookups go back to the table, where "02" is
  // found.
  EXPECT_EQ(PlScetDb->CodeList, nullptr);
  EXPECT_TRUE(ScetExists(PStr("02")));
}

// Locking a group account also takes the chart lock, which its Unlock gives back; a leaf account
// is locked without it.
TEST_F(ChartTest, GroupAccountEditTakesTheChartLock) {
  AddAll({"90", "90/1"});
  TScetRec* group = FindScet(PStr("90"));
  TScetRec* leaf = FindScet(PStr("90/1"));
  ASSERT_TRUE(group && leaf);
  PStr holder;
  ASSERT_TRUE(leaf->Lock(holder, 63));
  EXPECT_FALSE(leaf->ChartLock);
  ASSERT_TRUE(group->Lock(holder, 63));
  EXPECT_TRUE(group->ChartLock);
  EXPECT_TRUE(group->Unlock());
  EXPECT_FALSE(group->ChartLock);
  delete group;
  delete leaf;
}

}  // namespace
