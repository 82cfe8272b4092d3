// Mutated copies of a table file and of a .DBF: the engine opens each and
// reads it every way the table layer does; it answers codes, it never crashes
// or reads on forever, and it never reads damage silently: a file that fails
// SQLite's integrity check or a .DBF whose structure is damaged is refused,
// and a value its field cannot hold is reported. A fixed seed makes every run
// the same.
//   TRW_FUZZ_RUNS  mutations per file kind (default 200; tools/fuzz-engine.sh runs many more)
//   TRW_FUZZ_SEED  the first seed (default 1)
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
  // goes on answering records beyond any the file can hold. *opened tells
  // whether the table opened, *reported whether the open or any read answered
  // a failure.
  void Exercise(const char* table, const char* driver, const std::string& what, bool* opened, bool* reported) {
    DbeOpenArgs a;
    a.driver = driver;
    a.readOnly = true;
    DbeCursor* c = nullptr;
    *opened = DbeOpenTable(db, table, a, &c) == kDbeOk;
    *reported = !*opened;
    if (!*opened) return;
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
          if (r != kDbeOk) failed++, *reported = true;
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
      if (r != kDbeOk && r != kDbeErrEof) *reported = true;
      if (r != kDbeOk && r != kDbeErrCorrupt) break;
      ASSERT_LT(read, 999) << what << ": an SQL answer without end";
    }
    DbeCloseCursor(answer);
  }
};

// The values of a query as text, "|" between values and a line per row.
std::string Texts(sqlite3* s, const char* sql) {
  std::string out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(s, sql, -1, &st, nullptr) != SQLITE_OK) return "?";
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(st); i++) {
      const unsigned char* v = sqlite3_column_text(st, i);
      out += std::to_string(sqlite3_column_type(st, i)) + ":" + (v ? (const char*)v : "") + "|";
    }
    out += "\n";
  }
  sqlite3_finalize(st);
  return out;
}

// Whether a value stored in a column of FZ (the table below) is one its field
// cannot hold, by what DbEngine.h promises: it must be reported, never read as
// another value. Lenient where a value may read as itself.
bool Undecodable(int column, sqlite3_stmt* st) {
  int type = sqlite3_column_type(st, column);
  if (type == SQLITE_BLOB) return true;
  if (type == SQLITE_NULL) return column == 0;  // the primary key
  const std::string text = (const char*)sqlite3_column_text(st, column);
  const int64_t i = sqlite3_column_int64(st, column);
  const double d = sqlite3_column_double(st, column);
  bool isText = type == SQLITE_TEXT, isInt = type == SQLITE_INTEGER;
  // A text in a number column is none: the column's affinity took every number.
  bool noNumber = isText && !text.empty();
  bool noUtf8 = text.find('\xFF') != std::string::npos;
  switch (column) {
    case 0: return noNumber || (isInt && (i < INT32_MIN || i > (int64_t)UINT32_MAX));  // ID
    case 1: return (isText && (text.size() > 12 || noUtf8)) || (isInt && text.size() > 12);  // NAME, 12 characters
    case 2: {  // DAY
      int y, m, dd;
      char tail;
      return !isText || (!text.empty() && !(sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &dd, &tail) == 3 &&
                                            text.size() == 10 && m >= 1 && m <= 12 && dd >= 1 && dd <= 31));
    }
    case 3: return noNumber || (isInt && (i < INT16_MIN || i > UINT16_MAX));  // QTY
    case 4: return noNumber || std::fabs(d) >= 1e13;                          // SUM, money of 2 places
    case 5: return isText ? !(text.empty() || text == "T" || text == "F") : (d != 0 && d != 1);  // OK
    case 6: return noUtf8;                                                    // NOTE
    default: return noNumber;                                                 // RATE
  }
}

// A number as a dBASE number field holds it (spaces around); false for
// anything else. A field of spaces (or zero bytes) is blank, not asked here.
bool DbaseNumber(const std::string& field) {
  if (field.find('\0') != std::string::npos) return false;
  size_t at = field.find_first_not_of(' ');
  size_t end = field.find_last_not_of(' ') + 1;
  std::string s = field.substr(at, end - at);
  size_t k = s[0] == '-' || s[0] == '+';
  size_t digits = 0;
  for (bool point = false; k < s.size(); k++) {
    if (isdigit((unsigned char)s[k])) digits++;
    else if (s[k] == '.' && !point) point = true;
    else break;
  }
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    k++;
    size_t e = k + (k < s.size() && (s[k] == '-' || s[k] == '+'));
    for (k = e; k < s.size() && isdigit((unsigned char)s[k]); k++) {}
    if (k == e) return false;
  }
  return digits && k == s.size() && std::isfinite(strtod(s.c_str(), nullptr));
}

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
  // What SQLite itself tells of a file: whether it passes the integrity
  // check, its schema and description, and whether a row holds a value its
  // field cannot.
  struct Look {
    bool whole = false, undecodable = false;
    std::string desc;
  };
  auto look = [](const std::string& path) {
    Look l;
    sqlite3* s = nullptr;
    if (sqlite3_open_v2(path.c_str(), &s, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        Texts(s, "PRAGMA integrity_check") == "3:ok|\n") {
      l.whole = true;
      l.desc = Texts(s, "SELECT * FROM sqlite_schema") + Texts(s, "SELECT * FROM trw_table") +
               Texts(s, "SELECT * FROM trw_fields") + Texts(s, "SELECT * FROM trw_indexes");
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(s, "SELECT ID, NAME, DAY, QTY, SUM, OK, NOTE, RATE FROM data", -1, &st, nullptr);
      while (st && sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 8; i++) l.undecodable = l.undecodable || Undecodable(i, st);
      sqlite3_finalize(st);
    }
    sqlite3_close(s);
    return l;
  };
  const Look before = look(File("FZ.DB"));
  ASSERT_TRUE(before.whole && !before.undecodable);
  std::vector<std::string> silent;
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
    const Look now = look(File("FZ.DB"));
    bool opened = false, reported = false;
    const std::string what = ".DB run " + std::to_string(run);
    ASSERT_NO_FATAL_FAILURE(Exercise("FZ", nullptr, what, &opened, &reported));
    if (!now.whole && opened) silent.push_back(what + ": opened though it fails SQLite's integrity check");
    if (now.whole && now.desc == before.desc && now.undecodable && !reported)
      silent.push_back(what + ": a value its field cannot hold read without a word");
  }
  for (const std::string& s : silent) ADD_FAILURE() << s;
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
  const size_t recordSize = 1 + 6 + 12 + 8 + 10 + 1;
  const size_t numbers[][2] = {{1, 6}, {27, 10}};  // ID and SUM: offset in the record, width
  // What the format alone tells of a mutated file: whether it must be refused
  // (a field type the engine cannot read, a header count that disagrees with
  // the records, a record mark that is neither ' ' nor '*'), or a value
  // reported (a number field holding no number).
  auto judge = [&](const std::string& b, bool* refuse, std::string* report) {
    *refuse = false;
    report->clear();
    for (size_t i = 0; i < d.fields.size(); i++) {
      size_t at = 32 + 32 * i + 11;
      if (at < b.size() && !strchr("CNFDLMcnfdlm", b[at] ? b[at] : '?')) *refuse = true;
    }
    // The rest only where the header is the one written, but for its count.
    if (b.size() < header || b.compare(0, 4, pristine, 0, 4) != 0 ||
        b.compare(8, header - 8, pristine, 8, header - 8) != 0)
      return;
    uint32_t count = (uint8_t)b[4] | (uint8_t)b[5] << 8 | (uint8_t)b[6] << 16 | (uint32_t)(uint8_t)b[7] << 24;
    uint64_t end = header + (uint64_t)count * recordSize;
    if (end > b.size() || (b.size() >= end + recordSize && (b[end] == ' ' || b[end] == '*'))) {
      *refuse = true;
      return;
    }
    for (uint32_t n = 0; n < count; n++) {
      size_t at = header + n * recordSize;
      if (b[at] != ' ' && b[at] != '*') *refuse = true;
      for (const auto& f : numbers) {
        std::string field = b.substr(at + f[0], f[1]);
        if (b[at] == ' ' && field.find_first_not_of(std::string(" \0", 2)) != std::string::npos && !DbaseNumber(field))
          *report = "'" + field + "'";
      }
    }
  };
  std::vector<std::string> silent;
  const int runs = EnvInt("TRW_FUZZ_RUNS", 200);
  const int seed = EnvInt("TRW_FUZZ_SEED", 1);
  for (int run = 0; run < runs; run++) {
    rng.seed(seed * 1000003u + run);
    std::string bytes = pristine;
    for (int i = 0, n = 1 + Pick(3); i < n; i++) bytes = MutateBytes(bytes, header);
    WriteBytes(File("FZ.DBF"), bytes);
    bool opened = false, reported = false, refuse = false;
    std::string report;
    const std::string what = ".DBF run " + std::to_string(run);
    ASSERT_NO_FATAL_FAILURE(Exercise("FZ", "DBASE", what, &opened, &reported));
    judge(bytes, &refuse, &report);
    if (refuse && opened) silent.push_back(what + ": a damaged structure opened");
    if (!report.empty() && !reported) silent.push_back(what + ": a number field holding " + report + " read without a word");
  }
  for (const std::string& s : silent) ADD_FAILURE() << s;
}
