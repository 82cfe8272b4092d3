/*
 * Draws a two-pixel line by inverting the window's pixels, so drawing it twice at one position
 * restores them. Moving and ending therefore draw at the old position before the position or the
 * device context changes.
 */
#include "tables/LineDrag.h"

void TLineDrag::Begin(HWND window, bool vertical, int32_t at) {
  // A drag still running must erase its line first, while its window and position are known.
  End();
  if (!window) return;
  window_ = window;
  vertical_ = vertical;
  at_ = at;
  dc_ = GetDC(window);
  SetCapture(window);
  Draw();
}

void TLineDrag::MoveTo(int32_t at) {
  if (!Active() || at == at_) return;
  Draw();
  at_ = at;
  Draw();
}

void TLineDrag::End() {
  if (!Active()) return;
  Draw();
  HDC dc = dc_;
  dc_ = nullptr;  // a capture change sent by the release below finds the drag over
  ReleaseDC(window_, dc);
  if (GetCapture() == window_) ReleaseCapture();
}

void TLineDrag::Draw() {
  if (!dc_ || at_ < 0) return;
  RECT r{};
  GetClientRect(window_, &r);
  if (vertical_) PatBlt(dc_, at_ - 1, 0, 2, r.bottom, DSTINVERT);
  else PatBlt(dc_, 0, at_ - 1, r.right, 2, DSTINVERT);
}
