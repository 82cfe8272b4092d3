// A small MDI program on the window framework: the Window menu creates, tiles,
// cascades, arranges and closes children. Command ids given on the command
// line are posted to the frame at start, so a script can set up a screenshot.
#include <windows.h>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiMdiFrame.h"
#include "winframe/TUiThemedButton.h"
#include "winframe/TWaitProgress.h"
#include "winframe/VisualStyles.h"

// Texts in code page 1251.
static const char* const kTitle = "Демонстрация окон"_ru;
// Serves both as the menu's caption and as the first word of each child's title.
static const char* const kWindow = "Окно"_ru;

// DemoFrame handles none of these ids itself; they fall through its Dispatch to TUiMdiFrame.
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

// These four ids are handled in DemoFrame::Dispatch. They also work on the command line: the
// argument 100 opens the sample dialog at start.
constexpr unsigned kCmdSampleDialog = 100;
constexpr unsigned kCmdInputDialog = 101;
constexpr unsigned kCmdWaitWindow = 102;
constexpr unsigned kCmdClassicControls = 103;  // as the shell's switch of themed controls

// A grid dialog with labelled fields and the standard button row.
class SampleDialog : public TUiDialog {
 public:
  SampleDialog() : TUiDialog(nullptr, "Реквизиты организации"_ru, 1) {}
  // The first control that cannot be added ends the building with false, and the button row is
  // then not reached.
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

// Input lines with their side buttons; the last field is disabled, so its
// button is hidden.
class InputDialog : public TUiDialog {
 public:
  InputDialog() : TUiDialog(nullptr, "Проводка"_ru, 1) {}
  bool BuildControls() override {
    static const struct {
      const char* label;
      uint16_t options;
      bool calc;
    } kFields[] = {
        {"~Счёт дебета"_ru, 12 | kInputDrop, false},
        {"~Сумма"_ru, 15, true},
        {"~Содержание"_ru, 40 | kInputAdd, false},
        {"~Количество"_ru, 8 | kInputSpin, false},
        {"~Счёт кредита (закрыт)"_ru, 12 | kInputDrop, false},
    };
    int row = 2;
    for (const auto& f : kFields) {
      // ConstructSpin makes the line for every row, whatever its options; the calculator button is
      // the one that has to be attached by hand below.
      TUiInputLine* line = TUiInputLine::ConstructSpin(this, 2, row, f.options);
      if (!line) return false;
      if (f.calc) {
        line->Button = TUiThemedButton::ConstructCalc(this, line);
        // A calculator button that could not be made is no failure: the field stays without it and
        // the dialog is not widened for it.
        if (line->Button) ExtendToFit(line->Button, true);
      }
      if (!AddControl(line, f.label)) return false;
      // Fields are stored in table order, and AfterShow relies on that order when it fills them by
      // index.
      fields_.push_back(line);
      // The five fields stand on rows 2, 5, 8, 11 and 14.
      row += 3;
    }
    return AddStdButtons(0x40 | 0x100 | 0x1000);
  }
  // Indexes 0 to 4 match the five rows of kFields, so a row added, removed or moved there needs
  // the same change here.
  void AfterShow() override {
    fields_[0]->SetText(PStr("60.1"));
    fields_[1]->SetText(PStr("12 500.00"));
    fields_[2]->SetText(PStr("Оплата поставщику по счёту № 17"_ru));
    fields_[3]->SetText(PStr("3"));
    fields_[4]->SetText(PStr("51"));
    // The last field is the closed credit account; its text is set before it is disabled.
    EnableControl(fields_.back(), false);
  }

 private:
  std::vector<TUiInputLine*> fields_;
};

// A long operation with bar, percentage and stop button; it stops when asked
// or after half a minute.
static void RunWaitWindow() {
  TWaitProgress* wait = TWaitProgress::Construct(200, "Перенос остатков на новый год"_ru, 1 | kWaitStop);
  // The unsigned difference of two tick counts stays right even when the counter wraps to zero
  // between them.
  DWORD start = GetTickCount();
  // The count rises by one each turn and then stays at 75. With no input to shorten the waits,
  // that takes about 75 * 50 ms, or 4 seconds, and the window then stands unchanged until the 30
  // seconds are over. A null window skips the loop.
  for (int done = 0; wait && GetTickCount() - start < 30000; done = std::min(done + 1, 75)) {
    if (!wait->Step(done)) break;
    // Waits 50 ms at most and returns early on input, so a click on the stop button reaches the
    // next Step without delay.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  FreeObjNil(wait);
}

// A document window that writes its number.
class DemoChild : public TUiWindow {
 public:
  DemoChild(TUiObject* client, int number) : TUiWindow(client, nullptr) {
    Style |= WS_VISIBLE;
    char title[32];
    // The third child, for example, gets the word from kWindow followed by " 3". A longer result
    // would be cut to fit the 32 bytes.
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
  // The counter is raised before use, so the first child is number 1. It never goes down, so a
  // closed child's number is not given out again.
  TUiWindow* CreateChild() override { return new DemoChild(Client, ++made_); }
  // Each command is compared in its routed form, as CommandRoute gives it. Returning true ends the
  // handling here; everything else goes on to TUiMdiFrame.
  bool Dispatch(TUiMessage& m) override {
    if (m.Route == CommandRoute(kCmdSampleDialog)) {
      RunDialogAndFree(NewUiDialog<SampleDialog>(), nullptr);
      return true;
    }
    if (m.Route == CommandRoute(kCmdInputDialog)) {
      RunDialogAndFree(NewUiDialog<InputDialog>(), nullptr);
      return true;
    }
    if (m.Route == CommandRoute(kCmdClassicControls)) {
      // Clears one bit and keeps the other theme properties. It works in one direction only:
      // choosing the command again changes nothing.
      SetThemeAppPropertiesSafe(GetThemeAppPropertiesSafe() & ~DWORD(STAP_ALLOW_CONTROLS));
      return true;
    }
    if (m.Route == CommandRoute(kCmdWaitWindow)) {
      RunWaitWindow();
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
    AppendMenuA(file, MF_STRING, kCmdInputDialog, "Поля ввода..."_ru);
    AppendMenuA(file, MF_STRING, kCmdWaitWindow, "Долгая операция"_ru);
    AppendMenuA(file, MF_STRING, kCmdClassicControls, "Классический вид кнопок"_ru);
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "Файл"_ru);
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), kWindow);
    auto frame = new DemoFrame(bar);
    frame->X = frame->Y = 0;
    frame->W = 900;
    frame->H = 650;
    // Positions count from 0, and the Window menu is appended second, after File. Changing the
    // order of the two AppendMenuA calls on the bar means changing this number too.
    frame->WindowMenuPos = 1;
    MainWindow = frame;
  }
};

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  InitWinVersion();
  BindLangLibrary();
  CreateStdAccelerators();
  DemoApp app;
  app.Start();
  // The commands are posted, not sent, so they wait in the queue until Execute runs the message
  // loop, and a dialog opens from there. The zero high word and zero LPARAM make each look like a
  // menu choice. An argument that is not a number is posted as 0.
  if (HWND main = MainWindowHandle())
    for (int i = 1; i < __argc; ++i) PostMessageA(main, WM_COMMAND, strtoul(__argv[i], nullptr, 10), 0);
  app.Execute();
  return app.Status;
}
