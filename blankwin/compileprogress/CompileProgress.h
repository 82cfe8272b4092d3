#pragma once
// The window a compile shows: the file, the stage, the current line and the
// number of lines, and "Стоп". A window asked not to show is still made and
// answers every call, only keeping the message queue moving.
#include <string>

#include "formula/compiler/Compiler.h"
#include "winframe/TUiDialog.h"

class TUiValueBox;
class TUiButton;

class TCompileProgressDlg : public TUiDialog {
 public:
  bool Stopped = false;
  bool Shown = false;
  bool WaitAtEnd = false;
  bool EndFlag = false;  // the button was pressed
  std::string Lines[4];  // file, status, current line, total
  TUiValueBox* Boxes[4] = {};
  TUiButton* Button = nullptr;

  explicit TCompileProgressDlg(TUiObject* parent);
  bool BuildControls() override;
  void AfterCreate() override;
  void HandleCommand(TUiMessage& m) override;
  void StopPressed();
};

// The compiler's view of the window.
class TCompileProgressWindow : public TCompileProgress {
 public:
  TCompileProgressDlg* Dialog = nullptr;  // nil when not shown
  bool Stopped = false;                   // of a window not shown: never
  ~TCompileProgressWindow() override;
  bool Update(const unsigned char* file, const unsigned char* status, int32_t total,
              int32_t current) override;
  void Finish() override;  // waits for "Ok" when asked
};

// Nil when a shown window cannot be made.
TCompileProgress* MakeCompileProgress(bool shown, bool waitAtEnd);
bool CompileProgressStopped(TCompileProgress* progress);
void InstallCompileProgress();
