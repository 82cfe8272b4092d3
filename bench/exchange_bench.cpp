// An exchange file of N operations (50,000 by default, 2.6 entries each on
// average) loaded into an empty database and written back, beside a bare
// SQLite bulk insert of the same rows in one transaction, in the same run.
// Prints the times; asserts nothing.
//   exchange_bench [--size N]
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
constexpr int kAccounts = 8;

int EntriesOf(int i) { return i % 5 < 3 ? 3 : 2; }  // 2.6 on average
DayNum DateOf(int i) { return static_cast<DayNum>(EncodeDayNum(1, 1, 2026) + i / 40); }

struct TBytes {
  std::vector<uint8_t> b;
  void raw(const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); }
  void u8(uint8_t v) { b.push_back(v); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i64(int64_t v) { raw(&v, 8); }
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
  f.u32(size);
  for (int i = 0; i < size; ++i) {
    f.pstr("operation " + std::to_string(i));
    f.u16(DateOf(i));
    f.pstr("");
    f.u8(0x05);
    f.u8(1);
    uint8_t id[16] = {};
    memcpy(id, &i, 4);
    id[15] = 0x5A;
    f.raw(id, 16);
    f.u16((uint16_t)EntriesOf(i));
    for (int e = 0; e < EntriesOf(i); ++e) {
      f.u32(1 + (i + e) % kAccounts);
      f.u32(1 + (i + e + 3) % kAccounts);
      f.i64(100 * (i % 997) + e);
      f.u16(2);
    }
  }
  std::ofstream out(name, std::ios::binary);
  out.write((const char*)f.b.data(), (std::streamsize)f.b.size());
}

// The same rows straight into SQLite, one transaction for all.
double BareSqlite(const std::string& folder, int size) {
  std::string path = folder + "\\bare.db";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 0;
  sqlite3_exec(db,
               "CREATE TABLE hozop (mdate INT, numindate INT, oper_numb INT, mcomment TEXT, allsum INT, muuid TEXT);"
               "CREATE INDEX h0 ON hozop(mdate, numindate, oper_numb);"
               "CREATE UNIQUE INDEX h1 ON hozop(oper_numb); CREATE UNIQUE INDEX h2 ON hozop(muuid);"
               "CREATE TABLE provod (mdate INT, numindate INT, numinhoz INT, oper_numb INT, provid INT, debit TEXT,"
               " credit TEXT, msum INT);"
               "CREATE INDEX p0 ON provod(mdate, numindate, numinhoz, oper_numb);"
               "CREATE INDEX p1 ON provod(oper_numb); CREATE UNIQUE INDEX p2 ON provod(provid);",
               nullptr, nullptr, nullptr);
  double start = bench::Now();
  sqlite3_stmt* h = nullptr;
  sqlite3_stmt* p = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO hozop VALUES (?,?,?,?,?,?)", -1, &h, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO provod VALUES (?,?,?,?,?,?,?,?)", -1, &p, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  int id = 0, numInDate = 0;
  DayNum lastDate = kNoDate;
  for (int i = 0; i < size; ++i) {
    DayNum date = DateOf(i);
    numInDate = date == lastDate ? numInDate + 1 : 0;
    lastDate = date;
    int operNumb = ++id;
    std::string content = "operation " + std::to_string(i), uuid = std::to_string(i);
    sqlite3_bind_int(h, 1, date);
    sqlite3_bind_int(h, 2, numInDate);
    sqlite3_bind_int(h, 3, operNumb);
    sqlite3_bind_text(h, 4, content.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(h, 5, i);
    sqlite3_bind_text(h, 6, uuid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(h);
    sqlite3_reset(h);
    for (int e = 0; e < EntriesOf(i); ++e) {
      sqlite3_bind_int(p, 1, date);
      sqlite3_bind_int(p, 2, numInDate);
      sqlite3_bind_int(p, 3, e);
      sqlite3_bind_int(p, 4, operNumb);
      sqlite3_bind_int(p, 5, ++id);
      sqlite3_bind_text(p, 6, kCodes[(i + e) % kAccounts], -1, SQLITE_STATIC);
      sqlite3_bind_text(p, 7, kCodes[(i + e + 3) % kAccounts], -1, SQLITE_STATIC);
      sqlite3_bind_int(p, 8, 100 * (i % 997) + e);
      sqlite3_step(p);
      sqlite3_reset(p);
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  double seconds = bench::Now() - start;
  sqlite3_finalize(h);
  sqlite3_finalize(p);
  sqlite3_close(db);
  DeleteFileA(path.c_str());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int size = bench::SizeArg(argc, argv, 50000, 10);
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
  for (int i = 0; i < size; ++i) entries += EntriesOf(i);
  printf("exchange_bench: %d operations with %d entries\n", size, entries);
  std::string in = folder.folder + "\\in.shp", out = folder.folder + "\\out.shp";
  MakeFile(in, size);
  double bare = BareSqlite(folder.folder, size);
  printf("  %-44s %9.2f s\n", "bare SQLite bulk insert, one transaction", bare);
  double start = bench::Now();
  bool loaded = ReadShpFile(PlScetDb, HozOpDb, in, true, true);
  double load = bench::Now() - start;
  RereadCursors(HozOpDb);
  printf("  %-44s %9.2f s  (%s, %u operations)  %.1fx bare\n", "load of the exchange file (8.9)", load,
         loaded ? "read" : "FAILED", GetRecordCount(HozOpDb), bare > 0 ? load / bare : 0);
  start = bench::Now();
  bool written = WriteShpV8(out, false);
  double write = bench::Now() - start;
  printf("  %-44s %9.2f s  (%s)  %.1fx bare\n", "write of the exchange file (8.9)", write,
         written ? "written" : "FAILED", bare > 0 ? write / bare : 0);
  bench::CloseJournalTables();
  return loaded && written ? 0 : 1;
}
