// SQL: the program's statements on a small accounting database, with the rows
// each one gives or leaves.
#include <algorithm>

#include "dbengine/DbeFixture.h"

using namespace dbetest;

namespace {

// Each test starts from the tables and rows that SetUp makes, then changes them by SQL and
// compares what Query reads back. The expected rows in the cases are worked out from the INSERTs
// in SetUp, so a row added or altered there shifts counts, sums and maxima in several tests:
// PLSCET has 7 rows, PROVOD 6, HOZOP 3.
class SqlTest : public DbeTest {
 protected:
  // The base class's part comes first because Make and the INSERTs work on db. A fatal failure in
  // here, also one inside Make, keeps GoogleTest from running the test's body, so no case is
  // judged on half-filled tables.
  void SetUp() override {
    DbeTest::SetUp();
    // OPER_NUMB is autoincrement and the INSERTs leave it out, so {A}, {B} and {C} get 1, 2 and 3
    // in the order they are inserted. The PROVOD rows refer to those numbers, so the HOZOP lines
    // of the fill must keep their order. The primary key is the pair of fields 1 and 2, MDATE and
    // NUMINDATE, which the duplicate insert in RefusedTextsChangeNothing runs into.
    Make("HOZOP", {Fld("MDATE", kFldDate), Fld("NUMINDATE", kFldInt16), Fld("OPER_NUMB", kFldInt32, 0, 0, kFldSubAutoInc),
                   Fld("MCOMMENT", kFldZString, 101), Fld("WORK_PLACE", kFldInt16), Fld("MUUID", kFldZString, 38)},
         {Index("HOZOP.PX", {1, 2}, true), Index("OPER_NUMB", {3}, false)});
    // The key is field 4 and then field 3, OPER_NUMB with NUMINHOZ, so two rows of one operation
    // must differ in NUMINHOZ. The row with PROVID 6 names operation 9, which HOZOP lacks: a join
    // with HOZOP drops it, while a query on PROVOD alone counts it.
    Make("PROVOD", {Fld("MDATE", kFldDate), Fld("NUMINDATE", kFldInt16), Fld("NUMINHOZ", kFldInt16),
                    Fld("OPER_NUMB", kFldInt32), Fld("PROVID", kFldInt32), Fld("DEBIT", kFldZString, 50),
                    Fld("CREDIT", kFldZString, 50), Fld("MSUM", kFldBcd, 20, 2), Fld("MVALUE", kFldFloat, 16, 3),
                    Fld("PROVFLAGS", kFldInt16)},
         {Index("PROVOD.PX", {4, 3}, true), Index("PROVID", {5}, false)});
    Make("PLSCET", {Fld("MCOD", kFldZString, 50), Fld("MNAME", kFldZString, 60), Fld("SCETID", kFldInt32)},
         {Index("PLSCET.PX", {1}, true)});
    // No index at all, so OSID 3 may stand in two rows. The HAVING queries and the live delete
    // both count on that pair.
    Make("PLOST", {Fld("MCOD", kFldZString, 50), Fld("OSID", kFldInt32), Fld("OSTSUM", kFldBcd, 20, 2),
                   Fld("OSTKOL", kFldFloat, 16, 3)},
         {});
    Make("EVENTNET", {Fld("USID", kFldInt32), Fld("USTABLE", kFldZString, 20), Fld("USRESULT", kFldInt32)},
         {Index("EVENTNET.PX", {1}, true)});
    // The name of account 51 is written as single bytes of code page 1251, and the expected
    // answers spell it in the same bytes. Saved as UTF-8 text it would no longer match them.
    const char* fill[] = {
        "INSERT INTO HOZOP (MDATE,NUMINDATE,MCOMMENT,WORK_PLACE,MUUID) VALUES ('14.12.2026',1,'Opening',0,'{A}')",
        "INSERT INTO HOZOP (MDATE,NUMINDATE,MCOMMENT,WORK_PLACE,MUUID) VALUES ('14.12.2026',2,'Sale',1,'{B}')",
        "INSERT INTO HOZOP (MDATE,NUMINDATE,MCOMMENT,WORK_PLACE,MUUID) VALUES ('20.11.2026',1,'Old',0,'{C}')",
        "INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE,PROVFLAGS) "
        "VALUES ('14.12.2026',1,1,1,1,'62','51',100.10,2,0)",
        "INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE,PROVFLAGS) "
        "VALUES ('14.12.2026',1,2,1,2,'62/1','90',50.05,1,0)",
        "INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE,PROVFLAGS) "
        "VALUES ('14.12.2026',2,1,2,3,'41','60',10.00,4,0)",
        "INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE,PROVFLAGS) "
        "VALUES ('14.12.2026',2,2,2,4,'62','51',0.20,0,1)",
        "INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE,PROVFLAGS) "
        "VALUES ('20.11.2026',1,1,3,5,'51','62',7.00,0,0)",
        "INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE,PROVFLAGS) "
        "VALUES ('14.12.2026',0,1,9,6,'62','51',1.00,0,0)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('51','\xCA\xE0\xF1\xF1\xE0',1)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('60','Suppliers',2)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('62','Buyers',3)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('62/1','Buyers 1',4)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('62/2','Buyers 2',5)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('90','Sales',6)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('41','Goods',7)",
        "INSERT INTO PLOST (MCOD,OSID,OSTSUM,OSTKOL) VALUES ('51',1,100.00,0)",
        "INSERT INTO PLOST (MCOD,OSID,OSTSUM,OSTKOL) VALUES ('62',2,0,0)",
        "INSERT INTO PLOST (MCOD,OSID,OSTSUM,OSTKOL) VALUES ('90',3,0,5)",
        "INSERT INTO PLOST (MCOD,OSID,OSTSUM,OSTKOL) VALUES ('41',3,0,0)",
        "INSERT INTO EVENTNET (USID,USTABLE,USRESULT) VALUES (1,'HOZOP',0)",
        "INSERT INTO EVENTNET (USID,USTABLE,USRESULT) VALUES (2,'PROVOD',-1)",
        "INSERT INTO EVENTNET (USID,USTABLE,USRESULT) VALUES (3,'PROVOD',-2)",
        "INSERT INTO EVENTNET (USID,USTABLE,USRESULT) VALUES (4,'HOZOP',5)",
    };
    // Stops at the first refused statement and prints it, since the rows after it could get other
    // autoincrement numbers than the tests expect.
    for (const char* sql : fill) ASSERT_EQ(DbeSqlExecDirect(db, sql, nullptr), kDbeOk) << sql;
  }
  // ASSERT_EQ leaves only this method, not SetUp, so after a failed create SetUp goes on to its
  // next step. The failure still counts as fatal for the test.
  void Make(const char* name, std::vector<DbeFieldDesc> fields, std::vector<DbeIndexDesc> indexes) {
    DbeTableDesc d;
    d.name = name;
    d.fields = fields;
    d.indexes = indexes;
    ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk) << name;
  }
  // Runs one statement and returns its answer as one text per row, the fields joined by a bar and
  // a blank field left empty between its bars. Without rc a failure is reported here; with rc the
  // caller has to judge it. Either way a failed statement returns no rows, just as an empty answer
  // does.
  std::vector<std::string> Query(const std::string& sql, DbeResult* rc = nullptr) {
    DbeCursor* a = nullptr;
    DbeResult r = DbeSqlExecDirect(db, sql.c_str(), &a);
    if (rc) *rc = r;
    else EXPECT_EQ(r, kDbeOk) << sql;
    // A refused statement leaves no answer to read, so this return must come before a is used.
    if (r) return {};
    DbeCursorProps p;
    DbeGetCursorProps(a, &p);
    std::vector<uint16_t> all;
    // Field numbers start at 1, so the loop includes fieldCount itself: an answer of three columns
    // asks for 1, 2 and 3.
    for (uint16_t f = 1; f <= p.fieldCount; f++) all.push_back(f);
    // The rows are copied out as strings before the cursor is closed, so they outlive it.
    std::vector<std::string> rows = Rows(a, all);
    DbeCloseCursor(a);
    return rows;
  }
};

using R = std::vector<std::string>;

}  // namespace

// The statements only read, so all of them see the rows of SetUp and their order does not matter.
TEST_F(SqlTest, QueriesGiveTheirRows) {
  // Set unordered for a query without ORDER BY that gives several rows, as their order is then not
  // promised. The expected rows of such a case must be listed in sorted order.
  struct Case { const char* sql; R rows; bool unordered = false; };
  // The grouped sum shows how the filters work together. Of the rows 62 to 51, PROVID 4 falls out
  // by PROVFLAGS 1 and PROVID 6 by the join, as HOZOP has no operation 9, which leaves 100.10
  // alone. It reads 100.1 because a sum comes back as a plain number, while a money column such as
  // OSTSUM keeps its two places and reads 100.00.
  const Case cases[] = {
      {"SELECT COUNT(*) FROM PLSCET WHERE (MCOD LIKE \"62/%\") AND (SUBSTRING(MCOD FROM 1 FOR 3)=\"62/\")", {"2"}},
      {"SELECT * FROM PROVOD WHERE PROVID=3", {"14.12.2026|2|1|2|3|41|60|10.00|4|0"}},
      {"SELECT MAX(PROVID) FROM PROVOD", {"6"}},
      {"SELECT OSID FROM PLOST GROUP BY OSID HAVING COUNT(OSID) > 1", {"3"}},
      {"SELECT OSID, COUNT(OSID) FROM PLOST GROUP BY OSID HAVING COUNT(*) > 1", {"3|2"}},
      {"SELECT OPER_NUMB FROM HOZOP WHERE MUUID=\"{B}\"", {"2"}},
      {"SELECT DISTINCT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB,h.MCOMMENT,h.WORK_PLACE FROM HOZOP h JOIN PROVOD p ON "
       "h.OPER_NUMB=p.OPER_NUMB WHERE p.DEBIT=\"62\" ORDER BY h.MDATE,h.NUMINDATE",
       {"14.12.2026|1|1|Opening|0", "14.12.2026|2|2|Sale|1"}},
      {"SELECT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB,h.MCOMMENT,h.WORK_PLACE FROM HOZOP h WHERE h.\"MDATE\" >= "
       "\"01.12.2026\" ORDER BY h.MDATE,h.NUMINDATE",
       {"14.12.2026|1|1|Opening|0", "14.12.2026|2|2|Sale|1"}},
      {"SELECT PROVID FROM PROVOD WHERE \"A\"||SUBSTRING(DEBIT FROM 1 FOR 3)=\"A62/\" OR "
       "\"A\"||SUBSTRING(CREDIT FROM 1 FOR 3)=\"A62/\"",
       {"2"}},
      {"SELECT PROVID FROM PROVOD WHERE \"A\"||DEBIT=\"A62\" OR \"A\"||CREDIT=\"A62\"", {"1", "4", "5", "6"}, true},
      {"SELECT * FROM PROVOD p WHERE \"A\"||p.DEBIT=\"A41\" OR \"A\"||p.CREDIT=\"A41\"",
       {"14.12.2026|2|1|2|3|41|60|10.00|4|0"}},
      {"SELECT p.\"DEBIT\",p.\"CREDIT\",SUM(p.\"MSUM\"),SUM(p.\"MVALUE\") FROM PROVOD p JOIN HOZOP h ON "
       "p.OPER_NUMB=h.OPER_NUMB WHERE p.\"PROVFLAGS\"=0 AND p.\"MDATE\" BETWEEN \"01.12.2026\" AND \"31.12.2026\" "
       "GROUP BY p.\"DEBIT\",p.\"CREDIT\" ORDER BY p.\"DEBIT\",p.\"CREDIT\"",
       {"41|60|10|4", "62|51|100.1|2", "62/1|90|50.05|1"}},
      {"SELECT * FROM PLSCET s,PLOST o  WHERE ((o.\"OSTSUM\"!=0) OR (o.\"OSTKOL\"!=0)) AND (s.MCOD=o.MCOD)",
       {"51|\xCA\xE0\xF1\xF1\xE0|1|51|1|100.00|0", "90|Sales|6|90|3|0.00|5"}, true},
      {"SELECT MCOD FROM PLSCET WHERE MCOD <> \"\" AND ( MCOD = \"62\" OR MCOD LIKE \"62/%\" OR MCOD = \"51\" OR "
       "MCOD LIKE \"51/%\" ) ORDER BY MCOD",
       {"51", "62", "62/1", "62/2"}},
      {"SELECT MCOD FROM PLSCET WHERE MCOD <> \"\" AND ( MCOD <> \"62\" AND MCOD NOT LIKE \"62/%\" AND "
       "MCOD <> \"51\" AND MCOD NOT LIKE \"51/%\" ) ORDER BY MCOD",
       {"41", "60", "90"}},
      {"SELECT MCOD FROM PLSCET WHERE NOT MCOD LIKE \"%/%\" AND (MCOD <> MCOD)", {}},
      {"SELECT MCOD FROM PLSCET WHERE NOT MCOD LIKE \"%/%\" ORDER BY MCOD", {"41", "51", "60", "62", "90"}},
      {"SELECT COUNT(*) FROM HOZOP.DB", {"3"}},
      {"SELECT UPPER(MNAME) FROM PLSCET WHERE SCETID=1", {"\xCA\xC0\xD1\xD1\xC0"}},
  };
  for (const Case& k : cases) {
    R rows = Query(k.sql);
    // Compares as strings, byte by byte, so "51|..." goes before "90|...".
    if (k.unordered) std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, k.rows) << k.sql;
  }
  // A table named by its full path.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM \"" + File("PROVOD.DB") + "\""), R{"6"});
}

// The cases are one chain on one database: a change sees what those before it left, so they can't
// be reordered or dropped singly. The sixth case, for instance, turns PROVID 3 into 55, and the
// later checks look for 55.
TEST_F(SqlTest, ChangesLeaveTheirRows) {
  struct Case { const char* change; const char* check; R rows; };
  // Two traces. Replacing 62 by 63 keeps what follows the second character: '62/1' gives '63' plus
  // '/1', while '51' and '41' stay. Then MVALUE 4 times 2.5 makes MSUM 10.00, and 10.00 divided by
  // 2.5 gives MVALUE 4 again.
  const Case cases[] = {
      {"INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE,PROVFLAGS) VALUES "
       "('14.12.2026',2,3,2,7,'90','62/2',12.34,1.5,0)",
       "SELECT PROVID, MSUM, MDATE FROM PROVOD WHERE PROVID=7", {"7|12.34|14.12.2026"}},
      {"UPDATE PROVOD SET  DEBIT='9''0', MSUM=1.1 WHERE PROVID=7", "SELECT PROVID, DEBIT, MSUM FROM PROVOD WHERE PROVID=7",
       {"7|9'0|1.10"}},
      {"UPDATE HOZOP h SET h.NUMINDATE=h.NUMINDATE+1 WHERE h.MDATE='14.12.2026' AND h.NUMINDATE>=2",
       "SELECT OPER_NUMB, NUMINDATE FROM HOZOP ORDER BY OPER_NUMB", {"1|1", "2|3", "3|1"}},
      {"UPDATE PROVOD h SET h.NUMINDATE=h.NUMINDATE+1 WHERE h.MDATE='14.12.2026' AND h.NUMINDATE>=2",
       "SELECT PROVID, NUMINDATE FROM PROVOD WHERE OPER_NUMB=2 ORDER BY PROVID", {"3|3", "4|3", "7|3"}},
      {"UPDATE HOZOP SET OPER_NUMB=77 WHERE (MDATE='14.12.2026') AND (NUMINDATE=3)", "SELECT MAX(OPER_NUMB) FROM HOZOP",
       {"77"}},
      {"UPDATE PROVOD SET PROVID=55 WHERE (OPER_NUMB=2) AND (NUMINHOZ=1)",
       "SELECT PROVID FROM PROVOD WHERE OPER_NUMB=2 ORDER BY NUMINHOZ", {"55", "4", "7"}},
      {"UPDATE PROVOD SET DEBIT=\"63\"||SUBSTRING(DEBIT FROM 3) WHERE DEBIT=\"62\" OR "
       "SUBSTRING(DEBIT FROM 1 FOR 3)=\"62/\"",
       "SELECT DEBIT FROM PROVOD ORDER BY PROVID", {"63", "63/1", "63", "51", "63", "9'0", "41"}},
      {"UPDATE PROVOD p SET p.\"MSUM\"=p.\"MVALUE\"*2.5 WHERE \"A\"||p.DEBIT=\"A41\" OR \"A\"||p.CREDIT=\"A41\"",
       "SELECT MSUM FROM PROVOD WHERE PROVID=55", {"10.00"}},
      {"UPDATE PROVOD p SET p.\"MVALUE\"=p.\"MSUM\"/2.5 WHERE \"A\"||p.DEBIT=\"A41\" OR \"A\"||p.CREDIT=\"A41\"",
       "SELECT MVALUE FROM PROVOD WHERE PROVID=55", {"4"}},
      {"UPDATE PROVOD p SET p.\"MVALUE\"=0 WHERE \"A\"||p.DEBIT=\"A41\" OR \"A\"||p.CREDIT=\"A41\"",
       "SELECT MVALUE FROM PROVOD WHERE PROVID=55", {"0"}},
      {"UPDATE PLSCET SET SCETID=99 WHERE MCOD='62'", "SELECT SCETID FROM PLSCET WHERE MCOD='62'", {"99"}},
      {"UPDATE PLOST SET OSID=99 WHERE MCOD='62'", "SELECT OSID FROM PLOST WHERE MCOD='62'", {"99"}},
      {"DELETE FROM PROVOD WHERE OPER_NUMB=1", "SELECT COUNT(*) FROM PROVOD", {"5"}},
      {"UPDATE EVENTNET SET USRESULT=0 WHERE USID=4", "SELECT USRESULT FROM EVENTNET WHERE USID=4", {"0"}},
      {"DELETE FROM EVENTNET WHERE (USRESULT=-1) OR (USRESULT=-2)", "SELECT USID FROM EVENTNET", {"1", "4"}},
      {"DELETE FROM EVENTNET WHERE USID < 2", "SELECT USID, USRESULT FROM EVENTNET", {"4|0"}},
      {"CREATE TABLE \"NEWT\" (ID AUTOINC, NAME CHARACTER(20), AMOUNT DECIMAL(20,2), QTY NUMERIC(16,3), D DATE, "
       "F BOOLEAN, S SMALLINT, I INT)",
       "SELECT COUNT(*) FROM NEWT", {"0"}},
      {"INSERT INTO NEWT (NAME,AMOUNT,D,F) VALUES ('x',1.25,'01.02.2026','T')", "SELECT * FROM NEWT",
       {"1|x|1.25||01.02.2026|T||"}},
      {"ALTER TABLE NEWT ADD MORE CHARACTER(5)", "SELECT MORE FROM NEWT", {""}},
      {"INSERT INTO \"NEWT\" SELECT * FROM \"NEWT0\"", "SELECT ID, NAME FROM NEWT", {"1|x"}},
      {"DROP TABLE \"NEWT0\"", "SELECT COUNT(*) FROM NEWT", {"1"}},
  };
  for (const Case& k : cases) {
    // Only the INSERT that reads NEWT0 needs this step. The DROP case names NEWT0 too, and without
    // the second test it would empty NEWT again and find no row where it expects 1.
    if (std::string(k.change).find("NEWT0") != std::string::npos && std::string(k.change).find("INSERT") == 0) {
      // The backup the structure upgrade makes first.
      ASSERT_EQ(DbeCopyTable(db, true, "NEWT", nullptr, "NEWT0"), kDbeOk);
      // Emptied after the copy is made, so the row found by the check can only have come back from
      // NEWT0.
      ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM NEWT", nullptr), kDbeOk);
    }
    // Fatal, because the following cases build on this change.
    ASSERT_EQ(DbeSqlExecDirect(db, k.change, nullptr), kDbeOk) << k.change;
    EXPECT_EQ(Query(k.check), k.rows) << k.change;
  }
  // Dropping a table must remove its file as well, not just make the name unknown to SQL.
  EXPECT_EQ(GetFileAttributesA(File("NEWT0.DB").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Covers statements that can't be carried out, broken texts, unknown and already existing names,
// and a duplicate key, each with its own result code. An unknown column counts as a syntax error,
// an unknown table does not.
TEST_F(SqlTest, RefusedTextsChangeNothing) {
  struct Case { const char* sql; DbeResult rc; };
  const Case cases[] = {
      {"GRANT ALL ON HOZOP TO PUBLIC", kDbeErrSqlCannot},
      {"SELECT FROM", kDbeErrSqlSyntax},
      {"SELECT * FROM NOSUCH", kDbeErrNoSuchTable},
      {"UPDATE PROVOD SET NOSUCH=1", kDbeErrSqlSyntax},
      {"INSERT INTO HOZOP (MDATE,NUMINDATE) VALUES ('14.12.2026',1)", kDbeErrKeyViol},
      {"SELECT * FROM PROVOD WHERE DEBIT='unterminated", kDbeErrSqlSyntax},
      {"CREATE TABLE HOZOP (A INT)", kDbeErrTableExists},
      {"CREATE TABLE T2 (A WHATEVER)", kDbeErrSqlSyntax},
  };
  for (const Case& k : cases) {
    // No cursor is asked for, even for the SELECTs: their errors must be reported all the same.
    EXPECT_EQ(DbeSqlExecDirect(db, k.sql, nullptr), k.rc) << k.sql;
  }
  // Still 3: the row with the key of 'Opening' was not added, and CREATE TABLE did not replace the
  // existing table with an empty one.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM HOZOP"), R{"3"});
}

TEST_F(SqlTest, LiveAndKeptAnswers) {
  // A live answer is the table itself: deleting through it deletes the row.
  DbeStatement* st = nullptr;
  ASSERT_EQ(DbeSqlAlloc(db, &st), kDbeOk);
  // Liveness is set before the text is prepared, here and again for the second answer below.
  ASSERT_EQ(DbeSqlSetProp(st, kStmtPropLiveness, 1), kDbeOk);
  ASSERT_EQ(DbeSqlPrepare(st, "SELECT * FROM PLOST WHERE OSID=3"), kDbeOk);
  DbeCursor* a = nullptr;
  ASSERT_EQ(DbeSqlExec(st, &a), kDbeOk);
  uint32_t n = 0;
  // n starts at 0, so a failed call shows up as a wrong count in the next line.
  DbeGetRecordCount(a, &n);
  EXPECT_EQ(n, 2u);
  Rec r(a);
  ASSERT_EQ(DbeGetNextRecord(a, false, r.data(), nullptr), kDbeOk);
  // Two steps forward put the cursor on the second row with OSID 3, which is MCOD '41'. The delete
  // takes the row the cursor stands on, and so '90' is the one left.
  ASSERT_EQ(DbeGetNextRecord(a, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(DbeDeleteRecord(a, nullptr), kDbeOk);
  DbeCloseCursor(a);
  EXPECT_EQ(Query("SELECT MCOD FROM PLOST WHERE OSID=3"), R{"90"});

  // A canned answer kept as a table and given a key.
  ASSERT_EQ(DbeSqlSetProp(st, kStmtPropLiveness, 2), kDbeOk);
  // GROUP BY gives each pair of DEBIT and CREDIT once, which is what lets the kept table take a
  // unique key on these two columns.
  ASSERT_EQ(DbeSqlPrepare(st, "SELECT DEBIT, CREDIT, SUM(MSUM) FROM PROVOD GROUP BY DEBIT, CREDIT"), kDbeOk);
  ASSERT_EQ(DbeSqlExec(st, &a), kDbeOk);
  DbeCursor* kept = nullptr;
  // A full path rather than a bare table name; the same text is used again to delete the table at
  // the end.
  std::string name = dir + "\\priv\\ANSWER1.DB";
  ASSERT_EQ(DbeSqlResultToTable(st, name.c_str(), &kept), kDbeOk);
  ASSERT_EQ(DbeAddIndex(kept, Index("KEPT.PX", {1, 2}, true)), kDbeOk);
  // The lookup below goes by the key's fields, so this index has to be the current one first.
  ASSERT_EQ(DbeSwitchToIndex(kept, "KEPT.PX", 0, false), kDbeOk);
  Rec key(kept);
  // Only the two key fields are filled. They are numbered by the answer's columns: 1 is DEBIT, 2
  // is CREDIT.
  key.Str(1, "62").Str(2, "51");
  Rec row(kept);
  ASSERT_EQ(DbeGetRecordForKey(kept, 0, 0, key.data(), row.data()), kDbeOk);
  // No PROVFLAGS filter and no join this time, so all three rows 62 to 51 count: 100.10 + 0.20 +
  // 1.00 = 101.30. The sum is a double, hence the comparison that allows for rounding in the last
  // bits.
  EXPECT_DOUBLE_EQ(row.GetFloat(3), 101.30);
  DbeCloseCursor(kept);
  // The cursor is closed and the statement freed before the table's file is deleted.
  DbeSqlFree(st);
  EXPECT_EQ(DbeDeleteTable(db, name.c_str(), nullptr), kDbeOk);
}

// Compares the SQL text made for SQLite without running it. The database is still needed, since
// the translation looks at the tables: '01.02.2026' becomes '2026-02-01' because MDATE is a date
// column.
TEST_F(SqlTest, DialectTranslation) {
  struct Case { const char* in; const char* out; };
  // In the UPDATE the column being set loses its alias, as SQLite takes no qualified name there,
  // while the value h.NUMINDATE+1 keeps it. A doubled quote inside a double-quoted text becomes a
  // single one: "a""b" turns into 'a"b'.
  const Case cases[] = {
      {"SELECT * FROM HOZOP h WHERE h.MUUID=\"{x}\" AND MDATE='01.02.2026'",
       "SELECT * FROM t?.data AS \"h\" WHERE h.MUUID='{x}' AND MDATE='2026-02-01'"},
      {"UPDATE HOZOP h SET h.NUMINDATE=h.NUMINDATE+1, h.\"MUUID\"=\"a\"\"b\"",
       "UPDATE t?.data AS \"h\" SET NUMINDATE=h.NUMINDATE+1, \"MUUID\"='a\"b'"},
      {"SELECT SUBSTRING(MCOD FROM 2 FOR 3) FROM PLSCET", "SELECT substr(MCOD , 2 , 3) FROM t?.data AS \"PLSCET\""},
      // Minus a negative number stays arithmetic, not a comment.
      {"SELECT 5--1 FROM PLSCET WHERE SCETID=4--1", "SELECT 5- -1 FROM t?.data AS \"PLSCET\" WHERE SCETID=4- -1"},
      // Quoted texts that read like signs stay texts.
      {"UPDATE PLSCET SET MNAME = ')' WHERE MCOD = '('",
       "UPDATE t?.data AS \"PLSCET\" SET MNAME = ')' WHERE MCOD = '('"},
  };
  for (const Case& k : cases) {
    std::string out;
    ASSERT_EQ(DbeSqlTranslate(db, k.in, &out), kDbeOk) << k.in;
    // The schema alias of an attached file varies.
    for (size_t p = out.find(" t"); p != std::string::npos; p = out.find(" t", p + 1))
      if (p + 2 < out.size() && isdigit((unsigned char)out[p + 2])) {
        // Only the digits right after " t" are replaced, so " t12.data" becomes " t?.data", and a
        // word that merely begins with t is left alone. The scan needs no bound of its own: a
        // string reads as a zero character at its end, which is no digit.
        size_t e = p + 2;
        while (isdigit((unsigned char)out[e])) e++;
        out.replace(p + 2, e - p - 2, "?");
      }
    EXPECT_EQ(out, k.out) << k.in;
  }
}

// A literal is converted only where its column's type asks for it, and a
// double-quoted word is a value wherever it is not a table or a qualified name.
TEST_F(SqlTest, LiteralsKeepTheirMeaning) {
  struct Case { const char* change; const char* check; R rows; };
  // These cases are a chain too: the row with SCETID 9 is inserted by the second and renamed by
  // the third, and the HOZOP row 10 is used after its insert. WORK_PLACE of operation 3 goes 7, 8,
  // 9, a new value each time, so a statement that matched no row can't pass on an earlier one's
  // result. In the NOT IN case the two listed dates cover operations 1, 2 and 10, which leaves 3.
  const Case cases[] = {
      // Account codes and names that look like dates stay texts.
      {"INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('10.01.1','01.02.03',8)",
       "SELECT MCOD, MNAME FROM PLSCET WHERE MCOD='10.01.1'", {"10.01.1|01.02.03"}},
      {"INSERT INTO PLSCET VALUES ('10.01.2', \"14.12.2026\", 9)", "SELECT MCOD, MNAME FROM PLSCET WHERE SCETID=9",
       {"10.01.2|14.12.2026"}},
      {"UPDATE PLSCET SET MCOD='11.02.3' WHERE \"A\"||MCOD=\"A10.01.2\"", "SELECT MCOD FROM PLSCET WHERE SCETID=9",
       {"11.02.3"}},
      // A double-quoted column name in a value's place is the text, not the column.
      {"UPDATE PLSCET SET MNAME = \"MCOD\" WHERE SCETID=2", "SELECT MNAME FROM PLSCET WHERE SCETID=2", {"MCOD"}},
      {"UPDATE PLSCET s SET s.\"MNAME\" = s.\"MCOD\" WHERE SCETID=3", "SELECT MNAME FROM PLSCET WHERE SCETID=3", {"62"}},
      // Where a literal meets a date column it is a date, on either side and in lists.
      {"INSERT INTO HOZOP VALUES ('01.01.2027', 1, 10, '02.02.2027', 0, '{Z}')",
       "SELECT MDATE, MCOMMENT FROM HOZOP WHERE OPER_NUMB=10", {"01.01.2027|02.02.2027"}},
      {"UPDATE HOZOP SET MDATE='03.01.2027', MCOMMENT='03.01.2027' WHERE OPER_NUMB=10",
       "SELECT OPER_NUMB, MCOMMENT FROM HOZOP WHERE '03.01.2027' = MDATE", {"10|03.01.2027"}},
      {"UPDATE HOZOP SET WORK_PLACE=7 WHERE MDATE IN ('20.11.2026', '01.01.2000')",
       "SELECT OPER_NUMB FROM HOZOP WHERE WORK_PLACE=7", {"3"}},
      {"UPDATE HOZOP SET WORK_PLACE=8 WHERE MDATE NOT IN ('14.12.2026', '03.01.2027')",
       "SELECT OPER_NUMB FROM HOZOP WHERE MDATE BETWEEN '01.11.2026' AND '30.11.2026'", {"3"}},
      {"UPDATE HOZOP SET WORK_PLACE=9 WHERE MDATE < CAST('01.12.2026' AS DATE)",
       "SELECT OPER_NUMB, WORK_PLACE FROM HOZOP h WHERE h.MDATE='20.11.2026'", {"3|9"}},
      // A quoted text that reads like a sign is still the text.
      {"UPDATE PLSCET SET MNAME = ')', MCOD = '(' WHERE SCETID=2", "SELECT MNAME, MCOD FROM PLSCET WHERE MNAME = ')'",
       {")|("}},
  };
  for (const Case& k : cases) {
    // Fatal for the same reason as in ChangesLeaveTheirRows: later cases use the rows this one
    // leaves.
    ASSERT_EQ(DbeSqlExecDirect(db, k.change, nullptr), kDbeOk) << k.change;
    EXPECT_EQ(Query(k.check), k.rows) << k.change;
  }
  // A literal in an answer's column is the text it is.
  EXPECT_EQ(Query("SELECT MCOD, '14.12.2026' FROM PLSCET WHERE SCETID=1"), R{"51|14.12.2026"});
}

TEST_F(SqlTest, WorkPastItsLimitsStopsAndLeavesTheTablesAsTheyWere) {
  // Cross joins of the chart: 7^8 rows to count, 7^6 rows to sort.
  const std::string from8 = " FROM PLSCET a, PLSCET b, PLSCET c, PLSCET d, PLSCET e, PLSCET f, PLSCET g, PLSCET h";
  // ORDER BY counts the answer's columns, last one first, so the whole answer has to be sorted
  // before its first row can be given. That is 117,649 rows with about 39 letters of names in
  // each, some 4.6 million bytes, far over the limit of 1 << 20.
  const std::string sorted6 =
      "SELECT a.MNAME, b.MNAME, c.MNAME, d.MNAME, e.MNAME, f.MNAME FROM PLSCET a, PLSCET b, PLSCET c, PLSCET d, "
      "PLSCET e, PLSCET f ORDER BY 6, 5, 4, 3, 2, 1";
  struct Case {
    // Zero in ms or bytes sets no limit of that kind, so a case tests one limit at a time.
    uint32_t ms;
    uint64_t bytes;
    std::string sql;
    // Without a cursor a SELECT must still keep to the limit, which the second case checks.
    bool answer;  // asked with a cursor
    DbeResult code;
  } cases[] = {
      {1, 0, "SELECT COUNT(*)" + from8, true, kDbeErrTimeLimit},
      {1, 0, "SELECT COUNT(*)" + from8, false, kDbeErrTimeLimit},
      {0, 1 << 20, sorted6, true, kDbeErrNoMemory},
      {1, 0, "DELETE FROM PLSCET WHERE SCETID IN (SELECT a.SCETID" + from8 + " WHERE h.SCETID > 0)", false,
       kDbeErrTimeLimit},
      {1, 0, "UPDATE PLSCET SET MNAME = 'x' WHERE (SELECT COUNT(*) FROM PLSCET a, PLSCET b, PLSCET c, PLSCET d, "
             "PLSCET e WHERE a.SCETID <> PLSCET.SCETID) > 0", false, kDbeErrTimeLimit},
  };
  for (const Case& c : cases) {
    // Limits belong to the database handle and stay until they are set again, so they are put on
    // for just the one statement.
    ASSERT_EQ(DbeSetWorkLimits(db, c.ms, c.bytes), kDbeOk);
    DbeCursor* answer = nullptr;
    EXPECT_EQ(DbeSqlExecDirect(db, c.sql.c_str(), c.answer ? &answer : nullptr), c.code) << c.sql;
    // A stopped statement must hand out no cursor, so there is nothing to close here.
    EXPECT_EQ(answer, nullptr) << c.sql;
    // Lifted before the checks, which would otherwise run under the same limit and could be
    // stopped themselves.
    ASSERT_EQ(DbeSetWorkLimits(db, 0, 0), kDbeOk);
    // One count covers both kinds of damage: a deleted row and a row already renamed to 'x' would
    // each bring it below 7. The UPDATE needs this most, because its subquery is counted anew for
    // the rows of PLSCET and the time may run out between two of them.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM PLSCET WHERE MNAME <> 'x'"), R{"7"}) << c.sql;
    // Another table must still be readable after the stop.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM HOZOP"), R{"3"}) << c.sql;
  }
  // Work within its limits runs as it would without them, writes included.
  ASSERT_EQ(DbeSetWorkLimits(db, 60000, uint64_t(64) << 20), kDbeOk);
  // 7 x 7 x 7 rows, well within a minute and 64 MB.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM PLSCET a, PLSCET b, PLSCET c"), R{"343"});
  EXPECT_EQ(DbeSqlExecDirect(db, "DELETE FROM PLSCET WHERE MCOD = '41'", nullptr), kDbeOk);
  ASSERT_EQ(DbeSetWorkLimits(db, 0, 0), kDbeOk);
  // Read with the limits off again: the delete done under them has lasted, 7 - 1 = 6.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM PLSCET"), R{"6"});
}
