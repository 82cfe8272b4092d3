// trlogview.exe "file" [/charset=OEM]: shows a large log read-only, a page at a
// time, opened at its end.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "outside/trlogview/LogPager.h"

namespace {

constexpr wchar_t kClass[] = L"TrLogView";
constexpr int kMargin = 3;

// The window's whole state. top is the index of the first line shown and left the first column;
// after changing either, call Clamp, which brings both into range, updates the scroll bars and
// repaints.
struct Viewer {
  logview::LogPager pager;
  HFONT font = nullptr;
  // Placeholders until WinMain measures the font. Both are divisors and must stay above zero.
  int charW = 8, lineH = 16;
  int64_t top = 0;
  int left = 0;

  // Counts whole rows only, and at least one, so that a tiny window can still page.
  int Rows(HWND w) const {
    RECT rc;
    GetClientRect(w, &rc);
    return std::max<int>(1, rc.bottom / lineH);
  }
  // Scroll bar positions are 32-bit: very long logs scroll in steps of several lines.
  int64_t Scale() const { return pager.LineCount() / 0x7FFFFFFF + 1; }
  void Clamp(HWND w) {
    // The last page stays full: 1000 lines with 30 rows allow a top of 970 at most. With fewer
    // lines than rows, top is 0.
    top = std::clamp<int64_t>(top, 0, std::max<int64_t>(0, pager.LineCount() - Rows(w)));
    left = std::clamp(left, 0, static_cast<int>(logview::LogPager::kMaxLineBytes));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // A bar with nothing to scroll is greyed rather than removed, so the client area keeps its
    // size.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // nMax is the last position, not a count. 3000000000 lines give a Scale of 2 and an nMax of
    // 1499999999; page and position are divided alike.
    si.nMax = static_cast<int>((pager.LineCount() - 1) / Scale());
    si.nPage = static_cast<UINT>(Rows(w) / Scale());
    si.nPos = static_cast<int>(top / Scale());
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    RECT rc;
    GetClientRect(w, &rc);
    // The width is a fixed bound, since the longest line is not known from the index.
    si.nMax = static_cast<int>(logview::LogPager::kMaxLineBytes);
    si.nPage = static_cast<UINT>(std::max<LONG>(1, rc.right / charW));
    si.nPos = left;
    SetScrollInfo(w, SB_HORZ, &si, TRUE);
    InvalidateRect(w, nullptr, TRUE);
  }
  void Paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    HGDIOBJ old = SelectObject(dc, font);
    // One row more than fits whole, for the partly visible one at the bottom.
    int rows = Rows(w) + 1;
    for (int r = 0; r < rows && top + r < pager.LineCount(); ++r) {
      std::wstring s = pager.Line(top + r);
      std::wstring shown;
      // Tabs are expanded from the start of the line, before left is applied, so the stops do not
      // move when scrolling sideways. After 2 characters a tab adds 6 spaces, after 8 it adds 8.
      // Other control characters show as a question mark.
      for (wchar_t c : s) c == L'\t' ? shown.append(8 - shown.size() % 8, L' ') : shown += (c < L' ' ? L'?' : c);
      // The cast matters: a line that ends before left would give a negative length below.
      if (static_cast<int>(shown.size()) > left)
        TextOutW(dc, kMargin, r * lineH, shown.c_str() + left, static_cast<int>(shown.size()) - left);
    }
    SelectObject(dc, old);
    EndPaint(w, &ps);
  }
  // One switch serves both bars, because the horizontal codes have the same values as the vertical
  // ones (SB_LINELEFT equals SB_LINEUP). Steps are a line or 4 columns, pages a window of rows or
  // 8 columns.
  void Scroll(HWND w, int bar, WORD code) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // nTrackPos is read from here because the message itself carries only 16 bits of the thumb
    // position.
    si.fMask = SIF_ALL;
    GetScrollInfo(w, bar, &si);
    int64_t page = bar == SB_VERT ? Rows(w) : 8, pos = bar == SB_VERT ? top : left;
    switch (code) {
      case SB_LINEUP: pos -= bar == SB_VERT ? 1 : 4; break;
      case SB_LINEDOWN: pos += bar == SB_VERT ? 1 : 4; break;
      case SB_PAGEUP: pos -= page; break;
      case SB_PAGEDOWN: pos += page; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: pos = static_cast<int64_t>(si.nTrackPos) * (bar == SB_VERT ? Scale() : 1); break;
      case SB_TOP: pos = 0; break;
      // Simply past any end; Clamp pulls it back to the last page.
      case SB_BOTTOM: pos = INT64_MAX / 2; break;
      // SB_ENDSCROLL lands here, which spares a repaint after each scroll.
      default: return;
    }
    if (bar == SB_VERT) top = pos;
    else left = static_cast<int>(std::clamp<int64_t>(pos, 0, INT_MAX));
    Clamp(w);
  }
};

LRESULT CALLBACK ViewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // Null for messages sent before WM_NCCREATE has stored the pointer, hence the checks in the
  // cases.
  auto* v = reinterpret_cast<Viewer*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(w, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
      // DefWindowProcW must still see WM_NCCREATE; a zero answer would cancel the window.
      break;
    case WM_SIZE:
      if (v) v->Clamp(w);
      return 0;
    case WM_PAINT:
      if (v) v->Paint(w);
      else ValidateRect(w, nullptr);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      if (v) v->Scroll(w, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp));
      return 0;
    case WM_MOUSEWHEEL:
      // One notch (120) moves three lines; turning away from the user is positive and goes up.
      if (v) v->top -= GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3, v->Clamp(w);
      return 0;
    case WM_KEYDOWN: {
      if (!v) break;
      bool ctrl = GetKeyState(VK_CONTROL) < 0;
      static const struct { WPARAM key; int bar; WORD code; } keys[] = {
          {VK_UP, SB_VERT, SB_LINEUP}, {VK_DOWN, SB_VERT, SB_LINEDOWN}, {VK_PRIOR, SB_VERT, SB_PAGEUP},
          {VK_NEXT, SB_VERT, SB_PAGEDOWN}, {VK_LEFT, SB_HORZ, SB_LINEUP}, {VK_RIGHT, SB_HORZ, SB_LINEDOWN}};
      for (const auto& k : keys)
        if (k.key == wp) v->Scroll(w, k.bar, k.code);
      if (wp == VK_HOME) v->Scroll(w, ctrl ? SB_VERT : SB_HORZ, SB_TOP);
      if (wp == VK_END && ctrl) v->Scroll(w, SB_VERT, SB_BOTTOM);
      if (wp == VK_ESCAPE) DestroyWindow(w);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring file;
  UINT codePage = 1251;
  // Skips the program's name. The first argument that is not the switch is the file; further ones
  // are ignored.
  for (int i = 1; i < argc; ++i) {
    if (lstrcmpiW(argv[i], L"/charset=OEM") == 0) codePage = 866;
    else if (file.empty()) file = argv[i];
  }
  LocalFree(argv);
  // Lives on the stack, yet outlasts the window that points to it, since the message loop ends
  // only after WM_DESTROY.
  Viewer v;
  if (file.empty() || !v.pager.Open(file, codePage)) {
    std::wstring text = L"Не удалось открыть файл \"" + file + L"\".";
    MessageBoxW(nullptr, text.c_str(), L"Просмотр журнала", MB_OK | MB_ICONERROR);
    return 1;
  }
  HDC dc = GetDC(nullptr);
  // Ten points in pixels, 13 at 96 dpi. The minus sign asks for character height without the
  // internal leading.
  v.font = CreateFontW(-MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                       0, 0, 0, FIXED_PITCH | FF_MODERN, L"Courier New");
  HGDIOBJ old = SelectObject(dc, v.font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  v.charW = std::max<int>(1, tm.tmAveCharWidth);
  v.lineH = std::max<int>(1, tm.tmHeight);

  WNDCLASSW wc{};
  wc.lpfnWndProc = ViewProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  std::wstring title = file + L" - Просмотр журнала";
  HWND w = CreateWindowW(kClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, CW_USEDEFAULT,
                         CW_USEDEFAULT, 900, 600, nullptr, nullptr, instance, &v);
  if (!w) return 1;
  // One past the last line; Clamp turns it into the last full page. It needs the window's height,
  // so it runs after creation.
  v.top = v.pager.LineCount();   // a log is read from its end
  v.Clamp(w);
  ShowWindow(w, show);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) TranslateMessage(&msg), DispatchMessageW(&msg);
  // The window is gone by now, so nothing paints with the font any more.
  DeleteObject(v.font);
  return 0;
}
