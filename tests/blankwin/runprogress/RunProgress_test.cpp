// The wait window of a direct run under the main window: it shows while the
// text runs, Escape asks whether to stop, Yes ends the run at once without an
// error and marks it incomplete, No lets it finish. Escape is a real key
// press, sent once the window is on the screen; the text waits in the middle
// until the key has reached the queue. A counted loop shows its own window
// above the run's, with its text or its bounds, stepped by its passes.
// With TRW_SHOT_DIR set the main window is saved as runprogress.bmp.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../../ModalScript.h"
#include "../../tables/FrameFixture.h"
#include "../../winframe/Shot.h"
#include "blankwin/runprogress/RunProgress.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunProgress.h"
#include "winframe/TWaitProgress.h"

namespace {

TErrorList* gList = nullptr;
std::atomic<bool> gAsked{false};  // the stop question came
std::vector<std::string> gSeen;     // the innermost wait window, as ВИДНО saw it
constexpr int kLines = 300;

// Presses Escape once a wait window is visible; gives up after a while.
class EscapeWhenShown {
 public:
  EscapeWhenShown() {
    thread_ = std::thread([this] {
      for (int i = 0; i < 600 && !done_; ++i) {
        if (PanelShown() && GetForegroundWindow() == main) {
          INPUT keys[2] = {};
          keys[0].type = keys[1].type = INPUT_KEYBOARD;
          keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
          keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
          SendInput(2, keys, sizeof(INPUT));
          pressed_ = true;
          return;
        }
        Sleep(50);
      }
    });
  }
  ~EscapeWhenShown() {
    done_ = true;
    thread_.join();
  }
  bool Pressed() const { return pressed_; }
  static inline HWND main = nullptr;

 private:
  static bool PanelShown() {
    HWND panel = FindWindowExA(main, nullptr, "TrAbortWin", nullptr);
    return panel && IsWindowVisible(panel);
  }
  std::thread thread_;
  std::atomic<bool> done_{false}, pressed_{false};
};

class RunProgressTest : public FrameTest {
 protected:
  TFormulaModule* m = nullptr;

  void SetUp() override {
    FrameTest::SetUp();
    BindLangLibrary();
    EscapeWhenShown::main = main->Window;
    gList = new TErrorList;
    TErrorWindowHooks hooks;
    hooks.Find = [](bool, bool) { return gList; };
    SetErrorWindowHooks(hooks);
    ResetErrorState();
    InstallTextReader();
    InstallDirectInterpreter();
    CreateArgGroupTable();
    CreateBuiltinTables();
    RegisterBuiltinStmt(PStr("ЦИКЛ"_ru), LoopStatementDirect, 0, 2);
    // ЖДАТЬ: until the key is waiting in the queue or was taken already (at most 10 s).
    gAsked = false;
    RegisterBuiltinStmt(PStr("ЖДАТЬ"_ru), [](TModuleBase*, void*, void*, uint8_t*) {
      MSG msg;
      for (int i = 0; i < 500 && !gAsked && !PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE); ++i)
        Sleep(20);
      return true;
    }, 0, 90);
    // ВИДНО: the innermost wait window's text, total and percentage.
    gSeen.clear();
    RegisterBuiltinStmt(PStr("ВИДНО"_ru), [](TModuleBase*, void*, void*, uint8_t*) {
      TWaitProgress* w = CurrentWait();
      gSeen.push_back(w && w->Panel ? std::string(w->Panel->Text) + " " + std::to_string(w->Total) + " " +
                                          std::to_string(w->Shown)
                                    : "-");
      return true;
    }, 0, 91);
    InstallRunProgress();
    m = TFormulaModule::Create(main, PStr("T"), 0, nullptr);
    ASSERT_NE(m, nullptr);
    // Each line counts itself; the middle one waits for the key.
    m->AddLine(PStr("Н = 0"_ru));
    for (int i = 0; i < kLines; ++i) m->AddLine(PStr(i == kLines / 2 ? "ЖДАТЬ"_ru : "Н = Н + 1"_ru));
    m->AddLine(PStr("КОНЕЦ"_ru));
    // The key goes to the active window: wait until the new main window is it.
    for (int i = 0; i < 100 && GetForegroundWindow() != main->Window; ++i) {
      SetForegroundWindow(main->Window);
      Settle();
      Sleep(20);
    }
    SetFocus(main->Window);
    Settle();
  }
  void TearDown() override {
    delete m;
    SetStatusWindowHooks({});
    SetRunProgressStep(nullptr);
    FreeBuiltinFuncTables();
    FreeBuiltinStmtTables();
    FreeArgGroupTable();
    SetErrorWindowHooks({});
    delete gList;
    gList = nullptr;
    EXPECT_EQ(WaitNesting, 0);
    FrameTest::TearDown();
  }
  std::string Messages() {
    std::string out;
    for (int i = 0; i < gList->Count(); ++i) out += std::string(gList->At(i)->Text) + " | ";
    return out;
  }
  long Counted() {
    int32_t at;
    if (!m->Locals->FindByName(PStr("Н"_ru), at)) return -1;
    PStr text;
    static_cast<TTypedValue*>(m->Locals->At(at))->ToText(text);
    return std::stol(std::string(text.View()));
  }
};

}  // namespace

TEST_F(RunProgressTest, EscapeAndYesStopTheRunQuietly) {
  TModalRecorder boxes({IDYES});
  boxes.onShow = [&](const TModalRequest&) {
    gAsked = true;
    if (getenv("TRW_SHOT_DIR")) {
      RECT r;
      GetWindowRect(main->Window, &r);
      SaveScreenShot("runprogress", r);
    }
  };
  bool ran;
  {
    EscapeWhenShown escape;
    ran = RunModule(m);
    ASSERT_TRUE(escape.Pressed());
  }
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Обрабатывается бланк...\rПрервать ?"_ru);
  EXPECT_FALSE(ran);
  long counted = Counted();
  EXPECT_GE(counted, 1);
  EXPECT_LT(counted, kLines / 2 + 10);  // ended at once, not at the end of the text
  EXPECT_EQ(gList->Count(), 0);  // a stop is no error
  ASSERT_NE(m->RunState, nullptr);
  EXPECT_TRUE(m->RunState->runIncomplete);
  EXPECT_EQ(FindWindowExA(main->Window, nullptr, "TrAbortWin", nullptr), nullptr);
}

TEST_F(RunProgressTest, NoLetsTheRunFinish) {
  TModalRecorder boxes({IDNO});
  boxes.onShow = [](const TModalRequest&) { gAsked = true; };
  bool ran;
  {
    EscapeWhenShown escape;
    ran = RunModule(m);
    ASSERT_TRUE(escape.Pressed());
  }
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(ran) << Messages();
  EXPECT_EQ(Counted(), kLines - 1);
  EXPECT_FALSE(m->RunState->runIncomplete);
}

TEST_F(RunProgressTest, CountedLoopsShowTheirOwnWindowAboveTheRun) {
  struct Case { const char* text; std::vector<std::string> seen; } cases[] = {
      {"ЦИКЛ ДЛЯ (И = 1, 5, 2) ВИДНО КОНЕЦ_ЦИКЛА ВИДНО",
       {"от 1 до 5... 4 0", "от 1 до 5... 4 50", "от 1 до 5... 4 100", "Обрабатывается бланк... 1 0"}},
      {"ЦИКЛ ДЛЯ (И = 10, 1, -3, \"Считаю\") ВИДНО КОНЕЦ_ЦИКЛА",
       {"Считаю... 9 0", "Считаю... 9 33", "Считаю... 9 66", "Считаю... 9 100"}},
      {"ЦИКЛ ДЛЯ (И = 1, 2, \"Без шага\") ВИДНО КОНЕЦ_ЦИКЛА", {"Без шага... 1 0", "Без шага... 1 100"}},
  };
  for (const Case& c : cases) {
    m->Text->FreeAll();
    m->AddLine(PStr(trw::Utf8ToAnsi(c.text)));
    m->AddLine(PStr("КОНЕЦ"_ru));
    gSeen.clear();
    EXPECT_TRUE(RunModule(m)) << Messages();
    std::vector<std::string> expected;
    for (const std::string& e : c.seen) expected.push_back(trw::Utf8ToAnsi(e));
    EXPECT_EQ(gSeen, expected) << c.text;
  }
}
