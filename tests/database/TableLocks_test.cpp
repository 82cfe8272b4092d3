#include <gtest/gtest.h>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "database/DbErrors.h"
#include "core/Text1251.h"

namespace {

using dbtest::DbTableTest;
using dbtest::TTestTable;

// Another workstation: the engine's helper program holding a record lock.
class OtherSession {
 public:
  // key < 0: the whole table's write lock instead of one record's.
  OtherSession(const std::string& folder, const char* user, const char* table, int32_t key)
      : ready(folder + "\\ready_" + user) {
    const char* bin = getenv("TRW_BIN");
    std::string cmd = std::string("\"") + (bin ? bin : ".") + "\\dbengine_helper.exe\" " +
                      (key < 0 ? "tablelock" : "lock") + " \"" + folder + "\" " + user + " " + table +
                      (key < 0 ? "" : " " + std::to_string(key));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  }
  ~OtherSession() { End(); }
  // Waits until the helper holds its lock (or has ended).
  bool WaitReady() {
    while (started && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES)
      if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) return false;
    return started;
  }
  void End() {
    if (!started) return;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    started = false;
  }

 private:
  std::string ready;
  PROCESS_INFORMATION pi{};
  bool started = false;
};

TEST_F(DbTableTest, RecordHeldByAnotherProcessNamesItsHolder) {
  TTestTable* t = Make("LCK", tfQuietCreate);
  int32_t id = Add(t, "locked");
  TDbRecord* r = t->FindByKey(id, 0);
  ASSERT_TRUE(r);
  {
    OtherSession other(dir, "Petrov", "LCK", id);
    ASSERT_TRUE(other.WaitReady());
    PStr holder;
    EXPECT_FALSE(r->Lock(holder, 63));
    EXPECT_EQ(holder.View(), "Petrov");
    TModalRecorder boxes;
    EXPECT_FALSE(LockRecordOrReport(r, nullptr, 1));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text,
              std::string("Запись заблокирована пользователем Petrov.\rВ данный момент удаление невозможно"_ru));
    EXPECT_FALSE(r->EditLock);
    other.End();
  }
  // The holder has ended: its lock is gone.
  PStr holder;
  EXPECT_TRUE(r->Lock(holder, 63));
  EXPECT_TRUE(r->EditLock);
  EXPECT_TRUE(r->Lock(holder, 63));  // already held: no engine call
  EXPECT_TRUE(r->Unlock());
  EXPECT_FALSE(r->EditLock);
  EXPECT_TRUE(r->Unlock());
  delete r;
  delete t;
}

TEST_F(DbTableTest, TableLockedByAnotherProcessAsksToRetry) {
  TTestTable* t = Make("TLO", tfQuietCreate);
  OtherSession other(dir, "Sidorov", "TLO", -1);
  ASSERT_TRUE(other.WaitReady());
  TModalRecorder boxes({IDNO});
  EXPECT_FALSE(LockTable(t, true));
  EXPECT_TRUE(boxes.Shown().empty());
  // The conflict's own message names the table and its holder.
  PStr text;
  DbErrorText(kDbeErrFileBusy, text);
  EXPECT_EQ(text.View(), "Невозможно получить полный доступ к базе TLO. База данных занята пользователем Sidorov"_ru);
  EXPECT_FALSE(LockTable(t, false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text,
            std::string("Запись или база заблокирована пользователем Sidorov.\rПовторить попытку ?"_ru));
  other.End();
  EXPECT_TRUE(LockTable(t, true));
  EXPECT_TRUE(t->UnlockTable());
  delete t;
}

TEST_F(DbTableTest, TableLockAndServerMode) {
  TTestTable* t = Make("TLK", tfQuietCreate);
  EXPECT_TRUE(LockTable(t, true));
  EXPECT_TRUE(t->UnlockTable());
  EXPECT_TRUE(t->UnlockTable());  // not locked counts as released
  SetServerMode(t, true);
  TModalRecorder boxes;
  EXPECT_TRUE(LockTable(t, false));
  EXPECT_TRUE(t->UnlockTable());
  EXPECT_TRUE(boxes.Shown().empty());
  delete t;
}

}  // namespace
