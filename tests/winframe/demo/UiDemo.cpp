// A small MDI program on the window framework: the Window menu creates, tiles,
// cascades, arranges and closes children. Command ids given on the command
// line are posted to the frame at start, so a script can set up a screenshot.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "core/Text1251.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

// Texts in code page 1251.
static const char* const kTitle = "Демонстрация окон"_ru;
static const char* const kWindow = "Окно"_ru;

static const struct {
  unsigned id;
  const char* text;
} kWindowMenu[] = {
    {CmdNewChild, "Новое окно"_ru},
    {CmdTile, "Мозаика"_ru},
    {CmdTileVertical, "Мозаика по вертикали"_ru},
    {CmdCascade, "Каскад"_ru},
    {CmdArrangeIcons, "Упорядочить значки"_ru},
    {CmdCloseAll, "Закрыть все"_ru},
    {CmdExit, "Выход"_ru},
};

// A document window that writes its number.
class DemoChild : public TUiWindow {
 public:
  DemoChild(TUiObject* client, int number) : TUiWindow(client, nullptr) {
    Style |= WS_VISIBLE;
    char title[32];
    snprintf(title, sizeof title, "%s %d", kWindow, number);
    Title = title;
  }
  void Paint(HDC dc, PAINTSTRUCT&) override {
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 10, 10, Title.c_str(), int(Title.size()));
  }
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
