#pragma once
// The requisites and definitions windows: the table's rows (name, value,
// comment) in table order, a row changed in its dialog, rows added and
// deleted, and the whole table read from and written to its exchange file.
#include <cstdint>

#include "tables/TCollectionGrid.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiDialog.h"

class TRekvTable;
class TRekvRec;
class TUiInputLine;

constexpr uint16_t kRekvWindowKind = 72, kOprWindowKind = 73;
constexpr unsigned CmdReadTableFile = 194, CmdWriteTableFile = 195, CmdRekvChanged = 50009;

class TRekvGrid : public TLevelCollectionGrid {
 public:
  bool Definitions;  // the definitions (OprDb), else the requisites (RekvDb)
  int32_t NameWidth = 0, ValueWidth = 0;

  TRekvGrid(TUiObject* parent, bool definitions);
  TRekvTable* Table() const;

  bool GetSettingsSection(PStr& section) override;
  int32_t RowCount() override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool OpenData() override;
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  TDbTable* GetRecordSource() override;
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;

  // add: a new row in the full dialog; valueOnly: the value dialog.
  void EditRow(bool add, bool valueOnly);
  void DeleteRow();
};

// Edits one row: the full form (name, comment, value) or the value alone.
class TRekvEditDialog : public TUiDialog {
 public:
  TRekvRec* Record;  // owned
  bool Definitions, Adding, ValueOnly, ReadOnly = false;
  TUiInputLine *NameInput = nullptr, *CommentInput = nullptr, *ValueInput = nullptr;

  TRekvEditDialog(TUiObject* parent, TRekvRec* record, bool definitions, bool adding, bool valueOnly);
  void Destruct() override;
  bool BuildControls() override;
  void AfterShow() override;
  void Ok(TUiMessage& m) override;

 private:
  bool Commit();
};

class TRekvFrame : public TTableFrame {
 public:
  explicit TRekvFrame(bool definitions);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TRekvGrid* Rows() const { return static_cast<TRekvGrid*>(Grid); }

 private:
  bool definitions_;
};

// Open or bring forward the window of its kind; nil without a database.
TRekvFrame* OpenRekvWindow();
TRekvFrame* OpenOprWindow();
// The file dialogs, then the reading or writing of the table.
bool ImportRekvFile(TUiObject* owner, bool definitions);
bool ExportRekvFile(TUiObject* owner, bool definitions);
