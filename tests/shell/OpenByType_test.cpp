// Opening files by type and at a location on the main frame: the blank
// locations, a text opened at a line, missing files, a name without an
// extension, and the source-text editor remembering its text and code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "MainFrameFixture.h"
#include "ModalScript.h"
#include "accounting/ConfigFile.h"
#include "core/FileUtils.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/SourceTextEditor.h"
#include "shell/OpenByType.h"

using namespace frametest;

namespace {
// Blank files are checked by the request made for them: hooks record their arguments here and open
// nothing. Text files go through the real main frame, and the tests look at its MDI children and
// at the caret, text and code page of the source editor found there. The fixture gives each test a
// new frame, an emptied record and a temporary current folder.
struct Opened {
  std::string how, file, name;
  int32_t column = 0, line = 0;
};
// Outlives a single test, so SetUp empties it before the hooks are installed.
std::vector<Opened> gOpened;

class OpenByTypeTest : public ::testing::Test {
 protected:
  FrameApp app;
  ShellCommands commands;
  THotkeyList hotkeys;
  TMainFrame* frame = nullptr;
  std::string folder, saved;

  void SetUp() override {
    frame = OpenMainFrame(app, &commands, &hotkeys, 700, 500);
    ASSERT_TRUE(frame);
    gOpened.clear();
    TOpenByTypeHooks hooks;
    hooks.OpenBlankEditorAt = [](const std::string& f, int32_t c, int32_t l) {
      gOpened.push_back({"blank", f, "", c, l});
      return true;
    };
    // The search's starting position goes into column and line stays 0, so for "find" records
    // column is not a place in a text.
    hooks.OpenFileAndFind = [](const std::string& f, const std::string& n, int32_t from) {
      gOpened.push_back({"find", f, n, from, 0});
      return true;
    };
    hooks.OpenFileAtPosition = [](const std::string& f, const TEditPos* p) {
      gOpened.push_back({"formula", f, "", p->Column, p->Line});
      return true;
    };
    SetOpenByTypeHooks(hooks);
    // Must be read before the current folder changes below, as TearDown returns to it.
    saved = trw::CurrentFolder();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its path with a backslash, so the name is appended directly. The process
    // id keeps test processes running side by side out of each other's folder.
    folder = std::string(temp) + "obt_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    // Lets tests pass bare names such as "NOTES" or "D.TXT" and have them found here.
    SetCurrentDirectoryA(folder.c_str());
  }
  void TearDown() override {
    // Clears the changed mark while the views still exist, so the closing frame finds no unsaved
    // text.
    for (HWND w : MdiChildren(frame))
      if (auto* v = dynamic_cast<TViewFrame*>(ObjectFromHandle(w)))
        if (auto* e = dynamic_cast<TAntiWord*>(v->View)) e->Modified = 0;
    CloseMainFrame(app);
    SetOpenByTypeHooks(TOpenByTypeHooks());
    // Windows does not remove a folder that is a process's current one, so this comes before
    // RemoveDirectoryA.
    SetCurrentDirectoryA(saved.c_str());
    // RemoveDirectoryA needs an empty folder: a test that writes a file under a new name must add
    // it here. Names a test did not write just fail to delete.
    for (const char* n : {"T.TXT", "NOTES", "D.TXT"}) DeleteFileA((folder + "\\" + n).c_str());
    RemoveDirectoryA(folder.c_str());
  }
  // Binary mode keeps the bytes as given, with no line-end translation. The temporary stream
  // closes at the end of the statement, so the file is complete on return.
  void Write(const char* name, const std::string& bytes) {
    std::ofstream(folder + "\\" + name, std::ios::binary) << bytes;
  }
  // Gives the first source editor among the frame's MDI children, or null when there is none. The
  // pointer is good only while that window lives, so look it up again after a close.
  TSourceEditView* OpenEditor() {
    for (HWND w : MdiChildren(frame))
      if (auto* f = dynamic_cast<TSourceEditFrame*>(ObjectFromHandle(w)))
        return dynamic_cast<TSourceEditView*>(f->View);
    return nullptr;
  }
};
}  // namespace

TEST_F(OpenByTypeTest, BlankLocationsParseIntoTheirKinds) {
  struct Case {
    std::string text;
    int kind;
    int32_t line;
    std::string name;
  };
  const Case cases[] = {
      {"текст бланка: 12"_ru, kLocText, 12, ""},
      {" графа : Сумма "_ru, kLocField, 0, "Сумма"_ru},
      {"формульный раздел:3"_ru, kLocFormula, 3, ""},
      {"заголовок бланка"_ru, kLocHeader, 0, ""},
      {"связанные файлы"_ru, kLocLinkedFiles, 0, ""},
      {"текст бланка: 1: 2"_ru, kLocNone, 0, ""},
      {"текст бланка: x"_ru, kLocNone, 0, ""},
      {"заголовок бланка: 1"_ru, kLocNone, 0, ""},
      {"графы"_ru, kLocNone, 0, ""},
  };
  for (const Case& c : cases) {
    // Starting values that no case expects: the parser has to set both outputs, even when it
    // returns kLocNone.
    int32_t line = -1;
    std::string name = "?";
    EXPECT_EQ(ParseBlankLocation(c.text, line, name), c.kind) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
  }
}

TEST_F(OpenByTypeTest, ABlanksResultOpensItsEditorOrFormulaSectionAndOddPlacesOpenNothing) {
  OpenFileAtLocation("A.BLW", "текст бланка: 12"_ru);
  OpenFileAtLocation("A.BLW", "графа: ПОЛЕ"_ru);
  OpenFileAtLocation("A.BLW", "формульный раздел: 5"_ru);
  OpenFileAtLocation("A.BLW", "заголовок бланка"_ru);
  OpenFileAtLocation("A.BLW", "текст бланка: 1: 2"_ru);
  // Five calls leave three records: the header location and the one with a second colon reach no
  // hook.
  ASSERT_EQ(gOpened.size(), 3u);
  EXPECT_EQ(gOpened[0].how, "blank");
  EXPECT_EQ(gOpened[0].column, 1);
  EXPECT_EQ(gOpened[0].line, 12);
  EXPECT_EQ(gOpened[1].how, "find");
  EXPECT_EQ(gOpened[1].name, "ПОЛЕ"_ru);
  EXPECT_EQ(gOpened[1].column, 1);
  EXPECT_EQ(gOpened[2].how, "formula");
  EXPECT_EQ(gOpened[2].line, 5);
}

TEST_F(OpenByTypeTest, ATextResultOpensAtItsLineAndANonNumberOpensNothing) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + "\r\n";
  Write("T.TXT", text);
  TModalRecorder modal;
  // Tried before the valid line, while no editor is open, so a null OpenEditor proves that nothing
  // opened.
  OpenFileAtLocation(folder + "\\T.TXT", "x7");
  Pump();
  EXPECT_EQ(OpenEditor(), nullptr);
  OpenFileAtLocation(folder + "\\T.TXT", "7");
  Pump();
  TSourceEditView* v = OpenEditor();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->CaretLine, 7);
  EXPECT_TRUE(v->Windows);
  EXPECT_EQ(GetWindowTextLengthA(v->Parent->Window) > 0, true);
  // The same file again: the open window comes forward, no second one.
  OpenFileAtLocation(folder + "\\T.TXT", "3");
  Pump();
  EXPECT_EQ(MdiChildren(frame).size(), 1u);
  EXPECT_EQ(v->CaretLine, 3);
  EXPECT_TRUE(modal.Shown().empty());
}

TEST_F(OpenByTypeTest, MissingFilesAreNamedAsTheCallerPassedThem) {
  TModalRecorder modal;
  EXPECT_FALSE(OpenFileByTypeAt("none.top", kModeNotStated, nullptr));
  EXPECT_FALSE(OpenFileByTypeAt("none.txt", kModeNotStated, nullptr));
  ASSERT_EQ(modal.Shown().size(), 2u);
  EXPECT_EQ(modal.Shown()[0].text, "Не найден файл: \"none.top\"."_ru);
  EXPECT_EQ(modal.Shown()[1].text, "Не найден файл: \"none.txt\"."_ru);
  EXPECT_TRUE(MdiChildren(frame).empty());
}

TEST_F(OpenByTypeTest, ANameWithoutExtensionThatIsNoLibraryOpensAsASourceText) {
  Write("NOTES", "plain");
  TModalRecorder modal;
  EXPECT_TRUE(OpenFileByTypeAt("NOTES", kModeNotStated, nullptr));
  Pump();
  TSourceEditView* v = OpenEditor();
  ASSERT_TRUE(v);
  EXPECT_EQ(std::string(v->Lines->Line(1)->Text), "plain");
  // Compares only the caption's length with the interface text, so a caption with a file name
  // added would fail.
  EXPECT_EQ(GetWindowTextLengthA(v->Parent->Window), int(trw::UiText(14618).size()));
}

TEST_F(OpenByTypeTest, TheNextEditorOpensTheLastTextInTheCodePageItWasClosedIn) {
  // "Привет" in code page 866; read as 1251 the same six bytes give other letters, so the text
  // check at the end proves the conversion.
  Write("D.TXT", "\x8F\xE0\xA8\xA2\xA5\xE2");  // 866
  // The setting outlives a test, so it is set at the start and put back at the end.
  SetSourceTextsInDos(false);
  ConfigSettings.LastTextFile = "D.TXT";
  TModalRecorder modal;
  ASSERT_TRUE(ReopenLastSourceText());
  Pump();
  TSourceEditView* v = OpenEditor();
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->Windows);
  // Changes only the flag, not the loaded text. Closing passes it on: SourceTextsInDos turns true
  // and the next editor opens with Windows at 0.
  v->Windows = 0;  // as after opening it again in the DOS code page
  SendMessageA(v->Parent->Window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_TRUE(SourceTextsInDos());
  EXPECT_EQ(ConfigSettings.LastTextFile, "D.TXT");
  ASSERT_TRUE(ReopenLastSourceText());
  Pump();
  v = OpenEditor();
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->Windows);
  EXPECT_EQ(std::string(v->Lines->Line(1)->Text), "Привет"_ru);
  SetSourceTextsInDos(false);
}

TEST_F(OpenByTypeTest, WithoutALastTextTheEditorAsksAndOpensTheChosenFile) {
  Write("D.TXT", "\x8F\xE0\xA8\xA2\xA5\xE2");
  ConfigSettings.LastTextFile.clear();
  TModalRecorder modal({IDOK});
  std::string chosen = folder + "\\D.TXT";
  // Plays the user in the file dialog: fills in the path within the caller's buffer size and picks
  // the second filter, with which the file opens as DOS text. Requests of other kinds are left
  // alone.
  modal.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::FileDialog) return;
    auto* ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    lstrcpynA(ofn->lpstrFile, chosen.c_str(), int(ofn->nMaxFile));
    ofn->nFilterIndex = 2;
  };
  ASSERT_TRUE(ReopenLastSourceText());
  Pump();
  TSourceEditView* v = OpenEditor();
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->Windows);
  EXPECT_EQ(std::string(v->Lines->Line(1)->Text), "Привет"_ru);
}
