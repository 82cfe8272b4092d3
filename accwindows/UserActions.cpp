/*
 * Keeps the pair of installed hooks and runs a user action through them: one turns a command into
 * its text, the other executes that text with the arguments.
 */
#include "accwindows/UserActions.h"

#include "winframe/TUiApp.h"

namespace {

TUserActionHooks gHooks;

}  // namespace

void SetUserActionHooks(TUserActionHooks hooks) { gHooks = std::move(hooks); }

bool RunUserAction(TUiObject* owner, int kind, unsigned command, const std::string& arguments, HWND focusAfter) {
  std::string text;
  // Calling an unset std::function would throw, so both hooks are tested first.
  if (!gHooks.CommandOf || !gHooks.RunLine || !gHooks.CommandOf(kind, command, text) || text.empty()) return false;
  // The line may open dialogs of its own: the windows it was run from wait.
  HWND ownerWindow = owner ? owner->Window : nullptr;
  HWND main = UiApplication && UiApplication->MainWindow ? UiApplication->MainWindow->Window : nullptr;
  if (ownerWindow) EnableWindow(ownerWindow, FALSE);
  if (main) EnableWindow(main, FALSE);
  bool ran = gHooks.RunLine(owner, text + arguments);
  if (main) EnableWindow(main, TRUE);
  // The line may have closed the owner, so its handle is checked again.
  if (ownerWindow && IsWindow(ownerWindow)) EnableWindow(ownerWindow, TRUE);
  if (focusAfter && IsWindow(focusAfter)) SetFocus(focusAfter);
  return ran;
}
