// The in-place cell editors over a grid: typed numbers keep their form, money
// keeps kopecks, an untouched editor closes by itself, and each editor writes
// its value through the controller.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "GridFixture.h"
#include "ModalScript.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "tables/CellEditors.h"
#include "tables/EditLock.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "tables/TRecordEditor.h"
#include "winframe/TUiApp.h"
#include "winframe/UiTimer.h"

namespace {

// Columns: 0 text, 1 number (grouped), 2 money (two decimals, grouped), 3 date, 4 choice.
class EditorsRow : public TRowRecordEditor {
 public:
  using TRowRecordEditor::TRowRecordEditor;
  bool BuildInPlace() override {
    Fields[0] = new TTextCellValue(0, -1, 20);
    Fields[1] = new TNumberCellValue(1, -1, 18, 255, 0, 0, 0, 1);
    Fields[2] = new TMoneyCellValue(2, -1, 18, 2, 0, 0, 0, 1);
    Fields[3] = new TDateCellValue(3, -1);
    auto choice = new TChoiceCellValue(4, -1, 4);
    const char* const texts[] = {"zero", "one", "two", "three"};
    for (const char* t : texts) choice->AddChoice(PStr(t), PStr(std::string("menu ") + t));
    choice->EnableEntries(1 << 2, false);
    Fields[4] = choice;
    return true;
  }
  bool LoadRecord() override {
    Fields[0]->SetValue(PStr(Owner->GetCellLine(0, 0)));
    return true;
  }
  bool StoreRecord() override { return true; }
};

class EditorsController : public TEditController {
 public:
  using TEditController::TEditController;
  int32_t DefaultColumn() override { return 0; }
  void BuildRecordEditor() override {
    delete RecordEditor;
    RecordEditor = nullptr;
    EditorsRow* e = NewObj<EditorsRow>(this, false, nullptr);
    if (e && e->OpenInPlace()) RecordEditor = e; else delete e;
  }
};

class StageApp : public TUiApp {
 public:
  StageApp() : TUiApp("stage") { MainWindow = TestStage(); }
  ~StageApp() override { MainWindow = nullptr; }
  void CreateMainWindow() override {}
};

std::vector<std::pair<UINT_PTR, UINT>> gTimers;
bool RecordTimer(HWND, UINT_PTR id, UINT milliseconds) {
  gTimers.emplace_back(id, milliseconds);
  return true;
}

class CellEditors : public testing::Test {
 protected:
  StageApp app;
  GridHost host{0, 5};
  EditorsController* controller = nullptr;
  char savedSep = GetThousandsSep();
  void SetUp() override {
    ResetEditLock();
    SetThousandsSep(' ');
    controller = new EditorsController(host.grid);
    host.grid->Controller = controller;
    SetForegroundWindow(TestStage()->Window);
    SetFocus(host.grid->Window);
    host.Settle();
  }
  void TearDown() override {
    SetThousandsSep(savedSep);
    ResetEditLock();
  }
  TCellEditorWindow* Open(int column) {
    host.grid->MoveTo(column, 1);
    EXPECT_TRUE(controller->BeginEdit(column, 0, false, false));
    host.Settle();
    return dynamic_cast<TCellEditorWindow*>(controller->Editor);
  }
  // Digits through the keyboard, anything else as characters to the focus.
  void Type(const std::string& text) {
    for (char c : text) {
      if (c >= '0' && c <= '9')
        PressKeys({WORD(c)});
      else
        PostMessageA(GetFocus(), WM_CHAR, WPARAM(uint8_t(c)), 0);
      host.Settle();
    }
  }
  std::string FocusText() {
    char text[256] = {};
    GetWindowTextA(GetFocus(), text, sizeof text);
    return text;
  }
  int Caret() {
    DWORD start = 0, end = 0;
    SendMessageA(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return int(end);
  }
};

}  // namespace

TEST_F(CellEditors, TheEditorLiesOverItsCellInARedFrameAndWritesItsText) {
  TCellEditorWindow* editor = Open(0);
  ASSERT_NE(editor, nullptr);
  char cls[64] = {};
  GetClassNameA(editor->Window, cls, sizeof cls);
  EXPECT_STREQ(cls, "PeiteIkkuna");
  RECT cell{}, placed{};
  ASSERT_TRUE(host.grid->CellLineRect(0, 1, 0, cell));
  GetWindowRect(editor->Window, &placed);
  MapWindowPoints(nullptr, host.grid->Window, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_TRUE(EqualRect(&cell, &placed));
  HDC dc = GetDC(editor->Window);
  EXPECT_EQ(GetPixel(dc, 0, 2), RGB(255, 0, 0));
  ReleaseDC(editor->Window, dc);
  EXPECT_EQ(FocusText(), "r1c0");
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  PostMessageA(GetFocus(), WM_CHAR, 'a', 0);
  PostMessageA(GetFocus(), WM_CHAR, '\t', 0);  // swallowed: Tab is a key, not a character
  host.Settle();
  PressKeys({VK_TAB});
  host.Settle();
  EXPECT_EQ(controller->GetCellLine(0, 0), "a");
  EXPECT_EQ(controller->GetText(0), "a");
  EXPECT_TRUE(controller->IsRowChanged());
  EXPECT_EQ(controller->Column(), 1) << "Tab went on to the next cell";
  controller->Cancel();
}

TEST_F(CellEditors, NumbersKeepTheirFormAsTheyAreTyped) {
  ASSERT_NE(Open(1), nullptr);
  EXPECT_EQ(FocusText(), "0");
  Type("1234");
  EXPECT_EQ(FocusText(), "1 234");
  EXPECT_EQ(Caret(), 5) << "the caret stays at the end";
  Type("-");
  EXPECT_EQ(FocusText(), "-1 234");
  Type("+");
  EXPECT_EQ(FocusText(), "1 234");
  PressKeys({VK_RETURN});
  host.Settle();
  EXPECT_EQ(controller->GetNumber(1), 1234);
  EXPECT_EQ(controller->GetCellLine(1, 0), "1 234");
  EXPECT_EQ(controller->Column(), 2) << "Enter went on to the money cell";
  controller->Cancel();
}

TEST_F(CellEditors, MoneyRefusesAThirdDecimalAndStoresKopecks) {
  struct Case {
    const char* typed;
    const char* shown;
    Kopecks stored;
  } cases[] = {
      {"12.345", "12.34", 1234},  // the 5 is refused, never rounded away
      {"1234567.8", "1 234 567.80", 123456780},
      {"-5.05", "-5.05", -505},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Open(2), nullptr) << c.typed;
    EXPECT_EQ(FocusText(), "0.00");
    Type(c.typed);
    EXPECT_EQ(FocusText(), c.shown) << c.typed;
    controller->StoreEditorValue();
    EXPECT_EQ(controller->GetMoney(2), c.stored) << c.typed;
    controller->Cancel();
  }
  // The refusal is a beep: the typing rule answers it for a third decimal only.
  TNumberTextForm money;
  money.Decimals = 2;
  money.JumpsToPoint = true;
  EXPECT_EQ(TypeNumberChar(money, '5', "12.34", 5, 5).Kind, TNumberCharAction::kBeep);
  EXPECT_EQ(TypeNumberChar(money, '5', "12.3", 4, 4).Kind, TNumberCharAction::kPut);
}

TEST_F(CellEditors, AnUntouchedEditorClosesWhenIdleAndATypedOneStays) {
  TUiTimerHook old = SetUiTimerHook(RecordTimer);
  gTimers.clear();
  TCellEditorWindow* editor = Open(0);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(gTimers.at(0), (std::pair<UINT_PTR, UINT>{7656, 20000}));
  EXPECT_EQ(gTimers.at(1), (std::pair<UINT_PTR, UINT>{7657, 300}));
  SendMessageA(editor->Window, WM_TIMER, 7656, 0);
  host.Settle();
  EXPECT_EQ(controller->Editor, nullptr) << "nothing typed: the editor went by itself";

  editor = Open(0);
  ASSERT_NE(editor, nullptr);
  gTimers.clear();
  Type("7");
  EXPECT_EQ(gTimers, (std::vector<std::pair<UINT_PTR, UINT>>{{7656, 0}})) << "a key stops the idle clock";
  SendMessageA(editor->Window, WM_TIMER, 7656, 0);
  host.Settle();
  EXPECT_EQ(controller->Editor, editor) << "a typed editor stays";
  controller->Cancel();
  SetUiTimerHook(old);
}

TEST_F(CellEditors, SpaceStepsAChoiceOverItsDisabledEntries) {
  TCellEditorWindow* editor = Open(4);
  ASSERT_NE(editor, nullptr);
  auto choice = dynamic_cast<TChoiceCellEditor*>(editor);
  ASSERT_NE(choice, nullptr);
  std::vector<int32_t> seen{choice->Selected};
  for (int i = 0; i < 3; ++i) {
    PressKeys({VK_SPACE});
    host.Settle();
    seen.push_back(choice->Selected);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 3, 0}));
  for (int i = 0; i < 3; ++i) {
    PressKeys({VK_SHIFT, VK_SPACE});
    host.Settle();
    seen.push_back(choice->Selected);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 3, 0, 3, 1, 0}));
  PressKeys({VK_SPACE});
  host.Settle();
  controller->StoreEditorValue();
  EXPECT_EQ(controller->GetChoice(4), 1);
  EXPECT_EQ(controller->GetCellLine(4, 0), "one") << "the cell shows the entry's value text";
  controller->Cancel();
}

TEST_F(CellEditors, DateDigitsFillThePartsInTurnAndABadDateIsRefusedOnPost) {
  ASSERT_NE(Open(3), nullptr);
  Type("31122024");
  controller->StoreEditorValue();
  EXPECT_EQ(controller->GetDate(3), EncodeDayNum(31, 12, 2024));
  EXPECT_EQ(controller->GetCellLine(3, 0), "31.12.2024");
  controller->Cancel();

  struct Case {
    const char* typed;  // "." moves on to the next part; "\b" empties the selected month
    const char* text;
  } refused[] = {{"31.02.2024", "31.02.2024"}, {"15.\b.2024", "15..2024"}};
  for (const Case& c : refused) {
    ASSERT_NE(Open(3), nullptr) << c.typed;
    Type(c.typed);
    controller->StoreEditorValue();
    EXPECT_EQ(controller->GetCellLine(3, 0), c.text);
    TModalRecorder boxes;
    EXPECT_FALSE(controller->Post(false, true)) << c.typed;
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.typed;
    EXPECT_NE(boxes.Last().text.find("Некорректная дата"_ru), std::string::npos);
    controller->Cancel();
  }
}
