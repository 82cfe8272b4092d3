#include "accwindows/ExtActions.h"

#include "winframe/TUiApp.h"

namespace {
TExtActionServices gServices;

// The MDI client holding the window, or nil when it stands outside one.
HWND MdiClientAbove(HWND window) {
  for (HWND w = window; w; w = GetParent(w))
    if (GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_MDICHILD) return GetParent(w);
  return nullptr;
}

HWND ActiveMdiChild(HWND client) {
  return client && IsWindow(client) ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}
}  // namespace

void SetExtActionServices(const TExtActionServices& services) { gServices = services; }
const TExtActionServices& GetExtActionServices() { return gServices; }

bool RunExtAction(TUiObject* owner, int kind, unsigned command, const std::string& argument) {
  return RunExtActionLine(owner, kind, command, "(" + argument + ")", nullptr);
}

bool RunExtActionLine(TUiObject* owner, int kind, unsigned command, const std::string& arguments,
                      HWND focusAfter) {
  std::string text;
  if (!gServices.GetCommand || !gServices.RunCodeLine || !gServices.GetCommand(kind, command, text) || text.empty())
    return false;
  // The line may open dialogs of its own: the windows it was run from wait.
  HWND ownerWindow = owner ? owner->Window : nullptr;
  // Disabling the windows takes the focus away: it comes back where it was.
  HWND focusBefore = GetFocus();
  HWND client = MdiClientAbove(ownerWindow ? ownerWindow : focusBefore);
  HWND activeBefore = ActiveMdiChild(client);
  HWND main = UiApplication && UiApplication->MainWindow ? UiApplication->MainWindow->Window : nullptr;
  if (ownerWindow) EnableWindow(ownerWindow, FALSE);
  if (main) EnableWindow(main, FALSE);
  bool ran = gServices.RunCodeLine(owner, text + arguments);
  if (main) EnableWindow(main, TRUE);
  if (ownerWindow && IsWindow(ownerWindow)) EnableWindow(ownerWindow, TRUE);
  // A window the line opened (an error list, a report) keeps the front.
  HWND activeAfter = ActiveMdiChild(client);
  if (focusAfter && IsWindow(focusAfter)) SetFocus(focusAfter);
  else if (activeAfter && activeAfter != activeBefore) {
    HWND now = GetFocus();
    if (now != activeAfter && !IsChild(activeAfter, now)) SetFocus(activeAfter);
  }
  else if (focusBefore && IsWindow(focusBefore)) SetFocus(focusBefore);
  return ran;
}

bool RunExtActionByKey(HWND window, int kind, WPARAM key) {
  return gServices.RunByKey && window && gServices.RunByKey(window, kind, key);
}
