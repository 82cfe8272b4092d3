// The blank editor window over a blank file: it shows the page, stores it
// whole beside the file with the old one kept as ".bak", leaves the file as it
// was when the store cannot be made, opens a file another window writes
// read-only with the notice, refuses a blank of a later program, and pans
// with the middle button.
#include <gtest/gtest.h>

#include "BlankFixtureFiles.h"
#include "EditorFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "core/EnvLib.h"
#include "core/UiText.h"

namespace {

class BlankEditorWindow : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir, file;
  void SetUp() override {
    BindLangLibrary();
    dir = trwtest::FreshTempFolder("trwblankedit" + trwtest::Pid());
    file = dir + "\\ACT.BLW";
    ASSERT_TRUE(blankfiles::WriteBlank(file, "Акт сверки"_ru, {"Первая строка"_ru, "second line"}));
  }
  void TearDown() override { trwtest::RemoveTree(dir); }
  TBlankEditorFrame* Open(const std::string& name) {
    bool refused = false;
    return static_cast<TBlankEditorFrame*>(app.CreateChecked(TBlankEditorFrame::Construct(nullptr, name), refused));
  }
  static std::string Line(TBlankEditor* e, int32_t n) {
    TCStrObj* t = e->Lines->Line(n);
    return t ? std::string(t->Text, size_t(t->Length)) : "<none>";
  }
};

TEST_F(BlankEditorWindow, ShowsTheBlankAndStoresItWholeWithABackup) {
  TModalRecorder boxes;
  TBlankEditorFrame* frame = Open(file);
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->LoadState, kBlankLoaded);
  EXPECT_FALSE(e->ReadOnly);
  EXPECT_EQ(Line(e, 1), "Первая строка"_ru);
  char caption[256] = "";
  GetWindowTextA(frame->Window, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), trw::UiText(10012) + "Акт сверки"_ru);
  EXPECT_TRUE(boxes.Shown().empty());

  std::string before = blankfiles::Bytes(file);
  e->GotoPos(1, 2, 0, false);
  e->TypeChar('X');
  EXPECT_TRUE(e->Modified);
  ASSERT_TRUE(e->Save(false));
  EXPECT_FALSE(e->Modified);
  EXPECT_EQ(blankfiles::Bytes(dir + "\\ACT.BAK"), before);
  EXPECT_FALSE(e->ReadOnly);  // the file is the window's again

  // Read back in a second window once the first is closed.
  TUiObject::Free(frame);
  frame = Open(file);
  ASSERT_TRUE(frame);
  EXPECT_EQ(Line(frame->Editor(), 2), "Xsecond line");
  EXPECT_EQ(frame->Editor()->Header->GetFormatVersion(), kBlankFormatVersion);
  TUiObject::Free(frame);
}

TEST_F(BlankEditorWindow, ASecondWindowReadsOnlyAndNeverWrites) {
  TModalRecorder boxes;
  TBlankEditorFrame* writer = Open(file);
  ASSERT_TRUE(writer);
  TBlankEditorFrame* reader = Open(file);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->Editor()->ReadOnly);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, trw::UiText(10150) + file + trw::UiText(10151));
  std::string before = blankfiles::Bytes(file);
  EXPECT_FALSE(reader->Editor()->Save(true));
  EXPECT_EQ(blankfiles::Bytes(file), before);

  // The writer stores while the reader holds the file.
  writer->Editor()->TypeChar('Y');
  EXPECT_TRUE(writer->Editor()->Save(false));
  EXPECT_NE(blankfiles::Bytes(file), before);
  TUiObject::Free(reader);
  TUiObject::Free(writer);
}

TEST_F(BlankEditorWindow, AStoreThatCannotBeMadeLeavesTheFile) {
  TModalRecorder boxes;
  TBlankEditorFrame* frame = Open(file);
  ASSERT_TRUE(frame);
  std::string before = blankfiles::Bytes(file);
  // A folder in the way of the backup makes the store fail.
  ASSERT_TRUE(CreateDirectoryA((dir + "\\ACT.BAK").c_str(), nullptr));
  frame->Editor()->TypeChar('Z');
  EXPECT_TRUE(frame->Editor()->Modified);
  EXPECT_FALSE(frame->Editor()->ReadOnly);
  EXPECT_FALSE(frame->Editor()->Save(false));
  EXPECT_EQ(blankfiles::Bytes(file), before);
  EXPECT_TRUE(frame->Editor()->Modified);
  EXPECT_FALSE(boxes.Shown().empty());
  TUiObject::Free(frame);
}

TEST_F(BlankEditorWindow, UnreadableBlanksOpenNoWindow) {
  struct TCase {
    const char* name;
    uint16_t version;
    std::string message;
  } cases[] = {{"LATER.BLW", 150, trw::UiText(10148)}, {"MISSING.BLW", 0, "Критическая ошибка загрузки."_ru}};
  for (const TCase& c : cases) {
    TModalRecorder boxes;
    if (c.version) ASSERT_TRUE(blankfiles::WriteBlank(dir + "\\" + c.name, "Поздний"_ru, {"x"}, c.version));
    EXPECT_FALSE(Open(dir + "\\" + c.name)) << c.name;
    ASSERT_FALSE(boxes.Shown().empty()) << c.name;
    EXPECT_EQ(boxes.Last().text, c.message) << c.name;
  }
}

// A middle click opens the environment library's pan window over the page and
// a second one ends it; a drag scrolls the page towards the pointer and ends
// when the button is let go, and the editor forgets the ended window. Taking
// the focus forgets it too.
TEST_F(BlankEditorWindow, MiddleButtonPansThePageAndForgetsTheEndedPanWindow) {
  ASSERT_TRUE(LoadEnvLibrary());
  std::vector<std::string> lines;
  for (int i = 1; i <= 200; ++i) lines.push_back("line " + std::to_string(i));
  ASSERT_TRUE(blankfiles::WriteBlank(dir + "\\LONG.BLW", "Длинный"_ru, lines));
  TModalRecorder boxes;
  TBlankEditorFrame* frame = Open(dir + "\\LONG.BLW");
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  auto middleClick = [&] { SendMessageA(e->Window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(40, 30)); };

  middleClick();
  HWND pan = e->PanWindow;
  ASSERT_TRUE(pan && IsWindow(pan));
  EXPECT_EQ(GetParent(pan), e->Window);
  middleClick();
  EXPECT_EQ(e->PanWindow, nullptr);
  EXPECT_FALSE(IsWindow(pan));

  middleClick();
  pan = e->PanWindow;
  ASSERT_TRUE(pan);
  POINT below{40, 130};  // a hundred pixels under the click, straight down
  MapWindowPoints(e->Window, pan, &below, 1);
  SendMessageA(pan, WM_MOUSEMOVE, MK_MBUTTON, MAKELPARAM(below.x, below.y));
  SendMessageA(pan, WM_TIMER, 1, 0);
  EXPECT_GT(e->Scroller->YPos, 0);
  EXPECT_EQ(e->Scroller->XPos, 0);
  SendMessageA(pan, WM_MBUTTONUP, 0, MAKELPARAM(below.x, below.y));
  EXPECT_FALSE(IsWindow(pan));
  EXPECT_EQ(e->PanWindow, nullptr);

  middleClick();
  pan = e->PanWindow;
  ASSERT_TRUE(pan);
  SendMessageA(e->Window, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(e->PanWindow, nullptr);
  DestroyWindow(pan);
  EXPECT_TRUE(boxes.Shown().empty());
  TUiObject::Free(frame);
}

}  // namespace
