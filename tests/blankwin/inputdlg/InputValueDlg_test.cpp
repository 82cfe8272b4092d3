// The value input dialog run through the modal seam and filled as a user
// would: the field of each value type, the choice among texts, the range of
// a number, the buttons of the two built-ins. With TRW_SHOT_DIR set the
// number and the choice dialogs are saved as pictures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>

#include "ModalScript.h"
#include "blankwin/inputdlg/InputValueDlg.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/runtime/Module.h"
#include "winframe/Shot.h"
#include "winframe/TUiNumberInput.h"

namespace {

// A scripted dialog runs no message loop: it is painted before its picture.
void Painted(HWND w) {
  ShowWindow(w, SW_SHOW);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

std::string WindowText(HWND w) {
  char text[256] = "";
  GetWindowTextA(w, text, sizeof text);
  return trw::AnsiToUtf8(text);
}

// The visible children of the dialog of a class, in Z order.
std::vector<HWND> Children(HWND dialog, const char* className) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(c, name, sizeof name);
    if (_stricmp(name, className) == 0) out.push_back(c);
  }
  return out;
}

HWND ButtonText(HWND dialog, const std::string& utf8) {
  for (HWND b : Children(dialog, "Button"))
    if (WindowText(b) == utf8) return b;
  return nullptr;
}

class InputValueDlgTest : public testing::Test {
 protected:
  TFormulaModule* module = nullptr;
  TModalRecorder script;
  TInputValueDlg* shown = nullptr;
  std::string caption;

  void SetUp() override {
    BindLangLibrary();
    module = TFormulaModule::Create(nullptr, PStr("Расчет зарплаты"_ru).b, 0, nullptr);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override { delete module; }

  // Runs the dialog; inside sees it open and presses its buttons itself.
  TInputOutcome Run(TInputValueArgs& args, const std::function<void(HWND)>& inside) {
    script.onShow = [&](const TModalRequest& r) {
      if (r.kind != TModalKind::Dialog) return;  // a box over the dialog
      shown = static_cast<TInputValueDlg*>(r.dialog);
      ASSERT_TRUE(shown->OpenForScript());
      caption = WindowText(shown->Window);
      inside(shown->Window);
    };
    return RunInputValueDialog(module, args);
  }
  static void Press(HWND button) {
    ASSERT_NE(button, nullptr);
    SendMessageA(button, BM_CLICK, 0, 0);
  }
  static void Ok(HWND d) { Press(GetDlgItem(d, IDOK)); }
};

TEST_F(InputValueDlgTest, ANumberIsTypedWithinItsRange) {
  TInputValueArgs args;
  args.Prompt = PStr("Сумма к выплате"_ru);
  args.Type = kTypeNumber;
  args.Minimum = 0;
  args.Maximum = 1000;
  long double initial = 12.5L;
  std::memcpy(args.Value, &initial, 10);
  TModalRecorder* boxes = &script;
  size_t before = 0;
  TInputOutcome outcome = Run(args, [&](HWND d) {
    std::vector<HWND> edits = Children(d, "Edit");
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(WindowText(edits[0]), "12.5");
    // The label, the calculator button, "ОК" and "Стоп".
    EXPECT_NE(ButtonText(d, "ОК"), nullptr);
    EXPECT_NE(ButtonText(d, "&Стоп"), nullptr);
    bool label = false;
    for (HWND s : Children(d, "Static")) label = label || WindowText(s) == "Сумма к выплате";
    EXPECT_TRUE(label);
    Painted(d);
    SaveWindowShot("inputvalue-number", d, 8);
    // Beyond the range OK is refused with the range's message.
    SetWindowTextA(edits[0], "2000");
    before = boxes->Shown().size();
    Ok(d);
    ASSERT_TRUE(IsWindow(d));
    SetWindowTextA(edits[0], "250.75");
    Ok(d);
  });
  EXPECT_EQ(outcome, TInputOutcome::Ok);
  EXPECT_EQ(caption, "Расчет зарплаты");
  long double value = 0;
  std::memcpy(&value, args.Value, 10);
  EXPECT_EQ(value, 250.75L);
  // The dialog, the range box, nothing else.
  ASSERT_EQ(script.Shown().size(), before + 1);
  EXPECT_NE(trw::AnsiToUtf8(script.Last().text).find("от 0 до 1"), std::string::npos) << script.Last().text;
}

TEST_F(InputValueDlgTest, TheChoiceStartsOnItsDefaultAndGivesTheChosenItem) {
  struct Case {
    uint16_t start;
    int click;  // -1: none
    uint16_t chosen;
  } cases[] = {{2, -1, 2}, {0, 1, 1}, {0xFFFF, -1, 0xFFFF}, {0xFFFF, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TInputValueArgs args;
    args.Prompt = PStr("Вид оплаты"_ru);
    args.Type = kInputChoiceForm;
    args.Choices = {"Наличные"_ru, "Перечисление"_ru, "Взаимозачет"_ru};
    args.EmptyOnCancel = 1;
    std::memcpy(args.Value, &c.start, 2);
    TInputOutcome outcome = Run(args, [&](HWND d) {
      std::vector<HWND> radios;
      for (HWND b : Children(d, "Button"))
        if ((GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON ||
            (GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK) == BS_RADIOBUTTON)
          radios.push_back(b);
      ASSERT_EQ(radios.size(), 3u);
      EXPECT_NE(ButtonText(d, "Отмена"), nullptr);
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SendMessageA(radios[i], BM_GETCHECK, 0, 0) == BST_CHECKED, i == c.start) << i;
      if (c.start == 2) Painted(d);
      if (c.start == 2) SaveWindowShot("inputvalue-choice", d, 8);
      if (c.click >= 0) SendMessageA(radios[c.click], BM_CLICK, 0, 0);
      Ok(d);
    });
    EXPECT_EQ(outcome, TInputOutcome::Ok);
    uint16_t chosen = 0;
    std::memcpy(&chosen, args.Value, 2);
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST_F(InputValueDlgTest, TextsDatesAndTimesAndTheCancel) {
  // A text field holds at most the length limit.
  TInputValueArgs text;
  text.Prompt = PStr("Код");
  text.Type = kTypeString;
  text.LengthLimit = 5;
  TInputOutcome outcome = Run(text, [&](HWND d) {
    HWND edit = Children(d, "Edit").at(0);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5);
    SetWindowTextA(edit, "AB12");
    Ok(d);
  });
  EXPECT_EQ(outcome, TInputOutcome::Ok);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text.Value + 1), text.Value[0]), "AB12");

  TInputValueArgs date;
  date.Prompt = PStr("Дата"_ru);
  date.Type = kTypeDate;
  DayNum first = EncodeDayNum(1, 2, 2024);
  std::memcpy(date.Value, &first, 2);
  outcome = Run(date, [&](HWND d) {
    HWND edit = Children(d, "Edit").at(0);
    EXPECT_EQ(WindowText(edit), "01.02.2024");
    SetWindowTextA(edit, "15.03.2024");
    Ok(d);
  });
  EXPECT_EQ(outcome, TInputOutcome::Ok);
  DayNum got = 0;
  std::memcpy(&got, date.Value, 2);
  EXPECT_EQ(got, EncodeDayNum(15, 3, 2024));

  TInputValueArgs time;
  time.Prompt = PStr("Время"_ru);
  time.Type = kTypeTime;
  outcome = Run(time, [&](HWND d) {
    SetWindowTextA(Children(d, "Edit").at(0), "10:30:15");
    Press(ButtonText(d, "&Стоп"));
  });
  EXPECT_EQ(outcome, TInputOutcome::Cancel);

  // A type the dialog has no field for is not made.
  TInputValueArgs logical;
  logical.Type = kTypeLogical;
  EXPECT_EQ(RunInputValueDialog(module, logical), TInputOutcome::Failed);
}

}  // namespace
