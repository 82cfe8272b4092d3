// The chart's child window: paints the picture and offers the context menu
// in which the user changes the type and the switches.
#include "outside/trwcfx32/ChartInternal.h"

namespace cfx {

namespace {

constexpr char kClassName[] = "TrwCfxChart";
// Zero while the class is not registered; ChartOf then recognises no window.
ATOM gAtom = 0;

struct TMenuType {
  uint32_t type;
  const wchar_t* text;
};
// Serves both the menu and RunChartCommand, so a new row brings its command with it.
const TMenuType kTypes[] = {
    {kCfxLine, L"Линии"},     {kCfxSpline, L"Сглаженные линии"}, {kCfxMark, L"Точки"},
    {kCfxBar, L"Гистограмма"}, {kCfxArea, L"Области"},           {kCfxXY, L"XY"},
    {kCfxPie, L"Круговая"},   {kCfxDoughnut, L"Кольцевая"},      {kCfxNet, L"Сеть"},
};

struct TMenuSwitch {
  unsigned command;
  const wchar_t* text;
};
// Only builds the menu: a new row also needs a case in IsCommandChecked and one in
// RunChartCommand.
const TMenuSwitch kSwitches[] = {
    {kCfxCmd3D, L"Объемная"},
    {kCfxCmdStacked, L"Накопление"},
    {kCfxCmdLegend, L"Легенда"},
    {kCfxCmdGridValues, L"Сетка по значениям"},
    {kCfxCmdGridPoints, L"Сетка по точкам"},
    {kCfxCmdDataLabels, L"Значения"},
    {kCfxCmdMarkers, L"Маркеры"},
};

// The position is the palette's number. The count of three is repeated in the menu loop and in the
// range test of RunChartCommand.
const wchar_t* const kPalettes[] = {L"Яркие", L"Пастельные", L"Серые"};

void ShowContextMenu(TChart& c, HWND window, LPARAM at) {
  // Screen coordinates are signed 16-bit halves and go negative on a monitor left of or above the
  // main one: 0xFFF6 is -10, not 65526.
  POINT pt{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == LPARAM(-1)) {  // from the keyboard: the window's corner
    pt = POINT{8, 8};
    ClientToScreen(window, &pt);
  }
  HMENU menu = CreatePopupMenu();
  HMENU types = CreatePopupMenu();
  HMENU colours = CreatePopupMenu();
  for (const TMenuType& t : kTypes) {
    const unsigned cmd = kCfxCmdType + t.type;
    AppendMenuW(types, MF_STRING | (c.Type() == t.type ? MF_CHECKED : 0), cmd, t.text);
  }
  for (int i = 0; i < 3; ++i)
    AppendMenuW(colours, MF_STRING | (c.palette == i ? MF_CHECKED : 0), kCfxCmdPalette + i, kPalettes[i]);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(types), L"Тип");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (const TMenuSwitch& s : kSwitches)
    AppendMenuW(menu, MF_STRING | (IsCommandChecked(c, s.command) ? MF_CHECKED : 0), s.command, s.text);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(colours), L"Цвета");
  // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND; it is 0 when the menu
  // is dismissed.
  const unsigned cmd = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, window, nullptr);
  DestroyMenu(menu);  // its submenus go with it
  if (cmd && RunChartCommand(c, cmd)) InvalidateRect(window, nullptr, FALSE);
}

// Drawn off screen first, so that a repaint does not flicker.
void Paint(TChart& c, HWND window) {
  PAINTSTRUCT ps;
  // Needed even when the client area is empty: it validates the update region, without which
  // WM_PAINT would keep coming.
  HDC dc = BeginPaint(window, &ps);
  RECT r{};
  GetClientRect(window, &r);
  if (r.right > 0 && r.bottom > 0) {
    HDC mem = CreateCompatibleDC(dc);
    // Made from the window's context, because a fresh memory context holds a monochrome bitmap and
    // would yield another one.
    HBITMAP bmp = CreateCompatibleBitmap(dc, r.right, r.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    DrawChart(c, mem, r, 1.0);
    BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a context.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK ChartProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_NCCREATE has attached a chart and again after WM_NCDESTROY, hence the tests of c
  // below.
  TChart* c = ChartOf(window);
  switch (msg) {
    case WM_NCCREATE: {
      auto* chart = new (std::nothrow) TChart;
      // FALSE stops the creation, and cfxCreate then returns null.
      if (!chart) return FALSE;
      chart->window = window;
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(chart));
      break;
    }
    case WM_NCDESTROY:
      // Cleared before the delete, so ChartOf cannot hand out a freed chart.
      SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      delete c;
      break;
    // Claims the background as erased, since Paint copies over the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      if (c) {
        Paint(*c, window);
        return 0;
      }
      break;
    case WM_PRINTCLIENT:
      if (c) {
        RECT r{};
        GetClientRect(window, &r);
        DrawChart(*c, reinterpret_cast<HDC>(wp), r, 1.0);
        return 0;
      }
      break;
    case WM_SIZE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_CONTEXTMENU:
      // With the menu off, the message goes to DefWindowProcA, which passes it to the parent
      // window.
      if (c && c->menu) {
        ShowContextMenu(*c, window, lp);
        return 0;
      }
      break;
    case WM_COMMAND:
      // A menu command has lp 0, while a control's notification carries the control's handle
      // there.
      if (c && lp == 0 && RunChartCommand(*c, LOWORD(wp))) {
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      }
      break;
  }
  return DefWindowProcA(window, msg, wp, lp);
}

}  // namespace

TChart* ChartOf(HWND window) {
  // The class atom is checked before the user data is read as a TChart, so another window's data
  // is never taken for one. GetClassWord answers 0 for a bad handle, which is why a zero gAtom is
  // ruled out first.
  if (!window || !gAtom || GetClassWord(window, GCW_ATOM) != gAtom) return nullptr;
  return reinterpret_cast<TChart*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool RegisterChartClass(HINSTANCE instance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = ChartProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  gAtom = RegisterClassExA(&wc);
  return gAtom != 0;
}

void UnregisterChartClass(HINSTANCE instance) {
  if (gAtom) UnregisterClassA(kClassName, instance);
  gAtom = 0;
}

bool IsCommandChecked(const TChart& c, unsigned command) {
  switch (command) {
    case kCfxCmd3D: return c.style & kCfx3D;
    case kCfxCmdStacked: return c.style & kCfxStacked;
    case kCfxCmdLegend: return c.style & kCfxLegend;
    case kCfxCmdGridValues: return c.grid & kCfxGridValues;
    case kCfxCmdGridPoints: return c.grid & kCfxGridPoints;
    case kCfxCmdDataLabels: return c.style & kCfxDataLabels;
    case kCfxCmdMarkers: return c.style & kCfxMarkers;
    default: return false;
  }
}

bool RunChartCommand(TChart& c, unsigned command) {
  for (const TMenuType& t : kTypes) {
    if (command == kCfxCmdType + t.type) {
      // Replaces the low byte and keeps the style bits: 0x1002 with kCfxSpline becomes 0x1003.
      c.style = (c.style & ~0xFFu) | t.type;
      return true;
    }
  }
  // The offset is the palette: 0x7302 selects 2.
  if (command >= kCfxCmdPalette && command < kCfxCmdPalette + 3u) {
    c.palette = int16_t(command - kCfxCmdPalette);
    return true;
  }
  // Each switch flips its own bit, so the same command turns it on and off. True tells the caller
  // to redraw.
  switch (command) {
    case kCfxCmd3D: c.style ^= kCfx3D; return true;
    case kCfxCmdStacked: c.style ^= kCfxStacked; return true;
    case kCfxCmdLegend: c.style ^= kCfxLegend; return true;
    case kCfxCmdGridValues: c.grid ^= kCfxGridValues; return true;
    case kCfxCmdGridPoints: c.grid ^= kCfxGridPoints; return true;
    case kCfxCmdDataLabels: c.style ^= kCfxDataLabels; return true;
    case kCfxCmdMarkers: c.style ^= kCfxMarkers; return true;
    default: return false;
  }
}

}  // namespace cfx
