// Grid dialogs: layout from the measured font, the standard button row, the
// modal run through the seam, and OK with a field that refuses its text.
#include "WinframeTest.h"

#include "ModalScript.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "winframe/TUiDialog.h"

TEST(Dialog, GridExtentFollowsTheMeasuredFont) {
  auto d = new TUiDialog(nullptr, 30, 5, "grid", 0);
  ASSERT_GT(d->CharWidth, 0);
  EXPECT_EQ(d->ExtentX, d->MarginX + 30 * d->CharWidth);
  EXPECT_EQ(d->ExtentY, d->MarginY + 5 * d->LineHeight());
  RECT second = d->CellRect(2, 2, 10, 1, false);
  EXPECT_EQ(second.left, 2 * d->CharWidth);
  EXPECT_EQ(second.top, d->LineHeight() + d->LineSpacing + d->MarginY);

  // A 40-character field on line 3 widens and lengthens the grid to hold it.
  RECT r = d->CellRect(1, 3, 40, 1, false);
  auto edit = new TUiEdit(d, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 41, false);
  EXPECT_TRUE(d->AddControl(edit, ""));
  EXPECT_EQ(d->ExtentX, r.right + d->CharWidth + d->CharWidth / 2);
  EXPECT_EQ(edit->Id, 301);
  EXPECT_EQ(d->FirstControlId, 301);
  TUiObject::Free(d);
}

TEST(Dialog, StandardButtonsComeInTableOrderWithTheirIdsAndTexts) {
  struct Case {
    uint32_t flags;
    std::vector<int> ids;
    std::vector<const char*> texts;  // UTF-8
  } cases[] = {
      {0x40 | 0x100, {IDOK, IDCANCEL}, {"OК", "Отмена"}},
      {0x1000 | 0x20 | 0x10, {IDYES, IDNO, CmdHelp}, {"&Да", "&Нет", "? Справка"}},
  };
  for (const Case& c : cases) {
    auto d = new TUiDialog(nullptr, 30, 5, "buttons", 1);
    int rowTop = d->ExtentY - d->CharHeight / 2 - d->ButtonHeight();
    ASSERT_TRUE(d->AddStdButtons(c.flags));
    ASSERT_EQ(d->Buttons.size(), c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      TUiButton* b = d->Buttons[i];
      EXPECT_EQ(b->Id, c.ids[i]);
      EXPECT_EQ(b->Command, c.ids[i]);
      EXPECT_EQ(b->Title, trw::Utf8ToAnsi(c.texts[i]));
      EXPECT_EQ(b->IsDefault != 0, c.ids[i] == IDOK && i == 0) << i;
      EXPECT_EQ(b->Y, rowTop);
      if (i) EXPECT_EQ(b->X, d->Buttons[i - 1]->X + d->Buttons[i - 1]->W + d->CharWidth);
    }
    // The row is centred in the grown dialog.
    int left = d->Buttons.front()->X, right = d->ExtentX - (d->Buttons.back()->X + d->Buttons.back()->W);
    EXPECT_LE(std::abs(left - right), d->CharWidth + 1);
    TUiObject::Free(d);
  }
}

// Counts its destruction, so freeing can be seen.
class CountedDialog : public TUiDialog {
 public:
  explicit CountedDialog(int* freed) : TUiDialog(nullptr, "counted", 1), freed_(freed) {}

 protected:
  ~CountedDialog() override { ++*freed_; }

 private:
  int* freed_;
};

TEST(Dialog, RunDialogAndFreeIsTrueForOkAndYesOnly) {
  struct Case { int answer; bool expected; } cases[] = {{IDOK, true}, {IDYES, true}, {IDNO, false}, {IDCANCEL, false}};
  for (const Case& c : cases) {
    TModalRecorder script{c.answer};
    int freed = 0;
    EXPECT_EQ(RunDialogAndFree(new CountedDialog(&freed), nullptr), c.expected) << c.answer;
    EXPECT_EQ(freed, 1);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().kind, TModalKind::Dialog);
    EXPECT_EQ(script.Last().caption, "counted");
  }
  // A dialog that failed before it ran is freed once and answers Cancel.
  TModalRecorder script;
  int freed = 0;
  auto broken = new CountedDialog(&freed);
  broken->Status = UiStatusChildFailed;
  EXPECT_FALSE(RunDialogAndFree(broken, nullptr));
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(script.Shown().empty());
}

// Accepts only the text "good".
class GoodOnly : public TUiEditCheck {
 public:
  int errors = 0;
  void ShowError() override { ++errors; }
  bool CheckTyping(PStr&, bool) override { return true; }
  bool CheckFinal(PStr& text) override { return text.View() == "good"; }
  uint16_t Exchange(PStr&, void*, uint16_t) override { return 0; }
};

class FieldDialog : public TUiDialog {
 public:
  FieldDialog() : TUiDialog(nullptr, "field", 1) {}
  TUiEdit* field = nullptr;
  GoodOnly* check = nullptr;
  bool BuildControls() override {
    RECT r = CellRect(1, 2, 20, 1, false);
    field = new TUiEdit(this, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 10, false);
    field->EnableExchange();
    field->SetCheck(check = new GoodOnly);
    return AddControl(field, "~Поле"_ru) && AddStdButtons(0x40 | 0x100);
  }
};

TEST(Dialog, OkWithARefusingFieldKeepsTheDialogOpenWithTheFocusThere) {
  auto d = NewUiDialog<FieldDialog>();
  ASSERT_TRUE(d);
  char buffer[10] = "bad";
  TModalRecorder script;
  bool stayedOpen = false, focusKept = false;
  script.onShow = [&](const TModalRequest& r) {
    auto dialog = static_cast<FieldDialog*>(r.dialog);
    ASSERT_TRUE(dialog->OpenForScript());
    char shown[10] = "";
    GetWindowTextA(dialog->field->Window, shown, sizeof shown);
    EXPECT_STREQ(shown, "bad");  // the buffer was written into the field
    HWND ok = GetDlgItem(dialog->Window, IDOK);
    SendMessageA(ok, BM_CLICK, 0, 0);
    stayedOpen = IsWindow(dialog->Window);
    focusKept = GetFocus() == dialog->field->Window;
    SetWindowTextA(dialog->field->Window, "good");
    SendMessageA(ok, BM_CLICK, 0, 0);
  };
  EXPECT_EQ(RunDialog(d, buffer), IDOK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(focusKept);
  EXPECT_EQ(d->check->errors, 1);
  EXPECT_STREQ(buffer, "good");  // read back on acceptance
  EXPECT_EQ(d->Window, nullptr);
  TUiObject::Free(d);
}

class TwoFields : public TUiDialog {
 public:
  TwoFields() : TUiDialog(nullptr, "two", 1) {}
  TUiEdit* fields[2] = {};
  bool BuildControls() override {
    for (int i = 0; i < 2; ++i) {
      RECT r = CellRect(1, 2 + 2 * i, 10, 1, false);
      fields[i] = new TUiEdit(this, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 10, false);
      AddControl(fields[i], "");
    }
    return AddStdButtons(0x40 | 0x100);
  }
};

TEST(Dialog, EnterMovesToTheNextFieldAndAcceptsInTheLastOne) {
  EnterMovesFocusOption = true;
  auto d = NewUiDialog<TwoFields>();
  TModalRecorder script;
  bool focusMoved = false, openAfterFirstEnter = false;
  script.onShow = [&](const TModalRequest&) {
    ASSERT_TRUE(d->OpenForScript());
    SetFocus(d->fields[0]->Window);
    SendMessageA(d->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(d->Window, IDOK)));
    Drain();
    openAfterFirstEnter = IsWindow(d->Window);
    focusMoved = GetFocus() == d->fields[1]->Window;
    SendMessageA(d->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(d->Window, IDOK)));
  };
  EXPECT_EQ(RunDialog(d, nullptr), IDOK);
  EXPECT_TRUE(openAfterFirstEnter);
  EXPECT_TRUE(focusMoved);
  EnterMovesFocusOption = false;
  TUiObject::Free(d);
}
