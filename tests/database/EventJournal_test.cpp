// The change journal: the start marker, the identifiers it hands out, its
// trimming, leftover events in progress, and several writers at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/NetSettings.h"
#include "database/TEventNetTable.h"
#include "dbengine/DbEngine.h"

namespace {

using dbtest::DbTableTest;
using dbtest::TTestTable;

constexpr const char* kChildFolder = "TRW_JOURNAL_CHILD_FOLDER";
constexpr const char* kChildUser = "TRW_JOURNAL_CHILD_USER";
constexpr const char* kChildCount = "TRW_JOURNAL_CHILD_COUNT";
constexpr int kChildInserts = 500;
constexpr int kRunningAfter = 20;  // inserts before a workstation that runs until killed says so

struct TEvent {
  int32_t Id;
  std::string USNAME;
  std::string USTABLE;
  int32_t USRESULT;
  int32_t USSESSION;
};

// Every event of the journal, in key order.
std::vector<TEvent> Events(TEventNetTable* journal) {
  std::vector<TEvent> out;
  RereadCursors(journal);
  ForEachRecord(journal, [&](TDbRecord* r) {
    auto* e = static_cast<TEventNetRec*>(r);
    out.push_back({e->Id, e->USNAME, std::string(e->USTABLE.View()), e->USRESULT, e->USSESSION});
    return false;
  });
  return out;
}

// An event written as another program would leave it.
void PutEvent(TEventNetTable* journal, int32_t id, const char* user, int32_t result, int32_t session) {
  TEventNetRec e;
  e.InitFields();
  e.Id = id;
  CStrLCopy(e.USNAME, user, 15);
  e.USTABLE = PStr("HOZOP");
  e.USRESULT = result;
  e.USSESSION = session;
  ASSERT_EQ(journal->Insert(&e), 0);
}

class JournalTest : public DbTableTest {
 protected:
  void SetUp() override {
    DbTableTest::SetUp();
    NetSettings = TNetSettings();
    table = Make("ACCT", uint16_t(tfQuietCreate));
    ASSERT_TRUE(table);
    journal = Make<TEventNetTable>(uint16_t(tfCursorMode | tfQuietCreate));
    ASSERT_TRUE(journal);
    EventNetDb = journal;
    SetSequenceTables({table});
    SetTableServices(NetTableServices());
  }
  void TearDown() override {
    SetSequenceTables({});
    EventNetDb = nullptr;
    delete journal;
    delete table;
    DbTableTest::TearDown();
  }
  void StoreKey(int32_t key) {
    std::string sql = "INSERT INTO ACCT (ID, NAME) VALUES (" + std::to_string(key) + ", 'old')";
    ASSERT_EQ(ExecSqlDirect(db, sql.c_str()), 0);
    RereadCursors(table);
  }
  TTestTable* table = nullptr;
  TEventNetTable* journal = nullptr;
};

TEST_F(JournalTest, TheMarkerCatchesUpWithTheTablesAndIdentifiersFollowIt) {
  StoreKey(120);
  TModalRecorder boxes;
  EXPECT_EQ(PostEventAndWait(PStr("EVENTNET"), true), -1);
  EXPECT_TRUE(Events(journal).empty()) << "the journal itself is not noted";

  EXPECT_EQ(WriteEventMarker(journal), 121);
  std::vector<TEvent> events = Events(journal);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Id, 121);
  EXPECT_EQ(events[0].USNAME, "tester");
  EXPECT_EQ(events[0].USTABLE, "EVENTNET");
  EXPECT_EQ(events[0].USRESULT, 0);
  EXPECT_EQ(events[0].USSESSION, journal->SessionId);
  // Not behind any more: no second marker.
  EXPECT_EQ(WriteEventMarker(journal), 122);
  EXPECT_EQ(Events(journal).size(), 1u);

  EXPECT_EQ(PostEventAndWait(PStr("ACCT"), true), 122);
  // Writes through the table gate take the next ones and note their results.
  int32_t id = Add(table, "new");
  EXPECT_EQ(id, 123);
  auto* stored = static_cast<dbtest::TTestRec*>(table->FindByKey(123, 0));
  ASSERT_TRUE(stored);
  stored->name = PStr("changed");
  EXPECT_TRUE(table->Update(stored));
  delete stored;
  EXPECT_FALSE(ExecSqlText(table, "UPDATE ACCT SET NOSUCH=1"));
  events = Events(journal);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[3].Id, 124);
  EXPECT_EQ(events[3].USTABLE, "ACCT");
  EXPECT_EQ(events[2].USRESULT, 0) << "the insert succeeded";
  EXPECT_EQ(events[3].USRESULT, 0) << "the update succeeded";
  EXPECT_NE(events[4].USRESULT, 0) << "the failed statement's engine code is noted";
}

// Own identifiers switched off leave the journal's events and add a marker
// above the identifiers given (another copy may hold the journal open); a
// marker that cannot be written is no success.
TEST_F(JournalTest, AMarkerThatCannotBeWrittenAfterALoadIsNoSuccess) {
  WriteEventMarker(journal);
  const size_t before = Events(journal).size();
  ASSERT_NE(before, 0u);
  TModalRecorder boxes;
  ASSERT_TRUE(SetOwnIdMode(table, true));
  StoreKey(100000);  // as a load stores its rows
  DbeInjectFault(DbeFault::WriteError, 0, true);
  bool marked = SetOwnIdMode(table, false);
  DbeClearFault();
  EXPECT_FALSE(marked);
  EXPECT_EQ(Events(journal).size(), before);
  ASSERT_TRUE(SetOwnIdMode(table, true));
  EXPECT_TRUE(SetOwnIdMode(table, false));
  EXPECT_GT(Events(journal).size(), before);
  EXPECT_GT(Add(table, "after"), 100000);
}

TEST_F(JournalTest, AnEmptyJournalGetsItsMarkerOnTheFirstChange) {
  StoreKey(7);
  EXPECT_EQ(Add(table, "first"), 9);
  std::vector<TEvent> events = Events(journal);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].USTABLE, "EVENTNET");
  EXPECT_EQ(events[0].Id, 8);
}

TEST_F(JournalTest, AReadOnlyJournalGetsNoMarker) {
  StoreKey(50);
  auto* readOnly = Make<TEventNetTable>(uint16_t(tfCursorMode | tfReadOnly));
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(WriteEventMarker(readOnly), 0);
  delete readOnly;
  EXPECT_TRUE(Events(journal).empty());
}

TEST_F(JournalTest, ALongJournalKeepsItsLastFiveHundredIdentifiers) {
  ASSERT_TRUE(LockTable(journal, true));  // one commit for all
  for (int32_t id = 4000; id <= 5000; ++id) PutEvent(journal, id, "other", 0, 77);
  ASSERT_TRUE(journal->UnlockTable());
  ASSERT_EQ(GetRecordCount(journal), 1001u);
  EXPECT_EQ(PostEventAndWait(PStr("HOZOP"), true), 5001);
  std::vector<TEvent> events = Events(journal);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().Id, 4501);
  EXPECT_EQ(events.back().Id, 5001);
  EXPECT_EQ(events.size(), 501u);
}

// A leftover of this session goes without a question; one of another session
// under the same user name stays until the user decides.
TEST_F(JournalTest, OnlyThisSessionsLeftoversAreRemovedUnasked) {
  PutEvent(journal, 10, "tester", kEventInProgress, journal->SessionId + 1);
  PutEvent(journal, 11, "tester", kEventInProgress2, journal->SessionId);
  TModalRecorder boxes({IDOK, IDNO});
  EXPECT_EQ(PostEventAndWait(PStr("HOZOP"), true), -2);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, trw::UiText(16054));
  EXPECT_EQ(boxes.Shown()[1].text, "База заблокирована пользователем tester. Повторить ?"_ru);
  std::vector<TEvent> events = Events(journal);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Id, 10);
  // Without waiting the event in progress holds nobody back.
  EXPECT_EQ(PostEventAndWait(PStr("HOZOP"), false), 11);
}

TEST_F(JournalTest, RemovingLockEventsDeletesOnlyEventsInProgress) {
  PutEvent(journal, 1, "a", 0, 5);
  PutEvent(journal, 2, "b", kEventInProgress, 6);
  PutEvent(journal, 3, "c", kEventInProgress2, 7);
  PutEvent(journal, 4, "d", 9729, 8);
  TModalRecorder boxes;
  EXPECT_TRUE(RemoveLockEvents());
  std::vector<TEvent> events = Events(journal);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Id, 1);
  EXPECT_EQ(events[1].Id, 4);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, trw::UiText(16054));
}

// Run as a child: another workstation inserting through the journal, as many
// rows as asked (0: until it is killed, creating the file running_<user> in
// the folder once it is under way).
TEST(JournalChild, InsertThroughTheJournal) {
  const char* folder = getenv(kChildFolder);
  const char* user = getenv(kChildUser);
  if (!folder || !user) GTEST_SKIP() << "runs only as another workstation";
  const int count = getenv(kChildCount) ? atoi(getenv(kChildCount)) : kChildInserts;
  // The user would answer every question with Yes (go on waiting).
  TModalRecorder boxes;
  boxes.onShow = [](const TModalRequest& r) { fprintf(stderr, "box: %s\n", r.text.c_str()); };
  for (int i = 0; i < 50; ++i) boxes.Push(IDYES);
  ASSERT_TRUE(StartDbEngine());
  DbeSetNetUserName(user);
  DbeDatabase* db = nullptr;
  ASSERT_TRUE(OpenDbHandle(db, PStr(folder), false));
  auto* table = trw::ConstructObj<TTestTable>([](TTestTable&) { return true; }, db, "ACCT", uint16_t(0));
  auto* journal = trw::ConstructObj<TEventNetTable>([](TEventNetTable&) { return true; }, db, uint16_t(tfCursorMode));
  ASSERT_TRUE(table && journal);
  EventNetDb = journal;
  SetTableServices(NetTableServices());
  int failed = 0;
  for (int i = 0; count == 0 || i < count; ++i) {
    dbtest::TTestRec r;
    r.InitFields();
    r.name = PStr(std::string(user) + "_" + std::to_string(i));
    if (table->Insert(&r) != 0) ++failed;
    if (count == 0 && i == kRunningAfter) CloseHandle(CreateFileA((std::string(folder) + "\\running_" + user).c_str(),
                                                                  GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  EXPECT_EQ(failed, 0);
  EventNetDb = nullptr;
  delete journal;
  delete table;
  CloseDbHandle(db);
  CloseDbEngine();
}

HANDLE StartChild(const std::string& folder, const char* user, int count = kChildInserts) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string cmd = std::string("\"") + exe + "\" --gtest_filter=JournalChild.InsertThroughTheJournal";
  SetEnvironmentVariableA(kChildFolder, folder.c_str());
  SetEnvironmentVariableA(kChildUser, user);
  SetEnvironmentVariableA(kChildCount, std::to_string(count).c_str());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA(kChildFolder, nullptr);
  SetEnvironmentVariableA(kChildUser, nullptr);
  SetEnvironmentVariableA(kChildCount, nullptr);
  if (!started) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

TEST_F(JournalTest, TwoWorkstationsInsertingAtOnceNeverShareAnIdentifier) {
  StoreKey(1000);
  ASSERT_EQ(WriteEventMarker(journal), 1001);
  HANDLE first = StartChild(dir, "first");
  HANDLE second = StartChild(dir, "second");
  ASSERT_TRUE(first && second);
  for (HANDLE child : {first, second}) {
    ASSERT_EQ(WaitForSingleObject(child, 600000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(child, &code);
    CloseHandle(child);
    EXPECT_EQ(code, 0u);
  }
  RereadCursors(table);
  std::set<int32_t> ids;
  int rows = 0;
  ForEachRecord(table, [&](TDbRecord* r) {
    ++rows;
    ids.insert(r->Id);
    return false;
  });
  EXPECT_EQ(rows, 2 * kChildInserts + 1);
  EXPECT_EQ(ids.size(), size_t(2 * kChildInserts + 1));
  EXPECT_EQ(*ids.rbegin(), 1001 + 2 * kChildInserts);
  std::vector<TEvent> events = Events(journal);
  std::set<int32_t> keys;
  for (const TEvent& e : events) {
    keys.insert(e.Id);
    EXPECT_EQ(e.USRESULT, 0) << e.Id;
  }
  EXPECT_EQ(keys.size(), events.size());
}

// Four workstations insert at once; one is killed on its way, perhaps while
// it holds the journal's lock with its event not yet committed. The others go
// on, no identifier is handed out twice, and the journal's identifiers run on
// without a gap: none was kept back by the workstation that died.
TEST_F(JournalTest, AWorkstationKilledOnItsWayLeavesNoDuplicateAndNoGap) {
  constexpr int kInserts = 60;
  StoreKey(1000);
  ASSERT_EQ(WriteEventMarker(journal), 1001);
  HANDLE victim = StartChild(dir, "victim", 0);
  std::vector<HANDLE> others;
  for (const char* user : {"first", "second", "third"}) others.push_back(StartChild(dir, user, kInserts));
  ASSERT_TRUE(victim);
  for (HANDLE child : others) ASSERT_TRUE(child);
  const std::string running = dir + "\\running_victim";
  while (GetFileAttributesA(running.c_str()) == INVALID_FILE_ATTRIBUTES)
    ASSERT_EQ(WaitForSingleObject(victim, 20), WAIT_TIMEOUT) << "the victim ended by itself";
  Sleep(GetTickCount() % 40);  // anywhere in its round: looking, holding the lock, committing
  ASSERT_TRUE(TerminateProcess(victim, 9));
  WaitForSingleObject(victim, INFINITE);
  CloseHandle(victim);
  for (HANDLE child : others) {
    ASSERT_EQ(WaitForSingleObject(child, 600000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(child, &code);
    CloseHandle(child);
    EXPECT_EQ(code, 0u) << "the others go on";
  }

  RereadCursors(table);
  std::set<int32_t> rowIds;
  int rows = 0, othersRows = 0;
  ForEachRecord(table, [&](TDbRecord* r) {
    ++rows;
    rowIds.insert(r->Id);
    if (static_cast<dbtest::TTestRec*>(r)->name.View().substr(0, 6) != "victim") ++othersRows;
    return false;
  });
  EXPECT_EQ(rowIds.size(), size_t(rows)) << "an identifier was handed out twice";
  EXPECT_EQ(othersRows, 3 * kInserts + 1);
  std::vector<TEvent> events = Events(journal);
  ASSERT_FALSE(events.empty());
  std::set<int32_t> keys;
  for (const TEvent& e : events) keys.insert(e.Id);
  EXPECT_EQ(*keys.rbegin() - *keys.begin() + 1, int32_t(keys.size())) << "identifiers were skipped";
  for (int32_t id : rowIds) {
    if (id != 1000) EXPECT_TRUE(keys.count(id)) << "row " << id << " has no event";
  }
  EXPECT_EQ(PostEventAndWait(PStr("ACCT"), true), *keys.rbegin() + 1);
}

}  // namespace
