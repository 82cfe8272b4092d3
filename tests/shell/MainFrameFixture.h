#pragma once
// The program's main frame with its built-in menu under a test application,
// and the application's side as the program has it.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <vector>

#include "shell/Dispatcher.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "winframe/TUiApp.h"

namespace frametest {

class FrameApp : public TUiApp {
 public:
  FrameApp() : TUiApp("frame test") {}
  void CreateMainWindow() override {}
};

// The shell's commands, notices and status panes; every command that reaches
// the dispatcher is counted.
class ShellCommands : public TFrameCommands {
 public:
  std::map<uint16_t, int> seen;
  void HandleCommand(uint16_t& command) override {
    ++seen[command];
    if (DispatchShellCommand(command)) command = 0;
  }
  bool IsCommandEnabled(uint16_t command) override { return ShellCommandEnabled(command); }
  void RegisterWindowCommands(TMainFrame* frame) override { RegisterShellCommands(frame); }
  TTaggedStrNode* GetStatusPanes() override { return MainStatusPanes(); }
};

inline void Pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(20);
  }
}

// The frame made, shown in front and made the application's main window.
inline TMainFrame* OpenMainFrame(TUiApp& app, TFrameCommands* commands, THotkeyList* hotkeys, int w, int h) {
  TMenuNode* tree = BuildMainMenuItems();
  auto* frame = new TMainFrame(commands, tree, "main", hotkeys);
  FreeMenuTree(tree);
  frame->X = frame->Y = 0;
  frame->W = w;
  frame->H = h;
  bool refused = false;
  if (!app.CreateChecked(frame, refused)) return nullptr;
  app.MainWindow = frame;
  ShowWindow(frame->Window, SW_SHOW);
  SetForegroundWindow(frame->Window);
  return frame;
}

// The windows of the frame's MDI client in its child order.
inline std::vector<HWND> MdiChildren(TMainFrame* frame) {
  std::vector<HWND> list;
  for (HWND w = GetWindow(frame->Client->Window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) list.push_back(w);
  return list;
}

inline void CloseMainFrame(TUiApp& app) {
  TUiObject* main = app.MainWindow;
  app.MainWindow = nullptr;
  TUiObject::Free(main);
  Pump(1);
}

}  // namespace frametest
