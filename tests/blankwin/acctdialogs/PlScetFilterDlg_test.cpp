// The chart filter dialog shows a filter in its controls and takes them back
// on OK: empty or unreadable bounds leave that end of the range open; "Сброс"
// shows the reset filter; a filter saved from the dialog and opened again
// brings every control back. With TRW_SHOT_DIR set the dialog is saved as
// plscetfilter.bmp.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <string>

#include "ModalScript.h"
#include "blankwin/acctdialogs/PlScetFilterDlg.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "tables/FrameFixture.h"
#include "winframe/Shot.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiInputLine.h"

namespace {

std::string Text(TUiInputLine* input) {
  PStr text;
  input->GetText(text);
  return std::string(text.View());
}

// The button pressed as a user presses it.
void Command(TUiDialog* d, int command) {
  TUiButton* b = d->ButtonOfCommand(command);
  ASSERT_NE(b, nullptr) << command;
  SendMessageA(b->Window, BM_CLICK, 0, 0);
}

class PlScetFilterDlgTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    BindLangLibrary();
  }
  static TPlScetFilter Sample() {
    TPlScetFilter f;
    f.Code = PStr("4*");
    f.Name = PStr("Товар*"_ru);
    f.LastLevel = 1;
    f.IgnoreCase = 1;
    f.SumLow = 0;
    f.SumHigh = 10050;
    f.PriceHigh = 2000;
    f.QtyLow = 1.5;
    f.Choice[kPsActive] = 1;
    f.Choice[kPsFixedPrice] = 2;
    return f;
  }
};

TEST_F(PlScetFilterDlgTest, ShowsTheFilterAndTakesTheControlsBack) {
  TPlScetFilter f = Sample();
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::Dialog) return;
    auto* d = static_cast<TPlScetFilterDlg*>(r.dialog);
    ASSERT_TRUE(d->OpenForScript());
    EXPECT_EQ(d->GetTitle(), "Фильтр плана счетов"_ru);
    EXPECT_EQ(d->LastLevel->GetCheck(), unsigned(BST_CHECKED));
    EXPECT_EQ(d->CaseMatters->GetCheck(), unsigned(BST_UNCHECKED));  // case is ignored
    EXPECT_EQ(Text(d->Patterns[0]), "4*");
    EXPECT_EQ(Text(d->Patterns[1]), "Товар*"_ru);
    const char* bounds[6] = {"0", "100.5", "1.5", "", "", "20"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(d->Bounds[i]), bounds[i]) << i;
    EXPECT_EQ(d->Choices[kPsActive]->GetData(), 1);
    EXPECT_EQ(d->Choices[kPsFixedPrice]->GetData(), 2);
    EXPECT_EQ(d->Choices[kPsPassive]->GetData(), 0);
    if (getenv("TRW_SHOT_DIR")) {
      UpdateWindow(d->Window);
      Settle();
      RECT w;
      GetWindowRect(d->Window, &w);
      SaveScreenShot("plscetfilter", w);
    }
    // Quotes and backslashes never reach a pattern.
    d->Patterns[1]->SetText(PStr(""));
    for (char c : std::string("a\"'\\b")) SendMessageA(d->Patterns[1]->Window, WM_CHAR, WPARAM(uint8_t(c)), 0);
    EXPECT_EQ(Text(d->Patterns[1]), "ab");
    d->Bounds[0]->SetText(PStr("abc"));  // not a number: no lower sum bound
    d->Bounds[5]->SetText(PStr("30"));
    d->Patterns[2]->SetText(PStr("шт"_ru));
    d->Choices[kPsQuantity]->SetData(1);
    d->CaseMatters->SetCheck(BST_CHECKED);
    Command(d, IDOK);
  };
  EXPECT_TRUE(RunPlScetFilterDialog(nullptr, f));
  EXPECT_EQ(f.SumLow, kFilterSumLowNone);
  EXPECT_EQ(f.SumHigh, 10050);
  EXPECT_EQ(f.PriceLow, kFilterLowNone);  // open below
  EXPECT_EQ(f.PriceHigh, 3000);
  EXPECT_EQ(f.QtyLow, 1.5);
  EXPECT_EQ(f.QtyHigh, kFilterHighNone);
  EXPECT_EQ(std::string(f.Units.View()), "шт"_ru);
  EXPECT_EQ(std::string(f.Name.View()), "ab");
  EXPECT_EQ(f.Choice[kPsQuantity], 1);
  EXPECT_EQ(f.IgnoreCase, 0);
  EXPECT_EQ(f.LastLevel, 1);
}

TEST_F(PlScetFilterDlgTest, ResetShowsTheResetFilterAndFilesBringEveryControlBack) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string file = std::string(temp) + "plscet_dlg.FPS";
  remove(file.c_str());
  TPlScetFilter f = Sample();
  TModalRecorder script;
  TPlScetFilterDlg* dialog = nullptr;
  std::string shownAfterOpen[6];
  unsigned lastLevelAfterOpen = 0;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::FileDialog) {
      // The user names the file.
      auto* record = static_cast<OPENFILENAMEA*>(r.dialog);
      snprintf(record->lpstrFile, record->nMaxFile, "%s", file.c_str());
      script.Push(IDOK);
      return;
    }
    dialog = static_cast<TPlScetFilterDlg*>(r.dialog);
    ASSERT_TRUE(dialog->OpenForScript());
    Command(dialog, TPlScetFilterDlg::kSave);
    Command(dialog, TPlScetFilterDlg::kReset);
    EXPECT_EQ(dialog->LastLevel->GetCheck(), unsigned(BST_UNCHECKED));
    EXPECT_EQ(Text(dialog->Patterns[0]), "*");
    EXPECT_EQ(Text(dialog->Bounds[1]), "");
    EXPECT_EQ(dialog->Choices[kPsActive]->GetData(), 0);
    Command(dialog, TPlScetFilterDlg::kOpen);
    for (int i = 0; i < 6; ++i) shownAfterOpen[i] = Text(dialog->Bounds[i]);
    lastLevelAfterOpen = dialog->LastLevel->GetCheck();
    Command(dialog, IDCANCEL);
  };
  EXPECT_FALSE(RunPlScetFilterDialog(nullptr, f));
  // A file keeps an open end as 0: the open upper end comes back open, a
  // price open below comes back from 0.
  const char* bounds[6] = {"0", "100.5", "1.5", "", "0", "20"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(shownAfterOpen[i], bounds[i]) << i;
  EXPECT_EQ(lastLevelAfterOpen, unsigned(BST_CHECKED));
  // The opened file is in the filter even though the dialog was cancelled.
  EXPECT_EQ(f.SumHigh, 10050);
  EXPECT_EQ(f.Choice[kPsFixedPrice], 2);
  remove(file.c_str());
}

}  // namespace
