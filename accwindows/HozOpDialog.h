#pragma once
// The operation dialog: date, document, work place, content, the switched-off
// state and, in an embedded table, the entries. Its OK is where an operation
// is stored: validated, checked against the lock date and the working period,
// given its unique identifier when new, written whole, and announced; the
// journal then stands on it. Nothing reaches the database before OK.
#include <cstdint>
#include <functional>

#include "core/Dates.h"
#include "core/PStr.h"
#include "tables/TRecordDialog.h"

class THozOpGrid;
class THozOpRec;
class TProvGrid;
class TUiByteInput;
class TUiCheckBox;
class TUiDateInput;
class TUiInputLine;
class TUiValueBox;

constexpr uint16_t CmdNextOperation = 18002;

class THozOpDialog : public TTableRecordDialog {
 public:
  THozOpGrid* Journal;        // nil outside the journal
  THozOpRec* Op = nullptr;    // owned while the dialog runs
  bool ReadOnlyOp = false;
  bool NewOp;
  bool NextButton;
  bool Modified = false;      // a new operation received input in its entries
  bool Saved = false;
  int32_t SavedId = -1;
  uint16_t StoredOff = 0;

  TUiValueBox* NumberBox = nullptr;
  TUiDateInput* DateInput = nullptr;
  TUiInputLine* DocInput = nullptr;
  TUiByteInput* WorkPlaceInput = nullptr;
  TUiInputLine* ContentInput = nullptr;
  TUiCheckBox* OffBox = nullptr;
  TProvGrid* Entries = nullptr;
  // With Table, of a window whose rows the navigation buttons walk (the cash
  // card): the operation a row of Table holds, -1 for none.
  std::function<int32_t(int32_t row)> RowOperation;

  // op: a prepared new operation the dialog takes over (nil: made or read here).
  THozOpDialog(TUiObject* parent, THozOpGrid* journal, bool add, bool nextButton, THozOpRec* op);
  // Changes op with navigation buttons that walk the rows of another window.
  THozOpDialog(TUiObject* parent, THozOpRec* op, TTableGrid* walked, std::function<int32_t(int32_t row)> rowOperation);
  void Destruct() override;
  bool BuildRecordControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void HandleButton(int command) override;
  bool QueryClose() override;
  void Ok(TUiMessage& m) override;
  void EndModal(int code) override;
  bool HasTable() override { return Table && RowOperation; }
  bool CanMove(bool forward) override;
  void Move(int direction) override;
  bool LoadRecord() override;
  bool StoreRecord() override;

  // Nothing entered in a new operation yet.
  bool IsEmpty();

 private:
  struct TData {
    DayNum date = kNoDate;
    PStr document;
    uint8_t workPlace = 0;
    PStr content;
    bool off = false;
  } loaded_;
  bool storing_ = false;
  int32_t entryRows_ = 5;
  TData Read();
  bool Save();
  void ShowOp();
  // The row of Table the navigation goes to (0 first, 1 previous, 2 next,
  // 3 last): another operation's row; -1 when there is none.
  int32_t TargetRow(int direction);
  void EntriesChanged();
};

// Adds (add) or changes the journal's current operation in the dialog; true
// when it stored. The journal then stands on the operation.
bool RunHozOpDialog(THozOpGrid* journal, bool add);
// A new operation the caller prepared; nextButton in: show "С&ледующий", out:
// it ended the dialog. True when stored; saveFailed when the store failed.
bool NewHozOpDialog(TUiObject* owner, THozOpRec* op, bool reposition, bool& nextButton, bool& saveFailed);
