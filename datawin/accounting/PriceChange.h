#pragma once
// The question asked when an account's fixed price changed while entries stand
// on it: recalculate their sums from the quantities or their quantities from
// the sums at the new price.
#include <cstdint>

#include "winframe/TUiDialog.h"

class THozOpTable;
class TPlScetTable;
class TScetRec;
class TUiChoiceGroup;

class TPriceChangeDialog : public TUiDialog {
 public:
  uint16_t Item = 0;  // 0 new sums from the quantities, 1 new quantities from the sums
  TUiChoiceGroup* Choice = nullptr;

  TPriceChangeDialog(TUiObject* parent, uint16_t item);
  bool BuildControls() override;
  void AfterShow() override;
  void Ok(TUiMessage& m) override;
};

// For an account with a fixed price and entries: asks how to recalculate them
// (warning before sums or quantities are lost) and recalculates at the
// account's price. False when the user cancelled or the recalculation failed;
// true at once without a fixed price or without entries.
bool RunPriceChangeDialog(TUiObject* owner, TPlScetTable* chart, THozOpTable* ops, TScetRec* account);

// The question alone, so that a caller can recalculate inside a write of its
// own: mode := the recalculation chosen (RecalcProvAtPrice), or -1 when there
// is nothing to recalculate. False when the user cancelled or the entries
// could not be examined.
bool AskPriceChange(TUiObject* owner, TPlScetTable* chart, THozOpTable* ops, TScetRec* account, int& mode);
