// Scrolling of a window's client area in units.
#include "winframe/TUiScroller.h"

#include <algorithm>
#include <cstdlib>
#include "winframe/TUiWindow.h"

// Holds the scroll position of a window in units and turns bar codes, thumb drags and the cursor's
// distance into new positions. VScroll, HScroll and AutoScroll all end in ScrollTo, which alone
// changes XPos and YPos, after clamping them. Painting goes between BeginView, which shifts the
// origin, and EndView, which brings the bars in line. The limits depend on the page sizes, which
// SetPageSize takes from the client area, so it needs a window and positive units.
TUiScroller::TUiScroller(TUiWindow* window, int32_t xUnit, int32_t yUnit, int32_t xRange, int32_t yRange)
    : Window(window), XUnit(xUnit), YUnit(yUnit), XRange(xRange), YRange(yRange) {
  if (Window) {
    HasHBar = (Window->Style & WS_HSCROLL) != 0;
    HasVBar = (Window->Style & WS_VSCROLL) != 0;
  }
}

void TUiScroller::Free(TUiScroller* scroller) {
  if (!scroller) return;
  scroller->Destruct();
  delete scroller;
}

// The window's pointer is cleared only if it still names this scroller, so one that was replaced
// does not detach its successor.
void TUiScroller::Destruct() {
  if (Window && Window->Scroller == this) Window->Scroller = nullptr;
}

HWND TUiScroller::Handle() const { return Window ? Window->Window : nullptr; }

void TUiScroller::SetPageSize() {
  HWND w = Handle();
  if (!w || XUnit <= 0 || YUnit <= 0) return;
  RECT r;
  GetClientRect(w, &r);
  if (IsRectEmpty(&r)) return;
  // A client width of 200 with a unit of 10 gives 201 / 10 - 1 = 19.
  XPage = (r.right + 1) / XUnit - 1;
  YPage = (r.bottom + 1) / YUnit - 1;
  SetScrollRanges();
}

void TUiScroller::SetScrollRanges() {
  HWND w = Handle();
  if (!w) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_PAGE;
  // One more than XPage makes the bar's own limit agree with ScrollTo: for range 100 and XPage 19,
  // both end at 81.
  si.nPage = UINT(std::max(0, XPage + 1));
  SetScrollInfo(w, SB_HORZ, &si, TRUE);
  si.nPage = UINT(std::max(0, YPage + 1));
  SetScrollInfo(w, SB_VERT, &si, TRUE);
}

void TUiScroller::SetBarRange() {
  HWND w = Handle();
  if (!w) return;
  if (HasHBar) SetScrollRange(w, SB_HORZ, 0, std::max(0, XRange), FALSE);
  if (HasVBar) SetScrollRange(w, SB_VERT, 0, std::max(0, YRange), FALSE);
}

void TUiScroller::SetBarPos(int bar, bool present, int32_t pos) {
  HWND w = Handle();
  if (w && present) SetScrollPos(w, bar, pos, TRUE);
}

void TUiScroller::SetRange(int32_t xRange, int32_t yRange) {
  XRange = xRange;
  YRange = yRange;
  SetBarRange();
  SetBarPos(SB_HORZ, HasHBar, XPos);
  SetBarPos(SB_VERT, HasVBar, YPos);
  // ScrollTo returns early when the position stays the same, so the bars were set before it.
  ScrollTo(std::min(xRange, XPos), std::min(yRange, YPos));
}

void TUiScroller::SetUnits(int32_t xUnit, int32_t yUnit) {
  XUnit = xUnit;
  YUnit = yUnit;
  SetPageSize();
}

void TUiScroller::ScrollTo(int32_t x, int32_t y) {
  HWND w = Handle();
  if (!w) return;
  // A range shorter than the page gives a negative limit, which becomes 0.
  int32_t nx = std::max(0, std::min(x, XRange - XPage));
  int32_t ny = std::max(0, std::min(y, YRange - YPage));
  if (nx == XPos && ny == YPos) return;
  // Without AutoOrg, pixels are moved only for jumps under a page on both axes; a longer jump
  // repaints everything.
  if (AutoOrg || (std::abs(YPos - ny) < YPage && std::abs(XPos - nx) < XPage))
    ScrollWindow(w, XUnit * (XPos - nx), YUnit * (YPos - ny), nullptr, nullptr);
  else
    InvalidateRect(w, nullptr, TRUE);
  XPos = nx;
  YPos = ny;
  // Painting happens at once, so the new position must already be stored for BeginView.
  UpdateWindow(w);
}

void TUiScroller::ScrollBy(int32_t dx, int32_t dy) { ScrollTo(XPos + dx, YPos + dy); }

void TUiScroller::VScroll(unsigned code, int32_t thumb) { Step(code, thumb, false); }
void TUiScroller::HScroll(unsigned code, int32_t thumb) { Step(code, thumb, true); }

// The codes of both bars share their values (SB_LINEUP is SB_LINELEFT...).
void TUiScroller::Step(unsigned code, int32_t thumb, bool horizontal) {
  int32_t line = horizontal ? XLine : YLine;
  int32_t page = horizontal ? XPage : YPage;
  auto by = [&](int32_t d) { horizontal ? ScrollBy(d, 0) : ScrollBy(0, d); };
  auto to = [&](int32_t t) { horizontal ? ScrollTo(t, YPos) : ScrollTo(XPos, t); };
  switch (code) {
    case SB_LINEUP: by(-line); break;
    case SB_LINEDOWN: by(line); break;
    case SB_PAGEUP: by(-page); break;
    case SB_PAGEDOWN: by(page); break;
    case SB_THUMBPOSITION: to(thumb); break;
    case SB_THUMBTRACK:
      if (TrackMode) to(thumb);
      // The thumb follows the drag even when TrackMode is off and the content waits for
      // SB_THUMBPOSITION.
      if (horizontal) SetBarPos(SB_HORZ, HasHBar, thumb); else SetBarPos(SB_VERT, HasVBar, thumb);
      break;
  }
}

void TUiScroller::BeginView(HDC dc, PAINTSTRUCT&) {
  if (AutoOrg) SetViewportOrgEx(dc, -XPos * XUnit, -YPos * YUnit, nullptr);
}

void TUiScroller::EndView() {
  HWND w = Handle();
  if (!w) return;
  if (HasHBar && GetScrollPos(w, SB_HORZ) != XPos) SetBarPos(SB_HORZ, true, XPos);
  if (HasVBar && GetScrollPos(w, SB_VERT) != YPos) SetBarPos(SB_VERT, true, YPos);
}

// One line more for every 10 pixels of distance, at most a page.
static int32_t AutoStep(int32_t v, int32_t limit, int32_t line, int32_t page) {
  if (v < 0) return std::min(-line, std::max(-page, (v / 10) * line));
  if (v > limit) return std::max(line, std::min(page, ((v - limit) / 10) * line));
  return 0;
}

void TUiScroller::AutoScroll() {
  HWND w = Handle();
  if (!AutoMode || !w) return;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(w, &p);
  RECT r;
  GetClientRect(w, &r);
  ScrollBy(AutoStep(p.x, r.right, XLine, XPage), AutoStep(p.y, r.bottom, YLine, YPage));
}
