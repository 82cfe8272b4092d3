// dBASE files written through the engine: read back field by field, and the
// bytes of the file laid out as dBASE III lays them out.
#include "dbengine/DbeFixture.h"

using namespace dbetest;

namespace {

uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = v << 8 | (uint8_t)b[at + i];
  return v;
}

// A .DBF of one 10-character field NAME holding "A" and "B": the file's bytes.
std::string TwoNames(DbeDatabase* db, const std::string& name, const std::string& path) {
  DbeTableDesc d;
  d.name = name;
  d.fields = {Fld("NAME", kFldZString, 10)};
  DeleteFileA(path.c_str());  // the engine deletes no damaged file
  DbeCursor* c = nullptr;
  DbeOpenArgs a;
  if (DbeCreateTable(db, false, d) || DbeOpenTable(db, name.c_str(), a, &c)) return {};
  Rec r(c);
  for (const char* text : {"A", "B"}) {
    r.Clear();
    r.Str(1, text);
    if (DbeInsertRecord(c, false, r.data())) return {};
  }
  if (DbeCloseCursor(c)) return {};
  return ReadBytes(path);
}

}  // namespace

TEST_F(DbeTest, DbaseFileWrittenReadBackAndLaidOutAsDbase) {
  DbeTableDesc d;
  d.name = "EXPORT";
  d.driver = "DBASE";
  d.langDriver = kLangDos866;
  d.fields = {Fld("NAME", kFldZString, 10), Fld("SUM", kFldFloat, 8, 2), Fld("DAY", kFldDate),
              Fld("OK", kFldBool)};
  DbeCursor* c = CreateDbf(d);
  ASSERT_NE(c, nullptr);
  Rec r(c);
  r.Str(1, "\xC8\xE2\xE0\xED").Float(2, 12.5).Date(3, 14, 12, 2026).Bool(4, true);  // "Иван" in 1251
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  r.Clear();
  r.Str(1, "B").Float(2, -3).Bool(4, false);
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  ASSERT_EQ(DbeDeleteRecord(c, nullptr), kDbeOk);
  r.Clear();
  r.Str(1, "C").Float(2, 0).Date(3, 1, 1, 1980);
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  ASSERT_EQ(DbeCloseCursor(c), kDbeOk);

  // Read back by a fresh cursor: the deleted record is gone, blanks stay blank.
  c = OpenDbf("EXPORT");
  ASSERT_NE(c, nullptr);
  std::vector<DbeFieldDesc> f;
  DbeGetFieldDescs(c, &f);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ((std::vector<uint16_t>{f[0].type, f[1].type, f[2].type, f[3].type}),
            (std::vector<uint16_t>{kFldZString, kFldFloat, kFldDate, kFldBool}));
  EXPECT_EQ(f[1].units1, 8);
  EXPECT_EQ(f[1].units2, 2);
  EXPECT_EQ(Rows(c, {1, 2, 3, 4}),
            (std::vector<std::string>{"\xC8\xE2\xE0\xED|12.5|14.12.2026|T", "C|0|01.01.1980|"}));
  // Rewritten in place and appended after a reopen.
  Rec r2(c);
  ASSERT_EQ(DbeGetPriorRecord(c, false, r2.data(), nullptr), kDbeOk);
  r2.Float(2, 7.25);
  ASSERT_EQ(DbeModifyRecord(c, r2.data(), false), kDbeOk);
  r2.Clear();
  r2.Str(1, "D").Float(2, 1e9);  // does not fit: stars, as dBASE writes it
  ASSERT_EQ(DbeInsertRecord(c, false, r2.data()), kDbeOk);
  ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
  // Names cut to ten characters must stay apart.
  d.name = "CLASH";
  d.fields = {Fld("OPERATION_A", kFldZString, 5), Fld("OPERATION_B", kFldZString, 5)};
  EXPECT_EQ(DbeCreateTable(db, false, d), kDbeErrInvalidFieldName);

  // The bytes.
  const std::string b = ReadBytes(File("EXPORT.DBF"));
  const uint16_t headerSize = 32 + 4 * 32 + 1, recordSize = 1 + 10 + 8 + 8 + 1;
  ASSERT_EQ(b.size(), headerSize + 4u * recordSize + 1);
  EXPECT_EQ((uint8_t)b[0], 0x03);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ((int)(uint8_t)b[1], now.wYear - 1900);
  EXPECT_EQ((int)(uint8_t)b[2], now.wMonth);
  EXPECT_EQ((int)(uint8_t)b[3], now.wDay);
  EXPECT_EQ(Le(b, 4, 4), 4u);  // deleted records count
  EXPECT_EQ(Le(b, 8, 2), headerSize);
  EXPECT_EQ(Le(b, 10, 2), recordSize);
  EXPECT_EQ((uint8_t)b[29], 0x65);  // code page 866
  struct Desc { const char* name; char type; uint8_t width, decimals; };
  const Desc descs[] = {{"NAME", 'C', 10, 0}, {"SUM", 'N', 8, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};
  for (int i = 0; i < 4; i++) {
    const std::string fd = b.substr(32 + 32 * i, 32);
    EXPECT_EQ(fd.substr(0, 11), std::string(descs[i].name) + std::string(11 - strlen(descs[i].name), '\0')) << i;
    EXPECT_EQ(fd[11], descs[i].type) << i;
    EXPECT_EQ((uint8_t)fd[16], descs[i].width) << i;
    EXPECT_EQ((uint8_t)fd[17], descs[i].decimals) << i;
  }
  EXPECT_EQ(b[headerSize - 1], 0x0D);
  EXPECT_EQ(b.substr(headerSize, 4 * recordSize),
            std::string(" \x88\xA2\xA0\xAD      ") + "   12.50" + "20261214" + "T" +  // "Иван" in 866
                std::string("*B         ") + "   -3.00" + "        " + "F" +
                std::string(" C         ") + "    7.25" + "19800101" + "?" +
                std::string(" D         ") + "********" + "        " + "?");
  EXPECT_EQ(b.back(), 0x1A);
}

// A header that counts more records than the file holds means lost data: the
// open is refused as damaged rather than showing what is left as the whole table.
TEST_F(DbeTest, DbaseFileShorterThanItsHeaderIsRefusedAsDamaged) {
  const size_t recordSize = 11;
  struct Case { size_t cut; DbeResult open; size_t rows; } cases[] = {
      {0, kDbeOk, 2},                        // whole, with its end mark
      {1, kDbeOk, 2},                        // without the end mark: still every record
      {2, kDbeErrCorrupt, 0},                // the last record cut short
      {1 + recordSize, kDbeErrCorrupt, 0},   // the last record missing
  };
  for (const Case& k : cases) {
    std::string bytes = TwoNames(db, "SHORT.DBF", File("SHORT.DBF"));
    ASSERT_FALSE(bytes.empty());
    bytes.resize(bytes.size() - k.cut);
    WriteBytes(File("SHORT.DBF"), bytes);
    DbeOpenArgs a;
    DbeCursor* c = nullptr;
    EXPECT_EQ(DbeOpenTable(db, "SHORT.DBF", a, &c), k.open) << k.cut;
    if (c) {
      EXPECT_EQ(Rows(c, {1}).size(), k.rows) << k.cut;
      DbeCloseCursor(c);
    }
  }
}

// Another process's append seen halfway: the file's length was taken before
// its record was written, the header read after its count was. The opening
// reads the file again once that append is over instead of calling it damaged
// (busy, when the append outlasts the wait).
TEST_F(DbeTest, DbaseFileOpenedDuringAnotherAppendWaitsForIt) {
  const std::string whole = TwoNames(db, "HALF.DBF", File("HALF.DBF"));
  ASSERT_FALSE(whole.empty());
  const size_t recordSize = 11;
  // The count says two, the file holds one: as a reader sees it mid-append.
  WriteBytes(File("HALF.DBF"), whole.substr(0, whole.size() - 1 - recordSize));

  // The "other process": a handle of its own holding the append lock (beyond
  // any file's end), which writes the record and lets the lock go.
  HANDLE other = CreateFileA(File("HALF.DBF").c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED lock = {};
  lock.OffsetHigh = 1;
  ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &lock));
  // An append that outlasts the wait leaves the file busy, not damaged.
  DbeSetLockRetry(200);
  DbeOpenArgs a;
  DbeCursor* c = nullptr;
  EXPECT_EQ(DbeOpenTable(db, "HALF.DBF", a, &c), kDbeErrFileBusy);
  EXPECT_EQ(c, nullptr);
  DbeSetLockRetry(10000);
  struct Finish {
    HANDLE file;
    std::string tail;
    OVERLAPPED lock;
  } finish{other, whole.substr(whole.size() - 1 - recordSize), lock};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* f = static_cast<Finish*>(p);
        Sleep(300);
        DWORD done = 0;
        SetFilePointer(f->file, 0, nullptr, FILE_END);
        WriteFile(f->file, f->tail.data(), (DWORD)f->tail.size(), &done, nullptr);
        UnlockFileEx(f->file, 0, 1, 0, &f->lock);
        return 0;
      },
      &finish, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(DbeOpenTable(db, "HALF.DBF", a, &c), kDbeOk);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(other);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Rows(c, {1}), (std::vector<std::string>{"A", "B"}));
  DbeCloseCursor(c);
}

// A .DBF whose structure is damaged is refused at opening; a number or
// logical field that holds no value of its kind is reported when its record
// is read, naming the field, and reads blank. Blank numbers and logicals, as
// other programs write them, read blank; logicals take T, Y, F, N in either
// case and "?" (unknown).
TEST_F(DbeTest, DbaseDamageIsReportedNotReadAsSomethingElse) {
  DbeTableDesc d;
  d.name = "DMG.DBF";
  d.fields = {Fld("NAME", kFldZString, 4), Fld("SUM", kFldFloat, 8, 2), Fld("OK", kFldBool)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("DMG.DBF");
  ASSERT_NE(c, nullptr);
  Rec r(c);
  for (const char* name : {"A", "B", "C"}) {
    r.Clear();
    r.Str(1, name).Float(2, 1.5).Bool(3, true);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
  const std::string pristine = ReadBytes(File("DMG.DBF"));
  const size_t header = 32 + 3 * 32 + 1, recordSize = 1 + 4 + 8 + 1, second = header + recordSize;
  const size_t sum = second + 5, ok = second + 13;
  struct Case {
    const char* what;
    size_t at;                // where the bytes go
    std::string bytes;
    DbeResult open;
    std::string rows;         // NAME|SUM|OK of each record read, "!" after one reported
  };
  const Case cases[] = {
      {"whole", 0, "", kDbeOk, "A|1.5|T B|1.5|T C|1.5|T "},
      {"blank number", sum, "        ", kDbeOk, "A|1.5|T B||T C|1.5|T "},
      {"blank number of zero bytes", sum, std::string(8, '\0'), kDbeOk, "A|1.5|T B||T C|1.5|T "},
      {"letter", sum, "       X", kDbeOk, "A|1.5|T B||T!SUM C|1.5|T "},
      {"beyond a double", sum, "   1e999", kDbeOk, "A|1.5|T B||T!SUM C|1.5|T "},
      {"two signs", sum, "      --", kDbeOk, "A|1.5|T B||T!SUM C|1.5|T "},
      {"stars of a number that did not fit", sum, "********", kDbeOk, "A|1.5|T B||T!SUM C|1.5|T "},
      {"logical t", ok, "t", kDbeOk, "A|1.5|T B|1.5|T C|1.5|T "},
      {"logical Y", ok, "Y", kDbeOk, "A|1.5|T B|1.5|T C|1.5|T "},
      {"logical y", ok, "y", kDbeOk, "A|1.5|T B|1.5|T C|1.5|T "},
      {"logical F", ok, "F", kDbeOk, "A|1.5|T B|1.5|F C|1.5|T "},
      {"logical f", ok, "f", kDbeOk, "A|1.5|T B|1.5|F C|1.5|T "},
      {"logical N", ok, "N", kDbeOk, "A|1.5|T B|1.5|F C|1.5|T "},
      {"logical n", ok, "n", kDbeOk, "A|1.5|T B|1.5|F C|1.5|T "},
      {"logical unknown", ok, "?", kDbeOk, "A|1.5|T B|1.5| C|1.5|T "},
      {"logical blank", ok, " ", kDbeOk, "A|1.5|T B|1.5| C|1.5|T "},
      {"logical X", ok, "X", kDbeOk, "A|1.5|T B|1.5|!OK C|1.5|T "},
      {"logical 1", ok, "1", kDbeOk, "A|1.5|T B|1.5|!OK C|1.5|T "},
      {"logical 0", ok, "0", kDbeOk, "A|1.5|T B|1.5|!OK C|1.5|T "},
      {"logical zero byte", ok, std::string(1, '\0'), kDbeOk, "A|1.5|T B|1.5|!OK C|1.5|T "},
      {"type G", 32 + 32 + 11, "G", kDbeErrCorrupt, ""},
      {"type 0", 32 + 32 + 11, "0", kDbeErrCorrupt, ""},
      {"count below the records", 4, std::string("\x02", 1), kDbeErrCorrupt, ""},
      {"record mark", second, "X", kDbeErrCorrupt, ""},
  };
  for (const Case& k : cases) {
    std::string b = pristine;
    b.replace(k.at, k.bytes.size(), k.bytes);
    WriteBytes(File("DMG.DBF"), b);
    c = nullptr;
    DbeOpenArgs a;
    EXPECT_EQ(DbeOpenTable(db, "DMG.DBF", a, &c), k.open) << k.what;
    if (!c) continue;
    std::string rows;
    Rec rec(c);
    for (DbeResult got; (got = DbeGetNextRecord(c, false, rec.data(), nullptr)) != kDbeErrEof;) {
      std::string field;
      DbeGetErrorContext(kCtxField, &field);
      char number[32] = "";
      if (!rec.IsBlank(2)) snprintf(number, sizeof number, "%g", rec.GetFloat(2));
      std::string logical = rec.IsBlank(3) ? "" : rec.GetBool(3) ? "T" : "F";
      rows += rec.GetStr(1) + "|" + number + "|" + logical + (got == kDbeErrCorrupt ? "!" + field : got ? "?" : "") + " ";
      if (rows.size() > 200) break;
    }
    EXPECT_EQ(rows, k.rows) << k.what;
    DbeCloseCursor(c);
  }
  // A rewrite of the file keeps the byte that is no logical as it was.
  std::string b = pristine;
  b[ok] = 'X';
  WriteBytes(File("DMG.DBF"), b);
  ASSERT_EQ(DbePackTable(db, "DMG.DBF", "DBASE"), kDbeOk);
  EXPECT_EQ(ReadBytes(File("DMG.DBF")).substr(header, 3 * recordSize), b.substr(header, 3 * recordSize));
}

// The code page a .DBF says it has is the one its texts are read in; a text a
// code page lacks is refused, never stored changed (no look-alike letters).
TEST_F(DbeTest, DbaseCodePageByteAndLostCharacters) {
  DbeTableDesc d;
  d.name = "CP.DBF";
  d.langDriver = kLangDos866;
  d.fields = {Fld("NAME", kFldZString, 10)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("CP.DBF");
  ASSERT_NE(c, nullptr);
  Rec r(c);
  r.Str(1, "\xDF\xEB");  // "Ял" in 1251
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  // "Ґ" and "«" have no place in 866 (a best fit would make "«" a "<"): the
  // conversion says so, the field and SQL refuse them.
  for (std::string text : {"\xA5x", "\xABx"}) {
    std::string probe = text;
    bool lost = false;
    ASSERT_EQ(DbeAnsiToNative(c, probe.data(), &lost), kDbeOk);
    EXPECT_TRUE(lost) << text;
    EXPECT_EQ(DbePutField(c, 1, r.data(), text.c_str()), kDbeErrTranslate) << text;
    EXPECT_EQ(DbeSqlExecDirect(db, ("UPDATE CP.DBF SET NAME='" + text + "'").c_str(), nullptr), kDbeErrTranslate)
        << text;
    std::string field;
    DbeGetErrorContext(kCtxField, &field);
    EXPECT_EQ(field, "NAME") << text;  // named, as the field put names it
  }
  ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
  std::string b = ReadBytes(File("CP.DBF"));
  const size_t first = 32 + 32 + 1;
  ASSERT_GE(b.size(), first + 11);
  EXPECT_EQ(b.substr(first, 11), " \x9F\xAB        ");  // "Ял" in 866, as written

  // The same bytes under each code-page mark.
  struct Case { uint8_t mark; DbeResult open; const char* name; } cases[] = {
      {0x65, kDbeOk, "\xDF\xEB"},          // 866
      {0x26, kDbeOk, "\xDF\xEB"},          // 866 as other programs mark it
      {0x00, kDbeOk, "\xDF\xEB"},          // unmarked dBASE III: 866
      {0xC9, kDbeOk, "\x9F\xAB"},          // 1251: the bytes are 1251 letters
      {0x57, kDbeErrNoLangDriver, ""},     // a code page the engine does not read
  };
  for (const Case& k : cases) {
    b[29] = (char)k.mark;
    WriteBytes(File("CP.DBF"), b);
    DbeOpenArgs a;
    c = nullptr;
    ASSERT_EQ(DbeOpenTable(db, "CP.DBF", a, &c), k.open) << (int)k.mark;
    if (!c) continue;
    EXPECT_EQ(Rows(c, {1}), std::vector<std::string>{k.name}) << (int)k.mark;
    DbeCloseCursor(c);
  }
}

// SQL keeps a text as given, so a table file in 866 may hold characters 866
// lacks: such a row is read with "?" in their place and the read says so,
// naming the field; the cursor reads on. A block ends with that record.
TEST_F(DbeTest, RowTextLostInTheTableCodePageIsReportedWhenRead) {
  DbeTableDesc d;
  d.name = "OEM";
  d.langDriver = kLangDos866;
  d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 10)};
  d.indexes = {Index("OEM.PX", {1}, true)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  for (const char* sql : {"INSERT INTO OEM (ID, NAME) VALUES (1, 'a\x97" "b')",  // "—" in 1251
                          "INSERT INTO OEM (ID, NAME) VALUES (2, '\xDF\xEB')",    // "Ял": 866 has it
                          "INSERT INTO OEM (ID, NAME) VALUES (3, 'c\xB2')"})      // "І"
    ASSERT_EQ(DbeSqlExecDirect(db, sql, nullptr), kDbeOk) << sql;
  DbeCursor* c = Open("OEM", "OEM.PX");
  ASSERT_NE(c, nullptr);
  Rec r(c);
  struct Read { DbeResult code; std::string name, field; bool operator==(const Read&) const = default; };
  std::vector<Read> reads;
  for (DbeResult rc; (rc = DbeGetNextRecord(c, false, r.data(), nullptr)) != kDbeErrEof && reads.size() < 5;) {
    std::string field;
    if (rc) DbeGetErrorContext(kCtxField, &field);
    reads.push_back({rc, r.GetStr(2), field});
  }
  EXPECT_EQ(reads, (std::vector<Read>{{kDbeErrTranslate, "a?b", "NAME"}, {kDbeOk, "\xDF\xEB", ""},
                                      {kDbeErrTranslate, "c?", "NAME"}}));
  DbeCursorProps p;
  DbeGetCursorProps(c, &p);
  std::vector<uint8_t> block(5 * p.recordSize);
  std::vector<std::pair<DbeResult, uint32_t>> blocks;
  ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
  for (int i = 0; i < 3; i++) {
    uint32_t n = 5;
    DbeResult rc = DbeReadBlock(c, &n, block.data());
    blocks.push_back({rc, n});
  }
  EXPECT_EQ(blocks, (std::vector<std::pair<DbeResult, uint32_t>>{{kDbeErrTranslate, 1}, {kDbeErrTranslate, 2},
                                                                  {kDbeErrEof, 0}}));
  DbeCloseCursor(c);
}

// A .DBF is written at once and a transaction cannot take that back: after a
// rollback the rows read are the file's, and the next record goes after them.
TEST_F(DbeTest, DbaseRowsAfterARollbackAreTheFilesRows) {
  DbeTableDesc d;
  d.name = "TX";
  d.driver = "DBASE";
  d.fields = {Fld("NAME", kFldZString, 10)};
  DbeCursor* c = CreateDbf(d);
  ASSERT_NE(c, nullptr);
  Rec r(c);
  r.Str(1, "A");
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  r.Clear();
  r.Str(1, "B");
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  ASSERT_EQ(DbeEndTransaction(db, false), kDbeOk);
  EXPECT_EQ(Rows(c, {1}), (std::vector<std::string>{"A", "B"}));
  r.Clear();
  r.Str(1, "C");
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
  c = OpenDbf("TX");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Rows(c, {1}), (std::vector<std::string>{"A", "B", "C"}));
  DbeCloseCursor(c);
}
