// Saving an account from the account dialog: the code rules, and a changed
// code carried to the sub-accounts, their initial balances and the entries
// in one transaction, or nothing changed at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "JournalFixture.h"
#include "accounting/LockDate.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/ScetDialog.h"
#include "datawin/accounting/ChartMaintDialogs.h"
#include "core/UiText.h"

namespace {

using journaltest::JournalTest;

class ScetSaveTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb);
    // 60 with 60/1 and 60/2; 60/1 has a balance and an entry against 51.
    AddAll({"60/1", "60/2"}, 3);
    std::unique_ptr<TScetRec> sub(FindScet(PStr("60/1")));
    ASSERT_TRUE(sub);
    TOstValues v;
    v.Sum = 12345;
    ASSERT_TRUE(PutScetOst(sub.get(), v, false));
    Append(Day(10), {{"60/1", "51", 500}});
  }
  void TearDown() override {
    FreeObjNil(PlOstDb);
    JournalTest::TearDown();
  }
  // 60 renamed to the code, as the dialog saves it; the questions answered as given.
  bool Rename(const char* code, std::initializer_list<int> answers) {
    TModalRecorder script(answers);
    std::unique_ptr<TScetRec> account(FindScet(PStr("60")));
    EXPECT_TRUE(account);
    if (!account) return false;
    TScetSave save;
    save.OldCode = account->Code;
    save.OldSide = account->Flags & sfSideMask;
    save.HadSubScets = account->HasChildren();
    account->Code = PStr(code);
    save.Account = account.get();
    bool ok = SaveScetAsked(nullptr, save);
    for (const TModalRequest& r : script.Shown()) boxes.push_back(r.text);
    return ok;
  }
  std::string Entries() {
    std::string out;
    ForEachRecord(HozOpDb->Provs, [&](TDbRecord* r) {
      auto* p = static_cast<TProvRec*>(r);
      out += std::string(p->Debit.View()) + ">" + std::string(p->Credit.View()) + ";";
      return false;
    });
    return out;
  }
  std::vector<std::string> boxes;
};

TEST_F(ScetSaveTest, ARenamedGroupTakesItsSubAccountsBalancesAndEntriesAlong) {
  ASSERT_TRUE(Rename("600", {IDYES}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("600"), std::string::npos) << boxes[0];  // "Перенести проводки со счета 60 на счет 600"
  charttest::Codes codes = StoredCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "600/1"), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "600/2"), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "60"), 0);
  std::unique_ptr<TOstRec> moved(FindOstRec(PStr("600/1")));
  ASSERT_TRUE(moved) << "the balance stays under its account";
  EXPECT_EQ(moved->Sum, 12345);
  EXPECT_FALSE(std::unique_ptr<TOstRec>(FindOstRec(PStr("60/1"))));
  EXPECT_EQ(Entries(), "600/1>51;");
}

TEST_F(ScetSaveTest, ARenameRefusedForTheEntriesChangesNothing) {
  // No to moving the entries: nothing is saved.
  EXPECT_FALSE(Rename("600", {IDNO}));
  // An entry before the lock date may not change: the chart and the balances stay as well.
  SetLockDate(true, Day(20));
  EXPECT_FALSE(Rename("600", {IDYES}));
  SetLockDate(false, 0);
  charttest::Codes codes = StoredCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "60/1"), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "600"), 0);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "600/1"), 0);
  EXPECT_TRUE(std::unique_ptr<TOstRec>(FindOstRec(PStr("60/1"))));
  EXPECT_EQ(Entries(), "60/1>51;");
}

TEST_F(ScetSaveTest, DeletingAnAccountWithEntriesDeletesThemWhenAskedTo) {
  Append(Day(11), {{"51", "60/2", 700}, {"60/1", "62", 800}});
  TPlScetFrame* frame = OpenPlScet(nullptr, false, false);
  journaltest::Pump();
  ASSERT_TRUE(frame && frame->Chart());
  TPlScetGrid* grid = frame->Chart();
  grid->GoToCode(PStr("60/1"));
  std::unique_ptr<TScetRec> account(FindScet(PStr("60/1")));
  ASSERT_TRUE(account);
  // The deletion dialog: "delete the entries"; then the two questions; the balance deleted too (No).
  TModalRecorder script;
  script.onShow = [](const TModalRequest& r) {
    if (r.kind != TModalKind::Dialog) return;
    auto d = dynamic_cast<TDeleteScetDialog*>(static_cast<TUiObject*>(r.dialog));
    if (d) d->Item = 1;
  };
  script.Push(IDOK);   // the deletion dialog
  script.Push(IDYES);  // "Будут удалены все проводки со счетом"
  script.Push(IDOK);   // how many were deleted
  script.Push(IDNO);   // the balance: deleted, not moved
  EXPECT_TRUE(grid->DeleteOneScet(account.get(), false));
  EXPECT_EQ(Entries(), "51>60/2;");
  std::vector<std::string> texts;
  for (const TModalRequest& r : script.Shown()) texts.push_back(r.text);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_NE(texts[2].find("2"), std::string::npos) << texts[2];
  EXPECT_FALSE(ScetExists(PStr("60/1")));
}

TEST_F(ScetSaveTest, CodesAreCheckedWithTheirMessages) {
  struct Case {
    const char* code;
    bool slashAllowed, valid;
    uint16_t message;
  } cases[] = {
      {"51", false, true, 0},      {"60/1", true, true, 0},       {"60/1", false, false, 15208},
      {" 52", true, false, 15208}, {"5*", true, false, 15208},    {"", true, false, 14414},
      {"60//1", true, false, 15208},
  };
  for (const Case& c : cases) {
    TModalRecorder script;
    EXPECT_EQ(CheckScetCode(nullptr, PStr(c.code), c.slashAllowed), c.valid) << c.code;
    if (c.valid) {
      EXPECT_TRUE(script.Shown().empty()) << c.code;
    } else {
      ASSERT_EQ(script.Shown().size(), 1u) << c.code;
      EXPECT_EQ(script.Last().text, trw::UiText(c.message)) << c.code;
    }
  }
}

// The data layer refuses an account outside the user's accounts without a
// word of its own: the save says that the account was not stored.
TEST_F(ScetSaveTest, AStoreRefusedWithoutAReasonIsNotLeftSilent) {
  ASSERT_TRUE(UserDb && UserDb->CurrentUser);
  PStr saved = UserDb->CurrentUser->Scets2;
  UserDb->CurrentUser->Scets2 = PStr("60");  // 600 is not the user's
  bool stored = Rename("600", {IDYES});
  UserDb->CurrentUser->Scets2 = saved;
  EXPECT_FALSE(stored);
  ASSERT_EQ(boxes.size(), 2u);
  PStr said;
  FormatPStr1(PStr(trw::UiText(14449)), PStr("600"), said);
  EXPECT_EQ(boxes[1], std::string(said.View()));
  charttest::Codes codes = StoredCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "60/1"), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "600"), 0);
  EXPECT_EQ(Entries(), "60/1>51;");
}

}  // namespace
