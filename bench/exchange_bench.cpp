// An exchange file of N operations (50,000 by default, 2.6 entries each on
// average) loaded into an empty database and written back, beside bare SQLite
// bulk inserts of the same rows in one transaction, in the same run: slim rows,
// and the rows as the journal's tables store them.
// Prints the times; asserts nothing.
//   exchange_bench [--size N] [--cyrillic]
// --cyrillic: the operations' comments in Russian, as real files have them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchLayer.h"
#include "JournalLayer.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/exchange/ShpFiles.h"
#include "core/ModalSeam.h"
#include "sqlite3.h"

namespace {

constexpr const char* kCodes[] = {"01", "10", "50", "51", "60", "62", "70", "90"};
// Must equal the number of entries in kCodes: account choices are taken modulo this, and the file
// states it as its count of accounts.
constexpr int kAccounts = 8;

// The process's processor time (user and kernel): on a shared machine it
// varies far less than the clock between runs.
double CpuNow() {
  FILETIME created, ended, kernel, user;
  // A failed query gives 0, not an error.
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  // A FILETIME is a count of 100 ns units in two 32-bit halves. The high half is scaled by 2^32
  // and the total divided by 1e7: a low half of 25,000,000 alone is 2.5 seconds.
  auto seconds = [](const FILETIME& f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
  return seconds(kernel) + seconds(user);
}

// Wall and processor seconds of one step.
struct TTimes {
  double wall = 0, cpu = 0;
};
// Runs the step once and drops its result, so a caller who needs the outcome has to store it
// through a captured variable.
template <class F>
TTimes Timed(F&& step) {
  double wall = bench::Now(), cpu = CpuNow();
  step();
  return {bench::Now() - wall, CpuNow() - cpu};
}

// The comment of operation i: in 1251 in the file, in UTF-8 in the bare rows.
bool gCyrillic = false;
// The encoding matters only with --cyrillic; otherwise both forms are the same ASCII, such as
// "operation 7".
std::string CommentOf(int i, bool utf8) {
  const char* word = !gCyrillic ? "operation " : utf8 ? "операция " : "\xEE\xEF\xE5\xF0\xE0\xF6\xE8\xFF ";
  return word + std::to_string(i);
}

// Each five operations have 3, 3, 3, 2 and 2 entries, 13 in all. The file, the bare rows and the
// printed total all ask this function, so they agree.
int EntriesOf(int i) { return i % 5 < 3 ? 3 : 2; }  // 2.6 on average
// Forty operations share a day: 0 to 39 fall on 1 January 2026, 40 on the 2nd. Dates never go down
// as i grows, which the numbering within a date in BareSqlite relies on.
DayNum DateOf(int i) { return static_cast<DayNum>(EncodeDayNum(1, 1, 2026) + i / 40); }

// Grows the file's image in memory. Numbers are copied as they lie in memory, so low byte first on
// Windows.
struct TBytes {
  std::vector<uint8_t> b;
  void raw(const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); }
  void u8(uint8_t v) { b.push_back(v); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i64(int64_t v) { raw(&v, 8); }
  // A length byte, then the characters with no terminator. The length has 8 bits, so the text may
  // be at most 255 bytes long.
  void pstr(const std::string& s) {
    u8((uint8_t)s.size());
    raw(s.data(), s.size());
  }
};

// The file of version 8.9, laid out by hand.
void MakeFile(const std::string& name, int size) {
  TBytes f;
  PStr line;
  ShpHeaderLine(TShpVersion::V89, line);
  f.pstr(std::string(line.View()));
  f.u16(18);
  // Writes 1, 1, 2026 twice.
  for (int k = 0; k < 6; ++k) f.u16(k % 3 == 2 ? 2026 : 1);
  f.u32(0);
  f.u32(0);
  f.u32(kAccounts);
  for (const char* code : kCodes) {
    f.pstr(std::string("account ") + code);
    f.pstr(code);
    f.u16(12);
    f.u16(1);
    f.i64(0);
    f.u16(2);
  }
  // The count comes ahead of the records and must match the loop below.
  f.u32(size);
  for (int i = 0; i < size; ++i) {
    f.pstr(CommentOf(i, false));
    f.u16(DateOf(i));
    f.pstr("");
    f.u8(0x05);
    f.u8(1);
    uint8_t id[16] = {};
    // The number in the first four bytes makes every identifier different, and the fixed last byte
    // keeps that of operation 0 from being all zeros.
    memcpy(id, &i, 4);
    id[15] = 0x5A;
    f.raw(id, 16);
    f.u16((uint16_t)EntriesOf(i));
    for (int e = 0; e < EntriesOf(i); ++e) {
      // Accounts are referred to by their place in the list above, counted from 1. The second is
      // three places further round the eight, so the two never coincide: operation 0, entry 0
      // pairs places 1 and 4, codes 01 and 51.
      f.u32(1 + (i + e) % kAccounts);
      f.u32(1 + (i + e + 3) % kAccounts);
      // In kopecks: operation 1000, entry 2 gives 100 * 3 + 2 = 302. BareSqlite repeats the
      // formula for its entries, so a change here belongs there too.
      f.i64(100 * (i % 997) + e);
      f.u16(2);
    }
  }
  // Binary mode, so that bytes equal to a line feed are not expanded.
  std::ofstream out(name, std::ios::binary);
  out.write((const char*)f.b.data(), (std::streamsize)f.b.size());
}

// The rows straight into SQLite, one transaction for all. Slim: the keys, the
// comment, the sum and the identifier in integer columns. Stored: every column
// the journal's tables have, with their types and indexes, and the values as
// the tables hold them (ISO dates, sums in roubles, 32-digit identifiers).
TTimes BareSqlite(const std::string& folder, int size, bool stored) {
  std::string path = folder + "\\bare.db";
  sqlite3* db = nullptr;
  // Times of zero mark the failure; the check at the end of main that both are above zero then
  // reports it.
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return {};
  // The tables and indexes are made before the clock starts, but the indexes are there during the
  // inserts, so their upkeep is part of the time.
  sqlite3_exec(db,
               stored ? "CREATE TABLE hozop (MDATE DATE, NUMINDATE SMALLINT, OPER_NUMB INT, MCOMMENT CHAR(101),"
                        " DOCUMENT CHAR(15), WORK_PLACE SMALLINT, ALLSUM MONEY(20,2), FIRSTSUM MONEY(20,2),"
                        " FROZEN CHAR(1), HOZFLAGS SMALLINT, MUUID CHAR(32));"
                        "CREATE INDEX h0 ON hozop(MDATE, NUMINDATE, OPER_NUMB);"
                        "CREATE UNIQUE INDEX h1 ON hozop(OPER_NUMB); CREATE UNIQUE INDEX h2 ON hozop(MUUID);"
                        "CREATE TABLE provod (MDATE DATE, NUMINDATE SMALLINT, NUMINHOZ SMALLINT, OPER_NUMB INT,"
                        " PROVID INT, DEBIT CHAR(50), CREDIT CHAR(50), MSUM MONEY(20,2), MVALUE FLOAT,"
                        " PROVFLAGS SMALLINT);"
                        "CREATE INDEX p0 ON provod(MDATE, NUMINDATE, NUMINHOZ, OPER_NUMB);"
                        "CREATE INDEX p1 ON provod(OPER_NUMB); CREATE UNIQUE INDEX p2 ON provod(PROVID);"
                      : "CREATE TABLE hozop (mdate INT, numindate INT, oper_numb INT, mcomment TEXT, allsum INT,"
                        " muuid TEXT);"
                        "CREATE INDEX h0 ON hozop(mdate, numindate, oper_numb);"
                        "CREATE UNIQUE INDEX h1 ON hozop(oper_numb); CREATE UNIQUE INDEX h2 ON hozop(muuid);"
                        "CREATE TABLE provod (mdate INT, numindate INT, numinhoz INT, oper_numb INT, provid INT,"
                        " debit TEXT, credit TEXT, msum INT);"
                        "CREATE INDEX p0 ON provod(mdate, numindate, numinhoz, oper_numb);"
                        "CREATE INDEX p1 ON provod(oper_numb); CREATE UNIQUE INDEX p2 ON provod(provid);",
               nullptr, nullptr, nullptr);
  double start = bench::Now(), startCpu = CpuNow();
  sqlite3_stmt* h = nullptr;
  sqlite3_stmt* p = nullptr;
  // In the stored form DOCUMENT and FROZEN are literals, so parameter numbers run behind the
  // columns: parameter 5 is WORK_PLACE, the sixth column, and 9 is MUUID, the eleventh.
  sqlite3_prepare_v2(db, stored ? "INSERT INTO hozop VALUES (?,?,?,?,NULL,?,?,?,'N',?,?)" : "INSERT INTO hozop VALUES (?,?,?,?,?,?)", -1, &h, nullptr);
  sqlite3_prepare_v2(db, stored ? "INSERT INTO provod VALUES (?,?,?,?,?,?,?,?,?,?)" : "INSERT INTO provod VALUES (?,?,?,?,?,?,?,?)", -1, &p, nullptr);
  // Without this each INSERT would be a transaction of its own, with its own commit.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  // One counter numbers operations and entries alike: the first operation gets 1, its three
  // entries 2 to 4, the next operation 5.
  int id = 0, numInDate = 0;
  DayNum lastDate = kNoDate;
  char iso[16], uuid[40];
  for (int i = 0; i < size; ++i) {
    DayNum date = DateOf(i);
    // Restarts from 0 at each new date, so operation 40 gets 0 and operation 41 gets 1.
    numInDate = date == lastDate ? numInDate + 1 : 0;
    lastDate = date;
    int d = 0, m = 0, y = 0;
    DecodeDayNum(date, d, m, y);
    snprintf(iso, sizeof iso, "%04d-%02d-%02d", y, m, d);
    int operNumb = ++id;
    std::string content = CommentOf(i, true);
    Kopecks all = 0;
    // Operation 7 has three entries, 700 + 701 + 702 = 2,103 kopecks, which the stored row holds
    // as 21.03.
    for (int e = 0; e < EntriesOf(i); ++e) all += 100 * (i % 997) + e;
    if (stored) {
      snprintf(uuid, sizeof uuid, "%08x00000000000000000000005a", (unsigned)i);
      // SQLITE_STATIC lets SQLite use the buffer without copying, so iso must stay unchanged until
      // the step has run.
      sqlite3_bind_text(h, 1, iso, -1, SQLITE_STATIC);
      sqlite3_bind_int(h, 2, numInDate);
      sqlite3_bind_int(h, 3, operNumb);
      sqlite3_bind_text(h, 4, content.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(h, 5, 1);
      sqlite3_bind_double(h, 6, all / 100.0);
      // The first entry's sum alone: with e = 0 the formula leaves just this term.
      sqlite3_bind_double(h, 7, (100 * (i % 997)) / 100.0);
      sqlite3_bind_int(h, 8, 0);
      sqlite3_bind_text(h, 9, uuid, -1, SQLITE_STATIC);
    } else {
      std::string key = std::to_string(i);
      sqlite3_bind_int(h, 1, date);
      sqlite3_bind_int(h, 2, numInDate);
      sqlite3_bind_int(h, 3, operNumb);
      sqlite3_bind_text(h, 4, content.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(h, 5, i);
      // The copy is needed: key is destroyed at the end of this block, before the step that reads
      // it.
      sqlite3_bind_text(h, 6, key.c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(h);
    // Makes the statement ready for the next row; bindings survive a reset, so each parameter is
    // bound again every time.
    sqlite3_reset(h);
    for (int e = 0; e < EntriesOf(i); ++e) {
      // A running parameter number lets both layouts share the bindings in the middle, though they
      // differ at the start and the end.
      int n = 1;
      if (stored) sqlite3_bind_text(p, n++, iso, -1, SQLITE_STATIC);
      else sqlite3_bind_int(p, n++, date);
      sqlite3_bind_int(p, n++, numInDate);
      sqlite3_bind_int(p, n++, e);
      sqlite3_bind_int(p, n++, operNumb);
      sqlite3_bind_int(p, n++, ++id);
      sqlite3_bind_text(p, n++, kCodes[(i + e) % kAccounts], -1, SQLITE_STATIC);
      sqlite3_bind_text(p, n++, kCodes[(i + e + 3) % kAccounts], -1, SQLITE_STATIC);
      Kopecks sum = 100 * (i % 997) + e;
      if (stored) {
        sqlite3_bind_double(p, n++, sum / 100.0);
        sqlite3_bind_double(p, n++, 0.0);
        sqlite3_bind_int(p, n++, 0);
      } else {
        sqlite3_bind_int(p, n++, (int)sum);
      }
      sqlite3_step(p);
      sqlite3_reset(p);
    }
  }
  // The commit falls inside the measured time, as the bulk insert is not finished without it.
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  TTimes seconds{bench::Now() - start, CpuNow() - startCpu};
  sqlite3_finalize(h);
  sqlite3_finalize(p);
  sqlite3_close(db);
  // Both calls from main use the same path, so the file has to go or the second call would meet
  // the tables of the first.
  DeleteFileA(path.c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int size = bench::SizeArg(argc, argv, 50000, 10);
  for (int i = 1; i < argc; ++i) gCyrillic = gCyrillic || strcmp(argv[i], "--cyrillic") == 0;
  // Modal requests are answered with OK, so that the run does not wait for a user.
  SetModalScript([](const TModalRequest&) { return IDOK; });
  bench::LayerFolder folder("trwexch");
  if (!folder.ok) {
    printf("exchange_bench: no database folder\n");
    return 1;
  }
  if (!bench::OpenJournalTables(folder.db, true)) {
    printf("exchange_bench: the tables cannot be made\n");
    return 1;
  }
  WriteEventMarker(EventNetDb);

  int entries = 0;
  // With the default 50,000 operations this comes to 130,000.
  for (int i = 0; i < size; ++i) entries += EntriesOf(i);
  printf("exchange_bench: %d operations with %d entries%s\n", size, entries, gCyrillic ? ", comments in Russian" : "");
  std::string in = folder.folder + "\\in.shp", out = folder.folder + "\\out.shp";
  MakeFile(in, size);
  TTimes slim = BareSqlite(folder.folder, size, false);
  TTimes bare = BareSqlite(folder.folder, size, true);
  bool loaded = false, written = false;
  TTimes load = Timed([&] { loaded = ReadShpFile(PlScetDb, HozOpDb, in, true, true); });
  // Stands between the two timed steps, so neither figure includes it.
  RereadCursors(HozOpDb);
  uint32_t count = GetRecordCount(HozOpDb);
  TTimes write = Timed([&] { written = WriteShpV8(out, false); });
  auto line = [&](const char* what, const TTimes& t, const char* note) {
    printf("  %-44s %6.2f s %6.2f s cpu", what, t.wall, t.cpu);
    // Gives 0 for a baseline of zero, as after a failed bare insert, and so avoids the division.
    auto ratio = [](double x, double y) { return y > 0 ? x / y : 0; };
    // The baselines pass no note and get their times alone; the load and the write get their
    // outcome and the ratios as well.
    if (note)
      printf("  %-8s %4.1fx %4.1fx cpu  (slim %.1fx)", note, ratio(t.wall, bare.wall), ratio(t.cpu, bare.cpu),
             ratio(t.wall, slim.wall));
    printf("\n");
  };
  line("bare SQLite bulk insert, slim rows", slim, nullptr);
  line("bare SQLite bulk insert, the tables' rows", bare, nullptr);
  line("load of the exchange file (8.9)", load, loaded ? "read" : "FAILED");
  line("write of the exchange file (8.9)", write, written ? "written" : "FAILED");
  printf("  (%u operations loaded; the ratios are against the tables' rows)\n", count);
  bench::Expect(loaded && written, "load and write of the exchange file");
  // The database starts empty, so the number of records must equal the number of operations
  // written to the file.
  bench::Expect(count == uint32_t(size), "every operation of the file loaded");
  bench::Expect(slim.wall > 0 && bare.wall > 0, "bare SQLite bulk inserts");
  // The tables are closed while folder still exists; it is destroyed only when main returns.
  bench::CloseJournalTables();
  return bench::Outcome();
}
