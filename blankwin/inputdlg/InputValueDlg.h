#pragma once
// The value input dialog of a running program: one typed field (number with
// the calculator, text, date, time) or a choice among texts, under the
// program's title, with OK and Cancel or Stop. The built-ins reach it through
// the dialog hook that InstallInputDialogs sets.
#include "formula/builtins/InputValue.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiDialog.h"

class TModuleBase;

class TInputValueDlg : public TUiDialog {
 public:
  static constexpr uint16_t kHelpContext = 4203;
  TModuleBase* Module = nullptr;  // the running module, for its help

  TInputValueDlg(TUiObject* parent, TModuleBase* module, const char* title);
  void ShowHelp() override;
  // The field for the arguments' value type, the buttons after it; false when
  // one of them cannot be made.
  bool BuildFor(const TInputValueArgs& args);
};

// Radio buttons whose value is 0xFFFF while none is checked.
class TInputChoiceGroup : public TUiRadioGroup {
 public:
  using TUiRadioGroup::TUiRadioGroup;
  uint16_t GetData() override;
};

// Runs the dialog for the module; the value buffer of args is exchanged.
TInputOutcome RunInputValueDialog(TModuleBase* module, TInputValueArgs& args);
void InstallInputDialogs();
