// Production indexes of .DBF files: a table whose .MDX is written here field
// by field (as dBASE IV lays it out) opens on its tags, walks and searches in
// their order, refuses a key expression it does not know and is never written
// behind its index's back.
#include "dbengine/DbeFixture.h"
#include "dbengine/DbfKeyExpr.h"
#include "dbengine/MdxBytes.h"
#include "SqlTrace.h"

using namespace dbetest;

namespace {

const std::vector<TagDef> kTags = {
    {"NAMEUP", "UPPER(NAME)", 'C', 10, 0},
    {"NUMDESC", "NUM", 'N', 12, 0x08},
    {"DAYNUM", "DTOS(DAY)+STR(NUM,5)", 'C', 13, 0},
    {"DAYDESC", "DAY", 'D', 8, 0x08},
    {"UNAME", "upper(name)", 'C', 10, 0x40},
    {"SOUND", "SOUNDEX(NAME)", 'C', 4, 0},
};

class DbeMdxTest : public DbeTest {
 protected:
  void SetUp() override {
    DbeTest::SetUp();
    ASSERT_EQ(DbeSetProp(db, kDbPropProductionIndex, "on"), kDbeOk);
  }
  // Table T (1251) with four records and the tags above in T.MDX.
  void MakeTable(const std::vector<TagDef>& tags = kTags) {
    DbeTableDesc d;
    d.name = "T";
    d.driver = "DBASE";
    d.fields = {Fld("NAME", kFldZString, 10), Fld("NUM", kFldFloat, 5), Fld("DAY", kFldDate), Fld("AMT", kFldFloat, 8, 2)};
    DbeCursor* c = CreateDbf(d);
    ASSERT_NE(c, nullptr);
    struct { const char* name; double num; int d, m, y; } rows[] = {
        {"\xEF\xE5\xF2\xF0\xEE\xE2", 3, 1, 3, 2024},            // петров
        {"\xC8\xE2\xE0\xED\xEE\xE2", 1, 31, 12, 2023},          // Иванов
        {"\xF1\xE8\xE4\xEE\xF0\xEE\xE2", 2, 15, 1, 2024},       // сидоров
        {"\xE8\xE2\xE0\xED\xEE\xE2", 5, 0, 0, 0},               // иванов, no date
    };
    for (auto& row : rows) {
      Rec r(c);
      r.Str(1, row.name).Float(2, row.num);
      if (row.d) r.Date(3, row.d, row.m, row.y);
      ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
    }
    ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
    std::string dbf = ReadBytes(File("T.DBF"));
    dbf[28] = 1;  // the table claims its production index
    WriteBytes(File("T.DBF"), dbf);
    WriteBytes(File("T.MDX"), MdxBytes(tags));
  }
  DbeResult OpenTag(const char* tag, DbeCursor** c) {
    DbeOpenArgs a;
    a.driver = "DBASE";
    a.indexName = tag;
    *c = nullptr;
    return DbeOpenTable(db, "T", a, c);
  }
  // Record numbers in the cursor's order, from its start or (backwards) its end.
  std::vector<int> Walk(DbeCursor* c, bool backwards = false) {
    std::vector<int> out;
    backwards ? DbeSetToEnd(c) : DbeSetToBegin(c);
    DbeRecProps p;
    while ((backwards ? DbeGetPriorRecord(c, false, nullptr, &p) : DbeGetNextRecord(c, false, nullptr, &p)) == kDbeOk)
      out.push_back(p.physNo);
    return out;
  }
};

TEST_F(DbeMdxTest, TagsAreListedWithTheirExpressionsAndFlags) {
  MakeTable();
  DbeCursor* c = OpenDbf("T");
  ASSERT_NE(c, nullptr);
  std::vector<DbeIndexDesc> ix;
  ASSERT_EQ(DbeGetIndexDescs(c, &ix), kDbeOk);
  ASSERT_EQ(ix.size(), kTags.size());
  for (size_t i = 0; i < ix.size(); i++) {
    SCOPED_TRACE(kTags[i].name);
    EXPECT_STREQ(ix[i].name, kTags[i].name);
    EXPECT_STREQ(ix[i].keyExpr, kTags[i].expr);
    EXPECT_TRUE(ix[i].expression);
    EXPECT_EQ(ix[i].descending, (kTags[i].format & 0x08) != 0);
    EXPECT_EQ(ix[i].unique, (kTags[i].format & 0x40) != 0);
  }
  DbeCloseCursor(c);
}

TEST_F(DbeMdxTest, CursorsWalkInTheTagsOrder) {
  MakeTable();
  struct {
    const char* tag;
    std::vector<int> order;
  } cases[] = {
      {"NAMEUP", {2, 4, 1, 3}},  // ИВАНОВ twice (in record order), ПЕТРОВ, СИДОРОВ
      {"numdesc", {4, 1, 3, 2}}, // numbers, largest first; tag names in any case
      {"DAYNUM", {4, 2, 3, 1}},  // a blank date's blanks before every date
      {"DAYDESC", {1, 3, 2, 4}}, // dates, latest first, the blank one last
      {"UNAME", {2, 1, 3}},      // unique: the first record of each key only
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.tag);
    DbeCursor* c = nullptr;
    ASSERT_EQ(OpenTag(k.tag, &c), kDbeOk);
    EXPECT_EQ(Walk(c), k.order);
    std::vector<int> back(k.order.rbegin(), k.order.rend());
    EXPECT_EQ(Walk(c, true), back);
    DbeCloseCursor(c);
  }
  // Switching an open cursor to a tag and back to the table's order.
  DbeCursor* c = OpenDbf("T");
  ASSERT_EQ(DbeSwitchToIndex(c, "DAYNUM", 0, false), kDbeOk);
  EXPECT_EQ(Walk(c), (std::vector<int>{4, 2, 3, 1}));
  ASSERT_EQ(DbeSwitchToIndex(c, "NOSUCH", 0, false), kDbeErrNoSuchIndex);
  DbeCloseCursor(c);
}

TEST_F(DbeMdxTest, KeySearchFindsTheRecordWhoseKeyTheBufferGives) {
  MakeTable();
  struct {
    const char* tag;
    const char* name;
    double num;
    int day, month, year;
    int found;  // record number, 0: not found
  } cases[] = {
      {"NAMEUP", "\xEF\xE5\xF2\xF0\xEE\xE2", 0, 0, 0, 0, 1},  // "петров" finds ПЕТРОВ through UPPER
      {"NAMEUP", "\xC8\xC2\xC0\xCD\xCE\xC2", 0, 0, 0, 0, 2},  // "ИВАНОВ": the first of two
      {"NAMEUP", "\xCF\xE5\xF2", 0, 0, 0, 0, 0},              // "Пет": a whole key, not a prefix
      {"NUMDESC", "", 2, 0, 0, 0, 3},
      {"NUMDESC", "", 4, 0, 0, 0, 0},
      {"DAYNUM", "", 2, 15, 1, 2024, 3},
      {"DAYNUM", "", 3, 15, 1, 2024, 0},
      {"DAYDESC", "", 0, 31, 12, 2023, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.tag) + " " + std::to_string(k.found));
    DbeCursor* c = nullptr;
    ASSERT_EQ(OpenTag(k.tag, &c), kDbeOk);
    Rec key(c);
    key.Clear();
    if (*k.name) key.Str(1, k.name);
    key.Float(2, k.num);
    if (k.day) key.Date(3, k.day, k.month, k.year);
    DbeResult r = DbeSetToKey(c, DbeSearch::Eq, 0, 0, key.data());
    if (!k.found) {
      EXPECT_EQ(r, kDbeErrRecNotFound);
    } else {
      ASSERT_EQ(r, kDbeOk);
      DbeRecProps p;
      ASSERT_EQ(DbeGetNextRecord(c, false, nullptr, &p), kDbeOk);
      EXPECT_EQ(p.physNo, k.found);
    }
    DbeCloseCursor(c);
  }
}

TEST_F(DbeMdxTest, AnExpressionNotUnderstoodIsRefusedNotGuessed) {
  MakeTable();
  DbeCursor* c = nullptr;
  EXPECT_EQ(OpenTag("SOUND", &c), kDbeErrSqlCannot);
  EXPECT_EQ(c, nullptr);
  std::string expr;
  DbeGetErrorContext(kCtxField, &expr);
  EXPECT_EQ(expr, "SOUNDEX(NAME)");
  c = OpenDbf("T");
  EXPECT_EQ(DbeSwitchToIndex(c, "SOUND", 0, false), kDbeErrSqlCannot);
  // The cursor keeps its order.
  EXPECT_EQ(Walk(c), (std::vector<int>{1, 2, 3, 4}));
  DbeCloseCursor(c);
}

TEST_F(DbeMdxTest, ATableWithAnIndexFileIsNotWrittenBehindItsBack) {
  MakeTable();
  std::string before = ReadBytes(File("T.DBF"));
  DbeCursor* c = nullptr;
  ASSERT_EQ(OpenTag("NAMEUP", &c), kDbeOk);
  Rec r(c);
  r.Str(1, "X").Float(2, 9);
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeErrReadOnlyDb);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  r.Float(2, 42);
  EXPECT_EQ(DbeModifyRecord(c, r.data(), false), kDbeErrReadOnlyDb);
  EXPECT_EQ(DbeDeleteRecord(c, nullptr), kDbeErrReadOnlyDb);
  EXPECT_EQ(DbeSqlExecDirect(db, "UPDATE \"T.DBF\" SET NUM = 7", nullptr), kDbeErrReadOnlyDb);
  DbeCloseCursor(c);
  EXPECT_EQ(DbePackTable(db, "T.DBF", "DBASE"), kDbeErrReadOnlyDb);
  EXPECT_EQ(ReadBytes(File("T.DBF")), before);
  // Nor do the rows seen through the engine change.
  c = OpenDbf("T");
  EXPECT_EQ(Rows(c, {2}), (std::vector<std::string>{"3", "1", "2", "5"}));
  DbeCloseCursor(c);
}

// The accounting database's handles leave the index file alone: its tables
// keep the indexes their opener makes and are written as before.
TEST_F(DbeMdxTest, AHandleThatDoesNotFollowIndexFilesReadsAndWritesTheTable) {
  MakeTable();
  std::string mdx = ReadBytes(File("T.MDX"));
  ASSERT_EQ(DbeSetProp(db, kDbPropProductionIndex, "OFF"), kDbeOk);
  std::string value;
  ASSERT_EQ(DbeGetProp(db, kDbPropProductionIndex, &value), kDbeOk);
  EXPECT_EQ(value, "OFF");
  DbeCursor* c = nullptr;
  EXPECT_EQ(OpenTag("NAMEUP", &c), kDbeErrNoSuchIndex);
  c = OpenDbf("T");
  ASSERT_NE(c, nullptr);
  Rec r(c);
  r.Str(1, "X").Float(2, 9);
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  EXPECT_EQ(Walk(c), (std::vector<int>{1, 2, 3, 4, 5}));
  DbeCloseCursor(c);
  EXPECT_EQ(ReadBytes(File("T.MDX")), mdx);
  EXPECT_EQ(DbeSetProp(db, kDbPropProductionIndex, "maybe"), kDbeErrInvalidParam);
}

TEST_F(DbeMdxTest, ADamagedIndexFileIsReportedAndTheTableStillReads) {
  MakeTable();
  std::string mdx = ReadBytes(File("T.MDX"));
  WriteBytes(File("T.MDX"), mdx.substr(0, 600));  // the tag headers are gone
  DbeCursor* c = nullptr;
  EXPECT_EQ(OpenTag("NAMEUP", &c), kDbeErrCorrupt);
  c = OpenDbf("T");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Walk(c), (std::vector<int>{1, 2, 3, 4}));
  DbeCloseCursor(c);
}

// A unique tag's first records are found once per build of its index, not by
// every read; when another process changes the file they are found again over
// the new records, for the cursor still reading by the tag.
TEST_F(DbeMdxTest, AUniqueTagFindsItsFirstRecordsOncePerBuild) {
  MakeTable();
  trwtest::SqlTrace trace(db);
  DbeCursor* c = nullptr;
  ASSERT_EQ(OpenTag("UNAME", &c), kDbeOk);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(Walk(c), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(Walk(c, true), (std::vector<int>{3, 1, 2}));
  }
  Rec key(c);
  key.Clear();
  key.Str(1, "\xE8\xE2\xE0\xED\xEE\xE2");  // "иванов": the tag holds the first ИВАНОВ only
  ASSERT_EQ(DbeSetToKey(c, DbeSearch::Eq, 0, 0, key.data()), kDbeOk);
  DbeRecProps p;
  ASSERT_EQ(DbeGetNextRecord(c, false, nullptr, &p), kDbeOk);
  EXPECT_EQ(p.physNo, 2);
  EXPECT_EQ(trace.Count("GROUP BY"), 1);  // the build's

  // Another process deletes record 2: record 4 becomes the first ИВАНОВ.
  std::string dbf = ReadBytes(File("T.DBF"));
  size_t headerSize = (uint8_t)dbf[8] | (uint8_t)dbf[9] << 8, recordSize = (uint8_t)dbf[10] | (uint8_t)dbf[11] << 8;
  dbf[headerSize + recordSize] = '*';
  WriteBytes(File("T.DBF"), dbf);
  trace.Clear();
  ASSERT_EQ(DbeCheckRefresh(), kDbeOk);
  EXPECT_EQ(trace.Count("CREATE INDEX"), 1);  // the tag this cursor reads by, no other
  EXPECT_EQ(trace.Count("GROUP BY"), 1);
  EXPECT_EQ(Walk(c), (std::vector<int>{4, 1, 3}));
  EXPECT_EQ(Walk(c, true), (std::vector<int>{3, 1, 4}));
  EXPECT_EQ(trace.Count("GROUP BY"), 1);
  DbeCloseCursor(c);
}

// A tag first read inside a transaction is read right there without being
// built (a rollback would take the build away); the first read after the
// transaction, committed or rolled back, builds it for that cursor.
TEST_F(DbeMdxTest, ATagFirstReadInATransactionIsBuiltAfterIt) {
  MakeTable();
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    DbeCursor* plain = OpenDbf("T");  // the table stays attached: no ATTACH inside the transaction
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
    trwtest::SqlTrace trace(db);
    DbeCursor* c = nullptr;
    ASSERT_EQ(OpenTag("UNAME", &c), kDbeOk);
    EXPECT_EQ(Walk(c), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(Walk(c, true), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(trace.Count("CREATE TABLE"), 0);  // no first records inside it
    ASSERT_EQ(DbeEndTransaction(db, commit), kDbeOk);

    trace.Clear();
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(Walk(c), (std::vector<int>{2, 1, 3}));
      EXPECT_EQ(Walk(c, true), (std::vector<int>{3, 1, 2}));
    }
    EXPECT_EQ(trace.Count("GROUP BY"), 1);  // the build's, then none
    trw::dbe::Stmt built(db->db, "SELECT count(*) FROM " + c->t->alias + ".sqlite_master WHERE name IN ('tag4','tag4first')");
    ASSERT_EQ(built.Step(), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(built.get(), 0), 2);
    DbeCloseCursor(c);
    DbeCloseCursor(plain);
  }
}

// Opening reads the tag table only: a tag's index is built when a cursor first
// reads by it, so a damaged or unknown tag never stands in another's way.
TEST_F(DbeMdxTest, ATagIsBuiltWhenFirstUsedAndADamagedOneStopsOnlyItself) {
  struct {
    const char* damage;
    size_t at;  // in the second tag's header page (page 5)
    std::string bytes;
  } cases[] = {
      {"key type", 9, "X"},
      {"expression", 24, std::string(220, '\0')},
      {"header page beyond the file", 0, ""},
  };
  MakeTable();
  const std::string whole = ReadBytes(File("T.MDX"));
  for (const auto& k : cases) {
    SCOPED_TRACE(k.damage);
    std::string mdx = whole;
    if (k.bytes.empty()) mdx[544 + 32] = 100;  // the tag table's entry of the second tag
    else mdx.replace(5 * 512 + k.at, k.bytes.size(), k.bytes);
    WriteBytes(File("T.MDX"), mdx);
    trwtest::SqlTrace trace(db);
    DbeCursor* plain = OpenDbf("T");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(trace.Count("CREATE INDEX"), 0);
    std::vector<DbeIndexDesc> ix;
    ASSERT_EQ(DbeGetIndexDescs(plain, &ix), kDbeOk);
    ASSERT_EQ(ix.size(), kTags.size());
    EXPECT_STREQ(ix[1].name, "NUMDESC");
    DbeCursor* c = nullptr;
    EXPECT_EQ(OpenTag("NUMDESC", &c), kDbeErrCorrupt);
    EXPECT_EQ(DbeSwitchToIndex(plain, "NUMDESC", 0, false), kDbeErrCorrupt);
    ASSERT_EQ(OpenTag("NAMEUP", &c), kDbeOk);
    EXPECT_EQ(Walk(c), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(trace.Count("CREATE INDEX"), 1);
    EXPECT_EQ(trace.Count(".tag0 ON"), 1);
    // A second cursor on the same tag builds nothing again.
    ASSERT_EQ(DbeSwitchToIndex(plain, "NAMEUP", 0, false), kDbeOk);
    EXPECT_EQ(Walk(plain), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(trace.Count("CREATE INDEX"), 1);
    DbeCloseCursor(c);
    DbeCloseCursor(plain);
  }
}

// Another workstation holding the index file a moment is no damage: the
// opening that could not read it fails, and the next one reads it. (Wine lets
// reads through bytes another handle locked, so only a file held unshared is
// tried here; both answer the same.)
TEST_F(DbeMdxTest, AReadOfTheIndexFileRefusedFailsThatOpeningOnly) {
  MakeTable();
  HANDLE other = CreateFileA(File("T.MDX").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  DbeCursor* c = nullptr;
  {
    trwtest::SqlTrace trace(db);
    EXPECT_EQ(OpenTag("NAMEUP", &c), kDbeErrFileBusy);
    EXPECT_EQ(trace.Count(".data"), 0);  // refused before the rows are read
  }
  EXPECT_EQ(c, nullptr);
  c = nullptr;
  EXPECT_EQ(DbeOpenTable(db, "T.DBF", DbeOpenArgs{}, &c), kDbeErrFileBusy);
  CloseHandle(other);
  ASSERT_EQ(OpenTag("NAMEUP", &c), kDbeOk);
  EXPECT_EQ(Walk(c), (std::vector<int>{2, 4, 1, 3}));
  DbeCloseCursor(c);
}

// An SQL write to a table its index file describes is refused before it runs:
// no transaction, no statement over the rows, the file as it was.
TEST_F(DbeMdxTest, AnSqlWriteIsRefusedBeforeItRuns) {
  MakeTable();
  std::string before = ReadBytes(File("T.DBF"));
  DbeCursor* c = OpenDbf("T");
  ASSERT_NE(c, nullptr);
  for (const char* sql : {"UPDATE \"T.DBF\" SET NUM = 7", "DELETE FROM \"T.DBF\" WHERE NUM > 2",
                          "INSERT INTO \"T.DBF\" (NAME) VALUES ('X')"}) {
    SCOPED_TRACE(sql);
    trwtest::SqlTrace trace(db);
    EXPECT_EQ(DbeSqlExecDirect(db, sql, nullptr), kDbeErrReadOnlyDb);
    for (const std::string& s : trace.texts) {
      EXPECT_EQ(s.find("BEGIN"), std::string::npos) << s;
      EXPECT_EQ(s.find(".data"), std::string::npos) << s;
    }
  }
  EXPECT_EQ(ReadBytes(File("T.DBF")), before);
  EXPECT_EQ(Rows(c, {2}), (std::vector<std::string>{"3", "1", "2", "5"}));
  DbeCloseCursor(c);
}

// So is a record write through a cursor: no transaction begins for it.
TEST_F(DbeMdxTest, ARecordWriteIsRefusedBeforeItRuns) {
  MakeTable();
  std::string before = ReadBytes(File("T.DBF"));
  DbeCursor* c = OpenDbf("T");
  ASSERT_NE(c, nullptr);
  Rec r(c);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  r.Float(2, 42);
  trwtest::SqlTrace trace(db);
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeErrReadOnlyDb);
  EXPECT_EQ(DbeModifyRecord(c, r.data(), false), kDbeErrReadOnlyDb);
  EXPECT_EQ(DbeDeleteRecord(c, nullptr), kDbeErrReadOnlyDb);
  EXPECT_EQ(trace.Count("BEGIN"), 0);
  EXPECT_EQ(trace.Count("ROLLBACK"), 0);
  EXPECT_EQ(ReadBytes(File("T.DBF")), before);
  DbeCloseCursor(c);
}

// The evaluator alone: what each construct gives for one record.
TEST(DbfKeyExpr, ExpressionsGiveTheKeysDbaseGives) {
  using namespace trw::dbe;
  std::vector<KeyFieldInfo> fields = {{"NAME", 'C', 8, 0}, {"NUM", 'N', 6, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};
  std::vector<SqlValue> row = {std::string("ab cd"), 12.345, std::string("2024-03-05"), std::string("T")};
  struct {
    const char* expr;
    const char* key;  // "" with error: refused
    bool error;
  } cases[] = {
      {"NAME", "ab cd   ", false},
      {"UPPER(NAME)+'|'", "AB CD   |", false},
      {"TRIM(NAME)+\"|\"", "ab cd|", false},
      {"LTRIM('  x')", "x", false},
      {"NAME-'|'", "ab cd|   ", false},
      {"SUBSTR(NAME,2,3)", "b c", false},
      {"SUBSTR(NAME,4)", "cd   ", false},
      {"LEFT(NAME,2)+RIGHT(NAME,4)", "abd   ", false},
      {"DTOS(DAY)", "20240305", false},
      {"DTOS(DAY+30)", "20240404", false},
      {"STR(NUM)", "        12", false},
      {"STR(NUM,7,2)", "  12.35", false},
      {"STR(NUM*2)", "", true},
      {"STR(NUM,2,0)+'x'", "12x", false},
      {"STR(NUM+1000,3)", "***", false},
      {"STR(VAL('4.5')+1,4,1)", " 5.5", false},
      {"T->NAME", "ab cd   ", false},
      {"OK", "", true},
      {"NAME+NUM", "", true},
      {"SOUNDEX(NAME)", "", true},
      {"UPPER(NAME", "", true},
      {"NOFIELD", "", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expr);
    std::string error;
    auto key = DbfKey::Compile(k.expr, fields, 1251, 0, false, &error);
    if (k.error) {
      EXPECT_EQ(key, nullptr);
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_NE(key, nullptr) << error;
    EXPECT_EQ(key->KeyOfRow(row).bytes, k.key);
    // The SQL form rebuilds the same key.
    std::string sql = key->Sql();
    size_t open = sql.find('\''), close = sql.rfind('\'');
    std::string description;
    for (size_t i = open + 1; i < close; i++) {  // the SQL literal, its doubled quotes single again
      description += sql[i];
      if (sql[i] == '\'') i++;
    }
    auto again = DbfKey::FromDescription(description);
    ASSERT_NE(again, nullptr);
    std::vector<SqlValue> used;  // what SQL hands it: the values of the fields it reads
    for (int i : key->Used()) used.push_back(row[(size_t)i]);
    EXPECT_EQ(again->Key(used.data()).bytes, k.key);
  }
  // Numbers keep their order as bytes, negative ones included; descending inverts it.
  std::vector<double> numbers = {-1e9, -2.5, -0.0, 0.001, 3, 1e12};
  std::vector<std::string> asc, desc;
  for (double n : numbers) {
    std::vector<SqlValue> r = {std::string(), n, std::string(), std::string()};
    asc.push_back(DbfKey::Compile("NUM", fields, 1251, 0, false, nullptr)->KeyOfRow(r).bytes);
    desc.push_back(DbfKey::Compile("NUM", fields, 1251, 0, true, nullptr)->KeyOfRow(r).bytes);
  }
  EXPECT_TRUE(std::is_sorted(asc.begin(), asc.end()));
  EXPECT_TRUE(std::is_sorted(desc.rbegin(), desc.rend()));
}

}  // namespace

// A memo field's texts are reached by block numbers the engine does not read:
// rewriting the whole file would cut every record from its text, and a record
// written again keeps its number.
TEST_F(DbeMdxTest, AFileWithMemoFieldsIsNotWrittenAnew) {
  DbeTableDesc d;
  d.name = "M";
  d.driver = "DBASE";
  d.fields = {Fld("NAME", kFldZString, 10), Fld("NOTE", kFldZString, 10)};
  DbeCursor* c = CreateDbf(d);
  ASSERT_NE(c, nullptr);
  Rec r(c);
  r.Str(1, "A").Str(2, "0000000001");
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
  std::string dbf = ReadBytes(File("M.DBF"));
  dbf[32 + 32 + 11] = 'M';  // NOTE becomes a memo field of ten bytes
  WriteBytes(File("M.DBF"), dbf);
  EXPECT_EQ(DbePackTable(db, "M.DBF", "DBASE"), kDbeErrSqlCannot);
  EXPECT_EQ(ReadBytes(File("M.DBF")), dbf);
  c = OpenDbf("M.DBF");
  ASSERT_NE(c, nullptr);
  Rec back(c);
  ASSERT_EQ(DbeGetNextRecord(c, false, back.data(), nullptr), kDbeOk);
  back.Str(1, "B");
  ASSERT_EQ(DbeModifyRecord(c, back.data(), true), kDbeOk);
  ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
  const size_t record = 32 + 2 * 32 + 1;
  EXPECT_EQ(ReadBytes(File("M.DBF")).substr(record, 21), " B         0000000001");
}
