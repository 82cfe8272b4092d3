#pragma once
// Editing a chart row in place: the code (after the level's prefix), the name
// and the balance side are typed in the row, and Enter saves the account by
// the account dialog's rules (the code checks, the overwrite and side-change
// questions, the code carried to sub-accounts, balances and entries in one
// transaction). The account's row stays locked while it is edited. New
// accounts are added through the dialog.
#include <cstdint>

#include "core/PStr.h"
#include "tables/TEditController.h"

class TPlScetGrid;

// The view setting's switches "в плане счетов" and "при редактировании
// исходных остатков" of "Запретить редактирование в строке таблицы".
constexpr uint16_t kNoRowEditChart = 0x10, kNoRowEditInitOst = 0x20;

class TScetEditController : public TEditController {
 public:
  explicit TScetEditController(TPlScetGrid* grid);
  int32_t DefaultColumn() override { return 1; }
  void BuildRecordEditor() override;
  void AfterPost() override;
  void EditorCreated() override;

  TPlScetGrid* Grid;
  PStr StoredCode;  // the code the last store left, for the grid to go to
};

// Opens the current chart row for typing, or with add a new row under the
// level's parent; false when the row cannot be edited in place (the setting
// forbids it, no account there): the caller then opens the dialog.
bool EditScetInRow(TPlScetGrid* grid, bool add = false);
