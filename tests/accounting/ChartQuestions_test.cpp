// What the chart offers when an account gets its first sub-account (its
// entries and initial balance) and when a stored fixed price changes; and that
// a load asks none of it. The questions themselves are the dialogs' own: here
// the hooks note what was offered.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FixedPriceTest.h"
#include "HozOpTest.h"
#include "accounting/PlOst.h"

namespace {

// What the hooks were offered, as "review", "ost 60->60/1" and "price 41".
std::vector<std::string> gOffered;
bool gAnswer = true;

class ChartQuestionsTest : public fixedprice::FixedPriceTest {
 public:
  void SetUp() override {
    FixedPriceTest::SetUp();
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
    gOffered.clear();
    gAnswer = true;
    TChartHooks hooks;
    hooks.ReviewGroupEntries = [](TPlScetTable*) { gOffered.push_back("review"); };
    hooks.MoveGroupOst = [](TUiObject*, TPlScetTable*, TScetRec* group, PStr& target) {
      gOffered.push_back("ost " + std::string(group->Code.View()) + "->" + std::string(target.View()));
      if (gAnswer) DeleteScetOst(group);
      return gAnswer;
    };
    hooks.PriceChange = [](TUiObject*, TPlScetTable*, TScetRec* account) {
      gOffered.push_back("price " + std::string(account->Code.View()));
      return gAnswer;
    };
    SetChartHooks(hooks);
  }
  void TearDown() override {
    SetChartHooks({});
    FreeObjNil(PlOstDb);
    FixedPriceTest::TearDown();
  }
  static void Balance(const char* code, Kopecks sum) {
    std::unique_ptr<TScetRec> a(FindScet(PStr(code)));
    ASSERT_TRUE(a && PutScetOst(a.get(), {sum, 0}, false));
  }
  static bool IsGroup(const char* code) {
    std::unique_ptr<TScetRec> a(FindScet(PStr(code)));
    return a && (a->Flags & sfGroup);
  }
  static std::unique_ptr<TScetRec> Account(const char* code, uint16_t flags = 1) {
    return std::unique_ptr<TScetRec>(NewScetRec(PStr(code), flags, PStr("new")));
  }
};

using Offers = std::vector<std::string>;

TEST_F(ChartQuestionsTest, TheFirstSubAccountOffersTheGroupsEntriesAndBalanceOnce) {
  Append(Day(1), {{"60", "51", 100}});
  Balance("60", 5000);
  Balance("62", 700);
  struct Case {
    const char* code;
    Offers offered;
  } cases[] = {
      {"60/1", {"review", "ost 60->60/1"}},
      {"60/2", {}},        // 60 is a group already
      {"62/1", {"ost 62->62/1"}},  // no entries on 62
      {"10/1", {}},        // neither entries nor a balance
  };
  for (const Case& c : cases) {
    gOffered.clear();
    ASSERT_EQ(PlScetDb->Insert(Account(c.code).get()), 0) << c.code;
    EXPECT_EQ(gOffered, c.offered) << c.code;
  }
  EXPECT_TRUE(IsGroup("60") && IsGroup("62") && IsGroup("10"));
}

TEST_F(ChartQuestionsTest, WritingFromOutsideOffersTheDirectParentsEntriesAndBalance) {
  Append(Day(1), {{"51", "60", 100}});
  Balance("51", 900);
  std::unique_ptr<TScetRec> account = Account("51/1");
  ASSERT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, account.get(), false));
  EXPECT_EQ(gOffered, (Offers{"review", "ost 51->51/1"}));
  // Parents made on the way have nothing to offer.
  gOffered.clear();
  account = Account("70/1/2");
  ASSERT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, account.get(), false));
  EXPECT_EQ(gOffered, Offers{});
  EXPECT_TRUE(IsGroup("70") && IsGroup("70/1"));
}

TEST_F(ChartQuestionsTest, AnotherFixedPriceIsAskedAndARefusalKeepsTheStoredAccount) {
  struct Case {
    double price;
    bool answer;
    Offers offered;
    bool written;
    double stored;
  } cases[] = {
      {2.345, true, {}, true, 2.345},           // the same price asks nothing
      {3.0, false, {"price 41"}, false, 2.345},  // refused: nothing written
      {3.0, true, {"price 41"}, true, 3.0},
  };
  for (const Case& c : cases) {
    gOffered.clear();
    gAnswer = c.answer;
    std::unique_ptr<TScetRec> given = Account("41", 1 | sfQuantity);
    given->PriceKind = 1;
    given->FixedPrice = c.price;
    EXPECT_EQ(WriteScetOverExisting(PlScetDb, nullptr, given.get(), false), c.written) << c.price;
    EXPECT_EQ(gOffered, c.offered) << c.price;
    std::unique_ptr<TScetRec> stored(FindScet(PStr("41")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->FixedPrice, c.stored) << c.price;
  }
  // An account given without a fixed price passes.
  gOffered.clear();
  std::unique_ptr<TScetRec> plain = Account("41");
  EXPECT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, plain.get(), false));
  EXPECT_EQ(gOffered, Offers{});
}

TEST_F(ChartQuestionsTest, TheMarksWalkReviewsTheEntriesUnlessQuiet) {
  Append(Day(1), {{"60", "51", 100}});
  {
    TQuietChart quiet;
    ASSERT_EQ(PlScetDb->Insert(Account("60/1").get()), 0);
  }
  gOffered.clear();
  EXPECT_TRUE(RecalcGroupFlags(false));
  EXPECT_EQ(gOffered, Offers{"review"});
  gOffered.clear();
  {
    TQuietChart quiet;
    EXPECT_TRUE(RecalcGroupFlags(true));
  }
  EXPECT_EQ(gOffered, Offers{});
}

TEST_F(ChartQuestionsTest, ALoadAsksNothing) {
  Append(Day(1), {{"60", "51", 100}});
  Balance("60", 5000);
  {
    TQuietChart quiet;
    ASSERT_EQ(PlScetDb->Insert(Account("60/1").get()), 0);
    std::unique_ptr<TScetRec> given = Account("41", 1 | sfQuantity);
    given->PriceKind = 1;
    given->FixedPrice = 9.0;
    EXPECT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, given.get(), false));
  }
  EXPECT_EQ(gOffered, Offers{});
  EXPECT_TRUE(IsGroup("60"));
  // The balance stays where it was; the load's review comes afterwards.
  std::unique_ptr<TScetRec> group(FindScet(PStr("60")));
  EXPECT_EQ(GetOstSum(group.get()), 5000);
}

}  // namespace
