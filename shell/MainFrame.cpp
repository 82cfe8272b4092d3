#include "shell/MainFrame.h"

#include "shell/AccountingApp.h"
#include "shell/Splash.h"

const char* const kMainWindowClass = "Tarvel8NetMain";

TMainFrame::TMainFrame(const char* title, HMENU menu) : TUiMdiFrame(title, menu) {}

const char* TMainFrame::ClassName() { return kMainWindowClass; }

bool TMainFrame::Dispatch(TUiMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      // The splash never stands over another application.
      if (LOWORD(m.WParam) == WA_INACTIVE) CloseSplash(true);
      break;
    case WM_SYSCOMMAND:
      CloseSplash(true);
      break;
    case WM_QUERYENDSESSION:
      m.Result = TRUE;
      return true;
    case WM_ENDSESSION:
      if (m.WParam) SaveAtEndSession();
      m.Result = 0;
      return true;
  }
  return TUiMdiFrame::Dispatch(m);
}
