// The command line's start-up actions on the main frame, the blank
// language's service commands, the main window's stored placement and the
// frame's notice that the fonts changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../TestFolders.h"
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "MainFrameFixture.h"
#include "shell/CommandIds.h"
#include "shell/DocWindows.h"
#include "shell/MainWinPlacement.h"
#include "shell/StartupActions.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiToolbar.h"

namespace {

using namespace frametest;

std::vector<TCompileRequest> gCompiles;
std::vector<TBlankAction> gBlanks;
std::vector<std::string> gLinks;
void RecordCompile(const TCompileRequest& r) { gCompiles.push_back(r); }
void RecordBlank(const TBlankAction& a) { gBlanks.push_back(a); }
LRESULT RecordLink(const std::string& link) {
  gLinks.push_back(link);
  return 1;
}

std::string Full(const std::string& path) {
  char buffer[MAX_PATH];
  return GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr) ? buffer : path;
}

TEST(ServiceCommands, NamesRequestsAndBlankActions) {
  std::string top = Full(JoinDirFile(GetTopDir(), "ops.top"));
  struct Case {
    const char* text;
    TCompileKind kind;
    std::string path, options;
  } cases[] = {
      {"_COMPILE_TOP_:ops.top", TCompileKind::Top, top, ""},
      {"_COMPILE_TOP_", TCompileKind::Top, "", ""},
      {"_COMPILE_TOP_:C:\\ops\\a.top", TCompileKind::Top, "C:\\ops\\a.top", ""},
      {"_COMPILE_BLANKS_:{names}:akt*.blw", TCompileKind::Blanks, "akt*.blw", "names"},
      {"_COMPILE_SOURCES_:main.src", TCompileKind::Sources, "main.src", ""},
      {"_SYNC_LIBS_:C:\\lib\\fin.trl", TCompileKind::SyncLibs, "C:\\lib\\fin.trl", ""},
      {"_CREATE_KCL_", TCompileKind::CreateKcl, "", ""},
      // The name only has to begin the text; a path needs the ":".
      {"_COMPILE_BLANKS_NOW", TCompileKind::Blanks, "", ""},
      {"_compile_top_", TCompileKind::None, "", ""},
      {"COMPILE", TCompileKind::None, "", ""},
      {"_BLW_:EDIT=invoice", TCompileKind::None, "", ""},
  };
  for (const Case& c : cases) {
    TServiceCommand s = ParseServiceCommand(c.text);
    EXPECT_EQ(s.Compile.Kind, c.kind) << c.text;
    EXPECT_EQ(s.Compile.Path, c.path) << c.text;
    EXPECT_EQ(s.Compile.Options, c.options) << c.text;
    EXPECT_EQ(s.Compile.Flags, 283u) << c.text;
  }
  TServiceCommand blank = ParseServiceCommand("_BLW_:IMPORT=(C:\\in.xml):C:\\out.blw");
  ASSERT_TRUE(blank.Blank);
  EXPECT_EQ(blank.BlankAction.Action, kBlwImport);
  EXPECT_EQ(blank.BlankAction.File, "C:\\in.xml");
  EXPECT_EQ(blank.BlankAction.SecondFile, "C:\\out.blw");
  EXPECT_FALSE(ParseServiceCommand("_BLW_:PRINT=invoice").Blank);
  EXPECT_FALSE(ParseServiceCommand("_BLW_EDIT=invoice").Blank);
}

TEST(ServiceCommands, RunThroughTheInstalledRunnersOnly) {
  // Without the compiler and the blanks in the program nothing runs.
  EXPECT_TRUE(HandleServiceCommand("_COMPILE_TOP_"));
  EXPECT_FALSE(HandleServiceCommand("_NOTHING_"));
  SetCompileRunner(RecordCompile);
  SetBlankActionRunner(RecordBlank);
  gCompiles.clear();
  gBlanks.clear();
  EXPECT_TRUE(HandleServiceCommand("_COMPILE_SOURCES_:a.src"));
  EXPECT_TRUE(HandleServiceCommand("_BLW_:OPEN=invoice"));
  EXPECT_FALSE(HandleServiceCommand("_BLW_:OPEN="));
  SetCompileRunner(nullptr);
  SetBlankActionRunner(nullptr);
  ASSERT_EQ(gCompiles.size(), 1u);
  EXPECT_EQ(gCompiles[0].Kind, TCompileKind::Sources);
  ASSERT_EQ(gBlanks.size(), 1u);
  EXPECT_EQ(gBlanks[0].Action, kBlwOpen);
  EXPECT_EQ(gBlanks[0].File, "invoice");
}

TEST(ServiceCommands, CommandLineCompileEntriesByExtension) {
  struct Case {
    const char* entry;
    TCompileKind kind;
  } cases[] = {{"akt.blw", TCompileKind::Blanks}, {"C:\\p\\*.BLW", TCompileKind::Blanks},
               {"main.Src", TCompileKind::Sources}, {"ops.top", TCompileKind::Top},
               {"notes.txt", TCompileKind::None},   {"noext", TCompileKind::None}};
  for (const Case& c : cases) EXPECT_EQ(CompileRequestForFile(c.entry).Kind, c.kind) << c.entry;
  EXPECT_EQ(CompileRequestForFile("ops.top").Path, Full(JoinDirFile(GetTopDir(), "ops.top")));
}

class Plain : public TCommandWindow {
 public:
  explicit Plain(TUiObject* client) : TCommandWindow(client, "plain") { Style |= WS_VISIBLE; }
};

class StartupActionsTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = CmdOptions;
    frame = OpenMainFrame(app, &commands, &hotkeys, 800, 600);
    ASSERT_TRUE(frame);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(OpenMdiChild(new Plain(frame->Client)));
    Pump(1);
  }
  void TearDown() override {
    CmdOptions = saved;
    CloseMainFrame(app);
  }
  std::vector<RECT> Rects() {
    std::vector<RECT> r;
    for (HWND w : MdiChildren(frame)) {
      RECT rc;
      GetWindowRect(w, &rc);
      r.push_back(rc);
    }
    return r;
  }
  TCmdOptions saved;
  FrameApp app;
  ShellCommands commands;
  THotkeyList hotkeys;
  TMainFrame* frame = nullptr;
};

TEST_F(StartupActionsTest, WindowLettersTileCascadeAndZoom) {
  // Only the first of V, H and C counts: V and H set the windows side by side.
  struct Case {
    uint16_t flags;
    bool sideBySide;
  } cases[] = {{kWinTileVertical | kWinTileHorizontal, true}, {kWinTileHorizontal | kWinCascade, false}};
  for (const Case& c : cases) {
    CmdOptions = TCmdOptions{};
    CmdOptions.WinFlags = c.flags;
    RunStartupActions();
    Pump(2);
    std::vector<RECT> r = Rects();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].top == r[1].top, c.sideBySide) << c.flags;
    EXPECT_EQ(r[0].left == r[1].left, !c.sideBySide) << c.flags;
  }
  CmdOptions.WinFlags = kWinCascade | kWinZoomChild;
  RunStartupActions();
  Pump(2);
  BOOL maximized = FALSE;
  HWND active = reinterpret_cast<HWND>(SendMessageA(frame->Client->Window, WM_MDIGETACTIVE, 0, LPARAM(&maximized)));
  EXPECT_TRUE(active);
  EXPECT_TRUE(maximized);
}

TEST_F(StartupActionsTest, GuideLinkBlankAndCompileEntriesAndQuit) {
  SetGuideLinkRunner(RecordLink);
  SetCompileRunner(RecordCompile);
  SetBlankActionRunner(RecordBlank);
  gLinks.clear();
  gCompiles.clear();
  gBlanks.clear();
  CmdOptions = TCmdOptions{};
  CmdOptions.GuideLink = {true, "blank(akt.blw)"};
  CmdOptions.CompileRequests = {"a.blw", "", "b.txt", "c.src"};
  CmdOptions.BlankActions = {{kBlwEdit, "invoice", ""}, {0, "none", ""}};
  CmdOptions.Quit = true;
  RunStartupActions();
  SetGuideLinkRunner(nullptr);
  SetCompileRunner(nullptr);
  SetBlankActionRunner(nullptr);
  EXPECT_EQ(gLinks, std::vector<std::string>{"blank(akt.blw)"});
  ASSERT_EQ(gCompiles.size(), 2u);
  EXPECT_EQ(gCompiles[0].Kind, TCompileKind::Blanks);
  EXPECT_EQ(gCompiles[1].Kind, TCompileKind::Sources);
  ASSERT_EQ(gBlanks.size(), 1u);
  EXPECT_EQ(gBlanks[0].File, "invoice");
  // "Q": closed at the loop's next turn, without the exit question and the
  // exit backup, filled blanks saving their changes.
  EXPECT_TRUE(app.CloseRequested);
  EXPECT_EQ(app.GetCloseReason(), 37);
  app.CloseRequested = false;
}

// The frame's toolbar gives its tooltips the hint font anew on notice 45011.
TEST_F(StartupActionsTest, FontNoticeRenewsTheTooltipFont) {
  ASSERT_TRUE(frame->Toolbar && frame->Toolbar->Window);
  HWND tips = reinterpret_cast<HWND>(SendMessageA(frame->Toolbar->Window, TB_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(tips);
  LOGFONTA saved = AppFonts[kFontHints];
  AppFonts[kFontHints].lfHeight = -23;
  frame->HandleNotice(cm::TooltipFont, 0);
  AppFonts[kFontHints] = saved;
  // The tooltip window may keep a copy of the font it is given.
  LOGFONTA shown{}, made{};
  ASSERT_TRUE(GetObjectA(reinterpret_cast<HFONT>(SendMessageA(tips, WM_GETFONT, 0, 0)), sizeof shown, &shown));
  ASSERT_TRUE(GetObjectA(frame->Toolbar->TooltipFont(), sizeof made, &made));
  EXPECT_EQ(shown.lfHeight, made.lfHeight);
  EXPECT_NE(made.lfHeight, saved.lfHeight);
}

//--- the stored placement

std::string gUserIni, gProgramIni;

class PlacementTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = CmdOptions;
    dir = trwtest::FreshTempFolder("trw_placement");
    gUserIni = dir + "\\TRW.INI";
    gProgramIni = dir + "\\TR.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* n) { *n = gUserIni; return true; };
    names.ProgramIniName = [](std::string* n) { *n = gProgramIni; return true; };
    SetAppIniNames(names);
    CmdOptions = TCmdOptions{};
  }
  void TearDown() override {
    SetAppIniNames(TAppIniNames{});
    CmdOptions = saved;
    trwtest::RemoveTree(dir);
  }
  // The frame's creation values after reading the settings.
  TMainFrame* Loaded() {
    TMenuNode* tree = BuildMainMenuItems();
    auto* frame = new TMainFrame(nullptr, tree, "main", nullptr);
    FreeMenuTree(tree);
    return frame;
  }
  void Store(const char* key, const char* value) { IniWriteString(gUserIni, "MainWin", key, value); }
  TCmdOptions saved;
  std::string dir;
};

TEST_F(PlacementTest, StoredRectangleShowStateAndTitle) {
  Store("winX", "-5");
  Store("winY", "40");
  Store("winWid", "600");
  Store("winHeig", "400");
  Store("IsZoomed", "ON");
  Store("TextInToolBar", "ON");
  IniWriteString(gProgramIni, "MainWin", "HeaderTrail", "(копия)");
  TMainFrame* f = Loaded();
  EXPECT_EQ(f->X, 0);  // a negative position counts as 0
  EXPECT_EQ(f->Y, 40);
  EXPECT_EQ(f->W, 600);
  EXPECT_EQ(f->H, 400);
  EXPECT_EQ(f->ShowState, SW_SHOWMAXIMIZED);
  EXPECT_EQ(f->ToolbarStyle, kFrameFlatToolbar | kFrameToolbarTexts);
  EXPECT_EQ(f->Title, "main (копия)");
  TUiObject::Free(f);

  // "W:" M wins over the stored maximised state; a cell wins over the rectangle.
  CmdOptions.WinFlags = kWinMinimized | kWinCell;
  CmdOptions.WinCell = {2, 1, 2, 1};
  f = Loaded();
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int half = (work.right - work.left) / 2;
  EXPECT_EQ(f->X, work.left + half);
  EXPECT_EQ(f->Y, work.top);
  EXPECT_EQ(f->W, half);
  EXPECT_EQ(f->H, work.bottom - work.top);
  EXPECT_EQ(f->ShowState, SW_SHOWMINIMIZED);
  TUiObject::Free(f);
}

TEST_F(PlacementTest, IncompleteOrTooLargeRectangleKeepsTheDefaultPlace) {
  struct Case {
    const char *w, *h;
  } cases[] = {{"600", nullptr}, {"0", "400"}, {"90000", "400"}};
  for (const Case& c : cases) {
    IniEraseSection(gUserIni, "MainWin");
    Store("winX", "10");
    Store("winY", "10");
    if (c.w) Store("winWid", c.w);
    if (c.h) Store("winHeig", c.h);
    TMainFrame* f = Loaded();
    EXPECT_EQ(f->X, CW_USEDEFAULT) << c.w;
    EXPECT_EQ(f->W, CW_USEDEFAULT) << c.w;
    EXPECT_NE(f->ShowState, SW_SHOWMAXIMIZED);
    EXPECT_EQ(f->ToolbarStyle, kFrameFlatToolbar);
    TUiObject::Free(f);
  }
}

TEST_F(PlacementTest, ClosingStoresWhatTheNextStartOpens) {
  FrameApp app;
  ShellCommands commands;
  TMainFrame* frame = OpenMainFrame(app, &commands, nullptr, 640, 480);
  ASSERT_TRUE(frame);
  MoveWindow(frame->Window, 30, 20, 640, 480, TRUE);
  Pump(1);
  CloseMainFrame(app);
  EXPECT_EQ(IniReadInt(gUserIni, "MainWin", "winX", -1), 30);
  EXPECT_EQ(IniReadInt(gUserIni, "MainWin", "winY", -1), 20);
  EXPECT_EQ(IniReadInt(gUserIni, "MainWin", "winWid", -1), 640);
  EXPECT_EQ(IniReadInt(gUserIni, "MainWin", "winHeig", -1), 480);
  EXPECT_EQ(IniReadString(gUserIni, "MainWin", "IsZoomed", ""), "OFF");
  EXPECT_EQ(IniReadString(gUserIni, "MainWin", "FlatToolBar", ""), "ON");
  EXPECT_EQ(IniReadString(gUserIni, "MainWin", "TextInToolBar", ""), "OFF");
  EXPECT_FALSE(IniReadString(gUserIni, "MainWin", "Path", "").empty());
  TMainFrame* f = Loaded();
  EXPECT_EQ(f->X, 30);
  EXPECT_EQ(f->W, 640);
  EXPECT_NE(f->ShowState, SW_SHOWMAXIMIZED);
  TUiObject::Free(f);
}

}  // namespace
