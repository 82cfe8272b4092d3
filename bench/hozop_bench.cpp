// Operations appended one by one through the write order (each in its own
// transaction under the change journal's lock, 2 or 3 entries each), then
// operations in the middle of that journal changed, beside bare SQLite
// inserts of the same rows, one operation per transaction, in the same run.
// Prints the cost per operation at checkpoints; ends non-zero when a write is
// refused.
//   hozop_bench [--size N]   (N operations, 10,000 by default)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchLayer.h"
#include "JournalLayer.h"
#include "accounting/HozOp.h"
#include "core/ModalSeam.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"
#include "sqlite3.h"

namespace {

constexpr const char* kCodes[] = {"01", "10", "50", "51", "60", "62", "70/1", "90/2"};

// Operation i of the run: its date and its entries.
struct TOpShape {
  DayNum date;
  int entries;
};
TOpShape ShapeOf(int i) { return {static_cast<DayNum>(EncodeDayNum(1, 1, 2026) + i / 40), 2 + i % 2}; }

THozOpRec* MakeOp(int i) {
  TOpShape shape = ShapeOf(i);
  THozOpRec* op = NewHozOpRec(shape.date);
  SetHeapPStr(op->Content, PStr("operation " + std::to_string(i)));
  for (int e = 0; e < shape.entries; ++e) {
    TProvRec* p = NewProvRec();
    p->Debit = PStr(kCodes[(i + e) % 8]);
    p->Credit = PStr(kCodes[(i + e + 3) % 8]);
    p->Sum = 100 * (i % 997) + e;
    op->Entries->Insert(p);
  }
  AssignHozOpUuid(op);
  return op;
}

void Line(const char* what, int from, int to, double seconds) {
  int n = to - from;
  printf("  %-52s ops %6d..%-6d %8.3f ms/op\n", what, from + 1, to, n ? seconds * 1000.0 / n : 0.0);
}

// The same rows straight into SQLite: two tables with the journal's indexes,
// one transaction per operation.
void BareSqlite(const std::string& folder, int size, const std::vector<int>& marks) {
  std::string path = folder + "\\bare.db";
  sqlite3* db = nullptr;
  if (!bench::Expect(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "bare SQLite open")) return;
  sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE hozop (mdate INT, numindate INT, oper_numb INT, mcomment TEXT, allsum INT, muuid TEXT);"
               "CREATE UNIQUE INDEX h0 ON hozop(mdate, numindate, oper_numb);"
               "CREATE UNIQUE INDEX h1 ON hozop(oper_numb); CREATE UNIQUE INDEX h2 ON hozop(muuid);"
               "CREATE TABLE provod (mdate INT, numindate INT, numinhoz INT, oper_numb INT, provid INT, debit TEXT,"
               " credit TEXT, msum INT);"
               "CREATE UNIQUE INDEX p0 ON provod(mdate, numindate, numinhoz, oper_numb);"
               "CREATE INDEX p1 ON provod(oper_numb); CREATE UNIQUE INDEX p2 ON provod(provid);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* h = nullptr;
  sqlite3_stmt* p = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO hozop VALUES (?,?,?,?,?,?)", -1, &h, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO provod VALUES (?,?,?,?,?,?,?,?)", -1, &p, nullptr);
  int id = 0, numInDate = 0, from = 0, failed = 0;
  DayNum lastDate = kNoDate;
  double start = bench::Now();
  for (int i = 0; i < size; ++i) {
    TOpShape shape = ShapeOf(i);
    numInDate = shape.date == lastDate ? numInDate + 1 : 0;
    lastDate = shape.date;
    int operNumb = ++id;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::string content = "operation " + std::to_string(i), uuid = std::to_string(i);
    sqlite3_bind_int(h, 1, shape.date);
    sqlite3_bind_int(h, 2, numInDate);
    sqlite3_bind_int(h, 3, operNumb);
    sqlite3_bind_text(h, 4, content.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(h, 5, i);
    sqlite3_bind_text(h, 6, uuid.c_str(), -1, SQLITE_TRANSIENT);
    failed += sqlite3_step(h) != SQLITE_DONE;
    sqlite3_reset(h);
    for (int e = 0; e < shape.entries; ++e) {
      sqlite3_bind_int(p, 1, shape.date);
      sqlite3_bind_int(p, 2, numInDate);
      sqlite3_bind_int(p, 3, e);
      sqlite3_bind_int(p, 4, operNumb);
      sqlite3_bind_int(p, 5, ++id);
      sqlite3_bind_text(p, 6, kCodes[(i + e) % 8], -1, SQLITE_STATIC);
      sqlite3_bind_text(p, 7, kCodes[(i + e + 3) % 8], -1, SQLITE_STATIC);
      sqlite3_bind_int(p, 8, 100 * (i % 997) + e);
      failed += sqlite3_step(p) != SQLITE_DONE;
      sqlite3_reset(p);
    }
    failed += sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK;
    for (int mark : marks)
      if (i + 1 == mark) {
        double now = bench::Now();
        Line("bare SQLite insert", from, mark, now - start);
        from = mark;
        start = bench::Now();
      }
  }
  bench::Expect(failed == 0, "bare SQLite insert");
  sqlite3_finalize(h);
  sqlite3_finalize(p);
  sqlite3_close(db);
  DeleteFileA(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int size = bench::SizeArg(argc, argv, 10000, 10);
  SetModalScript([](const TModalRequest&) { return IDOK; });
  bench::LayerFolder folder("trwhozop");
  if (!folder.ok) {
    printf("hozop_bench: no database folder\n");
    return 1;
  }
  // The write stores entries on accounts of the chart only.
  if (!bench::OpenJournalTables(folder.db, true) || !bench::AddChartAccounts(kCodes)) {
    printf("hozop_bench: the tables cannot be made\n");
    return 1;
  }
  WriteEventMarker(EventNetDb);

  // Checkpoints: the cost of the last stretch before each one.
  std::vector<int> marks;
  int stretch = std::max(size / 50, 10);
  for (int m : {size / 10, size}) {
    if (m - stretch > 0) marks.push_back(m - stretch);
    marks.push_back(m);
  }
  printf("hozop_bench: %d operations with 2 or 3 entries, each its own transaction\n", size);
  BareSqlite(folder.folder, size, marks);

  std::vector<int32_t> ids;
  ids.reserve(size);
  int failed = 0, from = 0;
  // The first refusal says why; the count says how many.
  auto fail = [&failed] {
    if (failed++ == 0) printf("  first refusal: %s\n", HozOpWriteRefusal().c_str());
  };
  double start = bench::Now();
  for (int i = 0; i < size; ++i) {
    std::unique_ptr<THozOpRec> op(MakeOp(i));
    if (HozOpDb->Insert(op.get()) != 0) fail();
    ids.push_back(op->Id);
    for (int mark : marks)
      if (i + 1 == mark) {
        double now = bench::Now();
        Line("append through the write order", from, mark, now - start);
        from = mark;
        start = bench::Now();
      }
  }

  // Changes in the middle: the content, one sum, one entry dropped or added.
  int changes = std::min(1000, size / 2);
  start = bench::Now();
  for (int k = 0; k < changes; ++k) {
    std::unique_ptr<TDbRecord> record(HozOpDb->FindByKey(ids[size / 2 - changes / 2 + k], 0));
    auto* op = dynamic_cast<THozOpRec*>(record.get());
    if (!op) {
      fail();
      continue;
    }
    SetHeapPStr(op->Content, PStr("changed " + std::to_string(k)));
    op->Entries->Entry(0)->Sum += 1;
    if (op->Entries->Count == 3) {
      op->Entries->AtFree(2);
    } else {
      TProvRec* p = NewProvRec();
      p->Debit = PStr("62");
      p->Credit = PStr("51");
      p->Sum = k;
      op->Entries->Insert(p);
    }
    if (!HozOpDb->Update(op)) fail();
  }
  Line("change in the middle (read, rewrite, match entries)", 0, changes, bench::Now() - start);
  bench::Expect(failed == 0, ("writes refused: " + std::to_string(failed)).c_str());

  bench::CloseJournalTables();
  return bench::Outcome();
}
