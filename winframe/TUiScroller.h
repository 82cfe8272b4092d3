#pragma once
// Scrolls a window's client area in units, with line and page steps, thumb
// tracking and scrolling while the left button is held outside the window.
#include <windows.h>
#include <cstdint>

class TUiWindow;

class TUiScroller {
 public:
  TUiWindow* Window;
  int32_t XPos = 0, YPos = 0;
  int32_t XUnit, YUnit;
  int32_t XRange, YRange;
  int32_t XLine = 1, YLine = 1;
  int32_t XPage = 1, YPage = 1;
  bool AutoMode = true;   // scroll while the left button is held outside the client area
  bool TrackMode = true;  // follow the thumb while it is dragged
  bool AutoOrg = true;    // shift the painting origin; always move pixels with ScrollWindow
  bool HasHBar = false, HasVBar = false;

  // The window owns it: window->Scroller = new TUiScroller(window, ...).
  TUiScroller(TUiWindow* window, int32_t xUnit, int32_t yUnit, int32_t xRange, int32_t yRange);
  TUiScroller(const TUiScroller&) = delete;
  TUiScroller& operator=(const TUiScroller&) = delete;
  static void Free(TUiScroller* scroller);

  virtual void Destruct();
  virtual void SetPageSize();
  virtual void SetBarRange();
  virtual void BeginView(HDC dc, PAINTSTRUCT& ps);
  virtual void EndView();
  virtual void VScroll(unsigned code, int32_t thumb);
  virtual void HScroll(unsigned code, int32_t thumb);
  virtual void AutoScroll();

  void SetRange(int32_t xRange, int32_t yRange);
  void SetUnits(int32_t xUnit, int32_t yUnit);
  void SetScrollRanges();
  void ScrollTo(int32_t x, int32_t y);
  void ScrollBy(int32_t dx, int32_t dy);

 protected:
  virtual ~TUiScroller() = default;

 private:
  HWND Handle() const;
  void SetBarPos(int bar, bool present, int32_t pos);
  void Step(unsigned code, int32_t thumb, bool horizontal);
};
