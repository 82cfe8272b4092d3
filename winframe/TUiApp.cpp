// The application object, its message loop and the message pumps.
#include "winframe/TUiApp.h"

#include <algorithm>
#include <vector>
#include "core/EnvLib.h"
#include "core/UiHooks.h"
#include "winframe/TUiDialog.h"
#include "winframe/TWaitProgress.h"
#include "winframe/WarningDialog.h"
#include "winframe/WinframeInternal.h"

// Holds the running application object and moves messages for it. Start creates the main window,
// Execute then runs the loop, and each message passes through FilterMessage before it is
// dispatched. The pumps further down do the same job for code that is busy and can't return to the
// loop; a long operation counter lets windows put off their closing until that code is done.
// Failures travel in Status, and a nonzero value keeps the loop from starting.
TUiApp* UiApplication = nullptr;
HACCEL UiAppAccelerators = nullptr;

// Core sits below the framework and reaches the application through these.
static TUiHooks FrameworkHooks() {
  TUiHooks h;
  h.ObjectWindow = [](TUiObject* object, HWND* window) {
    // The pointer comes from core code, so its memory is checked before the window field is read.
    if (!trw::IsUsableMemory(object, sizeof(TUiObject))) return false;
    *window = object->Window;
    return true;
  };
  h.MainWindowObject = []() -> TUiObject* { return UiApplication ? UiApplication->MainWindow : nullptr; };
  h.MainWindow = MainWindowHandle;
  h.AppTitle = [](std::string* title) {
    if (!UiApplication) return false;
    *title = UiApplication->Title;
    return true;
  };
  h.WarningDialog = RunWarningDialog;
  h.PumpMessages = PumpMessages;
  return h;
}

TUiApp::TUiApp(const char* title) : Title(title ? title : "") {
  UiApplication = this;
  SetUiHooks(FrameworkHooks());
  InstallWaitHooks();
}

TUiApp::~TUiApp() {
  // If a newer application object has taken over, its hooks and the global pointer must stay as
  // they are.
  if (UiApplication != this) return;
  UiApplication = nullptr;
  SetUiHooks(TUiHooks{});
  SetEnvWaitHooks(TEnvWaitHooks{});
}

void TUiApp::Start() {
  StartFirst();
  // StartFirst can prevent the main window from being created by setting Status.
  if (Status == 0) StartInstance();
}

void TUiApp::StartFirst() {}

int StartupShowCommand() {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  // wShowWindow has a meaning only when the flag is set.
  return (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
}

int TUiApp::MainShowCommand() { return StartupShowCommand(); }

void TUiApp::StartInstance() {
  CreateMainWindow();
  bool refused = false;
  // On failure the object is already freed, so storing the returned null also clears the dangling
  // pointer. A refusal and an error both end in the same Status here.
  MainWindow = static_cast<TUiWindow*>(CreateChecked(MainWindow, refused));
  if (MainWindow)
    ShowWindow(MainWindow->Window, MainShowCommand());
  else
    Status = UiStatusNoMainWindow;
}

void TUiApp::Execute() {
  if (Status != 0) ReportError(Status); else MessageLoop();
}

void TUiApp::MessageLoop() {
  MSG msg{};
  for (;;) {
    if (CloseRequested) {
      // The close runs here, outside the stack of whoever asked for it.
      CloseRequested = false;
      if (HWND main = MainWindowHandle()) PostMessageA(main, WM_CLOSE, 0, 0);
    }
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      if (!FilterMessage(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (!Idle()) {
      // Sleeps only when the queue is empty and Idle has nothing more to do; an Idle that returns
      // true is called again at once.
      WaitMessage();
    }
  }
  // The exit code given to PostQuitMessage replaces Status.
  Status = int32_t(msg.wParam);
}

namespace {
// A window that asks for a key (a program text's editor for F9 or Ctrl+Tab)
// gets it before the MDI and the menu's hotkeys make something else of it.
bool WindowWantsKey(const MSG& msg) {
  // Windows that don't know the registered message answer 0 through the default procedure, so
  // their keys go on to the accelerators.
  return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.hwnd &&
         SendMessageA(msg.hwnd, WmUiWantsKey(), msg.wParam, 0);
}
}  // namespace

// The environment library sees every message first; without the library it takes none.
bool TUiApp::FilterMessage(MSG& msg) {
  // The order decides who wins a key, and the first to take it ends the chain. Dialog keys come
  // before the wants-key question, which guards just the two accelerator steps.
  return EnvPreTranslate(MainWindowHandle(), &msg) || FilterDialogMessage(msg) ||
         (!WindowWantsKey(msg) && (FilterMdiAccelerator(msg) || FilterAccelerator(msg)));
}

bool TUiApp::FilterDialogMessage(MSG& msg) {
  HWND target = DialogKeysWindow ? DialogKeysWindow->Window : nullptr;
  if (!target) {
    HWND main = MainWindowHandle();
    HWND active = GetActiveWindow();
    // The window set by SetModelessDialog goes first; failing that, an active popup other than the
    // main window serves. A disabled main window, as under a modal dialog, rules this second way
    // out.
    if (main && IsWindowEnabled(main) && active && active != main && (GetWindowLongA(active, GWL_STYLE) & WS_POPUP))
      target = active;
  }
  if (!target) return false;
  // IsDialogMessage has already dispatched what it reports as handled, so a true result must keep
  // the caller from dispatching it again.
  return IsDialogMessageA(target, &msg) || TranslateAppAccelerator(target, msg);
}

bool TUiApp::FilterAccelerator(MSG& msg) {
  HWND main = MainWindowHandle();
  return Accelerators && main && TranslateAcceleratorA(main, Accelerators, &msg);
}

UINT WmUiWantsKey() {
  static const UINT message = RegisterWindowMessageA("TRWM_WANTSKEY");
  return message;
}

bool TUiApp::FilterMdiAccelerator(MSG& msg) {
  TUiObject* client = MainWindow ? MainWindow->ClientWindow() : nullptr;
  if (!client || !client->Window) return false;
  return TranslateMDISysAccel(client->Window, &msg);
}

// Takes over the object: after a null result it is freed and the caller's pointer is dead. The
// refused flag separates a creation that declined, which is not reported, from a real error.
TUiObject* TUiApp::CreateChecked(TUiObject* object, bool& refused) {
  refused = false;
  if (!CheckObject(object)) return nullptr;
  if (object->CreateHandle()) return object;
  if (object->Status == UiStatusRefused)
    refused = true;
  else
    ReportError(object->Status);
  TUiObject::Free(object);
  return nullptr;
}

int TUiApp::RunDialogChecked(TUiTemplateDialog* dialog) {
  if (!CheckObject(dialog)) return IDCANCEL;
  TUiHold hold(dialog);  // the run may have freed it already; Free then does nothing
  int code = dialog->ExecuteModal();
  // Negative codes are errors; they are reported and reach the caller as a plain cancel.
  if (code < 0) {
    ReportError(code);
    code = IDCANCEL;
  }
  TUiObject::Free(dialog);
  return code;
}

TUiObject* TUiApp::CheckObject(TUiObject* object) {
  if (!object) return nullptr;
  if (object->Status == 0) return object;
  ReportError(object->Status);
  TUiObject::Free(object);
  return nullptr;
}

void TUiApp::ReportError(int32_t) {}  // the program's application object tells failures where they happen

bool TUiApp::QueryCloseApp() { return !MainWindow || MainWindow->QueryClose(); }

bool TUiApp::Idle() { return false; }

void TUiApp::SetModelessDialog(TUiObject* object) { DialogKeysWindow = object; }

void TUiApp::RequestClose(uint16_t reason) {
  // Sets a flag only; MessageLoop posts WM_CLOSE on a later turn, and the reason waits for
  // TakeCloseReason, which clears it as it reads.
  CloseRequested = true;
  CloseReason = reason;
}

uint16_t TUiApp::TakeCloseReason() {
  uint16_t r = CloseReason;
  CloseReason = 0;
  return r;
}

PStr TUiApp::GetExePath() {
  char name[256] = "";
  // The size passed is 255, so the last byte keeps its initial zero and a path cut short still
  // ends properly.
  GetModuleFileNameA(nullptr, name, sizeof name - 1);
  PStr path;
  CStrToPStr(name, path);
  return path;
}

//--- program-wide helpers

HWND MainWindowHandle() {
  if (!UiApplication || !UiApplication->MainWindow) return nullptr;
  HWND w = UiApplication->MainWindow->Window;
  // The handle may outlive its window, so callers get null instead of a stale one.
  return w && IsWindow(w) ? w : nullptr;
}

// Virtual keys with Ctrl: a character entry would also fire on a typed capital letter.
void CreateStdAccelerators() {
  if (UiAppAccelerators) return;
  ACCEL keys[] = {
      {FVIRTKEY | FCONTROL, 'C', WORD(CmdCopy)},
      {FVIRTKEY | FCONTROL, 'X', WORD(CmdCut)},
      {FVIRTKEY | FCONTROL, 'V', WORD(CmdPaste)},
  };
  UiAppAccelerators = CreateAcceleratorTableA(keys, 3);
}

bool TranslateAppAccelerator(HWND window, MSG& msg) {
  return UiAppAccelerators && TranslateAcceleratorA(window, UiAppAccelerators, &msg);
}

//--- long operations

static int gLongOperations = 0;
static std::vector<HWND> gHeldCloses;

TLongOperation::TLongOperation() { ++gLongOperations; }

TLongOperation::~TLongOperation() {
  // Operations nest, and only the end of the outermost one lets the held closes go.
  if (--gLongOperations > 0) return;
  std::vector<HWND> held;
  // Emptying the shared list first leaves it ready for a new operation; the closes are posted, so
  // they run after this destructor.
  held.swap(gHeldCloses);
  for (HWND w : held)
    if (IsWindow(w)) PostMessageA(w, WM_CLOSE, 0, 0);
}

bool TLongOperation::Running() { return gLongOperations > 0; }

bool TLongOperation::HoldClose(HWND window) {
  // False means the window may close now. True means its close is kept, once per window however
  // often it is asked for.
  if (!Running() || !window) return false;
  if (std::find(gHeldCloses.begin(), gHeldCloses.end(), window) == gHeldCloses.end())
    gHeldCloses.push_back(window);
  return true;
}

//--- pumps

bool trw::IsInputMessage(UINT m) {
  // The ranges include both ends. Timers count as input too, so a pump that drops input also keeps
  // timer handlers from running in the middle of an operation.
  return (m >= 256 && m <= 264) || (m >= 512 && m <= 521) || (m >= 160 && m <= 169) || m == WM_TIMER;
}

TPumped PumpMessage(unsigned flags, TPumpTake take, void* context) {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return TPumped::None;
  if (msg.message == WM_QUIT) {
    // The quit message was just removed from the queue; without posting it again the outer loop
    // would never see it and would go on running.
    PostQuitMessage(int(msg.wParam));
    return TPumped::Quit;
  }
  // The caller's function sees the message ahead of every flag, so it can take even input that
  // would be dropped.
  if (take && take(msg, context)) return TPumped::Taken;
  if ((flags & kPumpWaitCursor) && msg.message == WM_SETCURSOR) {
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    return TPumped::Taken;
  }
  if ((flags & kPumpDropInput) && trw::IsInputMessage(msg.message)) return TPumped::Taken;
  if ((flags & kPumpFilter) && UiApplication && UiApplication->FilterMessage(msg)) return TPumped::Filtered;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return TPumped::Taken;
}

void WaitForMessage(DWORD milliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

void PumpOneMessage() { PumpMessage(kPumpFilter); }

void PumpMessages() {
  // Stops at a message the filter took as well as at an empty queue or a quit, while
  // PumpMessagesBusy carries on past a filtered one.
  while (PumpMessage(kPumpFilter) == TPumped::Taken) {}
}

void PumpMessagesBusy() {
  TLongOperation busy;
  for (;;) {
    TPumped p = PumpMessage(kPumpFilter | kPumpDropInput | kPumpWaitCursor);
    if (p == TPumped::None || p == TPumped::Quit) return;
  }
}

void WaitWithMessages(DWORD milliseconds) {
  TLongOperation busy;
  DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32.
  while (GetTickCount() - start < milliseconds) {
    TPumped p = PumpMessage(kPumpDropInput | kPumpWaitCursor);
    if (p == TPumped::Quit) return;
    // Waits in steps of at most 10 ms, so an empty queue neither spins the processor nor delays
    // the end by much.
    if (p == TPumped::None) WaitForMessage(10);
  }
}

//--- system

static bool WindowsVersion(DWORD& major, DWORD& minor) {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) return false;
  major = v.dwMajorVersion;
  minor = v.dwMinorVersion;
  return true;
}

bool IsVistaOrLater() {
  DWORD major, minor;
  // A failed version query counts as an older system.
  return WindowsVersion(major, minor) && major > 5;
}

bool IsWin7OrLater() {
  DWORD major, minor;
  // Version 6.0 is Vista and 6.1 is Windows 7, hence the test on the minor number.
  return WindowsVersion(major, minor) && (major > 6 || (major == 6 && minor > 0));
}

RECT GetWorkArea() {
  RECT r{};
  // Falls back to the whole desktop, which includes the space under the taskbar.
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) GetClientRect(GetDesktopWindow(), &r);
  return r;
}
