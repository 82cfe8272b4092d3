#pragma once
// The application object: main window, message loop with idle work, the
// filter chain (dialog keys, MDI keys, accelerators), checked creation of
// windows, the deferred close request, and the message pumps of long operations.
#include <windows.h>
#include <cstdint>
#include <string>
#include "core/PStr.h"
#include "winframe/TUiWindow.h"

class TUiTemplateDialog;

class TUiApp {
 public:
  int32_t Status = 0;  // after the loop: the exit code of WM_QUIT
  std::string Title;
  TUiWindow* MainWindow = nullptr;
  HACCEL Accelerators = nullptr;
  TUiObject* DialogKeysWindow = nullptr;
  uint16_t CloseReason = 0;
  bool CloseRequested = false;

  explicit TUiApp(const char* title);
  TUiApp(const TUiApp&) = delete;
  TUiApp& operator=(const TUiApp&) = delete;
  virtual ~TUiApp();

  // StartFirst, then StartInstance while Status is 0. Kept apart from the
  // constructor so that the derived application's operations run.
  void Start();

  virtual void StartFirst();
  virtual void StartInstance();
  virtual void CreateMainWindow() = 0;
  virtual void Execute();
  virtual void MessageLoop();
  virtual bool FilterMessage(MSG& msg);
  virtual bool FilterDialogMessage(MSG& msg);
  virtual bool FilterAccelerator(MSG& msg);
  virtual bool FilterMdiAccelerator(MSG& msg);
  virtual TUiObject* CreateChecked(TUiObject* object, bool& refused);
  // Runs a dialog modally and frees it; its end code, 2 when it could not run.
  virtual int RunDialogChecked(TUiTemplateDialog* dialog);
  virtual TUiObject* CheckObject(TUiObject* object);
  virtual void ReportError(int32_t status);
  virtual bool QueryCloseApp();
  virtual bool Idle();
  // How the main window is first shown; the process's start-up show command.
  virtual int MainShowCommand();

  void SetModelessDialog(TUiObject* object);
  void RequestClose(uint16_t reason);
  uint16_t GetCloseReason() const { return CloseReason; }
  uint16_t TakeCloseReason();
  PStr GetExePath();
};

// Asked of the window a key goes to before the MDI's own keys (Ctrl+Tab,
// Ctrl+F4, ...) and the menu's hotkeys are tried: wParam the key; nonzero
// when the window takes the key itself.
UINT WmUiWantsKey();

extern TUiApp* UiApplication;
extern HACCEL UiAppAccelerators;

HWND MainWindowHandle();
// The show command the process was started with (SW_SHOWDEFAULT when none).
int StartupShowCommand();
void CreateStdAccelerators();
bool TranslateAppAccelerator(HWND window, MSG& msg);

// Marks a long operation on the interface thread (the wait window, the busy
// pumps) for its lifetime. A close request (WM_CLOSE, also from SC_CLOSE) that
// reaches a window meanwhile is kept and posted again when the outermost one
// ends, so the operation never finds its windows freed under it.
class TLongOperation {
 public:
  TLongOperation();
  ~TLongOperation();
  TLongOperation(const TLongOperation&) = delete;
  TLongOperation& operator=(const TLongOperation&) = delete;
  static bool Running();
  // True when the request was kept for later.
  static bool HoldClose(HWND window);
};

// The one message pump of every wait. Takes one waiting message: WM_QUIT is
// posted again with its exit code and answered Quit, so the main loop still
// ends with it; `take` sees every other message first and may keep it; then,
// as the flags say, WM_SETCURSOR shows the wait cursor, input (keyboard,
// mouse, non-client mouse, timers) is dropped and the application's filters
// run before the message is translated and dispatched.
enum : unsigned { kPumpFilter = 1, kPumpDropInput = 2, kPumpWaitCursor = 4 };
enum class TPumped { None, Quit, Taken, Filtered };
using TPumpTake = bool (*)(const MSG& msg, void* context);
TPumped PumpMessage(unsigned flags, TPumpTake take = nullptr, void* context = nullptr);
// Sleeps until a message arrives or the time is up.
void WaitForMessage(DWORD milliseconds);

// Pumps for long operations, on PumpMessage.
void WaitWithMessages(DWORD milliseconds);
void PumpOneMessage();
void PumpMessages();
void PumpMessagesBusy();

bool IsVistaOrLater();
bool IsWin7OrLater();
RECT GetWorkArea();
