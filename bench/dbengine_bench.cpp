// The engine against bare SQLite on the same machine and data: bulk insert of
// entry-like rows, a full read in key order, and key searches by primary key.
// Then reads as the windows make them, through the table layer, at 10,000 and
// 250,000 rows: a walk record by record (GetFirstRecord, AdvanceRecord) against
// bare SQLite's ordered scan of the same file (and, to tell the engine's share
// from the layer's, the engine's own cursor walk), and records read at random
// places (GetRecordAt of the whole table and of a filtered view) against bare
// SQLite's read by key. Each side runs three times, alternating; the best time
// of each counts. Walks are repeated to about a million rows, each side on a
// warm cache, and timed by the clock and by the thread's processor time (which
// other programs on a shared machine do not stretch). Prints the times and the
// ratios engine / bare SQLite.
//   dbengine_bench [rows] [lookups] [runs] [layer]
// With "layer" only the table layer's cases run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchLayer.h"
#include "core/ModalSeam.h"
#include "database/TFilterTable.h"
#include "dbengine/DbEngine.h"
#include "sqlite3.h"

namespace {

using bench::Now;

// One entry: the values both sides store.
struct Entry {
  // The date and the amount are each held in two forms, date and sum for the engine, isoDate and
  // sumValue for SQLite. They are converted here, ahead of the runs, so that no conversion falls
  // into the timed inserts.
  int32_t id, operNumb, date;
  int16_t numInHoz;
  char debit[21], credit[21], comment[51];
  DbeBcd sum;
  double sumValue, value;
  char isoDate[11];
};

// The seed is fixed, so each call with the same n gives the same entries and the times of
// different runs can be compared.
std::vector<Entry> MakeEntries(int n) {
  std::vector<Entry> out(n);
  uint32_t seed = 12345;
  // A linear congruential generator that relies on unsigned wrap-around. The comma returns bits 8
  // to 31 of the new seed, because the lowest bits of such a generator repeat after a short
  // period.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  static const char* const codes[] = {"50", "51", "60", "62/1", "62/2", "68", "70", "71", "90/1", "91"};
  for (int i = 0; i < n; i++) {
    Entry& e = out[i];
    e.id = i + 1;
    // Three entries make one operation: i = 0, 1, 2 give operation 1 with numbers 0, 1, 2 in it,
    // and i = 3 starts operation 2 at number 0.
    e.operNumb = i / 3 + 1;
    e.numInHoz = (int16_t)(i % 3);
    // The day moves every 1000 entries and the month every 28000: i = 29000 gives day 2 of month
    // 2. Days stop at 28, so each date exists in whatever month it falls.
    int day = 1 + (i / 1000) % 28, month = 1 + (i / 28000) % 12;
    DbeDateEncode((uint16_t)month, (uint16_t)day, 2026, &e.date);
    snprintf(e.isoDate, sizeof e.isoDate, "2026-%02d-%02d", month, day);
    snprintf(e.debit, sizeof e.debit, "%s", codes[next() % 10]);
    snprintf(e.credit, sizeof e.credit, "%s", codes[next() % 10]);
    snprintf(e.comment, sizeof e.comment, "Entry %d of operation %d", e.numInHoz, e.operNumb);
    char sum[32];
    snprintf(sum, sizeof sum, "%u.%02u", next() % 1000000, next() % 100);
    // Both forms of the amount are made from the same text, so the two sides store the same sum.
    DbeBcdFromText(sum, 20, 2, &e.sum);
    e.sumValue = strtod(sum, nullptr);
    e.value = (double)(next() % 1000);
  }
  return out;
}

// Returns n keys between 1 and rows, repeats possible. Entries are numbered without gaps from 1,
// so each key must be found, and both sides require that. The remainder needs rows above zero.
std::vector<int32_t> MakeLookups(int n, int rows) {
  std::vector<int32_t> out(n);
  uint32_t seed = 777;
  for (int& id : out) id = (int)((seed = seed * 1664525u + 1013904223u) % (uint32_t)rows) + 1;
  return out;
}

// Fields: ID, MDATE, OPER_NUMB, NUMINHOZ, DEBIT, CREDIT, MSUM, MVALUE, COMMENT.
DbeFieldDesc Fld(const char* name, uint16_t type, int16_t width = 0, int16_t decimals = 0) {
  DbeFieldDesc f;
  snprintf(f.name, sizeof f.name, "%s", name);
  f.type = type;
  f.units1 = width;
  f.units2 = decimals;
  return f;
}

struct Times { double insert = 0, read = 0, search = 0; };

// One full run of the engine side, from starting the engine to shutting it down. The table is
// created empty and deleted at the end, so the next run starts from the same state; creation and
// cleanup stay outside the three timed spans.
Times RunEngine(const std::string& folder, const std::vector<Entry>& rows, const std::vector<int32_t>& lookups) {
  Times t;
  DbeDatabase* db = nullptr;
  bench::Require(DbeInit() == kDbeOk && DbeSetPrivateDir(folder.c_str()) == kDbeOk && DbeOpenDatabase(false, &db) == kDbeOk &&
            DbeSetDirectory(db, folder.c_str()) == kDbeOk,
        "engine start");
  DbeTableDesc d;
  d.name = "PROVOD";
  // The place in this list, counted from 1, is the field number that the DbePutField and
  // DbeGetField calls below use: ID is 1, COMMENT is 9. Moving a field means renumbering those
  // calls.
  d.fields = {Fld("ID", kFldInt32),        Fld("MDATE", kFldDate),         Fld("OPER_NUMB", kFldInt32),
              Fld("NUMINHOZ", kFldInt16),  Fld("DEBIT", kFldZString, 20),  Fld("CREDIT", kFldZString, 20),
              Fld("MSUM", kFldBcd, 20, 2), Fld("MVALUE", kFldFloat),       Fld("COMMENT", kFldZString, 50)};
  DbeIndexDesc pk;
  snprintf(pk.name, sizeof pk.name, "PROVOD.PX");
  pk.primary = pk.unique = true;
  pk.fieldCount = 1;
  // The key is field number 1, which is ID.
  pk.fields[0] = 1;
  d.indexes = {pk};
  bench::Require(DbeCreateTable(db, true, d) == kDbeOk, "engine create");
  DbeOpenArgs args;
  args.indexName = "PROVOD.PX";
  DbeCursor* c = nullptr;
  bench::Require(DbeOpenTable(db, "PROVOD", args, &c) == kDbeOk, "engine open");
  DbeCursorProps props;
  DbeGetCursorProps(c, &props);
  std::vector<uint8_t> buf(props.recordSize);

  // The clock covers taking and releasing the lock, as the SQLite side covers BEGIN and COMMIT, so
  // the cost of finishing the bulk write is counted on both.
  double start = Now();
  bench::Require(DbeAcqTableLock(c) == kDbeOk, "table lock");
  for (const Entry& e : rows) {
    // One buffer serves all rows, so it is reset before the fields of the next one are put in.
    DbeInitRecord(c, buf.data());
    DbePutField(c, 1, buf.data(), &e.id);
    DbePutField(c, 2, buf.data(), &e.date);
    DbePutField(c, 3, buf.data(), &e.operNumb);
    DbePutField(c, 4, buf.data(), &e.numInHoz);
    DbePutField(c, 5, buf.data(), e.debit);
    DbePutField(c, 6, buf.data(), e.credit);
    DbePutField(c, 7, buf.data(), &e.sum);
    DbePutField(c, 8, buf.data(), &e.value);
    DbePutField(c, 9, buf.data(), e.comment);
    bench::Require(DbeInsertRecord(c, false, buf.data()) == kDbeOk, "engine insert");
  }
  bench::Require(DbeRelTableLock(c) == kDbeOk, "table unlock");
  t.insert = Now() - start;

  start = Now();
  DbeSetToBegin(c);
  size_t n = 0;
  int64_t check = 0;
  // The loop ends on whatever code is not kDbeOk, so an error would look like the end of the
  // table. The check after it tells the two apart.
  while (DbeGetNextRecord(c, false, buf.data(), nullptr) == kDbeOk) {
    int32_t id = 0;
    DbeGetField(c, 1, buf.data(), &id, sizeof id, nullptr);
    check += id;
    n++;
  }
  t.read = Now() - start;
  // The keys are 1 to n, so their sum must be n(n + 1) / 2. For 300000 rows that is 45000150000,
  // too large for 32 bits, hence the 64-bit arithmetic.
  bench::Require(n == rows.size() && check == (int64_t)n * (int64_t)(n + 1) / 2, "engine read");

  // The key has a buffer of its own, apart from buf, which receives the record found.
  std::vector<uint8_t> key(props.recordSize);
  start = Now();
  for (int32_t id : lookups) {
    DbeInitRecord(c, key.data());
    DbePutField(c, 1, key.data(), &id);
    bench::Require(DbeGetRecordForKey(c, 1, 0, key.data(), buf.data()) == kDbeOk, "engine key search");
    int32_t got = 0;
    DbeGetField(c, 1, buf.data(), &got, sizeof got, nullptr);
    bench::Require(got == id, "engine key search row");
  }
  t.search = Now() - start;

  // The cursor is closed before its table is deleted, then the database, then the engine: each
  // step needs the ones below it still standing.
  DbeCloseCursor(c);
  DbeDeleteTable(db, "PROVOD", nullptr);
  DbeCloseDatabase(db);
  DbeExit();
  return t;
}

// The same three spans on plain SQLite, with the same rows and keys as RunEngine. The file is
// deleted before and after, so each run inserts into an empty database.
Times RunBare(const std::string& folder, const std::vector<Entry>& rows, const std::vector<int32_t>& lookups) {
  Times t;
  std::string path = folder + "\\BARE.DB";
  DeleteFileA(path.c_str());
  sqlite3* db = nullptr;
  bench::Require(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
  sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  // ID is an ordinary column with a unique index, not an alias of the rowid, so a search by ID
  // goes through ix0 first and then to the row.
  bench::Require(sqlite3_exec(db,
                     "CREATE TABLE data(ID INT, MDATE DATE, OPER_NUMB INT, NUMINHOZ SMALLINT, DEBIT CHAR(20), "
                     "CREDIT CHAR(20), MSUM MONEY(20,2), MVALUE FLOAT, COMMENT CHAR(50));"
                     "CREATE UNIQUE INDEX ix0 ON data(ID)",
                     nullptr, nullptr, nullptr) == SQLITE_OK,
        "sqlite create");

  double start = Now();
  // Without an explicit transaction SQLite would commit each INSERT by itself, and the time would
  // be mostly that of the commits.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO data VALUES (?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
  for (const Entry& e : rows) {
    sqlite3_bind_int(ins, 1, e.id);
    // SQLITE_STATIC lets SQLite use the text in place without copying it; that holds because the
    // strings live in rows, which stays unchanged until the statement is finished.
    sqlite3_bind_text(ins, 2, e.isoDate, -1, SQLITE_STATIC);
    sqlite3_bind_int(ins, 3, e.operNumb);
    sqlite3_bind_int(ins, 4, e.numInHoz);
    sqlite3_bind_text(ins, 5, e.debit, -1, SQLITE_STATIC);
    sqlite3_bind_text(ins, 6, e.credit, -1, SQLITE_STATIC);
    sqlite3_bind_double(ins, 7, e.sumValue);
    sqlite3_bind_double(ins, 8, e.value);
    sqlite3_bind_text(ins, 9, e.comment, -1, SQLITE_STATIC);
    bench::Require(sqlite3_step(ins) == SQLITE_DONE, "sqlite insert");
    // A statement must be reset before it can be bound and run again. The old bindings survive the
    // reset, but all nine are replaced for the next row.
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  bench::Require(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "sqlite commit");
  t.insert = Now() - start;

  // Every column is read, as the engine fills a whole record.
  auto readRow = [](sqlite3_stmt* st) {
    int32_t id = sqlite3_column_int(st, 0);
    for (int i = 1; i < 9; i++) {
      // The date, both accounts and the comment come back as text; the other columns are fetched
      // as numbers.
      if (sqlite3_column_type(st, i) == SQLITE_TEXT) sqlite3_column_text(st, i);
      else sqlite3_column_double(st, i);
    }
    return id;
  };
  start = Now();
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM data ORDER BY ID", -1, &sel, nullptr);
  size_t n = 0;
  int64_t check = 0;
  while (sqlite3_step(sel) == SQLITE_ROW) {
    check += readRow(sel);
    n++;
  }
  sqlite3_finalize(sel);
  t.read = Now() - start;
  bench::Require(n == rows.size() && check == (int64_t)n * (int64_t)(n + 1) / 2, "sqlite read");

  start = Now();
  sqlite3_stmt* find = nullptr;
  // Prepared once and then reset for each key, so parsing and planning the SELECT are paid for a
  // single time.
  sqlite3_prepare_v2(db, "SELECT * FROM data WHERE ID=?", -1, &find, nullptr);
  for (int32_t id : lookups) {
    sqlite3_bind_int(find, 1, id);
    bench::Require(sqlite3_step(find) == SQLITE_ROW && readRow(find) == id, "sqlite key search");
    sqlite3_reset(find);
  }
  sqlite3_finalize(find);
  t.search = Now() - start;

  sqlite3_close(db);
  DeleteFileA(path.c_str());
  return t;
}

//--- Reads through the table layer

// Fields: ID (key), NUM, NAME, MDATE, MSUM: a record class reads every one.
class TLayerRec : public TDbRecord {
 public:
  int32_t num = 0;
  PStr name;
  DayNum date = kNoDate;
  Kopecks sum = 0;
};

class TLayerTable : public bench::KeyIndexed<TFilterTable> {
 public:
  // RunLayer reads the engine's cursor straight from Cursors[0], the same number as the key cursor
  // set here.
  explicit TLayerTable(DbeDatabase* db) : KeyIndexed(db, PStr("LAYER"), tfQuietCreate) { KeyCursorNumber = 0; }
  bool filterOn = false;
  TDbRecord* NewRecordFromCursor(TRecordContext* c) override {
    auto* r = new TLayerRec;
    r->InitFields();
    r->InitFromCursor(this, c);
    // Without a context the fields keep their defaults: zeros, an empty name and kNoDate.
    if (c) {
      GetIntField(this, *c, "NUM", r->num);
      GetStrField(this, *c, "NAME", r->name);
      GetDateField(this, *c, "MDATE", r->date);
      GetMoneyField(this, *c, "MSUM", r->sum);
    }
    return r;
  }
  TFieldDef* FieldDefs() override {
    // Built from the tail as a chain, so the finished order is the reverse of the calls: ID, NUM,
    // NAME, MDATE, MSUM. FillLayer writes fields 1 to 5 in that order.
    TFieldDef* d = AddFieldDef("MSUM", kFldBcd, 20, nullptr, 0, 2);
    d = AddFieldDef("MDATE", kFldDate, 0, d);
    d = AddFieldDef("NAME", kFldZString, 30, d);
    d = AddFieldDef("NUM", kFldInt32, 0, d);
    return AddFieldDef("ID", kFldInt32, 0, d, kFieldKey);
  }
  // Every other row.
  bool BuildFilterQuery(std::string& text, bool&) override {
    // Whole-number division drops the odd unit: 7 / 2 * 2 gives 6, so row 7 is left out, while 8
    // gives 8 and stays. NUM equals ID, so the view holds the keys 2, 4, 6 and so on, rows / 2 of
    // them. The second parameter is left untouched.
    text = "SELECT * FROM LAYER WHERE NUM / 2 * 2 = NUM ORDER BY ID";
    return filterOn;
  }
};

// Rows 1..n straight through the engine, in one transaction.
bool FillLayer(DbeDatabase* db, int rows) {
  return bench::FillTable(db, "LAYER", rows, [](DbeCursor* c, uint8_t* buf, int32_t i) {
    char name[32];
    snprintf(name, sizeof name, "row %d", i);
    int32_t date = 0;
    DbeDateEncode(1 + i % 12, 1 + i % 28, 2026, &date);
    DbeBcd sum;
    char text[32];
    // The multiplication comes before the remainder: i = 15001 gives 105007, then 5007, and the
    // text "5007.01".
    snprintf(text, sizeof text, "%d.%02d", i * 7 % 100000, i % 100);
    DbeBcdFromText(text, 20, 2, &sum);
    return DbePutField(c, 1, buf, &i) == 0 && DbePutField(c, 2, buf, &i) == 0 && DbePutField(c, 3, buf, name) == 0 &&
           DbePutField(c, 4, buf, &date) == 0 && DbePutField(c, 5, buf, &sum) == 0;
  });
}

// A span measured both ways: wall clock, and this thread's processor time.
struct Span {
  double wall = 0, cpu = 0;
};

// Starts when constructed. Read neither stops nor restarts it, so a new span is begun by assigning
// a fresh Stopwatch.
class Stopwatch {
 public:
  Stopwatch() : wall_(Now()), cpu_(bench::ThreadCpu()) {}
  Span Read() const { return {Now() - wall_, bench::ThreadCpu() - cpu_}; }

 private:
  double wall_, cpu_;
};

// RunLayer fills walk, cursor, place and filtered; RunBareLayer fills scan and key. The spans a
// side does not measure stay zero.
struct LayerTimes { Span walk, cursor, scan, place, filtered, key; };

// Places read at random, the same for both sides (keys are places + 1).
std::vector<int32_t> RandomPlaces(int n, int rows) {
  std::vector<int32_t> out(n);
  uint32_t seed = 4711;
  // Places count from 0, so there is no + 1 here as in MakeLookups.
  for (int32_t& p : out) p = (int32_t)((seed = seed * 1664525u + 1013904223u) % (uint32_t)rows);
  return out;
}

// Each walk is repeated to about a million rows: long enough for the
// processor time's 10 ms steps.
int WalksFor(int rows) { return std::max(1, 1000000 / rows); }

// Times four kinds of reading on an open table: the layer's walk, the engine's cursor, then random
// places in the whole view and in the filtered one. Each result is checked inside the timed span,
// so a wrong or missing record ends in a failed Require rather than a good time.
LayerTimes RunLayer(TLayerTable* t, int rows, const std::vector<int32_t>& places) {
  LayerTimes lt;
  // 10000 rows give 100 walks and 250000 give 4; above a million rows one walk remains.
  int walks = WalksFor(rows);
  Stopwatch watch;
  for (int w = 0; w < walks; w++) {
    int64_t check = 0;
    int n = 0;
    // AdvanceRecord moves r on to the next record, and null ends the walk; the loop itself deletes
    // no record.
    for (TDbRecord* r = GetFirstRecord(t); r; AdvanceRecord(t, r), n++) check += r->Id;
    bench::Require(n == rows && check == (int64_t)n * (n + 1) / 2, "table layer walk");
  }
  lt.walk = watch.Read();

  // The engine's own part of the walk: its cursor in key order, each record into a buffer.
  DbeCursor* c = t->Cursors[0];
  std::vector<uint8_t> buf;
  bench::Require(AllocRecordBuffer(c, buf), "engine cursor");
  // Restarted only now, so that allocating the buffer does not count towards the cursor walk.
  watch = Stopwatch();
  for (int w = 0; w < walks; w++) {
    int64_t check = 0;
    int n = 0;
    bench::Require(DbeSetToBegin(c) == 0, "engine cursor");
    for (; DbeGetNextRecord(c, false, buf.data(), nullptr) == 0; n++) {
      int32_t id = 0;
      DbeGetField(c, 1, buf.data(), &id, sizeof id, nullptr);
      check += id;
    }
    bench::Require(n == rows && check == (int64_t)n * (n + 1) / 2, "engine cursor walk");
  }
  lt.cursor = watch.Read();
  // An earlier run on the same table leaves filterOn true, so it is switched off before the whole
  // view is prepared.
  t->filterOn = false;
  bench::Require(PrepareFilter(t) && GetViewCount(t) == rows, "whole table view");
  delete GetRecordAt(t, 0, 0);  // the view's first read is not what is measured
  watch = Stopwatch();
  for (int32_t p : places) {
    TDbRecord* r = GetRecordAt(t, p, 0);
    // Keys run from 1 without gaps, so place p holds key p + 1. The record belongs to the caller,
    // which deletes it.
    bench::Require(r && r->Id == p + 1, "record at a place");
    delete r;
  }
  lt.place = watch.Read();

  t->filterOn = true;
  bench::Require(PrepareFilter(t) && GetViewCount(t) == rows / 2, "filtered view");
  delete GetRecordAt(t, 0, 0);
  watch = Stopwatch();
  for (int32_t p : places) {
    // Halving brings a place of the table into the view, where place k holds key (k + 1) * 2: p =
    // 7 reads place 3 and expects key 8.
    TDbRecord* r = GetRecordAt(t, p / 2, 0);
    bench::Require(r && r->Id == (p / 2 + 1) * 2, "record at a place of the view");
    delete r;
  }
  lt.filtered = watch.Read();
  return lt;
}

// Bare SQLite on the table layer's own file: an ordered scan and reads by key.
void RunBareLayer(const std::string& path, int rows, const std::vector<int32_t>& places, LayerTimes* lt) {
  sqlite3* db = nullptr;
  // Opened for reading only, because the table layer has the same table open during the run.
  bench::Require(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "sqlite open layer file");
  auto readRow = [](sqlite3_stmt* st) {
    int32_t id = sqlite3_column_int(st, 0);
    // Column 0 is the rowid that the SELECT puts in front, so the table's five fields are columns
    // 1 to 5, and ID is column 1.
    for (int i = 1; i < 6; i++) {
      if (sqlite3_column_type(st, i) == SQLITE_TEXT) sqlite3_column_text(st, i);
      else sqlite3_column_double(st, i);
    }
    return id;
  };
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, * FROM data ORDER BY ID", -1, &sel, nullptr);
  Stopwatch watch;
  for (int w = 0, walks = WalksFor(rows); w < walks; w++) {
    int64_t check = 0;
    int n = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
      readRow(sel);
      check += sqlite3_column_int(sel, 1);
      n++;
    }
    // The reset rewinds the statement, so the next walk starts again at the first key.
    sqlite3_reset(sel);
    bench::Require(n == rows && check == (int64_t)n * (n + 1) / 2, "sqlite scan of the layer file");
  }
  lt->scan = watch.Read();
  sqlite3_finalize(sel);
  sqlite3_stmt* find = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid, * FROM data WHERE ID=?", -1, &find, nullptr);
  watch = Stopwatch();
  for (int32_t p : places) {
    // The same record that the layer reads at place p, found here by its key p + 1.
    sqlite3_bind_int(find, 1, p + 1);
    bench::Require(sqlite3_step(find) == SQLITE_ROW && sqlite3_column_int(find, 1) == p + 1, "sqlite read by key");
    readRow(find);
    sqlite3_reset(find);
  }
  lt->key = watch.Read();
  sqlite3_finalize(find);
  sqlite3_close(db);
}

// Best of the runs of each side, on a table of its own folder.
void MeasureLayer(int rows, int reads, int runs, LayerTimes* best, LayerTimes* bare) {
  bench::LayerFolder layer("trwlayer" + std::to_string(rows) + "_");
  bench::Require(layer.ok, "table layer start");
  // The first object creates the table and is deleted before FillLayer writes through the engine;
  // the object that is measured is opened afterwards, on the full table.
  auto* t = NewObj<TLayerTable>(layer.db);
  bench::Require(t != nullptr, "table layer create");
  delete t;
  bench::Require(FillLayer(layer.db, rows), "table layer fill");
  t = NewObj<TLayerTable>(layer.db);
  std::vector<int32_t> places = RandomPlaces(reads, rows);
  for (int i = 0; i < runs; i++) {
    LayerTimes b;
    RunBareLayer(layer.folder + "\\LAYER.DB", rows, places, &b);
    LayerTimes e = RunLayer(t, rows, places);
    auto keep = [&](Span* to, const Span& v) {
      // Clock and processor time are minimised separately, so the two figures kept for a span may
      // come from different runs. The first run is taken as it is, since the spans start at zero
      // and nothing could be below that.
      if (i == 0 || v.wall < to->wall) to->wall = v.wall;
      if (i == 0 || v.cpu < to->cpu) to->cpu = v.cpu;
    };
    keep(&best->walk, e.walk), keep(&best->cursor, e.cursor), keep(&best->place, e.place);
    keep(&best->filtered, e.filtered);
    keep(&bare->scan, b.scan), keep(&bare->key, b.key);
  }
  // The table goes before layer, whose database it uses, is destroyed at the end of the function.
  delete t;
}

void RunLayerCases(int rows, int reads, int runs) {
  LayerTimes best, bare;
  MeasureLayer(rows, reads, runs, &best, &bare);
  // The walks are divided by all the rows they passed, repeats included: 250000 rows times 4 walks
  // is 1000000.
  int walked = rows * WalksFor(rows);
  printf("\ntable layer, %d rows (walks repeated to %d rows, %d reads at random places),\n"
         "microseconds per row or read, by the clock and by this thread's processor time\n",
         rows, walked, reads);
  printf("%-40s %9s %9s %6s   %9s %9s %6s\n", "", "layer us", "SQLite", "ratio", "CPU us", "SQLite", "ratio");
  auto line = [](const char* what, const Span& e, const Span& b, int n) {
    // Seconds over n items, times a million, are microseconds per item: 0.5 s for 1000000 rows is
    // 0.50. Processor time advances in coarse steps and can read zero for a short span, in which
    // case the ratio is printed as 0.
    printf("%-40s %9.2f %9.2f %6.2f   %9.2f %9.2f %6.2f\n", what, e.wall / n * 1e6, b.wall / n * 1e6,
           e.wall / b.wall, e.cpu / n * 1e6, b.cpu / n * 1e6, b.cpu > 0 ? e.cpu / b.cpu : 0.0);
  };
  line("walk (GetFirstRecord, AdvanceRecord)", best.walk, bare.scan, walked);
  line("  of it the engine's cursor walk", best.cursor, bare.scan, walked);
  line("record at a random place, whole table", best.place, bare.key, reads);
  line("record at a random place, filtered view", best.filtered, bare.key, reads);
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments go by position, so "layer" is recognised only after the three numbers.
  int rows = argc > 1 ? atoi(argv[1]) : 300000;
  int lookups = argc > 2 ? atoi(argv[2]) : 10000;
  int runs = argc > 3 ? atoi(argv[3]) : 3;
  bool layerOnly = argc > 4 && strcmp(argv[4], "layer") == 0;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // The process number keeps the folders of two simultaneous runs apart.
  std::string folder = std::string(temp) + "trwbench" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  std::vector<Entry> data = MakeEntries(rows);
  std::vector<int32_t> keys = MakeLookups(lookups, rows);

  Times bare, engine;
  if (!layerOnly) {
  auto best = [](Times* b, const Times& t, bool first) {
    // Each of the three times keeps its own minimum, so a printed column may combine different
    // runs.
    if (first || t.insert < b->insert) b->insert = t.insert;
    if (first || t.read < b->read) b->read = t.read;
    if (first || t.search < b->search) b->search = t.search;
  };
  for (int i = 0; i < runs; i++) {
    best(&bare, RunBare(folder, data, keys), i == 0);
    best(&engine, RunEngine(folder, data, keys), i == 0);
  }

  printf("%d entry rows, %d key searches, best of %d runs\n", rows, lookups, runs);
  printf("%-34s %10s %10s %7s\n", "", "engine s", "SQLite s", "ratio");
  auto line = [](const char* what, double e, double b) { printf("%-34s %10.3f %10.3f %7.2f\n", what, e, b, e / b); };
  line("bulk insert (one lock / txn)", engine.insert, bare.insert);
  line("full read in key order", engine.read, bare.read);
  line("key search by primary key", engine.search, bare.search);
  }
  // RemoveDirectoryA removes only an empty folder, so the lock file has to be deleted first.
  DeleteFileA((folder + "\\TRWLOCK.LCK").c_str());
  RemoveDirectoryA(folder.c_str());

  // The filtered view's warning boxes, if any, are answered at once.
  SetModalScript([](const TModalRequest&) { return IDOK; });
  // The row argument also caps these sizes: with 5000 rows both cases run at 5000.
  for (int size : {10000, 250000}) RunLayerCases(std::min(size, rows), 2000, runs);
  return 0;
}
