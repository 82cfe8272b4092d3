#pragma once
// The initial balance typed in the row of the initial balances window: the
// sum goes into the debit or the credit column the account's side allows,
// and Enter stores it with the account, as the balance editor's dialog does.
#include "tables/TEditController.h"

class TPlScetGrid;

class TOstEditController : public TEditController {
 public:
  explicit TOstEditController(TPlScetGrid* grid);
  int32_t DefaultColumn() override;
  void BuildRecordEditor() override;
  void AfterPost() override;

  TPlScetGrid* Grid;
};

// Opens the current row's balance for typing; false when the row cannot be
// edited in place (the caller then opens the dialog).
bool EditOstInRow(TPlScetGrid* grid);
