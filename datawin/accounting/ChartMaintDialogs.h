#pragma once
// The questions of chart maintenance: what to do with the entries of an
// account being deleted, where to move an account's entries or its initial
// balance.
#include <cstdint>

#include "core/PStr.h"
#include "winframe/TUiDialog.h"

class THozOpTable;
class TPlOstTable;
class TPlScetTable;
class TScetRec;
class TUiAccountInput;
class TUiChoiceGroup;
class TUiValueBox;

class TDeleteScetDialog : public TUiDialog {
 public:
  PStr Code;
  uint16_t Item;  // 0 move the entries, 1 delete them
  TUiChoiceGroup* Choice = nullptr;

  TDeleteScetDialog(TUiObject* parent, const unsigned char* code, uint16_t item);
  bool BuildControls() override;
  void AfterShow() override;
  void Ok(TUiMessage& m) override;
};

// 1 move the entries to another account, 2 delete them, 0 cancelled; the
// choice is offered first the next time.
int AskDeleteScetChoice(TUiObject* owner, const unsigned char* code);

// Two account fields, "from" and "to", each with the account's name and
// description below. Mode 0 moves entries (OK, Cancel); mode 1 an initial
// balance (Yes, No, and Cancel when allowed).
class TScetRangeDialog : public TUiDialog {
 public:
  int Mode;
  PStr Source, Target;
  bool SourceFixed, LeafTarget, CancelAllowed;
  TUiAccountInput* SourceInput = nullptr;
  TUiAccountInput* TargetInput = nullptr;
  TUiValueBox* Lines[4] = {};  // source name, description; target name, description

  TScetRangeDialog(TUiObject* parent, int mode, const unsigned char* source, const unsigned char* target,
                   bool sourceFixed, bool leafTarget, bool cancelAllowed);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  bool QueryClose() override;
  // Both codes given and different: what OK and Yes need.
  bool Usable() const;
  // Yes and No of the balance question end the dialog with their answer.
  void HandleButton(int command) override;

 private:
  void ShowAccount(const PStr& code, TUiValueBox* name, TUiValueBox* description);
  PStr shownSource_, shownTarget_;
  bool shown_ = false;
};

// Mode 0: true on OK, the codes copied back (the source only when editable).
bool AskMoveTarget(TUiObject* owner, PStr& source, PStr& target, bool sourceFixed, bool leafTarget);
// Mode 1: 0 Yes (the target copied back), 1 No, 2 otherwise.
int AskOstMoveTarget(TUiObject* owner, const unsigned char* source, PStr& target, bool leafTarget,
                     bool cancelAllowed);

// Asks for the target and moves every entry of the source account there
// (the account itself, not its sub-accounts); true on success.
bool MoveProvToScet(TUiObject* owner, TPlScetTable* chart, THozOpTable* ops, PStr& source, PStr& target,
                    bool sourceFixed, bool leafTarget);
// Asks what to do with the account's initial balance: Yes moves it to the
// target, No deletes it; true when done.
bool MoveOstToScet(TUiObject* owner, TPlScetTable* chart, TPlOstTable* balances, TScetRec* source, PStr& target,
                   bool leafTarget, bool cancelAllowed);
