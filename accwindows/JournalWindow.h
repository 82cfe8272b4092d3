#pragma once
// The journal of business operations: the operations in journal order in the
// upper table, the entries of the current operation in the lower one. Rows are
// read from the operations table's view by position, only those shown, so a
// journal of any size opens and scrolls at the same cost.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Dates.h"
#include "tables/TCollectionGrid.h"
#include "tables/TTableFrame.h"

class THozOpRec;
class TProvGrid;
class TProvRec;
class TUiObject;

constexpr uint16_t kJournalWindowKind = 78;
constexpr unsigned CmdOpenJournal = 12101;
// Merges the chart and the operations of another database into this one.
constexpr unsigned CmdMergeDatabase = 150;
// Set, clear and toggle the mark of the current operation; duplicate it.
constexpr unsigned CmdMarkSet = 136, CmdMarkClear = 137, CmdMarkToggle = 138, CmdDuplicate = 139;
constexpr unsigned CmdSecondJournal = 201;
// Saving the journal's view to an exchange file; loading and saving a whole one.
constexpr unsigned CmdSaveViewFile = 151, CmdLoadExchange = 194, CmdSaveExchange = 195;
constexpr unsigned CmdDeleteAll = 24329;

class THozOpGrid : public TLevelCollectionGrid {
 public:
  TProvGrid* EntriesGrid = nullptr;  // the lower pane's; nil when none
  // The rows are the entries of all operations, each with its operation. Taken
  // from the settings when the window is made; off for good when its query fails.
  bool ListMode = false;
  bool ExtraColumn = false, SumColumn = false, TwoLineSum = false, UuidColumn = false;
  bool Filtered = false;
  bool KeepOnFilterChange = false, FilterChangePending = false;
  bool BulkBusy = false;  // a bulk deletion runs: rows are not built meanwhile
  DayNum FirstDate = 0, LastDate = 0;
  int32_t ExtraWidth = 0, SumWidth = 0, UuidWidth = 0, AccountWidth = 0;

  explicit THozOpGrid(TUiObject* parent);

  bool GetSettingsSection(PStr& section) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  int32_t RowCount() override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  bool OpenData() override;
  uint16_t GetRowLayout() override;
  // A fresh copy of the row's operation with its entries; the caller frees it.
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  void AfterRefresh(int32_t column, int32_t row) override;
  void BeforeRedraw() override;
  void DoCommand(uint16_t& command) override;
  bool IsCommandEnabled(unsigned command) override;
  bool GetCommandText(unsigned command, char* buffer) override;
  void HandleKeyDown(TUiMessage& m) override;
  void HandleSysKeyDown(TUiMessage& m) override;
  void HandleChar(TUiMessage& m) override;
  TMenuExtension* NewMenuExtension() override;
  // In the number column a whole number goes straight to that row.
  bool FindSearchRow(const PStr& text, TGridSearchState& state, int32_t& row) override;
  // Replacing in the date column changes the document, in the content column the content.
  bool ReplaceInCell(const PStr& text, const PStr& replacement, bool ignoreCase) override;
  void BeginReplace() override;
  void EndReplace(bool changed) override;
  TDbTable* GetRecordSource() override;
  int32_t GetRowRecordId(int32_t row) override;
  int32_t FindRowOfRecordId(int32_t id) override;
  int32_t GetColumnKind(int32_t column) override;
  int32_t GetCellNumbers(int32_t column, int32_t row, long double values[2]) override;
  void GetCellHint(int32_t row, int32_t column, PStr& text, int32_t line) override;
  bool WantsCellHints() override { return ListMode; }

  // The identifier of the row's operation (in list mode the operation of the
  // row's entry); -1 for none.
  int32_t OperationIdAt(int32_t row);
  // The row may change its operation in the row: always outside list mode, in
  // list mode only the row of the operation's first entry.
  bool IsOperationRow(int32_t row);

  // The current operation read afresh; nil without one. The caller frees it.
  THozOpRec* ReadCurrent();
  // Remembers the operation as the current record and goes to its row.
  void GoToOperation(int32_t id);

  void AddOperation();
  void EditOperation(bool add);
  void InsertOperation();
  void DeleteOperations();
  // The selected rows (in list mode the current one); false without any.
  bool SelectedRows(int32_t& top, int32_t& bottom);
  void SetMark(unsigned command);
  void DuplicateOperation();
  void RunOperationAction(unsigned command);
  // Copy (with the operations' clipboard records), cut or delete the selection.
  void TakeOperations(bool copy, bool remove);
  void PasteOperations();
  void DeleteAllOperations();

 private:
  int32_t lastEntriesRow_ = -2;
  bool opened_ = false;  // its data has been opened once
  bool swallowSpace_ = false;  // the Space that toggled a mark types nothing
  void FollowWithEntries();

  // List mode (JournalListMode.cpp).
  struct TListRow {
    int32_t opId = -1, entryId = -1;
  };
  std::shared_ptr<THozOpRec> listOp_;  // the operation the last list row read
  bool OpenListQuery();
  bool ListRowAt(int32_t row, TListRow& r);
  THozOpRec* ListOperation(int32_t id);
  // The row's entry within the operation the grid keeps; nil when unreadable.
  TProvRec* ListEntryAt(int32_t row, THozOpRec*& op, int32_t& index);
  void ListHeaderCells(TTaggedStrNode*& chain);
  TTaggedStrNode* ListRowCells(int32_t row);
  bool ReplaceInEntryAccount(const PStr& text, const PStr& replacement, bool ignoreCase);
};

// "Удалить хозяйственную операцию" with its content.
bool AskDeleteHozOp(TUiObject* owner, THozOpRec* op);
// Deletes the listed operations as every deletion of many does: each one read
// afresh passes its work-place, edit-lock and date checks before any is
// deleted (a refusal deletes none); those held by another workstation are
// left and named; the rest go in one transaction. One operation is asked
// about with its content, several with their count (unless the caller asked).
// The number deleted.
int32_t DeleteHozOpsByIds(TUiObject* owner, const std::vector<int32_t>& ids, bool askCount = true);
// Moves every entry of one account to another (the main menu's command).
void ReplaceScetInProvs(TUiObject* owner);

// Every occurrence of find in value replaced (case ignored in 1251 when asked);
// false when there is none.
bool ReplaceAllIn(const std::string& value, std::string_view find, std::string_view replacement, bool ignoreCase,
                  std::string& out);

class TJournalFrame : public TSplitTableFrame {
 public:
  explicit TJournalFrame(int32_t lowerRows);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TTableGrid* CreateSecondGrid(void* gridParameter) override;
  void AfterCreate() override;
  THozOpGrid* Journal() const;
};

// Opens the journal as an MDI child of the main window's MDI client (the
// main menu's command 12101): an open journal window is brought forward
// unless a second copy is asked for. Nil when the journal cannot be shown
// (no database open).
TJournalFrame* OpenJournalEx(bool allowSecond);
TJournalFrame* OpenJournal();
// The open journal window, nil when none.
TJournalFrame* FindJournalWindow();
