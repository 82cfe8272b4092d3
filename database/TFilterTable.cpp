// Filtered tables: the view, the SQL filter kept as a temporary result table,
// the record-by-record filter, and the deletion of result tables.
#include "database/TFilterTable.h"

#include <new>
#include <vector>

#include "core/EnvLib.h"
#include "core/ExitCleanup.h"
#include "core/MessageBox.h"
#include "core/ModalSeam.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/TTempTableHolder.h"

using trw::GuardDb;
using trw::UiText;

namespace trw {

// On the exit clean-up list for the life of a filtered table and longer while
// result tables of it are left: the end of the run drops the table's view and
// deletes every result table not known to be gone.
class TResultTablesHolder : public TTempTableHolder {
 public:
  std::vector<std::string> Names;  // result tables not yet deleted

  TResultTablesHolder(TFilterTable* table)
      : TTempTableHolder(table, [](void* t) { DropView(static_cast<TFilterTable*>(t)); }) {}
  void Close() override {
    TTempTableHolder::Close();
    // The engine may be gone by now: the files go directly.
    for (const std::string& name : Names) DeleteFileA(name.c_str());
    Names.clear();
  }
  void Forget(const std::string& name) { std::erase(Names, name); }
};

}  // namespace trw

namespace {

constexpr uint16_t kGuardCode = kDbErrException;

std::string NodeText(void* node) {
  PStr text;
  PStrFromHeap(static_cast<TStrNode*>(node)->Text, text);
  return std::string(text.View());
}

bool IsGone(uint16_t code) { return code == 0 || code == kDbeErrFileNotFound || code == kDbeErrNoSuchTable; }

uint16_t DeleteResultTable(TFilterTable* t, const std::string& name) {
  return GuardDb([&] { return DbeDeleteTable(t->Db, name.c_str(), nullptr); }, kGuardCode);
}

// Keeps the names the engine still holds open; the others are gone or reported.
void RetryPendingDeletions(TFilterTable* t) {
  if (!t->PendingDeletions) return;
  for (int32_t i = t->PendingDeletions->Count - 1; i >= 0; --i) {
    std::string name = NodeText(t->PendingDeletions->At(i));
    uint16_t code = DeleteResultTable(t, name);
    if (code == kDbeErrStillOpen) continue;
    t->PendingDeletions->AtFree(i);
    if (IsGone(code)) t->ExitHolder->Forget(name);
    else CheckTableResult(t, code);
  }
}

void DropTempResult(TFilterTable* t) {
  RetryPendingDeletions(t);
  if (t->ResultTableName.empty()) return;
  std::string name = std::move(t->ResultTableName);
  t->ResultTableName.clear();
  uint16_t code = DeleteResultTable(t, name);
  if (IsGone(code)) {
    t->ExitHolder->Forget(name);
  } else if (code == kDbeErrStillOpen) {
    TStrNode* node = NewStrNode(PStr(name), nullptr);
    if (node && !t->PendingDeletions->Insert(node)) delete node;
  } else {
    CheckTableResult(t, code);
  }
}

// The statement's answer becomes a table of its own in the Windows temporary
// folder, whose cursor replaces the answer's.
bool SaveFilterResult(TFilterTable* t) {
  RetryPendingDeletions(t);
  std::string name;
  if (!trw::TakeTempTableName(name)) return false;
  // Answers are the engine's own tables whatever the table's driver.
  name += ".DB";
  DbeCursor* saved = nullptr;
  uint16_t code = GuardDb([&] { return DbeSqlResultToTable(t->FilterStatement, name.c_str(), &saved); }, kGuardCode);
  // The answer's cursor is the engine's to close from here on, whatever the outcome.
  t->ViewCursor = saved;
  DbeCursorProps props;
  if (code == 0 && saved && GetCursorProps(saved, props)) {
    t->ResultTableName = props.tableName;
    t->ExitHolder->Names.push_back(t->ResultTableName);
    return true;
  }
  CheckTableResult(t, code);
  CloseCursor(t->ViewCursor);
  DeleteFileA(name.c_str());
  return false;
}

// Filters record by record through the filter object into an in-memory table
// of the passing records' keys.
bool SlowFilter(TFilterTable* t, TRecordFilter* filter) {
  if (!filter || !filter->IsOn() || !t->KeyFieldName[0]) return false;
  TFieldDescSet defs;
  if (!BuildFieldDescs(AddFieldDef(t->KeyFieldName, kFldInt32, 12, nullptr), defs)) return false;
  std::string name;
  if (!trw::TakeTempTableName(name)) return false;
  t->ViewCursor = CreateTempTable(t->Db, PStr(name), defs.descs, true, false, 0);
  if (!t->ViewCursor) return false;
  t->ViewKeyField = 1;
  std::vector<uint8_t> buffer;
  bool ok = AllocRecordBuffer(t->ViewCursor, buffer) &&
            CheckTableResult(t, GuardDb([&] { return DbeInitRecord(t->ViewCursor, buffer.data()); }, kGuardCode));
  // One transaction for all the keys.
  bool locked = ok && GuardDb([&] { return DbeAcqTableLock(t->ViewCursor); }, kGuardCode) == 0;
  bool complete = false;
  if (ok) {
    trw::TDbWaitWindow wait(int32_t(GetRecordCount(t)), 11032, 0x8001);
    int32_t visited = 0;
    bool stopped = false;
    int32_t result = ForEachRecord(t, [&](TDbRecord* record) {
      if (filter->Matches(record, record->Position)) {
        if (!PutCursorIntField(t->ViewCursor, 1, buffer.data(), record->Id) ||
            !CheckTableResult(t, GuardDb([&] { return DbeAppendRecord(t->ViewCursor, buffer.data()); }, kGuardCode)))
          return stopped = true;
      }
      if (!wait.Step(++visited)) stopped = true;
      return stopped;
    });
    complete = result == -1 && !stopped;
  }
  if (locked) complete = CheckTableResult(t, DbeRelTableLock(t->ViewCursor)) && complete;
  if (!complete) DropView(t);
  return complete;
}

// A view over the cursor, limited by the descendant's access filter.
TCursorView* NewAccessView(TFilterTable* t, bool exact, DbeCursor*& cursor) {
  auto* view = NewObj<TCursorView>(t->Db, exact, cursor);
  if (!view) return nullptr;
  DbeFilter* access = nullptr;
  t->GetAccessFilter(cursor, access);
  if (access) view->AttachFilter(access);
  return view;
}

bool MakeView(TFilterTable* t) {
  t->View = NewAccessView(t, t->ViewExact, t->ViewCursor);
  if (!t->View) return false;
  t->ViewKeyField = t->KeyFieldName[0] ? FieldNumberInDescs(t->View->FieldDescs, t->KeyFieldName) : 0;
  return true;
}

// A clone of the view cursor that finds one key at a time through an engine
// filter; the index on the key field (the view's table is a result table of
// ours) makes that a key search.
bool OpenViewKeyCursor(TFilterTable* t) {
  if (t->ViewKeyCursor) return true;
  DbeIndexDesc index;
  BuildIndexDesc(dkParadox, index, "VIEWKEY", false, false, nullptr, t->ViewKeyField);
  uint16_t code = GuardDb([&] { return DbeAddIndex(t->ViewCursor, index); }, kGuardCode);
  if (code != 0 && code != kDbeErrTableExists) return false;
  return GuardDb([&] { return DbeCloneCursor(t->ViewCursor, true, false, &t->ViewKeyCursor); }, kGuardCode) == 0;
}

// The row number of the view table's row with that key; -1 when absent.
int32_t RowOfViewKey(TFilterTable* t, int32_t key) {
  DbeCursor* c = t->ViewKeyCursor;
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(c, buffer)) return -1;
  DbeInitRecord(c, buffer.data());
  if (!PutCursorIntField(c, t->ViewKeyField, buffer.data(), key)) return -1;
  const DbeFieldDesc& desc = t->View->FieldDescs[t->ViewKeyField - 1];
  DbeFilterCond cond;
  cond.field = t->ViewKeyField;
  cond.op = DbeCompare::Eq;
  cond.value.assign(buffer.begin() + desc.offset + 1, buffer.begin() + desc.offset + 1 + desc.length);
  DbeFilterExpr expr;
  expr.anyOf.push_back({cond});
  DbeFilter* filter = nullptr;
  if (!t->View->Check(GuardDb([&] { return DbeAddFilter(c, expr, 0, &filter); }, kGuardCode))) return -1;
  DbeRecProps props;
  uint16_t code = GuardDb([&] { return DbeActivateFilter(c, filter); }, kGuardCode);
  if (code == 0) code = GuardDb([&] { return DbeGetNextRecord(c, false, nullptr, &props); }, kGuardCode);
  GuardDb([&] { return DbeDropFilter(c, filter); }, kGuardCode);
  return t->View->Check(code) ? props.physNo : -1;
}

// The 0-based place of the record with that key in the view; -1 when absent.
int32_t FindViewKey(TFilterTable* t, int32_t key) {
  if (!t->View || !t->ViewKeyField) return -1;
  if (!OpenViewKeyCursor(t)) {
    // No index to be had: one walk through the view (one read a record), comparing keys.
    for (int32_t n = 0, count = t->View->Count(); n < count; ++n)
      if (ViewKeyAt(t, n) == key) return n;
    return -1;
  }
  int32_t row = RowOfViewKey(t, key);
  return row < 0 ? -1 : t->View->PositionOfRow(row);
}

}  // namespace

//--- TFilterTable

TFilterTable::TFilterTable(DbeDatabase* db, const unsigned char* tableName, uint16_t flags)
    : TDbTable(db, tableName, flags) {
  // Made before the base opens the table: opening may already retry deletions.
  PendingDeletions = new trw::TStrNodeList;
  ExitHolder = new trw::TResultTablesHolder(this);
  ExitCleanupAdd(ExitHolder);
}

TFilterTable::~TFilterTable() {
  TFilterTable::Close();
  RetryPendingDeletions(this);
  delete PendingDeletions;
  PendingDeletions = nullptr;
  // Result tables the engine still holds stay on the list for the end of the run.
  ExitHolder->Table = nullptr;
  if (ExitHolder->Names.empty()) ExitCleanupRemove(ExitHolder);
  ReleaseShared(ExitHolder);
}

bool TFilterTable::Open(bool quiet) {
  DropView(this);
  if (!TDbTable::Open(quiet)) return false;
  if (PrepareFilter(this)) return true;
  Close();
  return false;
}

bool TFilterTable::Close() {
  FilterOn = false;
  DropView(this);
  if (FilterStatement) GuardDb([&] { return DbeSqlFree(FilterStatement); }, kGuardCode);
  FilterStatement = nullptr;
  return TDbTable::Close();
}

int32_t TFilterTable::FindPosition(int32_t key) { return FilterOn ? -1 : TDbTable::FindPosition(key); }

void TFilterTable::Refresh() {
  InvalidateView(this);
  TDbTable::Refresh();
}

//--- Bulk changes

void BeginFilterUpdate(TFilterTable* t) { ++t->UpdateNesting; }

bool EndFilterUpdate(TFilterTable* t) {
  if (t->UpdateNesting > 0) --t->UpdateNesting;
  if (t->UpdateNesting > 0 || !t->Postponed) return true;
  t->Postponed = false;
  return Refilter(t);
}

void EndFilterUpdateNoRefilter(TFilterTable* t) {
  if (t->UpdateNesting > 0) --t->UpdateNesting;
  if (t->UpdateNesting == 0) t->Postponed = false;
}

//--- Filtering

bool PrepareFilter(TFilterTable* t) {
  std::string text;
  bool slow = false;
  t->FilterOn = t->BuildFilterQuery(text, slow);
  if (t->FilterOn && slow) ShowWarningBox(nullptr, UiText(11036));
  if (t->FilterStatement) GuardDb([&] { return DbeSqlFree(t->FilterStatement); }, kGuardCode);
  t->FilterStatement = nullptr;
  if (t->FilterOn && !slow) CheckTableResult(t, PrepareSql(t, text.c_str(), 2, t->FilterStatement));
  return Refilter(t);
}

bool Refilter(TFilterTable* t) {
  if (t->UpdateNesting > 0) {
    t->Postponed = true;
    return true;
  }
  return ApplyFilter(t);
}

bool ApplyFilter(TFilterTable* t) {
  DropView(t);
  if (t->UpdateNesting > 0) return true;
  bool fromSql = false;
  bool filtered = false;
  if (t->FilterOn && t->FilterStatement) {
    uint16_t code;
    {
      trw::TDbWaitWindow wait(1, 11032, 0x3001);
      code = GuardDb([&] { return DbeSqlExec(t->FilterStatement, &t->ViewCursor); }, kGuardCode);
    }
    if (code == 0) {
      fromSql = filtered = true;
    } else {
      t->ViewCursor = nullptr;
      if (code == kDbeErrSqlCannot || code == kDbErrQueryUnsupported) {
        // Said once: until the filter changes it runs record by record.
        ShowWarningBox(nullptr, UiText(11036));
        GuardDb([&] { return DbeSqlFree(t->FilterStatement); }, kGuardCode);
        t->FilterStatement = nullptr;
      } else {
        CheckTableResult(t, code);
        t->FilterOn = false;
      }
    }
  }
  if (t->FilterOn && !fromSql) {
    filtered = SlowFilter(t, t->GetFilterObject());
    if (filtered) t->ViewExact = true;
  }
  // A result that cannot be kept leaves the filter off, as any failed filter.
  if (fromSql && !SaveFilterResult(t)) filtered = false;
  if (filtered && MakeView(t)) return true;
  DropView(t);
  t->FilterOn = false;
  if (!t->Cursors[0] ||
      !CheckTableResult(t, GuardDb([&] { return DbeCloneCursor(t->Cursors[0], true, false, &t->ViewCursor); },
                                   kGuardCode)))
    return false;
  if (MakeView(t)) return true;
  DropView(t);
  return false;
}

void DropView(TFilterTable* t) {
  FreeObjNil(t->SecondView);
  CloseCursor(t->SecondCursor);
  CloseCursor(t->ViewKeyCursor);
  FreeObjNil(t->View);
  CloseCursor(t->ViewCursor);
  DropTempResult(t);
  t->ViewKeyField = 0;
  t->ViewExact = false;
}

//--- The view

bool IsFilterActive(TFilterTable* t) { return t->FilterOn && t->View; }
int32_t GetViewCount(TFilterTable* t) { return t->View ? t->View->Count() : 0; }

void InvalidateView(TFilterTable* t) {
  if (t->View) t->View->Invalidate();
  if (t->SecondView) t->SecondView->Invalidate();
  if (t->FilterOn) Refilter(t);
}

int32_t ViewKeyAt(TFilterTable* t, int32_t n) {
  if (!t->View || !t->ViewKeyField || !t->View->ReadAt(n, t->View->Buffer.data())) return -1;
  int32_t value = 0;
  return t->GetCursorFieldValue(t->ViewCursor, t->ViewKeyField, value, t->View->Buffer.data()) ? value : -1;
}

TDbRecord* GetRecordAt(TFilterTable* t, int32_t n, uint16_t readMode) {
  int32_t position = 0;
  return ReadRecordAt(t, n, position, readMode);
}

TDbRecord* ReadRecordAt(TFilterTable* t, int32_t n, int32_t& position, uint16_t readMode) {
  TDbRecord* record = nullptr;
  if (n >= 0 && n < GetViewCount(t)) {
    if (!t->FilterOn && t->ViewKeyField) {
      // The view is the table itself (a clone of the main cursor): its record n
      // is the record, read once rather than read for its key and found again.
      if (t->View->ReadAt(n, t->View->Buffer.data())) {
        record = BuildRecordFromBuffer(t, t->ViewCursor, t->View->Buffer.data(), readMode, t->View->RecordSize);
        // Without an access filter the view's places are the table's.
        if (record && !t->View->EngineFilter) record->Position = n;
      }
    } else {
      int32_t key = ViewKeyAt(t, n);
      record = key != -1 ? t->FindByKey(key, readMode) : ReadViewRecord(t, n, readMode);
    }
  }
  position = record ? record->Position : int32_t(GetRecordCount(t));
  return record;
}

TDbRecord* ReadViewRecord(TFilterTable* t, int32_t n, uint16_t readMode) {
  DbeCursor* main = t->Cursors[0];
  if (!main || n < 0 || !CheckTableResult(t, GuardDb([&] { return DbeSetToBegin(main); }, kGuardCode)))
    return nullptr;
  uint16_t code = GuardDb([&] { return DbeGetRelativeRecord(main, n + 1, false, nullptr, nullptr); }, kGuardCode);
  if (code == kDbeErrEof || !CheckTableResult(t, code)) return nullptr;
  return ReadCursorRecord(t, main, 1, readMode, 0);
}

// Record n of the whole table is the main cursor's record n, so its place is
// found by key rather than by reading every position.
int32_t IndexOfRecord(TFilterTable* t, TDbRecord* record) {
  if (!record || record->Id < 0) return int32_t(GetRecordCount(t));
  if (record->Position >= 0) return record->Position;
  return t->TDbTable::FindPosition(record->Id);
}

int32_t IndexOfViewRecord(TFilterTable* t, TDbRecord* record) {
  if (!t->FilterOn) return IndexOfRecord(t, record);
  int32_t count = GetViewCount(t);
  if (!record || record->Id < 0) return count;
  int32_t found;
  if (t->ViewKeyField) {
    found = FindViewKey(t, record->Id);
  } else {
    // Without keys record n of the view is the main cursor's record n.
    found = t->TDbTable::FindPosition(record->Id);
    if (found >= count) found = -1;
  }
  return found < 0 ? count : found;
}

bool DeleteViewRecords(TFilterTable* t) {
  if (!IsFilterActive(t)) return t->Clear();
  // The records first, from the last to the first: each deletion would refilter.
  std::vector<TDbRecord*> records;
  for (int32_t n = GetViewCount(t) - 1; n >= 0; --n)
    if (TDbRecord* record = GetRecordAt(t, n, 0)) records.push_back(record);
  bool all = true;
  BeginFilterUpdate(t);
  for (TDbRecord* record : records) {
    if (!t->Delete(record, false)) all = false;
    delete record;
  }
  EndFilterUpdateNoRefilter(t);
  InvalidateView(t);
  return all;
}

bool SaveViewRecord(TFilterTable* t, TDbRecord* record, void*) { return SaveRecord(t, record); }

void FilterResultName(TFilterTable* t, std::string& out) {
  out = t->ResultTableName.empty() ? std::string() : "\"" + t->ResultTableName + "\"";
}

//--- The second query

bool OpenSecondQuery(TFilterTable* t, const char* sql) {
  FreeObjNil(t->SecondView);
  CloseCursor(t->SecondCursor);
  bool ok;
  {
    trw::TDbWaitWindow wait(1, 11021, 0x2000);
    ok = OpenSqlCursor(t, sql, t->SecondCursor);
  }
  if (!ok) return false;
  t->SecondView = NewAccessView(t, true, t->SecondCursor);
  if (!t->SecondView) CloseCursor(t->SecondCursor);
  return t->SecondView != nullptr;
}

int32_t SecondViewCount(TFilterTable* t) { return t->SecondView ? t->SecondView->Count() : 0; }

bool SecondViewIntField(TFilterTable* t, int32_t n, const char* name, int32_t& value) {
  value = 0;
  return t->SecondView && t->SecondView->ReadIntByName(n, name, value);
}

//--- Choosing a database folder

bool SelectDbFolder(HWND owner, uint32_t& flags, PStr& folder) {
  TFolderChoice choice;
  choice.create = (flags & 1) != 0;
  choice.folder = std::string(folder.View());
  choice.readOnly = (flags & 2) != 0;
  TModalRequest request;
  request.kind = TModalKind::FolderDialog;
  request.owner = owner;
  request.caption = UiText(choice.create ? 11019 : 11009);
  request.dialog = &choice;
  int answer = RunModal(request, [&]() -> int {
    using TSelect = BOOL(TRW8EVP_CALL*)(HWND, int, const char*, int, BOOL*, char*);
    auto select = reinterpret_cast<TSelect>(reinterpret_cast<void*>(GetEnvProc("envDBDirSelect")));
    if (!select) return IDCANCEL;
    BOOL readOnly = choice.readOnly;
    // The folder given is the one the chooser offers first.
    char result[kEnvTextSize] = {};
    CopyPStrToCStr(result, sizeof result - 1, folder);
    FPModeOutside();
    BOOL chosen = select(owner, choice.create ? 1 : 0, request.caption.c_str(), 0, &readOnly, result);
    FPModeRestore();
    if (!chosen) return IDCANCEL;
    choice.folder = result;
    choice.readOnly = readOnly != 0;
    return IDOK;
  });
  if (answer != IDOK) return false;
  folder = PStr(choice.folder);
  flags = choice.readOnly ? (flags | 2) : (flags & ~2u);
  return true;
}
