// The built-ins that steer the windows, in both engines, against recording
// window layers: the main window's words, blank commands and events, the
// status window and the guide.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BridgeFixture.h"
#include "bridges/WindowBuiltins.h"
#include "core/CodePage.h"
#include "core/EnvLib.h"

namespace {

std::vector<std::string> gCalls;  // what the window layers were asked, in order
// What the blank command and blank event recorders return. The other recorders that return a value
// answer true whatever this holds.
bool gAnswer = true;

// The hooks receive their texts in the ANSI code page; converted, they can be compared with the
// UTF-8 literals of the tests.
std::string U8(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }

// Each hook appends one line to gCalls, so a test can compare both which calls were made and their
// order. The lambdas capture nothing and share their state through the globals.
void InstallRecorders() {
  bridges::TWindowCommandHooks h;
  h.RequestClose = [](uint16_t reason) { gCalls.push_back("close " + std::to_string(reason)); };
  h.RestartRequest = [](uint16_t reason) {
    gCalls.push_back("restart " + std::to_string(reason));
    return true;
  };
  h.SaveConfig = [] {
    gCalls.push_back("save");
    return true;
  };
  h.ReloadAppHooks = [] { gCalls.push_back("hooks"); };
  h.ServiceCommand = [](const std::string& word) {
    gCalls.push_back("service " + U8(word));
    return true;
  };
  h.BlankCommand = [](const std::string& command, const std::vector<std::string>* parameters) {
    std::string call = "blank " + U8(command);
    // The pointer is null when the program passes no list. "blank PRINT" therefore means no list,
    // while each item given adds its own brackets, as in "blank PRINT [copies=2]".
    if (parameters)
      for (const std::string& p : *parameters) call += " [" + U8(p) + "]";
    gCalls.push_back(call);
    return gAnswer;
  };
  h.BlankEvent = [](TModuleBase*, bool active, const std::string& name, const std::string& parameter) {
    // An empty parameter leaves two spaces in a row: "event Моё  own".
    gCalls.push_back("event " + U8(name) + " " + U8(parameter) + (active ? " active" : " own"));
    return gAnswer;
  };
  h.ShowGuidePage = [](const std::string& page) { gCalls.push_back("guide " + U8(page)); };
  bridges::SetWindowCommandHooks(h);
}

class WindowBuiltinsTest : public BridgeFixture {
 protected:
  // gAnswer is reset because an earlier test may have left it false. gCalls is not cleared here;
  // the tests that compare it clear it before each run.
  void SetUp() override {
    BridgeFixture::SetUp();
    ASSERT_TRUE(LoadEnvLibrary());
    InstallRecorders();
    gAnswer = true;
  }
  // Releases what the run created, in the status window's case the window itself. The direct
  // engine's module is used again and gets new resources.
  void EndRun(bool compile) {
    FreeModuleResources(compile ? static_cast<TModuleBase*>(program) : module);
    if (!compile) CreateModuleResources(module);
  }
};

TEST_F(WindowBuiltinsTest, MainWindowWordsGoToTheirActions) {
  // The whole vector is compared, so a surplus call fails a case just as a missing one does, and
  // an empty list demands that no recorder was reached.
  struct Case {
    const char* word;
    std::vector<std::string> calls;
  } cases[] = {
      {"_CLOSE_", {"close 1"}},
      {"_FORCE_CLOSE_", {"close 37"}},
      // Written in lower case it is no close: the service commands get it.
      {"_close_", {"service _close_"}},
      {"_RESTART_", {"restart 5"}},
      {"_FORCE_RESTART_", {"restart 37"}},
      {"_SAVE_CFG_", {"save"}},
      {"_REFRESH_EVENTS_", {"hooks"}},
      {"_COMPILE_BLANKS_", {"service _COMPILE_BLANKS_"}},
      // Without a main window and its children nothing happens.
      {"_MDI_MAXIMIZE_", {}},
      {"_FLASH_", {}},
  };
  for (const Case& c : cases)
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(c.word) + (compile ? " compiled" : " direct"));
      gCalls.clear();
      ASSERT_TRUE(Run("КОМАНДА_ГЛАВНОМУ_ОКНУ(\"" + std::string(c.word) + "\")", compile));
      EXPECT_EQ(gCalls, c.calls);
      EndRun(compile);
    }
}

TEST_F(WindowBuiltinsTest, BlankCommandsEventsAndTheGuide) {
  // The answer is what the recorder returns, and the result is how the program then sees it in Р.
  // ПУТЕВОДИТЕЛЬ is called as a statement, so its case sets Р itself to pass the common check.
  struct Case {
    std::string text;
    bool answer;
    const char* result;
    std::vector<std::string> calls;
  } cases[] = {
      {"Р = КОМАНДА_БЛАНКА(\"RECALC\")", true, "ДА", {"blank RECALC"}},
      {"Л.ДОБАВИТЬ(\"copies=2\")\nЛ.ДОБАВИТЬ(\"printer = Б\")\nР = КОМАНДА_БЛАНКА(\"PRINT\", Л)", true, "ДА",
       {"blank PRINT [copies=2] [printer = Б]"}},
      // No blank view active: the layer answers false.
      {"Р = КОМАНДА_БЛАНКА(\"PRINT\")", false, "НЕТ", {"blank PRINT"}},
      {"Р = СОБЫТИЕ_БЛАНКА(\"Моё\", \"п\", ДА)", true, "ДА", {"event Моё п active"}},
      {"Р = СОБЫТИЕ_БЛАНКА(\"Моё\", \"\", НЕТ)", false, "НЕТ", {"event Моё  own"}},
      {"ПУТЕВОДИТЕЛЬ(\"tr:menu:1\")\nР = ДА", true, "ДА", {"guide tr:menu:1"}},
  };
  for (const Case& c : cases)
    for (bool compile : {false, true}) {
      SCOPED_TRACE(c.text + (compile ? " compiled" : " direct"));
      gCalls.clear();
      // Must be set before Run, because the recorders read it while the program is running.
      gAnswer = c.answer;
      ASSERT_TRUE(Run(c.text, compile, {{"Л", kTypeList}}));
      EXPECT_EQ(Var("Р"), c.result);
      EXPECT_EQ(gCalls, c.calls);
      EndRun(compile);
    }
}

// The texts of the windows of this thread and of their children.
std::vector<std::string> ThreadWindowTexts() {
  std::vector<std::string> texts;
  // Enumerates the thread's top-level windows and, for each, its descendants. The callbacks cannot
  // capture, so the vector travels as the LPARAM; returning TRUE keeps the enumeration going.
  EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
    auto collect = [](HWND c, LPARAM q) -> BOOL {
      wchar_t t[256] = {};
      GetWindowTextW(c, t, 256);
      // At most 255 characters are fetched. In Cyrillic they take 510 bytes of UTF-8 and a
      // terminator, which fits.
      char a[512] = {};
      WideCharToMultiByte(CP_UTF8, 0, t, -1, a, sizeof a, nullptr, nullptr);
      reinterpret_cast<std::vector<std::string>*>(q)->push_back(a);
      return TRUE;
    };
    collect(w, p);
    EnumChildWindows(w, collect, p);
    return TRUE;
  }, LPARAM(&texts));
  return texts;
}

TEST_F(WindowBuiltinsTest, TheStatusWindowShowsItsTwoLines) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    ASSERT_TRUE(Run("Р = ОКНО_СТАТУСА(\"первая\", \"вторая\")\nР2 = ОКНО_СТАТУСА(\"одна\")", compile));
    EXPECT_EQ(Var("Р"), "ДА");
    EXPECT_EQ(Var("Р2"), "ДА");
    // Taken before EndRun, while the window still exists. The list is a snapshot, so it has to be
    // collected again afterwards to see the window gone.
    std::vector<std::string> texts = ThreadWindowTexts();
    auto has = [&](const char* t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("одна"));
    EXPECT_FALSE(has("вторая"));  // the second line is emptied when not given
    EndRun(compile);
    texts = ThreadWindowTexts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "одна"), texts.end());  // gone with the run's resources
  }
}

}  // namespace
