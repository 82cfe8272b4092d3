#pragma once
// Bare SQLite beside the account reads of the turnover and report benchmarks.
#include <string>

#include "TurnoverLayer.h"
#include "sqlite3.h"

namespace turnoverlayer {

// Bare SQLite on PROVOD's own file: the entries of an account and its
// sub-accounts dated before `to` (ISO), through the indexes on DEBIT and
// CREDIT, in the journal's order, every column read; a connection of its own
// opened before the clock starts.
inline double BareAccountEntries(const std::string& path, const std::string& code, const std::string& to,
                                 int64_t& rows) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "sqlite open");
  double start = bench::Now();
  const char* sql =
      "SELECT rowid,* FROM data WHERE (DEBIT=?1 OR (DEBIT>=?2 AND DEBIT<?3) OR CREDIT=?1 OR (CREDIT>=?2 AND "
      "CREDIT<?3)) AND MDATE<?4 ORDER BY MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,rowid";
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK, "sqlite prepare");
  std::string under = code + "/", past = code + "0";
  sqlite3_bind_text(st, 1, code.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, under.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 3, past.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 4, to.c_str(), -1, SQLITE_TRANSIENT);
  rows = 0;
  int columns = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i) sqlite3_column_value(st, i);
    ++rows;
  }
  sqlite3_finalize(st);
  double t = bench::Now() - start;
  sqlite3_close(db);
  return t;
}

}  // namespace turnoverlayer
