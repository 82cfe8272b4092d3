// Cursors: index order, key search, ranges, positions, record buffers and writes.
//
// A cursor keeps no SQLite statement open between calls. Its position is the
// index key (plus rowid) of the row it stands on, or a key it stands before or
// after; a step is one ordered query from there, read in one transaction. Rows
// read ahead are kept until this session writes the table or another
// session's change is seen. A move by place (to record n, or n records on)
// goes through the row ids of the cursor's order: near an end only the ids up
// to the place, further in all of them once; this session's own row writes
// are patched in. It never reads the rows it passes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {

namespace {
// Read-ahead: a first block of 64 rows, sixteen times as many while a cursor
// keeps reading forward through whole blocks. Each block is one read
// transaction, whose file locks and journal check go through the system each
// time (some 100-200 us under Wine), so a long walk reads in few of them; the
// file's shared lock is held only while one block is read.
constexpr size_t kAhead = 64;
constexpr size_t kAheadGrowth = 16;
constexpr size_t kAheadMax = 16384;

std::vector<int> KeyFields(const DbeCursor* c) {
  std::vector<int> f;
  if (c->index >= 0) {
    const DbeIndexDesc& ix = c->t->desc.indexes[c->index];
    for (int i = 0; i < ix.fieldCount; i++) f.push_back(ix.fields[i]);
  }
  return f;
}

std::string Col(const DbeCursor* c, int field) { return Quote(ToUtf8(c->t->desc.fields[field - 1].name, 1251)); }

std::string SelectList(const DbeCursor* c) { return "rowid," + c->t->Columns(); }

std::string Tuple(const DbeCursor* c, size_t n, bool withRowid) {
  std::vector<int> kf = KeyFields(c);
  std::string s = "(";
  for (size_t i = 0; i < n && i < kf.size(); i++) s += (i ? "," : "") + Col(c, kf[i]);
  if (withRowid) s += std::string(s.size() > 1 ? "," : "") + "rowid";
  return s + ")";
}

std::string Params(size_t n) {
  std::string s = "(";
  for (size_t i = 0; i < n; i++) s += i ? ",?" : "?";
  return s + ")";
}

std::string OrderBy(const DbeCursor* c, bool desc) {
  std::string s;
  for (int f : KeyFields(c)) s += Col(c, f) + (desc ? " DESC," : ",");
  return s + (desc ? "rowid DESC" : "rowid");
}

// Range, live-answer and active filter conditions, with their values appended to binds.
std::string Where(const DbeCursor* c, std::vector<SqlValue>* binds) {
  std::string w;
  auto add = [&](const std::string& cond) { w += (w.empty() ? "" : " AND ") + cond; };
  if (c->hasLow) {
    add(Tuple(c, c->low.size(), false) + (c->lowIncl ? ">=" : ">") + Params(c->low.size()));
    binds->insert(binds->end(), c->low.begin(), c->low.end());
  }
  if (c->hasHigh) {
    add(Tuple(c, c->high.size(), false) + (c->highIncl ? "<=" : "<") + Params(c->high.size()));
    binds->insert(binds->end(), c->high.begin(), c->high.end());
  }
  if (!c->where.empty()) add("(" + c->where + ")");
  for (const auto& f : c->filters) {
    if (!f->active) continue;
    add(f->sql);
    binds->insert(binds->end(), f->binds.begin(), f->binds.end());
  }
  return w;
}

std::string From(const DbeCursor* c) {
  return c->t->alias + ".data" + (c->fromAlias.empty() ? "" : " AS " + c->fromAlias);
}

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

DbeCursor::Seen SeenNow(const DbeCursor* c) { return {c->t->localVersion, c->t->dataVersion}; }

bool SeqKnown(const DbeCursor* c) { return c->seqKnown && c->seqSeen == SeenNow(c); }

void KnowSeq(DbeCursor* c, uint32_t seq) {
  c->seq = seq;
  c->seqKnown = true;
  c->seqSeen = SeenNow(c);
}

// The rows of a block beyond its first n are kept for the next blocks: a walk
// that starts again refills them instead of making every row anew, up to the
// largest block, so the big blocks cost no allocations either.
constexpr size_t kSpareMax = 16384;
void ShelveRows(DbeCursor* c, std::vector<Row>* rows, size_t n) {
  while (rows->size() > n) {
    if (c->spareRows.size() < kSpareMax) c->spareRows.push_back(std::move(rows->back()));
    rows->pop_back();
  }
}

// Appends the rows of one query (the cursor's conditions and `cond`, in key
// order, backwards when !forward, at most limit) at (*rows)[*count]: the rows
// already there are refilled in place, so reading on allocates nothing.
DbeResult FetchPart(DbeCursor* c, bool forward, const std::string& cond, const std::vector<SqlValue>& condBinds,
                    size_t limit, std::vector<Row>* rows, size_t* count) {
  std::vector<SqlValue> binds;
  std::string w = Where(c, &binds);
  if (!cond.empty()) w += (w.empty() ? "" : " AND ") + cond;
  binds.insert(binds.end(), condBinds.begin(), condBinds.end());
  binds.push_back((int64_t)limit);  // bound: one statement serves every block size
  std::string sql = "SELECT " + SelectList(c) + " FROM " + From(c) + (w.empty() ? "" : " WHERE " + w) +
                    " ORDER BY " + OrderBy(c, !forward) + " LIMIT ?";
  Stmt& st = c->db->Cached(sql);
  if (!st.ok()) return FailSqlite(c->db->db, st.rc(), c->t->desc.name);
  for (size_t i = 0; i < binds.size(); i++) st.Bind((int)i + 1, binds[i]);
  size_t nf = c->t->desc.fields.size();
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    if (*count == rows->size()) {
      if (c->spareRows.empty()) {
        rows->emplace_back();
      } else {
        rows->push_back(std::move(c->spareRows.back()));
        c->spareRows.pop_back();
      }
    }
    Row& r = (*rows)[(*count)++];
    r.rowid = sqlite3_column_int64(st.get(), 0);
    r.values.resize(nf);
    for (size_t i = 0; i < nf; i++) st.Column((int)i + 1, &r.values[i]);
  }
  sqlite3_reset(st.get());
  if (rc != SQLITE_DONE) return FailSqlite(c->db->db, rc, c->t->desc.name);
  return kDbeOk;
}

// SQLite's order of stored values: NULL, numbers, texts (by their bytes), BLOBs.
int Rank(const SqlValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return 0;
  if (std::holds_alternative<std::string>(v)) return 2;
  return std::holds_alternative<SqlBlob>(v) ? 3 : 1;
}

int CompareValues(const SqlValue& a, const SqlValue& b) {
  int ra = Rank(a), rb = Rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 1) {
    const int64_t *x = std::get_if<int64_t>(&a), *y = std::get_if<int64_t>(&b);
    if (x && y) return *x < *y ? -1 : *x > *y;
    double dx = x ? (double)*x : std::get<double>(a), dy = y ? (double)*y : std::get<double>(b);
    return dx < dy ? -1 : dx > dy;
  }
  if (ra == 2) return std::get<std::string>(a).compare(std::get<std::string>(b));
  if (ra == 3) return std::get<SqlBlob>(a).bytes.compare(std::get<SqlBlob>(b).bytes);
  return 0;
}

// A row's key (the first n key fields, then its rowid when n is all of them)
// against the values of `key`.
int CompareKey(const std::vector<int>& kf, const Row& row, const std::vector<SqlValue>& key, size_t n) {
  for (size_t i = 0; i < n && i < key.size(); i++)
    if (int d = CompareValues(row.values[kf[i] - 1], key[i])) return d;
  if (n == kf.size() && key.size() > n) return CompareValues(row.rowid, key[n]);
  return 0;
}

// How many of the rows come in key order beyond the position. An index that
// disagrees with its rows (a damaged file) answers rows out of order, and a
// cursor that followed them would go round in a circle.
size_t RowsInOrder(const DbeCursor* c, bool forward, const std::vector<Row>& rows) {
  using P = DbeCursor::Pos;
  std::vector<int> kf = KeyFields(c);
  int sign = forward ? 1 : -1;
  for (size_t i = 0; i < rows.size(); i++) {
    if (i > 0) {
      // Against the row before, in place: this runs for every row read ahead.
      int d = 0;
      for (size_t k = 0; k < kf.size() && d == 0; k++)
        d = CompareValues(rows[i].values[kf[k] - 1], rows[i - 1].values[kf[k] - 1]);
      if (d == 0) d = rows[i].rowid < rows[i - 1].rowid ? -1 : rows[i].rowid > rows[i - 1].rowid;
      if (d * sign <= 0) return i;
    } else if (c->pos == P::On || c->pos == P::Before || c->pos == P::After) {
      bool on = c->pos == P::On;
      int d = CompareKey(kf, rows[0], c->key, on ? kf.size() : c->keyFields) * sign;
      bool strict = on || (c->pos == P::After) == forward;
      if (d < 0 || (strict && d == 0)) return 0;
    }
  }
  return rows.size();
}

// Rows after (forward) or before the position, at most limit, all read in one
// transaction. The position is a key (with the rowid when on a row); the rows
// beyond it are asked for in parts, each one index seek: the rows of an equal
// key prefix with a greater next column, shortest prefix last. A row value
// compared with > or < would be sought on its first column only and walk every
// duplicate of it. The rows *rows held are refilled with the new ones.
DbeResult Fetch(DbeCursor* c, bool forward, size_t limit, std::vector<Row>* rows) {
  size_t count = 0;
  // *rows ends with the rows read, also those before a failure.
  struct Trim {
    DbeCursor* c;
    std::vector<Row>* rows;
    const size_t& count;
    ~Trim() { ShelveRows(c, rows, count); }
  } trim{c, rows, count};
  rows->reserve(limit);
  using P = DbeCursor::Pos;
  if ((forward && c->pos == P::Eof) || (!forward && c->pos == P::Bof)) return kDbeOk;
  ReadSnapshot snapshot(c->db);
  // Rows up to the first out of order are answered; the read that reaches it
  // fails, and so does one that finds no rows after them.
  bool broken = c->orderBroken;
  c->orderBroken = false;
  auto checked = [&] {
    ShelveRows(c, rows, count);
    size_t good = RowsInOrder(c, forward, *rows);
    if (good < count) {
      count = good;
      ShelveRows(c, rows, good);
      c->orderBroken = true;
    }
    if (c->orderBroken ? good == 0 : broken && rows->empty()) return Fail(kDbeErrCorrupt, c->t->desc.name, c->t->path);
    return kDbeOk;
  };
  if (c->pos == P::Bof || c->pos == P::Eof) {
    if (DbeResult r = FetchPart(c, forward, {}, {}, limit, rows, &count)) return r;
    return checked();
  }
  std::vector<std::string> cols;
  for (int f : KeyFields(c)) cols.push_back(Col(c, f));
  size_t m = c->keyFields;
  bool strict = true;
  if (c->pos == P::On) {
    cols.resize(m);
    cols.push_back("rowid");
    m++;
  } else {
    cols.resize(m);
    strict = (c->pos == P::After) == forward;  // Before: forward >=, back <; After: forward >, back <=
  }
  std::vector<std::pair<std::string, std::vector<SqlValue>>> parts;
  auto prefix = [&](size_t n) {
    std::string cond;
    for (size_t i = 0; i < n; i++) cond += (i ? " AND " : "") + cols[i] + "=?";
    return cond;
  };
  if (!strict) parts.push_back({prefix(m), {c->key.begin(), c->key.begin() + m}});
  for (size_t j = m; j >= 1; j--) {
    std::string cond = prefix(j - 1);
    cond += (j > 1 ? " AND " : "") + cols[j - 1] + (forward ? ">?" : "<?");
    parts.push_back({cond, {c->key.begin(), c->key.begin() + j}});
  }
  for (const auto& [cond, binds] : parts) {
    size_t want = limit - count;
    if (want == 0) break;
    if (DbeResult r = FetchPart(c, forward, cond, binds, want, rows, &count)) return r;
  }
  return checked();
}

// The row is swapped in: `row` is left with the former current row, whose
// storage the next read-ahead refills.
void StandOn(DbeCursor* c, Row& row) {
  if (&row != &c->current) std::swap(c->current, row);
  const Row& on = c->current;
  c->pos = DbeCursor::Pos::On;
  // The key is filled in place: this runs for every row read.
  size_t n = c->index >= 0 ? c->t->desc.indexes[c->index].fieldCount : 0;
  c->key.resize(n + 1);
  for (size_t i = 0; i < n; i++) c->key[i] = on.values[c->t->desc.indexes[c->index].fields[i] - 1];
  c->key[n] = on.rowid;
  c->keyFields = n;
  c->rowid = on.rowid;
  c->haveCurrent = true;
  c->currentSeen = SeenNow(c);
  c->seqKnown = false;
}

DbeResult ReadRowById(DbeCursor* c, int64_t rowid, Row* row) {
  std::vector<SqlValue> binds;
  std::string w = Where(c, &binds);
  std::string sql = "SELECT " + SelectList(c) + " FROM " + From(c) + " WHERE rowid=?" +
                    (w.empty() ? "" : " AND " + w);
  Stmt& st = c->db->Cached(sql);
  st.Bind(1, rowid);
  for (size_t i = 0; i < binds.size(); i++) st.Bind((int)i + 2, binds[i]);
  int rc = st.Step();
  if (rc == SQLITE_ROW) {
    row->rowid = rowid;
    row->values.clear();
    for (size_t i = 0; i < c->t->desc.fields.size(); i++) row->values.push_back(st.Column((int)i + 1));
  }
  sqlite3_reset(st.get());
  if (rc == SQLITE_ROW) return kDbeOk;
  if (rc == SQLITE_DONE) return Fail(kDbeErrRecDeleted, c->t->desc.name);
  return FailSqlite(c->db->db, rc, c->t->desc.name);
}

// Own row writes patched into an order beyond this many are cheaper as a new order.
constexpr size_t kPatchMax = 48;
// Orders kept per table (each a row id per row).
constexpr size_t kOrdersKept = 4;

// The key of a row (its index fields, then its rowid) as SQLite orders it.
int CompareRowKeys(const std::vector<SqlValue>& a, int64_t ra, const std::vector<SqlValue>& b, int64_t rb) {
  for (size_t i = 0; i < a.size() && i < b.size(); i++)
    if (int d = CompareValues(a[i], b[i])) return d;
  return ra < rb ? -1 : ra > rb;
}

// The index fields of a row by its rowid.
DbeResult KeyOfRow(DbeCursor* c, const std::vector<int>& kf, int64_t rowid, std::vector<SqlValue>* key) {
  std::string cols;
  for (int f : kf) cols += (cols.empty() ? "" : ",") + Col(c, f);
  Stmt& st = c->db->Cached("SELECT " + cols + " FROM " + c->t->alias + ".data WHERE rowid=?");
  if (!st.ok()) return FailSqlite(c->db->db, st.rc(), c->t->desc.name);
  st.Bind(1, rowid);
  int rc = st.Step();
  key->resize(kf.size());
  if (rc == SQLITE_ROW)
    for (size_t i = 0; i < kf.size(); i++) st.Column((int)i, &(*key)[i]);
  sqlite3_reset(st.get());
  if (rc == SQLITE_ROW) return kDbeOk;
  return rc == SQLITE_DONE ? Fail(kDbeErrRecDeleted, c->t->desc.name) : FailSqlite(c->db->db, rc, c->t->desc.name);
}

}  // namespace

// A write that changed no row is noted as this.
constexpr int64_t kNoRow = INT64_MIN;

void NoteRowWrites(TableFile* t, const std::vector<int64_t>& rows) {
  if (t->dbf || rows.size() > kPatchMax) return;  // a .DBF's rows are read again whole
  if (rows.empty()) t->rowWrites.emplace_back(t->localVersion, kNoRow);
  for (int64_t rowid : rows) t->rowWrites.emplace_back(t->localVersion, rowid);
  if (t->rowWrites.size() > 2 * kPatchMax) {
    // Whole writes only: a write with some of its rows gone would be patched in part.
    uint64_t keep = t->rowWrites[t->rowWrites.size() - kPatchMax].first;
    t->rowWrites.erase(t->rowWrites.begin(), std::find_if(t->rowWrites.begin(), t->rowWrites.end(),
                                                          [&](const auto& w) { return w.first >= keep; }));
  }
}

namespace {

// Brings an order made before this session's last row writes up to date: each
// written row leaves its place and, when it is still in the cursor's rows,
// takes the place a binary search by key finds (a few reads by rowid). False
// when the writes since are not all known row writes, or too many.
bool PatchOrder(DbeCursor* c, RowOrder& o) {
  TableFile* t = c->t;
  uint64_t gap = t->localVersion - o.local;
  if (gap == 0 || gap > kPatchMax) return gap == 0;
  std::vector<int64_t> rows;
  uint64_t writes = 0, last = 0;
  for (const auto& [version, rowid] : t->rowWrites) {
    if (version <= o.local) continue;
    if (version != last) writes++;
    last = version;
    if (rowid != kNoRow) rows.push_back(rowid);
  }
  if (writes != gap || rows.size() > kPatchMax) return false;  // a write whose rows are not known
  o.local = ~0ull;  // half patched is no order: a failure below leaves it unusable
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<int64_t>& ids = o.rowids;
  ids.erase(std::remove_if(ids.begin(), ids.end(),
                           [&](int64_t id) { return std::binary_search(rows.begin(), rows.end(), id); }),
            ids.end());
  std::vector<int> kf = KeyFields(c);
  std::vector<SqlValue> key, at;
  for (int64_t rowid : rows) {
    Row row;
    DbeResult r = ReadRowById(c, rowid, &row);  // also: is it among the cursor's rows
    if (r == kDbeErrRecDeleted) continue;
    if (r) return false;
    key.clear();
    for (int f : kf) key.push_back(row.values[f - 1]);
    // The first place whose row comes after the written one.
    size_t lo = 0, hi = ids.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (kf.empty()) {
        at.clear();
      } else if (KeyOfRow(c, kf, ids[mid], &at)) {
        return false;
      }
      if (CompareRowKeys(at, ids[mid], key, rowid) < 0) lo = mid + 1;
      else hi = mid;
    }
    ids.insert(ids.begin() + (ptrdiff_t)lo, rowid);
  }
  o.total = (int64_t)ids.size();
  o.local = t->localVersion;
  return true;
}

// The row ids of the cursor's order as they stand in this transaction: shared
// with the table's cursors of the same conditions, patched after this
// session's row writes, made again when another process changed the table or
// after other writes.
DbeResult ValidOrder(DbeCursor* c) {
  std::vector<SqlValue> binds;
  std::string w = Where(c, &binds);
  std::string sql =
      "SELECT rowid FROM " + From(c) + (w.empty() ? "" : " WHERE " + w) + " ORDER BY " + OrderBy(c, false);
  int64_t version = 0;
  if (!c->t->temp && !c->t->privateFile) {  // no other process writes these
    Stmt& st = c->db->Cached("PRAGMA " + c->t->alias + ".data_version");
    int rc = st.Step();
    version = rc == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
    sqlite3_reset(st.get());
    if (rc != SQLITE_ROW) return FailSqlite(c->db->db, rc, c->t->desc.name);
  }
  std::vector<std::shared_ptr<RowOrder>>& kept = c->t->orders;
  auto same = [&](const std::shared_ptr<RowOrder>& o) { return o->sql == sql && o->binds == binds; };
  auto found = std::find_if(kept.begin(), kept.end(), same);
  std::shared_ptr<RowOrder> o = found != kept.end() ? *found : c->order && same(c->order) ? c->order : nullptr;
  if (o && o->dataVersion == version && o->local <= c->t->localVersion &&
      (o->local == c->t->localVersion || (o->whole && PatchOrder(c, *o)))) {
    c->order = o;
  } else {
    if (o) kept.erase(std::remove(kept.begin(), kept.end(), o), kept.end());
    // A new one, read as places are asked: cursors that still hold the old one keep it unchanged.
    o = std::make_shared<RowOrder>();
    o->backwards = "SELECT rowid FROM " + From(c) + (w.empty() ? "" : " WHERE " + w) + " ORDER BY " + OrderBy(c, true);
    o->sql = std::move(sql);
    o->binds = std::move(binds);
    o->local = c->t->localVersion;
    o->dataVersion = version;
    c->order = o;
  }
  kept.erase(std::remove(kept.begin(), kept.end(), o), kept.end());
  kept.insert(kept.begin(), o);
  if (kept.size() > kOrdersKept) kept.resize(kOrdersKept);
  return kDbeOk;
}

// Places near an end are found from that end's ids as far as this many rows in.
constexpr int64_t kEndPlaces = 4096;
constexpr size_t kEndStart = 64;  // ids read at least, from either end

// At most `limit` ids of the order from its start, or backwards from its end (all when limit < 0).
DbeResult ReadIds(DbeCursor* c, bool backwards, int64_t limit, std::vector<int64_t>* ids) {
  const RowOrder& o = *c->order;
  const std::string& sql = backwards ? o.backwards : o.sql;
  Stmt& st = c->db->Cached(limit < 0 ? sql : sql + " LIMIT ?");
  if (!st.ok()) return FailSqlite(c->db->db, st.rc(), c->t->desc.name);
  size_t i = 0;
  for (; i < o.binds.size(); i++) st.Bind((int)i + 1, o.binds[i]);
  if (limit >= 0) st.Bind((int)i + 1, limit);
  ids->clear();
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) ids->push_back(sqlite3_column_int64(st.get(), 0));
  sqlite3_reset(st.get());
  if (rc != SQLITE_DONE) return FailSqlite(c->db->db, rc, c->t->desc.name);
  if (backwards) std::reverse(ids->begin(), ids->end());
  return kDbeOk;
}

// The ids from the start: a read that answers fewer than asked has all of them.
DbeResult ReadHead(DbeCursor* c, int64_t limit) {
  RowOrder& o = *c->order;
  if (DbeResult r = ReadIds(c, false, limit, &o.rowids)) return r;
  if (limit < 0 || (int64_t)o.rowids.size() < limit) {
    o.whole = true;
    o.total = (int64_t)o.rowids.size();
    o.tail.clear();
  }
  return kDbeOk;
}

DbeResult MakeWhole(DbeCursor* c) {
  RowOrder& o = *c->order;
  if (o.whole) return kDbeOk;
  return ReadHead(c, -1);
}

DbeResult CountWhere(DbeCursor* c, const std::string& extra, const std::vector<SqlValue>& extraBinds,
                     uint32_t* count) {
  std::vector<SqlValue> binds;
  std::string w = Where(c, &binds);
  if (!extra.empty()) {
    w += (w.empty() ? "" : " AND ") + extra;
    binds.insert(binds.end(), extraBinds.begin(), extraBinds.end());
  }
  Stmt& st = c->db->Cached("SELECT count(*) FROM " + From(c) + (w.empty() ? "" : " WHERE " + w));
  for (size_t i = 0; i < binds.size(); i++) st.Bind((int)i + 1, binds[i]);
  int rc = st.Step();
  *count = rc == SQLITE_ROW ? (uint32_t)sqlite3_column_int64(st.get(), 0) : 0;
  sqlite3_reset(st.get());
  return rc == SQLITE_ROW ? kDbeOk : FailSqlite(c->db->db, rc, c->t->desc.name);
}


DbeResult OrderTotal(DbeCursor* c, int64_t* total) {
  RowOrder& o = *c->order;
  if (o.whole) o.total = (int64_t)o.rowids.size();
  if (o.total < 0) {
    uint32_t n = 0;
    if (DbeResult r = CountWhere(c, {}, {}, &n)) return r;
    o.total = n;
  }
  *total = o.total;
  return kDbeOk;
}

// The id at a place when it has been read.
bool KnownId(const RowOrder& o, int64_t place, int64_t* rowid) {
  if (place >= 0 && place < (int64_t)o.rowids.size()) {
    *rowid = o.rowids[place];
    return true;
  }
  int64_t tailFrom = o.total - (int64_t)o.tail.size();
  if (o.whole || o.total < 0 || place < tailFrom || place >= o.total) return false;
  *rowid = o.tail[place - tailFrom];
  return true;
}

// The id at a place; *inside false past the last row. Near an end only the
// ids up to that place from that end are read.
DbeResult OrderIdAt(DbeCursor* c, int64_t place, int64_t* rowid, bool* inside) {
  RowOrder& o = *c->order;
  *inside = true;
  if (KnownId(o, place, rowid)) return kDbeOk;
  if (!o.whole && place < kEndPlaces) {
    if (DbeResult r = ReadHead(c, std::max<int64_t>({place + 1, 2 * (int64_t)o.rowids.size(), (int64_t)kEndStart})))
      return r;
  } else if (!o.whole) {
    int64_t total = 0;
    if (DbeResult r = OrderTotal(c, &total)) return r;
    if (place < total && total - place <= kEndPlaces) {
      int64_t want = std::max<int64_t>({total - place, 2 * (int64_t)o.tail.size(), (int64_t)kEndStart});
      if (DbeResult r = ReadIds(c, true, want, &o.tail)) return r;
      if ((int64_t)o.tail.size() != std::min(want, total)) return Fail(kDbeErrCorrupt, c->t->desc.name);
    } else if (place < total) {
      if (DbeResult r = MakeWhole(c)) return r;
    }
  }
  *inside = KnownId(o, place, rowid);
  return kDbeOk;
}

// The 0-based place of a row in the (valid) order; -1 when it is not in it.
// The place the cursor last knew is tried first, then the ids read at both
// ends; a row further in makes the whole order read.
DbeResult OrderPlaceOf(DbeCursor* c, int64_t rowid, int64_t* place) {
  RowOrder& o = *c->order;
  int64_t id = 0;
  if (c->seq >= 1 && KnownId(o, (int64_t)c->seq - 1, &id) && id == rowid) {
    *place = (int64_t)c->seq - 1;
    return kDbeOk;
  }
  auto find = [&] {
    auto at = std::find(o.rowids.begin(), o.rowids.end(), rowid);
    if (at != o.rowids.end()) return (int64_t)(at - o.rowids.begin());
    at = std::find(o.tail.begin(), o.tail.end(), rowid);
    if (at != o.tail.end()) return o.total - (int64_t)o.tail.size() + (at - o.tail.begin());
    return (int64_t)-1;
  };
  *place = find();
  if (*place >= 0 || o.whole) return kDbeOk;
  bool inside = true;
  if (o.rowids.size() < kEndStart) {
    if (DbeResult r = OrderIdAt(c, kEndStart - 1, &id, &inside)) return r;
    *place = find();
    if (*place >= 0 || o.whole) return kDbeOk;
  }
  if (o.tail.size() < kEndStart) {
    int64_t total = 0;
    if (DbeResult r = OrderTotal(c, &total)) return r;
    if (DbeResult r = OrderIdAt(c, total - (int64_t)kEndStart, &id, &inside)) return r;
    *place = find();
    if (*place >= 0) return kDbeOk;
  }
  if (DbeResult r = MakeWhole(c)) return r;
  *place = find();
  return kDbeOk;
}

DbeResult LockRow(DbeCursor* c, int64_t rowid) {
  FolderLocks* locks = TableLocks(c->t);
  if (!locks) return kDbeOk;
  std::string key = c->t->LockKey("R", rowid);
  if (locks->Holds(key)) return Fail(kDbeErrAlreadyLocked, c->t->desc.name);
  std::string holder;
  if (!locks->Acquire(key, LockMode::Exclusive, &holder))
    return Fail(kDbeErrLocked, c->t->desc.name, c->t->path, holder);
  c->lockedRows.insert(rowid);
  return kDbeOk;
}

void UnlockRow(DbeCursor* c, int64_t rowid) {
  if (c->lockedRows.erase(rowid) && TableLocks(c->t))
    TableLocks(c->t)->Release(c->t->LockKey("R", rowid), LockMode::Exclusive);
}

// The session may write a row unless another session holds its record lock.
DbeResult RowWritable(DbeCursor* c, int64_t rowid) {
  std::string holder;
  std::string key = c->t->LockKey("R", rowid);
  FolderLocks* locks = TableLocks(c->t);
  if (locks && !locks->Holds(key) && locks->HeldByOther(key, &holder))
    return Fail(kDbeErrLocked, c->t->desc.name, c->t->path, holder);
  return kDbeOk;
}

DbeResult Deliver(DbeCursor* c, bool lock, uint8_t* buf, DbeRecProps* props) {
  DbeResult r = kDbeOk;
  if (lock) {
    r = LockRow(c, c->rowid);
    if (r != kDbeOk && r != kDbeErrAlreadyLocked) return r;
    Row fresh;
    if (DbeResult rr = ReadRowById(c, c->rowid, &fresh)) {
      // A lock taken here for a row that is gone would outlive it.
      if (r == kDbeOk) UnlockRow(c, c->rowid);
      return rr;
    }
    c->current = std::move(fresh);
    c->currentSeen = SeenNow(c);
  }
  int lost = 0;
  int bad = buf ? RowToBuffer(c, c->current, buf, &lost) : 0;
  if (props) {
    props->physNo = (int32_t)c->rowid;
    props->locked = c->lockedRows.count(c->rowid) != 0;
    // Only a place known without counting: DbeGetSeqNo asks for it.
    props->seqNo = SeqKnown(c) ? (int32_t)c->seq : 0;
  }
  // The record is in buf and the cursor on it: the caller reports and reads on.
  if (bad) return Fail(kDbeErrCorrupt, c->t->desc.name, c->t->path, {}, c->t->desc.fields[bad - 1].name);
  if (lost) return Fail(kDbeErrTranslate, c->t->desc.name, {}, {}, c->t->desc.fields[lost - 1].name);
  return r;
}

bool Valid(DbeCursor* c) { return c && c->t && c->db; }

std::string Text(const SqlValue& v) {
  if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
  if (std::holds_alternative<int64_t>(v)) return std::to_string(std::get<int64_t>(v));
  if (std::holds_alternative<double>(v)) {
    char b[64];
    snprintf(b, sizeof b, "%.17g", std::get<double>(v));
    return b;
  }
  return {};
}

double Number(const SqlValue& v) {
  if (std::holds_alternative<int64_t>(v)) return (double)std::get<int64_t>(v);
  if (std::holds_alternative<double>(v)) return std::get<double>(v);
  if (std::holds_alternative<std::string>(v)) return atof(std::get<std::string>(v).c_str());
  return 0;
}

bool SameValue(const SqlValue& a, const SqlValue& b) {
  if (std::holds_alternative<SqlBlob>(a) || std::holds_alternative<SqlBlob>(b)) return a == b;
  bool an = !std::holds_alternative<std::string>(a) && !std::holds_alternative<std::monostate>(a);
  bool bn = !std::holds_alternative<std::string>(b) && !std::holds_alternative<std::monostate>(b);
  if (an && bn) return Number(a) == Number(b);
  if (std::holds_alternative<std::monostate>(a) || std::holds_alternative<std::monostate>(b))
    return a.index() == b.index();
  return Text(a) == Text(b);
}

unsigned NativeCp(const DbeCursor* c) {
  if (!c->t->codePage) c->t->codePage = LangCodePage(c->t->desc.langDriver);
  return c->t->codePage;
}
}  // namespace

// The one way a value goes into a record buffer: n bytes into the field's own
// room (n is at most its length), the blank flag set. Always inlined: where n
// is a constant the copy is a move, as this runs for every field of every row read.
[[gnu::always_inline]] static inline void PutValue(uint8_t* buf, const DbeFieldDesc& f, const void* v, size_t n) {
  if (n <= f.length) CopyBytes(buf + f.offset + 1, v, n);
  else CopyBytes(buf + f.offset + 1, v, f.length);
  buf[f.offset] = 1;
}

// A stored number; false when the value is a text that is no number (an
// empty text is 0) or a number that is not finite.
static bool StoredNumber(const SqlValue& v, double* d) {
  if (const std::string* s = std::get_if<std::string>(&v)) {
    *d = 0;
    return s->empty() || NumberText(*s, d);
  }
  *d = Number(v);
  return std::isfinite(*d);
}

// Whether a field takes part in the table's primary index, whose key the
// engine never stores NULL.
static bool IsPrimaryKeyField(const TableFile& t, int field) {
  for (const DbeIndexDesc& ix : t.desc.indexes)
    if (ix.primary)
      for (int i = 0; i < ix.fieldCount; i++)
        if (ix.fields[i] == field) return true;
  return false;
}

// A stored whole number within [lo, hi].
static bool StoredInt(const SqlValue& v, int64_t lo, int64_t hi, int64_t* out) {
  if (const int64_t* i = std::get_if<int64_t>(&v)) {
    *out = *i;
    return *i >= lo && *i <= hi;
  }
  double d;
  if (!StoredNumber(v, &d) || !(d >= (double)lo - 0.5 && d < (double)hi + 0.5)) return false;
  *out = llround(d);
  return true;
}

// Unicode (BMP) to the bytes of a single-byte code page, 0 where it has none:
// the system's own table, taken once per code page, only where a byte goes
// there and back unchanged (no best fit).
static const uint8_t* NarrowTable(unsigned cp) {
  static std::mutex guard;
  static std::vector<std::pair<unsigned, std::unique_ptr<uint8_t[]>>> tables;
  std::lock_guard<std::mutex> hold(guard);
  for (const auto& [page, table] : tables)
    if (page == cp) return table.get();
  auto table = std::make_unique<uint8_t[]>(0x10000);
  for (int b = 0x80; b < 0x100; b++) {
    char in = (char)b, back = 0;
    wchar_t w = 0;
    BOOL usedDefault = FALSE;
    if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &in, 1, &w, 1) == 1 && w >= 0x80 &&
        WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &w, 1, &back, 1, nullptr, &usedDefault) == 1 && !usedDefault &&
        back == in)
      table[w] = (uint8_t)b;
  }
  tables.emplace_back(cp, std::move(table));
  return tables.back().second.get();
}

// A UTF-8 text into a single-byte code page, straight into dest (at most room
// bytes): its length there, or -1 when a character needs the system's
// conversion (one the code page lacks, or bytes that are no UTF-8).
static long NarrowInto(const std::string& s, const uint8_t* table, char* dest, size_t room) {
  size_t n = 0;
  const unsigned char *p = (const unsigned char*)s.data(), *end = p + s.size();
  while (p < end) {
    unsigned ch = *p;
    if (ch < 0x80) {
      p++;
    } else if ((ch & 0xE0) == 0xC0 && ch >= 0xC2 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      ch = ((ch & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if ((ch & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      ch = ((ch & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      if (ch < 0x800 || (ch >= 0xD800 && ch < 0xE000)) return -1;
      p += 3;
    } else {
      return -1;
    }
    if (ch >= 0x80 && !(ch = table[ch])) return -1;
    if (n < room) dest[n] = (char)ch;
    n++;
  }
  return (long)n;
}

int RowToBuffer(const DbeCursor* c, const Row& row, uint8_t* buf, int* lost) {
  memset(buf, 0, c->t->recordSize);
  if (lost) *lost = 0;
  unsigned cp = NativeCp(c);
  const uint8_t* narrow = nullptr;
  int bad = 0;
  for (const DbeFieldDesc& f : c->t->desc.fields) {
    const SqlValue& v = row.values[f.number - 1];
    bool fits = true;
    if (std::holds_alternative<std::monostate>(v)) {
      // A NULL key falls out of the key's order and out of its uniqueness.
      if (!bad && IsPrimaryKeyField(*c->t, f.number)) bad = f.number;
      continue;
    }
    if (std::holds_alternative<SqlBlob>(v)) {
      if (!bad) bad = f.number;  // never a value of any field: left blank
      continue;
    }
    switch (f.type) {
      case kFldZString:
      case kFldBlob: {
        // ASCII texts are the same in every code page: copied as they are.
        const std::string* text = std::get_if<std::string>(&v);
        std::string converted;
        if (text && !IsAscii(*text)) {
          // Most texts go straight into the field's room, without the heap.
          if (!narrow) narrow = NarrowTable(cp);
          long n = NarrowInto(*text, narrow, (char*)buf + f.offset + 1, f.length - 1u);
          if (n >= 0) {
            buf[f.offset] = 1;
            fits = f.type == kFldBlob || (size_t)n < f.length;
            break;
          }
        }
        if (!text || !IsAscii(*text)) {
          bool l = false;
          converted = FromUtf8(Text(v), cp, &l);
          text = &converted;
          if (l && lost && !*lost) *lost = f.number;
        }
        // A memo longer than the buffer's part of it is not damage.
        fits = f.type == kFldBlob || text->size() < f.length;
        PutValue(buf, f, text->data(), std::min<size_t>(text->size(), f.length - 1u));
        break;
      }
      case kFldDate: {
        int32_t d;
        const std::string* iso = std::get_if<std::string>(&v);
        if (iso ? IsoToDate(*iso, &d) : IsoToDate(Text(v), &d)) PutValue(buf, f, &d, 4);
        else fits = iso && iso->empty();  // a blank key date is stored as ""
        break;
      }
      case kFldBool: {
        std::string s = Text(v);
        if (s.empty()) break;
        bool yes = s == "T" || s == "t" || s == "1";
        if (!yes && s != "F" && s != "f" && s != "0") {
          fits = false;
          break;
        }
        int16_t b = yes ? 1 : 0;
        PutValue(buf, f, &b, 2);
        break;
      }
      // Unsigned fields are kept in these types: their whole range reads back as its bits.
      case kFldInt16: {
        int64_t i;
        if ((fits = StoredInt(v, INT16_MIN, UINT16_MAX, &i))) {
          int16_t x = (int16_t)i;
          PutValue(buf, f, &x, 2);
        }
        break;
      }
      case kFldInt32: {
        int64_t i;
        if ((fits = StoredInt(v, INT32_MIN, UINT32_MAX, &i))) {
          int32_t x = (int32_t)i;
          PutValue(buf, f, &x, 4);
        }
        break;
      }
      case kFldFloat: {
        double d;
        if ((fits = StoredNumber(v, &d))) PutValue(buf, f, &d, 8);
        break;
      }
      case kFldBcd: {
        // Beyond the field or the exact range: never a silent blank, the read reports it.
        DbeBcd bcd;
        double d;
        if (StoredNumber(v, &d) && BcdFromStored(d, (uint8_t)std::clamp<int>(f.units1, 1, 64), (uint8_t)f.units2, &bcd))
          PutValue(buf, f, &bcd, sizeof bcd);
        else
          fits = false;
        break;
      }
    }
    if (!fits && !bad) bad = f.number;
  }
  return bad;
}

SqlValue StoredField::Value() const {
  switch (type) {
    case SQLITE_INTEGER: return integer;
    case SQLITE_FLOAT: return real;
    case SQLITE_TEXT: return std::string(text, size);
    default: return {};
  }
}

DbeResult GetStoredField(const DbeCursor* c, const DbeFieldDesc& f, const uint8_t* buf, StoredField* out) {
  const uint8_t* p = buf + f.offset + 1;
  auto setText = [out](const char* text, size_t size) {
    out->type = SQLITE_TEXT;
    out->text = text;
    out->size = size;
  };
  auto setInt = [out](int64_t value) {
    out->type = SQLITE_INTEGER;
    out->integer = value;
  };
  out->type = SQLITE_NULL;
  if (buf[f.offset] == 0) {
    // Blank key fields are stored as empty or zero: NULL would fall out of key order.
    if (!IsIndexedField(*c->t, f.number)) return kDbeOk;
    if (f.type == kFldZString || f.type == kFldDate || f.type == kFldBool) setText("", 0);
    else setInt(0);
    return kDbeOk;
  }
  switch (f.type) {
    case kFldZString:
    case kFldBlob: {
      const char* text = (const char*)p;
      size_t size = strnlen(text, f.length);
      if (std::all_of(text, text + size, [](char ch) { return (unsigned char)ch < 0x80; })) {
        setText(text, size);
      } else {
        out->own = ToUtf8(std::string(text, size), NativeCp(c));
        setText(out->own.data(), out->own.size());
      }
      return kDbeOk;
    }
    case kFldDate: {
      int32_t d;
      memcpy(&d, p, 4);
      if (d > 0) out->own = DateToIso(d);
      else out->own.clear();
      setText(out->own.data(), out->own.size());
      return kDbeOk;
    }
    case kFldBool: {
      int16_t b;
      memcpy(&b, p, 2);
      setText(b ? "T" : "F", 1);
      return kDbeOk;
    }
    case kFldInt16: {
      int16_t i;
      memcpy(&i, p, 2);
      setInt(i);
      return kDbeOk;
    }
    case kFldInt32: {
      int32_t i;
      memcpy(&i, p, 4);
      setInt(i);
      return kDbeOk;
    }
    case kFldFloat: {
      double d;
      memcpy(&d, p, 8);
      if (std::isfinite(d)) {
        out->type = SQLITE_FLOAT;
        out->real = d;
      }
      return kDbeOk;
    }
    case kFldBcd: {
      DbeBcd bcd;
      memcpy(&bcd, p, sizeof bcd);
      // The stored double is the one nearest the exact decimal, so it reads back exact.
      if (!BcdToStored(bcd, &out->real)) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
      out->type = SQLITE_FLOAT;
      return kDbeOk;
    }
    default: return kDbeOk;
  }
}

// The stored value of one field of a record buffer.
static SqlValue FieldValue(const DbeCursor* c, const DbeFieldDesc& f, const uint8_t* buf, DbeResult* rc) {
  StoredField field;
  if (DbeResult r = GetStoredField(c, f, buf, &field)) *rc = r;
  return field.Value();
}

DbeResult BufferToValues(const DbeCursor* c, const uint8_t* buf, std::vector<SqlValue>* values) {
  values->clear();
  DbeResult rc = kDbeOk;
  for (const DbeFieldDesc& f : c->t->desc.fields) values->push_back(FieldValue(c, f, buf, &rc));
  return rc;
}

DbeResult NewCursor(DbeDatabase* db, TableFile* t, const DbeOpenArgs& args, DbeCursor** out) {
  *out = nullptr;
  int index = -1;
  if (args.indexName && *args.indexName) {
    std::string want = Upper(args.indexName);
    bool primary = want.size() > 3 && want.compare(want.size() - 3, 3, ".PX") == 0;
    for (size_t i = 0; i < t->desc.indexes.size(); i++) {
      const DbeIndexDesc& ix = t->desc.indexes[i];
      if (Upper(ix.name) == want || (primary && ix.primary)) index = (int)i;
    }
    if (index < 0) return Fail(kDbeErrNoSuchIndex, t->desc.name, t->path);
  } else if (args.indexNumber > 0 && args.indexNumber != 0xFFFF) {
    for (size_t i = 0; i < t->desc.indexes.size(); i++)
      if (t->desc.indexes[i].number == args.indexNumber) index = (int)i;
    if (index < 0) return Fail(kDbeErrNoSuchIndex, t->desc.name, t->path);
  }
  if (FolderLocks* locks = TableLocks(t)) {
    std::string holder;
    LockMode mode = args.exclusive ? LockMode::Exclusive : LockMode::Shared;
    if (!locks->Acquire(t->LockKey("O"), mode, &holder)) return Fail(kDbeErrFileBusy, t->desc.name, t->path, holder);
    if (locks->HeldByOther(t->LockKey("P"), &holder)) {
      locks->Release(t->LockKey("O"), mode);
      return Fail(kDbeErrFileLocked, t->desc.name, t->path, holder);
    }
  }
  auto c = new DbeCursor();
  c->db = db;
  c->t = t;
  c->index = index;
  c->readOnly = args.readOnly || db->readOnly;
  c->exclusive = args.exclusive;
  c->translate = args.translate;
  c->unidirectional = args.unidirectional;
  t->refs++;
  if (c->exclusive) t->exclusiveRefs++;
  t->cursors.push_back(c);
  *out = c;
  return kDbeOk;
}

}  // namespace trw::dbe

using namespace trw::dbe;
using Pos = DbeCursor::Pos;

DbeResult DbeOpenTable(DbeDatabase* db, const char* table, const DbeOpenArgs& args, DbeCursor** cursor) {
  *cursor = nullptr;
  if (!db) return Fail(kDbeErrInvalidHandle);
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, table ? table : "", args.driver, &t)) return r;
  DbeResult r = NewCursor(db, t, args, cursor);
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeCloseCursor(DbeCursor* c) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  DbeDatabase* db = c->db;
  TableFile* t = c->t;
  for (int64_t row : std::vector<int64_t>(c->lockedRows.begin(), c->lockedRows.end())) UnlockRow(c, row);
  std::erase(t->cursors, c);
  // The batch ends with the last exclusive cursor or the table's last cursor
  // under the write lock: its commit, or an earlier rollback, is answered here.
  DbeResult r = kDbeOk;
  if ((c->exclusive && t->exclusiveRefs == 1) || (t->cursors.empty() && t->writeLocked)) r = CommitBatch(db);
  if (c->exclusive) t->exclusiveRefs--;
  if (t->cursors.empty() && t->writeLocked) {
    t->writeLocked = false;
    if (TableLocks(t)) TableLocks(t)->Release(t->LockKey("W"), LockMode::Exclusive);
  }
  if (!t->Batching()) {
    DbeResult f = TakeBatchFailure(t);
    if (!r) r = f;
  }
  if (TableLocks(t)) TableLocks(t)->Release(t->LockKey("O"), c->exclusive ? LockMode::Exclusive : LockMode::Shared);
  for (DbeStatement* s : db->statements)
    if (s->lastAnswer == c) s->lastAnswer = nullptr;
  delete c;
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeCloneCursor(DbeCursor* c, bool readOnly, bool unidirectional, DbeCursor** clone) {
  *clone = nullptr;
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  DbeOpenArgs args;
  args.readOnly = readOnly || c->readOnly;
  args.translate = c->translate;
  args.unidirectional = unidirectional;
  if (DbeResult r = NewCursor(c->db, c->t, args, clone)) return r;
  DbeCursor* n = *clone;
  n->index = c->index;
  n->where = c->where;
  n->fromAlias = c->fromAlias;
  n->hasLow = c->hasLow; n->hasHigh = c->hasHigh; n->lowIncl = c->lowIncl; n->highIncl = c->highIncl;
  n->low = c->low; n->high = c->high;
  n->pos = c->pos; n->key = c->key; n->keyFields = c->keyFields; n->rowid = c->rowid;
  n->current = c->current; n->haveCurrent = c->haveCurrent; n->currentSeen = c->currentSeen;
  n->seq = c->seq; n->seqKnown = c->seqKnown; n->seqSeen = c->seqSeen;
  // A clone shows the same rows: it gets copies of the filters, handles of its own.
  for (const auto& f : c->filters) n->filters.push_back(std::make_unique<DbeFilter>(*f));
  return kDbeOk;
}

namespace {
// Cut to the room, always terminated (the room is zeroed before).
template <size_t N>
void CopyName(char (&to)[N], std::string_view from) {
  memcpy(to, from.data(), std::min(from.size(), N - 1));
}
}  // namespace

// Asked for every record read by the table layer: no formatting here.
DbeResult DbeGetCursorProps(DbeCursor* c, DbeCursorProps* p) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  *p = DbeCursorProps{};
  CopyName(p->tableName, c->t->path);
  CopyName(p->tableType, c->t->dbf ? "DBASE" : "PARADOX");
  p->fieldCount = (uint16_t)c->t->desc.fields.size();
  p->recordSize = c->t->recordSize;
  p->indexCount = (uint16_t)c->t->desc.indexes.size();
  p->level = c->t->desc.level;
  p->readOnly = c->readOnly;
  p->exclusive = c->exclusive;
  p->temporary = c->t->temp;
  CopyName(p->langDriver, c->t->desc.langDriver);
  p->translate = c->translate;
  if (c->index >= 0)
    for (int f : KeyFields(c)) p->keySize = (uint16_t)(p->keySize + c->t->desc.fields[f - 1].length);
  return kDbeOk;
}

DbeResult DbeGetFieldDescs(DbeCursor* c, std::vector<DbeFieldDesc>* fields) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  *fields = c->t->desc.fields;
  return kDbeOk;
}

DbeResult DbeGetFieldDesc(DbeCursor* c, uint16_t field, DbeFieldDesc* desc) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (field < 1 || field > c->t->desc.fields.size()) return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
  *desc = c->t->desc.fields[field - 1];
  return kDbeOk;
}

DbeResult DbeSetCursorProp(DbeCursor* c, uint32_t prop, uint32_t value) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (prop != kCurPropTranslate) return Fail(kDbeErrInvalidParam);
  c->translate = value != 0;
  return kDbeOk;
}

DbeResult DbeGetCursorProp(DbeCursor* c, uint32_t prop, uint32_t* value) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (prop != kCurPropTranslate) return Fail(kDbeErrInvalidParam);
  *value = c->translate ? 2 : 0;
  return kDbeOk;
}

DbeResult DbeSwitchToIndex(DbeCursor* c, const char* indexName, uint16_t indexNumber, bool stayOnRecord) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  int index = -1;
  std::string want = Upper(indexName ? indexName : "");
  bool primary = want.size() > 3 && want.compare(want.size() - 3, 3, ".PX") == 0;
  for (size_t i = 0; i < c->t->desc.indexes.size(); i++) {
    const DbeIndexDesc& ix = c->t->desc.indexes[i];
    if (want.empty() ? ix.number == indexNumber : (Upper(ix.name) == want || (primary && ix.primary))) index = (int)i;
  }
  if (index < 0) return Fail(kDbeErrNoSuchIndex, c->t->desc.name, c->t->path);
  if (index == c->index && c->t->desc.indexes[index].primary) return kDbeErrPrimaryIndex;
  c->index = index;
  c->hasLow = c->hasHigh = false;
  c->ahead.clear();
  if (stayOnRecord && c->haveCurrent) StandOn(c, c->current);
  else { c->pos = Pos::Bof; c->haveCurrent = false; }
  return kDbeOk;
}

DbeResult DbeGetIndexDescs(DbeCursor* c, std::vector<DbeIndexDesc>* indexes) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  *indexes = c->t->desc.indexes;
  return kDbeOk;
}

DbeResult DbeAddIndex(DbeCursor* c, const DbeIndexDesc& indexIn) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  DbeIndexDesc ix = indexIn;
  TableFile* t = c->t;
  if (ix.fieldCount == 0 || ix.fieldCount > 16) return Fail(kDbeErrInvalidParam, t->desc.name);
  if (ix.primary) ix.number = 0;
  else if (ix.number == 0) {
    ix.number = 1;
    for (const DbeIndexDesc& e : t->desc.indexes) ix.number = std::max<uint16_t>(ix.number, e.number + 1);
  }
  for (const DbeIndexDesc& e : t->desc.indexes)
    if (e.number == ix.number || (ix.name[0] && Upper(e.name) == Upper(ix.name))) return Fail(kDbeErrTableExists, t->desc.name);
  std::string cols;
  for (int i = 0; i < ix.fieldCount; i++) {
    if (ix.fields[i] < 1 || ix.fields[i] > t->desc.fields.size()) return Fail(kDbeErrInvalidParam, t->desc.name);
    cols += (i ? "," : "") + Col(c, ix.fields[i]);
  }
  if (DbeResult r = BeginWrite(c->db, t)) return r;
  std::string fields;
  for (int i = 0; i < ix.fieldCount; i++) fields += (i ? "," : "") + std::to_string(ix.fields[i]);
  DbeResult r = kDbeOk;
  std::string ddl = std::string("CREATE ") + (ix.unique || ix.primary ? "UNIQUE " : "") + "INDEX " + t->alias + ".ix" +
                    std::to_string(ix.number) + " ON data(" + cols + ")";
  if (int rc = Exec(c->db->db, ddl)) r = FailSqlite(c->db->db, rc, t->desc.name);
  // A .DBF keeps no index: its index lives in the session's copy of the rows,
  // which has no description table.
  if (r == kDbeOk && !t->dbf) {
    Stmt st(c->db->db, "INSERT INTO " + t->alias + ".trw_indexes VALUES (?,?,?,?,?)");
    SqlValue v[] = {(int64_t)ix.number, ToUtf8(ix.name, 1251), (int64_t)ix.primary, (int64_t)(ix.unique || ix.primary), fields};
    for (int i = 0; i < 5; i++) st.Bind(i + 1, v[i]);
    if (st.Step() != SQLITE_DONE) r = FailSqlite(c->db->db, st.rc(), t->desc.name);
  }
  r = EndWrite(c->db, t, r);
  if (r == kDbeOk) t->desc.indexes.push_back(ix);
  c->db->cache.clear();
  return r;
}

DbeResult DbeDeleteIndex(DbeCursor* c, const char* indexName, uint16_t indexNumber) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  TableFile* t = c->t;
  std::string want = Upper(indexName ? indexName : "");
  for (size_t i = 0; i < t->desc.indexes.size(); i++) {
    DbeIndexDesc ix = t->desc.indexes[i];
    if (want.empty() ? ix.number != indexNumber : Upper(ix.name) != want) continue;
    if (DbeResult r = BeginWrite(c->db, t)) return r;
    c->db->cache.clear();
    int rc = Exec(c->db->db, "DROP INDEX " + t->alias + ".ix" + std::to_string(ix.number));
    if (!rc && !t->dbf)
      rc = Exec(c->db->db, "DELETE FROM " + t->alias + ".trw_indexes WHERE num=" + std::to_string(ix.number));
    if (rc) return EndWrite(c->db, t, FailSqlite(c->db->db, rc, t->desc.name));
    t->desc.indexes.erase(t->desc.indexes.begin() + i);
    for (DbeCursor* o : t->cursors) {
      if (o->index == (int)i) { o->index = -1; o->pos = Pos::Bof; o->haveCurrent = false; }
      else if (o->index > (int)i) o->index--;
    }
    return EndWrite(c->db, t, kDbeOk);
  }
  return Fail(kDbeErrNoSuchIndex, t->desc.name, t->path);
}

DbeResult DbeRegenIndex(DbeCursor* c, const char* indexName, uint16_t indexNumber) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  std::string want = Upper(indexName ? indexName : "");
  for (const DbeIndexDesc& ix : c->t->desc.indexes) {
    if (want.empty() ? ix.number != indexNumber : Upper(ix.name) != want) continue;
    if (c->t->dbf) return kDbeOk;
    if (int rc = Exec(c->db->db, "REINDEX " + c->t->alias + ".ix" + std::to_string(ix.number)))
      return FailSqlite(c->db->db, rc, c->t->desc.name);
    return kDbeOk;
  }
  return Fail(kDbeErrNoSuchIndex, c->t->desc.name, c->t->path);
}

static DbeResult Convert(DbeCursor* c, char* text, bool* lost, bool toAnsi) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  unsigned cp = NativeCp(c);
  std::string s = text;
  std::string out = toAnsi ? FromUtf8(ToUtf8(s, cp), 1251, lost) : FromUtf8(ToUtf8(s, 1251), cp, lost);
  memcpy(text, out.c_str(), std::min(out.size(), s.size()) + 1);
  text[std::min(out.size(), s.size())] = '\0';
  return kDbeOk;
}
DbeResult DbeNativeToAnsi(DbeCursor* c, char* text, bool* lost) { return Convert(c, text, lost, true); }
DbeResult DbeAnsiToNative(DbeCursor* c, char* text, bool* lost) { return Convert(c, text, lost, false); }

//--- Moving and reading
// Before the first or after the last row.
static DbeResult StandAtEnd(DbeCursor* c, Pos end) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->pos = end;
  c->haveCurrent = false;
  ShelveRows(c, &c->ahead, 0);
  c->seqKnown = false;
  if (end == Pos::Bof) KnowSeq(c, 0);
  return kDbeOk;
}

DbeResult DbeSetToBegin(DbeCursor* c) { return StandAtEnd(c, Pos::Bof); }
DbeResult DbeSetToEnd(DbeCursor* c) { return StandAtEnd(c, Pos::Eof); }

DbeResult DbeGetNextRecord(DbeCursor* c, bool lock, uint8_t* buf, DbeRecProps* props) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  bool knew = SeqKnown(c) && (c->pos == Pos::On || c->pos == Pos::Bof);
  uint32_t seq = c->seq;
  if (c->aheadPos >= c->ahead.size() || c->aheadVersion != c->t->localVersion) {
    bool usedUp = !c->ahead.empty() && c->aheadPos >= c->ahead.size() && c->aheadVersion == c->t->localVersion;
    c->aheadSize = usedUp ? std::min(std::max(kAhead, c->aheadSize * kAheadGrowth), kAheadMax) : kAhead;
    c->aheadPos = 0;
    if (DbeResult r = Fetch(c, true, c->aheadSize, &c->ahead)) return r;
    c->aheadVersion = c->t->localVersion;
    if (c->ahead.empty()) {
      c->pos = Pos::Eof;
      c->haveCurrent = false;
      c->seqKnown = false;
      return kDbeErrEof;
    }
  }
  StandOn(c, c->ahead[c->aheadPos++]);
  if (knew) KnowSeq(c, seq + 1);
  return Deliver(c, lock, buf, props);
}

// Past the last row (forward) or before the first.
static DbeResult RanOut(DbeCursor* c, bool forward) {
  StandAtEnd(c, forward ? Pos::Eof : Pos::Bof);
  return forward ? kDbeErrEof : kDbeErrBof;
}

// Moves skip + 1 rows forward or back from the position by the order's row
// ids: stands on that row, or past the end it ran into. Only that row is read.
static DbeResult Jump(DbeCursor* c, bool forward, size_t skip) {
  ReadSnapshot snapshot(c->db);
  if (DbeResult r = ValidOrder(c)) return r;
  int64_t from = -1;  // the position's place: -1 before the first, the count after the last
  if (c->pos == Pos::Eof) {
    if (DbeResult r = OrderTotal(c, &from)) return r;
  } else if (c->pos == Pos::On) {
    if (DbeResult r = OrderPlaceOf(c, c->rowid, &from)) return r;
  }
  if (from < 0 && c->pos != Pos::Bof) {
    // Between rows (after a key search, or the row is gone): the first row beyond is one step.
    std::vector<Row> rows;
    if (DbeResult r = Fetch(c, forward, 1, &rows)) return r;
    if (rows.empty()) return RanOut(c, forward);
    if (DbeResult r = OrderPlaceOf(c, rows[0].rowid, &from)) return r;
    if (from < 0) return Fail(kDbeErrRecDeleted, c->t->desc.name);
    if (skip == 0) {
      c->ahead.clear();
      StandOn(c, rows[0]);
      KnowSeq(c, (uint32_t)from + 1);
      return kDbeOk;
    }
    skip--;
  }
  int64_t to = forward ? from + (int64_t)skip + 1 : from - (int64_t)skip - 1;
  int64_t id = 0;
  bool inside = false;
  if (to >= 0)
    if (DbeResult r = OrderIdAt(c, to, &id, &inside)) return r;
  if (!inside) return RanOut(c, forward);
  Row row;
  if (DbeResult r = ReadRowById(c, id, &row)) return r;
  c->ahead.clear();
  StandOn(c, row);
  KnowSeq(c, (uint32_t)to + 1);
  return kDbeOk;
}

// Moves skip + 1 rows forward or back from the position: stands on that row,
// or past the end it ran into. A single step reads on from the position's key;
// a longer move goes by place.
static DbeResult Step(DbeCursor* c, bool forward, size_t skip) {
  if (skip > 0) return Jump(c, forward, skip);
  bool knew = SeqKnown(c) && (c->pos == Pos::On || c->pos == Pos::Bof);
  uint32_t seq = c->seq;
  std::vector<Row> rows;
  if (DbeResult r = Fetch(c, forward, 1, &rows)) return r;
  c->ahead.clear();
  if (rows.empty()) return RanOut(c, forward);
  StandOn(c, rows[0]);
  if (knew && (forward || seq > 1)) KnowSeq(c, forward ? seq + 1 : seq - 1);
  return kDbeOk;
}

DbeResult DbeGetPriorRecord(DbeCursor* c, bool lock, uint8_t* buf, DbeRecProps* props) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (c->unidirectional) return Fail(kDbeErrInvalidParam, c->t->desc.name);
  if (DbeResult r = Step(c, false, 0)) return r;
  return Deliver(c, lock, buf, props);
}

DbeResult DbeGetRecord(DbeCursor* c, bool lock, uint8_t* buf, DbeRecProps* props) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (!c->haveCurrent || c->pos != Pos::On) return Fail(kDbeErrNoCurrRec, c->t->desc.name);
  // The row as read stays good, as rows read ahead do, until a change is seen.
  if (!lock && !(c->currentSeen == SeenNow(c))) {
    Row fresh;
    if (DbeResult r = ReadRowById(c, c->rowid, &fresh)) return r;
    c->current = std::move(fresh);
    c->currentSeen = SeenNow(c);
  }
  return Deliver(c, lock, buf, props);
}

DbeResult DbeGetRelativeRecord(DbeCursor* c, int32_t offset, bool lock, uint8_t* buf, DbeRecProps* props) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (offset == 0) return DbeGetRecord(c, lock, buf, props);
  // Widened first: the magnitude of INT32_MIN is no int32.
  size_t distance = (size_t)(offset > 0 ? (int64_t)offset : -(int64_t)offset);
  if (DbeResult r = Step(c, offset > 0, distance - 1)) return r;
  return Deliver(c, lock, buf, props);
}

DbeResult DbeGetRecordCount(DbeCursor* c, uint32_t* count) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  // Counted once per order: the order's rows after this session's own writes are known.
  ReadSnapshot snapshot(c->db);
  int64_t total = 0;
  if (DbeResult r = ValidOrder(c)) return r;
  if (DbeResult r = OrderTotal(c, &total)) return r;
  *count = (uint32_t)total;
  return kDbeOk;
}

DbeResult DbeGetExactRecordCount(DbeCursor* c, uint32_t* count) { return DbeGetRecordCount(c, count); }

DbeResult DbeGetSeqNo(DbeCursor* c, uint32_t* seqNo) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (!c->haveCurrent || c->pos != Pos::On) return Fail(kDbeErrNoCurrRec, c->t->desc.name);
  if (SeqKnown(c)) {
    *seqNo = c->seq;
    return kDbeOk;
  }
  {
    ReadSnapshot snapshot(c->db);
    int64_t rank = -1;
    if (DbeResult r = ValidOrder(c)) return r;
    if (DbeResult r = OrderPlaceOf(c, c->rowid, &rank)) return r;
    if (rank >= 0) {
      KnowSeq(c, (uint32_t)rank + 1);
      *seqNo = c->seq;
      return kDbeOk;
    }
  }
  // The row is gone meanwhile: the rows before its key.
  uint32_t before = 0;
  DbeResult r = CountWhere(c, Tuple(c, c->key.size() - 1, true) + "<" + Params(c->key.size()), c->key, &before);
  *seqNo = before + 1;
  return r;
}

DbeResult DbeSetToSeqNo(DbeCursor* c, uint32_t seqNo) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (seqNo == 0) return Fail(kDbeErrInvalidParam, c->t->desc.name);
  StandAtEnd(c, Pos::Bof);
  return Step(c, true, seqNo - 1);
}

DbeResult DbeSetToRecordNo(DbeCursor* c, uint32_t physNo) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  Row row;
  if (ReadRowById(c, physNo, &row) != kDbeOk) return Fail(kDbeErrRecNotFound, c->t->desc.name);
  c->ahead.clear();
  StandOn(c, row);
  return kDbeOk;
}

// The first n key values of a key buffer, the last cut to partialLen characters.
static DbeResult KeyValues(DbeCursor* c, uint16_t fieldCount, uint16_t partialLen, const uint8_t* keyBuf,
                           std::vector<SqlValue>* out) {
  std::vector<int> kf = KeyFields(c);
  if (kf.empty()) return Fail(kDbeErrNoSuchIndex, c->t->desc.name);
  size_t n = fieldCount == 0 ? kf.size() : std::min<size_t>(fieldCount, kf.size());
  std::vector<SqlValue> all;
  if (DbeResult r = BufferToValues(c, keyBuf, &all)) return r;
  out->clear();
  for (size_t i = 0; i < n; i++) {
    SqlValue v = all[kf[i] - 1];
    if (std::holds_alternative<std::monostate>(v)) v = std::string();
    if (i + 1 == n && partialLen > 0 && std::holds_alternative<std::string>(v)) {
      std::string native = FromUtf8(std::get<std::string>(v), 1251);
      v = ToUtf8(native.substr(0, partialLen), 1251);
    }
    out->push_back(v);
  }
  return kDbeOk;
}

DbeResult DbeSetToKey(DbeCursor* c, DbeSearch cond, uint16_t fieldCount, uint16_t partialLen, const uint8_t* keyBuf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  std::vector<SqlValue> key;
  if (DbeResult r = KeyValues(c, fieldCount, partialLen, keyBuf, &key)) return r;
  c->ahead.clear();
  c->haveCurrent = false;
  c->keyFields = key.size();
  if (cond == DbeSearch::Gt && partialLen > 0 && std::holds_alternative<std::string>(key.back())) {
    // Past every text that begins with the partial key.
    std::get<std::string>(key.back()) += "\xF4\x8F\xBF\xBF";
    c->pos = Pos::Before;
  } else {
    c->pos = cond == DbeSearch::Gt ? Pos::After : Pos::Before;
  }
  c->key = key;
  c->seqKnown = false;
  if (cond != DbeSearch::Eq) return kDbeOk;
  // One row is enough to answer; it stays as the read-ahead for the next read.
  std::vector<Row> rows;
  if (DbeResult r = Fetch(c, true, 1, &rows)) return r;
  bool match = !rows.empty();
  std::vector<int> kf = KeyFields(c);
  for (size_t i = 0; match && i < key.size(); i++) {
    const SqlValue& have = rows[0].values[kf[i] - 1];
    bool partial = i + 1 == key.size() && partialLen > 0 && std::holds_alternative<std::string>(key[i]);
    if (partial) {
      const std::string& want = std::get<std::string>(key[i]);
      match = std::holds_alternative<std::string>(have) && std::get<std::string>(have).compare(0, want.size(), want) == 0;
    } else {
      match = SameValue(have, key[i]);
    }
  }
  if (!match) return Fail(kDbeErrRecNotFound, c->t->desc.name);
  c->ahead = std::move(rows);
  c->aheadPos = 0;
  c->aheadSize = 1;
  c->aheadVersion = c->t->localVersion;
  return kDbeOk;
}

DbeResult DbeGetRecordForKey(DbeCursor* c, uint16_t fieldCount, uint16_t partialLen, const uint8_t* keyBuf,
                             uint8_t* buf) {
  if (DbeResult r = DbeSetToKey(c, DbeSearch::Eq, fieldCount, partialLen, keyBuf)) return r;
  return DbeGetNextRecord(c, false, buf, nullptr);
}

DbeResult DbeSetRange(DbeCursor* c, uint16_t fieldCount, uint16_t partialLen, const uint8_t* low, bool lowIncl,
                      const uint8_t* high, bool highIncl) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->hasLow = c->hasHigh = false;
  if (low && KeyValues(c, fieldCount, 0, low, &c->low) != kDbeOk) return kDbeErrNoSuchIndex;
  if (high && KeyValues(c, fieldCount, 0, high, &c->high) != kDbeOk) return kDbeErrNoSuchIndex;
  if (high && partialLen > 0 && std::holds_alternative<std::string>(c->high.back()))
    std::get<std::string>(c->high.back()) += "\xF4\x8F\xBF\xBF";  // the whole prefix is inside
  c->hasLow = low != nullptr;
  c->hasHigh = high != nullptr;
  c->lowIncl = lowIncl;
  c->highIncl = highIncl;
  return DbeSetToBegin(c);
}

DbeResult DbeResetRange(DbeCursor* c) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->hasLow = c->hasHigh = false;
  return DbeSetToBegin(c);
}

DbeResult DbeReadBlock(DbeCursor* c, uint32_t* count, uint8_t* buf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  uint32_t want = *count, got = 0;
  DbeResult r = kDbeOk;
  while (got < want) {
    r = DbeGetNextRecord(c, false, buf + (size_t)got * c->t->recordSize, nullptr);
    // A record that lost characters is read: it ends the block, so the caller knows which.
    if (r == kDbeErrTranslate) got++;
    if (r != kDbeOk) break;
    got++;
  }
  *count = got;
  return r;
}

DbeResult DbeForceReread(DbeCursor* c) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->ahead.clear();
  return kDbeOk;
}

DbeResult DbeInitRecord(DbeCursor* c, uint8_t* buf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  memset(buf, 0, c->t->recordSize);
  return kDbeOk;
}

//--- Writes

static void NoteRowWrite(TableFile* t, int64_t rowid) { NoteRowWrites(t, {rowid}); }

DbeResult DbeInsertRecord(DbeCursor* c, bool lock, uint8_t* buf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (c->readOnly) return Fail(kDbeErrReadOnlyDb, c->t->desc.name);
  TableFile* t = c->t;
  std::vector<SqlValue> values;
  if (DbeResult r = BufferToValues(c, buf, &values)) return r;
  if (t->autoIncField) {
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
  if (t->insertSql.empty())
    t->insertSql = "INSERT INTO " + t->alias + ".data(" + (t->dbf ? "rowid," : "") + t->Columns() + ") VALUES " +
                   Params(values.size() + (t->dbf ? 1 : 0));
  Stmt& st = c->db->Cached(t->insertSql);
  int n = 1;
  if (t->dbf) st.Bind(n++, recNo);
  for (const SqlValue& v : values) st.Bind(n++, v);
  int rc = StepWrite(c->db, st.get());
  sqlite3_reset(st.get());
  if (rc != SQLITE_DONE) {
    DbeResult r = FailSqlite(c->db->db, rc, t->desc.name);
    if (t->dbf) DbfMarkDeleted(t, recNo);
    return EndWrite(c->db, t, r);
  }
  Row row;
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
  if (lock) return LockRow(c, c->rowid);
  return kDbeOk;
}

DbeResult DbeAppendRecord(DbeCursor* c, uint8_t* buf) { return DbeInsertRecord(c, false, buf); }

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
  for (const DbeFieldDesc& f : t->desc.fields) sets += (sets.empty() ? "" : ",") + Quote(ToUtf8(f.name, 1251)) + "=?";
  Stmt& st = c->db->Cached("UPDATE " + t->alias + ".data SET " + sets + " WHERE rowid=?");
  int n = 1;
  for (const SqlValue& v : values) st.Bind(n++, v);
  st.Bind(n, c->rowid);
  int rc = StepWrite(c->db, st.get());
  sqlite3_reset(st.get());
  if (rc != SQLITE_DONE) return EndWrite(c->db, t, FailSqlite(c->db->db, rc, t->desc.name));
  if (sqlite3_changes(c->db->db) == 0) return EndWrite(c->db, t, Fail(kDbeErrRecDeleted, t->desc.name));
  if (t->dbf) {
    if (DbeResult r = DbfWriteRow(t, c->rowid, values)) return EndWrite(c->db, t, r);
  }
  if (DbeResult r = EndWrite(c->db, t, kDbeOk)) return r;
  NoteRowWrite(t, c->rowid);
  Row row{c->rowid, values};
  StandOn(c, row);
  c->currentSeen = {};  // the values as stored are read when asked
  if (freeLock) UnlockRow(c, c->rowid);
  return kDbeOk;
}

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
    for (int64_t row : std::vector<int64_t>(c->lockedRows.begin(), c->lockedRows.end())) UnlockRow(c, row);
    return kDbeOk;
  }
  if (!c->haveCurrent || !c->lockedRows.count(c->rowid)) return Fail(kDbeErrNotLocked, c->t->desc.name);
  UnlockRow(c, c->rowid);
  return kDbeOk;
}

DbeResult DbeAcqTableLock(DbeCursor* c) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  TableFile* t = c->t;
  if (t->writeLocked) return Fail(kDbeErrAlreadyLocked, t->desc.name);
  std::string holder;
  if (TableLocks(t) && !TableLocks(t)->Acquire(t->LockKey("W"), LockMode::Exclusive, &holder))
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
  t->writeLocked = false;
  if (TableLocks(t)) TableLocks(t)->Release(t->LockKey("W"), LockMode::Exclusive);
  return r ? r : failed;
}

DbeResult DbeIsTableShared(DbeCursor* c, bool* shared) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  std::string holder;
  *shared = TableLocks(c->t) && TableLocks(c->t)->HeldByOther(c->t->LockKey("O"), &holder);
  return kDbeOk;
}

DbeResult DbeRegisterTableChanged(DbeCursor* c, DbeTableChanged callback) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->changed = std::move(callback);
  return kDbeOk;
}

//--- Filters
static bool OwnFilter(DbeCursor* c, DbeFilter* f) {
  for (const auto& p : c->filters)
    if (p.get() == f) return true;
  return false;
}

DbeResult DbeAddFilter(DbeCursor* c, const DbeFilterExpr& expr, uint16_t priority, DbeFilter** filter) {
  if (filter) *filter = nullptr;
  if (!Valid(c) || !filter) return Fail(kDbeErrInvalidHandle);
  static const char* const kOps[] = {"=", " IS NOT ", "<", "<=", ">", ">="};
  auto f = std::make_unique<DbeFilter>();
  f->priority = priority;
  std::vector<uint8_t> buf(c->t->recordSize);
  std::string any;
  for (const auto& group : expr.anyOf) {
    if (group.empty()) return Fail(kDbeErrInvalidParam, c->t->desc.name);
    std::string all;
    for (const DbeFilterCond& cond : group) {
      if (cond.field < 1 || cond.field > c->t->desc.fields.size())
        return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
      const DbeFieldDesc& fd = c->t->desc.fields[cond.field - 1];
      if ((size_t)cond.op > 5 || cond.value.empty()) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, fd.name);
      // The constant goes through the buffer as a record value would, so it compares as stored.
      std::vector<uint8_t> value(cond.value);
      value.resize(std::max<size_t>(value.size(), fd.length) + 1, 0);
      std::fill(buf.begin(), buf.end(), 0);
      if (DbeResult r = DbePutField(c, cond.field, buf.data(), value.data())) return r;
      all += std::string(all.empty() ? "" : " AND ") + Col(c, cond.field) + kOps[(size_t)cond.op] + "?";
      DbeResult rv = kDbeOk;
      f->binds.push_back(FieldValue(c, fd, buf.data(), &rv));
      if (rv) return rv;
    }
    any += (any.empty() ? "(" : " OR (") + all + ")";
  }
  if (any.empty()) return Fail(kDbeErrInvalidParam, c->t->desc.name);
  f->sql = "(" + any + ")";
  *filter = f.get();
  auto at = std::find_if(c->filters.begin(), c->filters.end(), [&](const auto& o) { return o->priority > priority; });
  c->filters.insert(at, std::move(f));
  return kDbeOk;
}

static DbeResult SetFilterActive(DbeCursor* c, DbeFilter* f, bool active) {
  if (!Valid(c) || !OwnFilter(c, f)) return Fail(kDbeErrInvalidHandle);
  if (f->active != active) {
    f->active = active;
    StandAtEnd(c, Pos::Bof);  // the rows changed: back to the start
  }
  return kDbeOk;
}

DbeResult DbeActivateFilter(DbeCursor* c, DbeFilter* f) { return SetFilterActive(c, f, true); }
DbeResult DbeDeactivateFilter(DbeCursor* c, DbeFilter* f) { return SetFilterActive(c, f, false); }

DbeResult DbeDropFilter(DbeCursor* c, DbeFilter* f) {
  if (DbeResult r = SetFilterActive(c, f, false)) return r;
  std::erase_if(c->filters, [&](const auto& p) { return p.get() == f; });
  return kDbeOk;
}

//--- Field values
DbeResult DbeGetField(DbeCursor* c, uint16_t field, const uint8_t* buf, void* dest, size_t destSize, bool* blank) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (field < 1 || field > c->t->desc.fields.size()) return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
  const DbeFieldDesc& f = c->t->desc.fields[field - 1];
  const uint8_t* p = buf + f.offset + 1;
  if (blank) *blank = buf[f.offset] == 0;
  if (!dest) return kDbeOk;
  if (f.type != kFldZString && f.type != kFldBlob) {
    if (destSize < f.length) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
    // The usual lengths as moves: every field read by the table layer comes here.
    switch (f.length) {
      case 2: memcpy(dest, p, 2); break;
      case 4: memcpy(dest, p, 4); break;
      case 8: memcpy(dest, p, 8); break;
      case sizeof(DbeBcd): memcpy(dest, p, sizeof(DbeBcd)); break;
      default: memcpy(dest, p, f.length);
    }
    return kDbeOk;
  }
  // Texts: what fits before the terminating zero, the rest of the field's room zero.
  if (destSize == 0) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
  std::string_view s((const char*)p, strnlen((const char*)p, f.length - 1u));
  std::string converted;
  if (c->translate && NativeCp(c) != 1251) s = converted = FromUtf8(ToUtf8(std::string(s), NativeCp(c)), 1251);
  size_t n = std::min(s.size(), destSize - 1);
  memset(dest, 0, std::min<size_t>(destSize, f.length));
  CopyBytes(dest, s.data(), n);
  ((char*)dest)[n] = '\0';
  return kDbeOk;
}

DbeResult DbePutField(DbeCursor* c, uint16_t field, uint8_t* buf, const void* src) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (field < 1 || field > c->t->desc.fields.size()) return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
  const DbeFieldDesc& f = c->t->desc.fields[field - 1];
  memset(buf + f.offset + 1, 0, f.length);
  buf[f.offset] = 0;
  if (!src) return kDbeOk;
  if (f.type == kFldZString || f.type == kFldBlob) {
    std::string s((const char*)src, strnlen((const char*)src, f.length - 1u));
    if (c->translate && NativeCp(c) != 1251) {
      // A text the table's code page cannot hold is refused, not stored changed.
      bool lost = false;
      s = FromUtf8(ToUtf8(s, 1251), NativeCp(c), &lost);
      if (lost) return Fail(kDbeErrTranslate, c->t->desc.name, c->t->path, {}, f.name);
    }
    PutValue(buf, f, s.data(), std::min<size_t>(s.size(), f.length - 1u));
  } else if (f.type == kFldBcd) {
    DbeBcd bcd;
    memcpy(&bcd, src, sizeof bcd);
    // Kept at the field's own precision and places, and only where storage is exact.
    double stored;
    if (!BcdRescale(bcd, (uint8_t)std::clamp<int>(f.units1, 1, 64), (uint8_t)f.units2, &bcd) ||
        !BcdToStored(bcd, &stored))
      return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
    PutValue(buf, f, &bcd, sizeof bcd);
  } else if (f.type == kFldDate) {
    int32_t d;
    memcpy(&d, src, 4);
    uint16_t m, dd;
    int16_t y;
    if (DbeDateDecode(d, &m, &dd, &y) != kDbeOk) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
    PutValue(buf, f, &d, sizeof d);
  } else {
    PutValue(buf, f, src, f.length);
  }
  return kDbeOk;
}

//--- Change detection
// Whether a cursor is still open: a callback may close cursors or databases.
static bool CursorAlive(DbeDatabase* db, DbeCursor* c) {
  if (!S().databases.count(db)) return false;
  for (auto& [k, t] : db->tables)
    if (std::find(t->cursors.begin(), t->cursors.end(), c) != t->cursors.end()) return true;
  return false;
}

DbeResult DbeCheckRefresh(bool* changed) {
  bool any = false;
  // Callbacks run after the walk: they may open and close tables and cursors.
  std::vector<std::pair<DbeDatabase*, DbeCursor*>> notify;
  for (DbeDatabase* db : S().databases) {
    // Inside a batch a look would keep every table read-locked until it commits: looked at after.
    if (db->inTxn) continue;
    for (auto& [k, t] : db->tables) {
      if (t->temp) continue;
      bool was = false;
      if (t->dbf) {
        DbfRefresh(db, t.get(), &was);
        was = t->dbfReloaded;
        t->dbfReloaded = false;
      } else {
        Stmt st(db->db, "PRAGMA " + t->alias + ".data_version");
        if (st.Step() != SQLITE_ROW) continue;
        int64_t v = sqlite3_column_int64(st.get(), 0);
        was = t->dataVersion >= 0 && v != t->dataVersion;
        t->dataVersion = v;
      }
      if (!was) continue;
      any = true;
      for (DbeCursor* c : t->cursors) {
        c->ahead.clear();
        if (c->changed) notify.push_back({db, c});
      }
    }
  }
  for (auto [db, c] : notify) {
    if (!CursorAlive(db, c) || !c->changed) continue;
    DbeTableChanged callback = c->changed;  // the callback may replace itself
    callback(c);
  }
  if (changed) *changed = any;
  return kDbeOk;
}

// A batch is committed without waiting: one that others' readers hold up
// stays open for the next call. A failed one is rolled back whole and its
// tables answer the failure when their lock is released.
void DbeIdle() {
  for (DbeDatabase* db : S().databases) CommitBatch(db, false);
  DbeCheckRefresh(nullptr);
}
