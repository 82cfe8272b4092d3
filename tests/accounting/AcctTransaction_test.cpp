// Every writer of accounting data goes through the one write: a rule added
// to it once (here one that notes each write's tables) and the rule it
// carries itself (the balances' cache dropped) hold for all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HozOpTest.h"
#include "accounting/AcctTransaction.h"
#include "accounting/AppNotices.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/Rekv.h"
#include "accounting/exchange/ShpFiles.h"
#include "core/TItemList.h"
#include "core/UiHooks.h"
#include "database/TEventNetTable.h"

namespace {

using hozoptest::HozOpTest;

// What the rule has seen since the last reset. Tables add up over writes while stored keeps only
// the latest outcome, so both describe a single write only when writes is 1.
struct TNoted {
  std::set<TDbTable*> tables;
  int writes = 0;
  bool stored = false;
};
// A global, because NoteWrite is a plain function with no object to keep its notes in.
TNoted gNoted;

void NoteWrite(const TAcctWriteEnd& end) {
  ++gNoted.writes;
  gNoted.stored = end.Stored;
  gNoted.tables.insert(end.Tables.begin(), end.Tables.end());
}

class AcctWriteTest : public HozOpTest {
 protected:
  void SetUp() override {
    HozOpTest::SetUp();
    // The balance and requisite tables are built on the database that the base SetUp opened, so
    // they come after it.
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    RekvDb = trw::ConstructObj<TRekvTable>([](TRekvTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb) && RekvDb && GetMainCursor(RekvDb));
    AddAcctWriteRule(NoteWrite);
  }
  void TearDown() override {
    // The rule goes first, so that it is not still registered when the next test's SetUp adds it
    // again. The tables are freed before the base class takes down what they were built on.
    RemoveAcctWriteRule(NoteWrite);
    FreeObjNil(RekvDb);
    FreeObjNil(PlOstDb);
    HozOpTest::TearDown();
  }
  // The caller owns the record FindScet returns, and the pointer frees it.
  static std::unique_ptr<TScetRec> Account(const char* code) {
    return std::unique_ptr<TScetRec>(FindScet(PStr(code)));
  }
};

TEST_F(AcctWriteTest, EveryWriterKeepsTheRulesOfTheOneWrite) {
  // Material for the writers below: kept is changed by one of them, gone1 and gone2 are deleted
  // together by another.
  int32_t kept = Append(Day(1), {{"10", "60", 100}}, "kept");
  int32_t gone1 = Append(Day(2), {{"50", "51", 200}}, "gone1");
  int32_t gone2 = Append(Day(2), {{"50", "51", 300}}, "gone2");
  // Each write returns true on success, and tables lists those the rule must have been told of.
  struct TWriter {
    const char* name;
    std::function<bool()> write;
    std::vector<TDbTable*> tables;
  };
  std::vector<TWriter> writers = {
      {"operation inserted", [&] { return Append(Day(3), {{"10", "60", 5}}, "new") > 0; }, {HozOpDb, HozOpDb->Provs}},
      {"operation changed",
       [&] {
         auto op = Read(kept);
         op->Entries->Entry(0)->Sum = 150;
         return UpdateHozOp(HozOpDb, op.get());
       },
       {HozOpDb, HozOpDb->Provs}},
      {"marked operations deleted",
       [&] {
         auto a = Read(gone1), b = Read(gone2);
         // Both operations go in one call, which must count as one write, not two.
         return DeleteHozOps(HozOpDb, {a.get(), b.get()}, false);
       },
       {HozOpDb, HozOpDb->Provs}},
      {"operations pasted with identifiers of their own",
       [&] {
         // The outer write is opened first and the three appends join it. A failed append stops
         // the loop, and End receives the outcome for all of them.
         THozOpWrite write(HozOpDb);
         bool ok = write.Began() && write.TakeOwnIdentifiers();
         for (int i = 0; ok && i < 3; ++i) {
           auto op = MakeOp(Day(4), {{"10", "60", 1 + i}, {"50", "51", 2}}, "pasted");
           ok = AppendHozOp(HozOpDb, op.get()) == 0;
         }
         return write.End(ok);
       },
       {HozOpDb, HozOpDb->Provs}},
      {"account inserted",
       [&] {
         std::unique_ptr<TScetRec> a(NewScetRec(PStr("70"), 1, PStr("name 70")));
         return PlScetDb->Insert(a.get()) == 0;
       },
       {PlScetDb}},
      {"account saved by the chart window",
       [&] {
         auto a = Account("62");
         a->Name = PStr("renamed");
         return SaveRecord(PlScetDb, a.get());
       },
       {PlScetDb}},
      {"initial balance stored",
       [&] {
         auto a = Account("50");
         // The balance goes to PlOstDb, although the call is given an account record and no table.
         return PutScetOst(a.get(), {12345, 0}, false);
       },
       {PlOstDb}},
      {"requisite saved",
       [&] {
         std::unique_ptr<TRekvRec> r(NewRekvRec(PStr("INN"), kTypeRequisite));
         return RekvDb->Insert(r.get()) == 0;
       },
       {RekvDb}},
      {"exchange load",
       [&] {
         // Only an account is inserted, yet the journal is expected among the tables as well: the
         // load reports the tables it covers, not just those that received rows.
         TExchangeLoad load(PlScetDb, HozOpDb);
         std::unique_ptr<TScetRec> a(NewScetRec(PStr("80"), 1, PStr("name 80")));
         bool ok = load.Began() && PlScetDb->Insert(a.get()) == 0;
         return load.End(ok);
       },
       {PlScetDb, HozOpDb}},
  };
  for (TWriter& w : writers) {
    // The cache is built anew for every writer. Otherwise the one dropped by the previous writer
    // would satisfy the last check without this writer doing anything.
    ASSERT_TRUE(BuildOstCache(PlScetDb, PlOstDb)) << w.name;
    // Reset after the cache is built, so the notes cover this writer alone.
    gNoted = TNoted();
    ASSERT_TRUE(w.write()) << w.name;
    // Once for the whole write, however many parts joined it.
    EXPECT_EQ(gNoted.writes, 1) << w.name;
    EXPECT_TRUE(gNoted.stored) << w.name;
    // The listed tables must be among those noted; a write may name others too.
    for (TDbTable* t : w.tables) EXPECT_TRUE(gNoted.tables.count(t)) << w.name;
    EXPECT_FALSE(IsOstCacheValid()) << w.name;
  }
  // A write that fails is told as not stored, and leaves nothing.
  size_t before = Journal().size();
  gNoted = TNoted();
  {
    THozOpWrite write(HozOpDb);
    auto op = MakeOp(Day(5), {{"10", "60", 7}}, "undone");
    ASSERT_TRUE(write.Began() && AppendHozOp(HozOpDb, op.get()) == 0);
    // The append itself succeeded, so it is End(false) that undoes it and returns false.
    EXPECT_FALSE(write.End(false));
  }
  // Rules run for an undone write too, and have to look at Stored to tell it from a kept one.
  EXPECT_EQ(gNoted.writes, 1);
  EXPECT_FALSE(gNoted.stored);
  EXPECT_EQ(Journal().size(), before);
}

// Pasted rows take identifiers the write gives itself: none repeats a stored
// one, and the operations written afterwards go on above them.
TEST_F(AcctWriteTest, OwnIdentifiersOfAPasteNeverRepeatOne) {
  // The change journal itself, which the write marks above the pasted rows.
  std::unique_ptr<TEventNetTable> journal(trw::ConstructObj<TEventNetTable>(
      [](TEventNetTable&) { return true; }, db, uint16_t(tfCursorMode | tfQuietCreate)));
  ASSERT_TRUE(journal);
  EventNetDb = journal.get();
  // The chart, the operations and the entries are the tables registered for identifiers, which is
  // why the test compares operation and entry identifiers with each other.
  SetSequenceTables({PlScetDb, HozOpDb, HozOpDb->Provs});
  SetTableServices(NetTableServices());
  ASSERT_GT(WriteEventMarker(journal.get()), 0);
  // Holds operation and entry identifiers together, so a number used once for each kind also
  // counts as a repeat.
  std::set<int32_t> ids;
  ids.insert(Append(Day(1), {{"10", "60", 1}}, "before"));
  std::vector<int32_t> pasted;
  {
    THozOpWrite write(HozOpDb);
    ASSERT_TRUE(write.Began());
    // Asked for after the write has begun and before the first append, so every pasted row falls
    // under it.
    bool own = write.TakeOwnIdentifiers();
    EXPECT_TRUE(own);
    bool ok = true;
    for (int i = 0; ok && i < 5; ++i) {
      auto op = MakeOp(Day(2), {{"10", "60", 10 + i}, {"50", "51", 1}}, "pasted");
      ok = AppendHozOp(HozOpDb, op.get()) == 0;
      // AppendHozOp leaves the new identifier in the record. It is kept here and checked against
      // the set once the write has ended.
      pasted.push_back(op->Id);
      // The second member of insert's result is false when the number was already in the set.
      for (int32_t k = 0; k < op->Entries->Count; ++k) EXPECT_TRUE(ids.insert(op->Entries->Entry(k)->Id).second);
    }
    ASSERT_TRUE(write.End(ok));
  }
  for (int32_t id : pasted) {
    EXPECT_TRUE(ids.insert(id).second) << id;
    // Reading back by identifier shows that the stored row carries the number the record was
    // given, with both entries still attached to it.
    auto op = Read(id);
    ASSERT_TRUE(op) << id;
    EXPECT_EQ(op->Entries->Count, 2);
  }
  int32_t after = Append(Day(3), {{"10", "60", 1}}, "after");
  // The set is ordered, so its last element is the highest identifier collected, whether of an
  // operation or an entry.
  EXPECT_GT(after, *ids.rbegin());
  auto ops = Journal();
  // One operation before, five pasted and one after make seven. The pasted ones stand at indexes 1
  // to 5 and carry the numbers 0 to 4, in the order they were appended.
  ASSERT_EQ(ops.size(), 7u);
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(ops[i], std::make_pair(std::string("pasted"), uint16_t(i - 1)));
  // The journal object is destroyed when the test returns, so the global pointer to it and the
  // table list are cleared first.
  SetSequenceTables({});
  EventNetDb = nullptr;
}

// A global, so that the main window hook, a lambda without captures, and TakeNotices can both
// reach it.
HWND gNoticeWindow = nullptr;

// The notices waiting for the main window, in order.
std::vector<WPARAM> TakeNotices() {
  // Notices are taken out of the queue as they are read, so the next call sees only those posted
  // later. Nothing else handles them, as the test runs no message loop.
  std::vector<WPARAM> out;
  MSG msg;
  while (PeekMessageA(&msg, gNoticeWindow, kAppNotifyMessage, kAppNotifyMessage, PM_REMOVE)) out.push_back(msg.wParam);
  return out;
}

// Writers with no window behind them (a load, the data layer's own commands,
// soon the language's programs) tell the windows as the windows' own writes
// do: the write posts the notice of each kind of table it changed, once.
TEST_F(AcctWriteTest, EveryWriteTellsTheWindowsOnceWhateverWroteIt) {
  // A message-only window is never shown but can receive posted messages. It belongs to this
  // thread, whose queue PeekMessage reads.
  gNoticeWindow = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(gNoticeWindow);
  TUiHooks hooks;
  hooks.MainWindow = [] { return gNoticeWindow; };
  SetUiHooks(hooks);
  auto insertAccount = [](const char* code) {
    std::unique_ptr<TScetRec> a(NewScetRec(PStr(code), 1, PStr("name")));
    // Insert returns 0 on success.
    return PlScetDb->Insert(a.get()) == 0;
  };
  struct TCase {
    const char* name;
    std::function<bool()> write;
    // Compared as a whole, so a missing, repeated, extra or misplaced notice fails the case.
    std::vector<WPARAM> notices;
  };
  std::vector<TCase> cases = {
      {"operation appended", [&] { return Append(Day(3), {{"10", "60", 5}}, "new") > 0; }, {kCmHozOpsChanged}},
      {"initial balance stored", [&] { return PutScetOst(Account("50").get(), {12345, 0}, false); }, {kCmOstChanged}},
      {"requisite saved",
       [&] {
         std::unique_ptr<TRekvRec> r(NewRekvRec(PStr("INN"), kTypeRequisite));
         return RekvDb->Insert(r.get()) == 0;
       },
       {kCmRekvChanged}},
      // A load names every table it may fill, the balances among them.
      {"exchange load of an account and an operation",
       [&] {
         TExchangeLoad load(PlScetDb, HozOpDb);
         bool ok = load.Began() && insertAccount("80");
         ok = ok && Append(Day(4), {{"80", "60", 7}}, "loaded") > 0;
         return load.End(ok);
       },
       {kCmPlScetChanged, kCmOstChanged, kCmHozOpsChanged}},
      {"many writes of one command",
       [&] {
         // The batch is destroyed only after the return value has been computed, so it spans all
         // three inserts. Three separate writes then leave one notice.
         TAcctNoticeBatch batch;
         return insertAccount("81") && insertAccount("82") && insertAccount("83");
       },
       {kCmPlScetChanged}},
      {"write rolled back",
       [&] {
         TAcctTransaction write({PlScetDb});
         bool ok = write.Began() && insertAccount("84");
         // True only when the insert worked and End(false) reported the write as not kept, so the
         // empty list of notices belongs to a real change that was undone.
         return ok && !write.End(false);
       },
       {}},
  };
  TakeNotices();
  for (TCase& c : cases) {
    // Clears a chart mark left by the previous case, so the check after the write sees only this
    // case's own.
    TakePlScetChangedNotice();
    ASSERT_TRUE(c.write()) << c.name;
    EXPECT_EQ(TakeNotices(), c.notices) << c.name;
    // Derived from the expected notices: the chart mark must be set exactly when the chart's
    // notice is posted.
    bool chart = std::find(c.notices.begin(), c.notices.end(), kCmPlScetChanged) != c.notices.end();
    EXPECT_EQ(TakePlScetChangedNotice(), chart) << c.name;
  }
  // The hooks are emptied before the window is destroyed, so no later write asks them for a dead
  // window.
  SetUiHooks(TUiHooks{});
  DestroyWindow(gNoticeWindow);
  gNoticeWindow = nullptr;
}

}  // namespace
