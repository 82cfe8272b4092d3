/*
 * Shows how far a compile has come and lets the user stop it. MakeCompileProgress returns a
 * holder, with a dialog if one is to be shown; Update fills the dialog's lines, handles waiting
 * messages and answers false once a stop was pressed. Finish can keep the window open until the
 * button is pressed, and the destructor closes it and enables the main window again. The button
 * and these calls meet in the dialog's Stopped and EndFlag.
 */
#include "blankwin/compileprogress/CompileProgress.h"

#include <algorithm>

#include "core/FileUtils.h"
#include "core/UiText.h"
#include "formula/runtime/ErrorReport.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiGridStatic.h"
#include "winframe/TUiValueBox.h"

namespace {

// The four tables share one index: file, status, current and total. The last two boxes stand side
// by side in row 6.
constexpr int kWidths[4] = {50, 50, 23, 23};
constexpr int kColumns[4] = {2, 2, 2, 29};
constexpr int kRows[4] = {2, 4, 6, 6};
constexpr uint16_t kLabels[4] = {22110, 22111, 22112, 22113};
constexpr uint16_t kStopCommand = 2;

std::string Text(uint16_t n) {
  PStr t;
  PStrFromResId(n, t);
  return std::string(t.View());
}

// The messages waiting now, input included, so that the button can be pressed.
void PumpPending() {
  for (;;) {
    TPumped p = PumpMessage(kPumpFilter);
    if (p == TPumped::None || p == TPumped::Quit) return;
  }
}

}  // namespace

// The grid holds the group box of 54 columns and 7 lines with a margin.
TCompileProgressDlg::TCompileProgressDlg(TUiObject* parent) : TUiDialog(parent, 56, 10, Text(22109).c_str(), 1) {}

bool TCompileProgressDlg::BuildControls() {
  TUiGroupBox::ConstructGrid(this, "", 1, 1, 54, 7);
  for (int i = 0; i < 4; ++i) {
    Boxes[i] = TUiValueBox::Construct(this, "", kColumns[i], kRows[i], kWidths[i]);
    // Update writes to the boxes without testing them, so a missing one fails the dialog.
    if (!Boxes[i]) return false;
  }
  RECT r{0, 0, 96, ButtonHeight()};
  Button = new TUiButton(this, r, Text(22127).c_str(), -1, 0, kStopCommand, 0);
  return PlaceInButtonRow(Button);
}

void TCompileProgressDlg::AfterCreate() {
  TUiDialog::AfterCreate();
  // The window goes when the compile ends, not by its close box.
  EnableMenuItem(GetSystemMenu(Window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

void TCompileProgressDlg::HandleCommand(TUiMessage& m) {
  // The button, Enter and Escape press "Стоп" (later "Ok").
  unsigned id = LOWORD(m.WParam);
  // Enter and Escape come without a button window and are known by their id. The base class is not
  // called, so a command does not close the window.
  TUiButton* b = ButtonOfWindow(reinterpret_cast<HWND>(m.LParam));
  if ((b && b->Command == kStopCommand) || (!b && (id == IDOK || id == IDCANCEL))) StopPressed();
  m.Result = 0;
}

// The stop is reported once; further presses only set EndFlag.
void TCompileProgressDlg::StopPressed() {
  if (!Stopped) {
    Stopped = true;
    PStr t;
    PStrFromResId(22101, t);
    ReportFatalNoModule(t);
  }
  EndFlag = true;
}

TCompileProgressWindow::~TCompileProgressWindow() {
  if (!Dialog) return;
  // Enabled before the dialog goes, or Windows could activate another program's window.
  if (HWND main = MainWindowHandle()) EnableWindow(main, TRUE);
  if (UiApplication) UiApplication->SetModelessDialog(nullptr);
  TUiObject::Free(Dialog);
  Dialog = nullptr;
  PumpMessagesBusy();
}

// File and status begin with a length byte. An empty text or a zero number leaves its box as it
// was. A total below current is raised to it: 12 of 10 shows 12 and 12.
bool TCompileProgressWindow::Update(const unsigned char* file, const unsigned char* status,
                                    int32_t total, int32_t current) {
  if (!Dialog) {
    PumpMessagesBusy();
    return true;
  }
  if (total < current) total = current;
  std::string parts[4];
  if (file && file[0]) {
    std::string name(reinterpret_cast<const char*>(file + 1), file[0]);
    parts[0] = PathRelToCurDir(name);
  }
  if (status && status[0]) parts[1] = std::string(reinterpret_cast<const char*>(status + 1), status[0]);
  if (current > 0) parts[2] = std::to_string(current);
  if (total > 0) parts[3] = std::to_string(total);
  for (int i = 0; i < 4; ++i) {
    if (parts[i].empty()) continue;
    std::string line = Text(kLabels[i]) + ": " + parts[i];
    Dialog->Lines[i] = line.substr(0, size_t(kWidths[i]));
    PStr shown(Dialog->Lines[i]);
    Dialog->Boxes[i]->UpdateText(shown);
  }
  PumpPending();
  return Dialog && !Dialog->Stopped;
}

void TCompileProgressWindow::Finish() {
  if (!Dialog || !Dialog->WaitAtEnd) return;
  // The button now only closes the window.
  Dialog->Stopped = true;
  // An earlier stop has left this set, which would end the wait at once.
  Dialog->EndFlag = false;
  if (Dialog->Button && Dialog->Button->Window) SetWindowTextA(Dialog->Button->Window, Text(22128).c_str());
  while (!Dialog->EndFlag) {
    TPumped p = PumpMessage(kPumpFilter);
    if (p == TPumped::Quit) break;
    if (p == TPumped::None) WaitForMessage(50);
  }
}

// Null means that the window could not be made; a hidden progress is a holder without a dialog.
// The main window is disabled last, so a failure leaves it usable.
TCompileProgress* MakeCompileProgress(bool shown, bool waitAtEnd) {
  auto* w = new TCompileProgressWindow;
  if (!shown) return w;
  HWND main = MainWindowHandle();
  TUiObject* owner = UiApplication ? UiApplication->MainWindow : nullptr;
  auto* d = NewUiDialog<TCompileProgressDlg>(owner);
  if (!d || !d->CreateHandle()) {
    if (d) TUiObject::Free(d);
    delete w;
    return nullptr;
  }
  d->Shown = true;
  d->WaitAtEnd = waitAtEnd;
  w->Dialog = d;
  ShowWindow(d->Window, SW_SHOW);
  SetActiveWindow(d->Window);
  if (UiApplication) UiApplication->SetModelessDialog(d);
  if (main) EnableWindow(main, FALSE);
  return w;
}

// No progress at all counts as stopped, a hidden one does not.
bool CompileProgressStopped(TCompileProgress* progress) {
  auto* w = static_cast<TCompileProgressWindow*>(progress);
  return !w || (w->Dialog && w->Dialog->Stopped);
}

void InstallCompileProgress() { SetCompileProgressMaker(MakeCompileProgress); }
