// The in-place cell editors over a grid: typed numbers keep their form, money
// keeps kopecks, an untouched editor closes by itself, and each editor writes
// its value through the controller.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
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
#include "winframe/FieldServices.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiImageButton.h"
#include "winframe/UiTimer.h"

namespace {

// Columns: 0 text, 1 number (grouped), 2 money (two decimals, grouped), 3 date, 4 choice,
// 5 time, 6 account, 7 choice with an arrow (no entries), 8 text with a choice.
class EditorsRow : public TRowRecordEditor {
 public:
  using TRowRecordEditor::TRowRecordEditor;
  static inline uint32_t textLines = 1;  // lines of the text cell's editor
  bool BuildInPlace() override {
    Fields[0] = new TTextCellValue(0, -1, 20);
    Fields[0]->Lines = textLines;
    Fields[1] = new TNumberCellValue(1, -1, 18, 255, 0, 0, 0, 1);
    Fields[2] = new TMoneyCellValue(2, -1, 18, 2, 0, 0, 0, 1);
    Fields[3] = new TDateCellValue(3, -1);
    auto choice = new TChoiceCellValue(4, -1, 4);
    const char* const texts[] = {"zero", "one", "two", "three"};
    for (const char* t : texts) choice->AddChoice(PStr(t), PStr(std::string("menu ") + t));
    choice->EnableEntries(1 << 2, false);
    Fields[4] = choice;
    Fields[5] = new TTimeCellValue(5, -1);
    Fields[6] = new TAccountCellValue(6, -1);
    Fields[7] = new TChoiceCellValue(7, -1, 0, true);
    Fields[8] = new TTextCellValue(8, -1, 40, true);
    return true;
  }
  bool LoadRecord() override {
    Fields[0]->SetValue(PStr(Owner->GetCellLine(0, 0)));
    return true;
  }
  static inline int stores = 0;
  static inline std::function<void()> onStore;  // runs inside the store, as a message box would
  bool StoreRecord() override {
    if (onStore) onStore();
    return ++stores, true;
  }
};

class EditorsController : public TEditController {
 public:
  using TEditController::TEditController;
  int32_t DefaultColumn() override { return 0; }
  // The picker hooks answer what the tests put here and count their calls.
  int hooked = 0;
  DayNum hookDate = 0;
  std::string hookText, hookAccount;
  int32_t hookEntry = 0;
  bool PickDate(HWND, DayNum& date) override { return ++hooked, date = hookDate, true; }
  bool PickText(HWND, std::string& text) override { return ++hooked, text = hookText, true; }
  bool PickAccount(HWND, std::string& code) override { return ++hooked, code = hookAccount, true; }
  bool PickChoice(HWND, int32_t& entry) override { return ++hooked, entry = hookEntry, true; }
  void BuildRecordEditor() override {
    delete RecordEditor;
    RecordEditor = nullptr;
    EditorsRow* e = NewObj<EditorsRow>(this, false, nullptr);
    if (e && e->OpenInPlace()) RecordEditor = e; else delete e;
  }
};

// A controller whose memory outlives it, marked when it is destroyed: what
// is written into it after its grid freed it shows in the marks.
class MarkedController : public EditorsController {
 public:
  using EditorsController::EditorsController;
  static constexpr int32_t kGonePicks = 1000;
  static constexpr uint8_t kGoneClosing = 0x5A;
  static inline void* kept = nullptr;
  ~MarkedController() override {
    PickNesting = kGonePicks;
    Closing = kGoneClosing;
  }
  static void operator delete(void* p) { kept = p; }  // kept for the test; one object per test
  std::function<void()> onPick;
  bool PickAccount(HWND, std::string& code) override {
    if (onPick) onPick();
    code = "60";
    return true;
  }
  static MarkedController* Kept() { return static_cast<MarkedController*>(kept); }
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
    EditorsRow::textLines = 1;
    SetThousandsSep(' ');
    controller = new EditorsController(host.grid);
    host.grid->Controller.reset(controller);
    host.grid->formats = std::vector<uint32_t>(9, 9);
    host.grid->formats[3] = 14;  // room for the date's parts beside them
    host.grid->Refresh();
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

TEST_F(CellEditors, TimePartsAreKeptAsTypedAndOutOfRangeIsRefusedOnPost) {
  struct Case {
    const char* typed;  // ":" and "." move on to the next part; "\b" empties the selected part
    const char* text;   // the cell's text: the parts as typed
    TimeSecs stored;    // -1: refused when the row is posted
    const char* reopened = nullptr;  // what the refused editor shows again, when not the text
  } cases[] = {
      {"123456", "12:34:56", HMSToSeconds(12, 34, 56)},
      {"7:5.9", "7:5:9", HMSToSeconds(7, 5, 9)},
      {"000000", "00:00:00", 0},
      {"240000", "24:00:00", -1},  // never wrapped to midnight
      {"126000", "12:60:00", -1},
      {"120060", "12:00:60", -1},
      {"12:\b:00", "12::00", -1},  // an empty minute is not midnight either
      {"1234\b\b\b", "1::00", -1, "01::00"},  // Backspace at the start of the minutes takes the hours' last digit
  };
  for (const Case& c : cases) {
    ASSERT_NE(Open(5), nullptr) << c.typed;
    EXPECT_EQ(FocusText(), "00") << "hours first";
    Type(c.typed);
    controller->StoreEditorValue();
    EXPECT_EQ(controller->GetCellLine(5, 0), c.text) << c.typed;
    auto value = static_cast<TTimeCellValue*>(static_cast<EditorsRow*>(controller->RecordEditor)->Fields[5]);
    if (c.stored >= 0) {
      EXPECT_EQ(value->Value, c.stored) << c.typed;
    }
    TModalRecorder boxes;
    EXPECT_EQ(controller->Post(false, true), c.stored >= 0) << c.typed;
    if (c.stored >= 0) {
      EXPECT_TRUE(boxes.Shown().empty()) << c.typed;
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u) << c.typed;
      EXPECT_NE(boxes.Last().text.find("Некорректное время"_ru), std::string::npos);
      // The editor opens again on what was typed.
      ASSERT_NE(Open(5), nullptr);
      auto t = dynamic_cast<TTimeCellEditor*>(controller->Editor);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->PartText(0) + ":" + t->PartText(1) + ":" + t->PartText(2), c.reopened ? c.reopened : c.text)
          << c.typed;
    }
    controller->Cancel();
  }
  // ":" is a time part's separator only: in a date it beeps and stays.
  ASSERT_NE(Open(3), nullptr);
  auto date = dynamic_cast<TDateCellEditor*>(controller->Editor);
  ASSERT_NE(date, nullptr);
  Type("1:");
  EXPECT_EQ(date->Current, 0);
  Type(".");
  EXPECT_EQ(date->Current, 1);
  controller->Cancel();
}

TEST_F(CellEditors, DatePartsLieRightOrLeftAndAClickBesideThemFocusesAPart) {
  for (uint8_t atLeft : {0, 1}) {
    ASSERT_NE(Open(3), nullptr);
    auto date = dynamic_cast<TDateCellEditor*>(controller->Editor);
    ASSERT_NE(date, nullptr);
    date->Value->PartsAtLeft = atLeft;
    date->Reposition();
    RECT client;
    GetClientRect(date->Window, &client);
    const int b = date->BorderWidth;
    ASSERT_NE(date->Button, nullptr);
    RECT button;
    GetWindowRect(date->Button->Window, &button);
    MapWindowPoints(nullptr, date->Window, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.right, client.right - b) << "the button at the right edge";
    EXPECT_EQ(button.right - button.left, TCellEditorWindow::ScaledButtonWidth());
    if (atLeft) {
      EXPECT_EQ(date->PartX[0], b) << "the day at the border";
    } else {
      EXPECT_EQ(date->PartX[2] + date->PartW[2], button.left) << "the year right before the button";
      EXPECT_GT(date->PartX[0], b);
    }
    // Each part is a real window where the layout says.
    RECT month;
    GetWindowRect(date->Parts[1]->Window, &month);
    MapWindowPoints(nullptr, date->Window, reinterpret_cast<POINT*>(&month), 2);
    EXPECT_EQ(month.left, date->PartX[1]);
    // Clicks beside the parts: left of the month to the day, left of the year to the month.
    const int y = client.bottom / 2;
    const int xs[3] = {date->PartX[1] - 1, date->PartX[2] - 1, date->PartX[1] - 1};
    const int wanted[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
      ClickAt(date->Window, POINT{xs[i], y});
      host.Settle();
      ASSERT_EQ(controller->Editor, date);
      EXPECT_EQ(date->Current, wanted[i]) << "click at " << xs[i];
      EXPECT_EQ(GetFocus(), date->Parts[wanted[i]]->Window);
    }
    // A tool tip closing over a part makes the grid paint again, frame and children.
    host.Settle();
    RECT dirty{};
    EXPECT_FALSE(GetUpdateRect(host.grid->Window, &dirty, FALSE));
    NMHDR notice{date->Parts[0]->Window, 0, UINT(TTN_POP)};
    SendMessageA(date->Parts[0]->Window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    EXPECT_TRUE(GetUpdateRect(host.grid->Window, &dirty, FALSE));
    controller->Cancel();
  }
  // At the grid's right edge the editor keeps to its cell and the button takes what
  // the parts leave: nothing when that is under 10 pixels.
  RECT gridRect{};
  GetClientRect(host.grid->Window, &gridRect);
  std::vector<bool> shown;
  for (uint32_t chars : {14u, 8u}) {
    host.grid->formats[3] = chars;
    host.grid->Refresh();
    host.Settle();
    ASSERT_NE(Open(3), nullptr);
    auto date = dynamic_cast<TDateCellEditor*>(controller->Editor);
    ASSERT_NE(date, nullptr);
    RECT cell{};
    ASSERT_TRUE(host.grid->CellLineRect(3, 1, 0, cell));
    SetWindowPos(host.grid->Window, nullptr, 0, 0, cell.right + 4, gridRect.bottom, SWP_NOMOVE | SWP_NOZORDER);
    date->Reposition();
    RECT placed{};
    GetWindowRect(date->Window, &placed);
    MapWindowPoints(nullptr, host.grid->Window, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.right, cell.right) << "no wider than the cell";
    const int left = (placed.right - placed.left - 2 * date->BorderWidth) - date->PartsWidth();
    const int button = left < 10 ? 0 : std::min(left, TCellEditorWindow::ScaledButtonWidth());
    EXPECT_EQ(IsWindowVisible(date->Button->Window) != FALSE, button > 0) << chars;
    shown.push_back(button > 0);
    if (button) {
      RECT b{};
      GetWindowRect(date->Button->Window, &b);
      EXPECT_EQ(b.right - b.left, button) << chars;
    }
    controller->Cancel();
  }
  host.grid->formats[3] = 14;
  EXPECT_EQ(shown, (std::vector<bool>{true, false})) << "a wide cell keeps its button, a narrow one none";
  SetWindowPos(host.grid->Window, nullptr, 0, 0, gridRect.right, gridRect.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

namespace {
std::vector<std::string> gChoiceCalls;
std::string gChosenCode;
TScetLookup FindTestScet(const PStr& code) {
  std::string c(code.View());
  if (c == "62") return TScetLookup::HasSubScets;
  if (c == "51" || c == "62/1") return TScetLookup::Found;
  return TScetLookup::None;
}
bool SelectTestScet(TUiObject*, const PStr& caption, PStr& code, int) {
  gChoiceCalls.push_back(std::string(caption.View()) + "|" + std::string(code.View()));
  code = PStr(gChosenCode);
  return !gChosenCode.empty();
}
}  // namespace

TEST_F(CellEditors, EnterOnAnAccountCodeCommitsOrOpensTheChartAtTheCode) {
  TFieldServices chart;
  chart.FindScet = FindTestScet;
  chart.SelectScet = SelectTestScet;
  SetFieldServices(chart);
  const std::string credit = "Выберите счет кредита"_ru;
  struct Case {
    const char* typed;
    const char* chosen;  // "": the choice is cancelled
    std::vector<std::string> calls;
    const char* stored;  // after Enter (and the choice)
    int column;          // where the editor stands afterwards
  } cases[] = {
      {"62", "62/1", {credit + "|62/"}, "62/1", 7},  // sub-accounts: "/" and the choice
      {"51", "", {}, "51", 7},                        // an account without sub-accounts commits
      {"", "", {credit + "|"}, "", 6},                // nothing typed: the choice, cancelled
      {"99/", "", {credit + "|99/"}, "99/", 6},       // no such account, open-ended
      {"99", "", {}, "99", 7},                        // unknown codes are the value's check's business
  };
  for (const Case& c : cases) {
    gChoiceCalls.clear();
    gChosenCode = c.chosen;
    ASSERT_NE(Open(6), nullptr) << c.typed;
    PressKeys({VK_BACK});
    Type(c.typed);
    PressKeys({VK_RETURN});
    host.Settle();
    EXPECT_EQ(gChoiceCalls, c.calls) << c.typed;
    EXPECT_EQ(controller->Column(), c.column) << c.typed;
    if (c.column == 6) controller->StoreEditorValue();
    EXPECT_EQ(controller->GetCellLine(6, 0), c.stored) << c.typed;
    controller->Cancel();
  }
  // The debit column's choice says so.
  ASSERT_NE(Open(6), nullptr);
  auto account = dynamic_cast<TAccountCellEditor*>(controller->Editor);
  ASSERT_NE(account, nullptr);
  account->Value->Column = 0;
  EXPECT_EQ(account->PickerCaption(), "Выберите счет дебета"_ru);
  account->Value->Column = 6;
  EXPECT_EQ(account->PickerCaption(), credit);
  controller->Cancel();
  SetFieldServices(TFieldServices{});
}

TEST_F(CellEditors, AChoiceMenuShowsDisplayTextsAndSelectsTheChosenEntry) {
  ASSERT_NE(Open(4), nullptr);
  auto choice = dynamic_cast<TChoiceCellEditor*>(controller->Editor);
  ASSERT_NE(choice, nullptr);
  std::vector<std::string> items;
  std::vector<UINT> states;
  TModalRecorder menus{2003};
  menus.onShow = [&](const TModalRequest& r) {
    HMENU menu = static_cast<HMENU>(r.dialog);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[64] = {};
      GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
      items.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + text);
      states.push_back(GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED));
    }
  };
  PressKeys({VK_F2});
  host.Settle();
  EXPECT_EQ(items, (std::vector<std::string>{"2000 menu zero", "2001 menu one", "2002 menu two", "2003 menu three"}));
  EXPECT_EQ(states, (std::vector<UINT>{MF_CHECKED, 0, MF_GRAYED, 0}));
  RECT r;
  GetClientRect(choice->Window, &r);
  POINT corner{r.right - 2, r.bottom - 2};
  ClientToScreen(choice->Window, &corner);
  EXPECT_EQ(menus.Last().at.x, corner.x);
  EXPECT_EQ(menus.Last().at.y, corner.y);
  EXPECT_EQ(choice->Selected, 3);
  EXPECT_EQ(choice->ShownText, "three") << "the cell shows the value text";

  // A right click opens it where the mouse is; closed without a choice, nothing changes.
  POINT at{5, 4};
  POINT s = at;
  ClientToScreen(choice->Window, &s);
  SetCursorPos(s.x, s.y);
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  SendMouse(MOUSEEVENTF_RIGHTUP);
  host.Settle();
  ASSERT_EQ(menus.Shown().size(), 2u) << "one menu for one click";
  EXPECT_EQ(menus.Last().at.x, s.x);
  EXPECT_EQ(menus.Last().at.y, s.y);
  EXPECT_EQ(choice->Selected, 3);

  // With a requisite or definition the table window's hook answers instead of the menu.
  controller->Options &= ~TEditController::kAdvanceAfterPick;
  choice->Value->RekvOrOpr = 1;
  controller->hookEntry = 1;
  PressKeys({VK_F2});
  host.Settle();
  EXPECT_EQ(menus.Shown().size(), 2u);
  EXPECT_EQ(controller->hooked, 1);
  EXPECT_EQ(choice->Selected, 1);
  choice->Value->RekvOrOpr = 0;
  controller->StoreEditorValue();
  EXPECT_EQ(controller->GetChoice(4), 1);
  controller->Cancel();

  // A choice with an arrow but no entries: the arrow opens nothing; with one it opens the menu below.
  ASSERT_NE(Open(7), nullptr);
  auto arrow = dynamic_cast<TArrowChoiceCellEditor*>(controller->Editor);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(arrow->Button, nullptr);
  RECT b, e;
  GetWindowRect(arrow->Button->Window, &b);
  GetWindowRect(arrow->Window, &e);
  EXPECT_EQ(b.right, e.right) << "the arrow inside the right edge";
  EXPECT_EQ(b.bottom - b.top, e.bottom - e.top);
  const POINT middle{(b.left + b.right) / 2 - e.left, (b.top + b.bottom) / 2 - e.top};
  ClickAt(arrow->Window, middle);
  host.Settle();
  EXPECT_EQ(menus.Shown().size(), 2u);
  arrow->Choice()->AddChoice(PStr("x"), PStr("menu x"));
  bool pressed = false;
  menus.onShow = [&](const TModalRequest&) { pressed = arrow->Button->ShowsPressed(); };
  ClickAt(arrow->Window, middle);
  host.Settle();
  ASSERT_EQ(menus.Shown().size(), 3u);
  EXPECT_EQ(menus.Last().at.x, e.right - 2);
  EXPECT_EQ(menus.Last().at.y, e.bottom - 2);
  EXPECT_TRUE(pressed) << "the arrow shows pressed while its menu is open";
  EXPECT_FALSE(arrow->Button->ShowsPressed());
  controller->Cancel();
}

TEST_F(CellEditors, PickerHooksAnswerForDatesAndTextsInPlaceOfTheirOwnPickers) {
  controller->Options &= ~TEditController::kAdvanceAfterPick;
  controller->hookDate = EncodeDayNum(9, 5, 2025);
  ASSERT_NE(Open(3), nullptr);
  auto date = dynamic_cast<TDateCellEditor*>(controller->Editor);
  ASSERT_NE(date, nullptr);
  date->Value->RekvOrOpr = 1;
  PressKeys({VK_F2});
  host.Settle();
  date->Value->RekvOrOpr = 0;
  EXPECT_EQ(controller->hooked, 1);
  EXPECT_EQ(date->PartText(0) + "." + date->PartText(1) + "." + date->PartText(2), "09.05.2025");
  EXPECT_TRUE(date->IsModified());
  controller->StoreEditorValue();
  EXPECT_EQ(controller->GetDate(3), EncodeDayNum(9, 5, 2025));
  controller->Cancel();

  // The text's button always asks the table window; Enter does too while the text is empty.
  controller->hookText = "picked";
  ASSERT_NE(Open(8), nullptr);
  auto text = dynamic_cast<TTextChoiceCellEditor*>(controller->Editor);
  ASSERT_NE(text, nullptr);
  PressKeys({VK_RETURN});
  host.Settle();
  EXPECT_EQ(controller->hooked, 2);
  EXPECT_EQ(text->EditText(), "picked");
  EXPECT_EQ(GetFocus(), text->Edit->Window) << "the edit has the focus back";
  EXPECT_FALSE(text->WantsPickerOnEnter()) << "a text that is there commits";
  controller->StoreEditorValue();
  EXPECT_EQ(controller->GetCellLine(8, 0), "picked");
  controller->Cancel();
}

TEST_F(CellEditors, RowCommandsInAnEditorGoToTheGridAndEndTheEdit) {
  for (int column : {0, 3, 5}) {
    ASSERT_NE(Open(column), nullptr) << column;
    host.grid->commands.clear();
    // A menu command reaches the focused edit or part first.
    SendMessageA(controller->Editor->Window, WM_COMMAND, MAKEWPARAM(CmdEditRow, 0), 0);
    host.Settle();
    EXPECT_EQ(host.grid->commands, (std::vector<unsigned>{CmdEditRow})) << column;
    EXPECT_EQ(controller->Editor, nullptr) << column;
    controller->Cancel();
  }
}

// A multi-line text cell takes a new line on Enter until its lines are
// reached, and the row stays open meanwhile; a grid whose window goes away
// with such a row open drops it, unstored, as closing the window does.
TEST_F(CellEditors, AMultiLineCellTakesLinesAndAGridGoingAwayDropsItsOpenRow) {
  EditorsRow::textLines = 3;
  host.grid->layout = 0x0301;
  ASSERT_NE(Open(0), nullptr);
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  Type("ab");
  PressKeys({VK_RETURN});
  host.Settle();
  Type("cd");
  ASSERT_NE(controller->Editor, nullptr) << "Enter opened a line, it did not end the row";
  EXPECT_EQ(FocusText(), "ab\r\ncd");
  EXPECT_EQ(controller->GetCellLine(0, 1), "") << "the row shows the new line";
  RECT cell{}, placed{};
  ASSERT_TRUE(host.grid->CellLineRect(0, 1, -1, cell));
  GetWindowRect(controller->Editor->Window, &placed);
  MapWindowPoints(nullptr, host.grid->Window, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_TRUE(EqualRect(&cell, &placed)) << "the editor covers the grown cell, all its lines";
  PressKeys({VK_RETURN});
  host.Settle();
  Type("e");
  EXPECT_EQ(FocusText(), "ab\r\ncd\r\ne");
  // Destroying a window hides it first, and the focus leaves the editor then.
  EditorsRow::stores = 0;
  ShowWindow(host.frame->Window, SW_HIDE);
  SetFocus(TestStage()->Window);
  host.Settle();
  EXPECT_EQ(EditorsRow::stores, 0);
  EXPECT_EQ(controller->Editor, nullptr);
}

// A window closed while a picker of its cell editor runs, or while a row is
// stored, frees the grid's controller; neither the editor nor the store writes
// into it afterwards.
TEST_F(CellEditors, AGridGoingDuringAPickerOrAStoreLeavesItsFreedControllerAlone) {
  for (bool duringStore : {false, true}) {
    SCOPED_TRACE(duringStore ? "store" : "picker");
    GridHost other(0, 5);
    MarkedController::kept = nullptr;
    auto marked = new MarkedController(other.grid);
    other.grid->Controller.reset(marked);
    other.grid->formats = std::vector<uint32_t>(9, 9);
    other.grid->Refresh();
    SetFocus(other.grid->Window);
    other.Settle();
    const int column = duringStore ? 0 : 6;
    other.grid->MoveTo(column, 1);
    ASSERT_TRUE(marked->BeginEdit(column, 0, false, false));
    other.Settle();
    TTableGrid* grid = other.grid;
    auto closeWindow = [grid] { TUiObject::Free(grid); };
    if (duringStore) {
      EditorsRow::onStore = closeWindow;
      PostMessageA(GetFocus(), WM_CHAR, 'x', 0);
      other.Settle();
      marked->Post(false, true);
      EditorsRow::onStore = nullptr;
    } else {
      auto account = dynamic_cast<TAccountCellEditor*>(marked->Editor);
      ASSERT_NE(account, nullptr);
      marked->onPick = closeWindow;
      account->Value->RekvOrOpr = 1;
      account->OpenPicker();
    }
    other.Settle();
    ASSERT_NE(MarkedController::Kept(), nullptr) << "the grid freed its controller";
    EXPECT_EQ(MarkedController::Kept()->PickNesting, MarkedController::kGonePicks);
    EXPECT_EQ(MarkedController::Kept()->Closing, MarkedController::kGoneClosing);
    ResetEditLock();
  }
}
