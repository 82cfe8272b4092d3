// A small MDI program on the window framework: the Window menu creates, tiles,
// cascades, arranges and closes children. Command ids given on the command
// line are posted to the frame at start, so a script can set up a screenshot.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiDialog.h"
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

constexpr unsigned kCmdSampleDialog = 100;

// A grid dialog with labelled fields and the standard button row.
class SampleDialog : public TUiDialog {
 public:
  SampleDialog() : TUiDialog(nullptr, "Реквизиты организации"_ru, 1) {}
  bool BuildControls() override {
    static const struct {
      const char* label;
      int row, width;
    } kFields[] = {{"~Наименование"_ru, 2, 40}, {"~ИНН"_ru, 4, 12}, {"~Адрес"_ru, 6, 40}};
    for (const auto& f : kFields) {
      RECT r = CellRect(1, f.row, f.width, 1, false);
      auto edit = new TUiEdit(this, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 80, false);
      if (!AddControl(edit, f.label)) return false;
    }
    return AddStdButtons(0x40 | 0x100 | 0x1000);
  }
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
  bool Dispatch(TUiMessage& m) override {
    if (m.Route == CommandRoute(kCmdSampleDialog)) {
      RunDialogAndFree(NewUiDialog<SampleDialog>(), nullptr);
      return true;
    }
    return TUiMdiFrame::Dispatch(m);
  }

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
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kCmdSampleDialog, "Диалог..."_ru);
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "Файл"_ru);
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), kWindow);
    auto frame = new DemoFrame(bar);
    frame->X = frame->Y = 0;
    frame->W = 900;
    frame->H = 650;
    frame->WindowMenuPos = 1;
    MainWindow = frame;
  }
};

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  BindLangLibrary();
  CreateStdAccelerators();
  DemoApp app;
  app.Start();
  if (HWND main = MainWindowHandle())
    for (int i = 1; i < __argc; ++i) PostMessageA(main, WM_COMMAND, strtoul(__argv[i], nullptr, 10), 0);
  app.Execute();
  return app.Status;
}
