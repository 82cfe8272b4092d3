#pragma once
// What several cell editors share inside the tables library; not for other code.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tables/TEditController.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiObject.h"

namespace {

inline bool KeyDown(int key) { return GetKeyState(key) < 0; }

inline std::string WindowText(HWND window) {
  if (!window) return {};
  int n = GetWindowTextLengthA(window);
  std::string text(size_t(std::max(0, n)) + 1, '\0');
  GetWindowTextA(window, text.data(), n + 1);
  text.resize(strlen(text.c_str()));
  return text;
}

// A picker's modal run from a cell editor: the pick is counted on the
// controller and the grid is held. A grid that goes meanwhile frees its
// controller (and the editor with it): the controller is touched afterwards
// only while the editor's reference to it is alive.
class TPickRun {
 public:
  explicit TPickRun(const TEditControllerRef& c) : c_(c), grid_(c->Grid()), gridHold_(grid_) { c_->BeginPick(); }
  ~TPickRun() { End(); }
  TPickRun(const TPickRun&) = delete;
  TPickRun& operator=(const TPickRun&) = delete;
  bool GridAlive() const { return gridHold_.Alive(); }
  bool ControllerAlive() const { return c_.Alive(); }
  void End() {
    if (ended_) return;
    ended_ = true;
    if (ControllerAlive()) c_->EndPick();
  }

 private:
  TEditControllerRef c_;
  TTableGrid* grid_;
  TUiHold gridHold_;
  bool ended_ = false;
};

}  // namespace
