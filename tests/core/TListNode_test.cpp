/*
 * Exercises the singly linked node lists and the pointer collection, which frees its items by a
 * rule chosen per collection. The list tests push nodes at the head, then reverse, append, remove
 * and free them, and read the result back through a helper that walks Next. The collection tests
 * store counting objects or plain addresses, and learn from destructor counts, callbacks and error
 * codes what was freed or refused. Kind decides how an item is freed, so a test that stores
 * addresses it does not own must change Kind before items are removed or the collection is
 * destroyed.
 */
#include "core/TListNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TClassCollection.h"
#include "core/TBaseObj.h"
#include "core/Text1251.h"
#include "core/UiText.h"

namespace {

// A null Text comes back from PStrFromHeap as an empty string, so an empty node still adds an
// entry to the result.
std::vector<std::string> Texts(TStrNode* n) {
  std::vector<std::string> out;
  for (; n; n = static_cast<TStrNode*>(n->Next)) {
    PStr t;
    PStrFromHeap(n->Text, t);
    out.emplace_back(t.View());
  }
  return out;
}

TEST(TListNode, BuildReverseAppendRemove) {
  TStrNode* list = nullptr;
  // Each node takes the list so far as its Next, so pushing a, b, c gives c, b, a.
  for (const char* t : {"a", "b", "c"}) list = NewStrNode(PStr(t), list);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"c", "b", "a"}));
  list = ListReverse(list);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ListCount(list), 3);

  TStrNode* empty = NewStrNode(PStr(""), nullptr);
  EXPECT_EQ(empty->Text, nullptr);
  ListAppend(list, empty);
  EXPECT_EQ(ListCount(list), 4);

  // A node on the stack that belongs to no list: the removal must return false and not try to
  // delete it.
  TStrNode stranger(nullptr);
  EXPECT_FALSE(ListRemove(list, &stranger));
  EXPECT_TRUE(ListRemove(list, list->Next));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "c", ""}));
  ListFreeAll(list);
  EXPECT_EQ(list, nullptr);

  TListNode* one = NewPtrNode(&stranger, nullptr);
  EXPECT_EQ(ListReverse(one), one);
  EXPECT_EQ(one->Next, nullptr);
  ListFreeAll(one);
  EXPECT_EQ(ListReverse<TListNode>(nullptr), nullptr);
}

TEST(TListNode, TaggedRecordAndResourceNodes) {
  TTaggedStrNode* tagged = NewTaggedStrNode(PStr("x"), 42, nullptr);
  TTaggedStrNode* clone = CloneTaggedStrNode(tagged);
  EXPECT_EQ(clone->Tag, 42);
  // The clone needs its own heap copy of the text, because both nodes are deleted separately
  // below.
  EXPECT_NE(clone->Text, tagged->Text);
  EXPECT_EQ(PStrCompare(clone->Text, tagged->Text), 0);
  delete clone;
  delete tagged;

  TRecStrNode* rec = NewRecStrNode(PStr("r"), -7, 3, nullptr);
  EXPECT_EQ(rec->Value, -7);
  EXPECT_EQ(rec->Flag, 3);
  delete rec;

  TStrNode* res = NewStrNodeRes(12001, nullptr);
  PStr t;
  PStrFromHeap(res->Text, t);
  EXPECT_EQ(std::string(t.View()), trw::UiText(12001));
  delete res;
}

// Counts destructor runs in an int of the test, which must outlive the collection holding the
// object.
struct Counted : TBaseObj {
  int* destroyed;
  explicit Counted(int* d) : destroyed(d) {}
  ~Counted() override { ++*destroyed; }
};

TEST(TClassCollection, OwnsAndShrinksOneSlotAtATime) {
  int destroyed = 0;
  TCList c(1);
  EXPECT_EQ(c.IndexOf(nullptr), TClassCollection::kNoIndex);
  auto* a = new Counted(&destroyed);
  auto* b = new Counted(&destroyed);
  c.Add(a);
  c.Add(b);
  c.InsertAt(0, new Counted(&destroyed));
  EXPECT_EQ(c.Count, 3);
  EXPECT_EQ(c.IndexOf(a), 1);
  int capacity = c.Capacity;
  c.Remove(a);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(c.Capacity, capacity - 1);
  c.AtDelete(TClassCollection::kNoIndex);
  c.AtDelete(-1);
  EXPECT_EQ(c.Count, 2);
  // Removing a moved b down from index 2 to 1; index 2 now equals Count and gives null instead of
  // an error.
  EXPECT_EQ(c.At(1), b);
  EXPECT_EQ(c.At(2), nullptr);
  c.Clear();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(c.Capacity, 0);
}

TEST(TClassCollection, RefusesToGrowPastItsLimit) {
  std::vector<int> errors;
  TClassCollection c(20000);
  EXPECT_EQ(c.Capacity, 16383);
  c.Kind = 0;  // not freed
  c.CallbackData = &errors;
  c.ErrorProc = [](void* ctx, int code) { static_cast<std::vector<int>*>(ctx)->push_back(code); };
  // One static address fills every slot, which works only because kind 0 leaves items alone.
  static int item;
  for (int i = 0; i < TClassCollection::kMaxCount; ++i) c.Add(&item);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(c.Count, TClassCollection::kMaxCount);
  c.Add(&item);
  c.InsertAt(0, &item);
  EXPECT_EQ(c.Count, TClassCollection::kMaxCount);
  // Add at the limit reports ceGrow and then ceAdd, while InsertAt reports ceGrow alone, so two
  // calls leave three codes.
  EXPECT_EQ(errors, (std::vector<int>{TClassCollection::ceGrow, TClassCollection::ceAdd,
                                      TClassCollection::ceGrow}));
  c.RaiseErrors = 1;
  EXPECT_THROW(c.Add(&item), ECollection);
}

TEST(TClassCollection, KindsFreeByTheirOwnRule) {
  struct Case {
    uint8_t kind;
    int width;
  } widths[] = {{3, 4}, {4, 0}, {6, 2}, {8, 1}, {10, 0}, {11, 0}};
  for (const auto& w : widths) {
    TClassCollection c(0);
    c.SetKind(w.kind);
    EXPECT_EQ(c.ItemSize(), w.width) << int(w.kind);
  }

  std::vector<void*> freed;
  TClassCollection procs(1);
  procs.Kind = 10;
  procs.CallbackData = &freed;
  procs.FreeProc = [](void* ctx, void* item) { static_cast<std::vector<void*>*>(ctx)->push_back(item); };
  int x;
  procs.Add(&x);
  procs.Clear();
  EXPECT_EQ(freed, (std::vector<void*>{&x}));

  TClassCollection texts(1);
  texts.Kind = 4;
  texts.Add(NewHeapPStr(PStr("abc")));
  texts.Kind = 5;
  texts.Add(CStrNew("def"));
  // Kind applies to the whole collection at the moment of freeing, so it is switched back to match
  // the item at index 0 before that item goes, then to 5 for the one left.
  texts.Kind = 4;
  texts.AtDelete(0);
  texts.Kind = 5;
  texts.Clear();  // both freed by their own rule (a leak or a crash shows otherwise)

  int errorSeen = 0;
  TClassCollection tested(1);
  tested.Kind = 0;
  tested.CallbackData = &errorSeen;
  tested.ErrorProc = [](void* ctx, int code) { *static_cast<int*>(ctx) = code; };
  tested.Add(nullptr);
  tested.Add(&x);
  tested.Add(&errorSeen);
  // The throw for &x is caught inside FirstThat, reported as ceTest, and the search goes on. The
  // predicate would accept null, so the result also shows that the null added first is never
  // offered to it.
  void* found = tested.FirstThat([&](void* p) {
    if (p == &x) throw 1;
    return true;
  });
  EXPECT_EQ(found, &errorSeen);
  EXPECT_EQ(errorSeen, TClassCollection::ceTest);
}

}  // namespace
