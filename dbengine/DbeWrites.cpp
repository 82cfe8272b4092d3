// Cursors' writes: row locks, inserts, changes and deletes of records, and
// the table lock.
#include "dbengine/DbeCursorInternal.h"
#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {

// Takes the exclusive lock under the row's "R" key. A table without a lock set answers kDbeOk and
// records nothing. A key the set already holds is refused with kDbeErrAlreadyLocked instead of
// being taken twice.
DbeResult LockRow(DbeCursor* c, int64_t rowid) {
  FolderLocks* locks = TableLocks(c->t);
  if (!locks) return kDbeOk;
  std::string key = c->t->LockKey("R", rowid);
  if (locks->Holds(key)) return Fail(kDbeErrAlreadyLocked, c->t->desc.name);
  std::string holder;
  if (!locks->Acquire(key, LockMode::Exclusive, &holder))
    return Fail(kDbeErrLocked, c->t->desc.name, c->t->path, holder);
  // Recorded only once Acquire has succeeded: UnlockRow releases nothing that is not in this set.
  c->lockedRows.insert(rowid);
  return kDbeOk;
}

void UnlockRow(DbeCursor* c, int64_t rowid) {
  // erase() returns 0 for a row this cursor never locked, so callers may ask without checking, and
  // a lock taken through another cursor is left in place.
  if (c->lockedRows.erase(rowid) && TableLocks(c->t))
    TableLocks(c->t)->Release(c->t->LockKey("R", rowid), LockMode::Exclusive);
}

namespace {
// The session may write a row unless another session holds its record lock.
DbeResult RowWritable(DbeCursor* c, int64_t rowid) {
  std::string holder;
  std::string key = c->t->LockKey("R", rowid);
  FolderLocks* locks = TableLocks(c->t);
  // Our own lock is tested first, so it never blocks our write. This only looks: no lock is taken
  // here.
  if (locks && !locks->Holds(key) && locks->HeldByOther(key, &holder))
    return Fail(kDbeErrLocked, c->t->desc.name, c->t->path, holder);
  return kDbeOk;
}
}  // namespace

}  // namespace trw::dbe

using namespace trw::dbe;
using Pos = DbeCursor::Pos;

//--- Writes

static void NoteRowWrite(TableFile* t, int64_t rowid) { NoteRowWrites(t, {rowid}); }

// For a .DBF the record goes to the file first, because its number there becomes the rowid of the
// SQL row. Once BeginWrite has succeeded, each way out passes through EndWrite, which is given the
// error if there is one.
DbeResult DbeInsertRecord(DbeCursor* c, bool lock, uint8_t* buf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (c->readOnly) return Fail(kDbeErrReadOnlyDb, c->t->desc.name);
  TableFile* t = c->t;
  std::vector<SqlValue> values;
  if (DbeResult r = BufferToValues(c, buf, &values)) return r;
  if (t->autoIncField) {
    // autoIncField counts from 1, with 0 for none: 3 means values[2]. A null, 0 or -5 there
    // becomes null, so that SQLite picks the key; a positive 42 is kept.
    SqlValue& v = values[t->autoIncField - 1];
    if (std::holds_alternative<std::monostate>(v) || (std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) <= 0))
      v = std::monostate{};
  }
  if (DbeResult r = BeginWrite(c->db, t, !t->dbf)) return r;
  // A .DBF record is numbered by the file, which other processes append to as well.
  int64_t recNo = 0;
  if (t->dbf) {
    if (DbeResult r = DbfAppendRow(t, values, &recNo)) return EndWrite(c->db, t, r);
  }
  // Built once per table and then reused. A .DBF takes one parameter more, the rowid in front:
  // five values make six parameters, with recNo bound as the first.
  if (t->insertSql.empty())
    t->insertSql = "INSERT INTO " + t->alias + ".data(" + (t->dbf ? "rowid," : "") + t->Columns() + ") VALUES " +
                   Params(values.size() + (t->dbf ? 1 : 0));
  Stmt& st = c->db->Cached(t->insertSql);
  int n = 1;
  if (t->dbf) st.Bind(n++, recNo);
  for (const SqlValue& v : values) st.Bind(n++, v);
  int rc = StepWrite(c->db, st.get());
  // The statement is cached and used again, so it is reset on failure too, before the write is
  // ended; rc already holds the outcome.
  sqlite3_reset(st.get());
  if (rc != SQLITE_DONE) {
    DbeResult r = FailSqlite(c->db->db, rc, t->desc.name);
    // The file already has the appended record, so it is marked deleted to match the table, which
    // got no row.
    if (t->dbf) DbfMarkDeleted(t, recNo);
    return EndWrite(c->db, t, r);
  }
  Row row;
  // Read straight after the insert, as a later one on this connection would replace it.
  row.rowid = sqlite3_last_insert_rowid(c->db->db);
  row.values = t->dbf ? values : std::move(values);
  if (t->autoIncField) {
    row.values[t->autoIncField - 1] = row.rowid;
    const DbeFieldDesc& f = t->desc.fields[t->autoIncField - 1];
    int32_t id = (int32_t)row.rowid;
    PutValue(buf, f, &id, sizeof id);
  }
  if (DbeResult r = EndWrite(c->db, t, kDbeOk)) {
    if (t->dbf) DbfMarkDeleted(t, recNo);  // the file keeps no record the table lost
    return r;
  }
  NoteRowWrite(t, row.rowid);
  StandOn(c, row);
  c->currentSeen = {};  // the values as stored are read when asked
  // The write has ended by now: an error from the lock leaves the record inserted.
  if (lock) return LockRow(c, c->rowid);
  return kDbeOk;
}

DbeResult DbeAppendRecord(DbeCursor* c, uint8_t* buf) { return DbeInsertRecord(c, false, buf); }

// Rewrites the whole row from the buffer, changed fields or not. A .DBF is written after the SQL
// row, the reverse of an insert, so a failed file write still reaches EndWrite as an error.
DbeResult DbeModifyRecord(DbeCursor* c, const uint8_t* buf, bool freeLock) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (c->readOnly) return Fail(kDbeErrReadOnlyDb, c->t->desc.name);
  if (!c->haveCurrent || c->pos != Pos::On) return Fail(kDbeErrNoCurrRec, c->t->desc.name);
  TableFile* t = c->t;
  if (DbeResult r = RowWritable(c, c->rowid)) return r;
  std::vector<SqlValue> values;
  if (DbeResult r = BufferToValues(c, buf, &values)) return r;
  if (t->autoIncField) values[t->autoIncField - 1] = c->rowid;  // the key of a row stays
  if (DbeResult r = BeginWrite(c->db, t, !t->dbf)) return r;
  std::string sets;
  // Parameters follow the order of desc.fields, which the values must share. With two fields they
  // are 1 and 2, and the rowid is 3.
  for (const DbeFieldDesc& f : t->desc.fields) sets += (sets.empty() ? "" : ",") + Quote(ToUtf8(f.name, 1251)) + "=?";
  Stmt& st = c->db->Cached("UPDATE " + t->alias + ".data SET " + sets + " WHERE rowid=?");
  int n = 1;
  for (const SqlValue& v : values) st.Bind(n++, v);
  st.Bind(n, c->rowid);
  int rc = StepWrite(c->db, st.get());
  sqlite3_reset(st.get());
  if (rc != SQLITE_DONE) return EndWrite(c->db, t, FailSqlite(c->db->db, rc, t->desc.name));
  // The statement succeeds even when no row matches, so a row deleted since the cursor read it
  // shows only in this count.
  if (sqlite3_changes(c->db->db) == 0) return EndWrite(c->db, t, Fail(kDbeErrRecDeleted, t->desc.name));
  if (t->dbf) {
    if (DbeResult r = DbfWriteRow(t, c->rowid, values)) return EndWrite(c->db, t, r);
  }
  if (DbeResult r = EndWrite(c->db, t, kDbeOk)) return r;
  NoteRowWrite(t, c->rowid);
  Row row;
  row.rowid = c->rowid;
  row.values = std::move(values);
  StandOn(c, row);
  c->currentSeen = {};  // the values as stored are read when asked
  if (freeLock) UnlockRow(c, c->rowid);
  return kDbeOk;
}

// Needs a current record. The row's lock is given up only after the write has ended well; on an
// error the cursor keeps both the lock and its position.
DbeResult DbeDeleteRecord(DbeCursor* c, uint8_t* buf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (c->readOnly) return Fail(kDbeErrReadOnlyDb, c->t->desc.name);
  if (!c->haveCurrent || c->pos != Pos::On) return Fail(kDbeErrNoCurrRec, c->t->desc.name);
  TableFile* t = c->t;
  if (DbeResult r = RowWritable(c, c->rowid)) return r;
  if (DbeResult r = BeginWrite(c->db, t, !t->dbf)) return r;
  Stmt& st = c->db->Cached("DELETE FROM " + t->alias + ".data WHERE rowid=?");
  st.Bind(1, c->rowid);
  int rc = StepWrite(c->db, st.get());
  sqlite3_reset(st.get());
  if (rc != SQLITE_DONE) return EndWrite(c->db, t, FailSqlite(c->db->db, rc, t->desc.name));
  if (sqlite3_changes(c->db->db) == 0) return EndWrite(c->db, t, Fail(kDbeErrRecDeleted, t->desc.name));
  if (t->dbf) {
    if (DbeResult r = DbfMarkDeleted(t, c->rowid)) return EndWrite(c->db, t, r);
  }
  if (DbeResult r = EndWrite(c->db, t, kDbeOk)) return r;
  NoteRowWrite(t, c->rowid);
  // The row is gone already: damage in its courtesy copy is no failure of the delete.
  if (buf) RowToBuffer(c, c->current, buf);
  UnlockRow(c, c->rowid);
  // The position keeps the deleted row's key: next and prior find its neighbours.
  c->haveCurrent = false;
  return kDbeOk;
}

DbeResult DbeRelRecordLock(DbeCursor* c, bool all) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (all) {
    // Walks a copy, because UnlockRow erases from lockedRows and would invalidate the iterator in
    // use.
    for (int64_t row : std::vector<int64_t>(c->lockedRows.begin(), c->lockedRows.end())) UnlockRow(c, row);
    return kDbeOk;
  }
  if (!c->haveCurrent || !c->lockedRows.count(c->rowid)) return Fail(kDbeErrNotLocked, c->t->desc.name);
  UnlockRow(c, c->rowid);
  return kDbeOk;
}

// The flag sits on the table, not the cursor, so a second request through any cursor on the same
// TableFile is refused. It is set even without a lock set, which lets DbeRelTableLock work the
// same way there.
DbeResult DbeAcqTableLock(DbeCursor* c, bool nameHolder) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  TableFile* t = c->t;
  if (t->writeLocked) return Fail(kDbeErrAlreadyLocked, t->desc.name);
  std::string holder;
  if (TableLocks(t) && !TableLocks(t)->Acquire(t->LockKey("W"), LockMode::Exclusive, nameHolder ? &holder : nullptr))
    return Fail(kDbeErrFileBusy, t->desc.name, t->path, holder);
  t->writeLocked = true;
  return kDbeOk;
}

DbeResult DbeRelTableLock(DbeCursor* c) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  TableFile* t = c->t;
  if (!t->writeLocked) return Fail(kDbeErrNotLocked, t->desc.name);
  // The batch's commit, or its earlier rollback (at idle, say), is answered here.
  DbeResult r = CommitBatch(c->db);
  DbeResult failed = TakeBatchFailure(t);
  // The flag and the lock go even if the commit failed, but only after it, so no other session
  // gets the table lock while the batch is pending.
  t->writeLocked = false;
  if (TableLocks(t)) TableLocks(t)->Release(t->LockKey("W"), LockMode::Exclusive);
  // An error of this commit comes before one kept from earlier.
  return r ? r : failed;
}

// Tells whether another holder has the table's "O" key; without a lock set the answer is false.
DbeResult DbeIsTableShared(DbeCursor* c, bool* shared) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  std::string holder;
  *shared = TableLocks(c->t) && TableLocks(c->t)->HeldByOther(c->t->LockKey("O"), &holder);
  return kDbeOk;
}

DbeResult DbeRegisterTableChanged(DbeCursor* c, DbeTableChanged callback) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  // A cursor has one callback: a later call replaces it.
  c->changed = std::move(callback);
  return kDbeOk;
}
