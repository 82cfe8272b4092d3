#pragma once
// Editing a journal row in place: the date, the document under it and the
// content of an operation are typed in the row and stored by the rules of the
// operation dialog's OK: the date, lock-date and work-place checks, under the
// operation's edit lock, and never over a change another workstation stored
// since the row was opened.
#include <windows.h>

#include <cstdint>
#include <functional>

#include "database/ProgramSettings.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"

class THozOpGrid;
class THozOpRec;
class TTableGrid;
class TUiObject;

// The view settings' switches that forbid editing in the row of a table.
constexpr int kNoRowEditWordByte = 8;
constexpr uint16_t kNoRowEditJournal = 0x01, kNoRowEditEntries = 0x02, kNoRowEditDefinitions = 0x04,
                   kNoRowEditRequisites = 0x08, kNoRowEditCard = 0x40;
inline bool RowEditAllowed(uint16_t which) { return !(SettingsWord(OptionsBlock, kNoRowEditWordByte) & which); }

// The last value of a row edited in place: its check is the rules of the
// whole row, run before the row is stored. A refusal shown to the user
// returns the editor to the cell the value names (Column, Line); a quiet
// refusal drops the row's changes. A row whose window is going away (hidden
// while it is destroyed) is dropped unasked, as closing the window drops it.
class TRowCheckValue : public TTextCellValue {
 public:
  std::function<int32_t(TRowCheckValue& value, bool show)> Check;
  explicit TRowCheckValue(HWND window) : TTextCellValue(-1, -1, 1), window_(window) {}
  int32_t Validate(bool show) override {
    if (!IsWindowVisible(window_)) return kValueRefused;
    return Check ? Check(*this, show) : kValueValid;
  }

 private:
  HWND window_;
};

// A table whose rows edit business operations in place: the operation a row
// edits (-1: the row edits none), the columns of the date (with the document
// under it) and of the content (-1: not shown), and where the table goes
// after a store.
struct THozOpRowForm {
  std::function<int32_t(int32_t row)> OperationAt;
  int32_t DateColumn = 1, ContentColumn = 2;
  std::function<void(int32_t id)> AfterStore;
};

class THozOpEditController : public TEditController {
 public:
  int32_t StoredId = -1;  // set by a store; AfterPost puts the table on it
  THozOpRowForm Form;

  THozOpEditController(TTableGrid* grid, THozOpRowForm form);
  explicit THozOpEditController(THozOpGrid* journal);  // the journal's own form
  int32_t DefaultColumn() override;
  void BuildRecordEditor() override;
  void AfterPost() override;
};

// Enter on an operation of the journal: the row is edited in place when the
// settings allow it. False when the row is not edited in place at all (the
// caller opens the dialog); true when it was, or a hook or the lock date
// ended the command.
bool EditHozOpInRow(THozOpGrid* journal);
