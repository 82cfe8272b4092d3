// The blank editor window over a blank file: it shows the page, stores it
// whole beside the file with the old one kept as ".bak", leaves the file as it
// was when the store cannot be made, opens a file another window writes
// read-only with the notice, and refuses a blank of a later program.
#include <gtest/gtest.h>

#include "BlankFixtureFiles.h"
#include "EditorFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "blankwin/blankedit/BlankEditor.h"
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

}  // namespace
