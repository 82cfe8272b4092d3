#pragma once
// The main window: the MDI frame of class "Tarvel8NetMain", by which a second
// copy of the program finds the running one.
#include "winframe/TUiMdiFrame.h"

extern const char* const kMainWindowClass;  // "Tarvel8NetMain"

class TMainFrame : public TUiMdiFrame {
 public:
  TMainFrame(const char* title, HMENU menu);
  const char* ClassName() override;
  bool Dispatch(TUiMessage& m) override;
};
