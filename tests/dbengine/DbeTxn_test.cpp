// Transactions and batches: every commit answers its result to the batch's
// owner, a write locks only the file it writes, a commit over two tables is
// atomic through a crash, readers of other processes are never shut out by a
// batch, and others' changes are seen from a table's opening on.
#include <random>
#include <set>
#include <sstream>

#include "dbengine/DbeFixture.h"

using namespace dbetest;

namespace {

class TxnTest : public DbeTest {
 protected:
  void SetUp() override {
    DbeTest::SetUp();
    for (const char* name : {"A", "B"}) {
      DbeTableDesc d;
      d.name = name;
      d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 250)};
      d.indexes = {Index((std::string(name) + ".PX").c_str(), {1}, true)};
      ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
    }
    DbeCursor* c = Open("A", "A.PX");
    for (int id = 1; id <= 3; id++) ASSERT_EQ(Insert(c, id), kDbeOk);
    DbeCloseCursor(c);
    ASSERT_EQ(DbeOpenDatabase(false, &other), kDbeOk);
    ASSERT_EQ(DbeSetDirectory(other, dir.c_str()), kDbeOk);
  }
  void TearDown() override {
    helpers.KillAll();
    if (other) DbeCloseDatabase(other);
    DbeSetLockRetry(10000);
    DbeTest::TearDown();
  }
  DbeResult Insert(DbeCursor* c, int id, const char* text = "row") {
    Rec r(c);
    r.Int(1, id).Str(2, text);
    return DbeInsertRecord(c, false, r.data());
  }
  // The keys of a table as another session reads them, or the failure.
  std::string Keys(DbeDatabase* from, const char* table) {
    DbeOpenArgs a;
    std::string index = std::string(table) + ".PX";
    a.indexName = index.c_str();
    DbeCursor* c = nullptr;
    if (DbeResult r = DbeOpenTable(from, table, a, &c)) return "open failed: " + std::to_string(r);
    std::string keys;
    Rec rec(c);
    DbeResult r;
    while ((r = DbeGetNextRecord(c, false, rec.data(), nullptr)) == kDbeOk) keys += std::to_string(rec.GetInt(1)) + " ";
    DbeCloseCursor(c);
    return r == kDbeErrEof ? keys : "read failed: " + std::to_string(r);
  }
  std::string user(const char* name) const { return std::string(name) + std::to_string(GetCurrentProcessId()); }
  // The super-journals of sessions in the folder.
  int SuperJournals() const {
    int n = 0;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\~TRW*.SES-mj*").c_str(), &fd);
    for (bool more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &fd)) n++;
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    return n;
  }
  DbeDatabase* other = nullptr;
  Helpers helpers{dir};
};

// Each way a batch ends other than its lock's release, with the commit's
// write failing: the failure reaches the batch's owner and nothing of the
// batch is kept.
TEST_F(TxnTest, ABatchThatFailsToCommitTellsItsOwner) {
  struct Case {
    const char* name;
    bool exclusive;  // the batch is an exclusive cursor's, else a table write lock's
    bool releases;   // the end releases the table write lock
    // Ends the batch and answers what the owner is told.
    DbeResult (*end)(DbeDatabase* db, const std::string& dir, DbeCursor* c, DbeStatement* answer);
  };
  const Case cases[] = {
      {"release", false, true, [](DbeDatabase*, const std::string&, DbeCursor* c, DbeStatement*) { return DbeRelTableLock(c); }},
      {"idle", false, true, [](DbeDatabase*, const std::string&, DbeCursor* c, DbeStatement*) {
         DbeIdle();
         return DbeRelTableLock(c);
       }},
      {"close exclusive", true, false, [](DbeDatabase*, const std::string&, DbeCursor* c, DbeStatement*) { return DbeCloseCursor(c); }},
      {"sql", false, false, [](DbeDatabase* db, const std::string&, DbeCursor*, DbeStatement*) {
         return DbeSqlExecDirect(db, "SELECT * FROM B", nullptr);
       }},
      {"copy", false, false, [](DbeDatabase* db, const std::string&, DbeCursor*, DbeStatement*) { return DbeCopyTable(db, true, "B", nullptr, "B2"); }},
      {"pack", false, false, [](DbeDatabase* db, const std::string&, DbeCursor*, DbeStatement*) { return DbePackTable(db, "B", nullptr); }},
      {"keep answer", false, false, [](DbeDatabase*, const std::string& dir, DbeCursor*, DbeStatement* answer) {
         DbeCursor* kept = nullptr;
         DbeResult r = DbeSqlResultToTable(answer, (dir + "\\KEPT").c_str(), &kept);
         if (kept) DbeCloseCursor(kept);
         return r;
       }},
  };
  const std::string before = Keys(other, "A");
  for (const Case& k : cases) {
    DbeStatement* answer = nullptr;
    DbeCursor* result = nullptr;
    ASSERT_EQ(DbeSqlAlloc(db, &answer), kDbeOk);
    ASSERT_EQ(DbeSqlPrepare(answer, "SELECT * FROM B"), kDbeOk);
    ASSERT_EQ(DbeSqlExec(answer, &result), kDbeOk);
    DbeCursor* c = Open("A", "A.PX", k.exclusive);
    if (!k.exclusive) ASSERT_EQ(DbeAcqTableLock(c), kDbeOk) << k.name;
    for (int id = 100; id < 110; id++) ASSERT_EQ(Insert(c, id), kDbeOk) << k.name;
    // The commit's first write fails, once: whatever runs after it may write.
    DbeInjectFault(DbeFault::DiskFull, 0, false);
    EXPECT_EQ(k.end(db, dir, c, answer), kDbeErrDiskFull) << k.name;
    DbeClearFault();
    if (!k.exclusive) {
      // The lock's holder learns it too, where the batch ended without it.
      EXPECT_EQ(DbeRelTableLock(c), k.releases ? kDbeErrNotLocked : kDbeErrDiskFull) << k.name;
      EXPECT_EQ(DbeCloseCursor(c), kDbeOk) << k.name;
    }
    DbeSqlFree(answer);
    EXPECT_EQ(Keys(other, "A"), before) << k.name;
    EXPECT_EQ(Keys(db, "A"), before) << k.name;
  }
}

// Opening a table inside a batch attaches it to the open transaction: the
// batch stays whole, seen by no one until it commits, lost whole when that fails.
TEST_F(TxnTest, OpeningATableInsideABatchCommitsNothing) {
  const std::string before = Keys(other, "A");
  DbeCursor* a = Open("A", "A.PX");
  ASSERT_EQ(DbeAcqTableLock(a), kDbeOk);
  ASSERT_EQ(Insert(a, 100), kDbeOk);
  DbeCursor* b = Open("B", "B.PX");
  DbeCloseCursor(b);  // closing another table in the batch commits nothing either
  ASSERT_EQ(Insert(a, 101), kDbeOk);
  EXPECT_EQ(Keys(other, "A"), before);
  DbeInjectFault(DbeFault::DiskFull, 0, true);
  EXPECT_EQ(DbeRelTableLock(a), kDbeErrDiskFull);
  DbeClearFault();
  EXPECT_EQ(Keys(other, "A"), before);
  // The same batch again commits whole.
  ASSERT_EQ(DbeAcqTableLock(a), kDbeOk);
  ASSERT_EQ(Insert(a, 100), kDbeOk);
  b = Open("B", "B.PX");
  ASSERT_EQ(Insert(b, 7), kDbeOk);
  ASSERT_EQ(Insert(a, 101), kDbeOk);
  EXPECT_EQ(Keys(other, "A"), before);
  EXPECT_EQ(DbeRelTableLock(a), kDbeOk);
  EXPECT_EQ(Keys(other, "A"), before + "100 101 ");
  EXPECT_EQ(Keys(other, "B"), "7 ");
  DbeCloseCursor(b);
  DbeCloseCursor(a);
}

// Another process holds a batch on A with B open too: this one writes B at
// once, alone and in a batch of its own, and its commit does not wait.
TEST_F(TxnTest, WritersOfDifferentTablesDoNotWaitOnEachOther) {
  DbeSetLockRetry(1500);  // a wait would end in failure soon
  DbeCursor* b = Open("B", "B.PX");
  DbeCursor* a = Open("A", "A.PX");
  ASSERT_TRUE(helpers.StartReady("batch " + dir + " " + user("w") + " A 1 500 B", user("w")));
  EXPECT_EQ(Insert(b, 1), kDbeOk);
  ASSERT_EQ(DbeAcqTableLock(b), kDbeOk);
  EXPECT_EQ(Insert(b, 2), kDbeOk);
  EXPECT_EQ(DbeRelTableLock(b), kDbeOk);
  EXPECT_EQ(Keys(other, "B"), "1 2 ");
  // A stays the helper's: its table write lock is respected.
  EXPECT_EQ(Insert(a, 9), kDbeErrFileBusy);
  DbeCloseCursor(a);
  DbeCloseCursor(b);
}

// A batch another process's reader holds up is not rolled back at idle: it
// stays open and commits when the reader is gone.
TEST_F(TxnTest, IdleLeavesABusyBatchOpen) {
  DbeSetLockRetry(1500);
  ASSERT_TRUE(helpers.StartReady("readhold " + dir + " " + user("r") + " A B", user("r")));
  DbeCursor* a = Open("A", "A.PX");
  ASSERT_EQ(DbeAcqTableLock(a), kDbeOk);
  ASSERT_EQ(Insert(a, 100), kDbeOk);
  DbeIdle();
  helpers.KillAll();
  EXPECT_EQ(DbeRelTableLock(a), kDbeOk);
  EXPECT_EQ(Keys(other, "A"), "1 2 3 100 ");
  DbeCloseCursor(a);
}

// A batch larger than SQLite's page cache, open in another process, leaves
// the table readable here, with the committed rows only.
TEST_F(TxnTest, ALargeBatchDoesNotShutOutReaders) {
  DbeSetLockRetry(3000);
  ASSERT_TRUE(helpers.StartReady("batch " + dir + " " + user("big") + " A 12000 1000", user("big")));
  DbeCursor* a = Open("A", "A.PX");
  uint32_t count = 0;
  EXPECT_EQ(DbeGetExactRecordCount(a, &count), kDbeOk);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Keys(other, "A"), "1 2 3 ");
  DbeCloseCursor(a);
}

// One record in each of two tables, committed in one batch by another
// process that crashes at each write, sync and deletion of the commit in turn:
// the tables read after the crash hold both records or neither.
TEST_F(TxnTest, ACommitOverTwoTablesSurvivesACrash) {
  DWORD code = 99;
  int crashes = 0;
  for (int at = 0; code == 99 && at < 400; at++) {
    code = helpers.Run("pairs " + dir + " " + user("c") + " A B " + std::to_string(at));
    std::string a = Keys(other, "A"), b = Keys(other, "B");
    ASSERT_EQ(a, "1 2 3 " + b) << "crash at file operation " << at;
    // Back to the start for the next crash point.
    ASSERT_EQ(DbeSqlExecDirect(other, "DELETE FROM A WHERE ID < 1 OR ID > 3", nullptr), kDbeOk);
    ASSERT_EQ(DbeSqlExecDirect(other, "DELETE FROM B", nullptr), kDbeOk);
    crashes += code == 99;
  }
  EXPECT_EQ(code, 0u) << "the helper never got through";
  EXPECT_GT(crashes, 5);
  // The crashed sessions' files are removed by the next session, only its own and live ones stay.
  DbeDatabase* next = nullptr;
  ASSERT_EQ(DbeOpenDatabase(false, &next), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(next, dir.c_str()), kDbeOk);
  EXPECT_EQ(Keys(next, "A"), "1 2 3 ");
  EXPECT_EQ(Keys(next, "B"), "");
  int sessions = 0;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\~TRW*.SES").c_str(), &fd);
  for (bool more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &fd)) sessions++;
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  EXPECT_EQ(sessions, 3);  // db, other, next
  EXPECT_EQ(SuperJournals(), 0);
  DbeCloseDatabase(next);
}

// Another process writes rounds into two tables under one table's write
// lock, the other table first in every other round, and is killed at random
// moments: each round is in both tables whole or in neither. The
// super-journals the kills left do not pile up: they are gone once the tables
// are written again and the next session opens one.
TEST_F(TxnTest, ABatchOverTwoTablesIsWholeAfterAKillWhicheverTableComesFirst) {
  std::mt19937 random(20261215);
  size_t rounds = 0;
  auto keys = [&](const char* table) {
    std::set<int> out;
    std::istringstream in(Keys(other, table));
    for (int k; in >> k;) out.insert(k);
    return out;
  };
  for (int kill = 0; kill < 24; kill++) {
    HANDLE h = helpers.StartReady("rounds " + dir + " " + user("k") + " A B " + std::to_string(1000 + kill * 100000),
                                  user("k"));
    ASSERT_TRUE(h);
    Sleep(random() % 120);
    Helpers::Kill(h);
    DeleteFileA((dir + "\\ready_" + user("k")).c_str());
    std::set<int> a = keys("A"), b = keys("B"), whole;
    for (int k : a)
      if (k >= 1000) whole.insert({k * 10, k * 10 + 1, k * 10 + 2});
    ASSERT_EQ(b, whole) << "kill " << kill << ": rows of a round in one table without the other";
    rounds = a.size() - 3;
  }
  ASSERT_GT(rounds, 0u) << "the helper never got through a round";
  // Reads finish what recovery is left (SQLite deletes a super-journal once no
  // table's journal names it). A kill after the super-journal's name went
  // into a table's journal and before that journal was synced leaves the
  // journal unsynced, never played back: it names the super-journal until
  // the table's next write replaces it, and then the next session removes it.
  EXPECT_EQ(Keys(other, "A").substr(0, 6), "1 2 3 ");
  Keys(other, "B");
  ASSERT_EQ(DbeSqlExecDirect(other, "DELETE FROM A WHERE ID >= 1000", nullptr), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(other, "DELETE FROM B", nullptr), kDbeOk);
  DbeDatabase* next = nullptr;
  ASSERT_EQ(DbeOpenDatabase(false, &next), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(next, dir.c_str()), kDbeOk);
  EXPECT_EQ(Keys(next, "A"), "1 2 3 ");
  EXPECT_EQ(SuperJournals(), 0);
  DbeCloseDatabase(next);
}

// Copies taken while another process commits rounds over both tables hold
// each round in both copies or in neither.
TEST_F(TxnTest, ASnapshotOfTwoTablesHoldsEachRoundWhole) {
  HANDLE h = helpers.StartReady("rounds " + dir + " " + user("s") + " A B 1000", user("s"));
  ASSERT_TRUE(h);
  size_t seen = 0;
  for (int i = 0; i < 12; i++) {
    std::string copy = dir + "\\copy" + std::to_string(i);
    ASSERT_TRUE(CreateDirectoryA(copy.c_str(), nullptr));
    ASSERT_EQ(DbeSnapshotTables(db, {"A", "B"}, copy.c_str()), kDbeOk) << i;
    DbeDatabase* back = nullptr;
    ASSERT_EQ(DbeOpenDatabase(true, &back), kDbeOk);
    ASSERT_EQ(DbeSetDirectory(back, copy.c_str()), kDbeOk);
    std::set<int> a, b, whole;
    for (auto [table, keys] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
      std::istringstream in(Keys(back, table));
      for (int k; in >> k;) keys->insert(k);
    }
    DbeCloseDatabase(back);
    for (int k : a)
      if (k >= 1000) whole.insert({k * 10, k * 10 + 1, k * 10 + 2});
    ASSERT_EQ(b, whole) << "copy " << i << ": a round in one table without the other";
    seen = std::max(seen, a.size());
    Sleep(20);
  }
  EXPECT_GT(seen, 3u) << "no round was copied";
}

// Another process's change made after the table was opened and before the
// first check is seen by that check.
TEST_F(TxnTest, TheFirstCheckSeesAChangeSinceOpening) {
  DbeCursor* a = Open("A", "A.PX");
  int calls = 0;
  DbeRegisterTableChanged(a, [&](DbeCursor*) { calls++; });
  Rec r(a);
  ASSERT_EQ(DbeGetNextRecord(a, false, r.data(), nullptr), kDbeOk);  // reads ahead
  ASSERT_EQ(helpers.Run("insert " + dir + " " + user("i") + " A 1 50"), 0u);
  bool changed = false;
  EXPECT_EQ(DbeCheckRefresh(&changed), kDbeOk);
  EXPECT_TRUE(changed);
  EXPECT_EQ(calls, 1);
  std::vector<std::string> keys;
  while (DbeGetNextRecord(a, false, r.data(), nullptr) == kDbeOk) keys.push_back(std::to_string(r.GetInt(1)));
  EXPECT_EQ(keys, (std::vector<std::string>{"2", "3", "50"}));
  DbeCheckRefresh(&changed);
  EXPECT_FALSE(changed);
  DbeCloseCursor(a);
}

// The caller's transaction: SQL texts, cursor writes and table lock releases
// inside it commit nothing; its end keeps all of them or none, and another
// session sees nothing of it before the commit.
void WriteInCallerTransaction(DbeDatabase* db, DbeCursor* b, DbeResult (*insert)(DbeCursor*, int)) {
  ASSERT_EQ(DbeSqlExecDirect(db, "INSERT INTO A (ID, NAME) VALUES (10, 'ten')", nullptr), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM A WHERE ID=1", nullptr), kDbeOk);
  ASSERT_EQ(DbeAcqTableLock(b), kDbeOk);
  ASSERT_EQ(insert(b, 20), kDbeOk);
  ASSERT_EQ(DbeRelTableLock(b), kDbeOk);
  // A failing statement is undone alone.
  EXPECT_EQ(DbeSqlExecDirect(db, "INSERT INTO A (ID, NAME) VALUES (2, 'again')", nullptr), kDbeErrKeyViol);
  DbeIdle();
}

TEST_F(TxnTest, ACallerTransactionRolledBackLeavesEveryTableAsItWas) {
  DbeCursor* a = Open("A", "A.PX");
  DbeCursor* b = Open("B", "B.PX");
  auto insert = [](DbeCursor* c, int id) {
    Rec r(c);
    r.Int(1, id).Str(2, "row");
    return DbeInsertRecord(c, false, r.data());
  };
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  EXPECT_EQ(DbeBeginTransaction(db), kDbeErrInvalidParam) << "no nesting";
  WriteInCallerTransaction(db, b, insert);
  EXPECT_EQ(Keys(db, "A"), "2 3 10 ");
  EXPECT_EQ(Keys(db, "B"), "20 ");
  EXPECT_EQ(Keys(other, "A"), "1 2 3 ") << "nothing is seen before the commit";
  EXPECT_EQ(Keys(other, "B"), "");
  EXPECT_EQ(Rows(a, {1}), (std::vector<std::string>{"2", "3", "10"}));
  ASSERT_EQ(DbeEndTransaction(db, false), kDbeOk);
  EXPECT_EQ(Rows(a, {1}), (std::vector<std::string>{"1", "2", "3"})) << "an open cursor reads the rows again";
  EXPECT_EQ(Keys(db, "B"), "");
  EXPECT_EQ(Keys(other, "A"), "1 2 3 ");
  EXPECT_EQ(DbeEndTransaction(db, false), kDbeErrInvalidParam);
  DbeCloseCursor(a);
  DbeCloseCursor(b);
}

TEST_F(TxnTest, ACallerTransactionCommitsAllOrNothing) {
  DbeCursor* b = Open("B", "B.PX");
  auto insert = [](DbeCursor* c, int id) {
    Rec r(c);
    r.Int(1, id).Str(2, "row");
    return DbeInsertRecord(c, false, r.data());
  };
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  WriteInCallerTransaction(db, b, insert);
  ASSERT_EQ(DbeEndTransaction(db, true), kDbeOk);
  EXPECT_EQ(Keys(other, "A"), "2 3 10 ");
  EXPECT_EQ(Keys(other, "B"), "20 ");

  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM A", nullptr), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM B", nullptr), kDbeOk);
  DbeInjectFault(DbeFault::WriteError, 0, true);
  EXPECT_NE(DbeEndTransaction(db, true), kDbeOk);
  DbeClearFault();
  EXPECT_EQ(Keys(db, "A"), "2 3 10 ");
  EXPECT_EQ(Keys(other, "B"), "20 ");
  // The session writes on as before.
  EXPECT_EQ(DbeSqlExecDirect(db, "DELETE FROM B", nullptr), kDbeOk);
  EXPECT_EQ(Keys(other, "B"), "");
  DbeCloseCursor(b);
}

// Answers and temporary tables released inside a transaction stay with it
// until it ends: far more of them than a connection can hold files for are
// asked in one transaction, each sees its writes, and none is left behind.
TEST_F(TxnTest, ATransactionAsksAnyNumberOfQuestions) {
  DbeCursor* a = Open("A", "A.PX");
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  auto answer = [&](const std::string& sql) {
    DbeCursor* c = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(DbeSqlExecDirect(db, sql.c_str(), &c), kDbeOk) << sql;
    if (c) rows = Rows(c, {1});
    if (c) DbeCloseCursor(c);
    return rows;
  };
  for (int i = 0; i < 300; i++) {
    ASSERT_EQ(Insert(a, 10 + i), kDbeOk);
    SCOPED_TRACE(i);
    // Answers of other shapes and temporary tables take turns with them.
    ASSERT_EQ(answer("SELECT MAX(ID) FROM A"), std::vector<std::string>{std::to_string(10 + i)});
    if (i % 3 == 0)
      ASSERT_EQ(answer("SELECT NAME, ID FROM A WHERE ID = " + std::to_string(10 + i)), std::vector<std::string>{"row"});
    if (i % 7 == 0) {
      DbeTableDesc d;
      d.name = "SCRATCH";
      d.fields = {Fld("N", kFldInt32)};
      DbeCursor* t = nullptr;
      ASSERT_EQ(DbeCreateTempTable(db, d, &t), kDbeOk);
      Rec r(t);
      r.Int(1, i);
      ASSERT_EQ(DbeInsertRecord(t, false, r.data()), kDbeOk);
      ASSERT_EQ(Rows(t, {1}), std::vector<std::string>{std::to_string(i)});
      DbeCloseCursor(t);
    }
  }
  ASSERT_EQ(DbeEndTransaction(db, true), kDbeOk);
  EXPECT_EQ(Keys(other, "A").substr(0, 12), "1 2 3 10 11 ");
  EXPECT_EQ(answer("SELECT COUNT(*) FROM A"), std::vector<std::string>{"303"});
  DbeCloseCursor(a);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\priv\\*.DB").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "left behind: " << fd.cFileName;
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// A bulk insert is the load's: only for a table this session holds
// write-locked inside its own transaction; its rows share the transaction's
// fate, a refused row leaves the others, and open cursors read them.
TEST_F(TxnTest, ABulkInsertBelongsToTheCallersTransaction) {
  DbeCursor* a = Open("A", "A.PX");
  DbeBulk* bulk = nullptr;
  EXPECT_EQ(DbeBeginBulk(a, &bulk), kDbeErrInvalidParam) << "no lock, no transaction";
  ASSERT_EQ(DbeAcqTableLock(a), kDbeOk);
  EXPECT_EQ(DbeBeginBulk(a, &bulk), kDbeErrInvalidParam) << "no transaction";
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  ASSERT_EQ(DbeBeginBulk(a, &bulk), kDbeOk);
  EXPECT_EQ(Rows(a, {1}), (std::vector<std::string>{"1", "2", "3"}));
  auto add = [&](int id) {
    Rec r(a);
    r.Int(1, id).Str(2, "bulk");
    int64_t rowid = 0;
    DbeResult rc = DbeBulkInsert(bulk, r.data(), &rowid);
    EXPECT_EQ(rowid != 0, rc == kDbeOk) << id;
    return rc;
  };
  EXPECT_EQ(add(5), kDbeOk);
  EXPECT_EQ(add(2), kDbeErrKeyViol) << "a duplicate key is refused alone";
  EXPECT_EQ(add(4), kDbeOk);
  EXPECT_EQ(Rows(a, {1}), (std::vector<std::string>{"1", "2", "3", "4", "5"})) << "read again, not from before";
  EXPECT_EQ(Keys(other, "A"), "1 2 3 ") << "nothing is seen before the commit";
  ASSERT_EQ(DbeEndBulk(bulk), kDbeOk);
  ASSERT_EQ(DbeEndTransaction(db, false), kDbeOk);
  EXPECT_EQ(Rows(a, {1}), (std::vector<std::string>{"1", "2", "3"}));

  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  ASSERT_EQ(DbeBeginBulk(a, &bulk), kDbeOk);
  EXPECT_EQ(add(7), kDbeOk);
  ASSERT_EQ(DbeEndBulk(bulk), kDbeOk);
  ASSERT_EQ(DbeEndTransaction(db, true), kDbeOk);
  ASSERT_EQ(DbeRelTableLock(a), kDbeOk);
  EXPECT_EQ(Keys(other, "A"), "1 2 3 7 ");
  DbeCloseCursor(a);
}

// The largest key a load continues after: an empty table answers 0, and the
// rows of the session's open transaction count.
TEST_F(TxnTest, TheLargestKeyCountsTheOpenTransaction) {
  DbeCursor* b = Open("B", "B.PX");
  int64_t largest = -1;
  ASSERT_EQ(DbeGetMaxFieldValue(b, 1, &largest), kDbeOk);
  EXPECT_EQ(largest, 0);
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  ASSERT_EQ(Insert(b, 40), kDbeOk);
  ASSERT_EQ(Insert(b, 7), kDbeOk);
  ASSERT_EQ(DbeGetMaxFieldValue(b, 1, &largest), kDbeOk);
  EXPECT_EQ(largest, 40);
  ASSERT_EQ(DbeEndTransaction(db, false), kDbeOk);
  ASSERT_EQ(DbeGetMaxFieldValue(b, 1, &largest), kDbeOk);
  EXPECT_EQ(largest, 0);
  EXPECT_EQ(DbeGetMaxFieldValue(b, 3, &largest), kDbeErrInvalidParam);
  DbeCloseCursor(b);
}

// The mode switch of a table: its cursor writes, or no more, without reopening.
TEST_F(TxnTest, ACursorBecomesReadOnlyAndWritableInPlace) {
  DbeCursor* a = Open("A", "A.PX");
  ASSERT_EQ(DbeSetCursorReadOnly(a, true), kDbeOk);
  EXPECT_EQ(Insert(a, 8), kDbeErrReadOnlyDb);
  ASSERT_EQ(DbeSetCursorReadOnly(a, false), kDbeOk);
  EXPECT_EQ(Insert(a, 8), kDbeOk);
  EXPECT_EQ(Keys(other, "A"), "1 2 3 8 ");
  DbeCloseCursor(a);
}

}  // namespace
