// Helpers shared inside the database layer.
#include "database/DatabaseInternal.h"

#include <windows.h>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/UiHooks.h"
#include "core/UiText.h"

namespace trw {

// The answer is that of MakeTempFileName; the name counts only when it is true.
bool TakeTempTableName(std::string& name) {
  return MakeTempFileName(1, &name);
}

// window_ stays null when no Open hook is installed, and both Step and the destructor take a null
// as nothing to do.
TDbWaitWindow::TDbWaitWindow(int32_t total, uint16_t textId, uint16_t flags) {
  const TEnvWaitHooks& hooks = GetEnvWaitHooks();
  if (hooks.Open) window_ = hooks.Open(total, flags, PStr(UiText(textId)));
}

TDbWaitWindow::TDbWaitWindow(int32_t total, const unsigned char* title, uint16_t flags) {
  const TEnvWaitHooks& hooks = GetEnvWaitHooks();
  if (hooks.Open) window_ = hooks.Open(total, flags, title);
}

TDbWaitWindow::~TDbWaitWindow() {
  const TEnvWaitHooks& hooks = GetEnvWaitHooks();
  if (window_ && hooks.Close) hooks.Close(window_);
}

// Without a window or a Step hook the answer is true, so a long operation runs on instead of
// looking cancelled.
bool TDbWaitWindow::Step(int32_t done) {
  const TEnvWaitHooks& hooks = GetEnvWaitHooks();
  return !window_ || !hooks.Step || hooks.Step(window_, done);
}

TMainWindowOff::TMainWindowOff() {
  HWND main = UiMainWindow();
  // A window disabled already stays so afterwards.
  if (main && IsWindowEnabled(main)) {
    EnableWindow(main, FALSE);
    // Remembered only when disabled here: of two nested objects the inner one keeps null, and the
    // outer one enables the window at its end.
    window_ = main;
  }
}

TMainWindowOff::~TMainWindowOff() {
  if (window_) EnableWindow(static_cast<HWND>(window_), TRUE);
}

}  // namespace trw
