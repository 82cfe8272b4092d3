// Several processes on one folder: lock conflicts name the holder, locks
// vanish with their process, concurrent inserts lose and duplicate nothing.
#include "dbengine/DbeFixture.h"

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
    for (HANDLE h : procs) {
      TerminateProcess(h, 1);
      WaitForSingleObject(h, INFINITE);
      CloseHandle(h);
    }
    if (c) DbeCloseCursor(c);
    DbeTest::TearDown();
  }
  HANDLE Start(const std::string& args) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path = exe;
    path = path.substr(0, path.find_last_of('\\')) + "\\dbengine_helper.exe";
    std::string cmd = "\"" + path + "\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    EXPECT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cmd;
    CloseHandle(pi.hThread);
    procs.push_back(pi.hProcess);
    return pi.hProcess;
  }
  // Starts a helper that takes a lock and waits until it holds it.
  HANDLE StartHolder(const std::string& args, const std::string& user) {
    HANDLE h = Start(args);
    std::string ready = dir + "\\ready_" + user;
    while (GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES) {
      if (WaitForSingleObject(h, 20) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(h, &code);
        ADD_FAILURE() << "helper ended with " << code;
        return h;
      }
    }
    return h;
  }
  void Kill(HANDLE h) {
    TerminateProcess(h, 1);
    WaitForSingleObject(h, INFINITE);
  }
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
  std::vector<HANDLE> procs;
};

}  // namespace

TEST_F(LockTest, RecordLockNamesItsHolderAndEndsWithItsProcess) {
  HANDLE alice = StartHolder("lock \"" + dir + "\" alice T 2", "alice");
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

  Kill(alice);  // crashed or not, its locks go with it
  EXPECT_EQ(LockRecord(2), kDbeOk);
  ASSERT_EQ(DbeGetRecord(c, true, r.data(), nullptr), kDbeErrAlreadyLocked);
  r.Str(2, "changed");
  EXPECT_EQ(DbeModifyRecord(c, r.data(), true), kDbeOk);
  EXPECT_EQ(DbeRelRecordLock(c, false), kDbeErrNotLocked);  // the modify released it
}

TEST_F(LockTest, TableWriteLockKeepsOthersOut) {
  HANDLE bob = StartHolder("tablelock \"" + dir + "\" bob T", "bob");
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

  Kill(bob);
  EXPECT_EQ(DbeAcqTableLock(c), kDbeOk);
  EXPECT_EQ(DbeAcqTableLock(c), kDbeErrAlreadyLocked);
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  EXPECT_EQ(DbeRelTableLock(c), kDbeOk);
  EXPECT_EQ(DbeRelTableLock(c), kDbeErrNotLocked);
  DbeIsTableShared(c, &shared);
  EXPECT_FALSE(shared);
}

TEST_F(LockTest, FourProcessesInsertingLoseNothing) {
  const int kEach = 1000;
  std::vector<HANDLE> workers;
  for (int p = 0; p < 4; p++)
    workers.push_back(Start("insert \"" + dir + "\" w" + std::to_string(p) + " T " + std::to_string(kEach) + " " +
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
  HANDLE carol = StartHolder("open \"" + dir + "\" carol T", "carol");
  EXPECT_EQ(DbeAcqPersistTableLock(db, "T.DB"), kDbeErrFileBusy);
  EXPECT_EQ(Holder(), "carol");
  Kill(carol);
  ASSERT_EQ(DbeAcqPersistTableLock(db, "T.DB"), kDbeOk);

  // While we hold it, another session can neither open the table nor take the lock.
  HANDLE dave = Start("open \"" + dir + "\" dave T");
  WaitForSingleObject(dave, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(dave, &code);
  EXPECT_EQ(code, 4u);  // the open was refused
  HANDLE erin = Start("persist \"" + dir + "\" erin T");
  WaitForSingleObject(erin, INFINITE);
  GetExitCodeProcess(erin, &code);
  EXPECT_EQ(code, 5u);
  ASSERT_EQ(DbeRelPersistTableLock(db, "T"), kDbeOk);

  // Held by another session: our opens are refused and name the holder.
  DbeCloseCursor(c);
  c = nullptr;
  HANDLE frank = StartHolder("persist \"" + dir + "\" frank T", "frank");
  DbeCursor* other = nullptr;
  DbeOpenArgs a;
  EXPECT_EQ(DbeOpenTable(db, "T", a, &other), kDbeErrFileLocked);
  EXPECT_EQ(Holder(), "frank");
  EXPECT_EQ(DbeAcqPersistTableLock(db, "T"), kDbeErrFileLocked);
  Kill(frank);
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
  HANDLE carol = Start("churn \"" + dir + "\" carol T 1000 11");
  int walks = 0;
  for (bool ended = false; !ended;) {
    ended = WaitForSingleObject(carol, 0) == WAIT_OBJECT_0;  // one more walk after its end
    std::vector<int> keys;
    Rec r(c);
    DbeSetToBegin(c);
    for (int n = 0; DbeGetNextRecord(c, false, r.data(), nullptr) == kDbeOk; n++) {
      keys.push_back(r.GetInt(1));
      if (n % 50 == 0) DbeCheckRefresh();  // others' changes are seen on the way
    }
    walks++;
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
      ASSERT_EQ(DbeSetToSeqNo(c, place), kDbeOk);
      ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);
    }
  }
  DWORD code = 99;
  GetExitCodeProcess(carol, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_GE(walks, 2);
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
