#pragma once
// The requisites and definitions windows: the table's rows (name, value,
// comment) in table order, a row changed in its dialog, rows added and
// deleted, and the whole table read from and written to its exchange file.
#include <cstdint>

#include <string>

#include "tables/TCollectionGrid.h"
#include "tables/TEditController.h"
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

  // The edit commands 130, 131, 132 and 134: the hook, then the row typed in
  // place when the settings allow it, else the full or the value dialog.
  void EditRow(unsigned command);
  // add: a new row in the full dialog; valueOnly: the value dialog.
  void RunEditDialog(bool add, bool valueOnly);
  void DeleteRow();
  bool InPlaceAllowed() const;
};

// Typing a row in place: an existing row's value; a new row's name, value
// and comment. The row is stored as the full dialog stores it.
class TRekvEditController : public TEditController {
 public:
  explicit TRekvEditController(TRekvGrid* grid);
  int32_t DefaultColumn() override;
  void BuildRecordEditor() override;
  void AfterPost() override;
  TRekvGrid* Grid;
};

// What a commit of a typed row came to.
enum class TRekvCommit {
  Stored,     // stored; hooks called and the windows told
  Unchanged,  // nothing differed: nothing stored
  Declined,   // a new name that exists, and the user kept the old row
  Refused,    // an empty name (told): the edit stays open
};
// The one store of a typed row, from the dialog or the row: the name trimmed
// and not empty; a new name that exists among requisites or definitions
// replaces that row only when the user says so; the AddRekv/ModRekv (or
// Macro) hook and the notice after a change.
TRekvCommit CommitRekvRow(TUiObject* owner, bool definitions, TRekvRec* record, bool adding, std::string name,
                          const std::string& value, const std::string& comment);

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
