#include "core/UiHooks.h"

static TUiHooks gUiHooks;

void SetUiHooks(const TUiHooks& hooks) { gUiHooks = hooks; }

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

}  // namespace trw
