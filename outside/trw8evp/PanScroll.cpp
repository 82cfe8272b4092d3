// Middle-button panning: a small mark at the click point that holds the mouse
// and scrolls its window by line messages towards the pointer, the faster the
// farther the pointer is. Dragged with the button held, it ends when the button
// is let go; clicked, it stays until the next click of any button.
#include <windows.h>

#include <cstdlib>
#include "outside/trw8evp/DialogTemplate.h"
#include "outside/trw8evp/EnvInternal.h"

namespace {
constexpr wchar_t kPanClass[] = L"TRW8EVP_PANSCROLL";
constexpr int kSize = 28;          // the mark's side
constexpr int kDeadZone = kSize / 2;
constexpr int kDragStart = 4;      // pixels moved with the button held that make it a drag
constexpr UINT_PTR kTimer = 1;
constexpr UINT kTick = 40;         // milliseconds between steps

struct Pan {
  HWND target;
  POINT origin;   // the click point in the target's client area
  POINT pointer;  // the pointer, same coordinates
  int stepPixels; // pointer distance that adds one line a step
  int minLines;   // lines a step just outside the dead zone
  bool dragged;
  bool ending;
};

Pan* PanOf(HWND w) { return reinterpret_cast<Pan*>(GetWindowLongPtrW(w, GWLP_USERDATA)); }

// Destroying gives up the mouse, which tells the window again: ended once.
void End(HWND w, Pan& p) {
  if (p.ending) return;
  p.ending = true;
  DestroyWindow(w);
}

// The target scrolls its children with its page: the mark goes back to the click point.
void PlaceAtOrigin(HWND w, const Pan& p) {
  SetWindowPos(w, HWND_TOP, p.origin.x - kSize / 2, p.origin.y - kSize / 2, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

int Lines(const Pan& p, int distance) {
  int d = std::abs(distance) - kDeadZone;
  if (d <= 0) return 0;
  return p.minLines + d / p.stepPixels;
}

void Step(HWND w, Pan& p) {
  int dx = p.pointer.x - p.origin.x, dy = p.pointer.y - p.origin.y;
  int down = Lines(p, dy), right = Lines(p, dx);
  for (int i = 0; i < down && IsWindow(p.target); ++i)
    SendMessageW(p.target, WM_VSCROLL, dy > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
  for (int i = 0; i < right && IsWindow(p.target); ++i)
    SendMessageW(p.target, WM_HSCROLL, dx > 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
  if (down || right) {
    if (IsWindow(w)) PlaceAtOrigin(w, p);
    if (IsWindow(p.target)) UpdateWindow(p.target);
  }
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  HBRUSH old = (HBRUSH)SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Ellipse(dc, 0, 0, kSize, kSize);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  const int c = kSize / 2, a = 4, tip = 4, base = 9;
  const POINT arrows[4][3] = {{{c, tip}, {c - a, base}, {c + a, base}},
                              {{c, kSize - tip}, {c - a, kSize - base}, {c + a, kSize - base}},
                              {{tip, c}, {base, c - a}, {base, c + a}},
                              {{kSize - tip, c}, {kSize - base, c - a}, {kSize - base, c + a}}};
  for (const auto& t : arrows) Polygon(dc, t, 3);
  Ellipse(dc, c - 2, c - 2, c + 3, c + 3);
  SelectObject(dc, old);
  EndPaint(w, &ps);
}

LRESULT CALLBACK PanProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  Pan* p = PanOf(w);
  if (!p) return DefWindowProcW(w, msg, wp, lp);
  switch (msg) {
    case WM_MOUSEMOVE: {
      POINT at{short(LOWORD(lp)), short(HIWORD(lp))};
      MapWindowPoints(w, p->target, &at, 1);
      p->pointer = at;
      if ((wp & MK_MBUTTON) &&
          (std::abs(at.x - p->origin.x) > kDragStart || std::abs(at.y - p->origin.y) > kDragStart))
        p->dragged = true;
      SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_SIZEALL));
      return 0;
    }
    case WM_TIMER:
      if (wp == kTimer) Step(w, *p);
      return 0;
    case WM_MBUTTONUP:
      if (p->dragged) End(w, *p);
      return 0;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      End(w, *p);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a menu, a switch of programs): panning ends.
      if (reinterpret_cast<HWND>(lp) != w) End(w, *p);
      return 0;
    case WM_PAINT: Paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY: p->ending = true; break;
    case WM_NCDESTROY:
      KillTimer(w, kTimer);
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      delete p;
      break;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

bool RegisterPanClass() {
  static bool done = false;
  if (done) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = PanProc;
  wc.hInstance = evp::ThisModule();
  wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_SIZEALL);
  wc.lpszClassName = kPanClass;
  done = RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return done;
}
}  // namespace

TRW8EVP_API HWND TRW8EVP_CALL envPanScrollCreate(HWND window, int x, int y, int reserved, int stepPixels,
                                                 int minLines) {
  (void)reserved;
  return evp::Guarded<HWND>(nullptr, [&]() -> HWND {
    if (!IsWindow(window) || !RegisterPanClass()) return nullptr;
    auto* p = new Pan{window, {x, y}, {x, y}, stepPixels > 0 ? stepPixels : 24, minLines > 0 ? minLines : 1, false, false};
    // A child without WS_EX_NOPARENTNOTIFY: the window hears of its end.
    HWND w = CreateWindowExW(0, kPanClass, L"", WS_CHILD | WS_CLIPSIBLINGS, x - kSize / 2, y - kSize / 2, kSize,
                             kSize, window, nullptr, evp::ThisModule(), nullptr);
    if (!w) {
      delete p;
      return nullptr;
    }
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
    HRGN round = CreateEllipticRgn(0, 0, kSize + 1, kSize + 1);
    if (round && !SetWindowRgn(w, round, FALSE)) DeleteObject(round);
    ShowWindow(w, SW_SHOWNA);
    SetCapture(w);
    SetTimer(w, kTimer, kTick, nullptr);
    return w;
  });
}
