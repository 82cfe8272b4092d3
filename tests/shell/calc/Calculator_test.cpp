// The calculator dialog pressed as a user would: expressions evaluated by the
// blank language, the history without repeats, the memory, the insert button
// and Down of a field's calculator, the error of a bad expression. With
// TRW_SHOT_DIR set the dialog is saved as calculator.bmp.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "ModalScript.h"
#include "core/CodePage.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "shell/calc/Calculator.h"
#include "winframe/FieldServices.h"
#include "winframe/Shot.h"

namespace {

// A scripted dialog runs no message loop: it is painted before its picture.
void Painted(HWND w) {
  ShowWindow(w, SW_SHOW);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

using D = TCalculatorDialog;

class CalculatorTest : public testing::Test {
 protected:
  static inline TErrorList* errors = nullptr;
  TModalRecorder script;
  D* dialog = nullptr;

  void SetUp() override {
    BindLangLibrary();
    errors = new TErrorList;
    TErrorWindowHooks hooks;
    hooks.Find = [](bool, bool) { return errors; };
    SetErrorWindowHooks(hooks);
    ResetErrorState();
    ASSERT_TRUE(InitBuiltins());
    InstallTextReader();
    InstallDirectInterpreter();
  }
  void TearDown() override {
    DoneBuiltins();
    SetErrorWindowHooks({});
    delete errors;
    errors = nullptr;
  }
  // Runs the calculator on text; inside works the open dialog.
  bool Run(std::string& text, bool returnFlag, const std::function<void()>& inside) {
    script.onShow = [&](const TModalRequest& r) {
      if (r.kind != TModalKind::Dialog) return;
      dialog = static_cast<D*>(r.dialog);
      ASSERT_TRUE(dialog->OpenForScript());
      inside();
      if (IsWindow(dialog->Window)) SendMessageA(GetDlgItem(dialog->Window, IDCANCEL), BM_CLICK, 0, 0);
    };
    return RunCalculatorDialog(nullptr, text, 255, returnFlag);
  }
  void Press(int id) { SendMessageA(GetDlgItem(dialog->Window, id), BM_CLICK, 0, 0); }
  std::string Expression() { return trw::AnsiToUtf8(dialog->Input->GetData()); }
  void Type(const std::string& utf8) { dialog->Input->SetData(trw::Utf8ToAnsi(utf8)); }
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog->Window, id)); }
  void Key(WPARAM key) { SendMessageA(dialog->Input->EditWindow, WM_KEYDOWN, key, 0); }
};

TEST_F(CalculatorTest, ComputesAndKeepsEachExpressionOnceInTheHistory) {
  std::string text = "0.";
  EXPECT_FALSE(Run(text, false, [&] {
    EXPECT_EQ(Expression(), "0.");
    Press(D::kClear);
    // Keys insert their captions: (2+2)*3.
    for (int id : {int(D::kOpen), 10002, int(D::kPlus), 10002, int(D::kClose), int(D::kMultiply), 10003}) Press(id);
    EXPECT_EQ(Expression(), "0.(2+2)*3");
    Press(D::kClear);
    Type("2+2");
    Press(D::kEquals);
    EXPECT_EQ(Expression(), "4");
    Type("2+2");
    Press(D::kEquals);
    Type("ДАТА(1, 2, 2024) + 1");
    Press(D::kEquals);
    EXPECT_EQ(Expression(), "02.02.2024");
    Type("\"а\" + \"б\"");
    Press(D::kEquals);
    EXPECT_EQ(Expression(), "\"аб\"");
    Type("12.5");
    Press(D::kBackspace);
    EXPECT_EQ(Expression(), "12.");
    // The keypad's decimal key gives the language's point, also where the layout gives a comma.
    SendMessageA(dialog->Input->EditWindow, EM_SETSEL, 0, -1);
    Key(VK_DECIMAL);
    SendMessageA(dialog->Input->EditWindow, WM_CHAR, ',', 0);
    EXPECT_EQ(Expression(), ".");
    SendMessageA(dialog->Input->EditWindow, WM_CHAR, ',', 0);
    EXPECT_EQ(Expression(), ".,");  // a comma typed as such stays
    Type("12.");
    Painted(dialog->Window);
    SaveWindowShot("calculator", dialog->Window, 8);
    // A bad expression stays as it was, after the language's message.
    size_t boxes = script.Shown().size();
    Type("2+*");
    Press(D::kEquals);
    EXPECT_EQ(Expression(), "2+*");
    ASSERT_EQ(script.Shown().size(), boxes + 1);
    EXPECT_EQ(script.Last().kind, TModalKind::Box);
    EXPECT_EQ(script.Last().style & MB_ICONMASK, unsigned(MB_ICONHAND));
    // The list offers the history.
    EXPECT_EQ(SendMessageA(dialog->Input->Window, CB_GETCOUNT, 0, 0), 3);
  }));
  const std::vector<std::string>& h = CalculatorHistory();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(trw::AnsiToUtf8(h[0]), "\"а\" + \"б\"");
  EXPECT_EQ(trw::AnsiToUtf8(h[1]), "ДАТА(1, 2, 2024) + 1");
  EXPECT_EQ(h[2], "2+2");
}

TEST_F(CalculatorTest, TheMemoryTakesNumbersOnly) {
  CalculatorMemory() = 0;
  std::string text = "0.";
  Run(text, false, [&] {
    EXPECT_FALSE(Enabled(D::kMemoryRecall));
    EXPECT_FALSE(Enabled(D::kMemoryClear));
    Type("\"текст\"");
    Press(D::kMemoryPlus);
    EXPECT_EQ(CalculatorMemory(), 0);
    EXPECT_FALSE(Enabled(D::kMemoryRecall));
    Type("10/4");
    Press(D::kMemoryPlus);
    Type("1");
    Press(D::kMemoryMinus);
    EXPECT_EQ(CalculatorMemory(), 1.5L);
    EXPECT_TRUE(Enabled(D::kMemoryRecall));
    Type("2*");
    Press(D::kMemoryRecall);
    EXPECT_EQ(Expression(), "2*1.5");
    Press(D::kMemoryClear);
    EXPECT_EQ(CalculatorMemory(), 0);
    EXPECT_FALSE(Enabled(D::kMemoryClear));
  });
}

TEST_F(CalculatorTest, AFieldsCalculatorPutsItsResultBack) {
  // From the menu: no insert, and Down neither inserts nor opens the list.
  std::string text = "0.";
  EXPECT_FALSE(Run(text, false, [&] {
    EXPECT_FALSE(Enabled(D::kInsert));
    Type("1+1");
    Key(VK_DOWN);
    EXPECT_EQ(SendMessageA(dialog->Input->Window, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(dialog->Window));
  }));
  // For a field: insert computes and gives the result, cut to the field's length.
  text = "100*3";
  EXPECT_TRUE(Run(text, true, [&] {
    EXPECT_TRUE(Enabled(D::kInsert));
    EXPECT_EQ(Expression(), "100*3");
    Press(D::kInsert);
  }));
  EXPECT_EQ(text, "300");
  text = "7/2";
  EXPECT_TRUE(Run(text, true, [&] { Key(VK_DOWN); }));
  EXPECT_EQ(text, "3.5");
  // The field service: the idle flag is down while the dialog runs.
  InstallCalculator();
  HWND edit = CreateWindowA("EDIT", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PStr result;
  uint8_t idle = 1;
  script.onShow = [&](const TModalRequest& r) {
    dialog = static_cast<D*>(r.dialog);
    idle = CalculatorIdle;
    ASSERT_TRUE(dialog->OpenForScript());
    Type("12345*10");
    Press(D::kInsert);
  };
  EXPECT_TRUE(::RunCalculator(edit, PStr("1"), result, 4));
  EXPECT_EQ(std::string(result.View()), "1234");
  EXPECT_EQ(idle, 0);
  EXPECT_EQ(CalculatorIdle, 1);
  SetFieldServices({});
  DestroyWindow(edit);
}

}  // namespace
