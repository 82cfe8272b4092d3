#pragma once
// The hint pop-up: a wrapped text in a small bordered window near a screen
// point, kept inside the screen; and the delayed hint that opens one when the
// cursor rests on a rectangle of a window (cell hints of the table grids).
#include <windows.h>
#include <cstdint>
#include <string>
#include "winframe/TUiWindow.h"

class TUiHintWindow : public TUiWindow {
 public:
  // The object only; the caller creates its window and shows it without
  // activation. Nil for an empty text (cut at 255 characters) or when no
  // screen device context can be had.
  static TUiHintWindow* Construct(TUiObject* parent, const char* text, int32_t x, int32_t y);

  void Destruct() override;
  const char* ClassName() override { return "TrHintWindow"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  HFONT GetFont() override;

  // Creates the window and shows it without taking the activation; false when
  // the window could not be made.
  bool Open();
  // Construct and Open at once: the open hint, or nil (nothing left behind).
  static TUiHintWindow* Show(TUiObject* parent, const char* text, int32_t x, int32_t y);

 private:
  TUiHintWindow(TUiObject* parent, const char* text);
  HFONT font_ = nullptr;  // the hints' font scaled to the screen; owned
};

// One hint over one rectangle of its owner's client area. The owner arms it
// with a text and the rectangle; on each tick of the hint's timer it passes the
// rectangle the same place has now. The hint opens 10 pixels right of the
// rectangle's left edge and 5 pixels below its bottom while the cursor stays
// inside; it is dropped when the cursor leaves or the rectangle moves.
class TUiDelayedHint {
 public:
  // Rests of the cursor before a hint opens, and between checks while it is open.
  static constexpr UINT kDelay = 700;
  static constexpr UINT kRecheck = 600;

  TUiDelayedHint(TUiWindow* owner, UINT_PTR timerId) : owner_(owner), timerId_(timerId) {}
  ~TUiDelayedHint() { Drop(); }
  TUiDelayedHint(const TUiDelayedHint&) = delete;
  TUiDelayedHint& operator=(const TUiDelayedHint&) = delete;

  // Drops the present hint, then, for a text that is not empty, keeps text and
  // rectangle and starts the timer with kDelay.
  void Arm(const char* text, const RECT& rect);
  // A tick of the owner's timer: false when it is another timer. Opens the hint
  // (once) while the rectangle is unchanged and holds the cursor, else drops it.
  bool Tick(UINT_PTR timerId, const RECT& rectNow);
  // Frees the hint window, stops the timer and forgets the text.
  void Drop();

  bool IsArmed() const { return !text_.empty(); }
  bool TimerRuns() const { return timerRuns_; }
  const std::string& Text() const { return text_; }
  const RECT& Rect() const { return rect_; }
  TUiHintWindow* Window() const { return window_; }

 private:
  TUiWindow* owner_;
  UINT_PTR timerId_;
  std::string text_;
  RECT rect_{};
  TUiHintWindow* window_ = nullptr;
  TUiHold hold_;  // the hint window is a child of the owner: its memory stays until Drop
  bool timerRuns_ = false;
};
