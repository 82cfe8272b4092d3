/*
 * Checks the list that holds warning texts until a dialog can show them. The list is shared by the
 * whole program, so the fixture empties it before and after each test. Texts are added, read back
 * by index, then handed together to the dialog hook, which empties the list.
 */
#include "core/PendingWarnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UiHooks.h"

namespace {

struct PendingWarnings : testing::Test {
  void SetUp() override { DiscardPendingWarnings(); }
  void TearDown() override { DiscardPendingWarnings(); }
};

std::string Text(int i) {
  PStr t;
  PendingWarningText(i, t);
  return std::string(t.View());
}

TEST_F(PendingWarnings, HoldsThirtyAndDropsTheRest) {
  for (int i = 0; i < kPendingWarningMax; ++i)
    ASSERT_TRUE(AddPendingWarning(PStr("w" + std::to_string(i))));
  // Indexes 0 to 29 are taken, so the next text is refused and the held ones stay.
  EXPECT_FALSE(AddPendingWarning(PStr("w30")));
  EXPECT_EQ(PendingWarningCount(), 30);
  EXPECT_EQ(Text(0), "w0");
  EXPECT_EQ(Text(29), "w29");
  EXPECT_EQ(Text(30), "");
}

TEST_F(PendingWarnings, RemovesCharacterThree) {
  // The literal is split after \x03 because the hex escape would otherwise take the b as another
  // digit.
  struct Case {
    std::string in, out;
  } cases[] = {{"\x03\x03\x03", ""}, {"a\x03" "b\x03", "ab"}, {"", ""}};
  for (const Case& c : cases) ASSERT_TRUE(AddPendingWarning(PStr(c.in)));
  EXPECT_EQ(PendingWarningCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(i), cases[i].out);
}

std::vector<std::vector<std::string>> gShown;

TEST_F(PendingWarnings, FrameworkDialogShowsAllTextsOnceAndDiscardsThem) {
  gShown.clear();
  AddPendingWarning(PStr("one"));
  ShowWarningDialog(nullptr);  // no framework: the texts wait for one
  EXPECT_EQ(PendingWarningCount(), 1);

  TUiHooks hooks;
  hooks.WarningDialog = [](TUiObject*, const std::vector<std::string>& texts) { gShown.push_back(texts); };
  SetUiHooks(hooks);
  AddPendingWarning(PStr("two"));
  ShowWarningDialog(nullptr);
  ShowWarningDialog(nullptr);  // nothing held: nothing shown
  // The hook is removed before the checks, since a failed ASSERT leaves the test at once.
  SetUiHooks(TUiHooks{});
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0], (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(PendingWarningCount(), 0);
  // Thirty more must fit, which proves that showing the texts freed their places.
  for (int i = 0; i < kPendingWarningMax; ++i) ASSERT_TRUE(AddPendingWarning(PStr("again")));
}

}  // namespace
