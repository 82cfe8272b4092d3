// Rows read ahead keep their record and only the values of the index fields:
// a cursor switched to an index added after its row was read still stands on
// that row in the new order.
#include "dbengine/DbeFixture.h"

using namespace dbetest;

TEST_F(DbeTest, SwitchToAnIndexAddedAfterTheRowWasRead) {
  DbeTableDesc d;
  d.name = "ITEMS";
  d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 20)};
  d.indexes = {Index("ITEMS.PX", {1}, true)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("ITEMS", "ITEMS.PX");
  const char* names[] = {"e", "b", "d", "a", "c"};
  for (int i = 0; i < 5; i++) {
    Rec r(c);
    r.Int(1, i + 1).Str(2, names[i]);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  // On ID 3 ("d") by a walk, then NAME gets an index.
  Rec r(c);
  ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
  for (int i = 0; i < 3; i++) ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(r.GetInt(1), 3);
  DbeIndexDesc byName = Index("NAME", {2}, false);
  ASSERT_EQ(DbeAddIndex(c, byName), kDbeOk);
  ASSERT_EQ(DbeSwitchToIndex(c, "NAME", 0, true), kDbeOk);
  ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(1), 3);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetStr(2), "e");
  ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetStr(2), "c");
  DbeCloseCursor(c);
}
