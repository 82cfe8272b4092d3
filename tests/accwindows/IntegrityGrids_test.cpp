// The repair grid of entries: the code at fault stands out beside its state,
// and an entry another workstation deleted since the check shows "-"; a
// repair of it asks nothing and touches nothing: the user is told once.
#include "JournalFixture.h"
#include "accounting/Integrity.h"
#include "accwindows/IntegrityGrids.h"

namespace {

using namespace journaltest;

struct TCell {
  std::string text;
  bool warning;
};

std::vector<TCell> RowOf(TTableGrid* grid, int32_t row) {
  std::vector<TCell> cells;
  TTaggedStrNode* chain = grid->GetRowCells(row);
  for (TTaggedStrNode* n = chain; n; n = static_cast<TTaggedStrNode*>(n->Next))
    cells.push_back({std::string(reinterpret_cast<const char*>(n->Text + 1), n->Text[0]),
                     (uint32_t(n->Tag) & kCellWarning) != 0});
  ListFreeAll(chain);
  return cells;
}

class IntegrityGridsTest : public JournalTest {};

TEST_F(IntegrityGridsTest, EntriesShowTheCodeAtFaultAndADashWhenGone) {
  AppendAsHeld(Day(2), {{"99", "51", 100}, {"50", "98", 200}, {"97", "96", 300}});
  TProvErrorLists lists;
  ASSERT_TRUE(CollectProvErrors(HozOpDb, lists, 0));
  ASSERT_EQ(lists.Entries.size(), 3u);
  ASSERT_EQ(ExecSqlDirect(db, "DELETE FROM PROVOD WHERE DEBIT='97'"), 0);
  uint16_t left = 0xABCD;
  auto* grid = new TProvErrorGrid(main, lists, PlScetDb, HozOpDb, &left);

  struct {
    int32_t row;
    std::vector<std::string> texts;
    bool debitWarns, creditWarns;
  } cases[] = {
      {0, {"99", "51", "нет счета дебета"_ru}, true, false},
      {1, {"50", "98", "нет счета кредита"_ru}, false, true},
      {2, {"-", "-", "-"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    std::vector<TCell> cells = RowOf(grid, c.row);
    ASSERT_EQ(cells.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(cells[i].text, c.texts[i]);
    EXPECT_EQ(cells[0].warning, c.debitWarns);
    EXPECT_EQ(cells[1].warning, c.creditWarns);
    EXPECT_FALSE(cells[2].warning);
  }

  // The deleted entry alone: no question, one message, the list as it was.
  JournalTest::Script script;
  EXPECT_FALSE(grid->Repair({2}));
  EXPECT_EQ(script.boxes, std::vector<std::string>{"Запись удалена"_ru});
  EXPECT_EQ(lists.Entries.size(), 3u);

  // What Cancel hands to the check: the rows, or the mark of an interrupted one.
  grid->HandLeft();
  EXPECT_EQ(left, 3);
  grid->Interrupted = true;
  grid->HandLeft();
  EXPECT_EQ(left, kCountInterrupted);
  TUiObject::Free(grid);
}

}  // namespace
