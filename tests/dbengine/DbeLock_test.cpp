// Several processes on one folder: lock conflicts name the holder, locks
// vanish with their process, concurrent inserts lose and duplicate nothing.
#include "dbengine/DbeFixture.h"
#include "dbengine/DbeInternal.h"

using namespace dbetest;

namespace {

class LockTest : public DbeTest {
 protected:
  void SetUp() override {
    DbeTest::SetUp();
    DbeTableDesc d;
    d.name = "T";
    d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 30)};
    d.indexes = {Index("T.PX", {1}, true)};
    ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
    c = Open("T", "T.PX");
    for (int id = 1; id <= 3; id++) {
      Rec r(c);
      r.Int(1, id).Str(2, "row");
      ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
    }
  }
  void TearDown() override {
    helpers.KillAll();
    if (c) DbeCloseCursor(c);
    DbeTest::TearDown();
  }
  std::string In(const std::string& folder) const { return " \"" + folder + "\" "; }
  DbeResult LockRecord(int id) {
    Rec key(c);
    key.Int(1, id);
    if (DbeResult r = DbeSetToKey(c, DbeSearch::Eq, 0, 0, key.data())) return r;
    return DbeGetNextRecord(c, true, key.data(), nullptr);
  }
  std::string Holder() {
    std::string user;
    DbeGetErrorContext(kCtxUser, &user);
    return user;
  }
  DbeCursor* c = nullptr;
  Helpers helpers{dir};
};

}  // namespace

TEST_F(LockTest, RecordLockNamesItsHolderAndEndsWithItsProcess) {
  HANDLE alice = helpers.StartReady("lock \"" + dir + "\" alice T 2", "alice");
  EXPECT_EQ(LockRecord(2), kDbeErrLocked);
  EXPECT_EQ(Holder(), "alice");
  Rec r(c);
  ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);  // reading is free
  r.Str(2, "changed");
  EXPECT_EQ(DbeModifyRecord(c, r.data(), false), kDbeErrLocked);
  EXPECT_EQ(DbeDeleteRecord(c, nullptr), kDbeErrLocked);
  EXPECT_EQ(LockRecord(3), kDbeOk);
  EXPECT_EQ(LockRecord(3), kDbeErrAlreadyLocked);
  EXPECT_EQ(DbeRelRecordLock(c, false), kDbeOk);
  EXPECT_EQ(DbeRelRecordLock(c, false), kDbeErrNotLocked);

  Helpers::Kill(alice);  // crashed or not, its locks go with it
  EXPECT_EQ(LockRecord(2), kDbeOk);
  ASSERT_EQ(DbeGetRecord(c, true, r.data(), nullptr), kDbeErrAlreadyLocked);
  r.Str(2, "changed");
  EXPECT_EQ(DbeModifyRecord(c, r.data(), true), kDbeOk);
  EXPECT_EQ(DbeRelRecordLock(c, false), kDbeErrNotLocked);  // the modify released it
}

TEST_F(LockTest, TableWriteLockKeepsOthersOut) {
  HANDLE bob = helpers.StartReady("tablelock \"" + dir + "\" bob T", "bob");
  Rec r(c);
  r.Int(1, 10).Str(2, "new");
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeErrFileBusy);
  EXPECT_EQ(Holder(), "bob");
  EXPECT_EQ(DbeSqlExecDirect(db, "UPDATE T SET NAME='x'", nullptr), kDbeErrFileBusy);
  EXPECT_EQ(DbeAcqTableLock(c), kDbeErrFileBusy);
  EXPECT_EQ(Holder(), "bob");
  uint32_t n = 0;
  EXPECT_EQ(DbeGetRecordCount(c, &n), kDbeOk);  // reading is free
  EXPECT_EQ(n, 3u);
  bool shared = false;
  DbeIsTableShared(c, &shared);
  EXPECT_TRUE(shared);

  Helpers::Kill(bob);
  EXPECT_EQ(DbeAcqTableLock(c), kDbeOk);
  EXPECT_EQ(DbeAcqTableLock(c), kDbeErrAlreadyLocked);
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  EXPECT_EQ(DbeRelTableLock(c), kDbeOk);
  EXPECT_EQ(DbeRelTableLock(c), kDbeErrNotLocked);
  DbeIsTableShared(c, &shared);
  EXPECT_FALSE(shared);
}

// A transaction that holds the file's write lock of SQLite keeps every other
// writer out until it ends, so it looks at the table write lock once; the
// next transaction looks again.
TEST_F(LockTest, ATableWriteLockTakenInsideATransactionStopsTheNextOne) {
  auto insert = [&](int id) {
    Rec r(c);
    r.Int(1, id).Str(2, "new");
    return DbeInsertRecord(c, false, r.data());
  };
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  ASSERT_EQ(insert(10), kDbeOk);
  HANDLE bob = helpers.StartReady("tablelock \"" + dir + "\" bob T", "bob");
  ASSERT_TRUE(bob);
  EXPECT_EQ(insert(11), kDbeOk);
  ASSERT_EQ(DbeEndTransaction(db, true), kDbeOk);

  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  EXPECT_EQ(insert(12), kDbeErrFileBusy);
  EXPECT_EQ(Holder(), "bob");
  EXPECT_EQ(DbeEndTransaction(db, true), kDbeOk);
  EXPECT_EQ(insert(13), kDbeErrFileBusy);
  uint32_t n = 0;
  EXPECT_EQ(DbeGetRecordCount(c, &n), kDbeOk);
  EXPECT_EQ(n, 5u);
  Helpers::Kill(bob);
}

TEST_F(LockTest, FourProcessesInsertingLoseNothing) {
  const int kEach = 1000;
  std::vector<HANDLE> workers;
  for (int p = 0; p < 4; p++)
    workers.push_back(helpers.Start("insert \"" + dir + "\" w" + std::to_string(p) + " T " + std::to_string(kEach) + " " +
                            std::to_string((p + 1) * 10000)));
  for (HANDLE h : workers) {
    WaitForSingleObject(h, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(h, &code);
    EXPECT_EQ(code, 0u);
  }
  DbeCursor* a = nullptr;
  ASSERT_EQ(DbeSqlExecDirect(db, "SELECT COUNT(*), COUNT(DISTINCT ID), MIN(ID), MAX(ID) FROM T WHERE ID >= 10000", &a),
            kDbeOk);
  EXPECT_EQ(Rows(a, {1, 2, 3, 4}), (std::vector<std::string>{"4000|4000|10000|40999"}));
  DbeCloseCursor(a);
  for (int p = 0; p < 4; p++) {
    std::string sql = "SELECT COUNT(*) FROM T WHERE NAME LIKE 'w" + std::to_string(p) + " %'";
    ASSERT_EQ(DbeSqlExecDirect(db, sql.c_str(), &a), kDbeOk);
    EXPECT_EQ(Rows(a, {1}), (std::vector<std::string>{std::to_string(kEach)})) << p;
    DbeCloseCursor(a);
  }
}

TEST_F(LockTest, PersistentExclusiveLockAndOpenCursorsExcludeEachOther) {
  // Our own open cursor does not stand in our way; another session's does.
  ASSERT_EQ(DbeAcqPersistTableLock(db, "T"), kDbeOk);
  EXPECT_EQ(DbeAcqPersistTableLock(db, "T"), kDbeErrAlreadyLocked);
  ASSERT_EQ(DbeRelPersistTableLock(db, "T"), kDbeOk);
  EXPECT_EQ(DbeRelPersistTableLock(db, "T"), kDbeErrNotLocked);
  HANDLE carol = helpers.StartReady("open \"" + dir + "\" carol T", "carol");
  EXPECT_EQ(DbeAcqPersistTableLock(db, "T.DB"), kDbeErrFileBusy);
  EXPECT_EQ(Holder(), "carol");
  Helpers::Kill(carol);
  ASSERT_EQ(DbeAcqPersistTableLock(db, "T.DB"), kDbeOk);

  // While we hold it, another session can neither open the table nor take the lock.
  HANDLE dave = helpers.Start("open \"" + dir + "\" dave T");
  WaitForSingleObject(dave, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(dave, &code);
  EXPECT_EQ(code, 4u);  // the open was refused
  HANDLE erin = helpers.Start("persist \"" + dir + "\" erin T");
  WaitForSingleObject(erin, INFINITE);
  GetExitCodeProcess(erin, &code);
  EXPECT_EQ(code, 5u);
  ASSERT_EQ(DbeRelPersistTableLock(db, "T"), kDbeOk);

  // Held by another session: our opens are refused and name the holder.
  DbeCloseCursor(c);
  c = nullptr;
  HANDLE frank = helpers.StartReady("persist \"" + dir + "\" frank T", "frank");
  DbeCursor* other = nullptr;
  DbeOpenArgs a;
  EXPECT_EQ(DbeOpenTable(db, "T", a, &other), kDbeErrFileLocked);
  EXPECT_EQ(Holder(), "frank");
  EXPECT_EQ(DbeAcqPersistTableLock(db, "T"), kDbeErrFileLocked);
  Helpers::Kill(frank);
  ASSERT_EQ(DbeOpenTable(db, "T", a, &other), kDbeOk);
  DbeCloseCursor(other);
}

TEST_F(LockTest, WalkSeesEveryRowOnceWhileAnotherProcessChangesTheTable) {
  // Rows 10, 12, .., 2008 stay; another process inserts and deletes odd keys among them meanwhile.
  ASSERT_EQ(DbeAcqTableLock(c), kDbeOk);
  for (int id = 10; id <= 2008; id += 2) {
    Rec r(c);
    r.Int(1, id).Str(2, "stays");
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  ASSERT_EQ(DbeRelTableLock(c), kDbeOk);
  HANDLE carol = helpers.Start("churn \"" + dir + "\" carol T 1000 11");
  // On a busy machine carol's commit can outlast a read's retry: that read is
  // refused (never an early end) and the next one reads on from the same row.
  int refused = 0;
  auto read = [&](auto call) {
    DbeResult r;
    while ((r = call()) == kDbeErrFileBusy) refused++;
    return r;
  };
  int walks = 0;
  for (bool ended = false; !ended;) {
    ended = WaitForSingleObject(carol, 0) == WAIT_OBJECT_0;  // one more walk after its end
    std::vector<int> keys;
    Rec r(c);
    DbeSetToBegin(c);
    DbeResult end;
    for (int n = 0; (end = read([&] { return DbeGetNextRecord(c, false, r.data(), nullptr); })) == kDbeOk; n++) {
      keys.push_back(r.GetInt(1));
      if (n % 50 == 0) DbeCheckRefresh();  // others' changes are seen on the way
    }
    walks++;
    ASSERT_EQ(end, kDbeErrEof) << "walk " << walks << " after " << keys.size() << " rows";
    int stays = 0;
    for (size_t i = 0; i < keys.size(); i++) {
      if (i > 0) {
        ASSERT_LT(keys[i - 1], keys[i]) << "walk " << walks;
      }
      if (keys[i] >= 10 && keys[i] % 2 == 0) stays++;
    }
    EXPECT_EQ(stays, 1000) << "walk " << walks;
    // Reads by place meanwhile answer rows of the table.
    for (uint32_t place : {1u, 400u, 900u}) {
      ASSERT_EQ(read([&] { return DbeSetToSeqNo(c, place); }), kDbeOk);
      ASSERT_EQ(read([&] { return DbeGetRecord(c, false, r.data(), nullptr); }), kDbeOk);
    }
  }
  DWORD code = 99;
  GetExitCodeProcess(carol, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_GE(walks, 2);
  if (refused) printf("reads refused while carol committed: %d\n", refused);
  // Afterwards reads by place agree with a walk.
  DbeCheckRefresh();
  std::vector<int> walked;
  Rec r(c);
  DbeSetToBegin(c);
  while (DbeGetNextRecord(c, false, r.data(), nullptr) == kDbeOk) walked.push_back(r.GetInt(1));
  ASSERT_EQ(walked.size(), 3u + 1000u + 1u);  // the churn leaves its last row
  for (uint32_t place = 1; place <= walked.size(); place += 7) {
    ASSERT_EQ(DbeSetToSeqNo(c, place), kDbeOk);
    ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);
    EXPECT_EQ(r.GetInt(1), walked[place - 1]);
  }
}

TEST_F(LockTest, AReadRefusedByACommitUnderWayLeavesTheWalkWhereItStood) {
  // Another process's commit that outlasts the reader's retry (a writer stalled
  // on a busy machine) is its hold on the file's pending byte, taken here.
  ASSERT_EQ(DbeAcqTableLock(c), kDbeOk);
  for (int id = 4; id <= 300; id++) {
    Rec r(c);
    r.Int(1, id).Str(2, "row");
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  ASSERT_EQ(DbeRelTableLock(c), kDbeOk);
  std::vector<int> keys;
  Rec r(c);
  DbeSetToBegin(c);
  while (keys.size() < 100 && DbeGetNextRecord(c, false, r.data(), nullptr) == kDbeOk) keys.push_back(r.GetInt(1));
  ASSERT_EQ(DbeForceReread(c), kDbeOk);  // the next read goes to the file
  HANDLE file = CreateFileA(File("T.DB").c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  OVERLAPPED pending = {};
  pending.Offset = 0x40000000;
  ASSERT_TRUE(LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &pending));
  EXPECT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeErrFileBusy);
  UnlockFileEx(file, 0, 1, 0, &pending);
  CloseHandle(file);
  DbeResult end;
  while ((end = DbeGetNextRecord(c, false, r.data(), nullptr)) == kDbeOk) keys.push_back(r.GetInt(1));
  EXPECT_EQ(end, kDbeErrEof);
  ASSERT_EQ(keys.size(), 300u);
  for (int i = 0; i < 300; i++) ASSERT_EQ(keys[i], i + 1);
}

// Helper exit codes: 0 done, 4 the open was refused, 5 the lock was refused.
constexpr DWORD kOpened = 0, kOpenRefused = 4, kLockRefused = 5;

TEST_F(LockTest, ExclusiveCursorClosedGoesBackToShared) {
  DbeCursor* x = Open("T", "T.PX", true);  // over our own shared open
  ASSERT_TRUE(x);
  EXPECT_EQ(helpers.Run("tryopen" + In(dir) + "bob T"), kOpenRefused);
  DbeCloseCursor(x);
  EXPECT_EQ(helpers.Run("tryopen" + In(dir) + "bob T"), kOpened);
  EXPECT_EQ(helpers.Run("tryopenx" + In(dir) + "bob T"), kOpenRefused);  // still open here
  DbeCloseCursor(c);
  c = nullptr;
  EXPECT_EQ(helpers.Run("tryopenx" + In(dir) + "bob T"), kOpened);  // nothing left behind
}

TEST_F(LockTest, RefusedUpgradeKeepsTheSharedOpen) {
  // Each lock try of the upgrade refused in turn: the exclusive open fails,
  // and the table stays open here, shared.
  for (int n = 0; n < 6; n++) {
    std::string bob = "bob" + std::to_string(n);
    HANDLE other = helpers.StartReady("open" + In(dir) + bob + " T", bob);
    DbeInjectFault(DbeFault::LockRefused, n, false);
    DbeCursor* x = nullptr;
    DbeOpenArgs a;
    a.exclusive = true;
    EXPECT_EQ(DbeOpenTable(db, "T", a, &x), kDbeErrFileBusy) << n;
    DbeClearFault();
    Helpers::Kill(other);
    EXPECT_EQ(helpers.Run("tryopenx" + In(dir) + "carol T"), kOpenRefused) << n;
    EXPECT_EQ(helpers.Run("tryopen" + In(dir) + "carol T"), kOpened) << n;
  }
  DbeCursor* x = Open("T", "T.PX", true);
  ASSERT_TRUE(x);
  DbeCloseCursor(x);
}

TEST_F(LockTest, AProbeOfItsMarkerNeverMakesTheHolderMissIt) {
  // Another session naming a holder probes the markers; here it is caught in
  // the middle of probing alice's marker just as alice takes the record lock.
  using namespace trw::dbe;
  HANDLE file = CreateFileA(File("TRWLOCK.LCK").c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::string key = TableLockKey("R", "T.DB", 2);
  uint64_t marker = FolderLocks::MarkerOffset(key, 1);  // alice is slot 1, after ours
  OVERLAPPED ov = {};
  ov.Offset = (DWORD)marker;
  ov.OffsetHigh = (DWORD)(marker >> 32);
  ASSERT_TRUE(LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov));
  HANDLE alice = helpers.Start("lock" + In(dir) + "alice T 2");
  auto locks = LocksOf(ResolveTablePath(db, "T", nullptr));
  std::string holder;
  while (!locks->HeldByOther(key, &holder)) ASSERT_EQ(WaitForSingleObject(alice, 10), WAIT_TIMEOUT);
  UnlockFileEx(file, 0, 1, 0, &ov);
  CloseHandle(file);
  std::string ready = dir + "\\ready_alice";
  while (GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES)
    ASSERT_EQ(WaitForSingleObject(alice, 10), WAIT_TIMEOUT);
  EXPECT_EQ(LockRecord(2), kDbeErrLocked);
  EXPECT_EQ(Holder(), "alice");
}

TEST_F(LockTest, ChangingTheFolderKeepsPersistentLocks) {
  DbeCloseCursor(c);
  c = nullptr;
  std::string other = File("other");
  CreateDirectoryA(other.c_str(), nullptr);
  ASSERT_EQ(DbeAcqPersistTableLock(db, "T"), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(db, other.c_str()), kDbeOk);
  // Names now mean the new folder's tables; the old lock is still held.
  EXPECT_EQ(DbeRelPersistTableLock(db, "T"), kDbeErrNotLocked);
  EXPECT_EQ(helpers.Run("tryopen" + In(dir) + "bob T"), kOpenRefused);
  EXPECT_EQ(DbeAcqPersistTableLock(db, "T"), kDbeOk);
  EXPECT_EQ(DbeRelPersistTableLock(db, File("T").c_str()), kDbeOk);
  EXPECT_EQ(helpers.Run("tryopen" + In(dir) + "bob T"), kOpened);
  EXPECT_EQ(helpers.Run("trypersist" + In(other) + "bob T"), kLockRefused);
  EXPECT_EQ(DbeRelPersistTableLock(db, "T"), kDbeOk);
  EXPECT_EQ(helpers.Run("trypersist" + In(other) + "bob T"), kOpened);
}

TEST_F(LockTest, LocksGoByTheTableFileNotByItsName) {
  // The same file through other names is the same table, here and elsewhere.
  std::string sub = File("sub");
  CreateDirectoryA(sub.c_str(), nullptr);
  DbeCursor* same = Open((sub + "\\..\\t.db").c_str(), "T.PX");
  ASSERT_TRUE(same);
  ASSERT_EQ(DbeAcqTableLock(c), kDbeOk);
  EXPECT_EQ(DbeAcqTableLock(same), kDbeErrAlreadyLocked);
  EXPECT_EQ(DbeRelTableLock(c), kDbeOk);
  DbeCloseCursor(same);
  HANDLE alice = helpers.StartReady("lock" + In(sub) + "alice " + File("T") + " 2", "alice", sub);
  EXPECT_EQ(LockRecord(2), kDbeErrLocked);
  EXPECT_EQ(Holder(), "alice");
  Helpers::Kill(alice);

  // Tables of one name in two folders are two tables.
  DbeTableDesc d;
  d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 30)};
  d.indexes = {Index("T.PX", {1}, true)};
  d.name = sub + "\\T";
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  helpers.StartReady("tablelock" + In(sub) + "bob T", "bob", sub);
  EXPECT_EQ(DbeAcqTableLock(c), kDbeOk);
  Rec r(c);
  r.Int(1, 10).Str(2, "new");
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  EXPECT_EQ(helpers.Run("trytablelock" + In(dir) + "carol T"), kLockRefused);
  EXPECT_EQ(DbeRelTableLock(c), kDbeOk);
}

TEST_F(LockTest, ReadWithLockOfADeletedRowKeepsNoLock) {
  Rec r(c);
  r.Int(1, 3);
  ASSERT_EQ(DbeSetToKey(c, DbeSearch::Eq, 0, 0, r.data()), kDbeOk);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(helpers.Run("delete" + In(dir) + "bob T 3"), kOpened);
  EXPECT_EQ(DbeGetRecord(c, true, r.data(), nullptr), kDbeErrRecDeleted);
  // The row's place is taken again; its new record is free to lock.
  ASSERT_EQ(helpers.Run("insert" + In(dir) + "bob T 1 3"), kOpened);
  EXPECT_EQ(helpers.Run("trylock" + In(dir) + "bob T 3"), kOpened);
}

// Two processes appending to one .DBF keep every record; this one learns of
// the other's records by its change check; and a change made through SQL
// leaves every record at its number (deleted ones are only marked).
TEST_F(LockTest, DbaseFileSharedByTwoProcesses) {
  DbeTableDesc d;
  d.name = "SHARED.DBF";
  d.langDriver = kLangDos866;
  d.fields = {Fld("NUM", kFldInt32, 6), Fld("NAME", kFldZString, 10)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* s = Open("SHARED.DBF");
  ASSERT_NE(s, nullptr);
  const int kEach = 300;
  HANDLE bob = helpers.Start("append \"" + dir + "\" bob SHARED.DBF " + std::to_string(kEach));
  for (int i = 0; i < kEach; i++) {
    Rec r(s);
    r.Int(1, i).Str(2, "alice");
    ASSERT_EQ(DbeInsertRecord(s, false, r.data()), kDbeOk) << i;
  }
  WaitForSingleObject(bob, INFINITE);
  DWORD code = 99;
  GetExitCodeProcess(bob, &code);
  ASSERT_EQ(code, 0u);
  uint32_t count = 0;
  ASSERT_EQ(DbeGetExactRecordCount(s, &count), kDbeOk);  // counted before bob's records are read
  bool changed = false;
  ASSERT_EQ(DbeCheckRefresh(&changed), kDbeOk);
  EXPECT_TRUE(changed);
  ASSERT_EQ(DbeGetExactRecordCount(s, &count), kDbeOk);
  EXPECT_EQ(count, 2u * kEach);
  auto names = [&] {
    DbeCursor* a = nullptr;
    EXPECT_EQ(DbeSqlExecDirect(db, "SELECT NAME, COUNT(*), COUNT(DISTINCT NUM) FROM SHARED.DBF GROUP BY NAME", &a),
              kDbeOk);
    std::vector<std::string> rows = a ? Rows(a, {1, 2, 3}) : std::vector<std::string>{};
    if (a) DbeCloseCursor(a);
    return rows;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"alice|300|300", "bob|300|300"}));

  // The cursor stands on the last record; SQL deletes records before it and adds one.
  Rec last(s);
  DbeRecProps before, after;
  ASSERT_EQ(DbeSetToEnd(s), kDbeOk);
  ASSERT_EQ(DbeGetPriorRecord(s, false, last.data(), &before), kDbeOk);
  EXPECT_EQ(before.physNo, 2 * kEach);
  std::string name = last.GetStr(2);
  int num = last.GetInt(1);
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM SHARED.DBF WHERE NUM < 10", nullptr), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(db, "UPDATE SHARED.DBF SET NAME='carol' WHERE NUM = 10", nullptr), kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(db, "INSERT INTO SHARED.DBF (NUM, NAME) VALUES (1000, 'dave')", nullptr), kDbeOk);
  ASSERT_EQ(DbeGetRecord(s, false, last.data(), &after), kDbeOk);
  EXPECT_EQ(after.physNo, before.physNo);
  EXPECT_EQ(last.GetStr(2), name);
  EXPECT_EQ(last.GetInt(1), num);
  ASSERT_EQ(DbeGetNextRecord(s, false, last.data(), &after), kDbeOk);
  EXPECT_EQ(after.physNo, 2 * kEach + 1);
  EXPECT_EQ(last.GetStr(2), "dave");
  EXPECT_EQ(names(), (std::vector<std::string>{"alice|289|289", "bob|289|289", "carol|2|1", "dave|1|1"}));
  DbeCloseCursor(s);

  // The file: every record still there, the deleted ones marked.
  HANDLE f = CreateFileA(File("SHARED.DBF").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  std::string b(GetFileSize(f, nullptr), '\0');
  DWORD done = 0;
  ReadFile(f, b.data(), (DWORD)b.size(), &done, nullptr);
  CloseHandle(f);
  const size_t header = 32 + 2 * 32 + 1, record = 1 + 6 + 10;
  ASSERT_EQ(b.size(), header + (2 * kEach + 1) * record + 1);
  EXPECT_EQ((uint8_t)b[4] | (uint8_t)b[5] << 8, 2 * kEach + 1);
  int marked = 0;
  for (int i = 0; i < 2 * kEach + 1; i++) marked += b[header + i * record] == '*';
  EXPECT_EQ(marked, 20);
}

// A session that keeps trying for a table's write lock has its turn: the holder
// that lets go and tries again at once does not take the lock back past it.
TEST_F(LockTest, AWaitingWriterHasItsTurnBeforeATryThatCameLater) {
  ASSERT_EQ(DbeAcqTableLock(c), kDbeOk);
  HANDLE bob = helpers.Start("waitlock" + In(dir) + "bob T");
  trw::dbe::FolderLocks* locks = trw::dbe::TableLocks(c->t);
  ASSERT_TRUE(locks);
  std::string key = c->t->LockKey("W");
  while (!locks->OthersWaiting(key)) ASSERT_EQ(WaitForSingleObject(bob, 20), WAIT_TIMEOUT) << "bob ended";

  ASSERT_EQ(DbeRelTableLock(c), kDbeOk);
  EXPECT_EQ(DbeAcqTableLock(c), kDbeErrFileBusy) << "taken back past the waiting writer";
  std::string ready = dir + "\\ready_bob";
  while (GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES)
    ASSERT_EQ(WaitForSingleObject(bob, 20), WAIT_TIMEOUT) << "bob ended";
  EXPECT_EQ(DbeAcqTableLock(c), kDbeErrFileBusy);
  EXPECT_EQ(Holder(), "bob");
  EXPECT_FALSE(locks->OthersWaiting(key)) << "a holder leaves the queue";

  // A waiter that ended leaves no turn behind.
  Helpers::Kill(bob);
  EXPECT_EQ(DbeAcqTableLock(c), kDbeOk);
  EXPECT_EQ(DbeRelTableLock(c), kDbeOk);
}

// A program stopped while it makes a table leaves either no table or the
// whole one: never a file without its structure, which nothing could open or
// make again.
TEST_F(LockTest, ATableMadeByAStoppedProgramIsWholeOrAbsent) {
  int cut = 0;
  for (int after = 0; after < 8; after++) {
    std::string name = "CUT" + std::to_string(after);
    HANDLE h = helpers.Start("create \"" + dir + "\" u " + name + " " + std::to_string(after));
    WaitForSingleObject(h, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    cut += code == 99;
    DbeCursor* t = nullptr;
    DbeResult r = DbeOpenTable(db, name.c_str(), DbeOpenArgs{}, &t);
    if (code == 99) {
      EXPECT_EQ(r, kDbeErrNoSuchTable) << after;
      DbeTableDesc d;
      d.name = name;
      d.fields = {Fld("NUM", kFldInt32)};
      EXPECT_EQ(DbeCreateTable(db, false, d), kDbeOk) << after;
    } else {
      EXPECT_EQ(code, 0u) << after;
      EXPECT_EQ(r, kDbeOk) << after;
    }
    if (t) DbeCloseCursor(t);
  }
  EXPECT_GT(cut, 0);
}

// The folder's live sessions: ours marked ours, another process's by its name,
// gone with its process.
TEST_F(LockTest, FolderUsersListsTheLiveSessions) {
  auto names = [&] {
    std::vector<DbeFolderUser> users;
    EXPECT_EQ(DbeFolderUsers(dir.c_str(), &users), kDbeOk);
    std::string out;
    for (const auto& u : users) out += (u.ours ? "*" : "") + u.name + " ";
    return out;
  };
  std::string mine;
  DbeGetNetUserName(&mine);
  EXPECT_EQ(names(), "*" + mine + " ");
  HANDLE bob = helpers.StartReady("open \"" + dir + "\" bob T", "bob");
  EXPECT_EQ(names(), "*" + mine + " bob ");
  Helpers::Kill(bob);
  EXPECT_EQ(names(), "*" + mine + " ");
}
