/*
 * Finds, opens and repaints the document windows inside the main frame. Opening looks among the
 * MDI children for one that answers the same kind; if there is one it is activated, otherwise the
 * application creates the new window. The caller gives its window object away on opening and goes
 * on with the returned pointer alone, since the object may have been freed.
 */
#include "shell/DocWindows.h"

#include <windows.h>

#include "winframe/TCommandWindow.h"
#include "winframe/TUiApp.h"

namespace {
uint16_t KindOf(TUiObject* o) {
  if (!o || !o->Window) return 0;
  return uint16_t(SendMessageA(o->Window, WmUiGetWindowKind, 0, 0));
}
}  // namespace

TUiObject* FindMdiChildByKind(uint16_t kind, bool activate) {
  if (!kind || !UiApplication || !UiApplication->MainWindow) return nullptr;
  TUiObject* frame = UiApplication->MainWindow;
  TUiObject* client = frame->ClientWindow();
  // Without an MDI client the frame's own children are searched, and a hit is then raised instead
  // of activated through the client.
  HWND parent = client && client->Window ? client->Window : frame->Window;
  if (!parent) return nullptr;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    TUiObject* o = ObjectFromHandle(w);
    if (!o || KindOf(o) != kind) continue;
    if (activate) {
      if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
      if (client && client->Window)
        SendMessageA(client->Window, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
      else
        BringWindowToTop(w);
    }
    return o;
  }
  return nullptr;
}

TUiObject* OpenMdiChildEx(TUiObject* window, bool allowSecond) {
  if (!window) return nullptr;
  if (!allowSecond) {
    // The kind of a window not yet created is its object's.
    auto* command = dynamic_cast<TCommandWindow*>(window);
    // An object that is no TCommandWindow has kind 0, for which the search finds nothing, so it
    // goes on to be created.
    uint16_t kind = command ? command->WindowKind : 0;
    if (TUiObject* open = FindMdiChildByKind(kind, true)) {
      TUiObject::Free(window);
      return open;
    }
  }
  if (!UiApplication) {
    TUiObject::Free(window);
    return nullptr;
  }
  // CreateChecked needs this variable, but its value is dropped: a caller sees a refusal and a
  // failure alike, by the returned pointer.
  bool refused = false;
  return UiApplication->CreateChecked(window, refused);
}

TUiObject* OpenMdiChild(TUiObject* window) { return OpenMdiChildEx(window, false); }

void RedrawAll(TUiObject* window) {
  if (window && window->Window)
    RedrawWindow(window->Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void RepaintWindow(TUiObject* window) {
  if (!window || !window->Window) return;
  InvalidateRect(window->Window, nullptr, TRUE);
  UpdateWindow(window->Window);
}
