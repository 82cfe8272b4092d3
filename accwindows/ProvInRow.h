#pragma once
// Editing an entry in the row of an entries table: debit, credit, quantity,
// price, sum and the switched-off state are typed in the row, with the entry
// dialog's checks and its linking of sum, quantity and price. In the journal's
// pane the whole operation is then stored under its edit lock by the rules of
// every store, never over a change another workstation stored meanwhile; in
// the operation dialog the entry goes into the dialog's list.
#include <cstdint>

#include "tables/TEditController.h"

class TProvGrid;

class TProvEditController : public TEditController {
 public:
  int32_t StoredRow = -1;  // set by a store; AfterPost puts the pane on it

  explicit TProvEditController(TProvGrid* grid);
  int32_t DefaultColumn() override { return 0; }
  void BuildRecordEditor() override;
  void AfterPost() override;
  // The pane was shown anew (a notice of changed operations) while a row is
  // typed: the row stays with what was typed while the pane shows its
  // operation as the row loaded it; otherwise the row could not be stored:
  // it is dropped, and the user is told.
  void KeepRowOverRefresh();

 private:
  TProvGrid* grid_;
  bool following_ = false;  // AfterPost shows the store
};

// Enter (add false) or F7 and Insert (add true) in an entries table: the
// entry is edited in the row when the settings allow it. False when it is not
// (the caller opens the entry dialog). In the journal the caller has passed
// the date check and the operation's dialog hook.
bool EditProvInRow(TProvGrid* grid, bool add);
// Whether entries of this grid are edited in the row.
bool ProvRowEditAllowed(const TProvGrid* grid);
