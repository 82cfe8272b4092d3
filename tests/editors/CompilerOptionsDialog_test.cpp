// The compiler's options dialog opened by a window's command 1009 and worked
// by keys: its boxes stand for the option bits (the debug box for bits 0 and
// 1 together), the other bits and the sizes stay, Cancel changes nothing.
// With TRW_SHOT_DIR set the dialog is saved as compiler-options.bmp.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "KeyDrive.h"
#include "ModalScript.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/CompilerOptionsDialog.h"
#include "winframe/Shot.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiWindow.h"

namespace {

// Opens the dialog on its command as the editors do: on a blank's own record
// when it has one, else on the program-wide one.
class EditorWindow : public TUiWindow {
 public:
  TCompilerSettings* BlankRecord = nullptr;
  int Answers = 0, Confirmed = 0;
  EditorWindow() : TUiWindow(nullptr, "editor") {}
  bool Dispatch(TUiMessage& m) override {
    if (m.Route != CommandRoute(kCmCompilerOptions)) return TUiWindow::Dispatch(m);
    bool ok = BlankRecord ? ShowCompilerOptions(this, *BlankRecord) : ShowProgramCompilerOptions(this);
    ++Answers;
    Confirmed += ok;
    return true;
  }
};

TUiChoiceGroup* BoxesOf(TUiDialog* d) {
  TUiChoiceGroup* group = nullptr;
  d->ForEachChild([&](TUiObject* c) {
    if (!group) group = dynamic_cast<TUiChoiceGroup*>(c);
  });
  return group;
}

std::string Text(HWND w) {
  char text[256] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

class CompilerOptionsDialogTest : public testing::Test {
 protected:
  TCompilerSettings saved;
  EditorWindow* editor = nullptr;

  void SetUp() override {
    BindLangLibrary();
    saved = GetCompilerSettings();
    editor = new EditorWindow;
    ASSERT_TRUE(editor->CreateHandle());
  }
  void TearDown() override {
    TUiObject::Free(editor);
    SetCompilerSettings(saved);
  }

  // Sends the command; the dialog shows the boxes ticked as shownBoxes
  // expects, then the given boxes are toggled by Space and the last key ends it.
  void Run(uint16_t shownBoxes, const std::vector<int>& toggles, WORD lastKey, const char* shot = nullptr) {
    TModalRecorder script;
    int shown = 0;
    script.onShow = [&](const TModalRequest& r) {
      auto* d = dynamic_cast<TUiDialog*>(static_cast<TUiObject*>(r.dialog));
      if (!d) return;
      ++shown;
      ASSERT_TRUE(d->OpenForScript());
      SetForegroundWindow(d->Window);
      ASSERT_TRUE(PumpUntil([&] { return GetFocus() != nullptr; }));
      TUiChoiceGroup* boxes = BoxesOf(d);
      ASSERT_TRUE(boxes);
      EXPECT_EQ(boxes->GetData(), shownBoxes);
      if (shot) {
        ShowWindow(d->Window, SW_SHOW);
        RedrawWindow(d->Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpUntil([] { return false; }, 300);
        SaveWindowShot(shot, d->Window);
      }
      for (int i : toggles) {
        SetFocus(boxes->ItemWindow(i));
        uint16_t before = boxes->GetData();
        Press(VK_SPACE);
        EXPECT_TRUE(PumpUntil([&] { return boxes->GetData() == uint16_t(before ^ (1u << i)); })) << i;
      }
      Press(lastKey);
      EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
    };
    PostMessageA(editor->Window, WM_COMMAND, kCmCompilerOptions, 0);
    int answers = editor->Answers;
    ASSERT_TRUE(PumpUntil([&] { return editor->Answers > answers; }));
    EXPECT_EQ(shown, 1);
  }
};

TEST_F(CompilerOptionsDialogTest, TheBoxesSetTheirBitsAndKeepTheRest) {
  struct {
    const char* what;
    uint16_t options;
    uint16_t shownBoxes;
    std::vector<int> toggles;
    uint16_t after;
  } cases[] = {
      // The debug box clears names and positions together; bits 5-15 stay.
      {"debug off", 0xFFE7, 0x3, {0}, 0xFFE4},
      // Positions alone are debug information: ticked, and OK makes both bits.
      {"positions alone", 0x0002, 0x1, {}, 0x0003},
      {"names alone, debug off", 0x8001, 0x1, {0}, 0x8000},
      {"every box on", 0x0000, 0x0, {0, 1, 2, 3}, 0x001F},
      {"warnings and input fields off", 0x001C, 0xE, {1, 3}, 0x0008},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetCompilerSettings({c.options, 2048, 4096});
    Run(c.shownBoxes, c.toggles, VK_RETURN, c.options == 0xFFE7 ? "compiler-options" : nullptr);
    TCompilerSettings after = GetCompilerSettings();
    EXPECT_EQ(after.Options, c.after);
    EXPECT_EQ(after.BufferSize, 2048);
    EXPECT_EQ(after.SegmentSize, 4096);
  }
  EXPECT_EQ(editor->Confirmed, 5);
}

TEST_F(CompilerOptionsDialogTest, CancelChangesNothing) {
  SetCompilerSettings({0x4007, 1024, 8192});
  Run(0x3, {0, 1, 3}, VK_ESCAPE);
  EXPECT_EQ(GetCompilerSettings().Options, 0x4007);
  EXPECT_EQ(editor->Confirmed, 0);
}

// A blank keeps a record of its own: the dialog changes that copy only.
TEST_F(CompilerOptionsDialogTest, ABlanksOwnRecordLeavesTheProgramWideOneAlone) {
  SetCompilerSettings({0x0007, 1024, 8192});
  TCompilerSettings blank{0x0104, 512, 600};
  editor->BlankRecord = &blank;
  Run(0x2, {2}, VK_RETURN);
  EXPECT_EQ(blank.Options, 0x010C);
  EXPECT_EQ(blank.BufferSize, 512);
  EXPECT_EQ(GetCompilerSettings().Options, 0x0007);
  EXPECT_EQ(editor->Confirmed, 1);
}

// What the user reads: the title, the frame's title and the four boxes whole.
TEST_F(CompilerOptionsDialogTest, ItShowsItsTextsWhole) {
  TModalRecorder script;
  std::vector<std::string> boxTexts;
  std::string title, frame;
  bool fits = true;
  script.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TUiDialog*>(static_cast<TUiObject*>(r.dialog));
    if (!d || !d->OpenForScript()) return;
    title = Text(d->Window);
    TUiChoiceGroup* boxes = BoxesOf(d);
    if (!boxes) return;
    frame = Text(boxes->Window);
    RECT dialogRect;
    GetClientRect(d->Window, &dialogRect);
    for (int i = 0; i < boxes->Count; ++i) {
      HWND box = boxes->ItemWindow(i);
      std::string text = Text(box);
      boxTexts.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
      RECT rect;
      GetWindowRect(box, &rect);
      MapWindowPoints(nullptr, d->Window, reinterpret_cast<POINT*>(&rect), 2);
      // The text in the box's own font, after the box square.
      HDC dc = GetDC(box);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0)));
      RECT need{};
      DrawTextA(dc, boxTexts.back().c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
      SelectObject(dc, old);
      ReleaseDC(box, dc);
      bool whole = rect.right - rect.left >= need.right + GetSystemMetrics(SM_CXMENUCHECK) &&
                   rect.right <= dialogRect.right;
      if (!whole)
        ADD_FAILURE() << i << ": box " << rect.left << ".." << rect.right << " text " << need.right << " dialog "
                      << dialogRect.right;
      fits = fits && whole;
    }
    EXPECT_EQ(d->HelpContext, 4001);
    d->EndModal(IDCANCEL);
  };
  PostMessageA(editor->Window, WM_COMMAND, kCmCompilerOptions, 0);
  ASSERT_TRUE(PumpUntil([&] { return editor->Answers > 0; }));
  EXPECT_EQ(trw::AnsiToUtf8(title), "Настройка компилятора");
  EXPECT_EQ(trw::AnsiToUtf8(frame), "Опции");
  std::vector<std::string> expected;
  for (uint16_t id : {22177, 22178, 22179, 22231}) expected.push_back(trw::UiText(id));
  EXPECT_EQ(boxTexts, expected);
  EXPECT_TRUE(fits);
}

}  // namespace
