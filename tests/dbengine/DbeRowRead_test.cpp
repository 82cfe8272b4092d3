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

// The same after a field was added while the cursor stood on its row: the
// row's record is shorter than the table's now, the new field reads blank.
TEST_F(DbeTest, SwitchToAnIndexOnAFieldAddedAfterTheRowWasRead) {
  DbeTableDesc d;
  d.name = "GROWN";
  d.fields = {Fld("ID", kFldInt32)};
  d.indexes = {Index("GROWN.PX", {1}, true)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("GROWN", "GROWN.PX");
  for (int i = 1; i <= 3; i++) {
    Rec r(c);
    r.Int(1, i);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  Rec before(c);
  ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
  for (int i = 0; i < 2; i++) ASSERT_EQ(DbeGetNextRecord(c, false, before.data(), nullptr), kDbeOk);
  ASSERT_EQ(DbeAddFields(db, "GROWN", {Fld("NOTE", kFldZString, 30)}), kDbeOk);
  ASSERT_EQ(DbeAddIndex(c, Index("NOTE", {2}, false)), kDbeOk);
  ASSERT_EQ(DbeSwitchToIndex(c, "NOTE", 0, true), kDbeOk);
  DbeCursorProps props;
  ASSERT_EQ(DbeGetCursorProps(c, &props), kDbeOk);
  Rec r(c);
  memset(r.data(), 0x55, props.recordSize);  // what the reader must overwrite
  ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(1), 2);
  EXPECT_EQ(r.GetStr(2), "");
  DbeCloseCursor(c);
}

// A row read ahead keeps only its own order's key: switched to another order,
// and to a third after an index before it was dropped, the cursor stays on its
// row and moves on from it in the new order.
TEST_F(DbeTest, SwitchBetweenOrdersStaysOnTheRowReadAhead) {
  DbeTableDesc d;
  d.name = "ORDERS";
  d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 20), Fld("CODE", kFldInt32)};
  d.indexes = {Index("ORDERS.PX", {1}, true), Index("NAME", {2}, false), Index("CODE", {3}, false)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("ORDERS", "ORDERS.PX");
  const char* names[] = {"e", "b", "d", "a", "c"};
  const int codes[] = {30, 50, 10, 20, 40};
  for (int i = 0; i < 5; i++) {
    Rec r(c);
    r.Int(1, i + 1).Str(2, names[i]).Int(3, codes[i]);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
  }
  Rec r(c);
  ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
  for (int i = 0; i < 3; i++) ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(r.GetInt(1), 3);  // "d", code 10
  ASSERT_EQ(DbeSwitchToIndex(c, "NAME", 0, true), kDbeOk);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetStr(2), "e");
  ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetStr(2), "c");  // on ID 5, code 40
  ASSERT_EQ(DbeSwitchToIndex(c, "CODE", 0, true), kDbeOk);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 50);
  ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 30);  // on ID 1, "e"
  // NAME dropped: CODE moves to its place, and the row's key is read again.
  ASSERT_EQ(DbeDeleteIndex(c, "NAME", 0), kDbeOk);
  ASSERT_EQ(DbeSwitchToIndex(c, "ORDERS.PX", 0, true), kDbeOk);
  ASSERT_EQ(DbeSwitchToIndex(c, "CODE", 0, true), kDbeOk);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 40);
  DbeCloseCursor(c);
}
