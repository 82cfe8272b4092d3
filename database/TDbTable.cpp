// Table objects: opening (with creation, upgrade and index repair), closing,
// modes, the SQL gate and the writes of records.
#include "database/TDbTable.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbErrors.h"
#include "database/DbTrace.h"
#include "database/TReadFields.h"
#include "database/TEventNetTable.h"

using trw::GuardDb;
using trw::UiText;

namespace {

// The change journal and the servers, unless a test puts others in their place.
TTableServices gServices = NetTableServices();

// Handed to GuardDb as the answer for an engine call that was cut short. The two record writers
// near the end hand it 0xFFFE instead, a code they recognise and leave on without a second
// message.
constexpr uint16_t kGuardCode = kDbErrException;

std::string Text(const PStr& p) { return std::string(p.View()); }

std::string FillName(uint16_t pattern, const PStr& name) {
  PStr out;
  FormatPStr1(PStr(UiText(pattern)), name, out);
  return Text(out);
}

// The statement as the user sees it after a failure (a box holds 255 characters).
void ShowFailedStatement(const std::string& sql) { ShowInfoBox(nullptr, sql.substr(0, 255)); }

bool BuildTableDescs(TDbTable* table, TFieldDescSet& set) { return BuildFieldDescs(table->FieldDefs(), set); }

// Same count, and in order the same name, type and acceptable width.
bool StructureMatches(TDbTable* table) {
  // The chain belongs to this function, so a mismatch only clears the flag instead of returning:
  // the loop still shows each descriptor to InspectField, and the chain is freed in one place.
  TFieldDef* chain = table->FieldDefs();
  bool same = true;
  const TFieldDef* def = chain;
  for (const DbeFieldDesc& desc : table->FieldDescs) {
    // A chain shorter than the table runs out here, with def null; a longer one is caught after
    // the loop, where def is still set.
    if (!def || !FieldDefMatches(*def, desc)) same = false;
    if (!table->InspectField(desc)) same = false;
    if (def) def = def->next;
  }
  if (def) same = false;
  FreeFieldDefs(chain);
  return same;
}

}  // namespace

// Replaces the whole set at once. A service may be left empty: the code here tests each one before
// calling it, and an empty identifier service makes writes that need it fail rather than crash.
void SetTableServices(const TTableServices& services) { gServices = services; }
const TTableServices& GetTableServices() { return gServices; }

// The name is cut to the size of its buffer, with one byte kept for the terminator. The value is a
// finished SQL literal, pasted into statements as it stands.
TFieldValueItem::TFieldValueItem(const char* fieldName, std::string text) : value(std::move(text)) {
  CStrLCopy(name, fieldName, sizeof name - 1);
}

//--- TDbTable

TDbTable::TDbTable(DbeDatabase* db, const unsigned char* tableName, uint16_t flags) : Db(db) {
  // The first byte of the name is its length, so length + 1 bytes are copied: a name of 6
  // characters takes 7 bytes.
  if (tableName) memcpy(TableName.b, tableName, tableName[0] + 1u);
  Flags = flags;
  if (Flags & tfDbase) Flags |= tfOem866;
}

// Closing here withdraws the change callback that OpenSteps registers; it holds a bare pointer to
// this object and must not outlive it.
TDbTable::~TDbTable() { TDbTable::Close(); }

// True does not mean that the table is open: the result of Open is dropped, and a null main cursor
// is what tells a failure.
bool TDbTable::InitFields() {
  if (!(Flags & tfNoOpen)) Open((Flags & tfQuietCreate) != 0);
  return true;
}

// Only the flag changes. Cursors already open keep their mode until the next Open, which reads the
// flag again.
void TDbTable::SetOwner(DbeDatabase* db, bool readOnly) {
  Db = db;
  if (readOnly) Flags |= tfReadOnly; else Flags &= ~tfReadOnly;
}

static bool OpenSteps(TDbTable* t, bool quiet);

// An exception from the steps ends here as a reported failure. A false answer may leave some
// cursors open; the next Open closes them before it starts.
bool TDbTable::Open(bool quiet) {
  try {
    return OpenSteps(this, quiet);
  } catch (...) {
    ReportDbException();
    return false;
  }
}

// A small state machine. Open goes to Finish, or by way of Create and Build when the table or its
// indexes are missing; Build goes to Finish; Finish may go back to Build once. A successful end is
// the break at the bottom of Finish, and each failure returns false from where it happens.
static bool OpenSteps(TDbTable* t, bool quiet) {
  if (t->Cursors[0] || t->Cursors[1] || t->Cursors[2]) t->Close();
  t->RecodeWarning = true;
  t->KeyFieldNumber = 0;

  if (t->Flags & tfDbase) {
    t->DriverKind = dkDbase;
  } else {
    std::string driver;
    // Without the dBase flag the default driver of the database decides, and a property that
    // cannot be read counts as Paradox.
    t->DriverKind = DbeGetProp(t->Db, kDbPropDefaultDriver, &driver) == 0 && CStrICompare(driver.c_str(), "DBASE") == 0
                        ? dkDbase
                        : dkParadox;
  }

  TFieldDescSet defs;
  if (!BuildTableDescs(t, defs)) return false;
  CStrLCopy(t->KeyFieldName, defs.keyFieldName.c_str(), 31);
  t->AutoIncMark = defs.autoInc;
  t->BlobField = defs.blobField;

  static const char* const kDbaseTags[3] = {"MAININD", "LINKIND", "USER1IND"};
  // Bit i stands for index i: a table with indexes 0 and 2 gives 1 + 4 = 5. The slot numbers are
  // the same for IndexNames, Cursors and the masks below.
  uint16_t defined = 0;
  for (int i = 0; i < 3; ++i) {
    t->IndexNames[i].clear();
    uint16_t field = 0;
    bool unique = false;
    std::string expression;
    if (!t->IndexDefs(i, field, unique, 220, expression)) continue;
    defined |= 1 << i;
    if (t->DriverKind == dkDbase)
      t->IndexNames[i] = kDbaseTags[i];
    else if (i == 0)
      t->IndexNames[i] = Text(t->TableName) + ".PX";
    else if (field >= 1 && field <= defs.descs.size())
      t->IndexNames[i] = defs.descs[field - 1].name;
  }
  PStr mainIndex(t->IndexNames[0]);
  bool readOnly = (t->Flags & tfReadOnly) != 0;
  // The main cursor may write only in cursor mode on a table that is not read-only. In the other
  // modes rows are changed by SQL, and the cursor just reads them.
  bool readOnlyMain = readOnly || !(t->Flags & tfCursorMode);

  enum class Step { Open, Create, Build, Finish } step = (t->Flags & tfRecreate) ? Step::Create : Step::Open;
  // The indexes that the Build step has to make: all the defined ones at first, and after Finish
  // only those found missing or rejected.
  uint16_t mask = defined;
  bool rebuilt = false;
  for (;;) {
    if (step == Step::Open) {
      uint16_t code = OpenTableCursor(t->DriverKind, t->Db, t->TableName, t->Cursors[0], readOnlyMain, false,
                                      mainIndex);
      if (code == kDbeErrNoSuchIndex && t->DriverKind == dkDbase && !readOnly) {
        // A .DBF keeps no index file of ours: its indexes are made again at each open.
        mask = defined;
        step = Step::Build;
        continue;
      }
      if (code == kDbeErrNoSuchIndex || code == kDbeErrIndexOutOfDate) {
        // The order of the tests matters: on a read-only database the question is not shown and
        // the open simply fails.
        if (readOnly || !AskDbQuestion(FillName(11031, t->TableName), kMbConfirm)) return false;
        if (!DeleteTableFiles(t->DriverKind, t->Db, t->TableName)) return false;
        mask = defined;
        step = Step::Build;
        continue;
      }
      // A quiet open goes straight to creation when the table is missing; otherwise the error is
      // shown first, by the branch below.
      if ((code == kDbeErrFileNotFound || code == kDbeErrNoSuchTable) && quiet) {
        step = Step::Create;
        continue;
      }
      // An error that still left a cursor is only reported, and the open goes on with that cursor.
      if (code != 0) {
        CheckTableResult(t, code);
        if (!t->Cursors[0]) {
          if (readOnly) return false;  // a read-only database never gets tables
          step = Step::Create;
          continue;
        }
      }
      if (!readOnly && t->DriverKind == dkParadox) {
        // An answer of 1 sends the loop through Open again to take up the changed table, 2 or more
        // gives up, and 0 goes on to the level test.
        int upgrade = UpgradeTableStructure(t, t->Cursors[0], defs.descs);
        if (upgrade == 1) continue;
        if (upgrade >= 2) return false;
        // A table below level 7 is copied with the defined fields and opened again, so a writable
        // Paradox table gets past this point only once its level reads 7 or higher.
        if (GetTableLevel(t->Cursors[0]) < 7) {
          if (!CopyTableData(t->DriverKind, t->Db, t->Cursors[0], defs.descs, t->TableName)) return false;
          continue;
        }
      }
      if (!LoadCursorFieldDescs(t->Cursors[0], t->FieldDescs)) return false;
      // A differing structure does not stop the open. It is only remembered, for callers that ask
      // IsStructureOk.
      if (!StructureMatches(t)) t->StructureOk = false;
      step = Step::Finish;
      continue;
    }
    if (step == Step::Create) {
      // Kept in a local because the flag is cleared a few lines down, before the message still
      // needs to know it.
      bool recreate = (t->Flags & tfRecreate) != 0;
      if (!CreateTableSql(t->DriverKind, t->Db, t->TableName, recreate, defs.descs)) return false;
      // Created once: a later reopen must not wipe the table again.
      t->Flags &= ~tfRecreate;
      // A quiet open alone does not silence this: a missing table made by a quiet Open is still
      // announced, unless the table was to be recreated or has one of the two quiet marks.
      if (!(t->QuietMark || (quiet && recreate) || (t->Flags & tfQuietCreate)))
        ShowInfoBox(nullptr, UiText(11013) + " " + Text(t->TableName));
      // A new table has no indexes yet, so all the defined ones are made.
      mask = defined;
      step = Step::Build;
      continue;
    }
    if (step == Step::Build) {
      DbeCursor* c = nullptr;
      if (mask) {
        // Indexes are added through a separate writable cursor opened without an index, as the
        // main index may be the very one that is missing.
        uint16_t code = OpenTableCursor(t->DriverKind, t->Db, t->TableName, c, false, true, nullptr);
        if (!CheckTableResult(t, code)) return false;
        for (int i = 0; i < 3; ++i) {
          if (!(mask & (1 << i))) continue;
          if (!AddTableIndex(t, c, i)) {
            CloseCursor(c);
            return false;
          }
        }
        // A .DBF's indexes live while one of its cursors is open: closed after the main one opens.
        if (t->DriverKind != dkDbase) CloseCursor(c);
      }
      uint16_t code = OpenTableCursor(t->DriverKind, t->Db, t->TableName, t->Cursors[0], readOnlyMain, false,
                                      mainIndex);
      CloseCursor(c);
      // A failure is only reported here; the null main cursor is then what makes Finish give up.
      CheckTableResult(t, code);
      step = Step::Finish;
      if (t->Cursors[0] && !LoadCursorFieldDescs(t->Cursors[0], t->FieldDescs)) return false;
      continue;
    }
    // Finish
    if (!t->Cursors[0]) {
      ShowErrorBox(nullptr, UiText(11001) + " " + Text(t->TableName));
      return false;
    }
    // Each named index gets a cursor of its own: slot 0 uses the main cursor, slots 1 and 2 a
    // clone of it. The mask starts again from zero and collects the indexes to be made.
    mask = 0;
    for (int i = 0; i < 3; ++i) {
      if (t->IndexNames[i].empty()) continue;
      if (i > 0 && !CheckTableResult(t, DbeCloneCursor(t->Cursors[0], readOnlyMain, false, &t->Cursors[i])))
        return false;
      const char* name = t->IndexNames[i].c_str();
      uint16_t number = t->DriverKind == dkParadox ? static_cast<uint16_t>(i) : 0xFFFF;
      uint16_t code = DbeSwitchToIndex(t->Cursors[i], name, number, false);
      // The engine's answer that the index is the primary one counts as success, here and after
      // the regeneration below.
      if (code == kDbeErrPrimaryIndex) code = 0;
      if (code == kDbeErrNoSuchIndex) {
        mask |= 1 << i;
        continue;
      }
      // An outdated index is regenerated in place and selected a second time, which needs no trip
      // back to Build.
      if (code == kDbeErrIndexOutOfDate) {
        if (!CheckTableResult(t, DbeRegenIndex(t->Cursors[i], name, number))) return false;
        code = DbeSwitchToIndex(t->Cursors[i], name, number, false);
        if (code == kDbeErrPrimaryIndex) code = 0;
      }
      if (!CheckTableResult(t, code)) return false;
      // The index works but differs from its definition. It is rebuilt only if the user agrees;
      // after a refusal its bit stays clear and it is used as it is.
      if (!readOnly && !CheckTableIndex(t, i) && AskDbQuestion(FillName(11022, t->TableName), kMbConfirm))
        mask |= 1 << i;
    }
    // One rebuild per open: an index that still differs afterwards is used as it is.
    if (mask && !readOnly && !rebuilt) {
      rebuilt = true;
      // All cursors must go before the rebuild. Close also empties FieldDescs, which Build loads
      // again once the main cursor is back.
      t->Close();
      step = Step::Build;
      continue;
    }
    break;
  }
  // Must come after FieldDescs is loaded, since the number is looked up there. Zero stands for no
  // key field, and code further on tests for it.
  t->KeyFieldNumber = t->KeyFieldName[0] ? FieldNumber(t, t->KeyFieldName) : 0;
  if (t->DriverKind == dkParadox)
    DbeRegisterTableChanged(t->Cursors[0], [t](DbeCursor*) { t->MarkChanged(); });
  return true;
}

// Order matters. The bulk works on the main cursor and ends first, the callback is withdrawn while
// that cursor still exists, and the cursors are closed from the last to the first so that the
// clones go before the one they were cloned from. A second call finds nothing left to do.
bool TDbTable::Close() {
  if (Bulk) {
    DbeEndBulk(Bulk);
    Bulk = nullptr;
    BulkBuffer.clear();
  }
  if (DriverKind == dkParadox && Cursors[0]) DbeRegisterTableChanged(Cursors[0], nullptr);
  FieldDescs.clear();
  ReadSpare.clear();
  ReadSize = 0;
  for (int i = 2; i >= 0; --i) CloseCursor(Cursors[i]);
  KeyFieldNumber = 0;
  return true;
}

//--- Writes

int TDbTable::Insert(TDbRecord* record) { return record ? InsertRecord(record) : 1; }

namespace {

// Field values of a record as name/literal items.
bool CollectValues(TDbTable* table, TDbRecord* record, TItemList& values) {
  TRecordContext context;
  context.values = &values;
  return record->PutFields(table, context);
}

// Walks the list in the same order as JoinValues, which is what pairs each column with its value:
// items A=1 and B=2 give "A,B" here and "1,2" there.
std::string JoinNames(TItemList& values) {
  std::string out;
  for (int32_t i = 0; i < values.Count; ++i) {
    if (i) out += ",";
    out += static_cast<TFieldValueItem*>(values.At(i))->name;
  }
  return out;
}

std::string JoinValues(TItemList& values) {
  std::string out;
  for (int32_t i = 0; i < values.Count; ++i) {
    if (i) out += ",";
    out += static_cast<TFieldValueItem*>(values.At(i))->value;
  }
  return out;
}

}  // namespace

// Two routes. In cursor mode the record is written through the main cursor, with an identifier
// from the caller or a counter if own identifiers are on. Otherwise an identifier is fetched
// first, from the server or the change journal, and an INSERT statement goes through ExecTableSql.
int TDbTable::InsertRecord(TDbRecord* record) {
  if (IsReadInPart(this, record)) return 1;
  if (Flags & tfCursorMode) {
    if (OwnIdMode) {
      // With caller identifiers the record must bring a usable one. Otherwise the counter is
      // raised before use, so after 41 the record gets 42; a shared counter lets several tables
      // number their records in one sequence.
      if (CallerIds) {
        if (record->Id == kNoRecordId || record->Id == kNoIdAvailable) return 1;
      } else {
        record->Id = SharedOwnCounter ? ++*SharedOwnCounter : ++OwnCounter;
      }
      // Set before the write, so a failed insert leaves a gap in the numbers rather than giving
      // the same one twice.
      LastId = record->Id;
    }
    int result = WriteRecordThroughCursor(this, record, true);
    // The finer results are folded: 3, a lock the user stopped waiting for, becomes 1.
    return result == 0 ? 0 : result == 2 ? 2 : 1;
  }
  // Stays at this value when the service is not set, so a missing service and a refused identifier
  // end in the same message.
  int32_t id = kNoIdAvailable;
  if (Flags & tfServerMode) {
    if (gServices.ServerGetAutoInc) id = gServices.ServerGetAutoInc(TableName, 1);
  } else if (gServices.PostEventAndWait) {
    id = gServices.PostEventAndWait(TableName, true);
  }
  LastId = id;
  if (id == kNoIdAvailable) {
    ShowInfoBox(nullptr, "Невозможно выполнить действие"_ru);
    return 1;
  }
  TItemList values(5, 5);
  if (!CollectValues(this, record, values)) return 1;
  TRecordContext context;
  context.values = &values;
  // Only a Paradox table whose key is not counted by the engine gets the key added to the list
  // here. A zero answer means that no key could be given.
  if (DriverKind == dkParadox && !AutoIncMark && KeyFieldName[0]) {
    int32_t key = PutKeyValue(this, context, id);
    if (key == 0) {
      ShowInfoBox(nullptr, "Невозможно выполнить действие"_ru);
      return 1;
    }
    LastId = key;  // the key stored, also when the journal gave none
  }
  std::string name;
  if (!GetTableName(this, name)) return 1;
  std::string sql = "INSERT INTO " + name + " (" + JoinNames(values) + ") VALUES (" + JoinValues(values) + ")";
  // The identifier already fetched goes along, so that the gate does not ask for a second one for
  // the same change.
  if (!ExecTableSql(this, sql.c_str(), id)) {
    ShowFailedStatement(sql);
    return 1;
  }
  // The row was stored by SQL, behind the back of the open cursors; they are made to read again
  // before the table refreshes.
  RereadCursors(this);
  Refresh();
  return 0;
}

// In cursor mode the row is first located, because the engine modifies the row the cursor stands
// on. Otherwise an UPDATE by key value is run, which needs a key field, an identifier that is not
// negative and the record's lock still held.
bool TDbTable::Update(TDbRecord* record) {
  if (!record || IsReadInPart(this, record)) return false;
  if (Flags & tfCursorMode) {
    if (!LocateRecord(this, record)) return false;
    if (WriteRecordThroughCursor(this, record, false) != 0) return false;
    record->EditLock = false;
    return true;
  }
  if (!KeyFieldName[0] || record->Id < 0 || !ServerLockKept(this, record)) return false;
  TItemList values(5, 5);
  if (!CollectValues(this, record, values)) return false;
  std::string name;
  if (!GetTableName(this, name)) return false;
  std::string sql = "UPDATE " + name + " SET ";
  // Names and literals alternate: items A=1 and B=2 for record 7 end as SET A=1, B=2 WHERE key=7,
  // with the real key field name in place of key.
  for (int32_t i = 0; i < values.Count; ++i) {
    auto* item = static_cast<TFieldValueItem*>(values.At(i));
    if (i) sql += ",";
    sql += std::string(" ") + item->name + "=" + item->value;
  }
  sql += " WHERE " + std::string(KeyFieldName) + "=" + std::to_string(record->Id);
  if (!ExecTableSql(this, sql.c_str(), kNoRecordId)) {
    ShowFailedStatement(sql);
    return false;
  }
  RereadCursors(this);
  Refresh();
  return true;
}

// Runs as SQL in cursor mode too. With refresh off the caller has to call Refresh itself, which
// pays when many records go in a row.
bool TDbTable::Delete(TDbRecord* record, bool refresh) {
  if (!record || record->Id < 0 || !KeyFieldName[0] || !ServerLockKept(this, record)) return false;
  std::string name;
  if (!GetTableName(this, name)) return false;
  std::string sql = "DELETE FROM " + name + " WHERE " + KeyFieldName + "=" + std::to_string(record->Id);
  if (!ExecTableSql(this, sql.c_str(), kNoRecordId)) return false;
  RereadCursors(this);
  if (refresh) Refresh();
  return true;
}

bool TDbTable::Clear() { return ClearTable(true); }
bool TDbTable::ClearNoAsk() { return ClearTable(false); }

// The question comes only when asked for and when there are rows to lose. A local table is then
// locked and closed for the deletion; a table in server mode stays open, as the statement is sent
// away.
bool TDbTable::ClearTable(bool ask) {
  if (ask && GetRecordCount(this) > 0 && !AskDbQuestion(FillName(11034, TableName), kMbConfirm | kMbDefButton2))
    return false;
  bool server = (Flags & tfServerMode) != 0;
  if (!server && !CloseForExclusiveUse(this)) return false;
  std::string name;
  bool ok = GetTableName(this, name);
  std::string sql = "DELETE FROM " + name;
  ok = ok && ExecTableSql(this, sql.c_str(), kNoRecordId);
  if (!ok) ShowErrorBox(nullptr, UiText(11000));
  // Runs after a failed deletion as well: the table was closed and locked above, and this both
  // opens it and gives up the lock.
  if (!server) ReopenShared(this);
  return ok;
}

//--- The SQL gate

bool ExecTableSql(TDbTable* table, const char* sql, int32_t id) {
  TraceSql(sql);
  if ((table->Flags & tfServerMode) && table->LocalWrites) return CheckTableResult(table, ExecSqlOnEngine(table, sql));
  if (table->Flags & tfServerMode) {
    if (id == kNoRecordId) id = gServices.ServerGetAutoInc ? gServices.ServerGetAutoInc(table->TableName, 1)
                                                          : kNoIdAvailable;
    if (id == kNoIdAvailable || !gServices.ServerExecSql) return false;
    int32_t code = gServices.ServerExecSql(table->TableName, id, sql);
    if (code == 0) return true;
    // A code the engine cannot have given is not told as one it can.
    if (code > 0 && code <= 0xFFFF) CheckDbResult(static_cast<uint16_t>(code));
    else if (code == -1) ShowInfoBox(nullptr, "Ошибка сервера"_ru);
    else ShowInfoBox(nullptr, "Ошибка сервера"_ru + std::string(" #") + std::to_string(code));
    return false;
  }
  if (id == kNoRecordId) id = gServices.PostEventAndWait ? gServices.PostEventAndWait(table->TableName, true)
                                                        : kNoIdAvailable;
  if (id == kNoIdAvailable) return false;
  uint16_t code = ExecSqlOnEngine(table, sql);
  // The journal is told the result of a failed statement too, as the event was posted before the
  // statement ran. A journal that is not set counts as noted.
  bool noted = !gServices.SetEventResult || gServices.SetEventResult(table->TableName, id, code);
  bool ok = CheckTableResult(table, code);
  // The change is stored: answering failure would make the caller repeat it.
  if (ok && !noted)
    ShowWarningBox(nullptr, "Изменение сохранено, но не отмечено в журнале изменений. "
                            "Другие рабочие места могут не увидеть его до обновления."_ru);
  return ok;
}

bool ExecSqlText(TDbTable* table, const char* sql) { return ExecTableSql(table, sql, kNoRecordId); }

// Adds the table's own hook to the general check, so a table object can react to an error code.
bool CheckTableResult(TDbTable* table, uint16_t code) {
  if (CheckDbResult(code)) return true;
  table->OnDbError(code);
  return false;
}

bool RereadCursors(TDbTable* table) {
  bool all = true;
  // One failing cursor does not stop the others from being read again; the answer is true only if
  // all of them were.
  for (DbeCursor* c : table->Cursors)
    if (c && !CheckTableResult(table, GuardDb([&] { return DbeForceReread(c); }, kGuardCode))) all = false;
  return all;
}

bool BeginTableChange(TDbTable*) { return true; }
bool EndTableChange(TDbTable*, bool) { return true; }

// Gives the name in the form SQL needs. An extension is added when the table's driver is not the
// default of its database: a Paradox table ORDERS under another default becomes ORDERS.DB, and the
// dot then calls for quotes. If the default driver cannot be read, the name stays without one.
bool GetTableName(TDbTable* table, std::string& name) {
  name = Text(table->TableName);
  std::string driver;
  if (GuardDb([&] { return DbeGetProp(table->Db, kDbPropDefaultDriver, &driver); }, kGuardCode) == 0) {
    if (driver.size() > 128) driver.resize(128);
    bool hasExt = name.find('.') != std::string::npos;
    if (table->DriverKind == dkDbase && CStrICompare(driver.c_str(), "DBASE") != 0 && !hasExt) name += ".DBF";
    if (table->DriverKind == dkParadox && CStrICompare(driver.c_str(), "PARADOX") != 0 && !hasExt) name += ".DB";
  }
  if (name.find_first_of("\\:.") != std::string::npos) {
    // A double quote inside would end the quoted name early.
    if (name.find('"') != std::string::npos) {
      ShowErrorBox(nullptr, UiText(11001) + " " + name);
      return false;
    }
    name = "\"" + name + "\"";
  }
  return true;
}

//--- Engine SQL of a table

uint16_t PrepareSql(TDbTable* table, const char* sql, uint32_t mode, DbeStatement*& statement) {
  statement = nullptr;
  return GuardDb(
      [&]() -> uint16_t {
        if (uint16_t code = DbeSqlAlloc(table->Db, &statement)) return code;
        uint16_t code = DbeSqlPrepare(statement, sql);
        if (code == 0 && mode != 1) {
          DbeSqlSetProp(statement, kStmtPropConstraints, 1);
          DbeSqlSetProp(statement, kStmtPropBlankStrings, 0);
          code = DbeSqlSetProp(statement, kStmtPropLiveness, mode);
        }
        if (code != 0) {
          DbeSqlFree(statement);
          statement = nullptr;
        }
        return code;
      },
      kGuardCode);
}

uint16_t ExecSqlOnEngine(TDbTable* table, const char* sql) {
  DbeStatement* statement = nullptr;
  uint16_t code = PrepareSql(table, sql, 3, statement);
  if (code == 0) {
    code = GuardDb([&] { return DbeSqlExec(statement, nullptr); }, kGuardCode);
    DbeSqlFree(statement);
  }
  // Refreshes after a failure too, so callers need not tell the two cases apart.
  table->Refresh();
  return code;
}

// The statement is freed before the cursor is used; the cursor belongs to the caller, who closes
// it. On failure it is null and the error has been reported.
bool OpenSqlCursor(TDbTable* table, const char* sql, DbeCursor*& cursor) {
  cursor = nullptr;
  DbeStatement* statement = nullptr;
  if (!CheckTableResult(table, PrepareSql(table, sql, 2, statement))) return false;
  uint16_t code = GuardDb([&] { return DbeSqlExec(statement, &cursor); }, kGuardCode);
  DbeSqlFree(statement);
  if (code != 0) cursor = nullptr;
  return CheckTableResult(table, code);
}

// A live answer: a cursor on the table itself, no copy of the rows.
bool OpenLiveCursor(TDbTable* table, const std::string& sql, DbeCursor*& cursor) {
  cursor = nullptr;
  DbeStatement* statement = nullptr;
  uint16_t code = GuardDb(
      [&]() -> uint16_t {
        if (uint16_t c = DbeSqlAlloc(table->Db, &statement)) return c;
        uint16_t c = DbeSqlPrepare(statement, sql.c_str());
        // Unlike OpenSqlCursor this asks for liveness 1 and sets neither of the other two
        // properties; a refusal of the property fails the whole call.
        if (c == 0) c = DbeSqlSetProp(statement, kStmtPropLiveness, 1);
        if (c == 0) c = DbeSqlExec(statement, &cursor);
        DbeSqlFree(statement);
        return c;
      },
      kGuardCode);
  if (code != 0) cursor = nullptr;
  return CheckTableResult(table, code);
}

// Tries the engine's own answer first and falls back to SQL if a condition is not met or the call
// fails. False means the value is unknown, which differs from 0 for an empty table.
bool ReadMaxKeyValue(TDbTable* table, int32_t& value) {
  value = 0;
  // A table of this process's engine answers from the key's index; a query
  // through the SQL layer would first copy its answer.
  int64_t largest = 0;
  if (table->DriverKind == dkParadox && !(table->Flags & tfServerMode) && table->Cursors[0] && table->KeyFieldNumber &&
      GuardDb([&] { return DbeGetMaxFieldValue(table->Cursors[0], table->KeyFieldNumber, &largest); }, kGuardCode) == 0) {
    // The engine answers in 64 bits and identifiers have 32: 3000000000 becomes 2147483647 instead
    // of wrapping to a negative number.
    value = static_cast<int32_t>(std::clamp<int64_t>(largest, INT32_MIN, INT32_MAX));
    return true;
  }
  std::string name;
  if (!table->KeyFieldName[0] || !GetTableName(table, name)) return false;
  std::string key(table->KeyFieldName);
  // MAX over no rows is NULL; COALESCE turns it into 0, so an empty table reads like one whose
  // largest key is 0.
  std::string sql = "SELECT COALESCE(MAX(" + key + "),0) FROM " + name;
  return ReadSqlInt(table, sql.c_str(), value);
}

// A failed read gives 0, just like an empty table. Code that must tell them apart calls
// ReadMaxKeyValue.
int32_t MaxKeyValue(TDbTable* table) {
  int32_t value = 0;
  ReadMaxKeyValue(table, value);
  return value;
}

// Takes the first column of the first row. An answer without rows gives false, and the cursor is
// closed whichever step failed.
bool ReadSqlInt(TDbTable* table, const char* sql, int32_t& value) {
  value = 0;
  DbeCursor* cursor = nullptr;
  if (!OpenSqlCursor(table, sql, cursor)) return false;
  std::vector<uint8_t> buffer;
  bool ok = AllocRecordBuffer(cursor, buffer) &&
            GuardDb([&] { return DbeGetNextRecord(cursor, false, buffer.data(), nullptr); }, kGuardCode) == 0 &&
            GetCursorIntField(cursor, 1, buffer.data(), value);
  CloseCursor(cursor);
  return ok;
}

//--- Modes and queries

void SetServerMode(TDbTable* table, bool on) {
  // Takes effect at the next write, as the flag is read each time; no cursor is touched.
  if (on) table->Flags |= tfServerMode; else table->Flags &= ~tfServerMode;
}

void SetCursorMode(TDbTable* table, bool on) {
  if (on) table->Flags |= tfCursorMode; else table->Flags &= ~tfCursorMode;
  // An open table differs only in whether its main cursor writes: no reopening.
  DbeCursor* main = table->Cursors[0];
  bool readOnly = (table->Flags & tfReadOnly) != 0;
  // A read-only table stays read-only even with the mode on. If the switch is refused, or the
  // table is dBase, the table is closed and opened again with the new flag.
  if (main && table->DriverKind == dkParadox && DbeSetCursorReadOnly(main, readOnly || !on) == 0) {
    RereadCursors(table);
    return;
  }
  table->Close();
  table->Open(false);
}

// Switching on starts each counter at the largest key present, so with 120 stored the next record
// gets 121. Switching off takes the largest identifier over all the tables and hands it to the
// journal, so tables that reached 120 and 95 give 120.
bool SetOwnIdModes(const std::vector<TDbTable*>& tables, bool on) {
  int32_t largest = 0;
  for (TDbTable* table : tables) {
    // The identifiers given while on are the journal's to go on from.
    if (!on && table->OwnIdMode) largest = std::max({largest, table->OwnCounter, table->LastId, MaxKeyValue(table)});
    table->OwnIdMode = on;
    // Cleared only after the line above has taken the old value into account; swapping them would
    // lose the identifiers given so far.
    table->OwnCounter = 0;
    SetCursorMode(table, on);
    // Loading into a table that holds rows must not repeat their identifiers.
    if (on) table->OwnCounter = MaxKeyValue(table);
  }
  // The journal is not emptied: another workstation with the database open
  // would keep it, and its next identifier would be one the load used.
  if (!on && !tables.empty() && gServices.MarkEventJournal) return gServices.MarkEventJournal(largest);
  return true;
}

bool SetOwnIdMode(TDbTable* table, bool on) { return SetOwnIdModes({table}, on); }

// True also when a bulk is already running. After false the caller can insert as usual, since the
// writer takes the bulk route only while Bulk is set.
bool BeginBulkInsert(TDbTable* table) {
  if (table->Bulk) return true;
  DbeCursor* main = table->Cursors[0];
  if (!main || table->DriverKind != dkParadox) return false;
  DbeBulk* bulk = nullptr;
  // Refused (and quietly so) where the table is not this process's alone in a transaction.
  if (GuardDb([&] { return DbeBeginBulk(main, &bulk); }, kGuardCode) != 0) return false;
  table->Bulk = bulk;
  return true;
}

// Does nothing without a bulk, so it may be called on any way out of a load.
void EndBulkInsert(TDbTable* table) {
  if (!table->Bulk) return;
  DbeEndBulk(table->Bulk);
  table->Bulk = nullptr;
  table->BulkBuffer.clear();
  table->Refresh();  // once for all the rows
}

void SetCallerIds(TDbTable* table, bool on) { table->CallerIds = on; }
void SetQuietOpen(TDbTable* table, bool on) { table->QuietMark = on; }
bool IsCursorMode(TDbTable* table) { return (table->Flags & tfCursorMode) != 0; }
bool IsServerMode(TDbTable* table) { return (table->Flags & tfServerMode) != 0; }
uint8_t GetDriverKind(TDbTable* table) { return table->DriverKind; }
DbeCursor* GetMainCursor(TDbTable* table) { return table->Cursors[0]; }
bool HasAutoIncField(TDbTable* table) { return table->AutoIncMark; }
bool IsStructureOk(TDbTable* table) { return table->StructureOk; }
int32_t GetLastInsertedId(TDbTable* table) { return table->LastId; }

// A table that is closed or cannot be asked counts as read-only, so a caller does not try to write
// to it.
bool IsCursorReadOnly(TDbTable* table) {
  DbeCursorProps props;
  if (!table->Cursors[0] || DbeGetCursorProps(table->Cursors[0], &props) != 0) return true;
  return props.readOnly;
}

bool IsTableShared(TDbTable* table) {
  DbeCursorProps props;
  bool shared = false;
  if (!table->Cursors[0] || DbeGetCursorProps(table->Cursors[0], &props) != 0) return false;
  return DbeIsTableShared(table->Cursors[0], &shared) == 0 && shared && !props.exclusive;
}

namespace {
std::vector<DbeFolderUser> FolderUsersOf(TDbTable* table) {
  std::vector<DbeFolderUser> users;
  // The folder is what stands before the last backslash: C:\DATA\T.DB gives C:\DATA. A path
  // without one gives an empty list.
  std::string path = table ? TableFilePath(table) : std::string();
  size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos) DbeFolderUsers(path.substr(0, slash).c_str(), &users);
  return users;
}
}  // namespace

// True as soon as one user of the folder is not of our own making. A folder that yields no list
// counts as not shared.
bool IsSharedDatabase(TDbTable* table) {
  for (const DbeFolderUser& u : FolderUsersOf(table))
    if (!u.ours) return true;
  return false;
}

std::vector<std::string> ListEngineUsers(TDbTable* table) {
  std::vector<std::string> out;
  for (const DbeFolderUser& u : FolderUsersOf(table)) out.push_back("N" + std::to_string(u.slot) + " " + u.name);
  return out;
}

std::string TableFilePath(TDbTable* table) {
  std::string out;
  if (table->DriverKind > 4) return Text(table->TableName);
  FullTableName(table->Db, table->DriverKind == dkDbase ? "DBASE" : "PARADOX", table->TableName, out);
  return out;
}

std::string LanguageDriverName(TDbTable* table) {
  PStr driver;
  GetCursorLangDriver(table->Cursors[0], driver);
  return Text(driver);
}

uint16_t IntFieldType(TDbTable* table) { return table->DriverKind == dkParadox ? kFldInt16 : kFldInt32; }
uint16_t MoneyFieldType(TDbTable* table) { return table->DriverKind == dkParadox ? kFldBcd : kFldFloat; }

namespace {
// The same name byte for byte, compared here: this runs for every field of
// every record read, and a library call costs more than these few bytes.
bool SameName(const char* a, const char* b) {
  while (*a && *a == *b) a++, b++;
  // The loop stops at the first difference or at the end of a, so only two names that end together
  // are equal: ID against IDX compares the terminator with X and fails.
  return *a == *b;
}
}  // namespace

// Finds a field's number, counted from 1, or 0 if there is none. Answers are cached by the address
// of the name, not by its characters, because the same literal comes back for record after record.
uint16_t FieldNumber(TDbTable* table, const char* name) {
  if (!name) return 0;
  static_assert(TDbTable::kFieldSlots == 64);
  uint64_t hash = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull;
  // A name may stand in any of four slots from its own: two names of one
  // record class falling on one slot would otherwise push each other out at
  // every record and be searched for by their characters every time.
  constexpr size_t kProbes = 4;
  // The top 6 bits of the product give a slot from 0 to 63. The search wraps round: from 62 it
  // looks at 62, 63, 0 and 1.
  size_t first = hash >> 58;
  TDbTable::FieldSlot* empty = nullptr;
  for (size_t i = 0; i < kProbes; ++i) {
    auto& slot = table->FieldSlots[(first + i) % TDbTable::kFieldSlots];
    // A matching address is not enough. The table may have been reopened with other fields, or the
    // memory may now hold another name, so the number must still lie in the list and the field
    // there must still bear this name.
    if (slot.name == name && slot.number && slot.number <= table->FieldDescs.size()) {
      const char* field = table->FieldDescs[slot.number - 1].name;
      if (SameName(field, name) || CStrICompare(field, name) == 0) return slot.number;
    }
    if (!empty && !slot.name) empty = &slot;
  }
  uint16_t number = FieldNumberInDescs(table->FieldDescs, name);
  // Takes a free slot among the four, or else overwrites the first. A name that was not found is
  // not kept and is searched for again each time.
  if (number) *(empty ? empty : &table->FieldSlots[first]) = {name, number};
  return number;
}

//--- Storing records

bool SaveRecord(TDbTable* table, TDbRecord* record) {
  if (!table || !record) return false;
  if (record->Id == kNoRecordId) return table->Insert(record) == 0;
  return UpdateRecord(table, record);
}

bool UpdateRecord(TDbTable* table, TDbRecord* record) { return table->Update(record); }
bool DeleteRecordChecked(TDbTable* table, TDbRecord* record) { return table->Delete(record, true); }

//--- Exclusive use

bool AcquireExclusive(TDbTable* table) {
  if (table->DriverKind != dkParadox) return true;
  std::string name = Text(table->TableName);
  uint16_t code = GuardDb([&] { return DbeAcqPersistTableLock(table->Db, name.c_str()); }, kGuardCode);
  // Somebody else using the table is an expected answer, so it gives false without a message.
  // Other errors are reported.
  if (code == kDbeErrFileLocked || code == kDbeErrFileBusy || code == kDbeErrLocked) return false;
  return CheckTableResult(table, code);
}

bool ReleaseExclusive(TDbTable* table) {
  if (table->DriverKind != dkParadox) return true;
  std::string name = Text(table->TableName);
  uint16_t code = GuardDb([&] { return DbeRelPersistTableLock(table->Db, name.c_str()); }, kGuardCode);
  // A lock that was not held counts as released, so callers may release without keeping track.
  return code == kDbeErrNotLocked || CheckTableResult(table, code);
}

// Leaves no lock behind, so the answer holds only for the moment of asking.
bool TestExclusive(TDbTable* table) { return AcquireExclusive(table) && ReleaseExclusive(table); }

bool CloseForExclusiveUse(TDbTable* table) {
  // The lock comes first: if it is refused, the table stays open just as it was. A caller that
  // gets true must end with ReopenShared.
  if (!AcquireExclusive(table)) return false;
  table->Close();
  return true;
}

bool ReopenShared(TDbTable* table) {
  // Opens before the lock goes, so nobody can take the table in between. The lock is released even
  // if opening failed.
  bool ok = table->Open(false);
  ReleaseExclusive(table);
  return ok;
}

bool PackTableObject(TDbTable* table) {
  // A table that was closed is packed without the lock step and stays closed afterwards. An open
  // one is opened again whether or not the packing worked.
  bool wasOpen = table->Cursors[0] != nullptr;
  if (wasOpen && !CloseForExclusiveUse(table)) return false;
  bool packed = PackTable(table->DriverKind, table->Db, table->TableName);
  bool reopened = !wasOpen || ReopenShared(table);
  return packed && reopened;
}

bool SortDbaseTable(TDbTable* table, const char* const* fieldNames, int last) {
  if (table->DriverKind != dkDbase) return true;
  std::vector<uint16_t> fields;
  // The numbers must be looked up before Close, which empties the field list. The names end at a
  // null pointer or after index last, which is included: last = 1 takes at most two.
  for (int i = 0; fieldNames && fieldNames[i] && i <= last; ++i) fields.push_back(FieldNumber(table, fieldNames[i]));
  table->Close();
  std::string name = Text(table->TableName);
  bool sorted = CheckTableResult(table, GuardDb([&] { return DbeSortTable(table->Db, name.c_str(), fields); },
                                                kGuardCode));
  // Open stands first so that it also runs after a failed sort.
  return table->Open(false) && sorted;
}

//--- Writing through the cursor

namespace {

// The record's fields in a buffer of the main cursor: over the row it was
// read from when it keeps one, else over an empty record.
bool FillRecordBuffer(TDbTable* table, TDbRecord* record, std::vector<uint8_t>& buffer) {
  DbeCursor* main = table->Cursors[0];
  // A buffer that already has its size is used again, which spares a bulk load one allocation for
  // each row.
  if (buffer.empty() && !AllocRecordBuffer(main, buffer)) return false;
  TRecordContext context;
  context.buffer = buffer.data();
  context.cursor = main;
  // Starting from the kept row preserves whatever PutFields does not write. Without one the buffer
  // is set to an empty record, and the flag tells PutFields so.
  if (!RestoreCursorBuffer(record, table, buffer.data(), static_cast<uint16_t>(buffer.size()))) {
    if (!CheckTableResult(table, DbeInitRecord(main, buffer.data()))) return false;
    context.mode |= kModeFreshBuffer;
  }
  return record->PutFields(table, context);
}

void ShowKeyViolation(TDbTable* table) {
  PStr text;
  FormatPStr1(PStr(UiText(11037)), table->TableName, text);
  ShowErrorBox(nullptr, text.View());
}

// A row of a bulk: the buffer is the table's, filled afresh for each record.
int BulkInsertRecord(TDbTable* table, TDbRecord* record) {
  std::vector<uint8_t>& buffer = table->BulkBuffer;
  if (!FillRecordBuffer(table, record, buffer)) return 1;
  int64_t rowid = 0;
  uint16_t code = GuardDb([&] { return DbeBulkInsert(table->Bulk, buffer.data(), &rowid); }, uint16_t(0xFFFE));
  if (code == 0xFFFE) return 1;  // reported by the guard
  if (code == kDbeErrKeyViol) {
    ShowKeyViolation(table);
    return 2;
  }
  if (!CheckTableResult(table, code)) return 1;
  record->EditLock = false;
  record->Position = -1;  // a place is never known without counting
  return 0;
}

// Answers 0 for written, 1 for an error already reported, 2 for a key already in the table and 3
// when the user gave up on a locked row. While the row is locked the same write is repeated for as
// long as the user agrees.
int WriteCursorRecord(TDbTable* table, DbeCursor* cursor, uint8_t* buffer, bool insert) {
  for (;;) {
    uint16_t code = GuardDb([&] { return insert ? DbeInsertRecord(cursor, false, buffer)
                                                : DbeModifyRecord(cursor, buffer, true); },
                            uint16_t(0xFFFE));
    if (code == 0xFFFE) return 1;  // reported by the guard
    if (code == kDbeErrKeyViol) {
      ShowKeyViolation(table);
      table->Refresh();
      return 2;
    }
    if (code == kDbeErrLocked || code == kDbeErrFileBusy) {
      if (AskRetryLocked(nullptr)) continue;
      return 3;
    }
    int result = CheckTableResult(table, code) ? 0 : 1;
    table->Refresh();
    return result;
  }
}

}  // namespace

// Writes by one of three ways: through the running bulk, as a dBase insert that first works out
// its key, or as a plain insert or change on the main cursor. A change relies on the cursor
// already standing on the row, which Update sees to with LocateRecord.
int WriteRecordThroughCursor(TDbTable* table, TDbRecord* record, bool insert) {
  DbeCursor* main = table->Cursors[0];
  if (!main || !record) return 1;
  // The bulk takes only records that bring their identifier, because it reads nothing back from
  // which one could be taken.
  if (insert && table->Bulk && table->DriverKind == dkParadox && record->Id != kNoRecordId)
    return BulkInsertRecord(table, record);
  if (insert && table->DriverKind == dkDbase && table->Cursors[table->KeyCursorNumber]) {
    DbeCursor* keyCursor = table->Cursors[table->KeyCursorNumber];
    if (!table->KeyFieldNumber) {
      // Without a key field the identifier is left open here, and the physical record number is
      // taken after the write.
      record->Id = kNoRecordId;
    } else {
      std::vector<uint8_t> last;
      // In the order of the key cursor the last row has the largest key: the cursor goes past the
      // end and reads one row back.
      if (!AllocRecordBuffer(keyCursor, last) || !CheckTableResult(table, DbeSetToEnd(keyCursor))) return 1;
      bool quiet = false;  // only its key is read
      uint16_t code = AcceptReadLoss(keyCursor, last.data(), DbeGetPriorRecord(keyCursor, false, last.data(), nullptr),
                                     quiet);
      int32_t id = 0;
      if (code == 0) GetCursorIntField(keyCursor, table->KeyFieldNumber, last.data(), id);
      else if (code != kDbeErrBof && !CheckTableResult(table, code)) return 1;
      // The next key after the last: the last record's own would be stored twice.
      if (id == INT32_MAX) return 1;
      // A last key of 41 gives 42. A negative one counts as 0, so numbering starts at 1.
      record->Id = std::max(id, 0) + 1;
    }
  }
  std::vector<uint8_t> buffer;
  if (!FillRecordBuffer(table, record, buffer)) return 1;
  int result = WriteCursorRecord(table, main, buffer.data(), insert);
  if (result == 0) {
    record->EditLock = false;
    // A new row that came with its identifier has no place known without
    // counting: reading it back would tell nothing (a bulk load pays it per row).
    if (insert && table->DriverKind == dkParadox && record->Id != kNoRecordId) {
      record->Position = -1;
      return result;
    }
    DbeRecProps props;
    // No buffer is passed, as only the row's properties are wanted. If they cannot be read, the
    // write still counts as done and the record keeps its old identifier and place.
    if (DbeGetRecord(main, false, nullptr, &props) == 0) {
      if (table->DriverKind == dkParadox) {
        // The place is counted only for a record that takes it as its identifier.
        uint32_t seqNo = 0;
        if (props.seqNo <= 0 && record->Id == kNoRecordId && DbeGetSeqNo(main, &seqNo) == 0)
          props.seqNo = static_cast<int32_t>(seqNo);
        if (record->Id == kNoRecordId) record->Id = props.seqNo;
        // The sequence number counts from 1 and the place from 0: a new row with number 7 gets
        // identifier 7 and place 6.
        record->Position = props.seqNo - 1;
      } else if (record->Id == kNoRecordId) {
        record->Id = props.physNo;
      }
    }
  }
  return result;
}
