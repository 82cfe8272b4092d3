/*
 * Checks a table of fixed-size records that Insert keeps in key order, while Append and SetAt put
 * a record where the caller says. A small derived table supplies the comparison, and a helper
 * reads the keys back by index. Find hands back the place of a record or, for a missing key, the
 * place where it belongs.
 */
#include "core/TRecordTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/PStr.h"

namespace {

struct Rec {
  int32_t key;
  int32_t value;
};

struct KeyTable : TRecordTable {
  KeyTable() : TRecordTable(sizeof(Rec)) {}
  // Looks at the key alone, so records with the same key but different values count as duplicates
  // and Insert refuses the second.
  int CompareRecords(const void* a, const void* b) override {
    return CompareInt(static_cast<const Rec*>(a)->key, static_cast<const Rec*>(b)->key);
  }
};

std::vector<int32_t> Keys(KeyTable& t) {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < t.Count(); ++i) {
    Rec r;
    t.GetAt(i, &r);
    keys.push_back(r.key);
  }
  return keys;
}

TEST(TRecordTable, SortedInsertAndSearch) {
  KeyTable t;
  int32_t index = -1;
  Rec probe{5, 0};
  EXPECT_FALSE(t.Find(&probe, index));
  EXPECT_EQ(index, 0);

  for (int32_t k : {30, 10, 20}) {
    Rec r{k, k * 2};
    EXPECT_TRUE(t.Insert(&r));
  }
  Rec twin{20, 99};
  EXPECT_FALSE(t.Insert(&twin));  // nothing inserted: said so
  EXPECT_EQ(Keys(t), (std::vector<int32_t>{10, 20, 30}));
  Rec held;
  EXPECT_TRUE(t.Find(&twin, index));
  t.GetAt(index, &held);
  EXPECT_EQ(held.value, 40);  // the held record, not the refused one
  probe.key = 25;
  EXPECT_FALSE(t.Find(&probe, index));
  // 25 belongs between 20 at index 1 and 30 at index 2.
  EXPECT_EQ(index, 2);

  for (int i = 0; i < 40; ++i) {  // past the first 16 slots
    Rec r{100 + i, 0};
    t.Insert(&r);
  }
  EXPECT_EQ(t.Count(), 43);
  EXPECT_EQ(t.ErrorFlag, 0);
}

TEST(TRecordTable, AppendSetGetDelete) {
  KeyTable t;
  Rec a{3, 1}, b{1, 2};
  EXPECT_EQ(t.Append(&a), 0);
  EXPECT_TRUE(t.SetAt(1, &b));  // index = Count appends
  // With two records held, 2 would be the append position; 3 would leave a gap and is refused.
  EXPECT_FALSE(t.SetAt(3, &b));
  EXPECT_EQ(Keys(t), (std::vector<int32_t>{3, 1}));  // appending keeps the given order
  Rec c{7, 7};
  EXPECT_TRUE(t.SetAt(0, &c));
  EXPECT_EQ(Keys(t), (std::vector<int32_t>{7, 1}));

  Rec out;
  EXPECT_FALSE(t.GetAt(5, &out));
  EXPECT_EQ(t.ErrorFlag, 0);  // cleared after the failure
  EXPECT_FALSE(t.Delete(-1));
  EXPECT_TRUE(t.Delete(0));
  EXPECT_EQ(Keys(t), (std::vector<int32_t>{1}));
  EXPECT_TRUE(t.Clear());
  EXPECT_EQ(t.Count(), 0);
}

}  // namespace
