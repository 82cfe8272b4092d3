// Levels, incremental search by typing, the find and replace dialog and sorting
// of the table grid, driven by real keys and the system's own find dialog.
#include "GridFixture.h"

#include <commdlg.h>
#include <dlgs.h>

#include "ModalScript.h"
#include "core/Numbers.h"
#include "core/Text1251.h"

namespace {
// Real key presses and window messages drive a live grid, and the tests then read its public
// state, such as the current row, search text, level depth and sort column. Keys presses its keys
// together and calls Settle, so the expectations after it see the input handled. LevelGrid and
// ReplaceGrid override hooks of SampleGrid to log what the grid asks of them, or to refuse it.
// Make is passed to GridHost as the grid's factory and Host casts the grid back, so both must name
// the same class.
void Keys(GridHost& h, std::initializer_list<WORD> keys) {
  PressKeys(keys);
  h.Settle();
}

// Column 0 of every even row opens a level; a level shows other rows.
class LevelGrid : public SampleGrid {
 public:
  using SampleGrid::SampleGrid;
  std::vector<int32_t> opened;
  bool refuse = false;
  bool IsLevelRow(int32_t row) override { return row % 2 == 0; }
  // Inside a level there are only 10 rows, so an upper position such as row 60 does not exist
  // there and has to be kept by the grid itself.
  int32_t RowCount() override { return GetLevelDepth() > 0 ? 10 : rows; }
  bool OpenLevel(int32_t row) override {
    // A refusal returns before the push, so opened lists accepted levels only.
    if (refuse) return false;
    opened.push_back(row);
    return true;
  }
};

// Counts replacements; refuses from the given one on.
class ReplaceGrid : public SampleGrid {
 public:
  using SampleGrid::SampleGrid;
  int32_t refuseAt = 1000, replaced = 0, begun = 0;
  std::vector<int> ended;
  std::vector<std::string> texts;
  bool ReplaceInCell(const PStr& text, const PStr& replacement, bool) override {
    // The count runs on over several replace runs, so setting refuseAt to the current value of
    // replaced refuses the very next cell.
    if (replaced >= refuseAt) return false;
    texts.push_back(std::string(text.View()) + ">" + std::string(replacement.View()));
    ++replaced;
    return true;
  }
  void BeginReplace() override { ++begun; }
  // The flag is stored as an int, 1 or 0, and one entry is added per call, so the vector also
  // shows how often a run was ended.
  void EndReplace(bool changed) override { ended.push_back(changed); }
};

template <class Grid>
Grid* Host(GridHost& h) {
  // The cast is unchecked: Grid must be the class the host's factory made.
  return static_cast<Grid*>(h.grid);
}
template <class Grid>
SampleGrid* Make(TUiObject* parent, uint16_t options) {
  return new Grid(parent, options);
}
}  // namespace

TEST(GridSearch, TypedLettersMoveToTheFirstRowWithThatBeginningAndTryOnlyTheNewText) {
  GridHost h(0, 6);
  h.grid->lines = {"QQ", "AAA", "ABD", "ABC", "ABX", std::string(40, 'A')};
  h.grid->Refresh();
  h.Settle();
  Keys(h, {'A'});
  EXPECT_EQ(h.grid->CurrentRow, 1);
  Keys(h, {'B'});
  EXPECT_EQ(h.grid->CurrentRow, 2);
  EXPECT_EQ(h.grid->SearchText.View(), "AB");
  TTaggedStrNode* status = h.grid->GetStatusTexts();
  ASSERT_TRUE(status);
  PStr shown;
  PStrFromHeap(status->Text, shown);
  EXPECT_EQ(shown.View(), "Поиск:AB"_ru);
  // The list of status texts belongs to the caller, who frees it after reading.
  ListFreeAll(status);
  // The next letter asks the rows from the current one until it is found.
  h.grid->asked.clear();
  h.grid->IncrementalSearch('c');
  // Row 2, "ABD", fails and row 3, "ABC", matches. Row 1 is not asked again, because it lies above
  // the current row.
  EXPECT_EQ(h.grid->asked, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(h.grid->CurrentRow, 3);
  Keys(h, {'Z'});  // no row begins so: dropped, the row stays
  EXPECT_EQ(h.grid->SearchText.View(), "ABC");
  EXPECT_EQ(h.grid->CurrentRow, 3);
  Keys(h, {VK_BACK});
  EXPECT_EQ(h.grid->SearchText.View(), "AB");
  Keys(h, {VK_ESCAPE});
  EXPECT_EQ(h.grid->SearchText.Len(), 0);
  // At most 31 characters.
  for (int i = 0; i < 32; ++i) h.grid->IncrementalSearch('a');
  EXPECT_EQ(h.grid->SearchText.Len(), 31);
  // Only row 5, with its 40 letters, can match more than three of them; the 32nd letter is
  // dropped.
  EXPECT_EQ(h.grid->CurrentRow, 5);
  Keys(h, {VK_DOWN});  // a carried key ends the search
  EXPECT_EQ(h.grid->SearchText.Len(), 0);
}

TEST(GridSearch, MatchCellTakesWordsCaseStartAndThousandsSeparators) {
  GridHost h(0, 1);
  // Taken from the running system, so the expected results hold whatever separator it uses.
  const char sep = GetThousandsSep();
  struct Case {
    std::string cell, text;
    // An underscore counts as part of a word, so "abc" is not whole in "abc_d"; in "abcd abc" the
    // second word matches.
    bool whole, ignoreCase;
    // 0 accepts a match anywhere; another value is the position, counted from 1, where it must
    // begin. In "xABc" the text "ab" is found with 2 and not with 1.
    int32_t start;
    bool match;
  } cases[] = {
      {"abcd abc", "abc", true, false, 0, true},
      {"abcd", "abc", true, false, 0, false},
      {"abc_d", "abc", true, false, 0, false},
      {"\xE0\xE1\xE2", "\xC0\xC1", false, true, 0, true},  // абв / АБ
      {"\xE0\xE1\xE2", "\xC0\xC1", false, false, 0, false},
      {"xABc", "ab", false, true, 2, true},
      {"xABc", "ab", false, true, 1, false},
      {"", "a", false, true, 0, false},
      {"x", "", false, true, 0, false},
      {std::string("1") + sep + "234,50", "1234", false, true, 0, true},
      {std::string("1") + sep + "234,50", "1 234", false, true, 0, true},
      {"1 234,50", "1234", false, true, 0, sep == ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell + " / " + c.text);
    h.grid->lines = {c.cell};
    EXPECT_EQ(h.grid->MatchCell(PStr(c.text), 0, c.whole, c.ignoreCase, c.start, 0), c.match);
  }
}

TEST(GridSearch, EnterOpensALevelAndEscRestoresTheUpperPosition) {
  GridHost h(kGridLevels, 100, 640, 400, Make<LevelGrid>);
  auto g = Host<LevelGrid>(h);
  // Row 60 is even, so it opens a level, and lies deep enough to scroll the grid, which gives the
  // later check of TopRow a value other than 0.
  g->MoveTo(2, 60);
  h.Settle();
  const int32_t top = g->TopRow;
  ASSERT_GT(top, 0);
  Keys(h, {VK_RETURN});
  EXPECT_EQ(g->opened, std::vector<int32_t>{60});
  EXPECT_EQ(g->GetLevelDepth(), 1);
  EXPECT_EQ(g->CurrentRow, 0);
  EXPECT_EQ(g->TopRow, 0);
  Keys(h, {'R'});  // Esc with a search text only clears it
  Keys(h, {VK_ESCAPE});
  EXPECT_EQ(g->GetLevelDepth(), 1);
  Keys(h, {VK_ESCAPE});
  EXPECT_EQ(g->GetLevelDepth(), 0);
  EXPECT_EQ(g->CurrentRow, 60);
  EXPECT_EQ(g->CurrentColumn, 2);
  EXPECT_EQ(g->TopRow, top);
  // A refused level leaves the grid where it was.
  g->refuse = true;
  g->MoveTo(1, 4);
  // Row 4 is a level row, so the false answer comes from OpenLevel's refusal.
  EXPECT_FALSE(g->EnterLevel(4));
  EXPECT_EQ(g->GetLevelDepth(), 0);
  EXPECT_EQ(g->CurrentRow, 4);
  EXPECT_FALSE(g->RowOpensLevel(5));
  // With 100 rows this index is even and IsLevelRow alone would accept it; the range must be
  // checked too.
  EXPECT_FALSE(g->RowOpensLevel(g->Rows));
}

TEST(GridSearch, FindDialogFindsDownwardsAndReplaceAllCountsReplacements) {
  TModalRecorder boxes;
  GridHost h(0, 10, 640, 400, Make<ReplaceGrid>);
  auto g = Host<ReplaceGrid>(h);
  // As a whole word and with case ignored, "foo" stands in rows 1, 3 and 7.
  g->lines = {"x", "foo", "y", "Foo bar", "z", "food", "w", "foo", "v", "u"};
  g->Refresh();
  g->SearchColumn = 0;
  Keys(h, {VK_CONTROL, 'F'});
  HWND dialog = g->FindDialogWindow();
  ASSERT_TRUE(dialog);
  char title[128];
  GetWindowTextA(dialog, title, sizeof title);
  // The title counts columns from 1, so SearchColumn 0 appears as 1.
  EXPECT_NE(std::string(title).find(" - \xCA\xEE\xEB\xEE\xED\xEA\xE0 1"), std::string::npos) << title;
  SetDlgItemTextA(dialog, edt1, "foo");
  CheckRadioButton(dialog, rad1, rad2, rad2);  // down
  CheckDlgButton(dialog, chx1, BST_CHECKED);   // whole word
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  h.Settle();
  EXPECT_EQ(g->CurrentRow, 1);
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  h.Settle();
  EXPECT_EQ(g->CurrentRow, 3);  // "food" is not the whole word
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  h.Settle();
  EXPECT_EQ(g->CurrentRow, 7);
  ASSERT_TRUE(boxes.Shown().empty());
  // Below row 7 nothing matches, and the search does not wrap round to row 1.
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  h.Settle();
  EXPECT_EQ(g->CurrentRow, 7);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Строка \"foo\" не найдена"_ru);
  EXPECT_EQ(boxes.Last().owner, dialog);
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  h.Settle();
  EXPECT_FALSE(g->FindDialogWindow());

  // Replace all from the top: every whole-word match, the text upper-cased.
  g->MoveTo(0, 0);
  // Ctrl+H goes to the window with the focus, so the grid must have it back.
  SetFocus(g->Window);
  Keys(h, {VK_CONTROL, 'H'});
  dialog = g->FindDialogWindow();
  ASSERT_TRUE(dialog);
  SetDlgItemTextA(dialog, edt1, "foo");
  SetDlgItemTextA(dialog, edt2, "baz");
  SendMessageA(dialog, WM_COMMAND, psh2, 0);
  h.Settle();
  // "food" would make it 4. The whole-word box is not ticked again here, so the choice made in the
  // find dialog still holds.
  EXPECT_EQ(g->replaced, 3);
  EXPECT_EQ(g->texts.front(), "FOO>baz");
  EXPECT_EQ(g->ended, std::vector<int>{1});
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Last().text, "Произведено замен: 3"_ru);
  // A cell that refuses the first replacement ends the run without a box.
  g->refuseAt = g->replaced;
  g->MoveTo(0, 0);
  SendMessageA(dialog, WM_COMMAND, psh2, 0);
  h.Settle();
  // EndReplace is called even for a run that changed nothing, with false.
  EXPECT_EQ(g->ended, (std::vector<int>{1, 0}));
  EXPECT_EQ(boxes.Shown().size(), 2u);
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  h.Settle();
}

TEST(GridSearch, SortCommandsSortByTheSearchColumn) {
  GridHost h(0, 10);
  h.grid->SearchColumn = 2;
  EXPECT_TRUE(h.grid->ExecuteCommand(118, true));
  EXPECT_EQ(h.grid->SortColumn, 2);
  EXPECT_EQ(h.grid->SortDescending, 1);
  EXPECT_TRUE(h.grid->ExecuteCommand(117, true));
  EXPECT_EQ(h.grid->SortDescending, 0);
}
