#pragma once
// The universal editor in a frame of its own for the editor benchmarks: 880 x
// 640 pixels of editor in a 900 x 700 frame that becomes the main window.
#include <windows.h>

#include "BenchWindow.h"
#include "editors/TUniEditor.h"

namespace bench {

// `make` makes the editor; `setup` sets its switches before the windows are made.
template <class Setup>
TUniEditor* OpenEditorWindow(BenchApp& app, TUniEditor* (*make)(TUiObject*), Setup setup) {
  auto frame = new TUiWindow(nullptr, "editor bench");
  frame->Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  frame->X = frame->Y = 0;
  frame->W = 900;
  frame->H = 700;
  TUniEditor* e = make(frame);
  setup(e);
  e->Style |= WS_VISIBLE;
  e->X = e->Y = 0;
  e->W = 880;
  e->H = 640;
  bool refused;
  app.CreateChecked(frame, refused);
  app.MainWindow = frame;
  SetFocus(e->Window);
  Pump();
  return e;
}

// Frees the main window and what it holds.
inline void CloseMainWindow(BenchApp& app) {
  TUiObject* main = app.MainWindow;
  app.MainWindow = nullptr;
  TUiObject::Free(main);
  Pump();
}

}  // namespace bench
