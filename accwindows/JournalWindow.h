#pragma once
// The journal of business operations: the operations in journal order in the
// upper table, the entries of the current operation in the lower one. Rows are
// read from the operations table's view by position, only those shown, so a
// journal of any size opens and scrolls at the same cost.
#include <cstdint>

#include "core/Dates.h"
#include "tables/TCollectionGrid.h"
#include "tables/TTableFrame.h"

class THozOpRec;
class TProvGrid;
class TUiObject;

constexpr uint16_t kJournalWindowKind = 78;
constexpr unsigned CmdOpenJournal = 12101;

class THozOpGrid : public TLevelCollectionGrid {
 public:
  TProvGrid* EntriesGrid = nullptr;  // the lower pane's; nil when none
  bool ExtraColumn = false, SumColumn = false, TwoLineSum = false, UuidColumn = false;
  bool Filtered = false;
  bool KeepOnFilterChange = false, FilterChangePending = false;
  DayNum FirstDate = 0, LastDate = 0;
  int32_t ExtraWidth = 0, SumWidth = 0, UuidWidth = 0;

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
  // In the number column a whole number goes straight to that row.
  bool FindSearchRow(const PStr& text, TGridSearchState& state, int32_t& row) override;
  // Replacing in the date column changes the document, in the content column the content.
  bool ReplaceInCell(const PStr& text, const PStr& replacement, bool ignoreCase) override;
  void BeginReplace() override;
  void EndReplace(bool changed) override;
  TDbTable* GetRecordSource() override;
  int32_t GetRowRecordId(int32_t row) override;
  int32_t FindRowOfRecordId(int32_t id) override;

  // The current operation read afresh; nil without one. The caller frees it.
  THozOpRec* ReadCurrent();
  // Remembers the operation as the current record and goes to its row.
  void GoToOperation(int32_t id);

  void AddOperation();
  void EditOperation(bool add);
  void DeleteOperations();

 private:
  int32_t lastEntriesRow_ = -2;
  void FollowWithEntries();
};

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
