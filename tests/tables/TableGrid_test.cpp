// The table grid's model, geometry, painting and scroll bars on a real window.
#include <algorithm>
#include <numeric>

#include "GridFixture.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "tables/EditLock.h"

namespace {
SCROLLINFO VerticalBar(HWND w) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(w, SB_VERT, &si);
  return si;
}

std::string StatusOf(TTableGrid* g) {
  TTaggedStrNode* chain = g->GetStatusTexts();
  std::string s;
  for (TTaggedStrNode* n = chain; n; n = static_cast<TTaggedStrNode*>(n->Next)) {
    if (!s.empty()) s += "|";
    if (n->Text) s.append(reinterpret_cast<char*>(n->Text + 1), n->Text[0]);
  }
  ListFreeAll(chain);
  return s;
}
}  // namespace

TEST(TableGrid, ScrollScaleHalvesLargeRowCountsAndTheThumbLandsOnItsRow) {
  struct Case {
    int rows;
    int range, scale;
  } cases[] = {{60000, 60000, 1}, {100000, 50000, 2}, {250000, 62500, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    GridHost h(0, c.rows);
    SCROLLINFO si = VerticalBar(h.grid->Window);
    EXPECT_EQ(si.nMin, 1);
    EXPECT_EQ(si.nMax, c.range);
    EXPECT_EQ(h.grid->ScrollScale, c.scale);
    EXPECT_GE(int(si.nPage), 1);
    for (int p : {5, 1000}) {
      SendMessageA(h.grid->Window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, p), 0);
      h.Settle();
      EXPECT_EQ(h.grid->TopRow, c.scale * (p - 1));
      // The thumb stays where it was dropped.
      EXPECT_EQ(VerticalBar(h.grid->Window).nPos, p);
    }
  }
}

// Tiling, maximising or shrinking the window refits the rows: no empty room
// below the last row while rows are scrolled off above, and the current row
// stays in view.
TEST(TableGrid, ANewSizeRefitsTheRowsToTheWindow) {
  GridHost h(0, 40, 640, 200);
  h.grid->MoveTo(0, 39);  // the last row at the bottom of a small window
  h.Settle();
  const int32_t smallTop = h.grid->TopRow;
  ASSERT_GT(smallTop, 0);
  auto resize = [&](int height) {
    MoveWindow(h.frame->Window, 0, 0, 640, height, TRUE);
    MoveWindow(h.grid->Window, 0, 0, 640, height, TRUE);
    h.Settle();
  };
  resize(600);
  EXPECT_LT(h.grid->TopRow, smallTop) << "rows above come into the larger window";
  EXPECT_EQ(h.grid->LastFullRow, 39) << "the last row stands at the bottom";
  EXPECT_EQ(VerticalBar(h.grid->Window).nPos, h.grid->TopRow + 1);
  // All rows fit: none stays scrolled off.
  resize(1400);
  EXPECT_EQ(h.grid->TopRow, 0);
  // Smaller again: the current row is still seen whole.
  h.grid->MoveTo(0, 30);
  h.Settle();
  resize(150);
  EXPECT_LE(h.grid->TopRow, 30);
  EXPECT_GE(h.grid->LastFullRow, 30);
}

TEST(TableGrid, APaintAsksOnlyForTheRowsItShows) {
  GridHost h(0, 250000);
  SendMessageA(h.grid->Window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30000), 0);
  h.Settle();
  std::vector<int32_t> asked = h.PaintNow(true);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), kHeaderRow);
  const int32_t top = h.grid->TopRow;
  std::vector<int32_t> rows(asked.begin() + 1, asked.end());
  std::vector<int32_t> expected(size_t(h.grid->PaintedRowSlots - 1));
  std::iota(expected.begin(), expected.end(), top);
  EXPECT_EQ(rows, expected);  // each shown row once, in order, and nothing else
  EXPECT_LE(h.grid->LastFullRow + 1, top + int32_t(rows.size()));
  EXPECT_LT(rows.size(), 40u);

  // A move that scrolls nothing repaints two rows.
  h.grid->MoveTo(0, top);
  h.Settle();
  SendMessageA(h.grid->Window, WM_KEYDOWN, VK_DOWN, 0);
  h.grid->asked.clear();
  UpdateWindow(h.grid->Window);
  EXPECT_EQ(h.grid->asked, (std::vector<int32_t>{top, top + 1}));
}

TEST(TableGrid, TheTotalRowIsAskedAsMinus15) {
  GridHost h(kGridTotalRow, 5);
  std::vector<int32_t> asked = h.PaintNow(true);
  EXPECT_EQ(asked, (std::vector<int32_t>{kHeaderRow, 0, 1, 2, 3, kTotalRow}));
  PStr text;
  h.grid->CellTextAt(0, 4, text);
  EXPECT_EQ(text.View(), "total");
  // The total row stands one pixel taller for its 2-pixel line.
  EXPECT_EQ(h.grid->RowPixels[5], h.grid->RowPixels[4] + 1);
}

TEST(TableGrid, Bit18WidensOnlyTheFirstColumnThatHasIt) {
  GridHost h(0, 10, 700, 300);
  h.grid->formats = {10, 6 | kCellStretch, 8, 5 | kCellStretch};
  h.grid->Refresh();
  h.PaintNow(true);
  SIZE ch = h.grid->CharSize();
  const int32_t m = h.grid->MarkerCount;
  ASSERT_EQ(h.grid->PaintedColumnSlots, m + 4);
  EXPECT_EQ(h.grid->ColumnPixels[m + 0], 10 * ch.cx + 6);
  EXPECT_EQ(h.grid->ColumnPixels[m + 2], 8 * ch.cx + 6);
  EXPECT_EQ(h.grid->ColumnPixels[m + 3], 5 * ch.cx + 6);  // the second one keeps its format width
  // The first takes all that is left: the last column's line is the client's last pixel.
  RECT last = h.grid->VisibleCellRect(m + 3, 0);
  EXPECT_EQ(last.right + 1, h.grid->ClientSize().cx);
  EXPECT_GT(h.grid->ColumnPixels[m + 1], 6 * ch.cx + 6);
  // Everything fits, so there is no horizontal bar.
  EXPECT_FALSE(GetWindowLongA(h.grid->Window, GWL_STYLE) & WS_HSCROLL);
  // A stored width wins over the stretch.
  h.grid->StoredWidths[1] = 40;
  h.PaintNow(true);
  EXPECT_EQ(h.grid->ColumnPixels[m + 1], 40);
}

TEST(TableGrid, HiddenColumnsAreNotDrawnAndDoNotCountForTheRowHeight) {
  GridHost h(0, 3);
  h.grid->layout = 0x0301;  // 1 to 3 lines
  h.grid->lines = {"a\rb\rc", "x", "y"};
  h.grid->Refresh();
  h.PaintNow(true);
  SIZE ch = h.grid->CharSize();
  EXPECT_EQ(h.grid->RowPixels[1], 3 * ch.cy + 3);
  EXPECT_EQ(h.grid->RowPixels[2], ch.cy + 3);
  h.grid->StoredWidths[0] = 0;
  h.PaintNow(true);
  EXPECT_EQ(h.grid->ColumnPixels[h.grid->MarkerCount], 0);
  EXPECT_EQ(h.grid->RowPixels[1], ch.cy + 3);
}

// A cell's text wraps at its last blank that fits, never inside a word that
// fits a line of its own, and a row of varying height is as tall as the lines
// its cells wrap to.
TEST(TableGrid, CellTextWrapsAtBlanksAndTheRowIsAsTallAsItsWrappedLines) {
  GridHost h(0, 3);
  HDC dc = GetDC(h.grid->Window);
  HGDIOBJ old = SelectObject(dc, h.grid->GetGridFont(false));
  auto width = [&](const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
    return int32_t(size.cx);
  };
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text, fits;  // the width is that of `fits`, plus `more` pixels
    int32_t more, most;
    Lines lines;
  } cases[] = {
      {"abc abc abc abc abc", "abc abc", 1, 9, {"abc abc", "abc abc", "abc"}},
      {"abc abc abc", "abc abc", 0, 9, {"abc abc", "abc"}},              // the blank right past the fit
      {"abc   abc", "abc ", 0, 9, {"abc", "abc"}},                       // blanks at a break are not shown
      {"abcdefghij", "abcde", 0, 9, {"abcde", "fghij"}},                 // a word wider than a line breaks
      {"ab abcdefghij", "abcde", 0, 9, {"ab", "abcde", "fghij"}},
      {"abc\r\nabc abc", "abc abc", 1, 9, {"abc", "abc abc"}},           // line ends first
      {"abc\r\n", "abc abc", 0, 9, {"abc", ""}},
      {"\x0c" "abc", "abc", 0, 9, {"abc"}},                             // the right-align mark
      {"abc abc abc abc abc", "abc abc", 1, 2, {"abc abc", "abc abc"}},  // at most
      {"", "abc", 0, 9, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CellTextLines(dc, PStr(c.text).b, width(c.fits) + c.more, c.most), c.lines);
  }
  SelectObject(dc, old);
  ReleaseDC(h.grid->Window, dc);

  // Column 1 is 10 characters wide: "aa bb cc dd ee ff gg" takes two or three
  // lines there, and the rows of 1 to 3 lines grow for them.
  h.grid->layout = 0x0301;
  h.grid->lines = {"aa bb cc dd ee ff gg hh ii jj", "x", "aa\rbb"};
  h.grid->Refresh();
  h.PaintNow(true);
  SIZE ch = h.grid->CharSize();
  RECT cell{};
  ASSERT_TRUE(h.grid->CellLineRect(0, 0, -1, cell));
  HDC paint = GetDC(h.grid->Window);
  old = SelectObject(paint, h.grid->GetGridFont(false));
  int32_t wrapped = int32_t(CellTextLines(paint, PStr(h.grid->lines[0]).b, cell.right - cell.left - 6, 9).size());
  SelectObject(paint, old);
  ReleaseDC(h.grid->Window, paint);
  ASSERT_GE(wrapped, 2);
  EXPECT_EQ(h.grid->RowPixels[1], std::min(wrapped, 3) * ch.cy + 3);
  EXPECT_EQ(h.grid->RowPixels[2], ch.cy + 3);
  EXPECT_EQ(h.grid->RowPixels[3], 2 * ch.cy + 3);
}

TEST(TableGrid, SlotsAndCellsMapBothWays) {
  GridHost h(0, 200, 300, 200);
  h.grid->formats = std::vector<uint32_t>(12, 8);
  h.grid->Refresh();
  h.Settle();
  h.grid->MoveTo(9, 150);
  h.Settle();
  int32_t cs, rs, column, row;
  h.grid->DataToVisibleCell(9, 150, cs, rs);
  ASSERT_GE(cs, 0);
  ASSERT_GE(rs, 1);
  EXPECT_TRUE(h.grid->VisibleToDataCell(cs, rs, column, row));
  EXPECT_EQ(column, 9);
  EXPECT_EQ(row, 150);
  EXPECT_LE(h.grid->LeftColumn, 9);
  EXPECT_GE(h.grid->LastFullColumn, 9);
  EXPECT_GE(h.grid->LastFullRow, 150);
  POINT p = h.CellCentre(9, 150), offset;
  EXPECT_TRUE(h.grid->HitTest(p, column, row, offset));
  EXPECT_EQ(column, cs);
  EXPECT_EQ(row, rs);
  RECT line;
  ASSERT_TRUE(h.grid->CellLineRect(9, 150, 0, line));
  RECT cell = h.grid->VisibleCellRect(cs, rs);
  EXPECT_EQ(line.top, cell.top);
  EXPECT_EQ(line.bottom, cell.bottom);  // less than 3 pixels from the cell's bottom: the cell's
  EXPECT_FALSE(h.grid->CellLineRect(0, 150, 0, line));  // scrolled out
  // The horizontal bar shows now.
  EXPECT_TRUE(GetWindowLongA(h.grid->Window, GWL_STYLE) & WS_HSCROLL);
}

TEST(TableGrid, AnEmptyGridAndItsStatusTexts) {
  GridHost h(kGridRowMode | kGridNewRow, 0);
  EXPECT_EQ(h.grid->CurrentRow, 0);
  EXPECT_EQ(h.grid->GetCurrentItem(), nullptr);
  EXPECT_EQ(StatusOf(h.grid), "+");
  SendMessageA(h.grid->Window, WM_KEYDOWN, VK_RETURN, 0);  // Enter on the new row adds one
  EXPECT_EQ(h.grid->commands, (std::vector<unsigned>{CmdAddRow}));

  GridHost g(kGridRowMode | kGridBlocks | kGridBlockSum, 10);
  g.grid->MoveTo(0, 4);
  EXPECT_EQ(StatusOf(g.grid), "5/10");
  g.grid->SelectAll();
  EXPECT_EQ(StatusOf(g.grid), "=55|1-10(10)/10");
}

TEST(TableGrid, TheBlockSumIsComputedOncePerBlockChange) {
  GridHost h(kGridBlocks | kGridBlockSum, 250000);
  auto status = [&] { return StatusOf(h.grid); };
  SetThousandsSep(' ');
  h.grid->SelectAll();
  h.Settle();
  EXPECT_EQ(status(), "=31 250 125 000");
  const int32_t afterSelect = h.grid->numberCalls;
  EXPECT_EQ(afterSelect, 250000);  // column 1 is the only numeric one
  h.PaintNow(true);
  SendMessageA(h.grid->Window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  h.Settle();
  status();
  EXPECT_EQ(h.grid->numberCalls, afterSelect);  // repaints and scrolling keep the sum
  // A block that grows by one row at its end adds that row only.
  h.grid->BlockAnchorColumn = h.grid->BlockEndColumn = 1;
  h.grid->BlockAnchorRow = h.grid->BlockEndRow = 10;
  EXPECT_EQ(status(), "=11");
  const int32_t before = h.grid->numberCalls;
  h.grid->BlockEndRow = 11;
  EXPECT_EQ(status(), "=23");
  EXPECT_EQ(h.grid->numberCalls - before, 1);
}

TEST(TableGrid, RefreshFromInsideItselfAnswersFalse) {
  struct Reentrant : SampleGrid {
    using SampleGrid::SampleGrid;
    int inner = -1;
    bool OpenData() override {
      inner = Refresh() ? 1 : 0;
      return true;
    }
  };
  SetDefaultAppFonts();
  auto frame = new TUiWindow(nullptr, "f");
  auto grid = new Reentrant(frame, 0);
  frame->CreateHandle();
  EXPECT_TRUE(grid->Refresh());
  EXPECT_EQ(grid->inner, 0);
  TUiObject::Free(frame);
}

TEST(TableGrid, AGridMadeDuringAStoreInItsOwnWindowTakesTheEditLockOver) {
  ResetEditLock();
  ModalBegin();
  EXPECT_FALSE(IsEditingAllowed());
  {
    GridHost inDialog(0, 3);  // its parent chain does not reach a main window
    EXPECT_TRUE(IsEditingAllowed());
    SendMessageA(inDialog.grid->Window, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(inDialog.grid->CurrentRow, 1);
  }
  EXPECT_FALSE(IsEditingAllowed());  // given back with the grid
  ModalEnd();
  EXPECT_TRUE(IsEditingAllowed());
  ModalEnd();  // never below 0
  EXPECT_TRUE(IsEditingAllowed());
}

TEST(TableGrid, SettingsSectionsOfAWindowAndADialogDiffer) {
  struct Named : SampleGrid {
    using SampleGrid::SampleGrid;
    bool GetSettingsSection(PStr& s) override {
      s = PStr("Journal");
      return true;
    }
  };
  auto frame = new TUiWindow(nullptr, "f");
  auto grid = new Named(frame, 0);
  PStr name;
  grid->SettingsSectionName(name);
  EXPECT_EQ(name.View(), "Journal");
  grid->EmbeddingKind = 2;
  grid->SettingsSectionName(name);
  EXPECT_EQ(name.View(), "JournalDlg");
  TUiObject::Free(frame);
}
