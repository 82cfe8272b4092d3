#pragma once
// The entries of one business operation: the journal's lower pane, where every
// change is stored at once, and the table inside the operation dialog, which
// edits the dialog's entry list and stores nothing.
#include <cstdint>
#include <functional>

#include "core/Numbers.h"
#include "tables/TCollectionGrid.h"

class THozOpGrid;
class THozOpRec;
class TProvRec;
class TScetRec;

constexpr uint16_t CmdEntriesChanged = 50005;

class TProvGrid : public TCollectionGrid {
 public:
  THozOpGrid* OwnerGrid;        // the journal's; nil in the dialog
  THozOpRec* Op = nullptr;      // in the journal a copy the grid owns
  bool ReadOnly = false;
  bool ExtraColumn = false;
  int32_t AccountWidth = 0, SumWidth = 0, ExtraWidth = 0;
  Kopecks Total = 0;
  // The operation dialog's answer to a change of its entries.
  std::function<void()> OnEntriesChanged;

  // With an owner grid the rows follow the journal; otherwise op is the dialog's.
  TProvGrid(TUiObject* parent, THozOpGrid* owner, THozOpRec* op);
  void Destruct() override;

  bool GetSettingsSection(PStr& section) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  bool OpenData() override;
  void AfterRefresh(int32_t column, int32_t row) override;
  uint16_t GetRowLayout() override;
  int32_t RowCount() override;
  void DoCommand(uint16_t& command) override;
  void RunEntryAction(unsigned command);
  bool IsCommandEnabled(unsigned command) override;
  bool GetCommandText(unsigned command, char* buffer) override;
  TMenuExtension* NewMenuExtension() override;
  void GetCellHint(int32_t row, int32_t column, PStr& text, int32_t line) override;
  bool WantsCellHints() override { return true; }

  void SetOperation(THozOpRec* op);
  void SetReadOnly(bool readOnly);
  bool InJournal() const { return OwnerGrid != nullptr; }
  int32_t EntryCount() const;
  TProvRec* EntryAt(int32_t row) const;

  // The entries changed: the dialog is told; the journal stores the operation.
  void EntriesChanged();

 private:
  bool MayChangeEntries();
  // inRow: in the row when the settings allow it, else in the entry dialog.
  void EditEntry(bool add, bool inRow);
  void DeleteEntries();
  // Copy, cut (copy, then delete without questions) or delete the selection.
  void TakeEntries(bool copy, bool remove);
  void PasteEntries();
  void StoreEntries(THozOpRec* target);
};

// An entry's account code cell: red when the chart lacks the account, green
// for an analytics account; the colour of the row wins.
uint32_t EntryCodeColour(const TScetRec* account, uint32_t colour);
// The unit of an entry between the two accounts when either keeps quantities.
bool EntryQtyUnit(TScetRec* debit, TScetRec* credit, PStr& unit);
// A quantity or sum cell of the accounting texts tagged for the grid.
uint32_t GridTagOf(const TTaggedStrNode* cell, uint32_t colour);
