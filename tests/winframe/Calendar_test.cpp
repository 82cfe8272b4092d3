// The holiday list and the three-month calendar: keys, arrows held down, the
// colours of Sundays and holidays, tooltips and the modal calendar dialog.
#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>
#include "GridTest.h"
#include "Shot.h"
#include "TestFolders.h"
#include "WinframeTest.h"
#include "core/CodePage.h"
#include "core/Holidays.h"
#include "winframe/TUiCalendar.h"

namespace {
// A holiday file in a scratch folder that is the current folder meanwhile.
class HolidayFolder {
 public:
  // The order matters: the file is written and closed, its folder becomes current, and only then
  // is the loaded list dropped, so that the next query reads this file and not one remembered from
  // an earlier test.
  explicit HolidayFolder(const std::string& lines) {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    old_ = cwd;
    dir_ = trwtest::FreshTempFolder("trw_holidays");
    std::ofstream(dir_ + "\\holiday.ini") << "[HoliDay]\r\n" << trw::Utf8ToAnsi(lines);
    SetCurrentDirectoryA(dir_.c_str());
    FreeHolidays();
  }
  // Drops the list so that no later test sees these days, and leaves the folder before removing
  // it, because Windows does not delete a folder that is a process's current one.
  ~HolidayFolder() {
    FreeHolidays();
    SetCurrentDirectoryA(old_.c_str());
    trwtest::RemoveTree(dir_);
  }

 private:
  std::string old_, dir_;
};

// The length of a key decides its meaning: "0101" is a day and month in every year, "07" a day in
// every month, "02012025" a single date. The three characters of "010" fit none of these and end
// the list, so "0803" after it is not read.
const char* kHolidays =
    "0101=Новый год\r\n07=Седьмое число\r\n2512=Рождество\r\n02012025=Особый день\r\n"
    "010=обрыв\r\n0803=Восьмое марта\r\n";

// Gives "-" for a day that is no holiday, so one comparison covers both the answer and the name.
std::string Name(DayNum n) {
  std::string name;
  return IsHoliday(n, &name) ? trw::AnsiToUtf8(name) : "-";
}

// A calendar in a plain window, its windows made.
struct CalendarHost {
  TUiWindow* top;
  TUiCalendar* calendar;
  CalendarHost() {
    top = new TUiWindow(nullptr, "host");
    top->Style = WS_POPUP | WS_VISIBLE;
    top->X = 0, top->Y = 0, top->W = 660, top->H = 300;
    calendar = new TUiCalendar(top, "");
    EXPECT_TRUE(top->CreateHandle());
  }
  // Only the top window is freed, as the calendar was created with it as parent.
  ~CalendarHost() { TUiObject::Free(top); }
  void Show(DayNum n) { calendar->ExchangeData(&n, UiExchangeWrite); }
  // Sent and not posted, so the key has been handled by the time the call returns and the state
  // can be checked at once.
  void Key(WPARAM key) { SendMessageA(calendar->Window, WM_KEYDOWN, key, 0); }
  // Returns -1 for a date outside the three months shown. Callers that use the result as an index
  // must pass a date that is on view.
  int CellOf(DayNum n) {
    for (int i = 0; i < TUiCalendar::kCellCount; ++i)
      if (calendar->Cells[i].Date == n) return i;
    return -1;
  }
};

// Pixels of a cell's text drawn into a bitmap: pure red, and black.
struct InkCount { int red = 0, black = 0; };
InkCount InkOf(const TCalendarCell& cell) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made compatible with the screen, because a new memory context holds a one-colour bitmap and
  // one made to match it could not show red. It reaches past the cell's right and bottom edges
  // since the cell draws at its own place in the calendar, not at 0,0.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cell.Rect.right + 2, cell.Rect.bottom + 2);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  cell.Draw(dc);
  InkCount ink;
  // Two pixels at each edge are left out, so only the inside of the cell is counted.
  for (int y = cell.Rect.top + 2; y < cell.Rect.bottom - 2; ++y)
    for (int x = cell.Rect.left + 2; x < cell.Rect.right - 2; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      ink.red += c == RGB(255, 0, 0);
      ink.black += c == RGB(0, 0, 0);
    }
  // The old bitmap goes back first, since a bitmap should not be deleted while it is selected into
  // a context.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return ink;
}
}  // namespace

TEST(Holidays, KeysMarkDaysMonthsAndYearsUntilAKeyOfAnotherLength) {
  HolidayFolder folder(kHolidays);
  // 7 February and 7 November both come from the key "07". 2 January counts in 2025 but not in
  // 2024, and 8 March stays an ordinary day because its key lies behind the stop.
  struct Case { int d, m, y; const char* name; } cases[] = {
      {1, 1, 2023, "Новый год"},   {1, 1, 2030, "Новый год"},  {7, 2, 2024, "Седьмое число"},
      {7, 11, 1999, "Седьмое число"}, {25, 12, 2010, "Рождество"}, {2, 1, 2025, "Особый день"},
      {2, 1, 2024, "-"},           {8, 3, 2024, "-"},          {26, 12, 2010, "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(EncodeDayNum(c.d, c.m, c.y)), c.name) << c.d << "." << c.m;
  EXPECT_FALSE(IsHolidayDate(kNoDate));
}

TEST(Holidays, AKeyThatIsNoNumberStopsTheListAndItsQueryAnswersNo) {
  // "0a" has a valid length but is no number. It ends the list as well, so the first key is kept
  // and 8 March is not.
  HolidayFolder folder("0101=Новый год\r\n0a=плохой\r\n0803=Восьмое марта\r\n");
  DayNum newYear = EncodeDayNum(1, 1, 2024);
  // These two identical calls must stay in this order: the first one loads the list and answers no
  // even for a day that is in it, and the second one finds the day.
  EXPECT_FALSE(IsHolidayDate(newYear));  // the query that read the list
  EXPECT_TRUE(IsHolidayDate(newYear));
  EXPECT_FALSE(IsHolidayDate(EncodeDayNum(8, 3, 2024)));
}

TEST(Holidays, NoFileMeansNoHolidays) {
  HolidayFolder folder("");
  // The relative name works because the scratch folder is the current one. The list is dropped
  // afterwards so that the query has to look for the file again.
  DeleteFileA("holiday.ini");
  FreeHolidays();
  EXPECT_FALSE(IsHolidayDate(EncodeDayNum(1, 1, 2024)));
}

TEST(Calendar, KeysMoveTheDateAndTheThreeMonthsFollow) {
  HolidayFolder folder(kHolidays);
  CalendarHost h;
  TUiCalendar* c = h.calendar;
  // PageDown, then Down n times.
  auto pageThenDown = [](int n) {
    // Fills n + 1 places with Down and then turns the first into PageDown, so pageThenDown(28) is
    // 29 keys.
    std::vector<WPARAM> keys(size_t(n) + 1, VK_DOWN);
    keys[0] = VK_NEXT;
    return keys;
  };
  // The keys from a date shown as the first day's month.
  struct Case { const char* what; DayNum start; std::vector<WPARAM> keys; DayNum current, first; } cases[] = {
      {"PageDown from 31 January", EncodeDayNum(31, 1, 2023), {VK_NEXT}, EncodeDayNum(3, 3, 2023),
       EncodeDayNum(1, 1, 2023)},
      {"PageDown in a leap year", EncodeDayNum(31, 1, 2024), {VK_NEXT}, EncodeDayNum(2, 3, 2024),
       EncodeDayNum(1, 1, 2024)},
      {"to the last day shown", EncodeDayNum(31, 1, 2023), pageThenDown(28),
       EncodeDayNum(31, 3, 2023), EncodeDayNum(1, 1, 2023)},
      {"Down past the last day shown", EncodeDayNum(31, 1, 2023), pageThenDown(29),
       EncodeDayNum(1, 4, 2023), EncodeDayNum(1, 2, 2023)},
      {"Up before the first day", EncodeDayNum(1, 1, 2023), {VK_UP}, EncodeDayNum(31, 12, 2022),
       EncodeDayNum(1, 12, 2022)},
      {"Right a week", EncodeDayNum(10, 1, 2023), {VK_RIGHT}, EncodeDayNum(17, 1, 2023), EncodeDayNum(1, 1, 2023)},
      {"Left a week", EncodeDayNum(10, 1, 2023), {VK_LEFT}, EncodeDayNum(3, 1, 2023), EncodeDayNum(1, 1, 2023)},
      {"PageUp", EncodeDayNum(15, 3, 2023), {VK_PRIOR}, EncodeDayNum(15, 2, 2023), EncodeDayNum(1, 2, 2023)},
      {"a letter", EncodeDayNum(15, 3, 2023), {'A'}, EncodeDayNum(15, 3, 2023), EncodeDayNum(1, 3, 2023)},
  };
  for (const Case& k : cases) {
    // Each case begins with a fresh write of its date, which also sets the first month shown, so
    // no case depends on the one before.
    h.Show(k.start);
    for (WPARAM key : k.keys) h.Key(key);
    EXPECT_EQ(c->Current, k.current) << k.what;
    EXPECT_EQ(c->First, k.first) << k.what;
    // The index of the current cell has to follow the date even when the months shift and every
    // date moves to another cell.
    EXPECT_EQ(c->CurrentCell, h.CellOf(k.current)) << k.what;
  }
  DayNum read = 0;
  EXPECT_EQ(c->ExchangeData(&read, UiExchangeRead), 2);
  EXPECT_EQ(read, c->Current);
  // The calendar has to claim the arrow keys, or a dialog would use them to move the focus between
  // its controls.
  EXPECT_EQ(SendMessageA(c->Window, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);

  // Cells run in date order from the first day; those after the third month hold none.
  h.Show(EncodeDayNum(10, 2, 2023));
  EXPECT_EQ(c->Cells[0].Date, EncodeDayNum(1, 2, 2023));
  // February, March and April 2023 have 28 + 31 + 30 = 89 days, so index 88 is 30 April and index
  // 89 is the first cell without a date.
  EXPECT_EQ(c->Cells[28 + 31 + 30 - 1].Date, EncodeDayNum(30, 4, 2023));
  EXPECT_EQ(c->Cells[28 + 31 + 30].Date, kNoDate);
  // Week columns: Monday 6 February is one column right of Wednesday 1 February, row 0.
  EXPECT_EQ(c->Cells[5].Rect.top, c->Cells[0].Rect.top - 2 * 27);
  // Weeks are columns 31 pixels apart and weekdays are rows, which is why the Right key moves a
  // whole week and Down a single day.
  EXPECT_EQ(c->Cells[5].Rect.left, c->Cells[0].Rect.left + 31);
}

TEST(Calendar, SundaysAndHolidaysAreRedSaturdaysBlackAndHolidaysHaveTooltips) {
  HolidayFolder folder(kHolidays);
  CalendarHost h;
  // The current day is none of the days examined below, so whatever marks it cannot affect their
  // colours.
  h.Show(EncodeDayNum(2, 1, 2023));  // a Monday; January to March 2023
  TUiCalendar* c = h.calendar;
  struct Case { const char* what; DayNum day; bool red; } cases[] = {
      {"Saturday", EncodeDayNum(14, 1, 2023), false}, {"Sunday", EncodeDayNum(15, 1, 2023), true},
      {"holiday", EncodeDayNum(7, 2, 2023), true},    {"working day", EncodeDayNum(10, 1, 2023), false},
  };
  for (const Case& k : cases) {
    InkCount ink = InkOf(c->Cells[h.CellOf(k.day)]);
    // Each cell must show one colour and lack the other: red ink without black, or black without
    // red.
    EXPECT_EQ(ink.red > 0, k.red) << k.what;
    EXPECT_EQ(ink.black > 0, !k.red) << k.what;
  }
  // 1 January and the 7th of each month; 8 March is hidden behind the stop.
  EXPECT_EQ(SendMessageA(c->Tooltip, TTM_GETTOOLCOUNT, 0, 0), 4);
  EXPECT_EQ(trw::AnsiToUtf8(c->StatusText()).find(" - Седьмое число"), std::string::npos);
  // Five days on from 2 January. The status text names a holiday only while the current day is
  // one.
  c->MoveCurrent(5, 0);  // to 7 January
  EXPECT_NE(trw::AnsiToUtf8(c->StatusText()).find(" - Седьмое число"), std::string::npos);
}

TEST(Calendar, AHeldArrowMovesAMonthAtOnceThenEveryTickAfterHalfASecond) {
  // An empty list keeps holidays out of this test, which is about dates alone.
  HolidayFolder folder("");
  CalendarHost h;
  TUiCalendar* c = h.calendar;
  h.Show(EncodeDayNum(15, 1, 2023));
  RECT r = c->RightArrow.Rect;
  // Pressing the arrow moves a month at once, from 15 January to 15 February, before any tick.
  SendMessageA(c->Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
  EXPECT_EQ(c->Current, EncodeDayNum(15, 2, 2023));
  EXPECT_TRUE(c->RightArrow.Pressed);
  // The ticks are sent by hand, so the result depends on their number and not on the clock. The
  // first five only use up the delay.
  for (int tick = 0; tick < 5; ++tick) SendMessageA(c->Window, WM_TIMER, TUiCalendar::kTimerId, 0);
  EXPECT_EQ(c->Current, EncodeDayNum(15, 2, 2023));
  // The sixth tick is the first to move and the seventh moves again: 15 March, then 15 April.
  SendMessageA(c->Window, WM_TIMER, TUiCalendar::kTimerId, 0);
  SendMessageA(c->Window, WM_TIMER, TUiCalendar::kTimerId, 0);
  EXPECT_EQ(c->Current, EncodeDayNum(15, 4, 2023));
  SendMessageA(c->Window, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 3, r.top + 3));
  EXPECT_FALSE(c->RightArrow.Pressed);
  // A tick that comes after the release must change nothing.
  SendMessageA(c->Window, WM_TIMER, TUiCalendar::kTimerId, 0);
  EXPECT_EQ(c->Current, EncodeDayNum(15, 4, 2023));

  // A click on a day makes it current.
  int cell = h.CellOf(EncodeDayNum(20, 4, 2023));
  RECT day = c->Cells[cell].Rect;
  SendMessageA(c->Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(day.left + 5, day.top + 5));
  SendMessageA(c->Window, WM_LBUTTONUP, 0, MAKELPARAM(day.left + 5, day.top + 5));
  EXPECT_EQ(c->Current, EncodeDayNum(20, 4, 2023));
  // 20 April was already on view, so the click moves the current cell without shifting the months,
  // and the index found before it still holds.
  EXPECT_EQ(c->CurrentCell, cell);
}

TEST(Calendar, TheDialogReturnsTheChosenDayOnOkAndNothingOnCancel) {
  HolidayFolder folder(kHolidays);
  DayNum date = EncodeDayNum(5, 1, 2023);
  TModalRecorder script;
  // The recorder runs this in place of a person at the dialog: it opens the window, works the
  // controls and presses a button, and RunCalendarDialog then returns the outcome.
  script.onShow = [&](const TModalRequest& request) {
    auto d = static_cast<TUiDialog*>(request.dialog);
    ASSERT_TRUE(d->OpenForScript());
    // The calendar is looked up by its window class among the dialog's children.
    HWND calendar = FindWindowExA(d->Window, nullptr, "CALENDCTLL", nullptr);
    ASSERT_NE(calendar, nullptr);
    SetFocus(calendar);
    SendMessageA(calendar, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(calendar, WM_KEYDOWN, VK_DOWN, 0);  // 7 January, a holiday and a Saturday
    // For a person to look at: the holiday's tooltip over its day.
    auto c = dynamic_cast<TUiCalendar*>(ObjectFromHandle(calendar));
    // Taken only when the variable names a folder; an ordinary run skips the wait and does not
    // move the mouse pointer.
    if (c && getenv("TRW_SHOT_DIR")) {
      RECT cell = c->Cells[c->CurrentCell].Rect;
      POINT p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
      ClientToScreen(calendar, &p);
      SetCursorPos(p.x, p.y);
      // One move, then the mouse rests: every move restarts the tooltip's delay.
      SendMessageA(calendar, WM_MOUSEMOVE, 0,
                   MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
      // Waits at most 40 times 50 ms, two seconds, and handles messages in between, because the
      // tooltip's own timer needs them to show it.
      for (int i = 0; i < 40 && !IsWindowVisible(c->Tooltip); ++i) {
        Drain();
        Sleep(50);
      }
      Drain();
      SaveWindowShot("calendar", d->Window, 40);
    }
    // Two steps down from 5 January have chosen the 7th; the click on OK is what passes it back
    // into date.
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  ASSERT_TRUE(RunCalendarDialog(nullptr, date, "Дата"));
  EXPECT_EQ(date, EncodeDayNum(7, 1, 2023));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].caption, "Дата");

  script.onShow = nullptr;  // answered with Cancel
  EXPECT_FALSE(RunCalendarDialog(nullptr, date, ""));
  // The date still holds the 7th from the first run, so Cancel has left the caller's variable
  // alone.
  EXPECT_EQ(date, EncodeDayNum(7, 1, 2023));

  // A double click on the current day is the OK button.
  script.onShow = [&](const TModalRequest& request) {
    auto d = static_cast<TUiDialog*>(request.dialog);
    ASSERT_TRUE(d->OpenForScript());
    HWND calendar = FindWindowExA(d->Window, nullptr, "CALENDCTLL", nullptr);
    auto c = dynamic_cast<TUiCalendar*>(ObjectFromHandle(calendar));
    ASSERT_NE(c, nullptr);
    SendMessageA(calendar, WM_KEYDOWN, VK_RIGHT, 0);
    // The cell is read after the key, so the double click lands on the day that has just become
    // current, 14 January, a week after the 7th.
    RECT cell = c->Cells[c->CurrentCell].Rect;
    LPARAM at = MAKELPARAM(cell.left + 4, cell.top + 4);
    // This script does not press OK itself, so a true result can only come from the double click.
    SendMessageA(calendar, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  };
  EXPECT_TRUE(RunCalendarDialog(nullptr, date, ""));
  EXPECT_EQ(date, EncodeDayNum(14, 1, 2023));
}
