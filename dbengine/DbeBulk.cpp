// Bulk inserts: many rows into one table that this session holds
// write-locked inside its own transaction (a load). Nobody else can write the
// table meanwhile and the transaction holds every row, so the protocol of a
// single write (lock checks, savepoints, commits, the cursor standing on the
// new row and reading it back) is left out. The table's cursors see each row
// by the table's version: what they read ahead is read again.
#include <cstring>
#include <memory>

#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

using namespace trw::dbe;

struct DbeBulk {
  DbeCursor* cursor = nullptr;
  sqlite3* connection = nullptr;  // the statement belongs to it
  std::unique_ptr<Stmt> insert;
  std::vector<StoredField> fields;  // kept: their texts are bound as they are and serve every row
};

namespace {

// A text is bound without a copy: the field and the buffer it points into live until the step.
void Bind(sqlite3_stmt* st, int i, const StoredField& v) {
  switch (v.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(st, i, v.integer); break;
    case SQLITE_FLOAT: sqlite3_bind_double(st, i, v.real); break;
    case SQLITE_TEXT: sqlite3_bind_text(st, i, v.text, (int)v.size, SQLITE_STATIC); break;
    default: sqlite3_bind_null(st, i);
  }
}

bool BulkUsable(const DbeBulk* b) {
  DbeCursor* c = b ? b->cursor : nullptr;
  return c && c->t && c->db && c->db->db == b->connection && b->insert && b->insert->ok();
}

}  // namespace

DbeResult DbeBeginBulk(DbeCursor* c, DbeBulk** out) {
  if (!out) return Fail(kDbeErrInvalidParam);
  *out = nullptr;
  if (!c || !c->t || !c->db) return Fail(kDbeErrInvalidHandle);
  TableFile* t = c->t;
  DbeDatabase* db = c->db;
  if (c->readOnly || db->readOnly) return Fail(kDbeErrReadOnlyDb, t->desc.name);
  // Only the load's own case: the write lock keeps others out, the caller's
  // transaction keeps every row or none. A .DBF writes its file row by row.
  if (t->dbf || !t->writeLocked || !db->userTxn || !db->inTxn || db->userTxnLost) return Fail(kDbeErrInvalidParam);
  RetryAttach(db);
  auto bulk = std::make_unique<DbeBulk>();
  bulk->cursor = c;
  bulk->connection = db->db;
  size_t fields = t->desc.fields.size();
  std::string params = "(";
  for (size_t i = 0; i < fields; i++) params += i ? ",?" : "?";
  bulk->insert = std::make_unique<Stmt>(db->db, "INSERT INTO " + t->alias + ".data(" + t->Columns() + ") VALUES " +
                                                     params + ")");
  if (!bulk->insert->ok()) return FailSqlite(db->db, bulk->insert->rc(), t->desc.name);
  bulk->fields.resize(fields);
  *out = bulk.release();
  return kDbeOk;
}

DbeResult DbeBulkInsert(DbeBulk* b, uint8_t* buf, int64_t* rowid) {
  if (rowid) *rowid = 0;
  if (!BulkUsable(b)) return Fail(kDbeErrInvalidHandle);
  DbeCursor* c = b->cursor;
  TableFile* t = c->t;
  DbeDatabase* db = c->db;
  // The transaction is the caller's: once it is gone no row may be written outside it.
  if (!db->userTxn || !db->inTxn) return Fail(kDbeErrInvalidParam, t->desc.name);
  if (db->userTxnLost) return Fail(db->userTxnLost, t->desc.name, t->path);
  sqlite3_stmt* insert = b->insert->get();
  DbeResult converted = kDbeOk;
  for (size_t i = 0; i < b->fields.size(); i++) {
    StoredField& v = b->fields[i];
    if (DbeResult r = GetStoredField(c, t->desc.fields[i], buf, &v)) converted = r;
    if ((int)i + 1 == t->autoIncField && v.type == SQLITE_INTEGER && v.integer <= 0) v.type = SQLITE_NULL;
    Bind(insert, (int)i + 1, v);
  }
  if (converted) return converted;
  db->writing = true;
  int rc = StepWrite(db, insert);
  sqlite3_reset(insert);
  db->writing = false;
  // SQLite undoes a failed statement; the end of a write notes a transaction
  // SQLite gave up whole, which the caller's end then answers.
  if (rc != SQLITE_DONE) return EndWrite(db, t, FailSqlite(db->db, rc, t->desc.name));
  // Every row changes what the cursors may have read ahead.
  t->localVersion++;
  int64_t id = sqlite3_last_insert_rowid(db->db);
  if (t->autoIncField) {
    const DbeFieldDesc& f = t->desc.fields[t->autoIncField - 1];
    int32_t value = (int32_t)id;
    buf[f.offset] = 1;
    memcpy(buf + f.offset + 1, &value, sizeof value);
  }
  if (rowid) *rowid = id;
  return kDbeOk;
}

DbeResult DbeEndBulk(DbeBulk* b) {
  if (!b) return kDbeOk;
  if (b->cursor && b->cursor->t) TableWritten(b->cursor->t);
  delete b;
  return kDbeOk;
}

DbeResult DbeGetMaxFieldValue(DbeCursor* c, uint16_t field, int64_t* value) {
  if (!value) return Fail(kDbeErrInvalidParam);
  *value = 0;
  if (!c || !c->t || !c->db) return Fail(kDbeErrInvalidHandle);
  TableFile* t = c->t;
  if (field < 1 || field > t->desc.fields.size()) return Fail(kDbeErrInvalidParam, t->desc.name);
  RetryAttach(c->db);
  Stmt st(c->db->db, "SELECT MAX(" + Quote(ToUtf8(t->desc.fields[field - 1].name, 1251)) + ") FROM " + t->alias +
                         ".data");
  if (!st.ok()) return FailSqlite(c->db->db, st.rc(), t->desc.name);
  int rc = st.Step();
  if (rc == SQLITE_ROW) {
    *value = sqlite3_column_int64(st.get(), 0);
    return kDbeOk;
  }
  return FailSqlite(c->db->db, rc, t->desc.name);
}

DbeResult DbeSetCursorReadOnly(DbeCursor* c, bool readOnly) {
  if (!c || !c->t || !c->db) return Fail(kDbeErrInvalidHandle);
  if (!readOnly && c->db->readOnly) return Fail(kDbeErrReadOnlyDb, c->t->desc.name);
  c->readOnly = readOnly;
  return kDbeOk;
}
