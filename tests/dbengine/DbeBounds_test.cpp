// Sizes and values from definitions and files: descriptions that do not fit
// are refused, damaged table files are refused or read with the damage
// reported, field copies stay inside their destination.
#include <climits>
#include <tuple>

#include "dbengine/DbeFixture.h"
#include "sqlite3.h"

using namespace dbetest;

namespace {

// Runs SQL on a table file behind the engine's back, as damage would change it.
void RawSql(const std::string& path, const std::string& sql) {
  sqlite3* s = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &s, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(s, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(s);
}

DbeTableDesc Small(const char* name = "SMALL") {
  DbeTableDesc d;
  d.name = name;
  d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 5), Fld("DAY", kFldDate), Fld("QTY", kFldInt16),
              Fld("PRICE", kFldFloat), Fld("DONE", kFldBool)};
  d.indexes = {Index("SMALL.PX", {1}, true), Index("BYNAME", {2}, false)};
  return d;
}

std::vector<DbeFieldDesc> Memos(int n) {
  std::vector<DbeFieldDesc> f;
  for (int i = 0; i < n; i++) f.push_back(Fld(("M" + std::to_string(i + 1)).c_str(), kFldBlob));
  return f;
}

// SMALL with the one record (1, "a").
void MakeSmallWithOneRecord(DbeDatabase* db) {
  ASSERT_EQ(DbeCreateTable(db, false, Small()), kDbeOk);
  DbeOpenArgs a;
  DbeCursor* c = nullptr;
  ASSERT_EQ(DbeOpenTable(db, "SMALL", a, &c), kDbeOk);
  Rec r(c);
  r.Int(1, 1).Str(2, "a");
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  DbeCloseCursor(c);
}

}  // namespace

TEST_F(DbeTest, DescriptionsThatDoNotFitAreRefused) {
  struct Case { const char* what; std::vector<DbeFieldDesc> fields; std::vector<DbeIndexDesc> indexes; };
  std::vector<DbeFieldDesc> tooWide = Memos(17);  // 17 x 4097 bytes: more than a record buffer holds
  const Case cases[] = {
      {"17 memo fields", tooWide, {}},
      {"text of width 0", {Fld("A", kFldZString, 0)}, {}},
      {"text of negative width", {Fld("A", kFldZString, -3)}, {}},
      {"money of 65 digits", {Fld("A", kFldBcd, 65, 2)}, {}},
      {"money with more places than digits", {Fld("A", kFldBcd, 4, 6)}, {}},
      {"auto-increment logical", {Fld("A", kFldBool, 0, 0, kFldSubAutoInc), Fld("B", kFldInt32)}, {}},
      {"two auto-increment fields", {Fld("A", kFldInt32, 0, 0, kFldSubAutoInc), Fld("B", kFldInt32, 0, 0, kFldSubAutoInc)}, {}},
      {"unknown type", {Fld("A", 99)}, {}},
      {"index over field 0", {Fld("A", kFldInt32)}, {Index("X.PX", {0}, true)}},
  };
  for (const Case& k : cases) {
    DbeTableDesc d;
    d.name = "X";
    d.fields = k.fields;
    d.indexes = k.indexes;
    EXPECT_EQ(DbeCreateTable(db, true, d), kDbeErrInvalidParam) << k.what;
    EXPECT_EQ(GetFileAttributesA(File("X.DB").c_str()), INVALID_FILE_ATTRIBUTES) << k.what;
  }
  DbeIndexDesc wide = Index("X.PX", {1}, true);
  wide.fieldCount = 17;
  DbeTableDesc d;
  d.name = "X";
  d.fields = {Fld("A", kFldInt32)};
  d.indexes = {wide};
  EXPECT_EQ(DbeCreateTable(db, true, d), kDbeErrInvalidParam);
  // A width beyond 16 bits is not wrapped into another.
  EXPECT_EQ(DbeSqlExecDirect(db, "CREATE TABLE X (A CHAR(70000))", nullptr), kDbeErrSqlSyntax);

  // 15 memo fields fit and lie apart; adding two more would not fit.
  d.fields = Memos(15);
  d.indexes = {};
  ASSERT_EQ(DbeCreateTable(db, true, d), kDbeOk);
  DbeCursor* c = Open("X");
  Rec r(c);
  for (uint16_t f = 1; f <= 15; f++) r.Str(f, std::string(4095, (char)('a' + f)).c_str());
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  DbeCloseCursor(c);
  EXPECT_EQ(DbeAddFields(db, "X", Memos(17)), kDbeErrInvalidParam);
  c = Open("X");
  Rec back(c);
  ASSERT_EQ(DbeGetNextRecord(c, false, back.data(), nullptr), kDbeOk);
  for (uint16_t f = 1; f <= 15; f++) EXPECT_EQ(back.GetStr(f), std::string(4095, (char)('a' + f))) << f;
  std::vector<DbeFieldDesc> fields;
  DbeGetFieldDescs(c, &fields);
  EXPECT_EQ(fields.size(), 15u);
  DbeCloseCursor(c);
}

TEST_F(DbeTest, FieldCopiesAreBoundedByTheirDestination) {
  ASSERT_EQ(DbeCreateTable(db, false, Small()), kDbeOk);
  DbeCursor* c = Open("SMALL");
  Rec r(c);
  r.Int(1, 7).Str(2, "abcde").Date(3, 1, 2, 2026);
  uint8_t out[16];
  memset(out, 0x55, sizeof out);
  // A text is cut to the destination and ends in a zero there.
  EXPECT_EQ(DbeGetField(c, 2, r.data(), out, 4, nullptr), kDbeOk);
  EXPECT_EQ(std::string((char*)out), "abc");
  for (size_t i = 4; i < sizeof out; i++) EXPECT_EQ(out[i], 0x55) << i;
  // A date needs its 4 bytes: a smaller destination is refused and untouched.
  memset(out, 0x55, sizeof out);
  EXPECT_EQ(DbeGetField(c, 3, r.data(), out, 2, nullptr), kDbeErrInvalidParam);
  for (uint8_t b : out) EXPECT_EQ(b, 0x55);
  int32_t date = 0;
  EXPECT_EQ(DbeGetField(c, 3, r.data(), &date, sizeof date, nullptr), kDbeOk);
  EXPECT_GT(date, 0);
  DbeCloseCursor(c);
}

// One field's description, as the table layer asks for it on every read.
TEST_F(DbeTest, OneFieldDescriptionIsTheListsAndBounded) {
  ASSERT_EQ(DbeCreateTable(db, false, Small()), kDbeOk);
  DbeCursor* c = Open("SMALL");
  std::vector<DbeFieldDesc> fields;
  ASSERT_EQ(DbeGetFieldDescs(c, &fields), kDbeOk);
  for (uint16_t f = 1; f <= fields.size(); f++) {
    DbeFieldDesc one;
    ASSERT_EQ(DbeGetFieldDesc(c, f, &one), kDbeOk) << f;
    const DbeFieldDesc& want = fields[f - 1];
    EXPECT_EQ(std::string(one.name), want.name);
    EXPECT_EQ(std::tie(one.number, one.type, one.units1, one.units2, one.offset, one.length),
              std::tie(want.number, want.type, want.units1, want.units2, want.offset, want.length));
  }
  DbeFieldDesc untouched;
  untouched.number = 99;
  for (uint16_t f : {uint16_t(0), uint16_t(fields.size() + 1), uint16_t(0xFFFF)}) {
    EXPECT_EQ(DbeGetFieldDesc(c, f, &untouched), kDbeErrInvalidFieldName) << f;
    EXPECT_EQ(untouched.number, 99) << f;
  }
  DbeCloseCursor(c);
}

TEST_F(DbeTest, DamagedTableDescriptionsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeSmallWithOneRecord(db));
  DbeCursor* c = nullptr;
  const std::string pristine = ReadBytes(File("SMALL.DB"));
  const char* const damage[] = {
      "UPDATE trw_fields SET name = 5 WHERE num = 2",
      "UPDATE trw_fields SET name = NULL WHERE num = 2",
      "UPDATE trw_fields SET name = x'4142' WHERE num = 2",
      "UPDATE trw_fields SET type = 99 WHERE num = 2",
      "UPDATE trw_fields SET type = 'x' WHERE num = 2",
      "UPDATE trw_fields SET units1 = -5 WHERE num = 2",
      "UPDATE trw_fields SET units1 = 100000 WHERE num = 2",
      "UPDATE trw_fields SET subtype = 29 WHERE num = 6",
      "UPDATE trw_fields SET name = 'OTHER' WHERE num = 3",
      // Descriptions that fit but no longer match their columns.
      "UPDATE trw_fields SET type = 1, units1 = 20 WHERE num = 5",
      "UPDATE trw_fields SET units1 = 9 WHERE num = 2",
      "DELETE FROM trw_fields WHERE num = 6",
      "DELETE FROM trw_fields",
      "INSERT INTO trw_fields VALUES (7, 'EXTRA', 1, 0, 10, 0)",
      "UPDATE trw_indexes SET name = NULL",
      "UPDATE trw_indexes SET name = 12",
      "UPDATE trw_indexes SET fields = '0'",
      "UPDATE trw_indexes SET fields = '9'",
      "UPDATE trw_indexes SET fields = 3",
      "UPDATE trw_indexes SET fields = ''",
      "UPDATE trw_indexes SET fields = '1,,2'",
      "UPDATE trw_indexes SET fields = '1,2,3,4,5,6,1,2,3,4,5,6,1,2,3,4,5'",
      "UPDATE trw_indexes SET isprimary = 'yes'",
      "UPDATE trw_table SET key = x'6c6576656c' WHERE key = 'level'",
      "UPDATE trw_table SET value = NULL WHERE key = 'magic'",
      "DROP TABLE trw_indexes",
      "DROP TABLE data",
  };
  for (const char* sql : damage) {
    WriteBytes(File("SMALL.DB"), pristine);
    RawSql(File("SMALL.DB"), sql);
    DbeOpenArgs a;
    a.indexName = "BYNAME";
    DbeCursor* c = nullptr;
    DbeResult r = DbeOpenTable(db, "SMALL", a, &c);
    EXPECT_TRUE(r == kDbeErrCorrupt || r == kDbeErrNoSuchIndex) << sql << ": " << r;
    if (c) DbeCloseCursor(c);
  }
  // 17 memo fields written into a file are refused too.
  WriteBytes(File("SMALL.DB"), pristine);
  std::string wider;
  for (int i = 7; i <= 23; i++) {
    std::string n = "M" + std::to_string(i);
    wider += "ALTER TABLE data ADD COLUMN " + n + "; INSERT INTO trw_fields VALUES (" + std::to_string(i) + ", '" + n +
             "', 3, 0, 0, 0);";
  }
  RawSql(File("SMALL.DB"), wider);
  DbeOpenArgs a;
  EXPECT_EQ(DbeOpenTable(db, "SMALL", a, &c), kDbeErrCorrupt);
}

TEST_F(DbeTest, ValuesThatDoNotFitTheirFieldsAreReported) {
  ASSERT_EQ(DbeCreateTable(db, false, Small()), kDbeOk);
  DbeCursor* c = Open("SMALL");
  for (int id = 1; id <= 6; id++) {
    Rec r(c);
    r.Int(1, id).Str(2, "ok").Date(3, 1, 2, 2026).Int(4, 3).Float(5, 1.5).Bool(6, true);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  DbeCloseCursor(c);
  RawSql(File("SMALL.DB"),
         "UPDATE data SET NAME = 'toolong' WHERE ID = 2; UPDATE data SET DAY = '31.02.2026' WHERE ID = 3;"
         "UPDATE data SET QTY = 70000 WHERE ID = 4; UPDATE data SET PRICE = 'abc' WHERE ID = 5;");
  struct Row { DbeResult result; const char* field; std::string shown; };
  const Row expect[] = {{kDbeOk, "", "1|ok|01.02.2026|3"},
                        {kDbeErrCorrupt, "NAME", "2|toolo|01.02.2026|3"},
                        {kDbeErrCorrupt, "DAY", "3|ok||3"},
                        {kDbeErrCorrupt, "QTY", "4|ok|01.02.2026|"},
                        {kDbeErrCorrupt, "PRICE", "5|ok|01.02.2026|3"},
                        {kDbeOk, "", "6|ok|01.02.2026|3"}};
  c = Open("SMALL", "SMALL.PX");
  Rec r(c);
  for (const Row& e : expect) {
    // The damaged record is still read: the cursor stands on it and reading goes on.
    EXPECT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), e.result) << e.shown;
    std::string field;
    DbeGetErrorContext(kCtxField, &field);
    if (e.result) EXPECT_EQ(field, e.field);
    EXPECT_EQ(std::to_string(r.GetInt(1)) + "|" + r.GetStr(2) + "|" + r.GetDate(3) + "|" +
                  (r.IsBlank(4) ? "" : std::to_string(r.GetInt(4))),
              e.shown);
  }
  EXPECT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeErrEof);
  DbeCloseCursor(c);
}

// Values of another kind than their field's are reported with the field's
// name, never read as another value: a text in a money column (not 0.00), a
// logical that is neither true nor false, a NULL primary key (not a blank
// one), a number that is not finite.
TEST_F(DbeTest, ValuesOfAnotherKindAreReportedNotReadAsAnother) {
  DbeTableDesc d;
  d.name = "KINDS";
  d.fields = {Fld("ID", kFldInt32), Fld("SUM", kFldBcd, 20, 2), Fld("DONE", kFldBool), Fld("RATE", kFldFloat)};
  d.indexes = {Index("KINDS.PX", {1}, true)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("KINDS");
  for (int id = 1; id <= 3; id++) {
    Rec r(c);
    r.Int(1, id).Money(2, "1.25").Bool(3, id == 1).Float(4, 0.5);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  DbeCloseCursor(c);
  const std::string pristine = ReadBytes(File("KINDS.DB"));
  struct Case { const char* sql; const char* field; };
  const Case cases[] = {
      {"UPDATE data SET SUM = 'abc' WHERE ID = 2", "SUM"},   {"UPDATE data SET SUM = '1,25' WHERE ID = 2", "SUM"},
      {"UPDATE data SET DONE = 'X' WHERE ID = 2", "DONE"},   {"UPDATE data SET DONE = 7 WHERE ID = 2", "DONE"},
      {"UPDATE data SET ID = NULL WHERE ID = 2", "ID"},      {"UPDATE data SET RATE = 'inf' WHERE ID = 2", "RATE"},
      {"UPDATE data SET RATE = 9e999 WHERE ID = 2", "RATE"}, {"UPDATE data SET DONE = 'F' WHERE ID = 2", nullptr},
      {"UPDATE data SET DONE = 0 WHERE ID = 2", nullptr},   {"UPDATE data SET SUM = NULL WHERE ID = 2", nullptr},
  };
  for (const Case& k : cases) {
    WriteBytes(File("KINDS.DB"), pristine);
    RawSql(File("KINDS.DB"), k.sql);
    c = Open("KINDS", "KINDS.PX");
    Rec r(c);
    std::string reported;
    for (DbeResult got; (got = DbeGetNextRecord(c, false, r.data(), nullptr)) != kDbeErrEof;) {
      std::string field;
      DbeGetErrorContext(kCtxField, &field);
      if (got) reported += (got == kDbeErrCorrupt ? field : "code " + std::to_string(got)) + " ";
      if (reported.size() > 100) break;
    }
    EXPECT_EQ(reported, k.field ? std::string(k.field) + " " : "") << k.sql;
    DbeCloseCursor(c);
  }
  // SQL stores a primary key it is not given as a record's blank key, never NULL.
  ASSERT_EQ(DbeSqlExecDirect(db, "INSERT INTO KINDS (SUM) VALUES (2)", nullptr), kDbeOk);
  EXPECT_EQ(DbeSqlExecDirect(db, "INSERT INTO KINDS (SUM) VALUES (3)", nullptr), kDbeErrKeyViol);
  c = Open("KINDS", "KINDS.PX");
  EXPECT_EQ(Rows(c, {1, 2}), (std::vector<std::string>{"0|2.00", "1|1.25", "2|", "3|1.25"}));
  DbeCloseCursor(c);
}

// A file that fails SQLite's integrity check (here a row missing from an
// index, which would drop it from that order) is refused at opening.
TEST_F(DbeTest, ATableFileFailingTheIntegrityCheckIsRefused) {
  ASSERT_NO_FATAL_FAILURE(MakeSmallWithOneRecord(db));
  DbeCursor* c = nullptr;
  // The name index made to take no rows while one is inserted, then restored.
  sqlite3* s = nullptr;
  ASSERT_EQ(sqlite3_open(File("SMALL.DB").c_str(), &s), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(s, "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND sql LIKE '%NAME%'", -1, &st,
                     nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const std::string index = (const char*)sqlite3_column_text(st, 0), sql = (const char*)sqlite3_column_text(st, 1);
  sqlite3_finalize(st);
  sqlite3_close(s);
  RawSql(File("SMALL.DB"), "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" + sql +
                               " WHERE 0' WHERE name = '" + index + "'");
  RawSql(File("SMALL.DB"), "INSERT INTO data (ID, NAME) VALUES (2, 'b')");
  RawSql(File("SMALL.DB"), "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" + sql + "' WHERE name = '" +
                               index + "'");
  DbeOpenArgs a;
  a.indexName = "BYNAME";
  EXPECT_EQ(DbeOpenTable(db, "SMALL", a, &c), kDbeErrCorrupt);
  if (c) DbeCloseCursor(c);
}

TEST_F(DbeTest, BlobInATextColumnDoesNotHoldAReadForever) {
  ASSERT_EQ(DbeCreateTable(db, false, Small()), kDbeOk);
  DbeCursor* c = Open("SMALL");
  const char* names[] = {"a", "b", "c", "d"};
  for (int id = 1; id <= 4; id++) {
    Rec r(c);
    r.Int(1, id).Str(2, names[id - 1]);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  DbeCloseCursor(c);
  RawSql(File("SMALL.DB"), "UPDATE data SET NAME = x'6262' WHERE ID = 3");
  // BLOBs sort after every text: in name order the damaged row comes last.
  // It is reported, and reading goes on past it in either direction.
  const std::pair<const char*, std::string> orders[] = {{"BYNAME", "1 2 4 3! "}, {"SMALL.PX", "1 2 3! 4 "}};
  for (auto [index, expect] : orders) {
    c = Open("SMALL", index);
    Rec r(c);
    std::string forward, back;
    for (int steps = 0; steps < 20; steps++) {
      DbeResult got = DbeGetNextRecord(c, false, r.data(), nullptr);
      if (got == kDbeErrEof) break;
      forward += std::to_string(r.GetInt(1)) + (got == kDbeErrCorrupt ? "! " : got ? "?" : " ");
    }
    EXPECT_EQ(forward, expect) << index;
    DbeSetToEnd(c);
    for (int steps = 0; steps < 20; steps++) {
      DbeResult got = DbeGetPriorRecord(c, false, r.data(), nullptr);
      if (got == kDbeErrBof) break;
      back = std::to_string(r.GetInt(1)) + (got == kDbeErrCorrupt ? "! " : got ? "?" : " ") + back;
    }
    EXPECT_EQ(back, expect) << index;
    DbeCloseCursor(c);
  }
}

TEST_F(DbeTest, TableNamesStayInTheDatabaseFolder) {
  // A table of ours one folder up, and a file that only carries the dBASE extension.
  std::string outside = dir + "\\out";
  CreateDirectoryA(outside.c_str(), nullptr);
  CreateDirectoryA((dir + "\\db").c_str(), nullptr);
  DbeTableDesc d = Small((outside + "\\X").c_str());
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(db, (dir + "\\db").c_str()), kDbeOk);
  const std::string x = outside + "\\X.DB";
  DbeOpenArgs a;
  DbeCursor* c = nullptr;
  EXPECT_EQ(DbeSqlExecDirect(db, "DROP TABLE \"..\\out\\X\"", nullptr), kDbeErrInvalidParam);
  EXPECT_EQ(DbeDeleteTable(db, "..\\out\\X", nullptr), kDbeErrInvalidParam);
  EXPECT_EQ(DbeDeleteTable(db, "\\out\\X", nullptr), kDbeErrInvalidParam);
  EXPECT_EQ(DbeOpenTable(db, "..\\out\\X", a, &c), kDbeErrInvalidParam);
  EXPECT_EQ(DbeCopyTable(db, false, "..\\out\\X", nullptr, "Y"), kDbeErrInvalidParam);
  EXPECT_EQ(DbeCreateTable(db, true, Small("..\\out\\X")), kDbeErrInvalidParam);
  EXPECT_NE(GetFileAttributesA(x.c_str()), INVALID_FILE_ATTRIBUTES);
  // A path the caller gives is taken as given; a folder inside the database is inside.
  ASSERT_EQ(DbeOpenTable(db, x.c_str(), a, &c), kDbeOk);
  DbeCloseCursor(c);
  CreateDirectoryA((dir + "\\db\\sub").c_str(), nullptr);
  EXPECT_EQ(DbeCreateTable(db, false, Small("sub\\..\\sub\\Z")), kDbeOk);
  EXPECT_NE(GetFileAttributesA((dir + "\\db\\sub\\Z.DB").c_str()), INVALID_FILE_ATTRIBUTES);
  // Only a dBASE file is deleted as one.
  WriteBytes(dir + "\\db\\NOTES.DBF", "not a table at all, but kept");
  EXPECT_EQ(DbeDeleteTable(db, "NOTES", "DBASE"), kDbeErrCorrupt);
  EXPECT_EQ(ReadBytes(dir + "\\db\\NOTES.DBF"), "not a table at all, but kept");
  EXPECT_EQ(DbeDeleteTable(db, x.c_str(), nullptr), kDbeOk);
}

TEST_F(DbeTest, ExtremeMovesAndCutStatements) {
  ASSERT_EQ(DbeCreateTable(db, false, Small()), kDbeOk);
  DbeCursor* c = Open("SMALL", "SMALL.PX");
  for (int id = 1; id <= 3; id++) {
    Rec r(c);
    r.Int(1, id);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  Rec r(c);
  DbeSetToBegin(c);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(DbeGetRelativeRecord(c, INT32_MIN, false, r.data(), nullptr), kDbeErrBof);
  EXPECT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(1), 1);
  EXPECT_EQ(DbeGetRelativeRecord(c, INT32_MAX, false, r.data(), nullptr), kDbeErrEof);
  DbeCloseCursor(c);
  // Statements cut anywhere answer a code and read nothing past their end.
  const char* const cut[] = {"DROP", "DROP TABLE", "CREATE TABLE", "CREATE TABLE X", "CREATE TABLE X (",
                             "CREATE TABLE X (A", "CREATE TABLE X (A CHAR", "CREATE TABLE X (A CHAR(",
                             "CREATE TABLE X (A CHAR(5", "CREATE TABLE X (A MONEY(10,", "CREATE TABLE X (A MONEY(10,2",
                             "CREATE TABLE X (PRIMARY KEY (", "ALTER TABLE SMALL ADD", "ALTER TABLE SMALL ADD B",
                             "ALTER TABLE SMALL ADD B CHAR("};
  for (const char* sql : cut) {
    DbeResult got = DbeSqlExecDirect(db, sql, nullptr);
    EXPECT_TRUE(got == kDbeErrSqlSyntax || got == kDbeErrSqlCannot || got == kDbeErrInvalidFieldName) << sql << ": " << got;
  }
}

TEST_F(DbeTest, ChangeCallbacksMayCloseAndOpenTables) {
  ASSERT_EQ(DbeCreateTable(db, false, Small("A")), kDbeOk);
  ASSERT_EQ(DbeCreateTable(db, false, Small("B")), kDbeOk);
  DbeCursor* a = Open("A");
  DbeCursor* a2 = Open("A");
  DbeCursor* b = Open("B");
  DbeCursor* b2 = Open("B");
  DbeDatabase* other = nullptr;
  ASSERT_EQ(DbeOpenDatabase(false, &other), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(other, dir.c_str()), kDbeOk);
  DbeCheckRefresh(nullptr);
  std::vector<std::string> calls;
  DbeCursor* opened = nullptr;
  // The first callback opens another table, then closes the other cursor of
  // its own table and the other table's cursors (that table file goes);
  // callbacks of closed cursors are not called, a closed cursor is not touched.
  DbeRegisterTableChanged(a, [&](DbeCursor*) {
    calls.push_back("A");
    opened = Open("SMALL2");
    DbeCloseCursor(a2);
    DbeCloseCursor(b);
    DbeCloseCursor(b2);
    a2 = b = b2 = nullptr;
  });
  DbeRegisterTableChanged(a2, [&](DbeCursor*) { calls.push_back("A2"); });
  DbeRegisterTableChanged(b, [&](DbeCursor*) { calls.push_back("B"); });
  DbeRegisterTableChanged(b2, [&](DbeCursor*) { calls.push_back("B2"); });
  ASSERT_EQ(DbeCreateTable(db, false, Small("SMALL2")), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(other, "INSERT INTO A (ID) VALUES (1)", nullptr), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(other, "INSERT INTO B (ID) VALUES (1)", nullptr), kDbeOk);
  bool changed = false;
  EXPECT_EQ(DbeCheckRefresh(&changed), kDbeOk);
  EXPECT_TRUE(changed);
  EXPECT_EQ(calls, std::vector<std::string>{"A"});
  EXPECT_NE(opened, nullptr);
  if (opened) DbeCloseCursor(opened);
  DbeCloseCursor(a);
  DbeCloseDatabase(other);
}

// SQLite's memory comes from blocks kept by size: every block holds what was
// asked, keeps its bytes when it grows or shrinks across sizes, and a freed
// block given out again is a whole block of its size.
TEST_F(DbeTest, SqliteMemoryBlocksHoldWhatWasAsked) {
  const int sizes[] = {1, 63, 64, 65, 1000, 1024, 1025, 4104, 4376, 14424, 65535, 65536, 65537, 300000};
  auto fill = [](unsigned char* p, int n, int seed) {
    for (int i = 0; i < n; i++) p[i] = (unsigned char)(i * 7 + seed);
  };
  auto same = [](const unsigned char* p, int n, int seed) {
    for (int i = 0; i < n; i++)
      if (p[i] != (unsigned char)(i * 7 + seed)) return false;
    return true;
  };
  for (int round = 0; round < 2; round++) {  // the second takes the blocks the first freed
    std::vector<std::pair<unsigned char*, int>> blocks;
    for (int n : sizes) {
      auto* p = static_cast<unsigned char*>(sqlite3_malloc(n));
      ASSERT_NE(p, nullptr) << n;
      EXPECT_GE(sqlite3_msize(p), (sqlite3_uint64)n) << n;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
      fill(p, n, n);
      blocks.push_back({p, n});
    }
    for (auto& [p, n] : blocks) EXPECT_TRUE(same(p, n, n)) << n;
    // Each grows to the next size and shrinks back, keeping its bytes.
    for (size_t i = 0; i + 1 < blocks.size(); i++) {
      auto [p, n] = blocks[i];
      int bigger = blocks[i + 1].second * 2;
      auto* q = static_cast<unsigned char*>(sqlite3_realloc(p, bigger));
      ASSERT_NE(q, nullptr) << n;
      EXPECT_TRUE(same(q, n, n)) << n << " grown";
      EXPECT_GE(sqlite3_msize(q), (sqlite3_uint64)bigger);
      q = static_cast<unsigned char*>(sqlite3_realloc(q, n));
      ASSERT_NE(q, nullptr) << n;
      EXPECT_TRUE(same(q, n, n)) << n << " shrunk";
      blocks[i].first = q;
    }
    for (auto& [p, n] : blocks) sqlite3_free(p);
  }
}
