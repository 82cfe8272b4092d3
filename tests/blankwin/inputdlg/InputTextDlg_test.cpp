// The text editor dialog of ВВОД_ТЕКСТА run through the modal seam: keys go
// through the dialog's own key handling (IsDialogMessage, as the modal loop
// does), so Enter makes a new line instead of pressing OK; a read-only text
// takes no typing; the edited text survives the window. With TRW_SHOT_DIR set
// the dialog is saved as a picture.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "ModalScript.h"
#include "blankwin/DialogKeys.h"
#include "blankwin/inputdlg/InputValueDlg.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/runtime/Module.h"
#include "winframe/Shot.h"

namespace {

using namespace dialogkeys;

class InputTextDlgTest : public testing::Test {
 protected:
  TFormulaModule* module = nullptr;
  TModalRecorder script;
  std::string caption;

  void SetUp() override {
    BindLangLibrary();
    module = TFormulaModule::Create(nullptr, PStr("Расчет зарплаты"_ru).b, 0, nullptr);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override { delete module; }

  TInputOutcome Run(TInputTextArgs& args, const std::function<void(HWND dialog, HWND edit)>& inside) {
    script.onShow = [&](const TModalRequest& r) {
      if (r.kind != TModalKind::Dialog) return;
      auto* shown = static_cast<TInputValueDlg*>(r.dialog);
      ASSERT_TRUE(shown->OpenForScript());
      caption = Text(shown->Window);
      HWND edit = ChildOf(shown->Window, "Edit");
      ASSERT_NE(edit, nullptr);
      inside(shown->Window, edit);
    };
    return RunInputTextDialog(module, args);
  }
  static void Press(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
};

TEST_F(InputTextDlgTest, EnterMakesLinesAndOkTakesTheText) {
  TInputTextArgs args;
  args.Label = "Заметки"_ru;
  args.Text = "первая\r\nвторая"_ru;
  args.Width = 40;
  args.Height = 6;
  TInputOutcome outcome = Run(args, [&](HWND d, HWND edit) {
    EXPECT_EQ(Text(edit), "первая\r\nвторая"_ru);
    LONG style = GetWindowLongA(edit, GWL_STYLE);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_FALSE(style & WS_BORDER);
    EXPECT_FALSE(style & ES_READONLY);
    EXPECT_TRUE(HasStatic(d, "Заметки"_ru));
    // Six lines of forty characters: taller than wide it is not.
    RECT r;
    GetWindowRect(edit, &r);
    EXPECT_GT(r.right - r.left, r.bottom - r.top);
    SendMessageA(edit, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
    Key(d, edit, VK_RETURN);
    ASSERT_TRUE(IsWindow(d)) << "Enter closed the dialog";
    Type(d, edit, "tri");
    EXPECT_EQ(Text(edit), "первая\r\nвторая\r\ntri"_ru);
    Shown(d);
    SaveWindowShot("inputtext", d, 8);
    Press(d, IDOK);
  });
  EXPECT_EQ(outcome, TInputOutcome::Ok);
  // Without a title of its own the dialog carries the program's.
  EXPECT_EQ(caption, "Расчет зарплаты"_ru);
  EXPECT_EQ(args.Text, "первая\r\nвторая\r\ntri"_ru);
}

TEST_F(InputTextDlgTest, ReadOnlyLimitsTitleAndCancel) {
  TInputTextArgs ro;
  ro.Title = "Просмотр"_ru;
  ro.Text = "abc";
  ro.ReadOnly = true;
  TInputOutcome outcome = Run(ro, [&](HWND d, HWND edit) {
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY);
    Type(d, edit, "x");
    EXPECT_EQ(Text(edit), "abc");
    Press(d, IDOK);
  });
  EXPECT_EQ(outcome, TInputOutcome::Ok);
  EXPECT_EQ(caption, "Просмотр"_ru);

  TInputTextArgs limited;
  limited.Text = "ab";
  limited.MaxLength = 4;
  outcome = Run(limited, [&](HWND d, HWND edit) {
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 4);
    SendMessageA(edit, EM_SETSEL, 2, 2);
    Type(d, edit, "cdef");
    EXPECT_EQ(Text(edit), "abcd");
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(outcome, TInputOutcome::Cancel);
  // A long text has no limit but the machine's.
  TInputTextArgs open;
  open.Text = std::string(40000, 'z');
  outcome = Run(open, [&](HWND d, HWND edit) {
    EXPECT_EQ(Text(edit).size(), 40000u);
    Press(d, IDOK);
  });
  EXPECT_EQ(outcome, TInputOutcome::Ok);
  EXPECT_EQ(open.Text.size(), 40000u);
}

}  // namespace
