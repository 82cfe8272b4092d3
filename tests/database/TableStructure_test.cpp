/*
 * Tests how table indexes and field widths are compared with their definitions, and how packing a
 * table leaves it. The tests on real tables create one, reopen it or pack it, and then look at its
 * cursors and row count; the descriptor test needs no database and fills the structures by hand.
 */
#include "database/TableStructure.h"

#include <gtest/gtest.h>

#include "DbTestTable.h"
#include "ModalScript.h"

namespace {

using dbtest::DbTableTest;
using dbtest::TTestTable;

// The test table with a further index on NAME and, optionally, one on ID named MUUID.
class TIndexedTable : public TTestTable {
 public:
  using TTestTable::TTestTable;
  // Index 0 still comes from the base class; only index 1 is added here, on field 2.
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t max, std::string& expr) override {
    if (i == 1) {
      field = 2;
      unique = true;  // asked for, but only MUUID indexes are unique
      return true;
    }
    return TTestTable::IndexDefs(i, field, unique, max, expr);
  }
};

TEST_F(DbTableTest, FurtherIndexIsBuiltOnceAndMatchesItsDefinition) {
  TModalRecorder boxes;
  auto* t = Make<TIndexedTable>("IDX", tfQuietCreate);
  ASSERT_TRUE(t->Cursors[1]);
  delete t;
  // The second open finds the index already built; an attempt to repair it would show in boxes.
  t = Make<TIndexedTable>("IDX", 0);
  ASSERT_TRUE(t->Cursors[1]);
  EXPECT_TRUE(CheckTableIndex(t, 0));
  EXPECT_TRUE(CheckTableIndex(t, 1));
  EXPECT_TRUE(boxes.Shown().empty());  // nothing to repair, nothing asked
  delete t;
}

TEST(TableStructure, IndexDescriptorsAndWidths) {
  DbeIndexDesc d;
  // Identifier indexes are unique when their definitions say so; others never.
  BuildIndexDesc(dkParadox, d, "OPER_NUMB", false, true, nullptr, 3);
  EXPECT_TRUE(d.unique);
  BuildIndexDesc(dkParadox, d, "OPER_NUMB", false, false, nullptr, 4);
  EXPECT_FALSE(d.unique);
  BuildIndexDesc(dkParadox, d, "MCOD", false, true, nullptr, 1);
  EXPECT_FALSE(d.unique);
  BuildIndexDesc(dkParadox, d, "muuid", false, true, nullptr, 3);
  EXPECT_TRUE(d.unique);
  BuildIndexDesc(dkParadox, d, "T.PX", true, false, nullptr, 2);
  EXPECT_TRUE(d.primary && d.unique);
  EXPECT_EQ(d.fieldCount, 2);

  TFieldDef* def = AddCharFieldDef("MCOMMENT", 101, 101, nullptr, 0, 255);
  // The definition accepts widths from 101 to 255, both ends included.
  struct Case {
    int width;
    bool matches;
  } cases[] = {{120, true}, {100, false}, {101, true}, {255, true}, {256, false}};
  for (const Case& c : cases) {
    DbeFieldDesc e;
    strcpy(e.name, "MCOMMENT");
    e.type = kFldZString;
    e.units1 = static_cast<int16_t>(c.width);
    EXPECT_EQ(FieldDefMatches(*def, e), c.matches) << c.width;
  }
  FreeFieldDefs(def);
}

TEST_F(DbTableTest, PackKeepsRowsAndReopens) {
  TTestTable* t = Make("PCK", tfQuietCreate);
  Add(t, "a");
  int32_t b = Add(t, "b");
  TDbRecord* r = t->FindByKey(b, 0);
  ASSERT_TRUE(r);
  ASSERT_TRUE(t->Delete(r, true));
  delete r;
  EXPECT_TRUE(PackTableObject(t));
  EXPECT_TRUE(GetMainCursor(t));
  // Of the two rows added one was deleted, so packing must keep one and leave a usable main
  // cursor.
  EXPECT_EQ(GetRecordCount(t), 1u);
  EXPECT_TRUE(TestExclusive(t));
  delete t;
}

}  // namespace
