#pragma once
// What the cursor's files share inside the engine: the SQL of a cursor's
// order and conditions, the read-ahead, the moves by place and the row locks.
#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {

std::vector<int> KeyFields(const DbeCursor* c);
std::string Col(const DbeCursor* c, int field);
std::string Tuple(const DbeCursor* c, size_t n, bool withRowid);
std::string Params(size_t n);
std::string OrderBy(const DbeCursor* c, bool desc);
std::string Where(const DbeCursor* c, std::vector<SqlValue>* binds);
std::string From(const DbeCursor* c);

// One read transaction around the statements of one read (a read-ahead block,
// a read by place), so no other process's commit falls between them. Inside a
// transaction of this session the reads are already in it.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(DbeDatabase* db) : db_(db) {
    if (!sqlite3_get_autocommit(db->db)) return;
    RetryAttach(db);  // ATTACH cannot run inside the transaction
    own_ = Exec(db->db, "BEGIN") == SQLITE_OK;
  }
  ~ReadSnapshot() {
    // Ending a read transaction only gives up the file's shared lock.
    if (own_ && !sqlite3_get_autocommit(db_->db) && Exec(db_->db, "COMMIT") != SQLITE_OK) Exec(db_->db, "ROLLBACK");
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  DbeDatabase* db_;
  bool own_ = false;
};

// Reads a statement's row (the rowid, then the table's columns in field order)
// into a Row: its record converted once straight from SQLite, and the values
// its positions need. Made once per query.
// A reader of whole rows (whole) or of the cursor's read fields, whose query
// asks for the columns Columns() names.
class RowReader {
 public:
  RowReader(const DbeCursor* c, bool whole);
  void Read(sqlite3_stmt* st, Row* row) const;
  // The columns of the query: rowid, then one per table field, NULL in the
  // place of a field neither read nor kept.
  std::string Columns() const;

 private:
  const DbeCursor* c_;
  std::vector<uint8_t> keep_;    // per table field: its value is kept in the row
  std::vector<uint8_t> select_;  // per table field: asked of SQLite (empty: all)
  uint32_t readSet_ = 0;
  int keysOf_ = Row::kEveryKey;
  std::vector<uint16_t> convert_;  // the cursor's fields converted, by place
  std::vector<uint8_t> blank_;     // the record every row starts from
};

DbeCursor::Seen SeenNow(const DbeCursor* c);
bool SeqKnown(const DbeCursor* c);
void KnowSeq(DbeCursor* c, uint32_t seq);
void ShelveRows(DbeCursor* c, std::vector<Row>* rows, size_t n);
void LeaveRows(DbeCursor* c);
DbeResult Fetch(DbeCursor* c, bool forward, size_t limit, std::vector<Row>* rows);
void StandOn(DbeCursor* c, Row& row);
DbeResult ReadRowById(DbeCursor* c, int64_t rowid, Row* row);

// Own row writes patched into an order beyond this many are cheaper as a new order.
constexpr size_t kPatchMax = 48;
// Orders kept per table (each a row id per row).
constexpr size_t kOrdersKept = 4;

int CompareRowKeys(const std::vector<SqlValue>& a, int64_t ra, const std::vector<SqlValue>& b, int64_t rb);
DbeResult KeyOfRow(DbeCursor* c, const std::vector<int>& kf, int64_t rowid, std::vector<SqlValue>* key);

DbeResult LockRow(DbeCursor* c, int64_t rowid);
void UnlockRow(DbeCursor* c, int64_t rowid);

DbeResult Deliver(DbeCursor* c, bool lock, uint8_t* buf, DbeRecProps* props);
bool Valid(DbeCursor* c);

DbeResult StandAtEnd(DbeCursor* c, DbeCursor::Pos end);
DbeResult Step(DbeCursor* c, bool forward, size_t skip);

// The blank flag of a memo whose buffer part holds only its start: the row
// keeps the rest (1 is a value held whole, 0 a blank).
constexpr uint8_t kMemoCut = 2;

// The one way a value goes into a record buffer: n bytes into the field's own
// room (n is at most its length), the blank flag set. Always inlined: where n
// is a constant the copy is a move, as this runs for every field of every row read.
[[gnu::always_inline]] static inline void PutValue(uint8_t* buf, const DbeFieldDesc& f, const void* v, size_t n) {
  if (n <= f.length) CopyBytes(buf + f.offset + 1, v, n);
  else CopyBytes(buf + f.offset + 1, v, f.length);
  buf[f.offset] = 1;
}

}  // namespace trw::dbe
