// The caller's transaction: SQL texts, cursor writes and table lock releases
// inside it commit nothing; its end keeps all of them or none, and other
// sessions see nothing of it before the commit.
#include "dbengine/DbeFixture.h"

using namespace dbetest;

namespace {

class CallerTxnTest : public DbeTest {
 protected:
  void SetUp() override {
    DbeTest::SetUp();
    for (const char* name : {"A", "B"}) {
      DbeTableDesc d;
      d.name = name;
      d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 20)};
      d.indexes = {Index((std::string(name) + ".PX").c_str(), {1}, true)};
      ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
    }
    ASSERT_EQ(DbeSqlExecDirect(db, "INSERT INTO A (ID, NAME) VALUES (1, 'one')", nullptr), kDbeOk);
    ASSERT_EQ(DbeSqlExecDirect(db, "INSERT INTO A (ID, NAME) VALUES (2, 'two')", nullptr), kDbeOk);
    ASSERT_EQ(DbeOpenDatabase(false, &other), kDbeOk);
    ASSERT_EQ(DbeSetDirectory(other, dir.c_str()), kDbeOk);
    a = Open("A", "A.PX");
    b = Open("B", "B.PX");
  }
  void TearDown() override {
    DbeCloseCursor(a);
    DbeCloseCursor(b);
    if (other) DbeCloseDatabase(other);
    DbeTest::TearDown();
  }
  // The keys of a table as a session reads them.
  std::string Keys(DbeDatabase* from, const char* table) {
    DbeOpenArgs args;
    std::string index = std::string(table) + ".PX";
    args.indexName = index.c_str();
    DbeCursor* c = nullptr;
    if (DbeResult r = DbeOpenTable(from, table, args, &c)) return "open failed " + std::to_string(r);
    std::string keys;
    Rec rec(c);
    while (DbeGetNextRecord(c, false, rec.data(), nullptr) == kDbeOk) keys += std::to_string(rec.GetInt(1)) + " ";
    DbeCloseCursor(c);
    return keys;
  }
  // Writes of every kind: SQL into A, a cursor insert into B under B's write lock.
  void WriteBoth() {
    ASSERT_EQ(DbeSqlExecDirect(db, "INSERT INTO A (ID, NAME) VALUES (10, 'ten')", nullptr), kDbeOk);
    ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM A WHERE ID=1", nullptr), kDbeOk);
    ASSERT_EQ(DbeAcqTableLock(b), kDbeOk);
    Rec r(b);
    r.Int(1, 20).Str(2, "twenty");
    ASSERT_EQ(DbeInsertRecord(b, false, r.data()), kDbeOk);
    ASSERT_EQ(DbeRelTableLock(b), kDbeOk);
    // A failing statement is undone alone.
    EXPECT_EQ(DbeSqlExecDirect(db, "INSERT INTO A (ID, NAME) VALUES (2, 'again')", nullptr), kDbeErrKeyViol);
    DbeIdle();
  }
  DbeDatabase* other = nullptr;
  DbeCursor* a = nullptr;
  DbeCursor* b = nullptr;
};

TEST_F(CallerTxnTest, RolledBackWritesLeaveEveryTableAsItWas) {
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  EXPECT_EQ(DbeBeginTransaction(db), kDbeErrInvalidParam) << "no nesting";
  WriteBoth();
  EXPECT_EQ(Keys(db, "A"), "2 10 ");
  EXPECT_EQ(Keys(db, "B"), "20 ");
  EXPECT_EQ(Keys(other, "A"), "1 2 ") << "nothing is seen before the commit";
  EXPECT_EQ(Keys(other, "B"), "");
  EXPECT_EQ(Rows(a, {1}), (std::vector<std::string>{"2", "10"}));
  ASSERT_EQ(DbeEndTransaction(db, false), kDbeOk);
  EXPECT_EQ(Rows(a, {1}), (std::vector<std::string>{"1", "2"})) << "an open cursor reads the rows again";
  EXPECT_EQ(Keys(db, "B"), "");
  EXPECT_EQ(Keys(other, "A"), "1 2 ");
  EXPECT_EQ(DbeEndTransaction(db, false), kDbeErrInvalidParam);
}

TEST_F(CallerTxnTest, ACommitKeepsAllOrNothing) {
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  WriteBoth();
  ASSERT_EQ(DbeEndTransaction(db, true), kDbeOk);
  EXPECT_EQ(Keys(other, "A"), "2 10 ");
  EXPECT_EQ(Keys(other, "B"), "20 ");

  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM A", nullptr), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM B", nullptr), kDbeOk);
  DbeInjectFault(DbeFault::WriteError, 0, true);
  EXPECT_NE(DbeEndTransaction(db, true), kDbeOk);
  DbeClearFault();
  EXPECT_EQ(Keys(db, "A"), "2 10 ");
  EXPECT_EQ(Keys(other, "B"), "20 ");
  // The session writes on as before.
  EXPECT_EQ(DbeSqlExecDirect(db, "DELETE FROM B", nullptr), kDbeOk);
  EXPECT_EQ(Keys(other, "B"), "");
}

}  // namespace
