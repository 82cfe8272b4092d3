#pragma once
// The archive window: the records of a blank's archive as a table, one row per
// filled copy, one column per archive identifier of the blank's header and the
// date and time of saving. From it a record opens into a blank view (or into
// the view that opened the archive), the filled blank is stored, records are
// deleted and another archive merged in. Every change goes through the
// archive's one write routine, and a delete or replacement is checked under the
// archive's lock against the record the row showed.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "blanks/BlankArchive.h"
#include "blanks/BlankHeader.h"
#include "tables/TDdeTableGrid.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableFrame.h"

class TUniEditor;

// Commands of the archive table.
constexpr unsigned kCmdArchiveAdd = 131, kCmdArchiveInsert = 132, kCmdArchiveOpen = 134, kCmdArchiveMerge = 150;

// What the archive asks of the blank views, which sit above it and install
// these; without them no view opens and nothing is stored from one.
struct TArchiveViewHooks {
  // A new view of the blank, with the record's values when one is given; true when shown.
  bool (*OpenView)(const std::string& blankFile, const TArchiveRecord* record) = nullptr;
  // The view's values as a record, its identifier index set to the named value; nil: none.
  std::unique_ptr<TArchiveRecord> (*Collect)(TUiObject* view, const std::string& identName) = nullptr;
  // The record's values into the view, which then holds archive values.
  void (*Apply)(TUiObject* view, const TArchiveRecord& record) = nullptr;
  // The view's values were stored in the archive.
  void (*MarkStored)(TUiObject* view) = nullptr;
};
void SetArchiveViewHooks(const TArchiveViewHooks& hooks);
const TArchiveViewHooks& ArchiveViewHooks();

class TArchiveRow {
 public:
  std::unique_ptr<TFieldValue> Ident;  // the first identifier's value, nil when missing
  DayNum Date = 0;
  TimeSecs Time = 0;
  TArchiveRecordRef Ref;  // the record's number and print
  std::array<std::unique_ptr<TFieldValue>, 4> More;  // identifiers 2 to 5
};

// Rows sorted by a key: -2 date and time, -1 the identifying value, 2 to 5 the
// value of that identifier; a value tie goes by date and time. Rows of equal
// keys keep the order they came in.
class TArchiveRowList {
 public:
  int SortKey() const { return key_; }
  bool Descending() const { return descending_; }
  // False for a key not listed (the key stays).
  bool SetSortKey(int key);
  void SetDescending(bool on) { descending_ = on; }
  void Insert(std::unique_ptr<TArchiveRow> row);
  // Adds rows in their order; one sort at the end keeps equal keys as they came.
  void InsertAll(std::vector<std::unique_ptr<TArchiveRow>> rows);
  void Resort();
  void Clear() { rows_.clear(); }
  int32_t Count() const { return int32_t(rows_.size()); }
  TArchiveRow* At(int32_t i) const { return i >= 0 && i < Count() ? rows_[size_t(i)].get() : nullptr; }

 private:
  bool Before(const TArchiveRow& a, const TArchiveRow& b) const;
  std::vector<std::unique_ptr<TArchiveRow>> rows_;
  int key_ = -2;
  bool descending_ = false;
};

struct TArchiveParams {
  std::string ArchiveFile, BlankFile;
  TUiObject* View = nullptr;     // the view that opened the archive, or nil
  bool NoWindowNeeded = false;   // out: an empty archive opened to pick a record opened a view instead
};

class TArchiveTable : public TDdeTableGrid {
 public:
  std::unique_ptr<TBlankArchive> Archive;
  std::string BlankFile;
  std::unique_ptr<TBlankHeader> Header;  // nil when the blank file cannot be read
  TArchiveRowList Rows;
  TUiObject* View = nullptr;
  bool OpenMode = false;
  bool RowsStale = true;

  // Nil when the archive cannot be opened (params.NoWindowNeeded tells an
  // empty archive in open mode, for which a new view opened instead).
  static TArchiveTable* Create(TUiObject* parent, bool openMode, TArchiveParams& params);
  bool OpenArchive(const std::string& archiveFile);

  //--- the operations (each answers whether the archive changed or a view was served)
  bool ReloadRows();
  bool SaveToArchive();
  bool OpenRecord();
  bool MergeArchive();
  bool MergeFile(const std::string& file);
  bool DeleteRecords();
  void ApplySort();

  //--- the columns
  int32_t ColumnCount() override { return int32_t(columns_.size()); }
  std::string ColumnName(int32_t column) const;
  // The settings' key prefix: the archive's file name up to its first ".", upper case.
  std::string SettingsPrefix() const;

  void Destruct() override;
  bool IsCommandEnabled(unsigned command) override;
  bool GetSettingsSection(PStr& section) override;
  bool UsesOwnColumnSettings() override { return true; }
  int32_t LoadColumnWidth(const PStr& section, int32_t column) override;
  int32_t LoadFindColumn(const PStr& section) override;
  int32_t LoadSortColumn(const PStr& section) override;
  bool LoadSortDescending(const PStr& section) override;
  void SaveColumnWidth(const PStr& section, int32_t column, int32_t width) override;
  void SaveFindColumn(const PStr& section, int32_t value) override;
  void SaveSortColumn(const PStr& section, int32_t value) override;
  void SaveSortDescending(const PStr& section, int32_t value) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  void GetTitle(PStr& text) override;
  int32_t RowCount() override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  bool ActivateRow() override;
  void DoCommand(uint16_t& command) override;
  bool OpenData() override;

 protected:
  TArchiveTable(TUiObject* parent, bool openMode);

 private:
  struct TColumn {
    int Slot;  // -1 identifying value, 2..5 identifier, -2 date, -3 time
    std::string Name, Title;
    int32_t Width;
  };
  void MakeColumns();
  std::string CellText(const TArchiveRow& row, const TColumn& column) const;
  int32_t ColumnByName(const std::string& name) const;
  bool ReadRecord(const TArchiveRow& row, std::unique_ptr<TArchiveRecord>& record);
  // After a change: a refused one is reported; the rows are read again.
  void AfterChange(bool ok);
  std::vector<TColumn> columns_;
};

class TArchiveFrame : public TTableFrame {
 public:
  // The table in its own window under the main window; nil when no window
  // resulted (see TArchiveTable::Create).
  static TArchiveFrame* Create(TUiObject* parent, bool openMode, TArchiveParams& params);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TArchiveTable* Table() const { return static_cast<TArchiveTable*>(Grid); }

 private:
  TArchiveFrame(TUiObject* parent, const std::string& caption, bool openMode)
      : TTableFrame(parent, caption.c_str(), 0), openMode_(openMode) {}
  bool openMode_;
};

// The archive as a selection dialog with "Объединить" beside its buttons.
class TArchiveSelectDialog : public TSelectDialog {
 public:
  static TArchiveSelectDialog* Create(TUiObject* parent, TArchiveParams& params);
  TTableFrame* MakeTable(void* makerArgument) override;
  TArchiveTable* Table() const;

 private:
  TArchiveSelectDialog(TUiObject* parent, const std::string& title) : TSelectDialog(parent, title.c_str()) {}
};

// "Архив бланка - " and the blank's title.
std::string ArchiveCaption(const std::string& blankFile);
