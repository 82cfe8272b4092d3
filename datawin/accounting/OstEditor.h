#pragma once
// The editor of one account's initial balance in a dialog: the account, the
// balance on its side, and for quantity accounts the unit, price, quantity
// and price type, kept consistent while the user types. The account dialog
// opens it on the records it holds and stores them itself; the initial
// balances window loads the current account through it and has it store the
// account and the balance when the user confirms.
#include <cstdint>
#include <memory>

#include "accounting/OstEditBuffer.h"
#include "winframe/TUiDialog.h"

class TOstRec;
class TPlScetTable;
class TScetRec;
class TUiChoiceGroup;
class TUiComboBox;
class TUiDialog;
class TUiEditableCombo;
class TUiInputLine;
class TUiMoneyInput;
class TUiPriceInput;
class TUiQuantityInput;
class TUiValueBox;

// What the initial balances window offers the editor.
class TOstEditHost {
 public:
  virtual ~TOstEditHost() = default;
  // The account of the current row, a record the caller then owns; nil without one.
  virtual TScetRec* GetCurrentScet() = 0;
  // The chart the window shows: the account is stored there.
  virtual TPlScetTable* ScetTable() = 0;
};

// One edit on the initial balances window: the account, whose row stays
// locked while the record lives, and its balance, both owned; what loading saw.
struct TOstEdit {
  std::unique_ptr<TScetRec> Account;
  std::unique_ptr<TOstRec> Balance;
  TPlScetTable* Chart = nullptr;
  bool ReadOnly = false;
  bool Changed = false;  // collects every change taken from the editor until it is stored
  bool FixedAtLoad = false;
  double PriceAtLoad = 0;

  TOstEdit();
  ~TOstEdit();
};

// Loads the host's current account and its balance; false without a current
// account. Read only when the account row cannot be locked (the holder is
// named) or the user may not use the account.
bool LoadOstEdit(TUiObject* owner, TOstEditHost* host, TOstEdit& edit);
// Stores a changed edit: the price-change question when the account's fixed
// price changed since loading, the unit remembered, the account and then the
// balance stored (an empty balance loses its row), the account-changed hook
// and the balances' notice. False when read only, cancelled or not stored; the
// changed mark then stays for the next try.
bool CommitOstEdit(TUiObject* owner, TOstEdit& edit);

class TOstEditDialog : public TUiDialog {
 public:
  TScetRec* Account;  // the caller's records
  TOstRec* Balance;
  TOstEditBuffer Buffer;
  bool ReadOnly;
  bool ValuesEditable = false;  // the account has no sub-accounts
  bool SideChoosable = false;
  bool Quantities = false;
  bool SumTyped = true;
  bool Changed = false;  // taking the buffer back changed the records
  TOstEdit* Edit = nullptr;  // on the initial balances window: OK commits it

  TUiValueBox* AccountBox = nullptr;
  TUiMoneyInput* SumInput = nullptr;
  TUiChoiceGroup* SideGroup = nullptr;
  TUiEditableCombo* UnitInput = nullptr;
  TUiPriceInput* PriceInput = nullptr;
  TUiQuantityInput* QtyInput = nullptr;
  TUiComboBox* PriceTypeBox = nullptr;

  TOstEditDialog(TUiObject* parent, TScetRec* account, TOstRec* balance, bool readOnly);

  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  bool QueryClose() override;
  void Ok(TUiMessage& m) override;

 private:
  void ReadFields();
  void ShowValues();
  bool storing_ = false;
};

// The unit field of the account and balance dialogs: up to 3 characters, a
// drop-down of the chart's units, the last unit taken offered first.
TUiEditableCombo* ConstructScetUnitInput(TUiDialog* parent, int column, int row);
// The unit typed; it becomes the one offered first next time.
void TakeScetUnitInput(TUiEditableCombo* input, PStr& unit);

// Runs the editor on the caller's records; on OK the buffer is taken back into
// them. True when that changed something; nothing is stored.
bool EditOstOf(TUiObject* parent, TScetRec* account, TOstRec* balance, bool readOnly);
// Runs the editor on the window's current account; OK stores the change, and
// a change that could not be stored keeps the dialog open. True when a change
// was stored.
bool EditOstDialog(TOstEditHost* window, TUiObject* owner);
