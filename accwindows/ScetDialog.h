#pragma once
// The account dialog: code, name, balance side, kind of accounting,
// analytics, price kind, unit and the initial balance of one account. Saving
// is where the chart's rules live: a valid code, no silent overwrite of
// another account, a warned side change, the fixed-price recalculation, and a
// changed code carried to the entries, balances and sub-accounts, all in one
// transaction.
#include <cstdint>
#include <memory>

#include "core/PStr.h"
#include "winframe/TUiDialog.h"

class TOstRec;
class TPlScetGrid;
class TScetRec;
class TUiCheckGroup;
class TUiComboBox;
class TUiGridCheckBox;
class TUiInputLine;
class TUiValueBox;

struct TScetDialogData {
  PStr Name;
  PStr Code;  // the whole code, the prefix included
  uint16_t Side = 3;
  uint16_t KindFlags = 0;  // bit 0 quantities, bit 1 collapsed balance of sub-accounts
  uint16_t Analytics = 0;
  uint8_t PriceKind = 0;
  PStr Unit;
  double FixedPrice = 0;
  bool operator==(const TScetDialogData& o) const;
};

void ScetToDialogData(const TScetRec* account, TScetDialogData& data);
void DialogDataToScet(const TScetDialogData& data, TScetRec* account);

// With slashAllowed each "/"-separated level must be valid, otherwise the
// code as one level; the error box says why. False on failure.
bool CheckScetCode(TUiObject* owner, const unsigned char* code, bool slashAllowed);

// What a save changes: the account as edited, what it was when opened.
struct TScetSave {
  TScetRec* Account = nullptr;  // the new values; its Id is the stored row's, -1 new
  TOstRec* Balance = nullptr;   // stored with the account when given
  PStr OldCode;                 // empty for a new account
  uint16_t OldSide = 3;
  bool HadSubScets = false;
  bool OrigFixedPrice = false;
  double OrigPrice = 0;
  bool TypedPrefix = false;     // the code was typed after a prefix
  PStr TypedPart;
};

// The whole save with its questions; true when stored (or nothing to store).
bool SaveScetAsked(TUiObject* owner, TScetSave& save);

class TScetDialog : public TUiDialog {
 public:
  TPlScetGrid* Grid = nullptr;
  std::unique_ptr<TScetRec> Account;
  std::unique_ptr<TOstRec> OstRec;
  PStr Prefix;
  uint16_t AllowedSides = 3;
  bool ReadOnlyMode = false;
  bool Modified = false;
  bool HadSubScets = false;
  bool IsNew = false;
  bool OrigFixedPrice = false;
  double OrigPrice = 0;
  TScetDialogData Data, OrigData;
  PStr SavedCode;  // the code stored by the last save

  TUiInputLine* NameInput = nullptr;
  TUiValueBox* PrefixBox = nullptr;
  TUiInputLine* CodeInput = nullptr;
  TUiCheckGroup* SideGroup = nullptr;
  TUiCheckGroup* KindGroup = nullptr;
  TUiGridCheckBox* AnalyticsBox = nullptr;
  TUiComboBox* PriceKindBox = nullptr;
  TUiInputLine* UnitInput = nullptr;

  // For the chart window: a new account under the grid's level, or its current one.
  TScetDialog(TUiObject* owner, TPlScetGrid* grid, bool add);
  ~TScetDialog() override;

  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void HandleButton(int command) override;
  void Ok(TUiMessage& m) override;

 private:
  void ReadControls();
  void ShowData();
  bool loaded_ = false;
};

// Runs the dialog for the grid; true when an account was saved.
bool RunScetDialogForGrid(TUiObject* owner, TPlScetGrid* grid, bool add);
