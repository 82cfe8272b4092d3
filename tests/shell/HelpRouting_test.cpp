// Help requests: which source a help text or a file finds, what WinHelp,
// compiled help and the viewer receive, and the viewer's pages themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "blankwin/tipop/TipOpRun.h"
#include "bridges/HelpContexts.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ModalSeam.h"
#include "core/CodePage.h"
#include "shell/HelpRouting.h"

namespace {

// Checks help routing in a temporary folder of empty help files, with the WinHelp and compiled
// help calls replaced by recorders. ResolveHelpSource is tested first by itself, then ShowHelp and
// ShowHelpRef by what reaches the two logs, and topic numbers by what reaches the guide hook. The
// last test uses the real viewer and reads its window instead. Hooks, logs and the current folder
// are shared by the whole process, so the fixture sets them before each test and resets the hooks
// and the folder after it.
std::string gFolder;  // a fresh folder of the test, with a trailing backslash

bool EqualNoCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Leaves an empty file, which is enough because the recorders never open it. A file that can't be
// created is passed over here and shows up later as a failed lookup.
void Touch(const std::string& name) {
  if (FILE* f = fopen(name.c_str(), "wb")) fclose(f);
}

struct TWinHelpLog {
  std::string file;
  UINT command;
  ULONG_PTR data;
};
std::vector<TWinHelpLog> gWinHelp;
std::vector<std::pair<std::string, int>> gHtmlHelp;
std::vector<int> gTopics;

// Has the signature of the system's WinHelpA so that it can stand in for it. The name is copied
// into a string, so the log doesn't depend on the caller's buffer.
BOOL WINAPI RecordWinHelp(HWND, LPCSTR file, UINT command, ULONG_PTR data) {
  gWinHelp.push_back({file, command, data});
  return TRUE;
}
bool RecordHtmlHelp(HWND, const char* file, int context) {
  gHtmlHelp.emplace_back(file, context);
  return true;
}

class HelpRoutingTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so the name is simply appended. The process
    // id keeps test programs running side by side out of each other's folder.
    gFolder = std::string(temp) + "help" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(gFolder.c_str(), nullptr);
    CreateDirectoryA((gFolder + "Blanks").c_str(), nullptr);
    GetCurrentDirectoryA(MAX_PATH, saved);
    // Bare names such as "local.hlp" and "TRW.HLP" are expected to be found in the current folder,
    // so it has to be the test's own.
    SetCurrentDirectoryA(gFolder.c_str());
    SetWinHelpCall(RecordWinHelp);
    SetHtmlHelpCall(RecordHtmlHelp);
    gWinHelp.clear(), gHtmlHelp.clear(), gTopics.clear();
  }
  void TearDown() override {
    SetWinHelpCall(nullptr);
    SetHtmlHelpCall(nullptr);
    SetGuideTopicShower(nullptr);
    // Must come before the removal: Windows doesn't delete a folder that is a process's current
    // one.
    SetCurrentDirectoryA(saved);
    std::string cmd = "cmd /c rd /s /q \"" + gFolder.substr(0, gFolder.size() - 1) + "\"";
    system(cmd.c_str());
  }
  char saved[MAX_PATH] = {};
};

}  // namespace

// The files must exist before the rows run, since the answer depends on what lies beside the given
// file. For example, own.blw finds own.chm, while invoice.blw has neither kind of help beside it
// and becomes the guide topic "*INVOICE.BLW".
TEST_F(HelpRoutingTest, FindsTheSourceOfAHelpTextOrAFile) {
  std::string blanks = gFolder + "Blanks\\";
  Touch(blanks + "forms.chm");
  Touch(blanks + "own.chm");
  Touch(blanks + "manual.hlp");
  Touch(blanks + "other.hlp");
  Touch(gFolder + "local.hlp");
  struct Case {
    std::string file, text;
    int context;
    bool found;
    int kind;
    std::string name;
    int resolvedContext;
  } cases[] = {
      // A file's "::" part is kept after its absolute name, and the context drops to 0.
      {blanks + "a.blw", "forms.chm::/page.htm", 7, true, hsChm, blanks + "forms.chm::/page.htm", 0},
      {blanks + "a.blw", "manual.hlp", 7, true, hsHlp, blanks + "manual.hlp", 7},
      {"", "local.hlp", 3, true, hsHlp, gFolder + "local.hlp", 3},
      {blanks + "a.blw", "missing.hlp", 3, false, hsNone, "", 0},
      {blanks + "a.blw", "*h8.dlg.hozop", 3, true, hsGuide, "*h8.dlg.hozop", 3},
      // No help text: the file's own help beside it, compiled help first.
      {blanks + "own.blw", "", 0, true, hsChm, blanks + "own.chm", 0},
      {blanks + "other.top", "", 0, true, hsHlp, blanks + "other.hlp", 0},
      {blanks + "invoice.blw", "", 0, true, hsGuide, "*INVOICE.BLW", 0},
      {blanks + "tr.top", "", 0, true, hsGuide, "*TR.TOP", 0},
      {blanks + "notes.txt", "", 0, false, hsNone, "", 0},
      {"", "", 5, false, hsNone, "", 0},
  };
  for (const Case& c : cases) {
    THelpFileSource s = ResolveHelpSource(c.file, c.text, c.context);
    EXPECT_EQ(s.found, c.found) << c.file << " " << c.text;
    // For a row that is not found, the kind, name and context in the table are only fillers and
    // are not compared.
    if (!c.found) continue;
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_TRUE(EqualNoCase(s.name, c.name)) << s.name << " != " << c.name;
    EXPECT_EQ(s.context, c.resolvedContext) << c.text;
  }
}

TEST_F(HelpRoutingTest, ShowsEachKindThroughItsOwnCall) {
  std::string blanks = gFolder + "Blanks\\";
  Touch(blanks + "forms.chm");
  Touch(blanks + "manual.hlp");
  EXPECT_TRUE(ShowHelp(blanks + "a.blw", "forms.chm::/page.htm", 9, 0));
  // Stops the test here if the call was not logged, because the next lines index the entry.
  ASSERT_EQ(gHtmlHelp.size(), 1u);
  EXPECT_TRUE(EqualNoCase(gHtmlHelp[0].first, blanks + "forms.chm::/page.htm"));
  EXPECT_EQ(gHtmlHelp[0].second, 0);
  EXPECT_TRUE(ShowHelp(blanks + "a.blw", "manual.hlp", 12, 0));
  EXPECT_TRUE(ShowHelp(blanks + "a.blw", "manual.hlp", 0, 0));
  ASSERT_EQ(gWinHelp.size(), 2u);
  // A context other than 0 is sent as HELP_CONTEXT with its number, here 12; context 0 asks for
  // the contents instead.
  EXPECT_EQ(std::pair(gWinHelp[0].command, gWinHelp[0].data), std::pair(UINT(HELP_CONTEXT), ULONG_PTR(12)));
  EXPECT_EQ(gWinHelp[1].command, UINT(HELP_CONTENTS));
  EXPECT_FALSE(ShowHelp(blanks + "a.blw", "gone.hlp", 1, 0));
  // One compiled help call and two WinHelp calls make three, so the missing file reached neither.
  EXPECT_EQ(gWinHelp.size() + gHtmlHelp.size(), 3u);

  // WinHelp's own file: the current folder's, by its absolute name; else the bare name.
  WinHelpMain(nullptr, HELP_CONTENTS, 0);
  // Created between the two calls on purpose: entry 2 is logged without this file in the current
  // folder, entry 3 with it.
  Touch(gFolder + "TRW.HLP");
  CloseHelp();
  ASSERT_EQ(gWinHelp.size(), 4u);
  // Both forms are accepted because a TRW.HLP may or may not lie beside the test program.
  EXPECT_TRUE(gWinHelp[2].file == "TRW.HLP" || EqualNoCase(gWinHelp[2].file, ProgramFolder() + "\\TRW.HLP"))
      << gWinHelp[2].file;
  EXPECT_TRUE(EqualNoCase(gWinHelp[3].file, gFolder + "TRW.HLP")) << gWinHelp[3].file;
  EXPECT_EQ(gWinHelp[3].command, UINT(HELP_QUIT));
}

// A typical operation's help reference ("file#context") goes the way of every
// help text, with its file of typical operations as the default file.
TEST_F(HelpRoutingTest, TypicalOperationsReferenceReachesItsHelp) {
  std::string blanks = gFolder + "Blanks\\";
  std::string ops = blanks + "ops.top";
  Touch(blanks + "manual.hlp");
  Touch(blanks + "forms.chm");
  EXPECT_FALSE(ShowHelpRef(ops, "manual.hlp#12", false));  // the shell not there yet
  SetTipOpHelpHook(ShowHelp);
  // A command of 0 in a shown row means that compiled help is expected, and its context is not
  // compared. "manual.hlp#12" gives HELP_CONTEXT with 12; without the "#" part it gives
  // HELP_CONTENTS with 0.
  struct {
    const char* reference;
    bool shown;
    std::string file;
    UINT command;
    ULONG_PTR context;
  } cases[] = {
      {"manual.hlp#12", true, blanks + "manual.hlp", HELP_CONTEXT, 12},
      {"manual.hlp", true, blanks + "manual.hlp", HELP_CONTENTS, 0},
      {"forms.chm::/page.htm#5", true, blanks + "forms.chm::/page.htm", 0, 0},
      {"gone.hlp#3", false, "", 0, 0},
      {"#3", false, "", 0, 0},
      {"", false, "", 0, 0},
  };
  for (auto& c : cases) {
    gWinHelp.clear(), gHtmlHelp.clear();
    EXPECT_EQ(ShowHelpRef(ops, c.reference, false), c.shown) << c.reference;
    if (!c.shown) {
      EXPECT_EQ(gWinHelp.size() + gHtmlHelp.size(), 0u) << c.reference;
    } else if (c.command) {
      ASSERT_EQ(gWinHelp.size(), 1u) << c.reference;
      EXPECT_TRUE(EqualNoCase(gWinHelp[0].file, c.file)) << gWinHelp[0].file;
      EXPECT_EQ(std::pair(gWinHelp[0].command, gWinHelp[0].data), std::pair(c.command, c.context)) << c.reference;
    } else {
      ASSERT_EQ(gHtmlHelp.size(), 1u) << c.reference;
      EXPECT_TRUE(EqualNoCase(gHtmlHelp[0].first, c.file)) << gHtmlHelp[0].first;
    }
  }
  // TearDown doesn't reset this hook, so the test takes it out itself.
  SetTipOpHelpHook(nullptr);
}

TEST_F(HelpRoutingTest, ContextsReachTheHookExceptNoHelp) {
  EXPECT_FALSE(HelpAvailable());
  ShowGuideTopic(501);  // no hook: nothing
  SetGuideTopicShower([](int topic) { gTopics.push_back(topic); });
  EXPECT_TRUE(HelpAvailable());
  ShowGuideTopic(-13);
  ShowGuideTopic(2047);
  ShowHelpContents();
  ShowHelpUsage();
  // Topic 501 came before the hook was set and -13 is the one held back, so neither is listed. The
  // contents arrive as topic 0 and the usage page as -3.
  EXPECT_EQ(gTopics, (std::vector<int>{2047, 0, -3}));
  struct {
    const char* name;
    int kind;
  } kinds[] = {{"C:\\B\\A.BLW", 1}, {"a.blw", 1}, {"x.top", 2}, {"x.TOP", 2}, {"x.chm", 0}, {"blw", 0}, {"dir.blw\\x", 0}};
  // Only the extension of the last path part counts, in either case: "blw" has no dot and
  // "dir.blw\x" has it in the folder's name, so both give 0.
  for (auto& k : kinds) EXPECT_EQ(HelpKindOfFile(k.name), k.kind) << k.name;
  EXPECT_TRUE(IsPlainHelpTopic("forms.chm"));
  EXPECT_FALSE(IsPlainHelpTopic("*INVOICE.BLW"));
}

// The viewer of our environment library over the docs made from the user guide
// beside the test program.
TEST_F(HelpRoutingTest, ViewerShowsPagesOfTheDocsFolder) {
  ASSERT_TRUE(LoadEnvLibrary());
  std::vector<std::string> boxes;
  // Answers each message box with OK and keeps its text, so an unexpected box can't hold up the
  // run.
  SetModalScript([&](const TModalRequest& r) {
    boxes.push_back(r.text);
    return IDOK;
  });
  HelpInit();
  ASSERT_TRUE(HelpOn()) << "no docs beside " << ProgramFolder();
  EXPECT_TRUE(EqualNoCase(GetDocsFolder(), ProgramFolder() + "\\docs"));
  // Reads the viewer from outside: its title, and the first line of the text in the window inside
  // its browser host. Both are converted to UTF-8 to compare with the literals here. Without a
  // viewer window both are empty.
  auto shown = []() -> std::pair<std::string, std::string> {
    HWND w = FindWindowA("TrHelpViewer", nullptr);
    if (!w) return {};
    char title[256] = {};
    GetWindowTextA(w, title, sizeof title);
    HWND edit = FindWindowExA(FindWindowExA(w, nullptr, "TrwWBHost", nullptr), nullptr, nullptr, nullptr);
    std::string text(4096, '\0');
    if (edit) text.resize(GetWindowTextA(edit, text.data(), int(text.size())));
    // The heading is what stands before the first carriage return; if there is none, the whole
    // text is taken.
    return {trw::AnsiToUtf8(title), trw::AnsiToUtf8(text.substr(0, text.find('\r')))};
  };
  struct {
    int context;
    const char* heading;
  } pages[] = {{400, "The journal of operations"}, {2047, "The main menu"}, {501, "Libraries and programs of the language"},
               {601, "Reports"}, {-3, "Как пользоваться справкой"}};
  for (auto& p : pages) {
    HelpShowContext(p.context);
    EXPECT_EQ(shown().second, p.heading) << p.context;
  }
  HelpShowContents();
  EXPECT_EQ(shown().second, "Содержание");
  HelpShowKeyword("journal filter");
  EXPECT_EQ(shown().second, "The journal of operations");
  HelpShowContext(12345);
  // Comparing the whole list also proves that none of the earlier pages raised a message.
  EXPECT_EQ(boxes, std::vector<std::string>{"Unknown help context #12345"});
  // The title shows the name without the star and the blanks around it.
  HelpForMenuItem("*  INVOICE.BLW ", 1, 0);
  EXPECT_EQ(shown(), std::pair(std::string("Справка - INVOICE.BLW"), std::string("Libraries and programs of the language")));
  HelpDone();
  EXPECT_FALSE(HelpOn());
  EXPECT_FALSE(FindWindowA("TrHelpViewer", nullptr));
  // The script refers to the local list of boxes, so it must be removed before the test returns.
  SetModalScript(nullptr);
  FreeEnvLibrary();
}
