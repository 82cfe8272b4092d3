#pragma once
// The integrity check's dialog, its repair dialogs and the dialogs that ask
// how to repair; the command that runs the check on the program's tables.
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/Integrity.h"
#include "accwindows/IntegrityGrids.h"
#include "core/PStr.h"
#include "tables/TRecordDialog.h"
#include "winframe/TUiDialog.h"

class TUiAccountInput;
class TUiChoiceGroup;
class TUiInputLine;
class TTableFrame;
class TUiValueBox;

constexpr uint16_t CmdRunCheck = 14005, CmdFixAll = 14007;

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

// The table of one check's errors with "Исправить", Cancel, "&Найти" and
// "Исправить все"; Cancel hands the grid's count left to the check, and is
// ignored while a repair runs.
class TErrorsDialog : public TSelectDialog {
 public:
  TErrorsDialog(TUiObject* parent, const char* title);
  int32_t MinTableRows() override { return 11; }
  void Ok(TUiMessage& m) override;
  void HandleButton(int command) override;
  bool QueryCancel() override;

  TRepairGrid* Grid() const;
  // The buttons, after the table; false when one could not be made.
  bool AddRepairButtons();
};

class TScetErrorsDialog : public TErrorsDialog {
 public:
  TScetErrorLists& Lists;
  TPlScetTable* Chart;
  TPlOstTable* Balances;
  THozOpTable* Ops;
  uint16_t* LeftPlace;
  TScetErrorsDialog(TUiObject* parent, TScetErrorLists& lists, TPlScetTable* chart, TPlOstTable* balances,
                    THozOpTable* ops, uint16_t* leftPlace);
  TTableFrame* MakeTable(void*) override;
};

class TProvErrorsDialog : public TErrorsDialog {
 public:
  TProvErrorLists& Lists;
  TPlScetTable* Chart;
  THozOpTable* Ops;
  uint16_t* LeftPlace;
  TProvErrorsDialog(TUiObject* parent, TProvErrorLists& lists, TPlScetTable* chart, THozOpTable* ops,
                    uint16_t* leftPlace);
  TTableFrame* MakeTable(void*) override;
};

// The repair dialog of the lists, built with its buttons; nil when it cannot be made.
TScetErrorsDialog* MakeScetErrorsDialog(TUiObject* parent, TScetErrorLists& lists, TPlScetTable* chart,
                                        TPlOstTable* balances, THozOpTable* ops, uint16_t* leftPlace);
TProvErrorsDialog* MakeProvErrorsDialog(TUiObject* parent, TProvErrorLists& lists, TPlScetTable* chart,
                                        THozOpTable* ops, uint16_t* leftPlace);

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

// How to repair groups of entries: 7 delete, 5 new operation, 6 align. With
// one group chosen its entries are shown (group is its row, else -1).
class TProvGroupFixDialog : public TUiDialog {
 public:
  bool CanAlign;
  uint16_t Choice = 0;
  TUiChoiceGroup* Actions = nullptr;
  const TProvErrorLists& Lists;
  int Group;
  THozOpTable* Ops;

  TProvGroupFixDialog(TUiObject* parent, const TProvErrorLists& lists, int group, bool canAlign, THozOpTable* ops);
  bool BuildControls() override;
  void AfterShow() override;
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
