// Write failures and a full disk, injected under the table files: every
// failed operation leaves the table as it was before it, and every operation
// that answers success has changed it.
#include "dbengine/DbeFixture.h"

using namespace dbetest;

namespace {

class FaultTest : public DbeTest {
 protected:
  void SetUp() override {
    DbeTest::SetUp();
    DbeTableDesc d;
    d.name = "T";
    d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 200), Fld("SUM", kFldBcd, 20, 2)};
    d.indexes = {Index("T.PX", {1}, true)};
    ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
    DbeCursor* c = Open("T", "T.PX");
    DbeAcqTableLock(c);
    for (int id = 1; id <= 200; id++) {
      Rec r(c);
      r.Int(1, id).Str(2, std::string(150, (char)('a' + id % 26)).c_str()).Money(3, "1.25");
      ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
    }
    DbeRelTableLock(c);
    DbeCloseCursor(c);
  }
  // Every row and the table's fields and indexes, as text, seen by a session.
  std::string Snapshot(DbeDatabase* from) {
    DbeOpenArgs a;
    a.indexName = "T.PX";
    DbeCursor* c = nullptr;
    if (DbeResult r = DbeOpenTable(from, "T", a, &c)) return "open failed: " + std::to_string(r);
    std::string s;
    std::vector<DbeFieldDesc> f;
    std::vector<DbeIndexDesc> ix;
    DbeGetFieldDescs(c, &f);
    DbeGetIndexDescs(c, &ix);
    s += std::to_string(f.size()) + " fields, " + std::to_string(ix.size()) + " indexes\n";
    for (const std::string& row : Rows(c, {1, 2, 3})) s += row + "\n";
    DbeCloseCursor(c);
    return s;
  }
};

using Op = DbeResult (*)(DbeDatabase*, FaultTest*);

DbeResult InsertOne(DbeDatabase* db, FaultTest*) {
  DbeOpenArgs a;
  DbeCursor* c = nullptr;
  if (DbeResult r = DbeOpenTable(db, "T", a, &c)) return r;
  Rec rec(c);
  rec.Int(1, 1000).Str(2, "new").Money(3, "2.00");
  DbeResult r = DbeInsertRecord(c, false, rec.data());
  DbeCloseCursor(c);
  return r;
}

// Reads the first record and modifies or deletes it: one write each.
DbeResult ChangeFirst(DbeDatabase* db, bool remove) {
  DbeOpenArgs a;
  a.indexName = "T.PX";
  DbeCursor* c = nullptr;
  if (DbeResult r = DbeOpenTable(db, "T", a, &c)) return r;
  Rec rec(c);
  DbeResult r = DbeGetNextRecord(c, false, rec.data(), nullptr);
  rec.Str(2, "changed");
  if (!r) r = remove ? DbeDeleteRecord(c, nullptr) : DbeModifyRecord(c, rec.data(), false);
  DbeCloseCursor(c);
  return r;
}
DbeResult ModifyOne(DbeDatabase* db, FaultTest*) { return ChangeFirst(db, false); }
DbeResult DeleteOne(DbeDatabase* db, FaultTest*) { return ChangeFirst(db, true); }

DbeResult BatchUnderTableLock(DbeDatabase* db, FaultTest*) {
  DbeOpenArgs a;
  DbeCursor* c = nullptr;
  if (DbeResult r = DbeOpenTable(db, "T", a, &c)) return r;
  DbeResult r = DbeAcqTableLock(c);
  for (int id = 2000; !r && id < 2300; id++) {
    Rec rec(c);
    rec.Int(1, id).Str(2, std::string(190, 'z').c_str());
    r = DbeInsertRecord(c, false, rec.data());
  }
  DbeResult rel = DbeRelTableLock(c);
  DbeCloseCursor(c);
  return r ? r : rel;
}

DbeResult SqlUpdate(DbeDatabase* db, FaultTest*) {
  return DbeSqlExecDirect(db, "UPDATE T SET NAME=NAME||'x', SUM=SUM+1", nullptr);
}
DbeResult SqlDelete(DbeDatabase* db, FaultTest*) { return DbeSqlExecDirect(db, "DELETE FROM T WHERE ID > 50", nullptr); }
DbeResult AlterAdd(DbeDatabase* db, FaultTest*) {
  return DbeSqlExecDirect(db, "ALTER TABLE T ADD NOTE CHAR(40), ADD QTY INTEGER", nullptr);
}
DbeResult AddIndex(DbeDatabase* db, FaultTest*) {
  DbeOpenArgs a;
  DbeCursor* c = nullptr;
  if (DbeResult r = DbeOpenTable(db, "T", a, &c)) return r;
  DbeResult r = DbeAddIndex(c, Index("NAME", {2}, false));
  DbeCloseCursor(c);
  return r;
}

}  // namespace

TEST_F(FaultTest, FailedWritesLeaveTheTableAsItWas) {
  struct Case { const char* name; Op op; };
  const Case ops[] = {{"insert", InsertOne},        {"modify", ModifyOne}, {"remove", DeleteOne},
                      {"batch", BatchUnderTableLock}, {"update", SqlUpdate},
                      {"delete", SqlDelete},      {"alter", AlterAdd},   {"index", AddIndex}};
  struct Fault { DbeFault fault; DbeResult code; };
  const Fault faults[] = {{DbeFault::WriteError, kDbeErrFileAccess}, {DbeFault::DiskFull, kDbeErrDiskFull}};
  // A second session sees the table as it was, so the failing one kept no
  // lock behind; a lock left behind would make it fail, not wait for long.
  DbeSetLockRetry(2000);
  DbeDatabase* other = nullptr;
  ASSERT_EQ(DbeOpenDatabase(false, &other), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(other, dir.c_str()), kDbeOk);
  const std::string before = Snapshot(db);
  ASSERT_EQ(DbeCopyTable(db, false, "T", nullptr, "T0"), kDbeOk);
  for (const Case& op : ops) {
    for (const Fault& f : faults) {
      // Fail the first write, then ever later ones, until the operation gets through.
      for (int after = 0; after < 40; after++) {
        DbeInjectFault(f.fault, after, true);
        DbeResult rc = op.op(db, this);
        if (rc != kDbeOk) {
          // While the fault lasts, another session sees the table as it was or
          // meets the same fault (rolling back the hot journal), never a lock.
          std::string during = Snapshot(other);
          EXPECT_TRUE(during == before || during == "open failed: " + std::to_string(f.code))
              << op.name << " fault after " << after << ": " << during.substr(0, 40);
        }
        DbeClearFault();
        if (rc == kDbeOk) {
          // An operation that answers success has changed the table for everyone.
          EXPECT_TRUE(Snapshot(other) != before) << op.name << " fault after " << after << " answered success";
          // Got through: put the table back for the next case.
          ASSERT_EQ(DbeDeleteTable(db, "T", nullptr), kDbeOk);
          ASSERT_EQ(DbeCopyTable(db, false, "T0", nullptr, "T"), kDbeOk);
          break;
        }
        if (after == 0 && rc != kDbeOk) {
          // The first write of an operation never reaches the table file.
          EXPECT_TRUE(rc == f.code || rc == kDbeErrFileAccess || rc == kDbeErrDiskFull) << op.name << " " << rc;
        }
        ASSERT_EQ(Snapshot(other), before) << op.name << " fault after " << after << " writes, code " << rc;
        ASSERT_EQ(Snapshot(db), before) << op.name << " fault after " << after << " writes, code " << rc;
      }
    }
  }
  DbeCloseDatabase(other);
  DbeSetLockRetry(10000);
}
