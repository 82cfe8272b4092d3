// The program's entry: run-time set-up in a fixed order, the one application
// object, its message loop, and its end.
#include <windows.h>

#include "core/UiText.h"
#include "shell/AccountingApp.h"
#include "shell/CommandLine.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  BindLangLibrary();
  ParseCommandLine();
  // The outside calculator talks to the main window by these messages.
  for (const char* name : {"TRWM_ASK", "TRWM_ANSWER", "TRWM_CALCSTARTED", "TRWM_CALCCLOSED"})
    RegisterWindowMessageA(name);
  CreateStdAccelerators();
  TAccountingApp* app = TAccountingApp::Construct();
  if (!app) return 0;
  app->Execute();
  int code = app->StartFailed ? 1 : int(app->Status);
  delete app;
  return code;
}
