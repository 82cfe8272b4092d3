#pragma once
// Probes for window tests: windows that log what reaches them, a dialog made
// from a template in memory, and a small application object.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "winframe/TUiApp.h"
#include "winframe/TUiWindow.h"

// What reached which probe: a routed number, or a named fallback.
struct Seen {
  std::string who;
  std::string what;
  bool operator==(const Seen&) const = default;
};
inline std::vector<Seen> gSeen;

inline std::string Hex(unsigned v) {
  char s[16];
  snprintf(s, sizeof s, "0x%X", v);
  return s;
}

inline void PrintTo(const Seen& s, std::ostream* os) { *os << s.who << ":" << s.what; }

// Logs every routed number it is offered and the child-command fallback; takes
// the routed number `takes` when set.
template <class Base>
class Probe : public Base {
 public:
  template <class... A>
  Probe(std::string name, A... a) : Base(a...), name_(std::move(name)) {}
  uint16_t takes = 0;
  bool Dispatch(TUiMessage& m) override {
    if (m.Route) {
      gSeen.push_back({name_, Hex(m.Route)});
      if (m.Route == takes) return true;
    }
    return Base::Dispatch(m);
  }
  void DefaultChildCommand(TUiMessage& m) override {
    gSeen.push_back({name_, "DefaultChildCommand"});
    Base::DefaultChildCommand(m);
  }

 private:
  std::string name_;
};
using ProbeWindow = Probe<TUiWindow>;

// A system control bound to its object.
class ControlWindow : public TUiWindow {
 public:
  ControlWindow(TUiObject* parent, const char* cls, int id, DWORD style)
      : TUiWindow(parent, ""), cls_(cls) {
    Style = WS_CHILD | WS_VISIBLE | style;
    Id = id;
    W = 80;
    H = 20;
    X = 0;
  }
  const char* ClassName() override { return cls_; }

 private:
  const char* cls_;
};

// A dialog object bound through the dialog procedure, from an in-memory template
// holding one edit control (id 100).
class TestDialog : public TUiObject {
 public:
  explicit TestDialog(TUiObject* parent) : TUiObject(parent) { SetFlag(UiFlagDialogKeys, true); }
  bool CreateHandle() override {
    alignas(4) static const WORD tmpl[] = {
        // DLGTEMPLATE: style (2 words), exstyle (2), items, x, y, cx, cy; menu, class, title
        LOWORD(WS_POPUP | WS_VISIBLE | WS_CAPTION), HIWORD(WS_POPUP | WS_VISIBLE | WS_CAPTION), 0, 0,
        1, 10, 10, 120, 60, 0, 0, 0,
        // DLGITEMTEMPLATE on a DWORD boundary: style, exstyle, x, y, cx, cy, id, class Edit, title, data
        LOWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP), HIWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP), 0, 0,
        5, 5, 100, 12, 100, 0xFFFF, 0x0081, 0, 0};
    TUiObject* saved = UiCreatingObject;
    UiCreatingObject = this;
    HWND owner = Parent ? Parent->Window : nullptr;
    CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(tmpl), owner,
                               DialogHook, 0);
    UiCreatingObject = saved;
    return Window != nullptr;
  }
  bool Dispatch(TUiMessage& m) override {
    if (m.Route) gSeen.push_back({"dialog", Hex(m.Route)});
    if (m.Msg == WM_INITDIALOG && !m.Route) {
      AfterCreate();
      m.Result = TRUE;
      return true;
    }
    return TUiObject::Dispatch(m);
  }
};

// Binds the dialog's edit control.
class BoundEdit : public Probe<TUiWindow> {
 public:
  explicit BoundEdit(TUiObject* dialog) : Probe<TUiWindow>("edit", dialog, "") {
    SetFlag(UiFlagBoundItem, true);
    Id = 100;
  }
};

// Runs the thread's waiting messages.
inline void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The thread's messages through the dialog manager, as the dialog's own loop runs them.
inline void DrainDialog(HWND dialog) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return;
    }
    if (IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Frees the application's main window without the WM_QUIT its destruction
// would post for the tests that follow.
inline void FreeMainWindow(TUiApp& app) {
  TUiObject* main = app.MainWindow;
  app.MainWindow = nullptr;
  TUiObject::Free(main);
}

// An application whose main window is a plain visible window of 500 by 300.
class PlainApp : public TUiApp {
 public:
  explicit PlainApp(const char* title = "main") : TUiApp(title) {}
  void CreateMainWindow() override {
    MainWindow = new TUiWindow(nullptr, "main");
    MainWindow->W = 500;
    MainWindow->H = 300;
    MainWindow->Style |= WS_VISIBLE;
  }
};
