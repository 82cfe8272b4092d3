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

  void SetModelessDialog(TUiObject* object);
  void RequestClose(uint16_t reason);
  uint16_t GetCloseReason() const { return CloseReason; }
  uint16_t TakeCloseReason();
  PStr GetExePath();
};

extern TUiApp* UiApplication;
extern HACCEL UiAppAccelerators;

HWND MainWindowHandle();
void CreateStdAccelerators();
bool TranslateAppAccelerator(HWND window, MSG& msg);

// Pumps for long operations. A WM_QUIT met while pumping is posted again with
// its exit code and ends the pumping, so the main loop still ends with it.
void WaitWithMessages(DWORD milliseconds);
void PumpOneMessage();
void PumpMessages();
void PumpMessagesBusy();

bool IsVistaOrLater();
bool IsWin7OrLater();
RECT GetWorkArea();
