// The write order: numbers within a date, insertion at a position, the
// matching of a changed operation's entries, deletion, renumbering, refusals,
// and every write stored whole or not at all.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "HozOpTest.h"
#include "ModalScript.h"
#include "core/Text1251.h"
#include "database/DbEngineCalls.h"
#include "database/TEventNetTable.h"
#include "dbengine/DbEngine.h"
#include "sqlite3.h"

namespace {

using hozoptest::HozOpTest;
using hozoptest::TProvRow;
using J = std::vector<std::pair<std::string, uint16_t>>;

// Counts the statements of the table gate and refuses the identifier of the
// n-th one, so that exactly that statement fails.
struct TFailingJournal {
  static inline int32_t next = 5000;
  static inline int calls = 0;
  static inline int failAt = 0;
  static void Install(int failAtCall) {
    calls = 0;
    failAt = failAtCall;
    TTableServices s;
    s.PostEventAndWait = [](const unsigned char*, bool) {
      ++calls;
      return calls == failAt ? kNoIdAvailable : next++;
    };
    s.SetEventResult = [](const unsigned char*, int32_t, uint16_t) { return true; };
    SetTableServices(s);
  }
};

class HozOpWriteTest : public HozOpTest {
 public:
  // What both tables hold: the journal with identifiers, and every entry row.
  struct TState {
    J journal;
    std::vector<int32_t> ids;
    std::vector<TProvRow> rows;
    bool operator==(const TState&) const = default;
  };
  TState State() {
    TState state{Journal(), {}, ProvRows()};
    ForEachRecord(HozOpDb, [&](TDbRecord* r) {
      state.ids.push_back(r->Id);
      return false;
    });
    return state;
  }
  // Gives the stored `second` the identifier of `first`, entries included, as
  // a damaged database may hold them; the shared identifier.
  int32_t Duplicate(THozOpRec* first, THozOpRec* second) {
    MakeIdentifierIndexesAsOlder();
    for (const char* table : {"HOZOP", "PROVOD"}) {
      std::string sql = std::string("UPDATE ") + table + " SET OPER_NUMB=" + std::to_string(first->Id) +
                        " WHERE OPER_NUMB=" + std::to_string(second->Id);
      EXPECT_EQ(ExecSqlDirect(db, sql.c_str()), 0);
    }
    RereadCursors(HozOpDb);
    return first->Id;
  }
  // RenumberKeys on the stored row of the operation with that identifier text.
  bool RenumberByUuid(const PStr& uuid, int32_t oldId, int32_t newId) {
    DbeCursor* cursor = nullptr;
    if (DbeCloneCursor(GetMainCursor(HozOpDb), true, false, &cursor) != 0) return false;
    std::vector<uint8_t> buffer;
    bool found = false;
    AllocRecordBuffer(cursor, buffer);
    DbeSetToBegin(cursor);
    while (!found && DbeGetNextRecord(cursor, false, buffer.data(), nullptr) == 0) {
      char text[40] = {};
      bool blank = false;
      DbeGetField(cursor, FieldNumber(HozOpDb, "MUUID"), buffer.data(), text, sizeof text, &blank);
      found = uuid.View() == text;
    }
    bool ok = found && HozOpDb->RenumberKeys(cursor, buffer.data(), newId, oldId);
    CloseCursor(cursor);
    return ok;
  }
  // Swaps the first two entries, adds one, moves the operation to day 4 and changes its content.
  bool ChangeEverything(int32_t id) {
    auto op = Read(id);
    void* first = op->Entries->At(0);
    op->Entries->AtPut(0, op->Entries->At(1));
    op->Entries->AtPut(1, first);
    TProvRec* added = NewProvRec();
    added->Debit = PStr("62");
    added->Credit = PStr("51");
    added->Sum = 9;
    op->Entries->Insert(added);
    op->Date = Day(4);
    SetHeapPStr(op->Content, PStr("changed"));
    return HozOpDb->Update(op.get());
  }
  void StoreAt(DayNum date, uint16_t number, const char* content) {
    auto op = MakeOp(date, {{"01", "60", 10}, {"10", "60", 20}}, content);
    op->NumInDate = number;
    ASSERT_EQ(InsertHozOp(HozOpDb, op.get()), 0);
  }
};

TEST_F(HozOpWriteTest, InsertingAtAPosition) {
  struct Case {
    const char* name;
    std::function<void(HozOpWriteTest&)> fill;
    const char* ref;  // content of the reference, or nullptr
    DayNum date;
    J want;
  } cases[] = {
      {"first of its date: the date shifts",
       [](HozOpWriteTest& t) {
         t.StoreAt(Day(2), 0, "a");
         t.StoreAt(Day(2), 1, "b");
         t.StoreAt(Day(1), 0, "z");
       },
       "a", Day(2), J{{"z", 0}, {"x", 0}, {"a", 1}, {"b", 2}}},
      {"a gap below the reference",
       [](HozOpWriteTest& t) {
         t.StoreAt(Day(2), 2, "a");
         t.StoreAt(Day(2), 5, "b");
       },
       "b", Day(2), J{{"a", 2}, {"x", 4}, {"b", 5}}},
      {"no gap in the middle",
       [](HozOpWriteTest& t) {
         t.StoreAt(Day(2), 0, "a");
         t.StoreAt(Day(2), 1, "b");
         t.StoreAt(Day(2), 2, "c");
       },
       "b", Day(2), J{{"a", 0}, {"x", 1}, {"b", 2}, {"c", 3}}},
      {"a reference of a later date: the end of the own date",
       [](HozOpWriteTest& t) {
         t.StoreAt(Day(2), 0, "a");
         t.StoreAt(Day(3), 0, "b");
       },
       "b", Day(2), J{{"a", 0}, {"x", 1}, {"b", 0}}},
      {"a reference of an earlier date: the end of the own date",
       [](HozOpWriteTest& t) {
         t.StoreAt(Day(2), 0, "a");
         t.StoreAt(Day(3), 0, "b");
         t.StoreAt(Day(3), 1, "c");
       },
       "a", Day(3), J{{"a", 0}, {"b", 0}, {"c", 1}, {"x", 2}}},
      {"no reference: the number as it is",
       [](HozOpWriteTest& t) { t.StoreAt(Day(2), 0, "a"); }, nullptr, Day(2), J{{"a", 0}, {"x", 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(HozOpDb->ClearNoAsk());
    c.fill(*this);
    std::unique_ptr<THozOpRec> ref;
    if (c.ref) {
      ForEachRecord(HozOpDb, [&](TDbRecord* r) {
        if (hozoptest::ContentOf(static_cast<THozOpRec*>(r)) == c.ref) ref = Read(r->Id);
        return false;
      });
      ASSERT_TRUE(ref);
    }
    auto op = MakeOp(c.date, {{"50", "51", 5}, {"51", "50", 6}}, "x");
    op->NumInDate = 7;
    EXPECT_TRUE(InsertHozOpAt(HozOpDb, op.get(), ref.get()));
    EXPECT_EQ(Journal(), c.want);
    // Every entry carries its operation's date and number.
    std::map<int32_t, std::pair<DayNum, uint16_t>> keys;
    ForEachRecord(HozOpDb, [&](TDbRecord* r) {
      auto* o = static_cast<THozOpRec*>(r);
      keys[o->Id] = {o->Date, o->NumInDate};
      return false;
    });
    for (const TProvRow& row : ProvRows()) {
      ASSERT_TRUE(keys.count(row.operNumb)) << row.provId;
      EXPECT_EQ(keys[row.operNumb], std::make_pair(row.date, row.numInDate)) << row.provId;
    }
  }
}

TEST_F(HozOpWriteTest, ChangingAnOperationMatchesItsEntries) {
  int32_t id = Append(Day(4), {{"01", "60", 100}, {"10", "60", 200}, {"50", "51", 300}}, "before");
  auto op = Read(id);
  ASSERT_TRUE(op);
  std::vector<int32_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(op->Entries->Entry(i)->Id);

  // Only the content: the operation's row, and no entry.
  SetHeapPStr(op->Content, PStr("after"));
  dbtest::TFakeJournal::posts = 0;
  ASSERT_TRUE(HozOpDb->Update(op.get()));
  EXPECT_EQ(dbtest::TFakeJournal::posts, 1);
  EXPECT_EQ(hozoptest::ContentOf(Read(id).get()), "after");

  // Swapping the first two: the entry now first keeps its row, the other comes back with a new one.
  op = Read(id);
  void* first = op->Entries->At(0);
  op->Entries->AtPut(0, op->Entries->At(1));
  op->Entries->AtPut(1, first);
  ASSERT_TRUE(HozOpDb->Update(op.get()));
  auto back = Read(id);
  ASSERT_EQ(back->Entries->Count, 3);
  EXPECT_EQ(back->Entries->Entry(0)->Id, ids[1]);
  EXPECT_EQ(back->Entries->Entry(0)->Sum, 200);
  EXPECT_NE(back->Entries->Entry(1)->Id, ids[0]);
  EXPECT_EQ(back->Entries->Entry(1)->Sum, 100);
  EXPECT_EQ(back->Entries->Entry(1)->Id, op->Entries->Entry(1)->Id) << "the caller learns the new identifier";
  EXPECT_EQ(back->Entries->Entry(2)->Id, ids[2]);
  EXPECT_EQ(back->FirstSum, 200);

  // The last entry removed, a switched-off one added: sums and state recomputed.
  op = Read(id);
  op->Entries->AtFree(2);
  TProvRec* added = NewProvRec();
  added->Debit = PStr("62");
  added->Credit = PStr("51");
  added->Sum = 7;
  added->Flags = 1;
  op->Entries->Insert(added);
  ASSERT_TRUE(HozOpDb->Update(op.get()));
  back = Read(id);
  ASSERT_EQ(back->Entries->Count, 3);
  EXPECT_EQ(back->Entries->Entry(2)->Sum, 7);
  EXPECT_EQ(back->Entries->Entry(2)->NumInHoz, 2);
  EXPECT_EQ(back->AllSum, 307);
  EXPECT_EQ(back->State, 'H');
  EXPECT_EQ(ProvRows().size(), 3u);

  // A new date: the caller sets the number first, every entry follows.
  Append(Day(6), {{"01", "60", 1}}, "other");
  op = Read(id);
  op->Date = Day(6);
  ASSERT_TRUE(SetAppendNumber(HozOpDb, op.get()));
  EXPECT_EQ(op->NumInDate, 1);
  ASSERT_TRUE(HozOpDb->Update(op.get()));
  for (const TProvRow& row : ProvRows())
    if (row.operNumb == id) EXPECT_EQ(std::make_pair(row.date, row.numInDate), std::make_pair(Day(6), uint16_t(1)));
}

TEST_F(HozOpWriteTest, DeletingRemovesTheEntriesWithTheOperation) {
  int32_t keep = Append(Day(1), {{"01", "60", 1}}, "keep");
  int32_t gone = Append(Day(1), {{"01", "60", 2}, {"10", "60", 3}}, "gone");
  auto op = Read(gone);
  ASSERT_TRUE(HozOpDb->Delete(op.get(), true));
  EXPECT_EQ(Journal(), (J{{"keep", 0}}));
  std::vector<TProvRow> rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].operNumb, keep);

  auto never = MakeOp(Day(1), {{"01", "60", 1}});
  dbtest::TFakeJournal::posts = 0;
  EXPECT_FALSE(HozOpDb->Delete(never.get(), true));
  EXPECT_EQ(dbtest::TFakeJournal::posts, 0) << "nothing to delete for an operation never stored";
}

TEST_F(HozOpWriteTest, WritesAreRefusedBeforeTheLockDateAndForAWorkPlaceNotInUse) {
  int32_t early = Append(Day(5), {{"01", "60", 1}}, "early");
  int32_t late = Append(Day(20), {{"01", "60", 1}}, "late");
  SetLockDate(true, Day(10));
  auto state = State();
  TModalRecorder boxes;
  auto before = MakeOp(Day(9), {{"01", "60", 1}}, "new");
  EXPECT_EQ(HozOpDb->Insert(before.get()), 1);
  EXPECT_FALSE(InsertHozOpAt(HozOpDb, before.get(), nullptr));
  auto op = Read(early);
  SetHeapPStr(op->Content, PStr("changed"));
  EXPECT_FALSE(HozOpDb->Update(op.get()));
  EXPECT_FALSE(HozOpDb->Delete(op.get(), true));
  // Moving a later operation to before the lock date, or an earlier one after it.
  op = Read(late);
  op->Date = Day(9);
  EXPECT_FALSE(HozOpDb->Update(op.get()));
  op = Read(early);
  op->Date = Day(15);
  EXPECT_FALSE(HozOpDb->Update(op.get()));
  EXPECT_EQ(State(), state);
  auto onTheDate = MakeOp(Day(10), {{"01", "60", 1}}, "on");
  EXPECT_EQ(HozOpDb->Insert(onTheDate.get()), 0);

  SetLockDate(false, 0);
  auto third = MakeOp(Day(20), {{"01", "60", 1}}, "third's");
  third->WorkPlace = 3;
  ASSERT_EQ(HozOpDb->Insert(third.get()), 0);
  AddUser("clerk", "", 0, 2);
  {
    auto clerk = Stored("clerk");
    clerk->WorkPlaces2 = PStr("2");
    ASSERT_TRUE(StoreUser(UserDb, *clerk));
  }
  Become("clerk");
  op = Read(late);
  op->WorkPlace = 3;
  ASSERT_TRUE(CanAccessWorkPlace(3, 0));
  EXPECT_FALSE(CanAccessWorkPlace(3, 1));
  state = State();
  EXPECT_FALSE(HozOpDb->Update(op.get()));
  EXPECT_FALSE(HozOpDb->Delete(op.get(), true));
  auto foreign = MakeOp(Day(21), {{"01", "60", 1}}, "foreign");
  foreign->WorkPlace = 3;
  EXPECT_EQ(HozOpDb->Insert(foreign.get()), 1);
  // A copy of work place 3's operation marked as the clerk's own: the stored row decides.
  auto copy = Read(third->Id);
  copy->WorkPlace = 2;
  SetHeapPStr(copy->Content, PStr("taken over"));
  EXPECT_FALSE(HozOpDb->Update(copy.get()));
  EXPECT_FALSE(HozOpDb->Delete(copy.get(), true));
  EXPECT_EQ(State(), state);
  EXPECT_TRUE(boxes.Shown().empty()) << "refusals show nothing: callers test first";
}

// A write that fails at any of its statements leaves both tables as they were.
TEST_F(HozOpWriteTest, AFailureAtAnyStatementLeavesNoPartOfTheWrite) {
  int32_t a = Append(Day(3), {{"01", "60", 1}, {"10", "60", 2}}, "a");
  Append(Day(3), {{"01", "60", 3}}, "b");
  auto dupFirst = MakeOp(Day(5), {{"01", "60", 4}}, "dup1");
  auto dupSecond = MakeOp(Day(5), {{"10", "60", 5}, {"50", "51", 6}}, "dup2");
  dupSecond->NumInDate = 1;
  ASSERT_EQ(InsertHozOp(HozOpDb, dupFirst.get()), 0);
  ASSERT_EQ(InsertHozOp(HozOpDb, dupSecond.get()), 0);
  PStr dupUuid;
  GetHozOpUuidText(dupSecond.get(), dupUuid);
  int32_t dupOld = Duplicate(dupFirst.get(), dupSecond.get());
  struct Kind {
    const char* name;
    std::function<bool()> write;
  } kinds[] = {
      {"append", [&] { return HozOpDb->Insert(MakeOp(Day(3), {{"50", "51", 1}, {"51", "50", 2}, {"01", "10", 3}}).get()) == 0; }},
      {"insert at the first place",
       [&] {
         auto ref = Read(a);
         return InsertHozOpAt(HozOpDb, MakeOp(Day(3), {{"50", "51", 1}, {"51", "50", 2}}).get(), ref.get());
       }},
      {"change with swapped, dropped and added entries", [&] { return ChangeEverything(a); }},
      {"renumber a duplicated identifier", [&] { return RenumberByUuid(dupUuid, dupOld, 9000); }},
      {"delete", [&] { return HozOpDb->Delete(Read(a).get(), true); }},
  };
  TModalRecorder boxes;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto state = State();
    // A failed commit is no better than a failed statement.
    TFailingJournal::Install(0);
    DbeInjectFault(DbeFault::WriteError, 0, true);
    EXPECT_FALSE(kind.write());
    DbeClearFault();
    EXPECT_EQ(State(), state);
    // The k-th statement fails, for every k, until the write has no k-th statement.
    int k = 1;
    for (;; ++k) {
      TFailingJournal::Install(k);
      if (kind.write()) break;
      ASSERT_EQ(State(), state) << "statement " << k;
      ASSERT_LT(k, 50);
    }
    EXPECT_GE(k, 3) << "at least two statements, each failed once";
    EXPECT_NE(State(), state);
  }
}

// Many operations go in a few statements of one write, all of them or none:
// more than one statement takes, so a failure can fall between two of them.
TEST_F(HozOpWriteTest, DeletingManyTogetherStoresAllOrNone) {
  Append(Day(1), {{"01", "60", 1}}, "keep");
  std::vector<std::unique_ptr<THozOpRec>> ops;
  std::vector<THozOpRec*> list;
  for (int i = 0; i < 450; ++i) {
    int32_t id = Append(Day(20 + i % 3), {{"01", "60", i}, {"10", "60", i}}, "gone");
    ops.push_back(Read(id));
    list.push_back(ops.back().get());
  }
  auto state = State();
  // One of them dated before the lock date: none goes.
  SetLockDate(true, Day(21));
  EXPECT_FALSE(DeleteHozOps(HozOpDb, list, true));
  EXPECT_EQ(State(), state);
  SetLockDate(false, 0);
  // The k-th statement fails, for every k, until the write has no k-th statement.
  int k = 1;
  for (;; ++k) {
    TFailingJournal::Install(k);
    if (DeleteHozOps(HozOpDb, list, true)) break;
    ASSERT_EQ(State(), state) << "statement " << k;
    ASSERT_LT(k, 20) << "a few statements, not two for each operation";
  }
  EXPECT_GE(k, 5) << "entries and operations each in more than one statement";
  EXPECT_EQ(Journal(), (J{{"keep", 0}}));
  EXPECT_EQ(ProvRows().size(), 1u);
}

// An operation's fields and entries as a text, to compare two reads of it.
std::string Described(const THozOpRec* op) {
  if (!op) return "nil";
  PStr document;
  GetDocumentText(op, document);
  PStr uuid;
  GetHozOpUuidText(op, uuid);
  std::string out = std::to_string(op->Id) + "|" + hozoptest::ContentOf(op) + "|" + std::string(document.View()) + "|" +
                    std::to_string(op->Date) + "|" + std::to_string(op->NumInDate) + "|" +
                    std::to_string(op->WorkPlace) + "|" + std::to_string(op->OpFlags) + "|" + op->State + "|" +
                    std::to_string(op->AllSum) + "|" + std::string(uuid.View()) + "|" + (op->EntriesRead ? "read" : "");
  for (int32_t i = 0; op->Entries && i < op->Entries->Count; ++i) {
    const TProvRec* e = const_cast<THozOpRec*>(op)->Entries->Entry(i);
    out += " [" + std::to_string(e->Id) + " " + std::string(e->Debit.View()) + ">" + std::string(e->Credit.View()) +
           " " + std::to_string(e->Sum) + " " + std::to_string(e->Qty) + " " + std::to_string(e->Flags) + " " +
           std::to_string(e->NumInHoz) + "]";
  }
  for (int32_t id : op->ReadEntryIds) out += " " + std::to_string(id);
  return out;
}

// Operations read a set to a query are what one read each gives, over
// several sets, in the order asked, nil for one no longer stored.
TEST_F(HozOpWriteTest, OperationsReadInSetsAreThoseReadOneByOne) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 450; ++i) {
    std::string content = "операция №"_ru + std::to_string(i);
    if (i % 7 == 0) {
      ids.push_back(Append(Day(1 + i % 28), {}, content.c_str()));
    } else {
      auto op = MakeOp(Day(1 + i % 28), {{"01", "60", i, 0, 0.5 * i}, {"10", "60", -i, kProvSwitchedOff}}, content.c_str());
      SetDocumentText(op.get(), PStr("Документ с длинным номером "_ru + std::to_string(i)));
      op->OpFlags = uint16_t(i % 3);
      ASSERT_EQ(HozOpDb->Insert(op.get()), 0);
      ids.push_back(op->Id);
    }
  }
  auto gone = Read(ids[333]);
  ASSERT_TRUE(HozOpDb->Delete(gone.get(), true));
  std::vector<int32_t> asked(ids.rbegin(), ids.rend());
  for (bool withEntries : {true, false}) {
    std::vector<std::unique_ptr<THozOpRec>> read;
    ASSERT_TRUE(ReadHozOpSet(HozOpDb, asked, withEntries, read));
    ASSERT_EQ(read.size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
      auto one = Read(asked[i], withEntries ? 0 : kReadNoEntries);
      ASSERT_EQ(Described(read[i].get()), Described(one.get())) << i << (withEntries ? " with entries" : "");
    }
  }
}

// The rows as stored when the write holds the journal decide, in every set:
// one moved before the lock date or to a work place the user may not change
// after the caller read it stops the whole deletion.
TEST_F(HozOpWriteTest, DeletingManyChecksEachOperationAsStoredUnderTheWrite) {
  std::vector<std::unique_ptr<THozOpRec>> ops;
  std::vector<THozOpRec*> list;
  for (int i = 0; i < 450; ++i) {
    ops.push_back(Read(Append(Day(20), {{"01", "60", i}}, "op")));
    list.push_back(ops.back().get());
  }
  uint8_t own = list[0]->WorkPlace;
  ASSERT_NE(own, 3);
  AddUser("clerk", "", 0, 2);
  {
    auto clerk = Stored("clerk");
    clerk->WorkPlaces2 = PStr(std::to_string(own));
    ASSERT_TRUE(StoreUser(UserDb, *clerk));
  }
  struct TCase {
    const char* what;
    DayNum date;
    uint8_t workPlace;
  };
  for (const TCase& c : {TCase{"moved before the lock date", Day(5), own}, TCase{"moved to work place 3", Day(20), 3}}) {
    // Changed meanwhile, as another workstation would: the callers' copies keep the old row.
    auto changed = Read(list[400]->Id);
    changed->Date = c.date;
    changed->WorkPlace = c.workPlace;
    ASSERT_TRUE(HozOpDb->Update(changed.get())) << c.what;
    SetLockDate(true, Day(10));
    Become("clerk");
    auto state = State();
    EXPECT_FALSE(DeleteHozOps(HozOpDb, list, true)) << c.what;
    EXPECT_EQ(State(), state) << c.what;
    LoginAdmin();
    SetLockDate(false, 0);
    changed->Date = Day(20);
    changed->WorkPlace = own;
    ASSERT_TRUE(HozOpDb->Update(changed.get())) << c.what;
  }
  Become("clerk");
  EXPECT_TRUE(DeleteHozOps(HozOpDb, list, true));
  EXPECT_TRUE(Journal().empty());
}

TEST_F(HozOpWriteTest, RenumberingMovesTheChosenOperationWithItsEntries) {
  // Two operations of one date and number share an identifier, as a damaged
  // database may hold them: only the one the cursor stands on moves.
  auto first = MakeOp(Day(2), {{"01", "60", 1}, {"10", "60", 2}}, "first");
  auto second = MakeOp(Day(2), {{"50", "51", 3}}, "second");
  second->NumInDate = 1;
  ASSERT_EQ(InsertHozOp(HozOpDb, first.get()), 0);
  ASSERT_EQ(InsertHozOp(HozOpDb, second.get()), 0);
  PStr uuid;
  GetHozOpUuidText(second.get(), uuid);
  int32_t old = Duplicate(first.get(), second.get());
  EXPECT_FALSE(RenumberByUuid(uuid, old + 1, 9000)) << "another key is left alone";
  EXPECT_TRUE(RenumberByUuid(uuid, old, 9000));

  auto moved = Read(9000);
  ASSERT_TRUE(moved);
  EXPECT_EQ(hozoptest::ContentOf(moved.get()), "second");
  ASSERT_EQ(moved->Entries->Count, 1);
  EXPECT_EQ(moved->Entries->Entry(0)->Sum, 3);
  auto stays = Read(old);
  ASSERT_TRUE(stays);
  EXPECT_EQ(hozoptest::ContentOf(stays.get()), "first");
  EXPECT_EQ(stays->Entries->Count, 2);
}

// A date holds at most 65536 operations: one more is refused, never numbered 0 again.
TEST_F(HozOpWriteTest, ADateWithItsLastNumberTakenRefusesOneMore) {
  StoreAt(Day(2), 0, "first");
  StoreAt(Day(2), 65535, "last");
  auto state = State();
  TModalRecorder boxes;
  EXPECT_EQ(HozOpDb->Insert(MakeOp(Day(2), {{"50", "51", 1}}, "more").get()), 1);
  std::unique_ptr<THozOpRec> first;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    if (hozoptest::ContentOf(static_cast<THozOpRec*>(r)) == "first") first = Read(r->Id);
    return false;
  });
  ASSERT_TRUE(first);
  EXPECT_FALSE(InsertHozOpAt(HozOpDb, MakeOp(Day(2), {{"50", "51", 1}}, "more").get(), first.get()));
  EXPECT_EQ(State(), state);
  // A change of date onto it, too.
  int32_t moved = Append(Day(3), {{"50", "51", 2}}, "moved");
  state = State();
  auto op = Read(moved);
  op->Date = Day(2);
  EXPECT_FALSE(HozOpDb->Update(op.get()));
  EXPECT_EQ(State(), state);
  EXPECT_EQ(boxes.Shown().size(), 3u);
  EXPECT_FALSE(HozOpWriteRefusal().empty());
  // The next date is free.
  EXPECT_EQ(HozOpDb->Insert(MakeOp(Day(4), {{"50", "51", 1}}, "next").get()), 0);
}

// An operation stored without an identifier text gets a fresh one, so that
// such operations never meet in the unique index; a real repeat is refused
// naming the operations' table.
TEST_F(HozOpWriteTest, OperationsStoredWithoutAnIdentifierTextGetFreshOnes) {
  for (const char* content : {"first", "second"}) {
    auto op = MakeOp(Day(2), {{"50", "51", 1}}, content);
    delete op->Uuid;
    op->Uuid = nullptr;
    EXPECT_EQ(AppendHozOp(HozOpDb, op.get()), 0) << content;
  }
  std::vector<std::string> ids;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    PStr text;
    GetHozOpUuidText(static_cast<THozOpRec*>(r), text);
    ids.push_back(std::string(text.View()));
    return false;
  });
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_FALSE(ids[0].empty());
  EXPECT_NE(ids[0], ids[1]);

  TModalRecorder boxes;
  auto again = MakeOp(Day(3), {{"50", "51", 1}}, "again");
  auto stored = Read(Append(Day(3), {{"50", "51", 1}}, "stored"));
  *again->Uuid = *stored->Uuid;
  EXPECT_NE(AppendHozOp(HozOpDb, again.get()), 0);
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_NE(boxes.Last().text.find("HOZOP"), std::string::npos) << boxes.Last().text;
}

// Entries go only on accounts of the chart without sub-accounts, whoever stores them.
TEST_F(HozOpWriteTest, EntriesOnAnAccountMissingFromTheChartOrWithSubAccountsAreRefused) {
  AddAll({"90", "90/1", "90/2"});
  int32_t kept = Append(Day(1), {{"62", "60", 5}}, "kept");
  auto state = State();
  struct Case {
    const char* debit;
    const char* credit;
    const char* why;
  } cases[] = {
      {"62", "90", "Счет 90 имеет субсчета"_ru},
      {"41/", "60", "41/"},
      {"62", "", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debit + std::string(" ") + c.credit);
    EXPECT_EQ(HozOpDb->Insert(MakeOp(Day(2), {{"50", "51", 1}, {c.debit, c.credit, 2}}).get()), 1);
    EXPECT_NE(HozOpWriteRefusal().find(c.why), std::string::npos);
    EXPECT_FALSE(InsertHozOpAt(HozOpDb, MakeOp(Day(2), {{c.debit, c.credit, 2}}).get(), nullptr));
    auto op = Read(kept);
    op->Entries->Entry(0)->Credit = PStr(c.credit);
    op->Entries->Entry(0)->Debit = PStr(c.debit);
    EXPECT_FALSE(HozOpDb->Update(op.get()));
    EXPECT_EQ(State(), state);
  }
  EXPECT_EQ(HozOpDb->Insert(MakeOp(Day(2), {{"62", "90/1", 2}}).get()), 0);
  // An entry stored before its account got sub-accounts stays as it is when the operation changes.
  AddAll({"62/1"});
  auto op = Read(kept);
  SetHeapPStr(op->Content, PStr("kept, changed"));
  EXPECT_TRUE(HozOpDb->Update(op.get()));
}

// A list read in part, or an entry added on another workstation after this
// copy was read, is never taken for entries the user removed.
TEST_F(HozOpWriteTest, ASaveNeverDeletesEntriesItDidNotRead) {
  int32_t id = Append(Day(1), {{"01", "60", 1}, {"10", "60", 2}}, "op");
  auto copy = Read(id);
  // Another workstation adds a third entry meanwhile.
  {
    auto other = Read(id);
    TProvRec* added = NewProvRec();
    added->Debit = PStr("50");
    added->Credit = PStr("51");
    added->Sum = 3;
    other->Entries->Insert(added);
    ASSERT_TRUE(HozOpDb->Update(other.get()));
  }
  auto state = State();
  copy->Entries->AtFree(1);
  EXPECT_FALSE(HozOpDb->Update(copy.get()));
  EXPECT_EQ(State(), state);
  EXPECT_FALSE(HozOpWriteRefusal().empty());
  // Read again, the same change is stored, and the list as read goes on being saved.
  copy = Read(id);
  ASSERT_EQ(copy->Entries->Count, 3);
  copy->Entries->AtFree(1);
  ASSERT_TRUE(HozOpDb->Update(copy.get()));
  copy->Entries->AtFree(0);
  ASSERT_TRUE(HozOpDb->Update(copy.get()));
  ASSERT_EQ(ProvRows().size(), 1u);
  EXPECT_EQ(ProvRows()[0].sum, 3);
  // An operation from a file with the stored identifier replaces the list whole.
  auto file = MakeOp(Day(1), {{"62", "51", 9}}, "from a file");
  file->Id = id;
  ASSERT_TRUE(HozOpDb->Update(file.get()));
  ASSERT_EQ(ProvRows().size(), 1u);
  EXPECT_EQ(ProvRows()[0].sum, 9);
}

// An entry row that does not read (a damaged file: a text in its sum) fails
// the reading of its operation, never a list in part; and a save of a copy
// read before the damage deletes nothing, as it cannot read what is stored.
TEST_F(HozOpWriteTest, ADamagedEntryRowFailsTheReadAndASaveDeletesNothing) {
  int32_t id = Append(Day(1), {{"01", "60", 1}, {"10", "60", 2}, {"50", "51", 3}}, "op");
  auto copy = Read(id);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->Entries->Count, 3);
  const int32_t damaged = copy->Entries->Entry(1)->Id;
  FreeObjNil(HozOpDb);
  ASSERT_EQ(DbeEndBatches(), kDbeOk);
  // The raw count of rows, read past the engine.
  auto rawRows = [&](const std::string& sql) {
    sqlite3* s = nullptr;
    int64_t count = -1;
    if (sqlite3_open_v2((dir + "\\PROVOD.DB").c_str(), &s, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_exec(
          s, sql.c_str(),
          [](void* out, int, char** values, char**) {
            *static_cast<int64_t*>(out) = values[0] ? std::stoll(values[0]) : 0;
            return 0;
          },
          &count, nullptr);
    }
    sqlite3_close(s);
    return count;
  };
  ASSERT_EQ(rawRows("UPDATE data SET MSUM = 'abc' WHERE PROVID = " + std::to_string(damaged) +
                    "; SELECT changes()"),
            1);
  HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
  ASSERT_TRUE(HozOpDb && GetMainCursor(HozOpDb));

  TModalRecorder boxes;
  EXPECT_FALSE(Read(id)) << "no operation with a part of its entries";
  EXPECT_FALSE(boxes.Shown().empty()) << "the damage is reported";
  copy->Entries->AtFree(0);
  EXPECT_FALSE(HozOpDb->Update(copy.get()));
  EXPECT_EQ(rawRows("SELECT COUNT(*) FROM data WHERE OPER_NUMB = " + std::to_string(id)), 3);
  EXPECT_EQ(OpCount(), 1u);
}

// The lock and counter server: identifiers from its counter (the n-th
// refused), and each statement sent to it run by itself, as the server does.
struct TFakeServer {
  static inline DbeDatabase* db = nullptr;
  static inline int32_t next = 7000;
  static inline int ids = 0;
  static inline int failAt = 0;
  static void Install(DbeDatabase* database, int failAtId) {
    db = database;
    ids = 0;
    failAt = failAtId;
    TTableServices s;
    s.ServerGetAutoInc = [](const unsigned char*, int32_t) { return ++ids == failAt ? kNoIdAvailable : next++; };
    s.ServerExecSql = [](const unsigned char*, int32_t, const char* sql) { return int32_t(ExecSqlDirect(db, sql)); };
    SetTableServices(s);
  }
};

TEST_F(HozOpWriteTest, WithTheLockServerAWriteIsStoredWholeOrNotAtAll) {
  int32_t a = Append(Day(3), {{"01", "60", 1}, {"10", "60", 2}}, "a");
  for (TDbTable* t : {static_cast<TDbTable*>(HozOpDb), static_cast<TDbTable*>(HozOpDb->Provs)}) SetServerMode(t, true);
  struct Kind {
    const char* name;
    std::function<bool()> write;
  } kinds[] = {
      {"append", [&] { return HozOpDb->Insert(MakeOp(Day(3), {{"50", "51", 1}, {"51", "50", 2}, {"01", "10", 3}}).get()) == 0; }},
      {"change with swapped and added entries", [&] { return ChangeEverything(a); }},
      {"delete", [&] { return HozOpDb->Delete(Read(a).get(), true); }},
  };
  TModalRecorder boxes;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto state = State();
    TFakeServer::Install(db, 0);
    DbeInjectFault(DbeFault::WriteError, 0, true);
    EXPECT_FALSE(kind.write());
    DbeClearFault();
    EXPECT_EQ(State(), state);
    int k = 1;
    for (;; ++k) {
      TFakeServer::Install(db, k);
      if (kind.write()) break;
      ASSERT_EQ(State(), state) << "identifier " << k;
      ASSERT_LT(k, 50);
    }
    EXPECT_NE(State(), state);
  }
  for (TDbTable* t : {static_cast<TDbTable*>(HozOpDb), static_cast<TDbTable*>(HozOpDb->Provs)}) SetServerMode(t, false);
}

//--- Another workstation: this program run again on the same folder

constexpr const char* kChildFolder = "TRW_HOZOP_CHILD_FOLDER";
constexpr int kChildOps = 200;

// The child's own opening of the database, as a workstation opens it.
class TChildWorkstation {
 public:
  bool Open() {
    char folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableA(kChildFolder, folder, MAX_PATH)) return false;
    dbtest::gTraceIni = std::string(folder) + "\\trace.ini";
    dbtest::gUserIni = std::string(folder) + "\\TRW.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = dbtest::gUserIni;
      return true;
    };
    names.DatabaseIniName = [](uint32_t, std::string* name) {
      *name = dbtest::gTraceIni;
      return true;
    };
    SetAppIniNames(names);
    if (!StartDbEngine() || !OpenDbHandle(db_, PStr(folder), false)) return false;
    UserDb = trw::ConstructObj<TUserTable>([](TUserTable&) { return true; }, db_, uint16_t(tfCursorMode));
    if (!UserDb || CheckLogin(PStr(UiText(18503)), "").result != TLoginResult::Accepted) return false;
    EventNetDb = trw::ConstructObj<TEventNetTable>([](TEventNetTable&) { return true; }, db_, uint16_t(tfCursorMode));
    PlScetDb = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, db_, uint16_t(0));
    HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db_, uint16_t(0));
    if (!EventNetDb || !PlScetDb || !HozOpDb) return false;
    SetTableServices(NetTableServices());
    return true;
  }
  ~TChildWorkstation() {
    FreeObjNil(HozOpDb);
    FreeObjNil(PlScetDb);
    FreeObjNil(EventNetDb);
    LogOut();
    FreeObjNil(UserDb);
    if (db_) CloseDbHandle(db_);
    CloseDbEngine();
  }

 private:
  DbeDatabase* db_ = nullptr;
};

TEST(HozOpChild, AppendThroughTheJournal) {
  if (!GetEnvironmentVariableA(kChildFolder, nullptr, 0)) GTEST_SKIP() << "run by the workstation test";
  TChildWorkstation child;
  ASSERT_TRUE(child.Open());
  int failed = 0;
  for (int i = 0; i < kChildOps; ++i) {
    auto op = HozOpTest::MakeOp(HozOpTest::Day(1), {{"01", "60", i}, {"10", "60", 1}}, "child");
    if (HozOpDb->Insert(op.get()) != 0) ++failed;
  }
  EXPECT_EQ(failed, 0);
}

// Inserts an operation "new" at the place of the operation "b".
TEST(HozOpChild, InsertAtTheOperationB) {
  if (!GetEnvironmentVariableA(kChildFolder, nullptr, 0)) GTEST_SKIP() << "run by the workstation test";
  TChildWorkstation child;
  ASSERT_TRUE(child.Open());
  std::unique_ptr<THozOpRec> ref;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    if (hozoptest::ContentOf(static_cast<THozOpRec*>(r)) == "b")
      ref.reset(static_cast<THozOpRec*>(HozOpDb->FindByKey(r->Id, 0)));
    return false;
  });
  ASSERT_TRUE(ref);
  auto op = HozOpTest::MakeOp(ref->Date, {{"50", "51", 7}}, "new");
  EXPECT_TRUE(InsertHozOpAt(HozOpDb, op.get(), ref.get()));
}

HANDLE StartChild(const std::string& folder, const char* test = "AppendThroughTheJournal") {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string cmd = std::string("\"") + exe + "\" --gtest_filter=HozOpChild." + test;
  SetEnvironmentVariableA(kChildFolder, folder.c_str());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA(kChildFolder, nullptr);
  if (!started) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

void AwaitChild(HANDLE child) {
  ASSERT_TRUE(child);
  ASSERT_EQ(WaitForSingleObject(child, 600000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(child, &code);
  CloseHandle(child);
  EXPECT_EQ(code, 0u);
}

// The change journal shared with the children, as the workstations share it.
class TSharedJournal {
 public:
  explicit TSharedJournal(DbeDatabase* db) {
    journal_ = trw::ConstructObj<TEventNetTable>([](TEventNetTable&) { return true; }, db,
                                                 uint16_t(tfCursorMode | tfQuietCreate));
    EventNetDb = journal_;
    SetSequenceTables({HozOpDb, HozOpDb->Provs});
    SetTableServices(NetTableServices());
    marker_ = journal_ ? WriteEventMarker(journal_) : 0;
  }
  ~TSharedJournal() {
    SetSequenceTables({});
    EventNetDb = nullptr;
    delete journal_;
  }
  bool Ok() const { return journal_ && marker_ > 0; }

 private:
  TEventNetTable* journal_ = nullptr;
  int32_t marker_ = 0;
};

TEST_F(HozOpWriteTest, TwoWorkstationsAppendingToOneDateNeverShareANumber) {
  TSharedJournal shared(db);
  ASSERT_TRUE(shared.Ok());
  HANDLE first = StartChild(dir);
  HANDLE second = StartChild(dir);
  AwaitChild(first);
  AwaitChild(second);
  std::set<uint16_t> numbers;
  for (auto& [content, number] : Journal()) numbers.insert(number);
  EXPECT_EQ(OpCount(), uint32_t(2 * kChildOps));
  EXPECT_EQ(numbers.size(), size_t(2 * kChildOps));
  EXPECT_EQ(*numbers.rbegin(), 2 * kChildOps - 1);
  std::map<int32_t, uint16_t> numberOf;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    numberOf[r->Id] = static_cast<THozOpRec*>(r)->NumInDate;
    return false;
  });
  std::vector<TProvRow> rows = ProvRows();
  EXPECT_EQ(rows.size(), size_t(4 * kChildOps));
  for (const TProvRow& row : rows) EXPECT_EQ(numberOf.at(row.operNumb), row.numInDate) << row.provId;
}

// This workstation holds "b" read before another one inserted at its place
// and moved it up: storing its copy keeps the number the date gives it now.
TEST_F(HozOpWriteTest, AnOperationChangedAfterAnotherWorkstationInsertedBeforeItKeepsItsNewNumber) {
  TSharedJournal shared(db);
  ASSERT_TRUE(shared.Ok());
  Append(Day(1), {{"01", "60", 1}}, "a");
  int32_t b = Append(Day(1), {{"01", "60", 2}, {"10", "60", 3}}, "b");
  Append(Day(1), {{"01", "60", 4}}, "c");
  auto copy = Read(b);
  ASSERT_EQ(copy->NumInDate, 1);
  AwaitChild(StartChild(dir, "InsertAtTheOperationB"));
  ASSERT_EQ(Journal(), (J{{"a", 0}, {"new", 1}, {"b", 2}, {"c", 3}}));

  SetHeapPStr(copy->Content, PStr("b changed"));
  ASSERT_TRUE(HozOpDb->Update(copy.get()));
  EXPECT_EQ(Journal(), (J{{"a", 0}, {"new", 1}, {"b changed", 2}, {"c", 3}}));
  for (const TProvRow& row : ProvRows())
    if (row.operNumb == b) EXPECT_EQ(row.numInDate, 2) << row.provId;
}

}  // namespace
