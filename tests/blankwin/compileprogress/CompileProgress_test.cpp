// The compile progress window: shown over the disabled main window with the
// file, stage and lines of a compile; "Стоп" stops the compile at its next
// statement (reported once, no code file); asked to, it waits for "Ok".
// With TRW_SHOT_DIR set the window is saved as compileprogress.bmp.
#include <string>

#include "blankwin/compileprogress/CompileProgress.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Symbols.h"
#include "formula/runtime/ErrorReport.h"
#include "tables/FrameFixture.h"
#include "winframe/Shot.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiValueBox.h"

namespace {

TErrorList* gList = nullptr;

std::string BoxText(TCompileProgressDlg* d, int i) {
  char text[256] = {};
  GetWindowTextA(d->Boxes[i]->Inner->Window, text, sizeof text);
  return text;
}

void Press(TUiButton* b) { SendMessageA(b->Window, BM_CLICK, 0, 0); }

class CompileProgressTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    BindLangLibrary();
    gList = new TErrorList;
    TErrorWindowHooks hooks;
    hooks.Find = [](bool, bool) { return gList; };
    SetErrorWindowHooks(hooks);
    ResetErrorState();
    InstallCompileProgress();
  }
  void TearDown() override {
    SetCompileProgressMaker(nullptr);
    SetErrorWindowHooks({});
    delete gList;
    gList = nullptr;
    FrameTest::TearDown();
  }
  int Reports(const std::string& text) {
    int n = 0;
    for (int i = 0; i < gList->Count(); ++i) n += gList->At(i)->Text == text;
    return n;
  }
};

}  // namespace

TEST_F(CompileProgressTest, ShowsTheLinesAndStopsOnce) {
  TCompileProgress* p = OpenCompileProgress(true, false);
  ASSERT_NE(p, nullptr);
  auto* d = static_cast<TCompileProgressWindow*>(p)->Dialog;
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(IsWindowVisible(d->Window));
  EXPECT_FALSE(IsWindowEnabled(main->Window));
  EXPECT_TRUE(p->Update(PStr("C:\\SRC\\ОТЧЕТ.SRC"_ru), PStr("компилируется формульная часть"_ru), 120, 7));
  EXPECT_EQ(BoxText(d, 0), "Компилируется файл: C:\\SRC\\ОТЧЕТ.SRC"_ru);
  EXPECT_EQ(BoxText(d, 1), "Статус: компилируется формульная часть"_ru);
  EXPECT_EQ(BoxText(d, 2), "Текущая строка: 7"_ru);
  EXPECT_EQ(BoxText(d, 3), "Всего строк: 120"_ru);
  // A status alone changes only the status; a total below the line is raised.
  EXPECT_TRUE(p->Update(PStr(), PStr("создаются локальные переменные"_ru), 3, 9));
  EXPECT_EQ(BoxText(d, 0), "Компилируется файл: C:\\SRC\\ОТЧЕТ.SRC"_ru);
  EXPECT_EQ(BoxText(d, 3), "Всего строк: 9"_ru);
  if (getenv("TRW_SHOT_DIR")) {
    Settle();
    RECT r;
    GetWindowRect(main->Window, &r);
    SaveScreenShot("compileprogress", r);
  }
  // Two presses: one report; every later update answers false.
  Press(d->Button);
  Press(d->Button);
  EXPECT_FALSE(p->Update(PStr(), PStr("x"), 0, 10));
  EXPECT_EQ(Reports("Компиляция прервана пользователем"_ru), 1);
  CloseCompileProgress(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(IsWindowEnabled(main->Window));
}

TEST_F(CompileProgressTest, NotShownItAnswersAndCannotBeStopped) {
  TCompileProgress* p = OpenCompileProgress(false, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<TCompileProgressWindow*>(p)->Dialog, nullptr);
  EXPECT_TRUE(p->Update(PStr("A"), PStr("B"), 1, 1));
  EXPECT_TRUE(IsWindowEnabled(main->Window));
  CloseCompileProgress(p);  // no wait for a window that is not there
}

TEST_F(CompileProgressTest, WaitsForOkAtTheEndWhenAsked) {
  TCompileProgress* p = OpenCompileProgress(true, true);
  ASSERT_NE(p, nullptr);
  auto* d = static_cast<TCompileProgressWindow*>(p)->Dialog;
  // The user's press arrives while the window waits; it reports nothing.
  PostMessageA(d->Button->Window, BM_CLICK, 0, 0);
  p->Finish();
  char text[32] = {};
  GetWindowTextA(d->Button->Window, text, sizeof text);
  EXPECT_EQ(std::string(text), "Ok");
  EXPECT_EQ(gList->Count(), 0);
  CloseCompileProgress(p);
}

TEST_F(CompileProgressTest, TheStopButtonEndsACompileWithoutItsCodeFile) {
  SetRequisiteSource([](uint8_t) { return new TNamedValueList(5, 5); });
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 50; ++i) c->AddLine(PStr("A = " + std::to_string(i)));
  c->AddLine(PStr("КОНЕЦ"_ru));
  SetWholeTextIsFormula(c, true);
  c->Flags |= kFlagShowProgress;
  // The press comes while the compile pumps messages at its third statement.
  struct Clicker : TCompileProgress {
    TCompileProgress* real = nullptr;
    int n = 0;
    bool Update(const unsigned char* f, const unsigned char* s, int32_t t, int32_t l) override {
      if (++n == 4) Press(static_cast<TCompileProgressWindow*>(real)->Dialog->Button);
      return real->Update(f, s, t, l);
    }
    void Finish() override { real->Finish(); }
  } clicker;
  clicker.real = OpenCompileProgress(true, false);
  ASSERT_NE(clicker.real, nullptr);
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string file = std::string(dir) + "trw_stopped.trx";
  DeleteFileA(file.c_str());
  c->Progress = &clicker;
  EXPECT_FALSE(SaveCompiledCode(c, file, 0));
  c->Progress = nullptr;
  EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(gList->Count(), 1);  // only the stop, no closing compile error
  CloseCompileProgress(clicker.real);
  delete c;
  SetRequisiteSource(nullptr);
}
