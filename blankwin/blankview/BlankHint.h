#pragma once
// The comment of a field, button or option shown in a hint window under the
// object when the mouse rests on it for a second in the active blank window.
#include <windows.h>

#include <string>

#include "winframe/TUiObject.h"

class TBlankObject;
class TUiHintWindow;
class TViewingMachine;

class TBlankHintTimer {
 public:
  static constexpr UINT_PTR kTimerId = 666;
  static constexpr UINT kDelay = 1000;

  explicit TBlankHintTimer(TViewingMachine* view) : view_(view) {}
  ~TBlankHintTimer() { Drop(); }
  TBlankHintTimer(const TBlankHintTimer&) = delete;
  TBlankHintTimer& operator=(const TBlankHintTimer&) = delete;

  // The object under the mouse (nil: none); a new one restarts the wait.
  void HintObject(TBlankObject* object);
  void Tick();
  // Forgets the object, stops the timer and frees the hint window.
  void Drop();

  TBlankObject* Object() const { return object_; }
  TUiHintWindow* Window() const { return window_; }
  bool Running() const { return running_; }

 private:
  bool ViewIsActive() const;
  TViewingMachine* view_;
  TBlankObject* object_ = nullptr;  // compared only until found on the page again
  TUiHintWindow* window_ = nullptr;
  TUiHold hold_;  // the hint window is the view's child: its memory stays until Drop
  bool running_ = false;
};

// The hint of an object: a field's comment (only a field with an edit window),
// a button's or an option's; every "|" a line break.
std::string BlankHintText(TBlankObject* object);
