#include "accounting/exchange/Merge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ShpTest.h"
#include "accounting/LockDate.h"

using namespace exchtest;

namespace {

// The open database and another one in a folder of its own, with the same
// small chart; the other one's tables are made, filled and closed by Other().
class MergeTest : public ShpTest {
 public:
  std::string otherDir;
  void SetUp() override {
    ShpTest::SetUp();
    otherDir = dbtest::TempDir("trwmrg");
    MergeMode = 2;
  }
  void TearDown() override {
    trwtest::RemoveTree(otherDir);
    ShpTest::TearDown();
  }

  // Runs fill with the other database's tables in place of the program's.
  template <class Fill>
  void Other(Fill&& fill) {
    DbeDatabase* handle = nullptr;
    ASSERT_TRUE(OpenDbHandle(handle, PStr(otherDir), false));
    TPlScetTable* ownChart = PlScetDb;
    TPlOstTable* ownOst = PlOstDb;
    THozOpTable* ownOps = HozOpDb;
    PlScetDb = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, handle, tfQuietCreate);
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, handle, tfQuietCreate);
    HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, handle, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlScetDb && PlOstDb && HozOpDb);
    AddAll({"01", "10", "50", "51", "60", "62"});
    fill();
    FreeObjNil(HozOpDb);
    FreeObjNil(PlOstDb);
    FreeObjNil(PlScetDb);
    CloseDbHandle(handle);
    PlScetDb = ownChart;
    PlOstDb = ownOst;
    HozOpDb = ownOps;
  }

  static std::vector<std::string> Contents() {
    std::vector<std::string> out;
    for (auto& [content, number] : Journal()) out.push_back(content);
    std::sort(out.begin(), out.end());
    return out;
  }
};

using Texts = std::vector<std::string>;

// Mode 2 adds what the journal did not hold before the merge: two equal
// operations of the other database both arrive, and a second merge adds nothing.
TEST_F(MergeTest, OnlyNewOperationsByContent) {
  Append(Day(2), {{"50", "51", 100}}, "both");
  Other([&] {
    Append(Day(2), {{"50", "51", 100}}, "both");
    Append(Day(3), {{"62", "01", 5}}, "twice");
    Append(Day(3), {{"62", "01", 5}}, "twice");
    std::unique_ptr<TScetRec> goods(NewScetRec(PStr("41"), 1 | sfQuantity, PStr("goods")));
    goods->Unit = PStr("kg");
    ASSERT_EQ(PlScetDb->Insert(goods.get()), 0);
    ASSERT_TRUE(PutScetOst(goods.get(), {700, 7}, false));
  });
  TModalRecorder boxes;
  ASSERT_TRUE(MergeFromFolder(1, otherDir, false, 2)) << BoxTexts(boxes);
  EXPECT_EQ(Contents(), (Texts{"both", "twice", "twice"}));
  std::unique_ptr<TScetRec> goods(FindScet(PStr("41")));
  ASSERT_TRUE(goods);
  EXPECT_EQ(std::string(goods->Unit.View()), "kg");
  TOstValues ost;
  GetScetOst(goods.get(), ost);
  EXPECT_EQ(ost.Sum, 700);
  EXPECT_EQ(ost.Qty, 7);
  ASSERT_TRUE(MergeFromFolder(1, otherDir, false, 2));
  EXPECT_EQ(Contents(), (Texts{"both", "twice", "twice"}));
  // Mode 1 takes every operation again.
  ASSERT_TRUE(MergeFromFolder(1, otherDir, false, 1));
  EXPECT_EQ(Contents(), (Texts{"both", "both", "twice", "twice", "twice", "twice"}));
}

// Modes 3 and 4 go by the unique identifier; 4 overwrites the present operation.
TEST_F(MergeTest, ByIdentifierAddsOrOverwrites) {
  auto shared = MakeOp(Day(2), {{"50", "51", 100}}, "mine");
  ASSERT_EQ(HozOpDb->Insert(shared.get()), 0);
  MUUID id = *GetHozOpUuid(shared.get());
  Other([&] {
    auto theirs = MakeOp(Day(2), {{"50", "60", 999}, {"62", "01", 1}}, "theirs");
    SetHozOpUuid(theirs.get(), id);
    ASSERT_EQ(HozOpDb->Insert(theirs.get()), 0);
    Append(Day(4), {{"62", "01", 5}}, "new");
  });
  TModalRecorder boxes;
  ASSERT_TRUE(MergeFromFolder(1, otherDir, false, 3));
  EXPECT_EQ(Contents(), (Texts{"mine", "new"}));
  // "new" came with its identifier: it is overwritten, not added again.
  ASSERT_TRUE(MergeFromFolder(1, otherDir, false, 4));
  EXPECT_EQ(Contents(), (Texts{"new", "theirs"}));
  RereadCursors(HozOpDb);
  int32_t at = FindHozOpByUuid(HozOpDb, id);
  ASSERT_EQ(at, shared->Id);
  auto stored = Read(at);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Entries->Count, 2);
  EXPECT_EQ(stored->Entries->Entry(0)->Sum, 999);
  EXPECT_EQ(MergeMode, 4);
}

// A database is never merged with itself, however its folder is written.
TEST_F(MergeTest, RefusesItself) {
  Append(Day(2), {{"50", "51", 100}}, "one");
  TSnapshot before = Snapshot();
  TModalRecorder boxes;
  CreateDirectoryA((dir + "\\sub").c_str(), nullptr);
  for (std::string name : {dir, dir + "\\", dir + "\\sub\\..", dir + "\\.\\"}) {
    EXPECT_FALSE(MergeFromFolder(1, name, false, 1)) << name;
    EXPECT_EQ(Snapshot(), before);
  }
  EXPECT_TRUE(boxes.Shown().empty()) << BoxTexts(boxes);
}

// An account of another side: Yes takes the other side, Cancel stops the merge.
TEST_F(MergeTest, SideConflictAsks) {
  Other([&] {
    std::unique_ptr<TScetRec> cash(FindScet(PStr("50")));
    cash->Flags = static_cast<uint16_t>((cash->Flags & ~sfSideMask) | 2);
    ASSERT_TRUE(SaveRecord(PlScetDb, cash.get()));
    Append(Day(2), {{"50", "51", 100}}, "theirs");
  });
  {
    TModalRecorder boxes({IDCANCEL});
    EXPECT_FALSE(MergeFromFolder(1, otherDir, false, 1));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(OpCount(), 0u);
  }
  TModalRecorder boxes({IDYES});
  EXPECT_TRUE(MergeFromFolder(1, otherDir, false, 1)) << BoxTexts(boxes);
  std::unique_ptr<TScetRec> cash(FindScet(PStr("50")));
  EXPECT_EQ(cash->Flags & sfSideMask, 2);
  EXPECT_EQ(Contents(), (Texts{"theirs"}));
}

// Operations the journal refuses (here: dated before the lock date) do not
// stop the merge: the others arrive, and the refused ones are listed with why.
TEST_F(MergeTest, RefusedOperationsAreListedAndTheRestMerged) {
  Other([&] {
    Append(Day(3), {{"50", "51", 100}}, "early");
    Append(Day(5), {{"62", "01", 5}}, "late");
    Append(Day(6), {{"62", "01", 7}}, "later");
  });
  SetLockDate(true, Day(4));
  for (uint8_t mode : {1, 3}) {
    TModalRecorder boxes;
    EXPECT_TRUE(MergeFromFolder(1, otherDir, false, mode)) << BoxTexts(boxes);
    ASSERT_FALSE(boxes.Shown().empty());
    const std::string& list = boxes.Last().text;
    EXPECT_NE(list.find("Не добавлено хозяйственных операций: 1"_ru), std::string::npos) << BoxTexts(boxes);
    EXPECT_NE(list.find("N 1 "), std::string::npos) << BoxTexts(boxes);
    EXPECT_NE(list.find("даты блокировки"_ru), std::string::npos) << BoxTexts(boxes);
  }
  SetLockDate(false, 0);
  // Mode 1 and mode 3 each brought the two open-period operations.
  EXPECT_EQ(Contents(), (Texts{"late", "late", "later", "later"}));
}

}  // namespace
