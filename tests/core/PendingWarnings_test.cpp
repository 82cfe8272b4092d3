#include "database/PendingWarnings.h"

#include <gtest/gtest.h>

#include <string>

#include "ModalScript.h"
#include "core/Text1251.h"
#include "winframe/TUiDialog.h"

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
  EXPECT_FALSE(AddPendingWarning(PStr("w30")));
  EXPECT_EQ(PendingWarningCount(), 30);
  EXPECT_EQ(Text(0), "w0");
  EXPECT_EQ(Text(29), "w29");
  EXPECT_EQ(Text(30), "");
}

TEST_F(PendingWarnings, RemovesCharacterThree) {
  struct Case {
    std::string in, out;
  } cases[] = {{"\x03\x03\x03", ""}, {"a\x03" "b\x03", "ab"}, {"", ""}};
  for (const Case& c : cases) ASSERT_TRUE(AddPendingWarning(PStr(c.in)));
  EXPECT_EQ(PendingWarningCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(i), cases[i].out);
}

TEST_F(PendingWarnings, DialogShowsAllTextsOnceAndDiscardsThem) {
  TModalRecorder dialogs;
  ShowWarningDialog(nullptr);  // nothing held: nothing shown
  EXPECT_TRUE(dialogs.Shown().empty());

  AddPendingWarning(PStr("one"));
  AddPendingWarning(PStr("two"));
  std::string shown;
  dialogs.onShow = [&](const TModalRequest& r) {
    auto d = static_cast<TUiTemplateDialog*>(r.dialog);
    ASSERT_TRUE(d->OpenForScript());
    char text[64] = "";
    GetWindowTextA(FindWindowExA(d->Window, nullptr, "Edit", nullptr), text, sizeof text);
    shown = text;
  };
  ShowWarningDialog(nullptr);
  ASSERT_EQ(dialogs.Shown().size(), 1u);
  EXPECT_EQ(dialogs.Last().kind, TModalKind::Dialog);
  EXPECT_EQ(dialogs.Last().caption, "Внимание !"_ru);
  EXPECT_EQ(shown, "one\r\ntwo");
  EXPECT_EQ(PendingWarningCount(), 0);

  ShowWarningDialog(nullptr);
  EXPECT_EQ(dialogs.Shown().size(), 1u);
  for (int i = 0; i < kPendingWarningMax; ++i) ASSERT_TRUE(AddPendingWarning(PStr("again")));
}

int gShownByFramework = 0;
int gCountSeen = 0;

TEST_F(PendingWarnings, InstalledProcReplacesTheDialog) {
  TModalRecorder boxes;
  TWarningDialogProc previous = SetWarningDialogProc([](TUiObject*) {
    ++gShownByFramework;
    gCountSeen = PendingWarningCount();
  });
  AddPendingWarning(PStr("x"));
  ShowWarningDialog(nullptr);
  SetWarningDialogProc(previous);
  EXPECT_EQ(gShownByFramework, 1);
  EXPECT_EQ(gCountSeen, 1);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(PendingWarningCount(), 0);
}

}  // namespace
