#pragma once
// Filtered tables: a table object whose records are shown through a view,
// either the whole table or the records that pass the table's filter. The
// filter is an SQL SELECT that the engine runs once per change of the filter;
// its answer is kept as a temporary table in the Windows temporary folder and
// read by position. Criteria that SQL cannot carry are tested record by record
// through the filter object, collecting the keys of passing records in an
// in-memory table. Result tables the engine could not delete yet are retried
// at the next chance and removed at the end of the run at the latest.
#include <windows.h>

#include <cstdint>
#include <string>

#include "database/TCursorView.h"
#include "database/TDbTable.h"

namespace trw {
class TStrNodeList;
class TResultTablesHolder;
}  // namespace trw

// Tests one record for the record-by-record filter.
class TRecordFilter {
 public:
  virtual ~TRecordFilter() = default;
  virtual bool IsOn() = 0;
  // position: the record's 0-based place in the table.
  virtual bool Matches(TDbRecord* record, int32_t position) = 0;
};

// Engine answers that mean SQL cannot do the query.
constexpr uint16_t kDbErrQueryUnsupported = 11806;

class TFilterTable : public TDbTable {
 public:
  DbeCursor* ViewCursor = nullptr;    // clone of the main cursor or the result table's cursor
  DbeCursor* SecondCursor = nullptr;  // of OpenSecondQuery
  TCursorView* View = nullptr;
  TCursorView* SecondView = nullptr;
  DbeStatement* FilterStatement = nullptr;
  uint16_t ViewKeyField = 0;          // the key field's number in the view cursor
  uint16_t UpdateNesting = 0;
  std::string ResultTableName;        // full file name of the result table, empty when none
  bool Postponed = false;             // a refilter was asked for while the nesting was above 0
  bool FilterOn = false;
  bool ViewExact = false;             // set by a successful record-by-record filter
  trw::TStrNodeList* PendingDeletions = nullptr;
  DbeCursor* ViewKeyCursor = nullptr;  // finds keys in the view's table, made on first need
  trw::TResultTablesHolder* ExitHolder = nullptr;

  TFilterTable(DbeDatabase* db, const unsigned char* tableName, uint16_t flags);
  ~TFilterTable() override;

  bool Open(bool quiet) override;
  bool Close() override;
  int32_t FindPosition(int32_t key) override;  // -1 while the filter is on
  void Refresh() override;

  // The descendant's SELECT text; slow when the criteria cannot be put into SQL.
  virtual bool BuildFilterQuery(std::string& text, bool& slow) { return false; }
  virtual bool GetCursorFieldValue(DbeCursor* cursor, uint16_t field, int32_t& value, const uint8_t* buffer) {
    return GetCursorIntField(cursor, field, buffer, value);
  }
  // A descendant adds an engine filter to the cursor (the user's access limits).
  virtual void GetAccessFilter(DbeCursor*& cursor, DbeFilter*& filter) { filter = nullptr; }
  virtual TRecordFilter* GetFilterObject() { return nullptr; }
};

//--- Bulk changes: the filter runs once at the outermost end
void BeginFilterUpdate(TFilterTable* table);
bool EndFilterUpdate(TFilterTable* table);
// Ends without running a postponed refilter, and forgets it.
void EndFilterUpdateNoRefilter(TFilterTable* table);

//--- Filtering
bool PrepareFilter(TFilterTable* table);
bool Refilter(TFilterTable* table);
bool ApplyFilter(TFilterTable* table);
void DropView(TFilterTable* table);

//--- The view
bool IsFilterActive(TFilterTable* table);
int32_t GetViewCount(TFilterTable* table);
void InvalidateView(TFilterTable* table);
// The view key field of record n of the view; -1 when none.
int32_t ViewKeyAt(TFilterTable* table, int32_t n);
TDbRecord* GetRecordAt(TFilterTable* table, int32_t n, uint16_t readMode);
TDbRecord* ReadRecordAt(TFilterTable* table, int32_t n, int32_t& position, uint16_t readMode);
TDbRecord* ReadViewRecord(TFilterTable* table, int32_t n, uint16_t readMode);
// -1 for a record not in the table; the record count for an unusable record.
int32_t IndexOfRecord(TFilterTable* table, TDbRecord* record);
// The view count for a record not in the view or an unusable record.
int32_t IndexOfViewRecord(TFilterTable* table, TDbRecord* record);
bool DeleteViewRecords(TFilterTable* table);
bool SaveViewRecord(TFilterTable* table, TDbRecord* record, void* ignored);
// The result table name in double quotes, or empty.
void FilterResultName(TFilterTable* table, std::string& out);

//--- A second query read by position
bool OpenSecondQuery(TFilterTable* table, const char* sql);
int32_t SecondViewCount(TFilterTable* table);
bool SecondViewIntField(TFilterTable* table, int32_t n, const char* name, int32_t& value);

//--- Choosing a database folder (the environment library's chooser). Flag bit 0:
// create; bit 1: the read-only choice, updated from the dialog. The folder given
// is offered first; the chosen one comes back in it.
bool SelectDbFolder(HWND owner, uint32_t& flags, PStr& folder);
