// The turnover and balance sheet of one quarter for every account with group
// roll-ups, as the windows ask for it (GetScetTotals, EnsureTotalsCache,
// LookupTotals), computed cold (caches empty) and warm, beside bare SQLite's
// grouped sums over the same entry rows of the same file; the engine's
// set-based SQL is timed too and must give the same figures. Prints figures and
// asserts nothing.
//
//   turnover_bench [operations] [accounts] [runs]   (250000 10000 3)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "bench/BenchBooks.h"
#include "bench/BenchLayer.h"
#include "bench/BareAccount.h"
#include "bench/TurnoverLayer.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "sqlite3.h"

namespace {

using bench::Now;
using namespace turnoverlayer;

// The sheet as the windows read it: every account of the chart.
double Sheet(DayNum from, DayNum to, int64_t& check) {
  double start = Now();
  TBalanceRec all;
  Check(GetScetTotals(PStr(""), from, to, &all), "totals of all accounts");
  Check(EnsureTotalsCache(PlScetDb), "totals cache");
  check = all.CloseDebit - all.CloseCredit;
  ForEachRecord(PlScetDb, [&](TDbRecord* r) {
    TBalanceRec b;
    LookupTotals(static_cast<TScetRec*>(r), b);
    check = check * 31 + b.OpenDebit - b.OpenCredit + 3 * b.Debit + 7 * b.Credit + b.CloseDebit + 5 * b.CloseCredit +
            int64_t(b.CloseDebitQty * 4);
    return false;
  });
  return Now() - start;
}

double Cold(DayNum from, DayNum to, int64_t& check) {
  ResetTurnoverCaches(true);
  FreeTotalsCaches();
  return Sheet(from, to, check);
}

// Bare SQLite on PROVOD's own file: the same grouped sums, both sides.
double Bare(const std::string& path, const std::string& from, const std::string& to, int64_t& rows) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "sqlite open");
  double start = Now();
  rows = 0;
  for (const char* side : {"DEBIT", "CREDIT"}) {
    std::string sql = std::string("SELECT ") + side + ",sum(CASE WHEN MDATE<'" + from + "' THEN MSUM ELSE 0 END)," +
                      "sum(CASE WHEN MDATE<'" + from + "' THEN MVALUE ELSE 0 END)," + "sum(CASE WHEN MDATE>='" +
                      from + "' THEN MSUM ELSE 0 END)," + "sum(CASE WHEN MDATE>='" + from +
                      "' THEN MVALUE ELSE 0 END) FROM data WHERE MDATE<'" + to +
                      "' AND (PROVFLAGS IS NULL OR PROVFLAGS%2=0) GROUP BY " + side;
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK, "sqlite prepare");
    while (sqlite3_step(st) == SQLITE_ROW) {
      sqlite3_column_text(st, 0);
      for (int i = 1; i < 5; ++i) sqlite3_column_double(st, i);
      ++rows;
    }
    sqlite3_finalize(st);
  }
  double t = Now() - start;
  sqlite3_close(db);
  return t;
}

bool CountVisit(void* context, const TVisitRecord&) {
  ++*static_cast<int64_t*>(context);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int operations = argc > 1 ? std::atoi(argv[1]) : 250000;
  int accounts = argc > 2 ? std::atoi(argv[2]) : 10000;
  int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  BindLangLibrary();
  bench::LayerFolder folder("trwturn");
  bench::OpenBooks(folder, false);

  double start = Now();
  Chart chart = MakeChart(accounts);
  int32_t entries = 0;
  MakeJournal(chart, operations, entries);
  std::printf("journal: %d operations, %d entries, %zu leaf accounts; made in %.1f s\n", operations, entries,
              chart.leaves.size(), Now() - start);

  DayNum from = EncodeDayNum(1, 4, 2026), to = EncodeDayNum(1, 7, 2026);
  std::string provPath = TableFilePath(HozOpDb->Provs);
  double bare = 1e9, cold = 1e9, warm = 1e9, walk = 1e9;
  int64_t rows = 0, coldCheck = 0, warmCheck = 0, walkCheck = 0;
  for (int r = 0; r < runs; ++r) {
    bare = std::min(bare, Bare(provPath, "2026-04-01", "2026-07-01", rows));
    cold = std::min(cold, Cold(from, to, coldCheck));
    warm = std::min(warm, Sheet(from, to, warmCheck));
  }
  TurnoverPathOverride = TTurnoverPath::Sql;
  walk = Cold(from, to, walkCheck);
  TurnoverPathOverride = TTurnoverPath::Auto;
  std::printf("quarter sheet, every account with roll-ups (best of %d):\n", runs);
  std::printf("  bare SQLite grouped sums   %8.3f s  (%lld groups)\n", bare, (long long)rows);
  std::printf("  cold (walk over entries)   %8.3f s  ratio %.2f\n", cold, cold / bare);
  std::printf("  warm                       %8.3f s\n", warm);
  std::printf("  cold, set-based SQL        %8.3f s  ratio %.2f, figures %s\n", walk, walk / bare,
              walkCheck == coldCheck && warmCheck == coldCheck ? "agree" : "DIFFER");

  bench::Expect(walkCheck == coldCheck && warmCheck == coldCheck, "the sheet's figures agree by every path");

  // One account, and the group above it, over the whole journal: the program
  // reads their entries through the account indexes; bare SQLite's indexed
  // query of the same entries beside it. Best of runs; the figures must be the
  // walk's.
  const std::string& one = chart.leaves[chart.leaves.size() / 2];
  const std::string group = one.substr(0, one.rfind('/'));
  DayNum all0 = EncodeDayNum(1, 1, 2025), all1 = EncodeDayNum(1, 1, 2027);
  std::printf("one account over the whole journal, cold (best of %d):\n", runs);
  for (const std::string& code : {one, group}) {
    double indexed = 1e9, bareOne = 1e9;
    int64_t rowsOne = 0;
    TBalanceRec b, walked;
    for (int r = 0; r < runs; ++r) {
      bareOne = std::min(bareOne, BareAccountEntries(provPath, code, "2027-01-01", rowsOne));
      ResetTurnoverCaches(true);
      start = Now();
      Check(GetScetTotals(PStr(code), all0, all1, &b), "one account");
      indexed = std::min(indexed, Now() - start);
    }
    ResetTurnoverCaches(true);
    TurnoverPathOverride = TTurnoverPath::EntryWalk;
    start = Now();
    Check(GetScetTotals(PStr(code), all0, all1, &walked), "one account by the walk");
    double walk1 = Now() - start;
    TurnoverPathOverride = TTurnoverPath::Auto;
    bool same = memcmp(&b, &walked, sizeof b) == 0;
    std::printf("  %-10s bare SQLite indexed %8.4f s (%lld entries), program %8.4f s, ratio %.2f (goal 3); "
                "the walk %.3f s, figures %s\n",
                code.c_str(), bareOne, (long long)rowsOne, indexed, indexed / bareOne, walk1,
                same ? "agree" : "DIFFER");
    bench::Expect(same, "one account's figures agree with the walk's");
  }
  int64_t seen = 0, bareRows = 0;
  TTurnoverVisitor visitor{CountVisit, &seen, PStr(one)};
  double bareVisit = BareAccountEntries(provPath, one, "2027-01-01", bareRows);
  ResetTurnoverCaches(true);
  start = Now();
  Check(CalcTurnovers(all0, all1, 0, &visitor, nullptr, nullptr), "visit one account");
  double visit = Now() - start;
  std::printf("entries of one account visited over the whole journal: %.4f s (%lld entries), ratio %.2f to bare\n",
              visit, (long long)seen, visit / bareVisit);

  bench::CloseBooks();
  return bench::Outcome();
}
