// The entries of operations read along the journal from one kept cursor: the
// same lists as the operation's own read, in any order of asking, and afresh
// after a write once the walk is told to jump.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HozOpTest.h"
#include "accounting/EntryWalk.h"

namespace {

class EntryWalkTest : public hozoptest::HozOpTest {
 protected:
  // What a list of entries holds, with the identifiers noted as read.
  static std::string Describe(THozOpRec* op) {
    std::string out;
    for (int32_t i = 0; i < op->Entries->Count; ++i) {
      TProvRec* e = op->Entries->Entry(i);
      out += std::string(e->Debit.View()) + ">" + std::string(e->Credit.View()) + ":" + std::to_string(e->Sum) +
             "#" + std::to_string(e->Id) + " ";
    }
    out += op->EntriesRead ? "read:" : "unread:";
    for (int32_t id : op->ReadEntryIds) out += std::to_string(id) + ",";
    return out;
  }
  // Operation n of the journal as the journal reads it, and its row alone.
  static std::unique_ptr<THozOpRec> At(int32_t n, uint16_t mode) {
    return std::unique_ptr<THozOpRec>(static_cast<THozOpRec*>(GetRecordAt(HozOpDb, n, mode)));
  }
  void MakeJournal() {
    Append(Day(2), {{"01", "50", 100}, {"10", "51", 200}, {"62", "60", 300}}, "a");
    Append(Day(2), {{"50", "01", 1}}, "b");
    Append(Day(5), {}, "empty");
    Append(Day(5), {{"60", "62", 7}, {"01", "10", 8}}, "c");
    // Earlier than the ones before: its identifier is larger than theirs, its place is first.
    Append(Day(1), {{"51", "50", 9}, {"10", "60", 10}}, "first");
    Append(Day(9), {{"01", "62", 11}}, "last");
    RereadCursors(HozOpDb);
    RereadCursors(HozOpDb->Provs);
  }
};

TEST_F(EntryWalkTest, EveryOrderOfAskingGivesTheOperationsOwnEntries) {
  MakeJournal();
  const int32_t count = int32_t(GetRecordCount(HozOpDb));
  ASSERT_EQ(count, 6);
  std::vector<std::string> expected;
  for (int32_t n = 0; n < count; ++n) expected.push_back(Describe(At(n, 0).get()));
  EXPECT_EQ(expected[0].substr(0, 6), "51>50:");  // the journal's order, not the identifiers'
  struct TOrder {
    const char* name;
    std::vector<int32_t> positions;
    bool jumpBetween;
  } orders[] = {
      {"forward", {0, 1, 2, 3, 4, 5}, false},
      {"backward", {5, 4, 3, 2, 1, 0}, false},
      {"the same operation twice", {1, 1, 2, 2, 0, 0}, false},
      {"skipping ahead", {0, 3, 5}, false},
      {"jumps told", {4, 0, 5, 1, 3}, true},
  };
  for (const TOrder& order : orders) {
    SCOPED_TRACE(order.name);
    TEntryWalk walk(HozOpDb->Provs);
    ASSERT_TRUE(walk.Ok());
    for (int32_t n : order.positions) {
      if (order.jumpBetween) walk.Jump();
      std::unique_ptr<THozOpRec> op = At(n, kReadNoEntries);
      ASSERT_TRUE(op);
      EXPECT_EQ(op->Entries->Count, 0);
      ASSERT_TRUE(walk.Fill(op.get()));
      EXPECT_EQ(Describe(op.get()), expected[size_t(n)]) << "position " << n;
    }
  }
}

TEST_F(EntryWalkTest, AWriteIsSeenOnceTheWalkJumps) {
  MakeJournal();
  TEntryWalk walk(HozOpDb->Provs);
  std::unique_ptr<THozOpRec> first = At(0, kReadNoEntries);
  ASSERT_TRUE(walk.Fill(first.get()));
  // The next operation's entries are read ahead by now; it changes meanwhile.
  std::unique_ptr<THozOpRec> second = At(1, 0);
  TProvRec* added = NewProvRec();
  added->Debit = PStr("62");
  added->Credit = PStr("51");
  added->Sum = 4242;
  second->Entries->Insert(added);
  second->Entries->Changed = true;
  ASSERT_TRUE(UpdateHozOp(HozOpDb, second.get()));
  walk.Jump();
  std::unique_ptr<THozOpRec> again = At(1, kReadNoEntries);
  ASSERT_TRUE(walk.Fill(again.get()));
  EXPECT_EQ(Describe(again.get()), Describe(At(1, 0).get()));
  EXPECT_NE(Describe(again.get()).find(":4242#"), std::string::npos) << Describe(again.get());
}

}  // namespace
