#pragma once
// The editor of one account's initial balance in a dialog: the account, the
// balance on its side, and for quantity accounts the unit, price, quantity
// and price type, kept consistent while the user types. The account dialog
// opens it on the records it holds and stores them itself.
#include <cstdint>

#include "accounting/OstEditBuffer.h"
#include "winframe/TUiDialog.h"

class TOstRec;
class TScetRec;
class TUiChoiceGroup;
class TUiComboBox;
class TUiInputLine;
class TUiMoneyInput;
class TUiPriceInput;
class TUiQuantityInput;
class TUiValueBox;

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

  TUiValueBox* AccountBox = nullptr;
  TUiMoneyInput* SumInput = nullptr;
  TUiChoiceGroup* SideGroup = nullptr;
  TUiInputLine* UnitInput = nullptr;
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

// Runs the editor on the caller's records; on OK the buffer is taken back into
// them. True when that changed something; nothing is stored.
bool EditOstOf(TUiObject* parent, TScetRec* account, TOstRec* balance, bool readOnly);
