#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DbTestTable.h"
#include "OtherSession.h"
#include "ModalScript.h"
#include "database/DbErrors.h"
#include "core/Text1251.h"

namespace {

using dbtest::DbTableTest;
using dbtest::TTestTable;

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

// While a question of the table layer waits for the user, another workstation
// can write a table that this one wrote in its batch (under a table lock).
TEST_F(DbTableTest, QuestionsEndTheBatchBeforeTheyWait) {
  const std::string in = " \"" + dir + "\" ";
  auto make = [&](const char* name) {
    delete Make(name, tfQuietCreate);  // the file exists, nobody has it open
  };
  auto open = [&](const char* name, bool extra) {
    std::unique_ptr<TTestTable> t(Make(name, tfNoOpen, extra));
    return t->Open(false);
  };
  make("QOPN");
  make("QUPG");
  DbeTableDesc bare;
  bare.name = "QIDX";
  bare.fields.resize(1);
  snprintf(bare.fields[0].name, sizeof bare.fields[0].name, "ID");
  bare.fields[0].type = kFldInt32;
  ASSERT_EQ(DbeCreateTable(db, false, bare), kDbeOk);
  TTestTable* full = Make("QCLR", tfQuietCreate);
  Add(full, "one");
  struct Case {
    const char* name;
    std::string other;  // a session that holds what the question is about
    std::function<bool()> ask;
  } cases[] = {
      {"clear", "", [&] { return full->Clear(); }},
      {"table lock", "tablelock" + in + "holder QCLR", [&] { return LockTable(full, false); }},
      {"open", "openx" + in + "holder QOPN", [&] { return open("QOPN", false); }},
      {"structure", "", [&] { return open("QUPG", true); }},
      {"index", "", [&] { return open("QIDX", false); }},
  };
  // Kept open here, so that opening them again attaches no file (which would
  // end the batch by itself).
  DbeCursor* kept[2] = {};
  DbeOpenArgs plain;
  ASSERT_EQ(DbeOpenTable(db, "QUPG", plain, &kept[0]), kDbeOk);
  ASSERT_EQ(DbeOpenTable(db, "QIDX", plain, &kept[1]), kDbeOk);
  TTestTable* a = Make("QA", tfQuietCreate);
  TTestTable* b = Make("QB", tfQuietCreate);
  SetOwnIdMode(a, true);
  SetOwnIdMode(b, true);
  int key = 5000;
  for (const Case& c : cases) {
    std::unique_ptr<OtherSession> holder;
    if (!c.other.empty()) {
      holder = std::make_unique<OtherSession>(dir, "holder", c.other);
      ASSERT_TRUE(holder->WaitReady()) << c.name;
    }
    ASSERT_TRUE(LockTable(a, true));
    Add(a, "gathered");
    Add(b, "gathered too");  // joins the batch
    TModalRecorder boxes({IDNO});
    DWORD wrote = 99;
    int questions = 0;
    boxes.onShow = [&](const TModalRequest& r) {
      if ((r.style & MB_TYPEMASK) != MB_YESNO || questions++) return;
      wrote = OtherSession(dir, "writer", "insert" + in + "writer QB 1 " + std::to_string(++key)).Wait();
    };
    EXPECT_FALSE(c.ask()) << c.name;
    EXPECT_EQ(questions, 1) << c.name;
    EXPECT_EQ(wrote, 0u) << c.name;
    EXPECT_TRUE(a->UnlockTable()) << c.name;
    DeleteFileA((dir + "\\ready_holder").c_str());
  }
  for (DbeCursor* k : kept) DbeCloseCursor(k);
  delete a;
  delete b;
  delete full;
}

}  // namespace
