#pragma once
// The value input dialog of a running program: one typed field (number with
// the calculator, text, date, time) or a choice among texts, under the
// program's title, with OK and Cancel or Stop; or a long text to edit. The built-ins reach it through
// the dialog hook that InstallInputDialogs sets.
#include "formula/builtins/InputValue.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiDialog.h"

class TModuleBase;

// The long-text editor of ВВОД_ТЕКСТА: the text lives on in Text once the
// window is gone.
class TInputTextEditor : public TUiEdit {
 public:
  std::string Text;
  int32_t MaxLength;  // 0: none

  TInputTextEditor(TUiObject* parent, const RECT& cell, const std::string& text, int32_t maxLength,
                   bool readOnly);
  void AfterCreate() override;
  void TakeText();
};

class TInputValueDlg : public TUiDialog {
 public:
  static constexpr uint16_t kHelpContext = 4203;
  TModuleBase* Module = nullptr;  // the running module, for its help
  TInputTextEditor* TextEditor = nullptr;  // ВВОД_ТЕКСТА's; nil otherwise

  TInputValueDlg(TUiObject* parent, TModuleBase* module, const char* title);
  void ShowHelp() override;
  bool QueryClose() override;
  // The field for the arguments' value type, the buttons after it; false when
  // one of them cannot be made.
  bool BuildFor(const TInputValueArgs& args);
  bool BuildFor(const TInputTextArgs& args);
};

// Radio buttons whose value is 0xFFFF while none is checked.
class TInputChoiceGroup : public TUiRadioGroup {
 public:
  using TUiRadioGroup::TUiRadioGroup;
  uint16_t GetData() override;
};

// Runs the dialog for the module; the value buffer of args is exchanged.
TInputOutcome RunInputValueDialog(TModuleBase* module, TInputValueArgs& args);
// The text editor dialog; args.Text is the edited text after OK.
TInputOutcome RunInputTextDialog(TModuleBase* module, TInputTextArgs& args);
void InstallInputDialogs();
