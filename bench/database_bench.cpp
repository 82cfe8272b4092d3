// Filtered views over a large table: building the view by SQL, counting it,
// and finding where records near its end stand. Prints figures, asserts nothing.
//   database_bench [--size N]   (N rows, 100000 by default)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchLayer.h"
#include "core/ModalSeam.h"
#include "database/TFilterTable.h"

namespace {

using bench::Now;

class TBenchRec : public TDbRecord {
 public:
  int32_t num = 0;
};

// The same criterion as the SELECT, tested record by record.
struct TBenchFilter : TRecordFilter {
  bool IsOn() override { return true; }
  // The cast is unchecked, so each record tested here must come from
  // TBenchTable::NewRecordFromCursor. The limit of 1000 has to stay equal to the one in the SELECT
  // text, or the two counts that main compares will differ.
  bool Matches(TDbRecord* r, int32_t) override { return static_cast<TBenchRec*>(r)->num > 1000; }
};

class TBenchTable : public bench::KeyIndexed<TFilterTable> {
 public:
  explicit TBenchTable(DbeDatabase* db) : KeyIndexed(db, PStr("BENCH"), tfQuietCreate) { KeyCursorNumber = 0; }
  bool filterOn = false;
  bool slow = false;
  TBenchFilter filter;
  // Without a cursor context num keeps its initial 0, since there is no row to read NUM from.
  TDbRecord* NewRecordFromCursor(TRecordContext* c) override {
    auto* r = new TBenchRec;
    r->InitFields();
    r->InitFromCursor(this, c);
    if (c) GetIntField(this, *c, "NUM", r->num);
    return r;
  }
  TRecordFilter* GetFilterObject() override { return &filter; }
  // The chain is built from its tail: each call takes the field that is to follow the new one. The
  // table's order is therefore ID, NAME, NUM, and Fill's field numbers 1, 2 and 3 follow that
  // order.
  TFieldDef* FieldDefs() override {
    TFieldDef* d = AddFieldDef("NUM", kFldInt32, 0, nullptr);
    d = AddFieldDef("NAME", kFldZString, 30, d);
    return AddFieldDef("ID", kFldInt32, 0, d, kFieldKey);
  }
  // All rows but the first thousand.
  bool BuildFilterQuery(std::string& text, bool& slow) override {
    text = "SELECT * FROM BENCH WHERE NUM > 1000 ORDER BY ID";
    // The parameter hides the member of the same name, hence this->; main switches the method of
    // filtering through the member.
    slow = this->slow;
    return filterOn;
  }
};

int gCase = 0;
double gTotal = 0;
void Report(const char* name, double seconds, const std::string& detail) {
  gTotal += seconds;
  printf("%2d. %-42s %9.3f s  %s\n", ++gCase, name, seconds, detail.c_str());
}

// Rows straight through the engine, in one transaction.
bool Fill(DbeDatabase* db, int rows) {
  // ID and NUM both get i, so the condition NUM > 1000 cuts the rows at a known key.
  return bench::FillTable(db, "BENCH", rows, [](DbeCursor* c, uint8_t* buf, int32_t i) {
    char name[32];
    snprintf(name, sizeof name, "row %d", i);
    return DbePutField(c, 1, buf, &i) == 0 && DbePutField(c, 2, buf, name) == 0 && DbePutField(c, 3, buf, &i) == 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  // The warning about record-by-record filtering is answered at once.
  SetModalScript([](const TModalRequest&) { return IDOK; });
  int rows = 100000;
  // The bound i + 1 < argc keeps argv[i + 1] in range: a trailing --size without a number leaves
  // the default.
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "--size") == 0) rows = atoi(argv[i + 1]);
  bench::LayerFolder layer("trwbench");
  DbeDatabase* db = layer.db;
  if (!layer.ok) {
    printf("engine did not start\n");
    return 1;
  }
  printf("database: filtered views over %d rows\n", rows);

  double t0 = Now();
  auto* table = NewObj<TBenchTable>(db);
  // The first object only brings the table into being and is deleted before the engine writes the
  // rows; a second one is then opened on the filled table. The comma passes on Fill's result, so
  // filled is false when either step fails.
  bool filled = table && (delete table, Fill(db, rows));
  table = filled ? NewObj<TBenchTable>(db) : nullptr;
  Report("build the table", Now() - t0, filled && table ? "" : "FAILED");
  if (!table) return 1;

  t0 = Now();
  table->filterOn = true;
  bool filtered = PrepareFilter(table) && IsFilterActive(table);
  Report("filter by SQL into a result table", Now() - t0, filtered ? "" : "FAILED");
  bench::Expect(filtered, "filter by SQL");

  t0 = Now();
  int32_t count = GetViewCount(table);
  Report("count the view", Now() - t0, "count " + std::to_string(count));
  // With 100000 rows the view must count 99000; with 1000 rows or fewer it must be empty.
  bench::Expect(count == (rows > 1000 ? rows - 1000 : 0), "the filtered view holds every row but the first thousand");

  // The last records of the table.
  const int kLookups = 100;
  int64_t checksum = 0;
  double first = 0;
  t0 = Now();
  for (int i = 0; i < kLookups; ++i) {
    TBenchRec r;
    r.InitFields();
    // Only the key is set, as the search goes by Id: with 100000 rows the keys run from 100000
    // down to 99901.
    r.Id = rows - i;
    double s = Now();
    checksum += IndexOfViewRecord(table, &r);
    // The first search is timed apart because it also pays for making the key index; the other 99
    // are averaged without it.
    if (i == 0) first = Now() - s;
  }
  double all = Now() - t0;
  Report("position in the view, first record", first, "(makes the key index)");
  Report("position in the view, 99 more near the end", all - first,
         std::to_string((all - first) / (kLookups - 1) * 1000) + " ms each");

  t0 = Now();
  // The same condition is now tested by TBenchFilter instead of the SELECT, so the count must come
  // out equal to the one above.
  table->slow = true;
  bool slowFiltered = PrepareFilter(table);
  int32_t slowCount = GetViewCount(table);
  Report("filter record by record", Now() - t0, "count " + std::to_string(slowCount));
  bench::Expect(slowFiltered && slowCount == count, "the record-by-record filter finds the same rows");

  t0 = Now();
  // BuildFilterQuery now returns false, so the same 100 keys are looked up with no filter query.
  table->filterOn = false;
  PrepareFilter(table);
  for (int i = 0; i < kLookups; ++i) {
    TBenchRec r;
    r.InitFields();
    r.Id = rows - i;
    checksum += IndexOfViewRecord(table, &r);
  }
  Report("position without filter, 100 near the end", Now() - t0,
         "count " + std::to_string(GetViewCount(table)));

  printf("    TOTAL %.3f s   checksum %lld\n", gTotal, (long long)checksum);
  // The table works on layer.db, so it has to go before layer is destroyed at the return.
  delete table;
  return bench::Outcome();
}
