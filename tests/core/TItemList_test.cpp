/*
 * Checks the object list, its sorted form, the creation of objects that may fail, and the posting
 * of notifications to the main window. Small items with an integer key show order, storage and
 * destruction, and a wrapper collects the errors a list reports. A list frees the items it holds,
 * so most items are made with new, and those on the stack must either be refused or be taken out
 * before the list goes. The lists start in plain heap memory and move to a movable block as they
 * grow, and the tests follow Limit and the real slot count separately.
 */
#include "core/TItemList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/TBaseObj.h"
#include "core/UiHooks.h"
#include "core/VectorStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An object with a key that counts its destructions.
struct Item : TBaseObj {
  int key;
  // Not owned; may be null, and otherwise has to outlive the item.
  int* destroyed;
  Item(int k, int* d = nullptr) : key(k), destroyed(d) {}
  ~Item() override {
    if (destroyed) ++*destroyed;
  }
  // Writes one byte where SaveTo writes two, so the output shows which of them a list called. Key
  // 99 is written before the refusal and therefore stays in the stream.
  bool WriteTo(TDataStream& s, uint16_t mode) override {
    StreamWriteU8(s, static_cast<uint8_t>(key));
    return s.Status == 0 && key != 99;  // 99 refuses to write
  }
  void SaveTo(TDataStream& s) override { StreamWriteU16(s, static_cast<uint16_t>(key)); }
};

// Records the errors it is told of.
template <class Base>
struct Recording : Base {
  // Pairs of code and info in the order they were reported. The base's own handling is not called,
  // so a test can go on after an error.
  std::vector<std::pair<int32_t, int32_t>> errors;
  using Base::Base;
  void Error(int32_t code, int32_t info) override { errors.push_back({code, info}); }
};

struct IntList : TSortedObjList {
  using TSortedObjList::TSortedObjList;
  // Points into the item itself, so the key is valid only as long as the item and follows changes
  // to it.
  const void* KeyOf(void* item) override { return &static_cast<Item*>(item)->key; }
  int Compare(const void* a, const void* b) override {
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
  }
};

// The index must be valid, since At gives null for a wrong one.
int Key(TItemList& list, int i) { return static_cast<Item*>(list.At(i))->key; }

TEST(TItemList, GrowsFromHeapIntoMovableBlockAndStaysThere) {
  Recording<TObjList> empty(0, 0);
  Item lone(1);
  EXPECT_FALSE(empty.Insert(&lone));
  EXPECT_EQ(empty.errors, (std::vector<std::pair<int32_t, int32_t>>{{coOverflow, 0}}));
  EXPECT_EQ(empty.Items, nullptr);

  TObjList list(10, 1);
  // Ten items fit the plain heap array; the eleventh raises Limit by Delta to 11 and moves the
  // array into the movable block.
  for (int i = 0; i < 10; ++i) list.Insert(new Item(i));
  EXPECT_EQ(list.Block, nullptr);
  list.Insert(new Item(10));
  EXPECT_NE(list.Block, nullptr);
  EXPECT_EQ(list.Limit, 11);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(Key(list, i), i);

  list.AtFree(10);
  list.AtFree(9);
  list.AtFree(8);
  list.AtFree(7);
  list.AtFree(6);
  list.SetLimit(5);
  EXPECT_EQ(list.Limit, 6);  // never below Count
  list.AtFree(5);
  list.SetLimit(5);
  EXPECT_EQ(list.Limit, 5);
  // Five slots would fit the heap again, but a list that has moved to the block does not go back.
  EXPECT_NE(list.Block, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Key(list, i), i);
}

// Limit keeps its Delta steps (StoreItems writes it) while the array grows by
// more; the items survive every move, from the heap into the movable block too.
TEST(TItemList, LimitFollowsDeltaWhileTheArrayGrowsAhead) {
  struct Case {
    int32_t limit, delta, count;
  };
  for (Case c : {Case{0, 1, 3000}, Case{4, 3, 11}, Case{10, 10, 2001}, Case{1, 7, 100}, Case{5, 5, 10}}) {
    SCOPED_TRACE(testing::Message() << c.limit << "/" << c.delta << " x" << c.count);
    TObjList list(c.limit, c.delta);
    int32_t expected = c.limit;
    for (int i = 0; i < c.count; ++i) {
      ASSERT_TRUE(list.Insert(new Item(i)));
      // Item i arrives when the list holds i items, so it finds the list full when i equals the
      // limit. From 4 with delta 3, items 4, 7 and 10 raise it to 7, 10 and 13.
      if (i == expected) expected += c.delta;
      ASSERT_EQ(list.Limit, expected);
      ASSERT_GE(list.Slots(), list.Limit);
      ASSERT_EQ(list.Block != nullptr, list.Slots() > 10);
    }
    for (int i = 0; i < c.count; ++i) ASSERT_EQ(Key(list, i), i);
    VectorStream st;
    list.StoreItems(st);
    // The stored head is Count, Limit and Delta, each 32 bits with the low byte first. It must
    // hold the stepped Limit and not the larger slot count.
    Bytes head(st.data.begin(), st.data.begin() + 12), want(12);
    for (int k = 0; k < 4; ++k) {
      want[k] = uint8_t(c.count >> 8 * k);
      want[4 + k] = uint8_t(expected >> 8 * k);
      want[8 + k] = uint8_t(c.delta >> 8 * k);
    }
    EXPECT_EQ(head, want);
  }
}

// Inserting in the middle and at the front of a list whose array has room
// beyond Limit, then shrinking it to Count and growing again.
TEST(TItemList, InsertsInTheMiddleOfAGrownArray) {
  TObjList list(0, 10);
  std::vector<int> model;
  for (int i = 0; i < 500; ++i) {
    // Goes round front, middle and end, while a plain vector takes the same edits as the model to
    // compare with.
    int at = i % 3 == 0 ? 0 : i % 3 == 1 ? list.Count / 2 : list.Count;
    ASSERT_TRUE(list.AtInsert(at, new Item(i)));
    model.insert(model.begin() + at, i);
  }
  list.AtFree(250);
  model.erase(model.begin() + 250);
  // 499 items are left, so a limit of 0 is raised to 499 and the spare slots are given up. The
  // next insert finds the list full and adds Delta, which gives 509.
  list.SetLimit(0);
  EXPECT_EQ(list.Limit, 499);
  EXPECT_EQ(list.Slots(), 499);
  ASSERT_TRUE(list.AtInsert(100, new Item(-1)));
  model.insert(model.begin() + 100, -1);
  EXPECT_EQ(list.Limit, 509);
  ASSERT_EQ(list.Count, int32_t(model.size()));
  for (int i = 0; i < list.Count; ++i) ASSERT_EQ(Key(list, i), model[i]);
  // Full to its Limit with room beyond it: shrinking to Count gives the room back.
  while (list.Count < list.Limit) ASSERT_TRUE(list.Insert(new Item(0)));
  ASSERT_GT(list.Slots(), list.Limit);
  list.SetLimit(list.Count);
  EXPECT_EQ(list.Slots(), list.Count);
}

// A full list that may not grow refuses the item, reports the overflow with
// the count and keeps what it holds.
TEST(TItemList, AFullListWithoutDeltaReportsOverflow) {
  Recording<TObjList> list(12, 0);
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(list.Insert(new Item(i)));
  // Lives on the stack, which is fine because a refused item stays with the caller.
  Item extra(99);
  EXPECT_FALSE(list.Insert(&extra));
  EXPECT_FALSE(list.AtInsert(3, &extra));
  EXPECT_EQ(list.errors, (std::vector<std::pair<int32_t, int32_t>>{{coOverflow, 12}, {coOverflow, 12}}));
  EXPECT_EQ(list.Count, 12);
  EXPECT_EQ(list.Limit, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Key(list, i), i);
}

TEST(TItemList, IndexErrorsAreReportedAndChangeNothing) {
  Recording<TObjList> list(5, 5);
  Item a(1), b(2);
  list.Insert(&a);
  EXPECT_TRUE(list.AtInsert(1, &b));  // index = Count appends
  // AtInsert and AtDelete report info 0, while At and AtPut report the index they were given; all
  // use code -1.
  EXPECT_FALSE(list.AtInsert(3, &b));
  EXPECT_EQ(list.At(-1), nullptr);
  EXPECT_EQ(list.At(2), nullptr);
  list.AtDelete(2);
  list.AtPut(5, &a);
  EXPECT_EQ(list.errors,
            (std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {-1, -1}, {-1, 2}, {-1, 0}, {-1, 5}}));
  EXPECT_EQ(list.Count, 2);
  // Takes the items out without freeing them. Both live on the stack, and the list would otherwise
  // free them when it is destroyed.
  list.DeleteAll();
}

TEST(TItemList, WalksReadCountAfresh) {
  TObjList list(5, 5);
  for (int i = 0; i < 4; ++i) list.Insert(new Item(i));
  std::vector<int> seen;
  // The key is read before AtFree destroys the item. The items are then 0, 2, 3 and the walk goes
  // on at index 2, so it sees 3 and ends at the new Count.
  list.ForEach([&](void* p) {
    seen.push_back(static_cast<Item*>(p)->key);
    if (static_cast<Item*>(p)->key == 1) list.AtFree(1);
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 3}));  // the item moved into slot 1 is skipped
  void* found = list.FirstThat([](void* p) { return static_cast<Item*>(p)->key > 2; });
  EXPECT_EQ(static_cast<Item*>(found)->key, 3);
  EXPECT_EQ(list.FirstThat([](void*) { return false; }), nullptr);
}

TEST(TSortedList, SearchAndInsertWithAndWithoutDuplicates) {
  IntList list(5, 5);
  int32_t index = -1;
  // With no items the key is not compared. The index must still be set, to 0, where the first item
  // would go.
  EXPECT_FALSE(list.Search(&index, index));
  EXPECT_EQ(index, 0);

  for (int k : {5, 1, 3}) EXPECT_TRUE(list.InsertNew(new Item(k)));
  Item twin(3);
  EXPECT_FALSE(list.InsertNew(&twin));  // refused, and said so
  EXPECT_FALSE(list.Insert(&twin));
  EXPECT_EQ(list.Count, 3);
  // Among 1, 3, 5 the key 4 is missing, and the index returned, 2, is the place to insert it.
  int key = 4;
  EXPECT_FALSE(list.Search(&key, index));
  EXPECT_EQ(index, 2);

  // Search now finds the first of equal keys, so a new item goes before its equals: 1, second,
  // first, 5. IndexOf then looks for the pointer itself, and twin is not found although its key
  // is.
  list.Duplicates = 1;
  auto* first = new Item(3);
  auto* second = new Item(3);
  list.Insert(first);
  list.Insert(second);  // lands before the equal ones
  EXPECT_EQ(list.At(1), second);
  EXPECT_EQ(list.At(2), first);
  key = 3;
  EXPECT_TRUE(list.Search(&key, index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.IndexOf(first), 2);
  EXPECT_EQ(list.IndexOf(&twin), -1);
}

TEST(TSortedList, DeleteAndFreeActOnTheVeryItemOnly) {
  int destroyed = 0;
  Recording<IntList> list(5, 5);
  auto* held = new Item(7, &destroyed);
  list.Insert(new Item(2, &destroyed));
  list.Insert(held);
  Item twin(7, &destroyed);  // equal key, not held

  EXPECT_EQ(list.IndexOf(&twin), 1);  // by key, as specified
  // Removal must check that the item found by key is the very same pointer. Otherwise the held
  // item would be lost; instead each call reports an error.
  list.Delete(&twin);
  list.Free(&twin);
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(list.errors.size(), 2u);

  // The keys now stand as 2, 1, out of order, so a search by key 1 would look before the 2 and
  // miss the item.
  held->key = 1;  // a key changed in place is still found by pointer
  list.Free(held);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(list.Count, 1);
}

TEST(TObjList, WriteToAndStoreItemsForms) {
  VectorStream empty;
  TObjList none(0, 0);
  EXPECT_TRUE(none.WriteTo(empty));
  EXPECT_EQ(empty.data, (Bytes{0, 0}));

  TObjList list(5, 5);
  list.Insert(new Item(7));
  list.Insert(new Item(8));
  VectorStream s;
  EXPECT_TRUE(list.WriteTo(s));
  // A 16-bit count, then one byte from each item's WriteTo.
  EXPECT_EQ(s.data, (Bytes{2, 0, 7, 8}));

  VectorStream st;
  list.StoreItems(st);
  // Three 32-bit numbers, Count, Limit and Delta, then a 16-bit key from each item's SaveTo.
  EXPECT_EQ(st.data, (Bytes{2, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 7, 0, 8, 0}));

  list.Insert(new Item(99));
  list.Insert(new Item(9));
  VectorStream stopped;
  EXPECT_FALSE(list.WriteTo(stopped));
  EXPECT_EQ(stopped.data, (Bytes{4, 0, 7, 8, 99}));  // stops at the failing item
}

TEST(TObjList, MoreItemsThanTheCountHoldsFailsInsteadOfWrapping) {
  Item shared(1);
  // One item more than a 16-bit count can hold; cut to a word, 0x10000 would be stored as 0. The
  // limit is just enough, as the list may not grow.
  IntList list(0x10000, 0);
  list.Duplicates = 1;
  for (int i = 0; i < 0x10000; ++i) list.AtInsert(i, &shared);
  VectorStream s;
  EXPECT_FALSE(list.WriteTo(s));
  EXPECT_EQ(s.Status, stWriteError);
  EXPECT_TRUE(s.data.empty());
  list.DeleteAll();  // the one item is not the list's
}

TEST(TBaseObj, FailedConstructionDestroysAndGivesNil) {
  struct Refusing : Item {
    using Item::Item;
    bool InitFields() override { return false; }
  };
  struct Loading : Item {
    using Item::Item;
    // The base part is read first, and a failed read leaves a status that turns into false, which
    // makes the creation fail.
    bool CreateFrom(TDataStream& s) {
      if (!Item::CreateFrom(s)) return false;
      key = StreamReadU8(s);
      return s.Status == 0;
    }
  };
  int destroyed = 0;
  EXPECT_EQ(NewObj<Refusing>(1, &destroyed), nullptr);
  EXPECT_EQ(destroyed, 1);

  VectorStream good(Bytes{42});
  // The arguments after the stream go to the constructor; the key 0 given here is then replaced by
  // the 42 read from the stream.
  Loading* obj = NewObjFrom<Loading>(good, 0, &destroyed);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->key, 42);
  FreeObjNil(obj);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(destroyed, 2);

  VectorStream empty;
  EXPECT_EQ(NewObjFrom<Loading>(empty, 0, &destroyed), nullptr);
  EXPECT_EQ(destroyed, 3);
}

// Null until the test creates the window; the hook reads it at each call and so sees the change.
HWND gMain = nullptr;

TEST(PostAppNotify, ReachesTheMainWindowOnlyOnceThereIsOne) {
  PostAppNotify(50004);  // no hooks installed yet
  TUiHooks hooks;
  hooks.MainWindow = [] { return gMain; };
  SetUiHooks(hooks);
  PostAppNotify(50004);  // no main window yet
  gMain = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(gMain, nullptr);
  MSG msg;
  // The calls made before the window existed were dropped and not kept for it.
  EXPECT_FALSE(PeekMessageA(&msg, gMain, 0, 0, PM_REMOVE));
  PostAppNotify(50001);
  ASSERT_TRUE(PeekMessageA(&msg, gMain, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kAppNotifyMessage);
  EXPECT_EQ(msg.wParam, 50001u);
  EXPECT_EQ(msg.lParam, 0);
  // The hooks go first, so that nothing can be posted to a destroyed window.
  SetUiHooks(TUiHooks{});
  DestroyWindow(gMain);
}

}  // namespace
