// A small MDI program on the window framework: the Window menu creates, tiles,
// cascades, arranges and closes children. Command ids given on the command
// line are posted to the frame at start, so a script can set up a screenshot.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

// Texts in code page 1251.
static const char kTitle[] = "\xC4\xE5\xEC\xEE\xED\xF1\xF2\xF0\xE0\xF6\xE8\xFF\x20\xEE\xEA\xEE\xED";  // Демонстрация окон
static const char kWindow[] = "\xCE\xEA\xED\xEE";  // Окно

static const struct {
  unsigned id;
  const char* text;
} kWindowMenu[] = {
    {CmdNewChild, "\xCD\xEE\xE2\xEE\xE5\x20\xEE\xEA\xED\xEE"},  // Новое окно
    {CmdTile, "\xCC\xEE\xE7\xE0\xE8\xEA\xE0"},  // Мозаика
    {CmdTileVertical, "\xCC\xEE\xE7\xE0\xE8\xEA\xE0\x20\xEF\xEE\x20\xE2\xE5\xF0\xF2\xE8\xEA\xE0\xEB\xE8"},
    {CmdCascade, "\xCA\xE0\xF1\xEA\xE0\xE4"},  // Каскад
    {CmdArrangeIcons, "\xD3\xEF\xEE\xF0\xFF\xE4\xEE\xF7\xE8\xF2\xFC\x20\xE7\xED\xE0\xF7\xEA\xE8"},
    {CmdCloseAll, "\xC7\xE0\xEA\xF0\xFB\xF2\xFC\x20\xE2\xF1\xE5"},  // Закрыть все
    {CmdExit, "\xC2\xFB\xF5\xEE\xE4"},  // Выход
};

// A document window that writes its number.
class DemoChild : public TUiWindow {
 public:
  DemoChild(TUiObject* client, int number) : TUiWindow(client, nullptr), number_(number) {
    Style |= WS_VISIBLE;
    char title[32];
    snprintf(title, sizeof title, "%s %d", kWindow, number);
    Title = title;
  }
  void Paint(HDC dc, PAINTSTRUCT&) override {
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 10, 10, Title.c_str(), int(Title.size()));
  }

 private:
  int number_;
};

class DemoFrame : public TUiMdiFrame {
 public:
  explicit DemoFrame(HMENU menu) : TUiMdiFrame(kTitle, menu) {}
  TUiWindow* CreateChild() override { return new DemoChild(Client, ++made_); }

 private:
  int made_ = 0;
};

class DemoApp : public TUiApp {
 public:
  DemoApp() : TUiApp(kTitle) {}
  void CreateMainWindow() override {
    HMENU bar = CreateMenu();
    HMENU window = CreatePopupMenu();
    for (const auto& item : kWindowMenu) AppendMenuA(window, MF_STRING, item.id, item.text);
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), kWindow);
    auto frame = new DemoFrame(bar);
    frame->X = frame->Y = 0;
    frame->W = 900;
    frame->H = 650;
    MainWindow = frame;
  }
};

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  CreateStdAccelerators();
  DemoApp app;
  app.Start();
  if (HWND main = MainWindowHandle())
    for (int i = 1; i < __argc; ++i) PostMessageA(main, WM_COMMAND, strtoul(__argv[i], nullptr, 10), 0);
  app.Execute();
  return app.Status;
}
