/*
 * Forwards core's window requests to one shared table of hooks; a missing hook gives nil or false,
 * while waiting and pumping fall back to a message loop of their own.
 */
#include "core/UiHooks.h"

static TUiHooks gUiHooks;

void SetUiHooks(const TUiHooks& hooks) { gUiHooks = hooks; }
// Must follow SetUiHooks, which replaces the whole table and with it this wait.
void SetUiWaitHook(void (*wait)(DWORD milliseconds)) { gUiHooks.WaitWithMessages = wait; }

namespace trw {

bool UiObjectWindow(TUiObject* object, HWND* window) {
  *window = nullptr;
  return object && gUiHooks.ObjectWindow && gUiHooks.ObjectWindow(object, window);
}

TUiObject* UiMainWindowObject() {
  return gUiHooks.MainWindowObject ? gUiHooks.MainWindowObject() : nullptr;
}

HWND UiMainWindow() { return gUiHooks.MainWindow ? gUiHooks.MainWindow() : nullptr; }

bool UiAppTitle(std::string* title) {
  title->clear();
  return gUiHooks.AppTitle && gUiHooks.AppTitle(title);
}

bool UiWarningDialog(TUiObject* owner, const std::vector<std::string>& texts) {
  if (!gUiHooks.WarningDialog) return false;
  gUiHooks.WarningDialog(owner, texts);
  return true;
}

void UiWaitWithMessages(DWORD milliseconds) {
  if (gUiHooks.WaitWithMessages) {
    gUiHooks.WaitWithMessages(milliseconds);
    return;
  }
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    DWORD spent = GetTickCount() - start;
    if (spent >= milliseconds) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - spent, QS_ALLINPUT);
  }
}

void UiPumpMessages() {
  if (gUiHooks.PumpMessages) {
    gUiHooks.PumpMessages();
    return;
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has taken the quit message off the queue, so it is posted again with its exit
      // code for the outer loop.
      PostQuitMessage(int(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace trw
