// Calls of the application event hooks; a hook without a handler does nothing.
#include "shell/HookCalls.h"

#include "blankwin/AppHooks.h"
#include "winframe/TUiApp.h"

namespace {
TUiObject* Owner() { return UiApplication ? UiApplication->MainWindow : nullptr; }
}  // namespace

void RunInitFunc() { CallAppHook(Owner(), GetAppHook(ahInitFunc)); }
void RunDoneFunc() { CallAppHook(Owner(), GetAppHook(ahDoneFunc)); }
void RunIdleFunc() { RunAppHookByIndexEx(ahIdleFunc, 1); }
// The name goes in double quotes with its own quotes doubled, so a name
// cannot end the argument and run code of its own.
bool RunIndicatorFunc(const std::string& name) {
  if (!GetAppHook(ahIndicator)) return true;  // no handler: nothing failed
  return RunAppHookArgByIndexEx(ahIndicator, AppHookTextArg(name), 1);
}
