// The page of a filled blank as a table: pieces of text in their cells,
// frames as borders that only grow, fields as merged areas, pictures and a
// record that finishing twice gives whole again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TableExportDesc.h"

namespace {

// Builds a description with cells of 8 by 16 and every row already present but blank, so the tests
// can look at cells they did not fill.
std::unique_ptr<TTableExportDesc> Desc(int32_t columns = 20, int32_t rows = 8) {
  auto d = TTableExportDesc::Create(8, 16, columns, rows);
  LOGFONTA normal{}, bold{};
  normal.lfHeight = -16, bold.lfHeight = -16, bold.lfWeight = 700;
  d->SetNormalFont(normal);
  d->SetBoldFont(bold);
  for (int32_t r = 0; r < rows; ++r) d->AddRow(r, "");
  return d;
}

// A missing cell and a cell without text both give an empty string, so an expected "" does not
// tell them apart.
std::string Text(const TTableExportDesc& d, int32_t c, int32_t r) {
  const OexpCell* cell = d.CellAt(c, r);
  return cell && cell->Text ? cell->Text : "";
}

// Finishes the description and gives each merged area as column, row, columns, rows, counted from
// 0.
std::vector<std::vector<int32_t>> Merged(TTableExportDesc& d) {
  const OexpTableRecord* t = d.Finish();
  std::vector<std::vector<int32_t>> out;
  for (int32_t i = 0; i < t->MergedCount; ++i)
    out.push_back({t->Merged[i].Column, t->Merged[i].Row, t->Merged[i].Columns, t->Merged[i].Rows});
  return out;
}

}  // namespace

TEST(TableExportDesc, PiecesOfALineGoToTheirCells) {
  // Columns are counted from 0 and a piece's text can be read from every cell it covers: Hello
  // starts after two blanks and covers 2 to 6. A single cell is not merged. Character 0x13 takes
  // up a column, has no text and ends a piece, so c stands in column 5. The 30 x's are merged over
  // 30 columns though the table has 20; the width is not cut.
  struct Case {
    std::string line;
    std::vector<std::pair<int32_t, std::string>> cells;  // column, text
    std::vector<std::vector<int32_t>> merged;
  } cases[] = {
      {"  Hello", {{1, ""}, {2, "Hello"}, {6, "Hello"}, {7, ""}}, {{2, 3, 5, 1}}},
      {"a", {{0, "a"}}, {}},
      {"ab\x13\x13 c", {{0, "ab"}, {1, "ab"}, {2, ""}, {3, ""}, {4, ""}, {5, "c"}}, {{0, 3, 2, 1}}},
      {"\x13\x13  ", {{0, ""}, {3, ""}}, {}},
      {std::string(30, 'x'), {{19, std::string(30, 'x')}}, {{0, 3, 30, 1}}},
  };
  for (const Case& c : cases) {
    auto d = Desc();
    // Replaces the blank row that the helper put there.
    d->AddRow(3, c.line);
    for (auto& [column, text] : c.cells) EXPECT_EQ(Text(*d, column, 3), text) << c.line << " column " << column;
    EXPECT_EQ(Merged(*d), c.merged) << c.line;
    EXPECT_EQ(d->CellAt(0, 3)->Kind, kOexpText);
    EXPECT_EQ(d->CellAt(0, 3)->Background, 0xFFFFFFu);
  }
  auto d = Desc();
  // Rows 0 to 7 exist, so 8 is the first one past the end.
  d->AddRow(8, "outside");  // ignored
  d->AddRow(-1, "outside");
  EXPECT_TRUE(Merged(*d).empty());
}

TEST(TableExportDesc, FramesBecomeBordersThatOnlyGrow) {
  // The four values are left, top, right and bottom. -1 means no border; otherwise the value is
  // the line width less 1, an index into the finished record's Borders.
  auto borders = [](const TTableExportDesc& d, int32_t c, int32_t r) {
    const OexpCell* cell = d.CellAt(c, r);
    return std::vector<int32_t>(cell->Border, cell->Border + 4);
  };
  {
    auto d = Desc();
    d->AddFrame(4, 1, 1, 0, 1);  // width 1, height 0: nothing
    for (int32_t r = 0; r < d->Rows(); ++r)
      for (int32_t c = 0; c < d->Columns(); ++c) ASSERT_EQ(borders(*d, c, r), std::vector<int32_t>(4, -1));
  }
  {
    auto d = Desc();
    // The frame covers columns x + 1 to x + width - 1 and rows y to y + height - 1. A width of 1,
    // as above, leaves no column to draw over.
    d->AddFrame(2, 2, 4, 2, 1);
    // Top line over columns 3..5 between rows 1 and 2; bottom between 3 and 4;
    // left between columns 2 and 3 in rows 2..3; right between 5 and 6.
    EXPECT_EQ(borders(*d, 3, 1), (std::vector<int32_t>{-1, -1, -1, 0}));
    EXPECT_EQ(borders(*d, 3, 2), (std::vector<int32_t>{0, 0, -1, -1}));
    EXPECT_EQ(borders(*d, 5, 3), (std::vector<int32_t>{-1, -1, 0, 0}));
    // An edge is recorded in both cells it divides: as the right border here and as the left
    // border of column 3.
    EXPECT_EQ(borders(*d, 2, 2), (std::vector<int32_t>{-1, -1, 0, -1}));
    EXPECT_EQ(borders(*d, 6, 3), (std::vector<int32_t>{0, -1, -1, -1}));
    EXPECT_EQ(borders(*d, 2, 1), std::vector<int32_t>(4, -1));
    // A frame of line width 3 sharing the left edge: the edge is thick, whatever the order.
    d->AddFrame(0, 2, 3, 2, 3);
    // The thin frame is added again after the thick one and must not make the shared edge thin.
    d->AddFrame(2, 2, 4, 2, 1);
    EXPECT_EQ(borders(*d, 2, 2)[2], 2);
    EXPECT_EQ(borders(*d, 3, 2)[0], 2);
  }
  auto d = Desc(4, 4);
  // Its right edge would be before column 7 and its bottom before row 9, both outside the 4 by 4
  // table; the top and left edges remain.
  d->AddFrame(2, 0, 5, 9, 2);  // lines outside the table are skipped
  EXPECT_EQ(borders(*d, 3, 0)[1], 1);
  // All three line widths are in the record, although this table uses one.
  EXPECT_EQ(d->Finish()->BorderCount, 3);
  EXPECT_EQ(d->Finish()->Borders[2].Width, 3);
}

TEST(TableExportDesc, FieldsFillMergedAreas) {
  LOGFONTA own{};
  own.lfHeight = -20;
  // A field's column and row count from 1, the merged areas and cells from 0: column 3, row 2
  // becomes 2, 1. Where the width is cut, it is the trimmed first line plus one: ab gives 3
  // columns, 123 gives 4. The joined texts use a line feed and leave blank lines out. A rotated
  // field is one area even when its last setting would split it into lines.
  struct Case {
    const char* name;
    TTableExportField field;
    std::vector<std::vector<int32_t>> merged;
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::string>> cells;  // (column, row), text
  } cases[] = {
      {"line by line, the width cut by a short first line",
       {3, 2, 10, 3, {"ab      ", "longer text", "third line"}, false, nullptr, 0, true},
       {{2, 1, 3, 1}, {2, 2, 3, 1}, {2, 3, 3, 1}},
       {{{2, 1}, "ab"}, {{4, 2}, "longer text"}, {{5, 2}, ""}}},
      {"one line, trailing blanks cut",
       {1, 1, 10, 1, {"123   "}, true, nullptr, 0, true},
       {{0, 0, 4, 1}},
       {{{3, 0}, "123"}, {{4, 0}, ""}}},
      {"joined with CR, the whole area",
       {2, 4, 6, 3, {"one", "", "two"}, false, nullptr, 0, false},
       {{1, 3, 6, 3}},
       {{{6, 4}, "one\ntwo"}}},
      {"rotated: one area",
       {1, 1, 2, 3, {"x", "y"}, false, nullptr, 1, true},
       {{0, 0, 2, 3}},
       {{{1, 2}, "x\ny"}}},
      {"empty: no text, still merged",
       {1, 1, 5, 1, {}, false, nullptr, 0, false},
       {{0, 0, 5, 1}},
       {{{0, 0}, ""}}},
  };
  for (const Case& c : cases) {
    auto d = Desc();
    d->AddField(c.field);
    EXPECT_EQ(Merged(*d), c.merged) << c.name;
    for (auto& [at, text] : c.cells) EXPECT_EQ(Text(*d, at.first, at.second), text) << c.name;
  }
  auto d = Desc();
  d->AddRow(0, "covered text");  // a field is applied after the rows and overwrites them
  d->AddField({1, 1, 4, 1, {"b"}, true, nullptr, 0, false});
  EXPECT_EQ(Text(*d, 3, 0), "b");
  // The field covers columns 0 to 3, so the row's piece is still readable from column 4. The
  // single blank between its words did not split it.
  EXPECT_EQ(Text(*d, 4, 0), "covered text");
  d->AddField({1, 2, 4, 2, {"o", "p"}, false, &own, 2, false});
  d->AddField({1, 5, 4, 2, {"o", "p"}, false, &own, 0, false});
  const OexpTableRecord* t = d->Finish();
  EXPECT_EQ(d->CellAt(0, 0)->Font, 1);  // the bold base font
  EXPECT_EQ(d->CellAt(0, 1)->Font, 2);
  // Rotation is given in quarter turns: 2 * 90 = 180.
  EXPECT_EQ(d->CellAt(0, 1)->Rotation, 180);
  EXPECT_EQ(d->CellAt(0, 1)->Flags & 1, 1);  // rotated: the flag stays
  EXPECT_EQ(d->CellAt(3, 5)->Flags & 1, 0);  // own font, several lines
  // The normal and bold base fonts come first, then one entry for each of the two fields with its
  // own font.
  EXPECT_EQ(t->FontCount, 4);  // equal own fonts are not merged
  // A height of 20 pixels at 96 per inch is 20 * 72 / 96 = 15 points.
  EXPECT_DOUBLE_EQ(t->Fonts[2].Size, 15);
}

TEST(TableExportDesc, PicturesPageBreaksAndFinishingTwice) {
  auto d = Desc();
  d->SetTitle("Счет");
  TPageSetup setup{16, 0, 0, 0, 0, 100, 0};
  d->SetPageSetup(setup);
  // Checked before the setup is changed: zero margins, scale 100 and no flags give mask 1, while
  // the changed margin, scale and orientation below give 7.
  EXPECT_EQ(d->Finish()->PageSetup->Mask, 1);
  setup.Left = 15, setup.Scale = 80, setup.Flags = kPageLandscape;
  d->SetPageSetup(setup);
  d->AddPicture({2, 3, 4, 3, "logo.bmp", true, true, 0});
  d->AddPicture({5, 3, 4, 3, "turned.bmp", true, false, 1});  // only its frame
  d->AddPageBreak(5);
  // Each Finish returns the same record, owned by the description, so its address alone cannot
  // show a fault. The counts of one picture and one page break do show that nothing was added
  // twice.
  const OexpTableRecord* first = d->Finish();
  const OexpTableRecord* t = d->Finish();
  ASSERT_EQ(first, t);
  EXPECT_STREQ(t->Title, "Счет");
  EXPECT_EQ(t->PageSetup->Mask, 7);
  EXPECT_EQ(t->PageSetup->Landscape, 1);
  EXPECT_DOUBLE_EQ(t->PageSetup->Margin[0], 15);
  ASSERT_EQ(t->PictureCount, 1);
  EXPECT_EQ(t->Pictures[0].Column, 2);
  EXPECT_EQ(t->Pictures[0].Row, 2);
  EXPECT_EQ(t->Pictures[0].Kind, 4);
  // The picture spans one column and one row less than its given 4 by 3, and one pixel less again:
  // 8 * 3 - 1 = 23 wide and 16 * 2 - 1 = 31 high.
  EXPECT_EQ(t->Pictures[0].Body->Width, 8 * 3 - 1);
  EXPECT_EQ(t->Pictures[0].Body->Height, 16 * 2 - 1);
  EXPECT_EQ(t->Pictures[0].Body->Keep, 0);
  EXPECT_STREQ(t->Pictures[0].Body->FileName, "logo.bmp");
  EXPECT_EQ(d->CellAt(5, 2)->Border[0], 0);  // the turned picture's frame
  ASSERT_EQ(t->PageBreakCount, 1);
  EXPECT_EQ(t->PageBreaks[0].Row, 5);
  EXPECT_EQ(t->RowCount, 8);
  // The cells of all rows lie in one array, row after row, so row 3 starts three full rows after
  // row 0.
  EXPECT_EQ(t->Rows[3].Cells, t->Rows[0].Cells + 3 * t->ColumnCount);
  EXPECT_EQ(t->DefaultStyle->Mask, 127);
  EXPECT_EQ(t->DefaultStyle->W28, 1);
}
