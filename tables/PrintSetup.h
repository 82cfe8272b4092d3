#pragma once
// The print setup dialog: margins, scale and what a printout shows, edited in
// a print settings record; the printer's own setup (paper, orientation) from it.
#include "core/TPageLayout.h"
#include "winframe/TUiDialog.h"

class TUiValueBox;
class TUiCheckGroup;

class TPrintSetupDialog : public TUiDialog {
 public:
  TPageSetup* Settings;
  bool ShortForm;
  TUiValueBox* PrinterBox = nullptr;
  TUiCheckGroup* Checks = nullptr;

  TPrintSetupDialog(TUiObject* parent, bool shortForm, TPageSetup* settings);
  bool BuildControls() override;
  void RefreshControls() override;
  void HandleButton(int command) override;

  // True on OK: margins, scale and the show switches are written back.
  static bool Execute(TUiObject* parent, TPageSetup* settings, bool shortForm);
};

constexpr uint16_t kCmdChoosePrinter = 3001;

// The main menu's print setup: the program's default print settings.
bool ShowPrintSetup(TUiObject* parent);
