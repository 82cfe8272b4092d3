#pragma once
// What core needs to know about windows, told by the window framework, which
// installs these hooks at start-up: core sits below it and cannot call it.
// Until they are installed there is no application, no main window, and no
// framework object is usable.
#include <windows.h>

#include <string>
#include <vector>

class TUiObject;  // a window framework object; core only hands it back to the hooks

struct TUiHooks {
  // The window handle of a usable framework object (the handle may be dead);
  // false for nil or an object that is not usable.
  bool (*ObjectWindow)(TUiObject* object, HWND* window) = nullptr;
  // The application's main window object; nil when there is none.
  TUiObject* (*MainWindowObject)() = nullptr;
  // The application's main window handle; 0 when there is none.
  HWND (*MainWindow)() = nullptr;
  // The application's title (code page 1251); false when there is no application.
  bool (*AppTitle)(std::string* title) = nullptr;
  // Shows texts in the framework's warning dialog (core/PendingWarnings.h).
  void (*WarningDialog)(TUiObject* owner, const std::vector<std::string>& texts) = nullptr;
  // Waits while the interface stays alive (the framework's WaitWithMessages).
  void (*WaitWithMessages)(DWORD milliseconds) = nullptr;
  // Handles the messages waiting now (the framework's PumpMessages).
  void (*PumpMessages)() = nullptr;
};

// Installs the hooks (all of them at once); an empty TUiHooks uninstalls.
void SetUiHooks(const TUiHooks& hooks);
// The program installs its wait alone, on top of the framework's hooks.
void SetUiWaitHook(void (*wait)(DWORD milliseconds));

namespace trw {
bool UiObjectWindow(TUiObject* object, HWND* window);
TUiObject* UiMainWindowObject();
HWND UiMainWindow();
bool UiAppTitle(std::string* title);
// False when no framework is there to show the dialog.
bool UiWarningDialog(TUiObject* owner, const std::vector<std::string>& texts);
// Without the framework the thread's own messages are dispatched meanwhile.
void UiWaitWithMessages(DWORD milliseconds);
// Without the framework the waiting messages are dispatched; a quit message
// ends it and stays queued.
void UiPumpMessages();
}  // namespace trw
