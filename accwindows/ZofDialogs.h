#pragma once
// The settings dialogs of the journal-order forms shown before a report of a
// kind is made: the journal-order one (kinds 0-2), the material report's and
// the chess sheet's.
#include "winframe/TUiDialog.h"

class TUiAccountListInput;
class TUiChoiceGroup;
class TUiComboBox;
class TUiCountInput;
class TZofForm;

class TZofSettingsDialog : public TUiDialog {
 public:
  TZofForm* Form;
  int Kind;
  bool AccountsFixed;
  TUiAccountListInput* Accounts = nullptr;  // none in the chess sheet's
  TUiChoiceGroup* Show = nullptr;           // "Показывать": a box per option bit
  TUiComboBox* Detail = nullptr;            // kinds 0-2
  TUiCountInput* CorrOrder = nullptr;
  TUiCountInput* SubOrder = nullptr;        // the material report's

  TZofSettingsDialog(TUiObject* owner, TZofForm* form, int kind, bool accountsFixed);
  bool BuildControls() override;
  void AfterShow() override;
  // An expanded turnover needs its side's total: without it the box is cleared and off.
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;
};

// Runs the dialog of the kind over the form and stores the answers into it;
// true on OK. Another kind or a nil form: false. accountsFixed disables the
// accounts field (the account was chosen already).
bool EditZofSettings(TUiObject* owner, TZofForm* form, int kind, bool accountsFixed);

// The full form dialog of the forms window: name, group, accounts, what it
// shows, rows by calendar periods or by accounts, detail and depths. A nil
// form makes a new one of the group's kind.
class TUiInputLine;
class TZofFormDialog : public TUiDialog {
 public:
  TZofForm* Form;       // nil: a new form
  int NewKind;
  TUiInputLine* Name = nullptr;
  TUiComboBox* Group = nullptr;
  TUiAccountListInput* Accounts = nullptr;
  TUiChoiceGroup* Show = nullptr;
  TUiComboBox* Vertical = nullptr;
  TUiComboBox* Detail = nullptr;
  TUiCountInput* CorrOrder = nullptr;
  TUiCountInput* SubOrder = nullptr;

  TZofFormDialog(TUiObject* owner, TZofForm* form, int newKind);
  bool BuildControls() override;
  void AfterShow() override;
  // The detail only for rows by calendar periods; expanded turnovers need their totals.
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;
};

// Edits a form of the user's list (nil: adds one of the kind); true when stored.
bool EditZofForm(TUiObject* owner, TZofForm* form, int newKind);
