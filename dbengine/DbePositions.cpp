// Cursors' moves by place: the row ids of a cursor's order (near an end only
// up to the place, further in all of them once, this session's own row writes
// patched in), counts, sequence numbers and record numbers.
#include <algorithm>
#include <memory>

#include "dbengine/DbeCursorInternal.h"
#include "dbengine/DbeInternal.h"
#include "dbengine/DbeLookup.h"
#include "sqlite3.h"

namespace trw::dbe {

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

}  // namespace

}  // namespace trw::dbe

using namespace trw::dbe;
using Pos = DbeCursor::Pos;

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
namespace trw::dbe {
DbeResult Step(DbeCursor* c, bool forward, size_t skip) {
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
}  // namespace trw::dbe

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

DbeResult DbeGetSeqNos(DbeCursor* c, const std::vector<int32_t>& physNos, std::vector<uint32_t>* seqNos) {
  if (!Valid(c) || !seqNos) return Fail(kDbeErrInvalidHandle);
  seqNos->assign(physNos.size(), 0);
  if (physNos.empty()) return kDbeOk;
  ReadSnapshot snapshot(c->db);
  if (DbeResult r = ValidOrder(c)) return r;
  if (DbeResult r = MakeWhole(c)) return r;
  std::vector<std::pair<int64_t, size_t>> wanted;  // row number, where asked
  wanted.reserve(physNos.size());
  for (size_t i = 0; i < physNos.size(); i++) wanted.emplace_back(physNos[i], i);
  std::sort(wanted.begin(), wanted.end());
  const std::vector<int64_t>& ids = c->order->rowids;
  for (size_t place = 0; place < ids.size(); place++) {
    auto at = std::lower_bound(wanted.begin(), wanted.end(), std::pair<int64_t, size_t>(ids[place], 0));
    for (; at != wanted.end() && at->first == ids[place]; ++at) (*seqNos)[at->second] = (uint32_t)place + 1;
  }
  return kDbeOk;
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
