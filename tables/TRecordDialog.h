#pragma once
// Dialogs that edit or choose table rows. A record dialog edits one record of
// a sequence: an existing record shows "|<", "<", ">", ">|" (and answers
// PageUp and PageDown), a new one shows "С&ледующий"; every move saves the
// shown record first and a failed save keeps it. The table record dialog
// moves in its table window's rows; the selection dialog embeds a table and
// closes on a row the table accepts.
#include <cstdint>
#include <string>

#include "winframe/TUiDialog.h"

class TTableGrid;
class TTableFrame;
class TRecordEditor;

// Commands of the navigation buttons.
constexpr uint16_t CmdRecordFirst = 120;
constexpr uint16_t CmdRecordPrevious = 121;
constexpr uint16_t CmdRecordNext = 122;
constexpr uint16_t CmdRecordLast = 123;
constexpr uint16_t CmdRecordNextNew = 125;

class TRecordNavDialog : public TUiDialog {
 public:
  uint8_t ReadOnly = 0;   // while set, OK and "С&ледующий" are disabled
  uint8_t NewRecord = 0;  // the shown record does not exist yet

  TRecordNavDialog(TUiObject* parent, const char* title, uint8_t side, bool newRecord);

  void EndModal(int code) override;
  void AfterShow() override;
  void RefreshControls() override;  // the navigation buttons' states
  void HandleButton(int command) override;
  void HandleKeyDown(TUiMessage& m) override;
  void EnableButton(int command, bool enable) override;

  virtual bool PrepareNewRecord() { return false; }
  virtual bool LoadRecord() { return true; }
  virtual bool StoreRecord() { return true; }
  virtual bool HasTable() { return false; }
  virtual bool CanMove(bool forward) { return false; }
  // 0 first, 1 previous, 2 next, 3 last.
  virtual void Move(int direction) {}
  virtual void SetBusy(bool busy);
  virtual void BusyChanged(bool busy) {}
  // The caption for the shown record; empty keeps the caption.
  virtual void GetCaption(bool newRecord, std::string& text) { text.clear(); }

  bool IsNewRecord() const { return NewRecord != 0; }
  // A navigation button (index 0-3: "|<", "<", ">", ">|") at x, y.
  static TUiButton* MakeNavButton(TUiDialog* dialog, int x, int y, int index);

  bool LoadCurrent();
  bool SaveCurrent();
  void Navigate(int direction);
  bool CanNavigate(bool forward);
  void UpdateCaption();

 protected:
  // The four buttons, or "С&ледующий" for a new record, in the button row.
  bool BuildNavButtons();
};

class TTableRecordDialog : public TRecordNavDialog {
 public:
  TTableGrid* Table = nullptr;
  TTableFrame* Embedded = nullptr;
  int32_t MinEmbeddedRows = 0;

  TTableRecordDialog(TUiObject* parent, const char* title, uint8_t side, bool newRecord, TTableGrid* table);
  // With a table frame of the dialog's own placed later by PlaceEmbedded.
  TTableRecordDialog(TUiObject* parent, const char* title, uint8_t side, bool newRecord, TTableGrid* table,
                     int32_t minRows);

  // The record's controls (BuildRecordControls), then, with a table, the
  // navigation buttons; false fails the dialog.
  bool BuildControls() override;
  virtual bool BuildRecordControls() { return true; }

  bool HasTable() override { return Table != nullptr; }
  bool CanMove(bool forward) override;
  void Move(int direction) override;

  void PlaceEmbedded(TTableFrame* control, int column, int32_t minRows, const char* label, int row);
  void PlaceEmbeddedDefault(TTableFrame* control, int32_t minRows, const char* label, int row) {
    PlaceEmbedded(control, 5, minRows, label, row);
  }
  void RefreshTable();
};

// A dialog holding a table sized to the screen, with "&Выбрать" and "Отмена"
// and optionally "&Найти"; the table's commands run from the dialog's buttons.
class TSelectDialog : public TUiDialog {
 public:
  TTableFrame* TableFrame = nullptr;

  TSelectDialog(TUiObject* parent, const char* title);

  // The second step: makes the table (MakeTable) and, with find, the buttons.
  // A dialog whose table cannot be made is freed and nil answered.
  template <class Dialog>
  static Dialog* Construct(Dialog* dialog, void* makerArgument, bool withFind) {
    if (dialog && static_cast<TSelectDialog*>(dialog)->Build(makerArgument, withFind)) return dialog;
    if (dialog) TUiObject::Free(dialog);
    return nullptr;
  }

  // The table frame, a child of the dialog; nil when it cannot be made.
  virtual TTableFrame* MakeTable(void* makerArgument) = 0;
  virtual int32_t MinTableRows() { return 15; }
  bool QueryClose() override;
  void HandleButton(int command) override;  // to the table

  TTableGrid* Table() const;

 private:
  bool Build(void* makerArgument, bool withFind);
};

// The table record dialog of a record editor: its record operations go to the
// editor, whose defaults come back to the Base operations here.
class TRecordDialog : public TTableRecordDialog {
 public:
  TRecordEditor* Editor = nullptr;

  TRecordDialog(TUiObject* parent, const char* title, uint8_t side, bool newRecord, TTableGrid* table,
                TRecordEditor* editor);

  void Destruct() override;
  bool QueryClose() override;
  void EndModal(int code) override;
  bool BuildRecordControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void HandleButton(int command) override;
  void LoadFromBuffer(void* buffer) override;
  void StoreToBuffer(void* buffer) override;
  bool PrepareNewRecord() override;
  bool LoadRecord() override;
  bool StoreRecord() override;
  bool CanMove(bool forward) override;
  void Move(int direction) override;
  void GetCaption(bool newRecord, std::string& text) override;

  // What the dialog does without an editor.
  bool BaseQueryClose() { return TTableRecordDialog::QueryClose(); }
  void BaseAfterShow() { TTableRecordDialog::AfterShow(); }
  bool BaseBuildControls() { return TTableRecordDialog::BuildRecordControls(); }
  bool BaseAddStdButtons(uint32_t flags) { return AddStdButtons(flags); }
  void BaseRefreshControls() { TTableRecordDialog::RefreshControls(); }
  void BaseHandleButton(int command) { TTableRecordDialog::HandleButton(command); }
  void BaseEndModal(int code) { TTableRecordDialog::EndModal(code); }
  void BaseMove(int direction) { TTableRecordDialog::Move(direction); }
  bool BaseCanMove(bool forward) { return TTableRecordDialog::CanMove(forward); }
  bool BaseLoadRecord() { return TTableRecordDialog::LoadRecord(); }
  bool BasePrepareNewRecord() { return TTableRecordDialog::PrepareNewRecord(); }
  bool BaseStoreRecord() { return TTableRecordDialog::StoreRecord(); }
  void BaseLoadFromBuffer(void* buffer) { TTableRecordDialog::LoadFromBuffer(buffer); }
  void BaseStoreToBuffer(void* buffer) { TTableRecordDialog::StoreToBuffer(buffer); }
  void BaseGetCaption(bool newRecord, std::string& text) { TTableRecordDialog::GetCaption(newRecord, text); }
};
