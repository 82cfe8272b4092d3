// Live SQL answers of chosen columns: read straight from the table, yet the
// same fields and records a copy of the answer has, kept as that copy would
// be, and never written through.
#include "dbengine/DbeFixture.h"

using namespace dbetest;

namespace {

// Compares two ways of answering the same SELECT over a five-record table T. SetUp builds T afresh
// for each test, and Query runs a statement at a chosen liveness and hands back its cursor. The
// first test runs each query both ways and compares field layout, record bytes, indexes and
// counts. The second tries to write through a live answer, saves live answers to tables of their
// own, then reads T again.
class DbeAnswerTest : public DbeTest {
 protected:
  void SetUp() override {
    DbeTest::SetUp();
    DbeTableDesc d;
    d.name = "T";
    d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 10), Fld("SUM", kFldFloat), Fld("DAY", kFldDate)};
    d.indexes = {Index("T.PX", {1}, true, true)};
    ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
    DbeCursor* c = Open("T");
    ASSERT_NE(c, nullptr);
    for (int i = 1; i <= 5; i++) {
      Rec r(c);
      r.Int(1, i).Float(3, i * 1.5);
      // Record 3 has no NAME and records 2 and 4 have no DAY, so the comparisons also cover blank
      // fields.
      if (i != 3) r.Str(2, ("N" + std::to_string(i)).c_str());
      if (i % 2) r.Date(4, i, 1, 2024);
      ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
    }
    DbeCloseCursor(c);
  }
  // Liveness has to be set before the statement runs. The statement is freed before the cursor is
  // returned, so callers use an answer that has outlived it, and they own the cursor and must
  // close it.
  DbeCursor* Query(const char* sql, uint32_t liveness) {
    DbeStatement* st = nullptr;
    DbeCursor* c = nullptr;
    EXPECT_EQ(DbeSqlAlloc(db, &st), kDbeOk);
    EXPECT_EQ(DbeSqlPrepare(st, sql), kDbeOk);
    EXPECT_EQ(DbeSqlSetProp(st, kStmtPropLiveness, liveness), kDbeOk);
    EXPECT_EQ(DbeSqlExec(st, &c), kDbeOk) << sql;
    DbeSqlFree(st);
    return c;
  }
  // Every record as its buffer's bytes.
  std::vector<std::string> Buffers(DbeCursor* c) {
    DbeCursorProps p;
    DbeGetCursorProps(c, &p);
    std::vector<std::string> out;
    std::string buf(p.recordSize, '\0');
    // Rewinding makes the list independent of where the cursor stood. Any code but kDbeOk ends it,
    // so a failed read shows up as a shorter list.
    DbeSetToBegin(c);
    while (DbeGetNextRecord(c, false, (uint8_t*)buf.data(), nullptr) == kDbeOk) out.push_back(buf);
    return out;
  }
};

TEST_F(DbeAnswerTest, ChosenColumnsReadLiveAsTheirCopyReads) {
  // These cover reordered columns, a table alias with a blank in the filtered column, and one
  // column chosen twice, which must give two fields.
  const char* queries[] = {
      "SELECT NAME, ID FROM T WHERE ID > 1",
      "SELECT t.SUM, DAY FROM T t WHERE NAME <> 'N2'",
      "SELECT ID, ID FROM T",
  };
  for (const char* sql : queries) {
    SCOPED_TRACE(sql);
    DbeCursor* live = Query(sql, 1);
    DbeCursor* copy = Query(sql, 2);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(copy, nullptr);
    std::vector<DbeFieldDesc> a, b;
    DbeGetFieldDescs(live, &a);
    DbeGetFieldDescs(copy, &b);
    // The loop below indexes both lists by the first one's size, so a mismatch has to stop the
    // test here.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
      EXPECT_STREQ(a[i].name, b[i].name);
      // Offsets are compared too: a live record must be packed as the answer's fields, not as the
      // table's.
      EXPECT_EQ(std::make_tuple(a[i].type, a[i].units1, a[i].units2, a[i].offset, a[i].length),
                std::make_tuple(b[i].type, b[i].units1, b[i].units2, b[i].offset, b[i].length));
    }
    DbeCursorProps pl, pc;
    DbeGetCursorProps(live, &pl);
    DbeGetCursorProps(copy, &pc);
    EXPECT_EQ(pl.recordSize, pc.recordSize);
    EXPECT_TRUE(pl.temporary);
    EXPECT_EQ(_stricmp(pl.tableName, File("T.DB").c_str()), 0) << pl.tableName;  // read live from the table
    EXPECT_EQ(Buffers(live), Buffers(copy));
    // Like its copy it has no indexes: the table's keys are laid out for the table's fields.
    EXPECT_EQ(pl.indexCount, pc.indexCount);
    std::vector<DbeIndexDesc> indexes;
    EXPECT_EQ(DbeGetIndexDescs(live, &indexes), kDbeOk);
    EXPECT_TRUE(indexes.empty());
    // T.PX does exist on the table, yet the answer must not find it.
    EXPECT_EQ(DbeSwitchToIndex(live, "T.PX", 0, false), kDbeErrNoSuchIndex);
    uint32_t nl = 0, nc = 0;
    DbeGetExactRecordCount(live, &nl);
    DbeGetExactRecordCount(copy, &nc);
    EXPECT_EQ(nl, nc);
    DbeCloseCursor(live);
    DbeCloseCursor(copy);
  }
}

TEST_F(DbeAnswerTest, ALiveAnswerIsKeptAsItsCopyAndNeverWrittenThrough) {
  DbeCursor* live = Query("SELECT NAME, SUM FROM T WHERE ID >= 4", 1);
  ASSERT_NE(live, nullptr);
  std::vector<uint8_t> buf(2048);
  // The cursor now stands on a record, so the refusals below are not for want of a current one.
  ASSERT_EQ(DbeGetNextRecord(live, false, buf.data(), nullptr), kDbeOk);
  EXPECT_EQ(DbeModifyRecord(live, buf.data(), false), kDbeErrReadOnlyDb);
  EXPECT_EQ(DbeInsertRecord(live, false, buf.data()), kDbeErrReadOnlyDb);
  EXPECT_EQ(DbeDeleteRecord(live, nullptr), kDbeErrReadOnlyDb);
  // One record has already been read, yet both 4 and 5 must be saved: 4 * 1.5 = 6 and 5 * 1.5 =
  // 7.5.
  ASSERT_EQ(DbeSaveAnswer(live, File("KEPT.DB").c_str(), "PARADOX"), kDbeOk);
  DbeCloseCursor(live);
  DbeCursor* kept = Open(File("KEPT.DB").c_str());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(Rows(kept, {1, 2}), (std::vector<std::string>{"N4|6", "N5|7.5"}));
  std::vector<DbeFieldDesc> f;
  DbeGetFieldDescs(kept, &f);
  EXPECT_EQ(f.size(), 2u);
  DbeCloseCursor(kept);
  // Kept through its statement likewise.
  DbeStatement* st = nullptr;
  DbeCursor* answer = nullptr;
  ASSERT_EQ(DbeSqlAlloc(db, &st), kDbeOk);
  ASSERT_EQ(DbeSqlPrepare(st, "SELECT ID FROM T WHERE ID < 3"), kDbeOk);
  ASSERT_EQ(DbeSqlSetProp(st, kStmtPropLiveness, 1), kDbeOk);
  ASSERT_EQ(DbeSqlExec(st, &answer), kDbeOk);
  DbeCursor* result = nullptr;
  // This call takes the statement rather than its cursor, so the statement must stay allocated
  // until here, which is why Query is not used.
  ASSERT_EQ(DbeSqlResultToTable(st, File("RESULT.DB").c_str(), &result), kDbeOk);
  EXPECT_EQ(Rows(result, {1}), (std::vector<std::string>{"1", "2"}));
  DbeSqlFree(st);
  DbeCloseCursor(result);
  // The table is as it was.
  DbeCursor* t = Open("T");
  EXPECT_EQ(Rows(t, {1, 2}), (std::vector<std::string>{"1|N1", "2|N2", "3|", "4|N4", "5|N5"}));
  DbeCloseCursor(t);
}

}  // namespace
