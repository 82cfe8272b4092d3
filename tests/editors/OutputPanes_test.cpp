// The program's output panes over the pane library: where a pane goes on the
// screen, its place in TRW.INI ("Coords") and the environment's state in
// "trpane.cfg" across a restart, a library lacking an entry left unused, the
// debug pane's levels, and the word that find in files offers.
#include "winframe/OutputPanes.h"

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestFolders.h"
#include "core/EnvLib.h"
#include "core/IniFile.h"
#include "core/Text1251.h"
#include "editors/FindInFiles.h"

namespace {

// A scratch folder serves each fixture test as current directory and as home of TRW.INI, so what
// one round of create, save and destroy leaves behind can be read by the next. Results are checked
// from outside, through window rectangles, INI text, the start of the state file and the rows of
// the list control. The INI path is a global because the name hook captures nothing. The rectangle
// and word functions need no panes and are tested from tables without the fixture.
std::string gIni;

class PanesTest : public ::testing::Test {
 protected:
  std::string dir, oldDir;
  void SetUp() override {
    LoadEnvLibrary();
    dir = trwtest::FreshTempFolder("trwpanes");
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    oldDir = cwd;
    SetCurrentDirectoryA(dir.c_str());
    gIni = dir + "\\TRW.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gIni;
      return true;
    };
    SetAppIniNames(names);
  }
  // The panes go first, while the INI hook and the folder still exist. The old directory is
  // restored before RemoveTree because Windows will not remove a process's current directory.
  void TearDown() override {
    OutputPanesDestroy();
    SetAppIniNames(TAppIniNames());
    SetCurrentDirectoryA(oldDir.c_str());
    trwtest::RemoveTree(dir);
  }
};

HWND WindowOf(TPaneOutput* pane) {
  intptr_t wnd = 0;
  return pane && pane->GetProp(ffcOutWindow, wnd) ? reinterpret_cast<HWND>(wnd) : nullptr;
}

RECT Rect(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  return r;
}

// Rectangles are compared inside EXPECT_TRUE because EXPECT_EQ would look for this operator in the
// global namespace, where RECT lives, and miss it in the unnamed one.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PaneFit, MovedIntoTheArea) {
  const RECT area{0, 0, 1000, 700};
  struct {
    const char* name;
    RECT in, out;
  } cases[] = {
      {"inside stays", {10, 20, 310, 120}, {10, 20, 310, 120}},
      {"beyond the right edge: moved left just enough", {900, 20, 1200, 120}, {700, 20, 1000, 120}},
      {"above and left: moved down and right", {-50, -30, 250, 70}, {0, 0, 300, 100}},
      {"below the bottom", {10, 650, 310, 750}, {10, 600, 310, 700}},
      {"wider than the area: hangs over the right", {-100, 10, 1300, 110}, {0, 10, 1400, 110}},
  };
  // The size is kept: 900..1200 passes the edge at 1000 by 200 and becomes 700..1000. A width of
  // 1400 cannot fit, so the left edge wins and lands on 0.
  for (const auto& c : cases) EXPECT_TRUE(FitRectInto(c.in, area) == c.out) << c.name;
}

TEST_F(PanesTest, CoordsReadAsLeftTopWidthHeight) {
  struct {
    const char* value;
    bool read;
    RECT rect;
  } cases[] = {
      {"10,20,300,100", true, {10, 20, 310, 120}},
      {"0x10,20,300,100", true, {16, 20, 316, 120}},  // "%i" reads the number forms
      {"10,20,300", false, {}},
      {"left,20,300,100", false, {}},
  };
  for (const auto& c : cases) {
    SysIniWriteString("FileFindOutput", "Coords", c.value);
    RECT r{};
    EXPECT_EQ(ReadPaneCoords("FileFindOutput", r), c.read) << c.value;
    // A refused value promises nothing about the rectangle, so it is compared only after a
    // successful read.
    if (c.read) EXPECT_TRUE(r == c.rect) << c.value;
  }
  RECT r{};
  EXPECT_FALSE(ReadPaneCoords("DebugOutput", r));
}

// A place moved by the user is written at shutdown and taken at the next start;
// malformed places give the default rectangles.
TEST_F(PanesTest, PlacesAndStateSurviveARestart) {
  SysIniWriteString("FileFindOutput", "Coords", "10,20,300,100");
  SysIniWriteString("DebugOutput", "Coords", "garbage");
  OutputPanesCreate();
  ASSERT_TRUE(OutputPanesAvailable());
  ASSERT_NE(PaneEnvironment(), nullptr);
  HWND find = WindowOf(GetFindResultsPane()), debug = WindowOf(GetDebugMessagesPane());
  ASSERT_TRUE(find && debug);
  EXPECT_TRUE(Rect(find) == (RECT{10, 20, 310, 120}));
  EXPECT_TRUE(Rect(debug) == (RECT{100, 100, 700, 300}));
  // Without a main window taking input find in files is not offered.
  EXPECT_FALSE(IsOutputPaneReady());
  MoveWindow(find, 0, 0, 640, 200, FALSE);
  OutputPanesSave();
  OutputPanesDestroy();
  EXPECT_FALSE(OutputPanesAvailable());
  EXPECT_EQ(SysIniReadString("FileFindOutput", "Coords", ""), "0,0,640,200");
  // The malformed value has been replaced by the default place. Edges 100..700 and 100..300 are
  // written as sizes 600 and 200; the other pane starts at 0, where edges and sizes look the same.
  EXPECT_EQ(SysIniReadString("DebugOutput", "Coords", ""), "100,100,600,200");
  std::ifstream cfg(dir + "\\trpane.cfg", std::ios::binary);
  std::string state((std::istreambuf_iterator<char>(cfg)), {});
  EXPECT_EQ(state.substr(0, 4), "FFC1");

  OutputPanesCreate();
  EXPECT_TRUE(Rect(WindowOf(GetFindResultsPane())) == (RECT{0, 0, 640, 200}));
}

TEST_F(PanesTest, ALibraryLackingAnEntryIsNotUsed) {
  TPaneLibrary* partial = TPaneLibrary::Create("trpane3_partial.dll");
  EXPECT_EQ(partial, nullptr);
  EXPECT_EQ(GetModuleHandleA("trpane3_partial.dll"), nullptr);  // freed again
  TPaneLibrary* missing = TPaneLibrary::Create("no_such_pane_library.dll");
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(GetFindResultsPane(), nullptr);
  EXPECT_EQ(GetDebugMessagesPane(), nullptr);
  EXPECT_FALSE(IsOutputPaneReady());
  EXPECT_FALSE(FindInFiles(nullptr, "x"));
}

TEST_F(PanesTest, DebugMessagesKeepTheirLevel) {
  OutputPanesCreate();
  DebugPaneMessage("?вопрос"_ru);
  DebugPaneMessage("plain");
  DebugPaneText("!kept");
  HWND list = FindWindowExW(WindowOf(GetDebugMessagesPane()), nullptr, L"SysListView32", nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  wchar_t text[64] = {};
  LVITEMW item{};
  item.pszText = text;
  item.cchTextMax = 64;
  // The row comes from wParam, so one item and buffer serve both reads. The question mark was
  // taken as the level and dropped, while DebugPaneText keeps its exclamation mark.
  SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, L"вопрос");
  SendMessageW(list, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, L"!kept");
}

TEST(FindWord, TheIdentifierAtTheCaret) {
  const std::string line = "  X = Удв(Сумма_1) + 2"_ru;
  struct {
    int column;
    const char* word;
  } cases[] = {{6, "Удв"_ru}, {8, "Удв"_ru}, {9, "Удв"_ru}, {12, "Сумма_1"_ru}, {0, ""}, {19, ""}, {-1, ""}, {99, ""}};
  // The first word fills columns 6 to 8, and column 9, the bracket right after it, still counts.
  // Column 19 is a plus sign after a space and gives nothing.
  for (const auto& c : cases) EXPECT_EQ(WordAtPos(line, c.column), c.word) << c.column;
}

}  // namespace
