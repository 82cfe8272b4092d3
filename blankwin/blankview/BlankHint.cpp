// The hint of the object under the mouse in a filled blank.
#include "blankwin/blankview/BlankHint.h"

#include <algorithm>

#include "blanks/TButtonObject.h"
#include "blankwin/blankview/BlankView.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiHintWindow.h"
#include "winframe/UiTimer.h"

namespace {
// Only an object of the page counts: one of a page read again is gone.
bool OnPage(TViewingMachine* view, TBlankObject* object) {
  // The pointer is compared but not followed, so it may belong to an object that is already freed.
  // A null object or a view without objects gives false.
  for (int32_t i = 0; object && view->Objects && i < view->Objects->Count; ++i)
    if (view->Objects->Object(i) == object) return true;
  return false;
}
}  // namespace

std::string BlankHintText(TBlankObject* object) {
  std::string text;
  if (auto* f = dynamic_cast<TFieldEditor*>(object)) {
    if (f->Edit) text = f->Comment;
  } else if (auto* b = dynamic_cast<TButtonObject*>(object)) {
    text = b->Comment;
  } else if (auto* o = dynamic_cast<TOptionObject*>(object)) {
    text = o->Comment;
  }
  std::replace(text.begin(), text.end(), '|', '\r');
  return text;
}

// Mouse moves arrive in streams, so the same object again returns at once; otherwise each move
// would restart the one-second wait.
void TBlankHintTimer::HintObject(TBlankObject* object) {
  if (object == object_) return;
  Drop();
  if (!view_->Window || !OnPage(view_, object)) return;
  object_ = object;
  running_ = UiSetTimer(view_->Window, kTimerId, kDelay);
}

// Both must hold: the main window is the active window, and the MDI client names this view's frame
// as its active child.
bool TBlankHintTimer::ViewIsActive() const {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  auto* frame = dynamic_cast<TUiWindow*>(view_->Parent);
  if (!main || !main->Window || GetActiveWindow() != main->Window || !client || !client->Window || !frame) return false;
  return HWND(SendMessageA(client->Window, WM_MDIGETACTIVE, 0, 0)) == frame->Window;
}

void TBlankHintTimer::Tick() {
  // The tick is passed over without dropping anything; the timer repeats, so the next tick looks
  // again.
  if (!view_->Window || view_->Running || view_->Handler || IsFileDialogOpen()) return;
  if (!ViewIsActive()) {
    Drop();
    return;
  }
  POINT mouse{};
  GetCursorPos(&mouse);
  ScreenToClient(view_->Window, &mouse);
  int32_t col = mouse.x, line = mouse.y;
  view_->ClientToText(col, line);
  TBlankObject* under = nullptr;
  // The remembered pointer is followed only after the loop has met it on the page, because a
  // rebuild may have replaced the objects since the wait began.
  for (int32_t i = 0; view_->Objects && i < view_->Objects->Count && !under; ++i) {
    TBlankObject* o = view_->Objects->Object(i);
    if (o == object_ && o->ContainsPoint(col, line, nullptr)) under = o;
  }
  std::string text = under ? BlankHintText(under) : std::string();
  if (text.empty()) {
    Drop();
    return;
  }
  // Ticks go on while the hint is open, so that it is dropped once the mouse has left the object.
  if (window_) return;
  int32_t x = under->X, y = under->Y + under->Height;
  view_->TextToClient(x, y);
  POINT at{x, y};
  ClientToScreen(view_->Window, &at);
  window_ = TUiHintWindow::Show(view_, text.c_str(), at.x, at.y);
  hold_.Reset(window_);
}

void TBlankHintTimer::Drop() {
  // The window goes before hold_ is reset: the hold is what keeps its memory readable for this
  // call.
  if (window_) TUiObject::Free(window_);  // nothing when the view freed it already
  window_ = nullptr;
  hold_.Reset();
  if (running_ && view_->Window) UiKillTimer(view_->Window, kTimerId);
  running_ = false;
  object_ = nullptr;
}
