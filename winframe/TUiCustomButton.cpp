// Base of the self-drawn buttons.
#include "winframe/TUiCustomButton.h"

TUiCustomButton::TUiCustomButton(TUiObject* parent, int32_t id) : TUiWindow(parent, "") {
  Style = WS_CHILD | WS_VISIBLE;  // whatever the parent: no border, no tab stop, no group
  Id = id;
}

void TUiCustomButton::Destruct() {
  FreeFaces();
  TUiWindow::Destruct();
}

// Cleared as well, so a second call cannot delete the handle again.
void TUiCustomButton::FreeFaces() {
  if (Faces) DeleteObject(Faces);
  Faces = nullptr;
}

bool TUiCustomButton::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_ENABLE: HandleEnable(m); return true;
      case WM_MOUSEMOVE: HandleMouseMove(m); return true;
      case WM_LBUTTONDOWN: HandleLButtonDown(m); return true;
      case WM_LBUTTONUP: HandleLButtonUp(m); return true;
    }
  }
  return TUiWindow::Dispatch(m);
}
