// The warning dialog: its text, the size of its text box and its caption.
#include "GridTest.h"

#include <vector>

#include "core/PendingWarnings.h"
#include "core/Text1251.h"
#include "winframe/TUiApp.h"
#include "winframe/WarningDialog.h"

namespace {

// Drives the warning dialog from its text builder to the real edit control. BuildWarningText turns
// the texts into one CR LF string with a line count and a width, and RunWarningDialog must show
// exactly that string. A TModalRecorder stands in for the modal loop: its onShow handler opens the
// dialog, reads the control and leaves the results in locals, which are checked after the call
// returns. The last test goes through ShowWarningDialog, fed by the pending list that
// AddPendingWarning fills.
TEST(WarningDialog, TextBoxHoldsTheTextsWithCrLfAndGrowsUpToFifteenLines) {
  struct Case {
    std::vector<std::string> texts;
    std::string text;
    int lines, boxLines;
  } cases[] = {
      {{"one\ntwo\rthree", "a\r\nb"}, "one\r\ntwo\r\nthree\r\na\r\nb", 5, 6},
      {std::vector<std::string>(20, "x"), "", 20, 16},
  };
  for (const Case& c : cases) {
    TWarningText built = BuildWarningText(c.texts);
    EXPECT_EQ(built.lines, c.lines);
    // The longest line here has five characters ("three"), so 20 is the least width reported.
    EXPECT_EQ(built.widest, 20);
    // An empty expected text means the case checks only the counts.
    if (!c.text.empty()) {
      EXPECT_EQ(built.text, c.text);
    }

    TModalRecorder script;
    std::string shown;
    int height = 0, lineHeight = 0;
    DWORD style = 0;
    script.onShow = [&](const TModalRequest& r) {
      auto d = static_cast<TUiDialog*>(r.dialog);
      // A failed assertion in this handler leaves only the handler, so the checks after
      // RunWarningDialog still run, on whatever was read so far.
      ASSERT_TRUE(d->OpenForScript());
      HWND box = FindWindowExA(d->Window, nullptr, "Edit", nullptr);
      ASSERT_TRUE(box);
      char text[256] = "";
      GetWindowTextA(box, text, sizeof text);
      shown = text;
      RECT rc;
      GetWindowRect(box, &rc);
      height = rc.bottom - rc.top;
      lineHeight = d->LineHeight();
      style = DWORD(GetWindowLongA(box, GWL_STYLE));
      SetFocus(box);
      // EM_GETSEL packs the start into the low word and the end into the high word. Both at 0
      // means that nothing is selected.
      LRESULT sel = SendMessageA(box, EM_GETSEL, 0, 0);
      EXPECT_EQ(LOWORD(sel), 0);
      EXPECT_EQ(HIWORD(sel), 0);
      // No caret stands over the first letter: hiding the caret here changes
      // none of the pixels of its column.
      GUITHREADINFO gui{};
      gui.cbSize = sizeof gui;
      ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gui));
      ASSERT_EQ(gui.hwndCaret, box);
      HDC dc = GetDC(box);
      std::vector<COLORREF> before, hidden;
      for (LONG y = gui.rcCaret.top; y < gui.rcCaret.bottom; ++y) before.push_back(GetPixel(dc, gui.rcCaret.left, y));
      HideCaret(box);
      for (LONG y = gui.rcCaret.top; y < gui.rcCaret.bottom; ++y) hidden.push_back(GetPixel(dc, gui.rcCaret.left, y));
      // Hidden carets are counted, so each HideCaret needs its own ShowCaret.
      ShowCaret(box);
      ReleaseDC(box, dc);
      EXPECT_EQ(before, hidden);
      SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
    };
    RunWarningDialog(nullptr, c.texts);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().caption, "Внимание !"_ru);
    EXPECT_EQ(shown, built.text);
    // The box is one line taller than its text, up to 15 lines: 5 lines give 6, and 20 lines give
    // 15 + 1 = 16.
    EXPECT_EQ(height, c.boxLines * lineHeight);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & ES_MULTILINE);
  }
}

TEST(WarningDialog, StopsTakingTextsPast8192Bytes) {
  std::vector<std::string> texts(40, std::string(250, 'w'));
  TWarningText built = BuildWarningText(texts);
  EXPECT_EQ(built.lines, 33);  // the 33rd text still starts below 8192 bytes
  EXPECT_EQ(built.widest, 250);
  // 33 texts of 250 bytes with 32 CR LF pairs between them make 8250 + 64 = 8314 bytes. With 32
  // texts the length is 8062, still under 8192, so one more is taken whole.
  EXPECT_EQ(built.text.size(), 33 * 250 + 32 * 2u);
  TModalRecorder script;
  // An empty list opens no dialog at all.
  RunWarningDialog(nullptr, {});
  EXPECT_TRUE(script.Shown().empty());
}

// The application installs the dialog that shows the pending warnings.
TEST(WarningDialog, ShowsThePendingWarningsOnceAndDiscardsThem) {
  struct App : TUiApp {
    App() : TUiApp("test") {}
    void CreateMainWindow() override {}
  } app;
  // The pending list lives outside the test, so leftovers would change both the text and the final
  // count.
  DiscardPendingWarnings();
  AddPendingWarning(PStr("one"));
  AddPendingWarning(PStr("two"));
  TModalRecorder script;
  std::string shown;
  script.onShow = [&](const TModalRequest& r) {
    auto d = static_cast<TUiDialog*>(r.dialog);
    ASSERT_TRUE(d->OpenForScript());
    char text[64] = "";
    GetWindowTextA(FindWindowExA(d->Window, nullptr, "Edit", nullptr), text, sizeof text);
    shown = text;
  };
  ShowWarningDialog(nullptr);
  ShowWarningDialog(nullptr);  // nothing held: nothing shown
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Last().kind, TModalKind::Dialog);
  EXPECT_EQ(script.Last().caption, "Внимание !"_ru);
  EXPECT_EQ(shown, "one\r\ntwo");
  EXPECT_EQ(PendingWarningCount(), 0);
}

}  // namespace
