#pragma once
// Window timers go through one seam, so that a test runs a window's clock by
// hand: it sees which timer was asked for with which delay, and delivers the
// tick itself instead of waiting for it.
#include <windows.h>

// Asked with the delay in milliseconds, or 0 to stop the timer; answers true
// when it took the request (the system's timer is then left alone).
using TUiTimerHook = bool (*)(HWND window, UINT_PTR id, UINT milliseconds);

// Starts (or restarts) the window's timer; false when it could not be started.
bool UiSetTimer(HWND window, UINT_PTR id, UINT milliseconds);
void UiKillTimer(HWND window, UINT_PTR id);
// Nil puts the system's timers back; answers the hook replaced.
TUiTimerHook SetUiTimerHook(TUiTimerHook hook);
