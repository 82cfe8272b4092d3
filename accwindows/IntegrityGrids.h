#pragma once
// The tables of the integrity check's repair dialogs: the faulty accounts, the
// faulty entries or groups of entries, and the entries of one group. A repair
// grid runs the repair of its chosen rows itself (each one transaction of the
// accounting layer), then shows the list collected again.
#include <cstdint>
#include <vector>

#include "accounting/Integrity.h"
#include "tables/TCollectionGrid.h"

class THozOpTable;
class TPlOstTable;
class TPlScetTable;

// What both repair grids share: the rows the user chose, the busy and
// interrupted marks, and the place where the count left goes to the check.
class TRepairGrid : public TCollectionGrid {
 public:
  bool Busy = false;         // a repair runs: the dialog refuses to close
  bool Interrupted = false;  // the last collection failed
  uint16_t* LeftPlace;       // the check's; nil: nobody asks

  TRepairGrid(TUiObject* parent, uint16_t* leftPlace);

  // The rows, or kCountInterrupted after a failed collection.
  uint16_t CountLeft();
  void HandLeft() {
    if (LeftPlace) *LeftPlace = CountLeft();
  }
  // The block's rows, else the current one; every row with all.
  std::vector<int> ChosenRows(bool all);
  // Asks how, repairs, collects again; closes the dialog when nothing is left.
  void RepairRows(bool all);

  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;

  // Asks and runs the repair of the rows; false when the user cancelled.
  virtual bool Repair(const std::vector<int>& rows) = 0;
};

class TScetErrorGrid : public TRepairGrid {
 public:
  TScetErrorLists& Lists;
  TPlScetTable* Chart;
  TPlOstTable* Balances;
  THozOpTable* Ops;

  TScetErrorGrid(TUiObject* parent, TScetErrorLists& lists, TPlScetTable* chart, TPlOstTable* balances,
                 THozOpTable* ops, uint16_t* leftPlace);
  int32_t RowCount() override { return static_cast<int32_t>(Lists.Shown.size()); }
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool Repair(const std::vector<int>& rows) override;
};

class TProvErrorGrid : public TRepairGrid {
 public:
  TProvErrorLists& Lists;
  TPlScetTable* Chart;
  THozOpTable* Ops;

  TProvErrorGrid(TUiObject* parent, TProvErrorLists& lists, TPlScetTable* chart, THozOpTable* ops,
                 uint16_t* leftPlace);
  int32_t RowCount() override { return ProvRowCount(Lists); }
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool Repair(const std::vector<int>& rows) override;

 private:
  bool RepairGroups(const std::vector<int>& rows);
  // Rows whose entry is gone are left out, and the user told once.
  std::vector<int> RowsStillThere(const std::vector<int>& rows);
};

// The entries of one group of the lists, each read by its key.
class TProvGroupGrid : public TCollectionGrid {
 public:
  const TProvErrorLists& Lists;
  int Group;
  THozOpTable* Ops;

  TProvGroupGrid(TUiObject* parent, const TProvErrorLists& lists, int group, THozOpTable* ops);
  int32_t RowCount() override;
  void* GetItem(int32_t column, int32_t row, int32_t mode) override { return nullptr; }
  TTaggedStrNode* GetRowCells(int32_t row) override;
};

// The state text of an entry of the lists of kinds 0 and 1.
std::string ProvErrorState(const TProvErrorItem& item, int kind);
// The comment of a group: no operation, same date, another date.
std::string ProvGroupComment(const TProvErrorGroup& group);
