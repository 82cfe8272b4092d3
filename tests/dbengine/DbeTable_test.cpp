// Table files: creation from descriptions, reopening, copy, delete, pack,
// refusal of foreign files, field types and exact money, the structure check,
// prepared statements kept.
#include <cmath>

#include "core/Text1251.h"
#include "dbengine/DbeFixture.h"
#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

using namespace dbetest;

namespace {

DbeTableDesc Entries(const char* name = "PROVOD") {
  DbeTableDesc d;
  d.name = name;
  d.fields = {Fld("MDATE", kFldDate), Fld("NUMINHOZ", kFldInt16), Fld("OPER_NUMB", kFldInt32),
              Fld("PROVID", kFldInt32), Fld("DEBIT", kFldZString, 50), Fld("CREDIT", kFldZString, 50),
              Fld("MSUM", kFldBcd, 20, 2), Fld("MVALUE", kFldFloat, 16, 3), Fld("PROVFLAGS", kFldInt16),
              Fld("DONE", kFldBool)};
  // Field numbers count from 1, so {3, 2} orders PROVOD.PX by OPER_NUMB and then NUMINHOZ, and {4}
  // is PROVID.
  d.indexes = {Index("PROVOD.PX", {3, 2}, true), Index("PROVID", {4}, false)};
  return d;
}

// The parameters come as oper, num, but the fields lie the other way round: num goes to field 2
// and oper to field 3. The ASSERT leaves only this helper, so after a refused insert the calling
// test runs on with the failure recorded.
void AddEntry(DbeCursor* c, int oper, int num, int id, const char* debit, const char* credit, const char* sum) {
  Rec r(c);
  r.Date(1, 14, 12, 2026).Int(2, num).Int(3, oper).Int(4, id).Str(5, debit).Str(6, credit).Money(7, sum)
      .Float(8, 1.5).Int(9, 0).Bool(10, true);
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
}

}  // namespace

// The steps build on one another: the three rows with PROVID 10, 11 and 20 written first are what
// the copy and the pack must still hold later.
TEST_F(DbeTest, TableLifecycle) {
  ASSERT_EQ(DbeCreateTable(db, false, Entries()), kDbeOk);
  EXPECT_EQ(DbeCreateTable(db, false, Entries()), kDbeErrTableExists);
  DbeCursor* c = Open("PROVOD", "PROVOD.PX");
  // The rows go in out of key order, as (2,1), (1,1), (1,2), so the later read through PROVOD.PX
  // shows the index's order and not that of insertion.
  AddEntry(c, 2, 1, 20, "62", "51", "10.00");
  AddEntry(c, 1, 1, 10, "60", "51", "5.50");
  AddEntry(c, 1, 2, 11, "\xC0\xC1", "51", "0.01");  // Cyrillic code
  DbeCloseCursor(c);

  // The table opens by its name with the extension as well as without it.
  c = Open("PROVOD.DB", "PROVOD.PX");
  EXPECT_EQ(Rows(c, {3, 2, 5, 7}), (std::vector<std::string>{"1|1|60|5.50", "1|2|\xC0\xC1|0.01", "2|1|62|10.00"}));
  std::vector<DbeFieldDesc> fields;
  DbeGetFieldDescs(c, &fields);
  ASSERT_EQ(fields.size(), 10u);
  EXPECT_STREQ(fields[6].name, "MSUM");
  EXPECT_EQ(fields[6].type, kFldBcd);
  EXPECT_EQ(fields[6].units1, 20);
  EXPECT_EQ(fields[6].units2, 2);
  // The cursor from the reopening is still open here, which is why the delete is refused; it must
  // come before the close below.
  EXPECT_EQ(DbeDeleteTable(db, "PROVOD", nullptr), kDbeErrStillOpen);
  DbeCloseCursor(c);

  // The copy brings its indexes along under their old names: PROVOD0 is opened below with
  // PROVOD.PX.
  ASSERT_EQ(DbeCopyTable(db, false, "PROVOD", nullptr, "PROVOD0"), kDbeOk);
  EXPECT_EQ(DbeCopyTable(db, false, "PROVOD", nullptr, "PROVOD0"), kDbeErrTableExists);
  c = Open("PROVOD0", "PROVOD.PX");
  EXPECT_EQ(Rows(c, {4}), (std::vector<std::string>{"10", "11", "20"}));
  DbeCloseCursor(c);

  // Pack after deleting most rows: the file shrinks, the rows stay.
  c = Open("PROVOD");
  Rec big(c);
  // These rows take OPER_NUMB 100 to 399, clear of the 1 and 2 of the first rows, so the DELETE
  // below removes exactly these 300.
  for (int i = 0; i < 300; i++) {
    big.Clear();
    big.Int(3, 100 + i).Int(2, 1).Int(4, 1000 + i).Str(5, std::string(50, 'x').c_str());
    ASSERT_EQ(DbeInsertRecord(c, false, big.data()), kDbeOk);
  }
  DbeCloseCursor(c);
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM PROVOD WHERE OPER_NUMB >= 100", nullptr), kDbeOk);
  WIN32_FILE_ATTRIBUTE_DATA before, after;
  // The size is taken after the DELETE and not before it, so the shrinking measured is the work of
  // the pack alone.
  GetFileAttributesExA(File("PROVOD.DB").c_str(), GetFileExInfoStandard, &before);
  ASSERT_EQ(DbePackTable(db, "PROVOD", nullptr), kDbeOk);
  GetFileAttributesExA(File("PROVOD.DB").c_str(), GetFileExInfoStandard, &after);
  EXPECT_LT(after.nFileSizeLow, before.nFileSizeLow);
  c = Open("PROVOD", "PROVOD.PX");
  EXPECT_EQ(Rows(c, {4}), (std::vector<std::string>{"10", "11", "20"}));
  DbeCloseCursor(c);

  ASSERT_EQ(DbeDeleteTable(db, "PROVOD0", nullptr), kDbeOk);
  DbeOpenArgs a;
  EXPECT_EQ(DbeOpenTable(db, "PROVOD0", a, &c), kDbeErrNoSuchTable);
  std::string file;
  // The table was named without folder or extension; the error context answers the full path of
  // the file that was looked for.
  DbeGetErrorContext(kCtxFile, &file);
  EXPECT_EQ(file, File("PROVOD0.DB"));

  // Overwrite gives an empty table of the new description.
  ASSERT_EQ(DbeCreateTable(db, true, Entries()), kDbeOk);
  c = Open("PROVOD");
  // Starts at a value other than 0, so a count call that fails and leaves it alone does not pass
  // for an empty table.
  uint32_t n = 99;
  DbeGetRecordCount(c, &n);
  EXPECT_EQ(n, 0u);
  DbeCloseCursor(c);
}

// Each file goes through an open, a create with overwrite and a delete. All three must answer that
// it is corrupt, and overwrite gives no right to replace a file that is not a table.
TEST_F(DbeTest, ForeignFilesAreRefusedAndNeverWritten) {
  struct Case { const char* file; std::string bytes; };
  // Three kinds of foreign file: plain text, a genuine SQLite header followed by junk, which a
  // look at the header alone would accept, and a file of no bytes, which SQLite itself takes for
  // an empty database. The length 16 keeps the zero byte that ends the header.
  const Case cases[] = {
      {"TEXT.DB", "this is not a table\r\n"},
      {"OTHER.DB", std::string("SQLite format 3\0", 16) + std::string(2000, '\x11')},
      {"EMPTY.DB", ""},
  };
  for (const Case& k : cases) {
    WriteBytes(File(k.file), k.bytes);
    DbeCursor* c = nullptr;
    DbeOpenArgs a;
    std::string name = std::string(k.file).substr(0, std::string(k.file).find('.'));
    EXPECT_EQ(DbeOpenTable(db, name.c_str(), a, &c), kDbeErrCorrupt) << k.file;
    DbeTableDesc d = Entries(name.c_str());
    EXPECT_EQ(DbeCreateTable(db, true, d), kDbeErrCorrupt) << k.file;
    EXPECT_EQ(DbeDeleteTable(db, name.c_str(), nullptr), kDbeErrCorrupt) << k.file;
    // Compared after all three calls, so a write by any of them shows here.
    EXPECT_TRUE(ReadBytes(File(k.file)) == k.bytes) << k.file;
  }
}

TEST_F(DbeTest, FieldValuesRoundTrip) {
  DbeTableDesc d;
  d.name = "TYPES";
  d.fields = {Fld("ID", kFldInt32, 0, 0, kFldSubAutoInc), Fld("NAME", kFldZString, 10), Fld("DAY", kFldDate),
              Fld("FLAG", kFldBool), Fld("SMALL", kFldInt16), Fld("BIG", kFldInt32), Fld("REAL", kFldFloat),
              Fld("SUM", kFldBcd, 32, 2), Fld("NOTE", kFldBlob)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("TYPES");
  Rec r(c);
  // Money of other places takes the field's places, rounded once half away from
  // zero; beyond the engine's exact range it is refused.
  struct Put { const char* in; uint8_t places; DbeResult rc; const char* out; };
  // 0.1449 tells one rounding from two: by way of 0.145 it would end as 0.15, rounded once it is
  // 0.14. -0.0049 rounds to zero and loses its minus. The last value has 21 digits before the
  // point and is the one refused.
  const Put puts[] = {{"1.2350", 4, kDbeOk, "1.24"}, {"-0.0049", 4, kDbeOk, "0.00"}, {"-2.5", 1, kDbeOk, "-2.50"},
                      {"0.1449", 4, kDbeOk, "0.14"},
                      {"123456789012345678901.555", 3, kDbeErrInvalidParam, ""}};
  for (const Put& k : puts) {
    DbeBcd b;
    // Each text is read with as many places as it has, so nothing is rounded yet and even the
    // longest value passes. Rounding to the field's 2 places, and the refusal, belong to
    // DbePutField.
    ASSERT_EQ(DbeBcdFromText(k.in, 32, k.places, &b), kDbeOk);
    ASSERT_EQ(DbePutField(c, 8, r.data(), &b), k.rc) << k.in;
    if (k.rc == kDbeOk) {
      EXPECT_EQ(r.GetMoney(8), k.out) << k.in;
    }
  }
  // ID is left blank for the engine to number. The other values sit on edges: a text longer than
  // the 10 bytes of NAME, a leap day, the smallest 16-bit and the largest 32-bit integer.
  r.Str(2, "\xCF\xF0\xE8\xE2\xE5\xF2 long text cut").Date(3, 29, 2, 2024).Bool(4, false).Int(5, -32768)
      .Int(6, 2147483647).Float(7, 0.1).Money(8, "-9999999999999.99").Str(9, "memo \xFF");
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  EXPECT_EQ(r.GetInt(1), 1);  // the new auto-increment value comes back
  r.Clear();
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);  // all blank
  DbeCloseCursor(c);

  c = Open("TYPES");
  Rec g(c);
  ASSERT_EQ(DbeGetNextRecord(c, false, g.data(), nullptr), kDbeOk);
  EXPECT_EQ(g.GetInt(1), 1);
  // Six Cyrillic letters of one byte each and " lon" make the 10 bytes the field holds.
  EXPECT_EQ(g.GetStr(2), "\xCF\xF0\xE8\xE2\xE5\xF2 lon");
  EXPECT_EQ(g.GetDate(3), "29.02.2024");
  // A stored false is a value and must not come back as a blank, so both are checked.
  EXPECT_FALSE(g.IsBlank(4));
  EXPECT_FALSE(g.GetBool(4));
  EXPECT_EQ(g.GetInt(5), -32768);
  EXPECT_EQ(g.GetInt(6), 2147483647);
  // Compared without tolerance: 0.1 has no exact binary form, but the very same double must come
  // back.
  EXPECT_EQ(g.GetFloat(7), 0.1);
  EXPECT_EQ(g.GetMoney(8), "-9999999999999.99");  // 15 digits: exact
  EXPECT_EQ(g.GetStr(9), "memo \xFF");
  ASSERT_EQ(DbeGetNextRecord(c, false, g.data(), nullptr), kDbeOk);
  EXPECT_EQ(g.GetInt(1), 2);
  // Starts at field 2, because the blank ID was filled by the auto-increment.
  for (uint16_t f = 2; f <= 9; f++) EXPECT_TRUE(g.IsBlank(f)) << f;
  DbeCloseCursor(c);
}

TEST_F(DbeTest, MoneyIsExactInSumsAndComparisons) {
  ASSERT_EQ(DbeCreateTable(db, false, Entries()), kDbeOk);
  DbeCursor* c = Open("PROVOD");
  // Under the table lock the thousand inserts form one batch, committed at the release, instead of
  // a commit for each row.
  DbeAcqTableLock(c);
  const char* sums[] = {"0.10", "0.20", "0.70", "1000000000000.01", "-0.01"};
  // i % 5 deals the five sums out evenly, 200 rows each; the expected totals below rest on that.
  for (int i = 0; i < 1000; i++) AddEntry(c, i, 1, i, "60", "51", sums[i % 5]);
  DbeRelTableLock(c);
  DbeCloseCursor(c);
  DbeCursor* a = nullptr;
  // The literals 0.1 and 0.7 must equal the stored 0.10 and 0.70. That finds 2 x 200 = 400 rows,
  // with a sum of 200 x 0.80 = 160.00, or 16000 hundredths.
  ASSERT_EQ(DbeSqlExecDirect(db, "SELECT SUM(MSUM), COUNT(*) FROM PROVOD WHERE MSUM = 0.1 OR MSUM = 0.7", &a), kDbeOk);
  Rec r(a);
  ASSERT_EQ(DbeGetNextRecord(a, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(std::llround(r.GetFloat(1) * 100), 16000);
  EXPECT_EQ(r.GetInt(2), 400);
  DbeCloseCursor(a);
  ASSERT_EQ(DbeSqlExecDirect(db, "SELECT SUM(MSUM) FROM PROVOD", &a), kDbeOk);
  Rec s(a);
  // The total, 200000000000200.00, is a whole number a double holds exactly. Times 100 it passes
  // 2^53, where doubles lie 4 apart, but 20000000000020000 divides by 4, so the comparison in
  // hundredths stays exact.
  ASSERT_EQ(DbeGetNextRecord(a, false, s.data(), nullptr), kDbeOk);
  // 200 x (0.10 + 0.20 + 0.70 + 1000000000000.01 - 0.01)
  EXPECT_EQ(std::llround(s.GetFloat(1) * 100), 20000000000000000ll + 20000);
  DbeCloseCursor(a);
}

TEST_F(DbeTest, BcdTexts) {
  struct Case { const char* in; uint8_t precision, places; DbeResult rc; const char* out; };
  // 12.345 rounds its half away from zero, -0.004 becomes a zero without sign, and 99.995 carries
  // through every nine to 100.00. 123456 is refused because its six digits do not fit a precision
  // of 5.
  const Case cases[] = {
      {"12.345", 32, 2, kDbeOk, "12.35"},      {"-0.004", 32, 2, kDbeOk, "0.00"},
      {"-7", 32, 0, kDbeOk, "-7"},             {"0.5", 10, 3, kDbeOk, "0.500"},
      {"123456", 5, 0, kDbeErrInvalidParam, ""}, {"1x", 32, 2, kDbeErrInvalidParam, ""},
      {"99.995", 32, 2, kDbeOk, "100.00"},
  };
  for (const Case& k : cases) {
    DbeBcd b;
    ASSERT_EQ(DbeBcdFromText(k.in, k.precision, k.places, &b), k.rc) << k.in;
    if (k.rc) continue;
    std::string t;
    ASSERT_EQ(DbeBcdToText(b, &t), kDbeOk);
    EXPECT_EQ(t, k.out) << k.in;
    // The value keeps the precision asked for, not the number of digits it happens to use.
    EXPECT_EQ(b.precision, k.precision);
  }
  DbeBcd b;
  DbeBcdFromText("-1234.5", 32, 2, &b);
  // The high bit stands for the minus and the low part for the 2 places.
  EXPECT_EQ(b.signPlaces, 0x82);
  // Each byte packs two decimal digits, so 32 digits fill 16 bytes. The value is stored as 123450
  // without its point, which takes bytes 13 to 15 and leaves zeros before them.
  EXPECT_EQ(b.digits[12], 0x00);  // 32 digits right-aligned: ...00 12 34 50
  EXPECT_EQ(b.digits[13], 0x12);
  EXPECT_EQ(b.digits[14], 0x34);
  EXPECT_EQ(b.digits[15], 0x50);
}

TEST_F(DbeTest, AutoIncrementCounter) {
  DbeTableDesc d;
  d.name = "HOZOP";
  d.fields = {Fld("OPER_NUMB", kFldInt32, 0, 0, kFldSubAutoInc), Fld("MCOMMENT", kFldZString, 20)};
  d.indexes = {Index("HOZOP.PX", {1}, true)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("HOZOP", "HOZOP.PX");
  Rec r(c);
  for (int i = 0; i < 3; i++) {
    // The insert writes the new key back into the record. Without clearing it, the next insert
    // would offer that key as the caller's own and be refused as a duplicate.
    r.Clear();
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
    EXPECT_EQ(r.GetInt(1), i + 1);
  }
  int32_t counter = 0;
  ASSERT_EQ(DbeGetAutoIncCounter(db, "HOZOP", &counter), kDbeOk);
  // The counter is the last number given out, not the next one: after 3 it reads 3, and set to 50
  // it makes the next key 51.
  EXPECT_EQ(counter, 3);
  ASSERT_EQ(DbeSetAutoIncCounter(db, "HOZOP", 50), kDbeOk);
  r.Clear();
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  EXPECT_EQ(r.GetInt(1), 51);
  // A key given by the caller is kept; a duplicate one is refused.
  r.Clear();
  r.Int(1, 7);
  ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  r.Clear();
  r.Int(1, 7);
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeErrKeyViol);
  // The rows come in key order, so 7 stands before 51 though it was inserted later, and the
  // refused duplicate left no second 7.
  EXPECT_EQ(Rows(c, {1}), (std::vector<std::string>{"1", "2", "3", "7", "51"}));
  DbeCloseCursor(c);
}

TEST_F(DbeTest, AddedFieldsAreBlankInOldRows) {
  ASSERT_EQ(DbeCreateTable(db, false, Entries()), kDbeOk);
  DbeCursor* c = Open("PROVOD");
  AddEntry(c, 1, 1, 1, "60", "51", "1.00");
  DbeCloseCursor(c);
  ASSERT_EQ(DbeSqlExecDirect(db, "ALTER TABLE PROVOD ADD MUUID CHARACTER(38) , ADD KOL NUMERIC(16,3)", nullptr), kDbeOk);
  // DEBIT is already a field of the table, so the statement is refused; the count of 12 below, 10
  // and the 2 added, shows it left nothing behind.
  EXPECT_EQ(DbeSqlExecDirect(db, "ALTER TABLE PROVOD ADD DEBIT CHARACTER(5)", nullptr), kDbeErrInvalidFieldName);
  c = Open("PROVOD");
  std::vector<DbeFieldDesc> f;
  DbeGetFieldDescs(c, &f);
  ASSERT_EQ(f.size(), 12u);
  EXPECT_STREQ(f[10].name, "MUUID");
  EXPECT_EQ(f[11].type, kFldFloat);
  // The two added fields read as empty texts after the PROVID of 1.
  EXPECT_EQ(Rows(c, {4, 11, 12}), (std::vector<std::string>{"1||"}));
  DbeCloseCursor(c);
}

// Names are matched in 1251 upper case whatever the process's code page: every
// Cyrillic letter 1251 has gets its capital; a letter whose capital 1251 lacks
// (µ) and signs stay as they are.
TEST(DbeNames, UpperCaseIs1251) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"", ""},
      {"provod.px abc_09", "PROVOD.PX ABC_09"},
      {"ёлка щука ъ"_ru, "ЁЛКА ЩУКА Ъ"_ru},
      {"ґ і ї є ў ѓ ђ љ џ"_ru, "Ґ І Ї Є Ў Ѓ Ђ Љ Џ"_ru},
      {"№ « » — µ §"_ru, "№ « » — µ §"_ru},
  };
  for (const Case& k : cases) EXPECT_EQ(trw::dbe::Upper(k.in), k.out) << k.in;
}

// Field values are copied by the engine's own short moves: every length (each
// size class and its edges) moves exactly its bytes and nothing beyond.
TEST(DbeCopy, ShortCopiesMoveExactlyTheirBytes) {
  uint8_t src[48];
  // The source holds 1 to 48, never the fill value 0xEE, so a byte copied too far cannot be
  // mistaken for an untouched one.
  for (size_t i = 0; i < sizeof src; i++) src[i] = static_cast<uint8_t>(i + 1);
  for (size_t n = 0; n <= 40; n++) {
    uint8_t dest[48];
    memset(dest, 0xEE, sizeof dest);
    // Copying to dest + 1 leaves a guard byte in front; at the longest length, 40, seven more
    // remain behind.
    trw::dbe::CopyBytes(dest + 1, src, n);
    EXPECT_EQ(dest[0], 0xEE) << n;
    EXPECT_EQ(memcmp(dest + 1, src, n), 0) << n;
    for (size_t i = n + 1; i < sizeof dest; i++) ASSERT_EQ(dest[i], 0xEE) << n << " at " << i;
  }
}

// A session opened read-only rewrites no table file: packing, sorting and
// dropping a field are refused and the file stays as it was.
TEST_F(DbeTest, AReadOnlySessionRewritesNoTable) {
  DbeTableDesc d;
  d.name = "R";
  d.driver = "DBASE";
  d.fields = {Fld("NAME", kFldZString, 10), Fld("NUM", kFldFloat, 5)};
  DbeCursor* c = CreateDbf(d);
  ASSERT_NE(c, nullptr);
  // Written as b, then a, so a sort by NAME that was let through would have to change the file.
  for (const char* name : {"b", "a"}) {
    Rec r(c);
    r.Str(1, name).Float(2, 1);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
  const std::string before = ReadBytes(File("R.DBF"));

  DbeDatabase* ro = nullptr;
  ASSERT_EQ(DbeOpenDatabase(true, &ro), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(ro, dir.c_str()), kDbeOk);
  EXPECT_EQ(DbePackTable(ro, "R.DBF", "DBASE"), kDbeErrReadOnlyDb);
  EXPECT_EQ(DbeSortTable(ro, "R.DBF", {1}), kDbeErrReadOnlyDb);
  EXPECT_EQ(DbeDropField(ro, "R.DBF", "NUM"), kDbeErrReadOnlyDb);
  DbeCloseDatabase(ro);
  EXPECT_EQ(ReadBytes(File("R.DBF")), before);
}

// A table file is checked whole once while it stays as it was, and only
// lasting files are remembered: temporary tables and SQL answers (a new file
// each time) are not checked, and a table deleted is forgotten, so a long
// session keeps no entry for each report it made.
TEST_F(DbeTest, TheStructureCheckRemembersLastingFilesOnly) {
  ASSERT_EQ(DbeCreateTable(db, false, Entries()), kDbeOk);
  // Taken after the creation and before the first opening: creating a table does not yet enter it
  // among the checked files, the opening adds the one entry expected below.
  size_t before = trw::dbe::CheckedFileCount();
  DbeCursor* c = Open("PROVOD");
  AddEntry(c, 1, 1, 10, "60", "51", "5.50");
  AddEntry(c, 2, 1, 11, "62", "51", "7.00");
  DbeCloseCursor(c);
  const size_t opened = trw::dbe::CheckedFileCount();
  EXPECT_EQ(opened, before + 1);
  // Twenty rounds of an answer and a temporary table each: were either remembered, the count would
  // grow with every round.
  for (int i = 0; i < 20; i++) {
    DbeCursor* answer = nullptr;
    ASSERT_EQ(DbeSqlExecDirect(db, "SELECT OPER_NUMB * 2, COUNT(*) FROM PROVOD GROUP BY OPER_NUMB", &answer), kDbeOk);
    // Makes sure the answer really is a temporary table; otherwise the unchanged count would prove
    // nothing about them.
    ASSERT_TRUE(answer && answer->t->temp);
    uint32_t n = 0;
    DbeGetRecordCount(answer, &n);
    EXPECT_EQ(n, 2u);
    DbeCloseCursor(answer);
    DbeCursor* temp = nullptr;
    ASSERT_EQ(DbeCreateTempTable(db, Entries("TEMP"), &temp), kDbeOk);
    AddEntry(temp, 1, 1, 10, "60", "51", "5.50");
    DbeCloseCursor(temp);
  }
  EXPECT_EQ(trw::dbe::CheckedFileCount(), opened);
  ASSERT_EQ(DbeDeleteTable(db, "PROVOD", nullptr), kDbeOk);
  EXPECT_EQ(trw::dbe::CheckedFileCount(), before);
}

// A cursor's statements are prepared once: the block size it binds to LIMIT
// must not make SQLite prepare one again at every key search or block read.
TEST_F(DbeTest, ReadsReuseTheirPreparedStatements) {
  ASSERT_EQ(DbeCreateTable(db, false, Entries()), kDbeOk);
  DbeCursor* c = Open("PROVOD", "PROVID");
  // OPER_NUMB is i and PROVID is 100 + i, so a search for PROVID 100 + i must bring back the row
  // whose field 3 is i.
  for (int i = 0; i < 40; i++) AddEntry(c, i, 1, 100 + i, "60", "51", "1.00");
  Rec key(c), row(c);
  for (int i = 0; i < 40; i += 3) {
    key.Clear();
    key.Int(4, 100 + i);
    ASSERT_EQ(DbeGetRecordForKey(c, 0, 0, key.data(), row.data()), kDbeOk);
    EXPECT_EQ(row.GetInt(3), i);
  }
  EXPECT_EQ(Rows(c, {4}).size(), 40u);
  int reprepared = 0;
  // SQLite lists only statements not yet finalized, so they are walked while the cursor is still
  // open. Each keeps its own count of automatic re-preparations; the final 0 reads it without
  // resetting it.
  for (sqlite3_stmt* s = sqlite3_next_stmt(db->db, nullptr); s; s = sqlite3_next_stmt(db->db, s))
    reprepared += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
  EXPECT_EQ(reprepared, 0);
  DbeCloseCursor(c);
}
