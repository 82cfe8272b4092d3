#pragma once
// The integrity check's dialog, its repair dialogs and the dialogs that ask
// how to repair; the command that runs the check on the program's tables.
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/Integrity.h"
#include "core/PStr.h"
#include "winframe/TUiDialog.h"

class TUiAccountInput;
class TUiChoiceGroup;
class TUiInputLine;
class TUiListBox;
class TUiValueBox;

constexpr uint16_t CmdRunCheck = 14005, CmdFixAll = 14007, CmdFixSelected = 14008;

class TIntegrityDialog : public TUiDialog, public TIntegrityView {
 public:
  bool Idle = true, Stop = false, Backup = true;
  TUiValueBox* Names[6] = {};
  TUiValueBox* States[6] = {};
  TUiChoiceGroup* BackupBox = nullptr;
  std::string LastReport;

  explicit TIntegrityDialog(TUiObject* parent);
  bool BuildControls() override;
  void AfterShow() override;
  void HandleButton(int command) override;
  bool QueryCancel() override;

  void SetState(int check, const std::string& text) override;
  bool Stopped() override;
  uint16_t RepairScet(TScetErrorLists& lists) override;
  uint16_t RepairProv(TProvErrorLists& lists) override;

  void RunChecks();
};

// The list of one check's errors with "Исправить", "Исправить все" and Cancel;
// Left is what Cancel hands to the check.
class TErrorsDialog : public TUiDialog {
 public:
  TUiListBox* List = nullptr;
  bool Busy = false, Interrupted = false;
  uint16_t Left = 0;

  TErrorsDialog(TUiObject* parent, const char* title);
  bool BuildControls() override;
  void AfterShow() override;
  void HandleButton(int command) override;
  bool QueryCancel() override;

  virtual int RowCount() = 0;
  virtual std::string RowText(int row) = 0;
  // Repairs the rows; false when the user cancelled the question.
  virtual bool Repair(const std::vector<int>& rows) = 0;
  void Fill();
  void RepairRows(bool all);
};

class TScetErrorsDialog : public TErrorsDialog {
 public:
  TScetErrorLists& Lists;
  TScetErrorsDialog(TUiObject* parent, TScetErrorLists& lists);
  int RowCount() override { return static_cast<int>(Lists.Shown.size()); }
  std::string RowText(int row) override;
  bool Repair(const std::vector<int>& rows) override;
};

class TProvErrorsDialog : public TErrorsDialog {
 public:
  TProvErrorLists& Lists;
  TProvErrorsDialog(TUiObject* parent, TProvErrorLists& lists);
  int RowCount() override { return ProvRowCount(Lists); }
  std::string RowText(int row) override;
  bool Repair(const std::vector<int>& rows) override;
};

// How to repair accounts: 0 replace the bad characters / create the parents,
// 1 take another account's code, 2 delete.
class TScetFixDialog : public TUiDialog {
 public:
  int Kind, Rows;
  PStr Code;
  uint16_t Method = 0;
  PStr Replacement;
  TUiAccountInput* Account = nullptr;
  TUiChoiceGroup* Methods = nullptr;
  TUiInputLine* Text = nullptr;

  TScetFixDialog(TUiObject* parent, int kind, int rows, const unsigned char* code);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  bool ValidateInput() override;
  void Ok(TUiMessage& m) override;
};

// How to repair entries of kinds 0 and 1: the action and the codes.
class TProvFixDialog : public TUiDialog {
 public:
  int Kind, Rows;
  uint16_t Action = 0;  // kind 0: 0 create, 1 replace, 2 delete; kind 1: 0 replace, 1 delete
  PStr From[2], To[2];  // one entry: debit and credit; several: "Счет" and "Заменить на"
  uint8_t Fault;        // sides at fault of the first entry
  TUiChoiceGroup* Actions = nullptr;
  TUiAccountInput* Fields[2] = {};

  TProvFixDialog(TUiObject* parent, int kind, int rows, const TProvErrorItem& first);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;
  bool Replacing() const { return Kind == 0 ? Action == 1 : Action == 0; }
};

// How to repair groups of entries: 7 delete, 5 new operation, 6 align.
class TProvGroupFixDialog : public TUiDialog {
 public:
  bool CanAlign;
  uint16_t Choice = 0;
  TUiChoiceGroup* Actions = nullptr;

  TProvGroupFixDialog(TUiObject* parent, const std::string& title, bool canAlign);
  bool BuildControls() override;
  void Ok(TUiMessage& m) override;
  int GroupAction() const { return Choice == 0 ? 7 : Choice == 1 ? 5 : 6; }
};

class TReplaceCharDialog : public TUiDialog {
 public:
  PStr Code, Existing, Text;
  TUiInputLine* Field = nullptr;
  TReplaceCharDialog(TUiObject* parent, const unsigned char* code, const unsigned char* existing, char current);
  bool BuildControls() override;
  void AfterShow() override;
  void Ok(TUiMessage& m) override;
};

// The command: the tables taken for exclusive use around the dialog.
void CheckIntegrity();
// Installs the question for another replacement character.
void InstallIntegrityQuestions();
