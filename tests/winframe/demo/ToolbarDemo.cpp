// A window with a toolbar (picture buttons, a text button, an embedded combo
// box) and an open hint, for a screenshot. The cursor is put over the second
// button so that its tooltip shows; the window closes itself after a while.
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiHintWindow.h"
#include "winframe/TUiToolbar.h"

namespace {

// Shows a framework toolbar with its different kinds of button, a hint and a tooltip, then ends
// without user input. Starting the application creates DemoWindow, whose constructor describes the
// toolbar before any window handle exists; AfterCreate then fills the combo box and starts the
// closing timer through the handles. ShowHintAndTooltip needs those handles too, so it runs
// between Start and Execute. The command ids tie these steps together: the same id adds a button,
// disables it or finds its rectangle.
enum : uint16_t { kCmdOpen = 300, kCmdPrint, kCmdPreview, kCmdFind, kCmdPeriod, kCmdDefault };

// A 20 by 20 picture on the transparent magenta, drawn by the callback.
template <class Draw>
HBITMAP Picture(Draw draw) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made for the screen DC, because a new memory DC holds a monochrome bitmap and
  // would give a monochrome picture.
  HBITMAP b = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, b);
  RECT all{0, 0, 20, 20};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &all, magenta);
  DeleteObject(magenta);
  draw(dc);
  // The picture must leave the DC before the DC is deleted, so that the caller gets a bitmap it
  // can select elsewhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

// Rectangle leaves out the right and bottom edges: 2, 6, 18, 17 paints columns 2 to 17 and rows 6
// to 16, black border included.
void Box(HDC dc, int l, int t, int r, int b, COLORREF fill) {
  HBRUSH br = CreateSolidBrush(fill);
  HGDIOBJ oldBrush = SelectObject(dc, br);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, l, t, r, b);
  // The brush has to be out of the DC before it is deleted. The pen is a stock object and needs no
  // deletion.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(br);
}

class ComboWindow : public TUiControl {
 public:
  // For a drop-down combo box the height of 150 includes the opened list, not just the closed
  // field.
  explicit ComboWindow(TUiObject* parent) : TUiControl(parent, 0, "", 0, 0, 120, 150) {}
  const char* ClassName() override { return "ComboBox"; }
};

class DemoWindow : public TCommandWindow {
 public:
  TUiToolbar* bar = nullptr;
  DemoWindow() : TCommandWindow(nullptr, "Панель инструментов"_ru) {
    Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    X = 20;
    Y = 20;
    W = 560;
    H = 260;
    bar = TUiToolbar::Construct(this, TUiToolbar::kFlat | TUiToolbar::kEmbedded | TUiToolbar::kMixed);
    bar->AddBitmapButton(kCmdOpen, Picture([](HDC dc) {
                           Box(dc, 2, 6, 18, 17, RGB(240, 200, 80));
                           Box(dc, 2, 4, 9, 7, RGB(240, 200, 80));
                         }),
                         "Открыть"_ru, "");
    bar->AddBitmapButton(kCmdPrint, Picture([](HDC dc) {
                           Box(dc, 5, 2, 15, 9, RGB(255, 255, 255));
                           Box(dc, 2, 8, 18, 15, RGB(160, 160, 160));
                           Box(dc, 5, 13, 15, 18, RGB(255, 255, 255));
                         }),
                         "Печать таблицы"_ru, "");
    bar->AddBitmapButton(kCmdPreview, Picture([](HDC dc) {
                           Box(dc, 3, 2, 15, 18, RGB(255, 255, 255));
                           Box(dc, 9, 9, 17, 17, RGB(120, 180, 255));
                         }),
                         "Просмотр"_ru, "");
    bar->EnsureSeparator();
    bar->AddButton(kCmdFind, nullptr, 0, "Найти"_ru);
    bar->EnsureSeparator();
    combo_ = new ComboWindow(bar);
    // This assignment replaces the whole style, so WS_CHILD and WS_VISIBLE have to be named again.
    combo_->Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
    bar->AddControl(kCmdPeriod, combo_, 0);
    bar->EnsureSeparator();
    bar->AddButton(kCmdDefault, "TBDEF", 0, "");
  }
  // Both cases ask for a zero Route, which leaves routed messages to the base class. Notifications
  // that the toolbar does not accept as tooltip requests go there as well.
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == WM_NOTIFY && bar && bar->ToolTipNeedText(reinterpret_cast<NMHDR*>(m.LParam))) {
      m.Result = 0;
      return true;
    }
    // The window starts a single timer, so its id is not checked. Destroying the main window is
    // what ends the run.
    if (!m.Route && m.Msg == WM_TIMER) {
      DestroyWindow(Window);
      return true;
    }
    return TCommandWindow::Dispatch(m);
  }
  void AfterCreate() override {
    // The base class goes first, as the lines below already use the handles of the combo box and
    // the toolbar.
    TCommandWindow::AfterCreate();
    SendMessageA(combo_->Window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SendMessageA(combo_->Window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Январь 2026"_ru));
    // The list has one entry, so index 0 selects it; without this the closed field would be blank.
    SendMessageA(combo_->Window, CB_SETCURSEL, 0, 0);
    // Disabled only to have the greyed look in the picture as well.
    bar->EnableButton(kCmdPreview, false);
    // Six seconds is the time left for taking the screenshot.
    SetTimer(Window, 1, 6000, nullptr);
  }
  const char* ClassName() override { return "TrToolbarDemo"; }

 private:
  TUiWindow* combo_ = nullptr;
};

class DemoApp : public TUiApp {
 public:
  DemoApp() : TUiApp("toolbar demo") {}
  DemoWindow* demo = nullptr;
  // The same object is kept under its own type, since ShowHintAndTooltip needs its toolbar.
  void CreateMainWindow() override { MainWindow = demo = new DemoWindow; }
  void ShowHintAndTooltip() {
    if (!demo || !demo->Window) return;
    // A hint under the window's first line, and the cursor over the print button.
    POINT at{40, demo->bar->Height() + 40};
    // The hint is placed in screen coordinates, while the point was reckoned from the client area:
    // 40 pixels below the toolbar's height.
    ClientToScreen(demo->Window, &at);
    if (auto hint = TUiHintWindow::Construct(demo, "Остаток на конец периода: 12 345.67 руб. по счету 51 \"Расчетные счета\""_ru,
                                             at.x, at.y))
      hint->Open();
    RECT r{};
    // TB_GETITEMRECT takes a position, not a command id, and separators count as positions too, so
    // the index is looked up first.
    int index = int(SendMessageA(demo->bar->Window, TB_COMMANDTOINDEX, kCmdPrint, 0));
    SendMessageA(demo->bar->Window, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(demo->bar->Window, &p);
    // Two different positions make the cursor move even when it already stood on the button's
    // centre.
    SetCursorPos(p.x - 3, p.y - 3);
    SetCursorPos(p.x, p.y);
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  InitWinVersion();
  SetDefaultAppFonts();
  DemoApp app;
  app.Start();
  app.ShowHintAndTooltip();
  app.Execute();
  return app.Status;
}
