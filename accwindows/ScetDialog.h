#pragma once
// The account dialog: code, name, balance side, kind of accounting,
// analytics, price kind, unit and the initial balance of one account. Saving
// is where the chart's rules live: a valid code, no silent overwrite of
// another account, a warned side change, the fixed-price recalculation, and a
// changed code carried to the entries, balances and sub-accounts, all in one
// transaction.
#include <cstdint>
#include <memory>
#include <string>

#include "core/PStr.h"
#include "winframe/TUiDialog.h"

// Characters no account code may hold, in the dialog and in the row alike.
constexpr const char* kScetCodeRefusedChars = "\"'*/\\|";

class TOstRec;
class TPlScetGrid;
class TScetRec;
class TUiCheckGroup;
class TUiComboBox;
class TUiEditableCombo;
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

// A store of the account that failed without the data layer saying why is
// not left silent: boxesBefore is MessageBoxesShown() taken before the store.
void SayScetNotStored(TUiObject* owner, uint32_t boxesBefore, const unsigned char* code);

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

// The save of an account edited from what was loaded (the dialog and the row
// alike): account holds the typed values; with a prefix (a sub-account's
// parent code and "/") the part typed after it is checked on its own.
TScetSave ScetSaveOf(TScetRec* account, TOstRec* balance, const TScetDialogData& loaded, bool isNew,
                     bool hadSubScets, bool fixedPrice, double price, const PStr& prefix);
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
  TUiEditableCombo* UnitInput = nullptr;

  // For the chart window: a new account under the grid's level, or its current one.
  TScetDialog(TUiObject* owner, TPlScetGrid* grid, bool add);
  // For EditScetDialog: the caller's account (its parent's prefix taken from
  // its code) and balance, which OK fills back; nothing is stored.
  TScetDialog(TUiObject* owner, TScetRec* account, TOstRec* balance);
  TScetRec* CallerAccount = nullptr;
  TOstRec* CallerBalance = nullptr;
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

// Edits the caller's records in the dialog; on OK the typed values are taken
// into them and true returned. Nothing is stored: the caller stores.
bool EditScetDialog(TUiObject* owner, TScetRec* account, TOstRec* balance);

// What is done with an account whose code is already in the chart.
constexpr int kScetExistsReplace = 2001, kScetExistsSkip = 2002, kScetExistsEdit = 2003;

// "Счет ... уже есть в плане счетов": Заменить, Пропустить, Изменить or Cancel.
class TScetExistsDialog : public TUiDialog {
 public:
  std::string Text;  // the question with the stored account's code and name
  TScetExistsDialog(TUiObject* owner, TScetRec* existing);
  bool BuildControls() override;
  void AfterShow() override;
};
// The choice of the dialog: one of kScetExists..., 0 for Cancel.
int AskScetExists(TUiObject* owner, TScetRec* existing);

// Inserts an account that comes from outside the dialog (paste, copied
// sub-accounts, the blank language). The code is checked (a box says why it
// is refused); an existing code is asked about with TScetExistsDialog.
// True when inserted, replaced or skipped.
bool InsertScetAsked(TUiObject* owner, TScetRec* account);
// The same with the choice made beforehand: kScetExistsReplace,
// kScetExistsSkip, or kScetExistsEdit (edit the new account and try again).
// An invalid code fails without a box.
bool InsertScetWith(TUiObject* owner, TScetRec* account, int choice);
