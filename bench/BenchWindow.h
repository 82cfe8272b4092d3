#pragma once
// The application and the main window the window benchmarks open their
// windows in: an MDI frame of 1000 x 740 with its Window menu, shown.
#include <windows.h>

#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

namespace bench {

class BenchApp : public TUiApp {
 public:
  BenchApp() : TUiApp("bench") {}
  void CreateMainWindow() override {}
};

// Handles what the windows have posted so far.
inline void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

inline TUiMdiFrame* OpenBenchFrame(BenchApp& app) {
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "Window");
  auto main = new TUiMdiFrame("main", bar);
  main->X = main->Y = 0;
  main->W = 1000;
  main->H = 740;
  bool refused;
  app.CreateChecked(main, refused);
  app.MainWindow = main;
  ShowWindow(main->Window, SW_SHOW);
  Pump();
  return main;
}

}  // namespace bench
