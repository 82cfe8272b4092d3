// Cursors' reading ahead: the SQL of a cursor's order and conditions, the
// blocks of rows read forward in key order from the position, and the reads of
// one row by its id.
#include <algorithm>

#include "dbengine/DbeCursorInternal.h"
#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {

namespace {
// Read-ahead: a first block of 64 rows, sixteen times as many while a cursor
// keeps reading forward through whole blocks. Each block is one read
// transaction, whose file locks and journal check go through the system each
// time (some 100-200 us under Wine), so a long walk reads in few of them; the
// file's shared lock is held only while one block is read. Past some thousand
// rows a block gains nothing: its rows are made anew by a fresh cursor and
// leave the processor's cache before they are read (a filtered answer of
// 35,000 journal rows read a third faster at 4,096 than at 16,384 rows).
constexpr size_t kAhead = 64;
constexpr size_t kAheadGrowth = 16;
constexpr size_t kAheadMax = 4096;
}  // namespace

std::vector<int> KeyFields(const DbeCursor* c) {
  std::vector<int> f;
  if (c->index >= 0) {
    const DbeIndexDesc& ix = c->t->desc.indexes[c->index];
    for (int i = 0; i < ix.fieldCount; i++) f.push_back(ix.fields[i]);
  }
  return f;
}

std::string Col(const DbeCursor* c, int field) {
  if (const TagKey* k = TagKeyOf(c->t, field)) return k->sql;
  return Quote(ToUtf8(c->t->desc.fields[field - 1].name, 1251));
}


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
  if (std::string tag = TagCondition(c); !tag.empty()) add(tag);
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

// A closing cursor leaves its rows to the table's next cursor: a walk with a
// cursor of its own makes no rows anew either.
void LeaveRows(DbeCursor* c) {
  ShelveRows(c, &c->ahead, 0);
  std::vector<Row>& kept = c->t->spareRows;
  while (!c->spareRows.empty() && kept.size() < kSpareMax) {
    kept.push_back(std::move(c->spareRows.back()));
    c->spareRows.pop_back();
  }
}

namespace {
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
  RowReader reader(c, false);
  std::string sql = "SELECT " + reader.Columns() + " FROM " + From(c) + (w.empty() ? "" : " WHERE " + w) +
                    " ORDER BY " + OrderBy(c, !forward) + " LIMIT ?";
  Stmt& st = c->db->Cached(sql);
  if (!st.ok()) return FailSqlite(c->db->db, st.rc(), c->t->desc.name);
  for (size_t i = 0; i < binds.size(); i++) st.Bind((int)i + 1, binds[i]);
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    if (*count == rows->size()) {
      std::vector<Row>& spare = c->spareRows.empty() ? c->t->spareRows : c->spareRows;
      if (spare.empty()) {
        rows->emplace_back();
      } else {
        rows->push_back(std::move(spare.back()));
        spare.pop_back();
      }
    }
    reader.Read(st.get(), &(*rows)[(*count)++]);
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
}  // namespace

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
  BuildTagAfterTransaction(c);  // before the snapshot, inside which the tag would not be marked built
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
  // A row a write made, or read in another order, lacks the tag's key.
  if (OnTag(c)) {
    size_t f = c->t->desc.indexes[(size_t)c->index].fields[0];
    if (c->current.values.size() < f || std::holds_alternative<std::monostate>(c->current.values[f - 1]))
      FillKeyValues(c, &c->current);
  }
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
  RowReader reader(c, true);
  std::string sql = "SELECT " + reader.Columns() + " FROM " + From(c) + " WHERE rowid=?" +
                    (w.empty() ? "" : " AND " + w);
  Stmt& st = c->db->Cached(sql);
  st.Bind(1, rowid);
  for (size_t i = 0; i < binds.size(); i++) st.Bind((int)i + 2, binds[i]);
  int rc = st.Step();
  if (rc == SQLITE_ROW) reader.Read(st.get(), row);
  sqlite3_reset(st.get());
  if (rc == SQLITE_ROW) return kDbeOk;
  if (rc == SQLITE_DONE) return Fail(kDbeErrRecDeleted, c->t->desc.name);
  return FailSqlite(c->db->db, rc, c->t->desc.name);
}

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

}  // namespace trw::dbe

using namespace trw::dbe;
using Pos = DbeCursor::Pos;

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
