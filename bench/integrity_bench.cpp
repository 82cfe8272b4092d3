// The whole integrity check (all six checks, no faults, no backup) on a
// journal of 250,000 operations with about 700,000 entries, beside reading
// every row of the checked tables once: through the table layer's walk, and
// with bare SQLite over the same files. Prints figures and asserts nothing.
//
//   integrity_bench [operations] [accounts] [runs]   (250000 2000 3)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accounting/HozOp.h"
#include "accounting/Integrity.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "bench/BenchBooks.h"
#include "bench/BenchLayer.h"
#include "core/ModalSeam.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "sqlite3.h"

namespace {

using bench::Now;

// 20 top accounts of 10 groups each, the leaves below them; a balance on every leaf.
std::vector<std::string> MakeChart(int accounts) {
  std::vector<std::string> leaves;
  std::vector<TScetRec*> all;
  // There are 20 × 10 = 200 groups, so the wanted number of accounts is divided by 200 and rounded
  // down: 2000 gives 10 leaves a group, 2050 still gives 2000 leaves in all, and anything below
  // 200 gives one leaf a group.
  int per = std::max(1, accounts / 200);
  for (int t = 0; t < 20; ++t) {
    std::string top = std::to_string(100 + t);
    all.push_back(NewScetRec(PStr(top), 1 | sfGroup, PStr("top " + top)));
    for (int g = 1; g <= 10; ++g) {
      std::string mid = top + "/" + std::to_string(g);
      all.push_back(NewScetRec(PStr(mid), 1 | sfGroup, PStr("group " + mid)));
      for (int l = 1; l <= per; ++l) {
        std::string leaf = mid + "/" + std::to_string(l);
        all.push_back(NewScetRec(PStr(leaf), 1, PStr("account " + leaf)));
        leaves.push_back(leaf);
      }
    }
  }
  // One counter numbers both tables. With 2000 leaves the chart has 20 + 200 + 2000 = 2220
  // records, so the balances start at 2221.
  int32_t id = 0;
  bench::Require(bench::Bulk(PlScetDb, int(all.size()), [&](int i) {
          all[i]->Id = ++id;
          return all[i];
        }),
        "chart");
  bench::Require(bench::Bulk(PlOstDb, int(leaves.size()), [&](int i) {
          TOstRec* o = NewOstRec(PStr(leaves[i]), kOstSum);
          o->Id = ++id;
          o->Sum = 1000 + i;
          return o;
        }),
        "balances");
  return leaves;
}

// Plans dates and entry counts first, then writes the operations and the entries in two bulk
// passes. Both passes read the same plan, so an entry always agrees with its operation. Returns
// the number of entries.
int32_t MakeJournal(const std::vector<std::string>& leaves, int operations) {
  // The fixed seed gives the same journal for the same arguments, so separate runs can be
  // compared.
  std::mt19937 rng(20261215);
  DayNum first = EncodeDayNum(1, 1, 2025);
  int days = 730;
  struct Op {
    DayNum date;
    uint16_t numInDate;
    int n;
  };
  std::vector<Op> ops(operations);
  std::vector<uint16_t> perDay(days, 0);
  for (int i = 0; i < operations; ++i) {
    // Spreads the operations evenly and in date order over two years: of 250,000, the first falls
    // on day 0 and the last on day 729. The product is taken in 64 bits because it would overflow
    // an int at about three million operations.
    int day = int(int64_t(i) * days / operations);
    // Numbers within a day count from 0. Four operations in five get 3 entries and the rest 2, on
    // average 2.8, which makes about 700,000 entries for 250,000 operations.
    ops[i] = {DayNum(first + day), perDay[day]++, 2 + (rng() % 5 < 4 ? 1 : 0)};
  }
  int32_t base = 100000;
  bench::Require(bench::Bulk(HozOpDb, operations, [&](int i) {
          THozOpRec* op = NewHozOpRec(ops[i].date);
          op->Id = base + i + 1;
          op->NumInDate = ops[i].numInDate;
          SetHeapPStr(op->Content, PStr("operation " + std::to_string(i)));
          AssignHozOpUuid(op);
          return op;
        }),
        "operations");
  // The bulk pass asks for entries by one flat index, so this list turns it into an operation and
  // a place within it. If operation 0 has 3 entries, index 3 is the first entry of operation 1.
  std::vector<std::pair<int, int>> place;
  for (int i = 0; i < operations; ++i)
    for (int k = 0; k < ops[i].n; ++k) place.push_back({i, k});
  // Entry identifiers go on from the last operation's: with 250,000 operations the first entry
  // gets 350001.
  int32_t provId = base + operations;
  bench::Require(bench::Bulk(HozOpDb->Provs, int(place.size()), [&](int j) {
          auto [i, k] = place[j];
          TProvRec* p = NewProvRec();
          p->Id = ++provId;
          // Must be the same expression as the operation's Id above, as it ties the entry to its
          // operation.
          p->OperNumb = base + i + 1;
          p->Date = ops[i].date;
          p->NumInDate = ops[i].numInDate;
          p->NumInHoz = uint16_t(k);
          // Only leaves are drawn, never groups. The two sides are drawn independently, so both
          // may name the same account.
          p->Debit = PStr(leaves[rng() % leaves.size()]);
          p->Credit = PStr(leaves[rng() % leaves.size()]);
          p->Sum = Kopecks(rng() % 10000000);
          return p;
        }),
        "entries");
  return int32_t(place.size());
}

// Every row of each table once through the table layer's walk (operations
// without their entries: those are read as rows of their own table).
double LayerRead(int64_t& rows) {
  double start = Now();
  rows = 0;
  for (TDbTable* t : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(PlOstDb),
                      static_cast<TDbTable*>(HozOpDb->Provs)})
    ForEachRecord(t, [&](TDbRecord*) {
      ++rows;
      // False lets the walk go on to the next record.
      return false;
    });
  DbeCursor* cursor = nullptr;
  bench::Require(OpenSqlCursor(HozOpDb, "SELECT * FROM HOZOP", cursor) && cursor, "operations cursor");
  std::vector<uint8_t> buffer;
  AllocRecordBuffer(cursor, buffer);
  while (DbeGetNextRecord(cursor, false, buffer.data(), nullptr) == 0) ++rows;
  CloseCursor(cursor);
  return Now() - start;
}

double BareRead(const std::vector<std::string>& files, int64_t& rows) {
  double start = Now();
  rows = 0;
  for (const std::string& path : files) {
    sqlite3* db = nullptr;
    bench::Require(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "sqlite open");
    sqlite3_stmt* st = nullptr;
    bench::Require(sqlite3_prepare_v2(db, "SELECT * FROM data", -1, &st, nullptr) == SQLITE_OK, "sqlite prepare");
    int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Asking for each column as text makes SQLite decode the values instead of only stepping
      // over the rows.
      for (int i = 0; i < columns; ++i) sqlite3_column_text(st, i);
      ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  return Now() - start;
}

// Stands in for the check's window: shows nothing, never asks to stop and counts the calls for
// repair. One object serves all the rounds, so a single call in any of them leaves the count above
// zero.
class TQuietView : public TIntegrityView {
 public:
  int repairs = 0;
  std::string states;
  void SetState(int, const std::string&) override {}
  bool Stopped() override { return false; }
  uint16_t RepairScet(TScetErrorLists& l) override {
    ++repairs;
    return uint16_t(l.Shown.size());
  }
  uint16_t RepairProv(TProvErrorLists& l) override {
    ++repairs;
    return ProvRowCount(l);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int operations = argc > 1 ? std::atoi(argv[1]) : 250000;
  int accounts = argc > 2 ? std::atoi(argv[2]) : 2000;
  int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  BindLangLibrary();
  bench::LayerFolder folder("trwinteg");
  bench::OpenBooks(folder, true);
  // The summary box is answered at once.
  SetModalScript([](const TModalRequest&) { return IDOK; });

  double start = Now();
  std::vector<std::string> leaves = MakeChart(accounts);
  int32_t entries = MakeJournal(leaves, operations);
  std::printf("journal: %d operations, %d entries, %zu leaf accounts; made in %.1f s\n", operations, entries,
              leaves.size(), Now() - start);
  std::vector<std::string> files;
  // The same four tables that the layer's read covers, so the two row counts can be compared at
  // the end.
  for (TDbTable* t : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(PlOstDb),
                      static_cast<TDbTable*>(HozOpDb), static_cast<TDbTable*>(HozOpDb->Provs)})
    files.push_back(TableFilePath(t));

  double layer = 1e9, bare = 1e9, check = 1e9;
  int64_t layerRows = 0, bareRows = 0;
  TQuietView view;
  // Each figure keeps its best round, which drops passes slowed by a cold cache or other work. At
  // least one round is needed, or the starting 1e9 would be printed.
  for (int r = 0; r < runs; ++r) {
    bare = std::min(bare, BareRead(files, bareRows));
    layer = std::min(layer, LayerRead(layerRows));
    double t0 = Now();
    bench::Require(RunIntegrityChecks(view, false), "integrity check");
    check = std::min(check, Now() - t0);
  }
  std::printf("whole integrity check, six checks, no faults (best of %d):\n", runs);
  std::printf("  bare SQLite, every row once    %8.3f s  (%lld rows)\n", bare, (long long)bareRows);
  std::printf("  table layer, every row once    %8.3f s  (%lld rows)\n", layer, (long long)layerRows);
  std::printf("  the check                      %8.3f s  ratio to the layer's read %.2f, to bare SQLite %.2f%s\n",
              check, check / layer, check / bare, view.repairs ? "  (faults found!)" : "");
  bench::Expect(view.repairs == 0, "no faults in a sound journal");
  // Both reading loops end on an error just as they do at the last row, so a read cut short shows
  // up only here, as a difference in the counts.
  bench::Expect(layerRows == bareRows, "the layer and SQLite read the same rows");
  SetModalScript(nullptr);
  bench::CloseBooks();
  return bench::Outcome();
}
