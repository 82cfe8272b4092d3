#pragma once
// The entry dialog: debit and credit accounts, sum, and for accounts that keep
// quantities the unit, price and quantity, kept consistent while the user
// types. In the journal OK stores the whole operation at once (its own fresh
// copy, held under the edit lock); in the operation dialog it only changes
// that dialog's entry list.
#include <cstdint>
#include <string>

#include "core/Numbers.h"
#include "core/PStr.h"
#include "winframe/TUiDialog.h"

class THozOpRec;
class TProvGrid;
class TProvRec;
class TUiAccountInput;
class TUiCheckBox;
class TUiMoneyInput;
class TUiPriceInput;
class TUiQuantityInput;
class TUiValueBox;

constexpr uint16_t CmdFillPrice = 3544;

// What is typed for an entry (the unit and the names are shown only).
struct TProvEntryData {
  PStr debit, credit;
  double price = 0, qty = 0;
  Kopecks sum = 0;
  bool off = false;
};
// An entry counts as changed by its accounts, quantity, sum and state; the price alone does not.
inline bool ProvEntryChanged(const TProvEntryData& a, const TProvEntryData& b) {
  return !(a.debit == b.debit) || !(a.credit == b.credit) || a.qty != b.qty || a.sum != b.sum || a.off != b.off;
}

// What the two accounts of an entry say of quantities.
struct TProvScetState {
  PStr Unit;  // "-  " when neither keeps quantities
  bool UnitKnown = false, FixedKnown = false;
  double FixedPrice = 0;
  PStr DebitName, CreditName;  // "???" for an account the chart lacks
};
// The account check: with messages, different units are asked (OK/Cancel)
// and different fixed prices refused with the system's texts.
bool CheckProvScetCodes(TUiObject* owner, const PStr& debit, const PStr& credit, bool messages,
                        TProvScetState& state);

// Which of sum, quantity and price the user is typing.
enum class TProvTyping { None, Sum, Quantity, Price };
struct TProvAmounts {
  Kopecks sum = 0;
  double qty = 0, price = 0;
  bool setSum = false, setQty = false, setPrice = false;  // what the link computed
};
// Keeps sum, quantity and price of an entry with quantities consistent while
// one of them is typed; sumSet: the sum leads and the price follows it.
void LinkProvAmounts(TProvTyping typing, bool fixedKnown, bool sumEmpty, bool& sumSet, TProvAmounts& a);

// The checks of an entry's OK with messages: units and fixed prices, the
// account pair, both accounts in the chart and neither with sub-accounts. The
// codes as the chart keeps them. The entry row and the entry dialog both pass here.
bool CheckProvEntry(TUiObject* owner, const PStr& debit, const PStr& credit, TProvScetState& state,
                    PStr& storedDebit, PStr& storedCredit);
// Writes the checked entry into the operation's list at index (appended when
// new) and marks the list changed; the quantity counts only with a unit.
void WriteProvEntry(THozOpRec* op, int32_t index, bool isNew, const PStr& debit, const PStr& credit,
                    const TProvScetState& state, double qty, Kopecks sum, bool off);

class TProvDialog : public TUiDialog {
 public:
  TProvGrid* Grid;
  THozOpRec* Op = nullptr;  // owned (and locked) in the journal
  bool OwnsOp = false;
  int32_t Index = 0;        // the entry's place in the list; the count for a new one
  bool NewEntry;
  bool ReadOnly = false;
  bool UnitKnown = false, FixedKnown = false, SumSet = false;
  PStr Unit;
  double FixedPrice = 0;
  bool Saved = false;

  TUiAccountInput* DebitInput = nullptr;
  TUiAccountInput* CreditInput = nullptr;
  TUiMoneyInput* SumInput = nullptr;
  TUiValueBox* UnitBox = nullptr;
  TUiPriceInput* PriceInput = nullptr;
  TUiQuantityInput* QtyInput = nullptr;
  TUiCheckBox* OffBox = nullptr;
  TUiValueBox* DebitName = nullptr;
  TUiValueBox* CreditName = nullptr;

  TProvDialog(TUiObject* parent, TProvGrid* grid, bool add);
  void Destruct() override;
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void HandleButton(int command) override;
  bool QueryClose() override;
  void Ok(TUiMessage& m) override;

  // With messages: different units asked, different fixed prices refused.
  bool CheckScets(bool messages);
  bool CheckScetPair();

 private:
  using TData = TProvEntryData;
  TData loaded_;
  bool storing_ = false;
  std::string seen_[3];  // sum, quantity and price as last looked at
  TData Read();
  TProvTyping TakeTyping();
  bool Save();
  void FillPrice();
};

// Runs the entry dialog for the grid's current entry (or a new one); true when it saved.
bool RunProvDialog(TProvGrid* grid, bool add);
