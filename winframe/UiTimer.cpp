// The timer seam of the window framework.
#include "winframe/UiTimer.h"

// Offers each timer request to an installed hook first and turns to the system's timer when the
// hook is absent or declines; a delay of 0 tells the hook to stop.
static TUiTimerHook gTimerHook = nullptr;

bool UiSetTimer(HWND window, UINT_PTR id, UINT milliseconds) {
  if (gTimerHook && gTimerHook(window, id, milliseconds)) return true;
  return window && SetTimer(window, id, milliseconds, nullptr) != 0;
}

void UiKillTimer(HWND window, UINT_PTR id) {
  if (gTimerHook && gTimerHook(window, id, 0)) return;
  if (window) KillTimer(window, id);
}

TUiTimerHook SetUiTimerHook(TUiTimerHook hook) {
  TUiTimerHook old = gTimerHook;
  gTimerHook = hook;
  return old;
}
