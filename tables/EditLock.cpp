// The program-wide in-place edit lock.
#include "tables/EditLock.h"

#include "tables/TTableGrid.h"
#include "winframe/TUiApp.h"

// gCount is the nesting depth and gAllowed is false exactly while it is above 0. Only the
// outermost pair of calls disables and enables a window.
static bool gAllowed = true;
static int32_t gCount = 0;
static HWND gDisabled = nullptr;  // the window the first level disabled

void ModalBegin() {
  if (gCount++ > 0) return;
  gAllowed = false;
  HWND main = MainWindowHandle();
  HWND target = main;
  // A main window that is already disabled is not recorded, so ModalEnd will not enable what
  // something else disabled.
  if (!main || !IsWindowEnabled(main)) {
    target = nullptr;
    if (ActiveTableGrid) {
      TUiObject* owner = ActiveTableGrid->GetOwnerWindow();
      if (owner && owner->Window && IsWindow(owner->Window)) target = owner->Window;
    }
  }
  gDisabled = target;
  if (target) EnableWindow(target, FALSE);
}

void ModalEnd() {
  if (gCount == 0) return;
  if (--gCount > 0) return;
  gAllowed = true;
  HWND w = gDisabled;
  gDisabled = nullptr;
  if (w && IsWindow(w)) EnableWindow(w, TRUE);
}

bool IsEditingAllowed() { return gAllowed; }

void ResetEditLock() {
  gAllowed = true;
  gCount = 0;
  gDisabled = nullptr;
}

void SaveEditLock(TSavedEditLock& state) {
  state.saved = true;
  state.count = gCount;
  state.window = gDisabled;
  // This frees the lock without enabling the saved window, which stays disabled until the state is
  // restored and ModalEnd releases it.
  ResetEditLock();
}

void RestoreEditLock(TSavedEditLock& state) {
  if (!state.saved) return;
  gCount = state.count;
  gDisabled = state.window;
  gAllowed = state.count == 0;
  state = TSavedEditLock{};
}
