// Mutated copies of a table file and of a .DBF: the engine opens each and
// reads it every way the table layer does; it answers codes, it never crashes
// or reads on forever. A fixed seed makes every run the same.
//   TRW_FUZZ_RUNS  mutations per file kind (default 200; tools/fuzz-engine.sh runs many more)
//   TRW_FUZZ_SEED  the first seed (default 1)
#include <cstdlib>
#include <random>

#include "dbengine/DbeFixture.h"
#include "sqlite3.h"

using namespace dbetest;

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v && *v ? atoi(v) : fallback;
}

class FuzzTest : public DbeTest {
 protected:
  std::mt19937 rng;
  int Pick(int n) { return (int)(rng() % (unsigned)n); }

  // Flips, overwrites or cuts bytes; `from` keeps the first bytes mostly intact
  // so that the reader gets past its first check.
  std::string MutateBytes(std::string b, size_t hot) {
    int kind = Pick(4);
    if (b.empty()) return b;
    size_t span = Pick(2) && hot < b.size() ? hot : b.size();
    if (kind == 0) {
      b.resize(Pick((int)b.size()));
    } else if (kind == 1) {
      for (int i = 0, n = 1 + Pick(8); i < n; i++) b[Pick((int)span)] ^= (char)(1 << Pick(8));
    } else if (kind == 2) {
      size_t at = Pick((int)span), n = std::min<size_t>(1 + Pick(16), b.size() - at);
      for (size_t i = 0; i < n; i++) b[at + i] = (char)Pick(256);
    } else {
      static const uint32_t kWords[] = {0, 1, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
      size_t at = Pick((int)std::max<size_t>(span, 4) - 3);
      uint32_t w = kWords[Pick(7)];
      for (int i = 0; i < 4 && at + i < b.size(); i++) b[at + i] = (char)(w >> (8 * i));
    }
    return b;
  }

  // Sets one cell of a table file to a value of another kind or size.
  void MutateCell(const std::string& path) {
    sqlite3* s = nullptr;
    if (sqlite3_open_v2(path.c_str(), &s, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(s);
      return;
    }
    static const char* const kTables[] = {"trw_table", "trw_fields", "trw_indexes", "data"};
    std::string table = kTables[Pick(4)];
    std::vector<std::string> cols;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(s, ("SELECT name FROM pragma_table_info('" + table + "')").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) cols.push_back((const char*)sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    std::vector<int64_t> rows;
    sqlite3_prepare_v2(s, ("SELECT rowid FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    if (!cols.empty() && !rows.empty()) {
      std::string sql = "UPDATE \"" + table + "\" SET \"" + cols[Pick((int)cols.size())] + "\" = ? WHERE rowid = ?";
      sqlite3_prepare_v2(s, sql.c_str(), -1, &st, nullptr);
      switch (Pick(12)) {
        case 0: sqlite3_bind_null(st, 1); break;
        case 1: sqlite3_bind_int64(st, 1, (int64_t)1 << (Pick(63))); break;
        case 2: sqlite3_bind_int64(st, 1, -1 - Pick(70000)); break;
        case 3: sqlite3_bind_int64(st, 1, Pick(40)); break;
        case 4: sqlite3_bind_double(st, 1, (double)Pick(1000) / 7); break;
        case 5: sqlite3_bind_text(st, 1, "", 0, SQLITE_TRANSIENT); break;
        case 6: sqlite3_bind_text(st, 1, std::string(1 + Pick(300), 'z').c_str(), -1, SQLITE_TRANSIENT); break;
        case 7: sqlite3_bind_blob(st, 1, "\x01\xFF", 2, SQLITE_TRANSIENT); break;
        case 8: sqlite3_bind_text(st, 1, "0", -1, SQLITE_TRANSIENT); break;
        case 9: sqlite3_bind_text(st, 1, "1,99", -1, SQLITE_TRANSIENT); break;
        case 10: sqlite3_bind_text(st, 1, "2026-13-45", -1, SQLITE_TRANSIENT); break;
        default: sqlite3_bind_text(st, 1, "\xD0\x90\xFF", -1, SQLITE_TRANSIENT); break;
      }
      sqlite3_bind_int64(st, 2, rows[Pick((int)rows.size())]);
      sqlite3_step(st);
      sqlite3_finalize(st);
    }
    sqlite3_close(s);
  }

  // Reads a table every way the table layer does. Fails the test when a read
  // goes on answering records beyond any the file can hold.
  void Exercise(const char* table, const char* driver, const std::string& what) {
    DbeOpenArgs a;
    a.driver = driver;
    a.readOnly = true;
    DbeCursor* c = nullptr;
    if (DbeOpenTable(db, table, a, &c) != kDbeOk) return;
    DbeCursorProps p;
    std::vector<DbeFieldDesc> fields;
    std::vector<DbeIndexDesc> indexes;
    DbeGetCursorProps(c, &p);
    DbeGetFieldDescs(c, &fields);
    DbeGetIndexDescs(c, &indexes);
    std::vector<uint8_t> buf(p.recordSize), key(p.recordSize);
    uint32_t count = 0;
    DbeGetRecordCount(c, &count);
    for (int order = -1; order < (int)indexes.size(); order++) {
      if (order >= 0) DbeSwitchToIndex(c, indexes[order].name, 0, false);
      for (bool forward : {true, false}) {
        forward ? DbeSetToBegin(c) : DbeSetToEnd(c);
        int read = 0, failed = 0;
        while (read < 1000 && failed < 3) {
          DbeResult r = forward ? DbeGetNextRecord(c, false, buf.data(), nullptr)
                                : DbeGetPriorRecord(c, false, buf.data(), nullptr);
          if (r == kDbeErrEof || r == kDbeErrBof) break;
          if (r != kDbeOk) failed++;
          if (r != kDbeOk && r != kDbeErrCorrupt) break;
          read++;
          if (read == 1) memcpy(key.data(), buf.data(), buf.size());
          for (const DbeFieldDesc& f : fields) {
            std::vector<uint8_t> out(f.length + 1u);
            bool blank = false;
            DbeGetField(c, f.number, buf.data(), out.data(), out.size(), &blank);
          }
        }
        ASSERT_LT(read, 1000) << what << ": reads without end in order " << order;
      }
      if (order >= 0) {
        DbeSetToKey(c, DbeSearch::Eq, 0, 0, key.data());
        DbeGetNextRecord(c, false, buf.data(), nullptr);
        DbeGetRelativeRecord(c, -3, false, buf.data(), nullptr);
      }
    }
    DbeCloseCursor(c);
    if (driver) return;
    // An SQL answer copies every row through the same readers.
    DbeCursor* answer = nullptr;
    if (DbeSqlExecDirect(db, (std::string("SELECT * FROM ") + table).c_str(), &answer) != kDbeOk) return;
    DbeGetCursorProps(answer, &p);
    buf.assign(p.recordSize, 0);
    for (int read = 0; read < 1000; read++) {
      DbeResult r = DbeGetNextRecord(answer, false, buf.data(), nullptr);
      if (r != kDbeOk && r != kDbeErrCorrupt) break;
      ASSERT_LT(read, 999) << what << ": an SQL answer without end";
    }
    DbeCloseCursor(answer);
  }
};

}  // namespace

TEST_F(FuzzTest, MutatedTableFilesNeverCrashOrHang) {
  DbeTableDesc d;
  d.name = "FZ";
  d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 12), Fld("DAY", kFldDate), Fld("QTY", kFldInt16),
              Fld("SUM", kFldBcd, 20, 2), Fld("OK", kFldBool), Fld("NOTE", kFldBlob), Fld("RATE", kFldFloat)};
  d.indexes = {Index("FZ.PX", {1}, true), Index("BYNAME", {2, 4}, false)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("FZ");
  for (int id = 1; id <= 12; id++) {
    Rec r(c);
    r.Int(1, id).Str(2, ("name " + std::to_string(id % 5)).c_str()).Date(3, id, 3, 2026).Int(4, id * 3)
        .Money(5, "12.34").Bool(6, id % 2).Str(7, "memo").Float(8, id / 4.0);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  DbeCloseCursor(c);
  const std::string pristine = ReadBytes(File("FZ.DB"));
  const int runs = EnvInt("TRW_FUZZ_RUNS", 200);
  const int seed = EnvInt("TRW_FUZZ_SEED", 1);
  for (int run = 0; run < runs; run++) {
    rng.seed(seed * 1000003u + run);
    WriteBytes(File("FZ.DB"), pristine);
    // Cells of another kind reach the engine's own checks; raw bytes reach SQLite's.
    if (Pick(3)) {
      for (int i = 0, n = 1 + Pick(3); i < n; i++) MutateCell(File("FZ.DB"));
    } else {
      WriteBytes(File("FZ.DB"), MutateBytes(pristine, pristine.size()));
    }
    ASSERT_NO_FATAL_FAILURE(Exercise("FZ", nullptr, ".DB run " + std::to_string(run)));
  }
}

TEST_F(FuzzTest, MutatedDbaseFilesNeverCrashOrHang) {
  DbeTableDesc d;
  d.name = "FZ";
  d.driver = "DBASE";
  d.fields = {Fld("ID", kFldInt32, 6), Fld("NAME", kFldZString, 12), Fld("DAY", kFldDate), Fld("SUM", kFldFloat, 10, 2),
              Fld("OK", kFldBool)};
  DbeCursor* c = CreateDbf(d);
  ASSERT_NE(c, nullptr);
  for (int id = 1; id <= 12; id++) {
    Rec r(c);
    r.Int(1, id).Str(2, ("name " + std::to_string(id % 5)).c_str()).Date(3, id, 3, 2026).Float(4, id * 1.25)
        .Bool(5, id % 2);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  DbeCloseCursor(c);
  const std::string pristine = ReadBytes(File("FZ.DBF"));
  const size_t header = 32 + 32 * d.fields.size() + 1;
  const int runs = EnvInt("TRW_FUZZ_RUNS", 200);
  const int seed = EnvInt("TRW_FUZZ_SEED", 1);
  for (int run = 0; run < runs; run++) {
    rng.seed(seed * 1000003u + run);
    std::string bytes = pristine;
    for (int i = 0, n = 1 + Pick(3); i < n; i++) bytes = MutateBytes(bytes, header);
    WriteBytes(File("FZ.DBF"), bytes);
    ASSERT_NO_FATAL_FAILURE(Exercise("FZ", "DBASE", ".DBF run " + std::to_string(run)));
  }
}
