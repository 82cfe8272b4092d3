#pragma once
// In-place editing of a table grid's cells. The controller opens one cell
// editor at a time over the current cell, keeps the edited row's record editor
// (whose field objects are the row's cell values) and the row's display texts,
// validates and stores the row under the program-wide edit lock, and cancels.
// Each table window that edits in place derives its own controller.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/TListNode.h"

class TCellValue;
class TRecordEditorBase;
class TTableGrid;
class TUiWindow;

// What the controller asks of its open cell editor; every cell editor window answers it.
class TCellEditorLink {
 public:
  virtual ~TCellEditorLink() = default;
  virtual void SetValue(TCellValue* value) = 0;  // before the window is made
  virtual void Reposition() = 0;
  virtual void StoreValue() = 0;  // the editor's text and value into the cell value
  virtual bool IsUnplaced() = 0;  // the cell was not visible when the editor was placed
  virtual bool IsBusy() = 0;      // a picker runs
};

class TEditController;

// A cell editor's hold on its controller. The grid is the controller's one
// owner and may free it while an editor still runs (a picker's modal loop, a
// message of a store): the reference then reads nil, and Alive says so.
class TEditControllerRef {
 public:
  TEditControllerRef() = default;
  TEditControllerRef(TEditController* controller);
  bool Alive() const { return controller_ && !life_.expired(); }
  explicit operator bool() const { return Alive(); }
  TEditController* Get() const { return Alive() ? controller_ : nullptr; }
  TEditController* operator->() const { return Get(); }

 private:
  TEditController* controller_ = nullptr;
  std::weak_ptr<const void> life_;
};

// Editor kinds (the low 7 bits of EditorKind).
enum TCellEditorKind : int {
  kEditText = 0, kEditNumber = 1, kEditMoney = 2, kEditAccount = 3, kEditDate = 4, kEditTime = 5,
  kEditChoice = 6, kEditArrowChoice = 7, kEditTextChoice = 8, kEditNone = 9, kEditRefused = 10
};

// The 8-byte cell value record of GetCellValue and SetCellValue.
struct TCellValueRecord {
  uint8_t Bytes[8] = {};
};

class TEditController {
 public:
  // Options.
  static constexpr uint32_t kPostAtRowEnd = 0x0001;      // NextCell past the last column posts with advance
  static constexpr uint32_t kAutoPost = 0x0004;          // read-only cell, lost focus, row change post
  static constexpr uint32_t kPostOnPaging = 0x0008;      // PgUp/PgDn/Up/Down post first
  static constexpr uint32_t kContinueNextRow = 0x0010;   // with kPostAtRowEnd: edit the next row
  static constexpr uint32_t kSkipToOkButton = 0x0020;    // skipping past the last row focuses button 1
  static constexpr uint32_t kAskBeforeRepaint = 0x0040;  // EditCell leaves repainting to the grid
  static constexpr uint32_t kCallAfterPost = 0x0080;
  static constexpr uint32_t kAdvanceAfterPick = 0x0100;
  static constexpr uint32_t kReopenOnArrows = 0x0200;
  static constexpr uint32_t kSkipDownAtRowEnd = 0x0400;
  static constexpr uint32_t kRowStepAfterPick = 0x0800;
  static constexpr uint32_t kNoSubLines = 0x1000;
  static constexpr uint32_t kInitialOptions = 0x11D;

  int32_t ValueIndex = -1;
  TCellValue* CurrentValue = nullptr;  // belongs to the record editor
  uint32_t Options = kInitialOptions;
  uint8_t SameRowClick = 0;
  TRecordEditorBase* RecordEditor = nullptr;  // owned
  uint8_t RowChanged = 0;
  uint8_t TextsChanged = 0;
  uint8_t RebuildNeeded = 1;
  int32_t ReturnRowField = -1;
  int32_t RefusedColumn = -1, RefusedSubLine = -1;
  TTaggedStrNode* RowTexts = nullptr;  // owned; one node per column, lines split by character 13
  uint8_t Inserting = 0;
  uint8_t Appending = 0;
  uint8_t Navigating = 0;
  uint8_t RepaintAfter = 0;
  TUiWindow* Editor = nullptr;  // owned
  int32_t RowField = -1, ColumnField = -1, SubLineField = 0;
  int32_t LastSubLine = 2;
  uint8_t Closing = 0;
  uint8_t NewRowPhase = 2;
  int32_t PickNesting = 0;
  int32_t StoreResult = 0;
  uint8_t Reloading = 0;

  explicit TEditController(TTableGrid* grid);
  TEditController(const TEditController&) = delete;
  TEditController& operator=(const TEditController&) = delete;
  virtual ~TEditController();  // Destroy

  // Virtual operations in their order.
  virtual void EditorCreated() {}
  virtual void LocateValue();
  virtual int32_t FindValue(int32_t column, int32_t& subLine, bool nearest);
  virtual std::string GetCellText();
  virtual void SetCellText(const std::string& text);
  virtual TCellValueRecord GetCellValue();
  virtual void SetCellValue(const TCellValueRecord& record);
  virtual bool PickText(HWND owner, std::string& text) { return false; }
  virtual bool PickDate(HWND owner, DayNum& date) { return false; }
  virtual bool PickNumber(HWND owner, double& number) { return false; }
  virtual bool PickMoney(HWND owner, Kopecks& money) { return false; }
  virtual bool PickAccount(HWND owner, std::string& account) { return false; }
  virtual bool PickChoice(HWND owner, int32_t& entry) { return false; }
  virtual int32_t RowStep(int32_t row) { return 1; }
  virtual void HandleCommand(unsigned command);
  virtual void SetCellLine(const std::string& text, int32_t column, int32_t subLine, bool onlyIfEmpty,
                           bool dropIfLast);
  virtual void SetRow(int32_t row);
  virtual void AfterCommand(unsigned command);
  virtual int32_t DefaultColumn() = 0;
  virtual int32_t DefaultSubLine() { return 0; }
  virtual void LoadValues(void* record) {}
  virtual void StoreValues(void* record) {}
  virtual void TextChanging() {}
  virtual int CanEditCell(int32_t row, int32_t column, int32_t& subLine, bool nearest);
  virtual int EditorKind();
  // Frees the old record editor, makes the row's record editor and opens it.
  virtual void BuildRecordEditor() = 0;
  virtual void AfterPost() {}
  // Makes (without its window) the cell editor of a kind; nil when there is none.
  virtual TUiWindow* CreateEditor(int kind);

  bool BeginEdit(int32_t column, int32_t subLine, bool beginRow, bool append);
  bool EditCell(int32_t column, int32_t subLine, bool beginRow, bool append, bool postIfUnplaced,
                bool skipReadOnlyDown);
  bool BeginRowEdit(int32_t row, bool append);
  bool Post(bool advance, bool withMessages);
  void Cancel();
  // Before the grid's window closes: a row with typed changes is stored
  // (checked as every store), dropped, or kept open, as the user answers.
  // False: the window stays.
  bool QueryCloseRow();
  void StoreRowNow();
  void CloseEditor();
  void StoreEditorValue();
  void RepositionEditor();
  void NextCell(bool stayInRow, bool postIfUnplaced, bool skipReadOnlyDown);
  void PrevCell();
  void FollowGridRow(bool forget);

  void ReloadRowTexts();
  void RefreshRowTexts();
  TTaggedStrNode* CloneRowTexts();
  std::string GetCellLine(int32_t column, int32_t line);
  void EnsureCellLines(int32_t count);

  bool IsInsertingRow() const { return Inserting; }
  void ClearInserting() { Inserting = 0; }
  int32_t Row() const { return RowField; }
  int32_t Column() const { return ColumnField; }
  int32_t SubLine() const { return SubLineField; }
  int32_t ReturnRow() const { return ReturnRowField; }
  bool IsRowChanged() const { return RowChanged; }
  void SetRowChanged(bool on) { RowChanged = on; }
  void SetTextsChanged(bool on) { TextsChanged = on; }
  bool ShowsEditedTexts() const { return (RowChanged || TextsChanged) && !Reloading; }
  bool IsIdle() const { return !RecordEditor && !Navigating; }
  bool EditorBusy();
  bool EditorHasFocus();
  bool IsEditorWindow(HWND window);
  bool EditorBusyOrFocused();
  void EditorRect(POINT& position, SIZE& size);
  bool IsPickFree() const { return PickNesting == 0; }
  void BeginPick() { ++PickNesting; }
  void EndPick() {
    if (PickNesting > 0) --PickNesting;
  }
  void SetStoreResult(int32_t result) { StoreResult = result; }
  TTableGrid* Grid() const { return grid_; }

  // Typed access by value index 0-15.
  std::string GetText(int32_t index);
  void SetText(int32_t index, const std::string& text);
  double GetNumber(int32_t index);
  void SetNumber(int32_t index, double value);
  Kopecks GetMoney(int32_t index);
  void SetMoney(int32_t index, Kopecks value);
  uint16_t GetChoice(int32_t index);
  void SetChoice(int32_t index, uint16_t entry);
  DayNum GetDate(int32_t index);
  void SetDate(int32_t index, DayNum date);

 protected:
  TCellValue* ValueAt(int32_t index);
  TTableGrid* grid_;  // the owning grid

 private:
  friend class TEditControllerRef;
  // Ends, after the destructor's own work, for every TEditControllerRef.
  std::shared_ptr<const void> life_ = std::make_shared<char>(0);
  TCellEditorLink* EditorLink();
  void FocusButtonOne();
  void FocusGridIfActive();
};

// The grid's row, delete, print and preview commands: an open editor hands them to
// the grid, and the controller cancels the edit for them.
bool IsEditorGridCommand(unsigned command);

// "Сохранить изменения, внесённые в строку таблицы?"
constexpr uint16_t kTextStoreRowOnClose = 11030;

// The cell-text separator of multi-line cells.
constexpr char kCellLineBreak = '\r';

namespace trw {
// SetCellLine's rewriting of one cell text (lines split by character 13).
std::string ReplaceCellLine(const std::string& cell, const std::string& text, int32_t subLine, bool onlyIfEmpty,
                            bool dropIfLast, bool whole);
}  // namespace trw
