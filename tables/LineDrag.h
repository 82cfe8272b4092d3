#pragma once
// A line dragged with the mouse over a window: a grid's column border or the
// splitter between two grids. While it moves the line is drawn inverted over
// the window, which holds the mouse capture. The drag ends on the button's
// release or, leaving everything as it was, when the window loses the capture
// (another window took it, a box or a menu opened): it never outlives the
// button, so a later click is a click.
#include <windows.h>

#include <cstdint>

class TLineDrag {
 public:
  TLineDrag() = default;
  TLineDrag(const TLineDrag&) = delete;
  TLineDrag& operator=(const TLineDrag&) = delete;
  ~TLineDrag() { End(); }

  bool Active() const { return dc_ != nullptr; }
  // vertical: the line stands at x across the window's height; else at y across its width.
  void Begin(HWND window, bool vertical, int32_t at);
  void MoveTo(int32_t at);
  int32_t Position() const { return at_; }
  // Erases the line and gives the capture back; the last position stays readable.
  void End();

 private:
  void Draw();

  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  bool vertical_ = false;
  int32_t at_ = -1;
};
