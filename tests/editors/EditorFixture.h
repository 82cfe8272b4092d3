#pragma once
// The universal editor in its demo window, driven by real keys, clicks and
// wheel turns through the system's input queue.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "KeyDrive.h"
#include "demo/EditorDemoWindow.h"
#include "winframe/Shot.h"
#include "winframe/TUiApp.h"

class EditorTestApp : public TUiApp {
 public:
  EditorTestApp() : TUiApp("editor") {}
  void CreateMainWindow() override {}
};

class EditorHost {
 public:
  EditorTestApp app;
  TEditorDemoFrame* frame = nullptr;
  TUniEditor* e = nullptr;

  template <class Setup>
  EditorHost(const std::string& text, Setup setup, TEditorDemoFrame::TMaker make = &TUniEditor::Construct) {
    frame = new TEditorDemoFrame(setup, make);
    bool refused = false;
    app.CreateChecked(frame, refused);
    app.MainWindow = frame;
    e = frame->Editor;
    ShowWindow(frame->Window, SW_SHOW);
    SetForegroundWindow(frame->Window);
    e->SetText(text.data(), text.size());
    SetFocus(e->Window);
    Settle();
  }
  explicit EditorHost(const std::string& text = "") : EditorHost(text, [](TUniEditor* ed) { ed->TextOnly = 1; }) {}
  ~EditorHost() {
    app.MainWindow = nullptr;
    TUiObject::Free(frame);
  }
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // Runs waiting messages and paints until nothing is left to do.
  void Settle() { PumpUntilQuiet(e && e->Window ? e->Window : nullptr); }

  std::string Line(int32_t n) const {
    TCStrObj* t = e->Lines->Line(n);
    return t ? std::string(t->Text, size_t(t->Length)) : "<none>";
  }
  POINT Caret() const { return {e->CaretCol, e->CaretLine}; }
  void Goto(int32_t col, int32_t line) {
    e->GotoPos(col, line, 0, false);
    Settle();
  }

  //--- input
  static void Key(WORD vk, bool up) { SendKeyEvent(vk, up); }
  void Keys(std::initializer_list<WORD> keys) {
    std::vector<WORD> held(keys);
    for (WORD k : held) Key(k, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) Key(*it, true);
    Settle();
  }
  // Typed characters (1251 text), Latin and Cyrillic alike.
  void Type(const std::string& text1251) {
    ::Type(text1251.c_str());
    Settle();
  }
  static void Mouse(DWORD flags, DWORD data = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.mouseData = data;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
  }
  // The client point of the middle of a cell.
  POINT CellPoint(int32_t col, int32_t line) {
    int32_t x = col, y = line;
    e->TextToClient(x, y);
    return {x + e->CellWidth() / 2, y + e->CellHeight() / 2};
  }
  void MoveTo(POINT client) {
    ClientToScreen(e->Window, &client);
    SetCursorPos(client.x, client.y);
    Settle();
  }
  void Click(POINT client) {
    MoveTo(client);
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Mouse(MOUSEEVENTF_LEFTUP);
    Settle();
  }
  void Shot(const char* name) { SaveWindowShot(name, frame->Window); }
  // A drag from a client point along others with the left button held. The
  // editor runs its own loop while the button is down, so the hand moves on
  // another thread, as the user's does; `held` runs there at the last point
  // before the release.
  template <class Held>
  void Drag(POINT from, std::initializer_list<POINT> path, Held held) {
    // Moves go through the input queue with the presses, so none overtakes another.
    auto moveTo = [this](POINT client) {
      ClientToScreen(e->Window, &client);
      int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
      INPUT in{};
      in.type = INPUT_MOUSE;
      in.mi.dx = LONG(((int64_t(client.x) << 16) + w - 1) / w);
      in.mi.dy = LONG(((int64_t(client.y) << 16) + h - 1) / h);
      in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
      SendInput(1, &in, sizeof in);
    };
    moveTo(from);
    Settle();
    std::vector<POINT> points(path);
    std::thread hand([&] {
      Sleep(200);
      for (POINT p : points) {
        // Twice: confining the mouse while a handle is dragged can make the
        // display report the pointer's old place once more.
        moveTo(p);
        Sleep(250);
        moveTo(p);
        Sleep(150);
      }
      held();
      Sleep(100);
      Mouse(MOUSEEVENTF_LEFTUP);
    });
    Mouse(MOUSEEVENTF_LEFTDOWN);
    Settle();
    hand.join();
    Settle();
  }
};
