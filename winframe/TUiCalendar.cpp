// The three-month calendar and its dialog.
#include "winframe/TUiCalendar.h"

#include <commctrl.h>
#include <cmath>
#include "core/AppFonts.h"
#include "core/DrawHelpers.h"
#include "core/Holidays.h"
#include "winframe/VisualStyles.h"

namespace {
// Shows three consecutive months as one run of day cells and lets the user pick a day in a modal
// dialog. The first day shown and the current day are the state the rest derives from: Layout
// turns them into cell rectangles, month titles and holiday tooltips, and Paint draws the result.
// Keys and arrow buttons change them through MoveCurrent, a click on a day sets the current day
// directly, and ExchangeData carries it to and from the dialog's buffer. A cell's index equals its
// distance in days from the first day, so moving that day calls for a new Layout.
constexpr int kWeekdayIds = 15, kStatusId = 22, kTitleIds = 116;

// Sizes are designed at 96 dots per inch; halves round to even.
int ScaleAt(int v, int dpi) {
  if (dpi == 96) return v;
  // At 120 dots per inch 10 gives 12.5 and becomes 12, while 14 gives 17.5 and becomes 18.
  return int(std::nearbyint(double(v) * dpi / 96.0));
}

// The caller deletes the pen.
HPEN Pen(int sysColor) { return CreatePen(PS_SOLID, 1, GetSysColor(sysColor)); }

// The four-pen frame: outer top-left, inner top-left, inner bottom-right, outer bottom-right.
void FourPenFrame(HDC dc, const RECT& r, const int colors[4]) {
  auto line = [&](int color, int x1, int y1, int x2, int y2, int x3, int y3) {
    HPEN pen = Pen(color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    LineTo(dc, x3, y3);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  // LineTo omits its end point, which is why the ends lie one past the last pixel. The order
  // matters too: the outer bottom-right line comes last and takes the two corners it shares with
  // this one.
  line(colors[0], r.left, r.bottom - 1, r.left, r.top, r.right, r.top);
  line(colors[1], r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, r.right - 1, r.top + 1);
  line(colors[2], r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, r.right - 2, r.top);
  line(colors[3], r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
}

bool IsRedDay(DayNum n) { return WeekdayOfDayNum(n) == 0 || IsHolidayDate(n); }
}  // namespace

//--- cells

bool TCalendarCell::IsCurrent() const { return Date != kNoDate && Date == Owner->Current; }

void TCalendarCell::Fill(HDC dc) const { FillRect(dc, &Rect, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))); }

void TCalendarCell::Draw(HDC dc) const {
  if (Date == kNoDate) return;
  bool current = IsCurrent();
  static const int raised[4] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNTEXT};
  static const int sunken[4] = {COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT};
  FourPenFrame(dc, Rect, current ? sunken : raised);
  RECT inner = Rect;
  InflateRect(&inner, -2, -2);
  bool red = IsRedDay(Date);
  COLORREF text = red ? RGB(255, 0, 0) : (current ? RGB(0, 0, 255) : RGB(0, 0, 0));
  COLORREF back = current ? RGB(255, 255, 0) : GetSysColor(COLOR_BTNFACE);
  if (current) {
    // Shifting by one and then pulling left and top back widens the area by one pixel at the right
    // and bottom. For a 27 by 23 cell at 0,0 it goes from 2,2-25,21 to 2,2-26,22, so the yellow
    // covers the inner bottom-right frame line.
    OffsetRect(&inner, 1, 1);
    inner.left -= 1;
    inner.top -= 1;
  }
  int d, m, y;
  DecodeDayNum(Date, d, m, y);
  // Room for a two-digit day and the terminator.
  char digits[4];
  int length = wsprintfA(digits, "%d", d);
  HGDIOBJ oldFont = SelectObject(dc, Owner->Font);
  SIZE size;
  GetTextExtentPoint32A(dc, digits, length, &size);
  int x = (Rect.left + Rect.right - size.cx) / 2 + (current ? 1 : 0);
  int yy = (Rect.top + Rect.bottom - size.cy) / 2 + (current ? 1 : 0);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SetBkMode(dc, OPAQUE);
  // ETO_OPAQUE fills the whole inner rectangle with the background colour, so no separate fill is
  // needed.
  ExtTextOutA(dc, x, yy, ETO_CLIPPED | ETO_OPAQUE, &inner, digits, UINT(length), nullptr);
  SelectObject(dc, oldFont);
}

void TCalendarArrow::Draw(HDC dc) const {
  static const int up[4] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNTEXT};
  static const int down[4] = {COLOR_BTNTEXT, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNTEXT};
  RECT inner = Rect;
  InflateRect(&inner, -2, -2);
  FillRectColor(dc, inner, GetSysColor(COLOR_BTNFACE));
  FourPenFrame(dc, Rect, Pressed ? down : up);
  // The picture moves with the press; the face was filled beforehand, so nothing of its old
  // position remains.
  if (Pressed) OffsetRect(&inner, 1, 1);
  if (Bitmap) DrawBitmapTransparent(dc, Bitmap, RGB(192, 192, 192), inner);
}

//--- the calendar

TUiCalendar::TUiCalendar(TUiObject* parent, const char* title) : TUiWindow(parent, title) {
  HDC screen = GetDC(nullptr);
  dpiX_ = GetDeviceCaps(screen, LOGPIXELSX);
  dpiY_ = GetDeviceCaps(screen, LOGPIXELSY);
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP;
  X = ScaleX(10);
  Y = ScaleY(5);
  W = ScaleX(630);
  H = ScaleY(270);
  LOGFONTA lf{};
  HFONT parentFont = parent ? parent->GetFont() : nullptr;
  // The typeface and its attributes come from the parent's font, or from the system's GUI font
  // when there is none or it cannot be read. The size is replaced below in any case.
  if (!parentFont || !GetObjectA(parentFont, sizeof lf, &lf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  // A negative height asks for the character height without internal leading; the zero width lets
  // the font mapper pick a matching one.
  lf.lfHeight = -ScaleY(14);
  lf.lfWidth = 0;
  Font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(screen, Font);
  SIZE x;
  GetTextExtentPoint32A(screen, "X", 1, &x);
  // The font has to leave the screen's device context before that is released, since the calendar
  // goes on using it.
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  CharWidth = x.cx;
  CharHeight = x.cy;
  Current = TodayDayNum();
  int d, m, y;
  DecodeDayNum(Current, d, m, y);
  // The current month is the leftmost of the three.
  First = EncodeDayNum(1, m, y);
  for (TCalendarCell& c : Cells) c.Owner = this;
  LeftArrow = {this, {ScaleX(5), ScaleY(229), ScaleX(5 + 20), ScaleY(229 + 30)}, true, false,
               LoadScaledBitmap("LeftArr")};
  RightArrow = {this, {ScaleX(595), ScaleY(229), ScaleX(595 + 20), ScaleY(229 + 30)}, false, false,
                LoadScaledBitmap("RightArr")};
  EnableExchange();
}

int TUiCalendar::ScaleX(int v) const { return ScaleAt(v, dpiX_); }
int TUiCalendar::ScaleY(int v) const { return ScaleAt(v, dpiY_); }

// Frees what the constructor made. The timer, the tooltip and its font belong to the window's
// lifetime and go in HandleDestroy.
void TUiCalendar::Destruct() {
  for (TCalendarArrow* a : {&LeftArrow, &RightArrow}) {
    if (a->Bitmap) DeleteObject(a->Bitmap);
    a->Bitmap = nullptr;
  }
  if (Font) DeleteObject(Font);
  Font = nullptr;
  TUiWindow::Destruct();
}

void TUiCalendar::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // Without this class style Windows sends no WM_LBUTTONDBLCLK, and DoubleClick would never run.
  wc.style |= CS_DBLCLKS;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

bool TUiCalendar::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_SETFONT: SetFont(m); return true;
      case WM_GETFONT: m.Result = reinterpret_cast<LRESULT>(Font); return true;
      case WM_GETDLGCODE: GetDlgCode(m); return true;
      case WM_KEYDOWN: KeyDown(m); return true;
      case WM_CHAR: m.Result = 0; return true;  // typed letters are swallowed
      case WM_TIMER: Timer(m); return true;
      // Relayed first, because DoubleClick may end the dialog and with it this window.
      case WM_LBUTTONDBLCLK: RelayToTooltip(m); DoubleClick(m); return true;
      case WM_LBUTTONUP: RelayToTooltip(m); LButtonUp(m); return true;
      case WM_LBUTTONDOWN: RelayToTooltip(m); HandleLButtonDown(m); return true;
      case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MOUSEMOVE: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
        RelayToTooltip(m);
        return true;
    }
  }
  return TUiWindow::Dispatch(m);
}

// The tools are added without TTF_SUBCLASS, so the tooltip sees the mouse only through these
// relayed messages. The point in the MSG is in screen coordinates, unlike the one in LParam.
void TUiCalendar::RelayToTooltip(TUiMessage& m) {
  if (!Tooltip) return;
  MSG msg{Window, m.Msg, m.WParam, m.LParam, GetMessageTime(), {}};
  GetCursorPos(&msg.pt);
  SendMessageA(Tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

// The children take the calendar's font; the calendar keeps its own.
void TUiCalendar::SetFont(TUiMessage& m) {
  for (HWND child = GetWindow(Window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font), m.LParam);
  m.Result = 0;
}

// Needs the calendar's own window as parent. The first failure ends the work and leaves the
// remaining handles null, which is why their users test them.
void TUiCalendar::MakeChildren() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  auto make = [&](const char* text, DWORD style, int x, int y, int w, int h, int id) {
    return CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, Window,
                           reinterpret_cast<HMENU>(INT_PTR(id)), instance, nullptr);
  };
  // A sunken frame one pixel larger on every side behind a centred text cut with an ellipsis.
  auto framed = [&](int x, int y, int w, int h, int id) {
    if (!make("", 0x1016, x - 1, y - 1, w + 2, h + 2, -1)) return HWND(nullptr);
    return make("", 0x4001, x, y, w, h, id);
  };
  for (int i = 0; i < 7; ++i) {
    PStr name;
    DayOfWeekShortName(i, name);
    std::string text(name.View());
    // The same vertical step, 35 + 27 * i, as the rows in Layout; the two must change together.
    if (!make(text.c_str(), 0, ScaleX(5), ScaleY(35 + 27 * i), (int(text.size()) + 1) * CharWidth, CharHeight,
              kWeekdayIds + i))
      return;
  }
  for (int m = 0; m < 3; ++m) {
    int w = 14 * CharWidth;
    // Centred on design positions 132, 327 and 522, the same spacing of 195 that Layout gives the
    // months.
    MonthTitles[m] = framed(ScaleX(132 + 195 * m) - w / 2, ScaleY(10), w, CharHeight + 4, kTitleIds + m);
    if (!MonthTitles[m]) return;
  }
  StatusLine = framed(ScaleX(35), ScaleY(230), ScaleX(550), CharHeight + 4, kStatusId);
}

// The order counts: the children must exist before WM_SETFONT is passed on to them, and the
// tooltip before Layout, which registers the holidays with it.
void TUiCalendar::AfterCreate() {
  TUiWindow::AfterCreate();
  MakeChildren();
  SendMessageA(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), 0);
  // Runs for the whole life of the window; Timer ignores the ticks while no arrow is held.
  SetTimer(Window, kTimerId, 100, nullptr);
  // A popup, not a child: it is neither reached by SetFont's walk over the children nor destroyed
  // with the calendar, so HandleDestroy does that.
  Tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                            0, 0, 0, Window, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (Tooltip) {
    LOGFONTA lf = AppFonts[kFontHints];
    ScaleLogFontToScreen(lf);
    TooltipFont = CreateFontIndirectA(&lf);
    SendMessageA(Tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(TooltipFont), 0);
    SendMessageA(Tooltip, TTM_ACTIVATE, TRUE, 0);
  }
  Layout();
  ShowStatus();
}

void TUiCalendar::HandleDestroy(TUiMessage& m) {
  KillTimer(Window, kTimerId);
  // The tooltip goes before the font it is using.
  if (Tooltip) DestroyWindow(Tooltip);
  Tooltip = nullptr;
  if (TooltipFont) DeleteObject(TooltipFont);
  TooltipFont = nullptr;
  TUiWindow::HandleDestroy(m);
}

// The buffer holds a two-byte day number. A write of kNoDate selects today and puts the chosen
// day's month leftmost; a direction other than read or write just reports the size.
uint16_t TUiCalendar::ExchangeData(void* buffer, uint16_t direction) {
  if (direction == UiExchangeRead) {
    memcpy(buffer, &Current, 2);
  } else if (direction == UiExchangeWrite) {
    DayNum date;
    memcpy(&date, buffer, 2);
    if (date == kNoDate) date = TodayDayNum();
    int d, m, y;
    DecodeDayNum(date, d, m, y);
    Current = date;
    First = EncodeDayNum(1, m, y);
    // May run before the window exists; Layout and ShowStatus check their handles for that.
    Layout();
    ShowStatus();
  }
  return 2;
}

// Rebuilds all cells from First and Current. Call it whenever First changes; a move within the
// months shown needs just the two cells repainted.
void TUiCalendar::Layout() {
  if (Tooltip) {
    for (int i = 0; i < kCellCount; ++i) {
      // Tools are identified by cell index, so the old ones must go before the indexes stand for
      // other days.
      if (!HasTool[i]) continue;
      TOOLINFOA ti{};
      ti.cbSize = sizeof ti;
      ti.hwnd = Window;
      ti.uId = UINT_PTR(i);
      SendMessageA(Tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
      HasTool[i] = false;
    }
  }
  int cell = 0;
  CurrentCell = -1;
  for (int m = 0; m < 3; ++m) {
    DayNum first = AddToDayNum(First, 0, m, 0);
    // A month outside the supported dates ends the run, and the cells left over are emptied below.
    if (first == kNoDate) break;
    int d0, month, year;
    DecodeDayNum(first, d0, month, year);
    PStr name;
    MonthName(first, name);
    char title[64];
    snprintf(title, sizeof title, " %.*s %04d", name.Len(), name.Chars(), year);
    if (Window && MonthTitles[m]) SetWindowTextA(MonthTitles[m], title);
    int base = 35 + 195 * m, column = 0;
    // Three consecutive months have at most 92 days, so 94 cells are enough; the second test
    // guards the array all the same.
    for (int day = 1; day <= DaysInMonth(month, year) && cell < kCellCount; ++day, ++cell) {
      DayNum n = DayNum(first + day - 1);
      int weekday = WeekdayOfDayNum(n);
      // Weeks run downwards from Monday in row 0 to Sunday, weekday 0, in row 6.
      int row = weekday == 0 ? 6 : weekday - 1;
      // At 96 dots per inch the second month's third column starts at 7 + 230 + 62 = 299.
      int x = ScaleX(7) + ScaleX(base) + ScaleX(31 * column), y = ScaleY(35 + 27 * row);
      TCalendarCell& c = Cells[cell];
      c.Rect = {x, y, x + ScaleX(27), y + ScaleY(23)};
      c.Date = n;
      if (n == Current) CurrentCell = cell;
      std::string holiday;
      if (Tooltip && IsHoliday(n, &holiday) && !holiday.empty()) {
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = Window;
        ti.uId = UINT_PTR(cell);
        ti.rect = c.Rect;
        ti.lpszText = holiday.data();
        HasTool[cell] = SendMessageA(Tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
      }
      // Sunday fills the last row, so the next day opens a new column.
      if (weekday == 0) ++column;
    }
  }
  // Leftover cells keep their old rectangles; kNoDate is what excludes them from painting and hit
  // tests.
  for (; cell < kCellCount; ++cell) Cells[cell].Date = kNoDate;
  if (Window) {
    // Stops above the arrows and the status line and spares the outer frame, none of which a new
    // layout changes.
    RECT area{1, 1, ScaleX(630) - 1, ScaleY(229)};
    InvalidateRect(Window, &area, TRUE);
  }
}

std::string TUiCalendar::StatusText() const {
  PStr text;
  DateToLongText(Current, false, text);
  std::string s(text.View());
  std::string name;
  if (IsHoliday(Current, &name)) s += " - " + name;
  return s;
}

void TUiCalendar::ShowStatus() {
  if (StatusLine) SetWindowTextA(StatusLine, StatusText().c_str());
}

void TUiCalendar::Paint(HDC dc, PAINTSTRUCT& ps) {
  RECT meet;
  for (const TCalendarCell& c : Cells)
    if (c.Date != kNoDate && IntersectRect(&meet, &c.Rect, &ps.rcPaint)) c.Draw(dc);
  for (const TCalendarArrow* a : {&LeftArrow, &RightArrow})
    if (IntersectRect(&meet, &a->Rect, &ps.rcPaint)) a->Draw(dc);
  RECT all;
  GetClientRect(Window, &all);
  HPEN light = Pen(COLOR_BTNHIGHLIGHT), shadow = Pen(COLOR_BTNSHADOW);
  // The outer frame is drawn on every paint, after the cells and arrows.
  Draw3DFrame(dc, all, shadow, light);
  DeleteObject(light);
  DeleteObject(shadow);
}

// Accepts -1, the value of CurrentCell when no cell holds the current day.
void TUiCalendar::RepaintCell(int index) {
  if (Window && index >= 0 && index < kCellCount) {
    RECT r = Cells[index].Rect;
    InflateRect(&r, 1, 1);
    // No background erase: the cell paints its whole rectangle itself, which avoids flicker.
    InvalidateRect(Window, &r, FALSE);
  }
}

void TUiCalendar::GetDlgCode(TUiMessage& m) {
  DefaultProc(m);
  // Without this flag the dialog would use the arrow keys to move between controls and KeyDown
  // would not see them.
  m.Result |= DLGC_WANTARROWS;
}

void TUiCalendar::KeyDown(TUiMessage& m) {
  switch (m.WParam) {
    case VK_PRIOR: MoveCurrent(0, -1); break;
    case VK_NEXT: MoveCurrent(0, 1); break;
    // Columns are weeks, so left and right move seven days, up and down one.
    case VK_LEFT: MoveCurrent(-7, 0); break;
    case VK_RIGHT: MoveCurrent(7, 0); break;
    case VK_UP: MoveCurrent(-1, 0); break;
    case VK_DOWN: MoveCurrent(1, 0); break;
  }
  m.Result = 0;
}

// Moves the day first, then shifts the three months by one if it fell outside them. From 31 March
// with January leftmost, one day down gives 1 April, three months past First, so February becomes
// leftmost. One shift suffices because the callers move by a week or a month at most.
void TUiCalendar::MoveCurrent(int days, int months) {
  DayNum oldFirst = First;
  int oldCell = CurrentCell;
  DayNum moved = AddToDayNum(Current, days, months, 0);
  if (moved != kNoDate) {
    int dd, yy, mm;
    DayNumDiffYMD(First, moved, dd, yy, mm);
    if (moved > First && (yy >= 1 || mm > 2)) {
      DayNum next = AddToDayNum(First, 0, 1, 0);
      if (next != kNoDate) First = next;
    }
    if (moved < First) {
      DayNum back = AddToDayNum(First, 0, -1, 0);
      if (back != kNoDate) First = back;
    }
  }
  // A move beyond the supported dates selects the first day shown.
  Current = moved == kNoDate ? oldFirst : moved;
  long diff = long(Current) - long(First);
  // Keeps the current day within the cell array: if it is still outside after the shift, the old
  // first month stays and its first day is selected.
  if (diff < 0 || diff > kCellCount - 1) {
    First = oldFirst;
    Current = oldFirst;
  }
  if (First != oldFirst) {
    Layout();
  } else {
    // The months follow each other without gaps, so the index is a plain difference: with First on
    // 1 January, 3 February is cell 33.
    CurrentCell = int(long(Current) - long(First));
    RepaintCell(oldCell);
    RepaintCell(CurrentCell);
  }
  ShowStatus();
}

void TUiCalendar::HandleLButtonDown(TUiMessage& m) {
  // The casts keep the sign, as coordinates can be negative while the mouse is captured.
  POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
  if (GetFocus() != Window) SetFocus(Window);
  for (int i = 0; i < kCellCount; ++i) {
    if (Cells[i].Date == kNoDate || !PtInRect(&Cells[i].Rect, p)) continue;
    int old = CurrentCell;
    Current = Cells[i].Date;
    CurrentCell = i;
    RepaintCell(old);
    RepaintCell(i);
    ShowStatus();
    return;
  }
  for (TCalendarArrow* a : {&LeftArrow, &RightArrow}) {
    if (!PtInRect(&a->Rect, p)) continue;
    a->Pressed = true;
    InvalidateRect(Window, &a->Rect, FALSE);
    // Capture brings the button-up here even when the pointer has left the window; otherwise the
    // arrow would stay pressed.
    SetCapture(Window);
    Capturing = true;
    RepeatTicks = 0;
    // The first step comes with the press itself; Timer adds the repeats.
    MoveCurrent(0, a->Left ? -1 : 1);
    return;
  }
}

void TUiCalendar::LButtonUp(TUiMessage&) {
  // Both arrows are released wherever the pointer is.
  for (TCalendarArrow* a : {&LeftArrow, &RightArrow}) {
    if (!a->Pressed) continue;
    a->Pressed = false;
    InvalidateRect(Window, &a->Rect, FALSE);
  }
  if (Capturing) {
    Capturing = false;
    ReleaseCapture();
  }
}

// On the current day: as the dialog's OK button.
void TUiCalendar::DoubleClick(TUiMessage& m) {
  POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
  // The first click of the pair has already made the day under it current, so a double click on a
  // day normally passes this test.
  if (CurrentCell < 0 || !PtInRect(&Cells[CurrentCell].Rect, p)) return;
  HWND dialog = GetParent(Window);
  HWND ok = GetDlgItem(dialog, IDOK);
  if (ok) SetFocus(ok);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
}

// Half a second of holding before the arrow repeats, then a month every tick.
void TUiCalendar::Timer(TUiMessage& m) {
  m.Result = 0;
  const TCalendarArrow* held = LeftArrow.Pressed ? &LeftArrow : RightArrow.Pressed ? &RightArrow : nullptr;
  if (!held || !Capturing) return;
  // At 100 ms a tick the first five are just counted and the sixth moves, a little over half a
  // second after the press.
  if (++RepeatTicks <= 5) return;
  MoveCurrent(0, held->Left ? -1 : 1);
}

//--- the dialog

namespace {
class TUiCalendarDialog : public TUiDialog {
 public:
  TUiCalendar* Calendar = nullptr;
  TUiCalendarDialog(TUiObject* owner, const char* title) : TUiDialog(owner, title, 1) { HelpContext = 410; }
  bool BuildControls() override {
    Calendar = new TUiCalendar(this, "");
    // The calendar is the one control here that exchanges data in this code, matching the single
    // day number passed as the dialog's buffer.
    AddControl(Calendar, nullptr);
    return AddStdButtons(0x40 | 0x100);
  }
};
}  // namespace

bool RunCalendarDialog(TUiObject* owner, DayNum& date, const char* title) {
  auto dialog = NewUiDialog<TUiCalendarDialog>(owner, title ? title : "");
  if (!dialog) return false;
  // The dialog works on a copy, so the caller's date stays as it was when the dialog is cancelled
  // or cannot be made.
  DayNum buffer = date == kNoDate ? TodayDayNum() : date;
  if (!RunDialogAndFree(dialog, &buffer)) return false;
  date = buffer;
  return true;
}
