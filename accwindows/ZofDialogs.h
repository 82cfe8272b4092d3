#pragma once
// The settings dialogs of the journal-order forms shown before a report of a
// kind is made: the journal-order one (kinds 0-2), the material report's and
// the chess sheet's.
#include "tables/TRecordDialog.h"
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
// shows, rows by calendar periods or by accounts, detail and depths. It steps
// through the forms of the window's table ("|<", "<", ">", ">|", PageUp and
// PageDown), storing the shown form before each move; a new form offers
// "С&ледующий" instead and starts as a fresh form of the group's kind.
class TUiInputLine;
class TZofGrid;
class TZofFormDialog : public TTableRecordDialog {
 public:
  TZofGrid* Forms;      // the forms window's table; nil: Form alone
  TZofForm* Form;       // the form shown; nil for a new one
  int NewKind;
  int Stored = 0;       // forms stored while the dialog ran
  TUiInputLine* Name = nullptr;
  TUiComboBox* Group = nullptr;
  TUiAccountListInput* Accounts = nullptr;
  TUiChoiceGroup* Show = nullptr;
  TUiComboBox* Vertical = nullptr;
  TUiComboBox* Detail = nullptr;
  TUiCountInput* CorrOrder = nullptr;
  TUiCountInput* SubOrder = nullptr;

  TZofFormDialog(TUiObject* owner, TZofGrid* forms, TZofForm* form, bool newForm, int newKind);
  bool BuildRecordControls() override;
  void AfterShow() override;
  bool LoadRecord() override;
  bool PrepareNewRecord() override;
  bool StoreRecord() override;
  // The detail only for rows by calendar periods; expanded turnovers need their totals.
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;

 private:
  void ShowForm(const TZofForm& form);
};

// Edits the current form of the forms window (add: a new one of the kind) and
// steps on through its forms; true when a form was stored. Without a window
// (forms nil) it edits form alone.
bool EditZofForm(TUiObject* owner, TZofGrid* forms, TZofForm* form, bool add, int newKind);
