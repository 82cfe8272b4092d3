#include "accwindows/ExtActions.h"

#include "winframe/TUiApp.h"

namespace {
TExtActionServices gServices;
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
  HWND main = UiApplication && UiApplication->MainWindow ? UiApplication->MainWindow->Window : nullptr;
  if (ownerWindow) EnableWindow(ownerWindow, FALSE);
  if (main) EnableWindow(main, FALSE);
  bool ran = gServices.RunCodeLine(owner, text + arguments);
  if (main) EnableWindow(main, TRUE);
  if (ownerWindow && IsWindow(ownerWindow)) EnableWindow(ownerWindow, TRUE);
  if (focusAfter && IsWindow(focusAfter)) SetFocus(focusAfter);
  else if (focusBefore && IsWindow(focusBefore)) SetFocus(focusBefore);
  return ran;
}

bool RunExtActionByKey(HWND window, int kind, WPARAM key) {
  return gServices.RunByKey && window && gServices.RunByKey(window, kind, key);
}
