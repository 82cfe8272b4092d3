// The table grid's scrolling: keeping the current cell in view, the rows that
// fit a page, and the scroll bars.
#include <algorithm>

#include "tables/TTableGrid.h"

//--- scrolling

bool TTableGrid::ScrollToCurrent() {
  const int32_t oldLeft = LeftColumn, oldTop = TopRow;
  const int32_t fixed = GetFixedColumnCount();
  const bool rowMode = (Options & kGridRowMode) != 0;
  const SIZE client = ClientSize();
  if (!FirstPaintPending) {
    if (CurrentColumn > LastFullColumn && CurrentColumn >= fixed) {
      int32_t edge = 0;
      for (int32_t i = 0; i < MarkerCount; ++i) edge += (i == 0 ? RowMarkerWidth : LevelMarkerWidth) + 1;
      for (int32_t c = 0; c < fixed; ++c) edge += ColumnPixelWidth(c) + 1;
      int32_t room = client.cx - edge - 1;
      int32_t first = -1;
      for (int32_t c = CurrentColumn; c >= fixed; --c) {
        int32_t w = ColumnPixelWidth(c);
        if (w > room) {
          if (c != CurrentColumn) first = c + 1;
          break;
        }
        room -= w + 1;
        first = c;
      }
      if (first >= 0) LeftColumn = std::max(0, first - fixed);
    }
    if (CurrentRow > LastFullRow) TopRow = TopRowShowing(CurrentRow, client.cy);
  }
  LeftColumn = std::min(LeftColumn, rowMode ? CurrentColumn : std::max(0, CurrentColumn - fixed));
  TopRow = std::min(TopRow, CurrentRow);
  LeftColumn = std::max(0, std::min(LeftColumn, std::max(0, Columns - 1)));
  TopRow = std::max(0, std::min(TopRow, std::max(0, NavigableRows() - 1)));
  if (TopRow != oldTop) LastFullRow = TopRow;
  if (LeftColumn != oldLeft) LastFullColumn = LeftColumn;
  return TopRow != oldTop || LeftColumn != oldLeft;
}

// The top row that shows row at the bottom of a client area of that height.
// No more rows fit than rows of the least height would; those are asked in
// their order first (data reads ahead forwards, not backwards), then
// measured from the bottom up.
int32_t TTableGrid::TopRowShowing(int32_t row, int32_t height) {
  int32_t room = height - HeaderHeight() - 1 - (IsTotalRow(row) ? 1 : 0);
  const int32_t least = LeastRowHeight() + 1;
  for (int32_t r = std::max(0, row - room / least + 1); r <= row; ++r) RowPixelHeight(r);
  int32_t top = row;
  for (int32_t r = row; r >= 0 && room >= least; --r) {
    int32_t h = RowPixelHeight(r) + 1;
    if (h > room) break;
    room -= h;
    top = r;
  }
  return top;
}

// How many rows from top on a client area of that height shows whole (at
// least 1); past the last row, rows of the least height.
int32_t TTableGrid::RowsFittingFrom(int32_t top, int32_t height) {
  int32_t room = height - HeaderHeight() - 1;
  const int32_t least = LeastRowHeight() + 1;
  int32_t count = 0;
  for (int32_t r = std::max(0, top); room >= least && count < kRowSlots; ++r) {
    if (r >= Rows) {
      count += room / least;
      break;
    }
    int32_t h = RowPixelHeight(r) + 1;
    if (h > room) break;
    room -= h;
    ++count;
  }
  return std::max(1, count);
}

// Rows per page (the vertical bar's page): the rows this screen shows whole.
void TTableGrid::MeasureRowsPerPage(int32_t height) { RowsPerPage = RowsFittingFrom(TopRow, height); }

// The first paint after a refresh brings the current row into view. Done
// before the rows are painted, they are painted once at their place, and the
// vertical bar is set before the frame around it is drawn.
void TTableGrid::PlaceBeforeFirstPaint() {
  if (!FirstPaintPending || PaintSuppressed || DataUnavailable || !Window) return;
  CharSize();
  const SIZE client = ClientSize();
  TopRow = std::min(TopRow, CurrentRow);
  // The rows that fit from the top row on, as far as the current row; rows
  // of varying height are asked only when the current row may be among them.
  int32_t room = client.cy - HeaderHeight() - 1, lastFull = TopRow;
  const int32_t least = std::max(1, GetRowLayout() & 0xFF) * charSize_.cy + 3 + 1;
  if (CurrentRow - TopRow < room / least) {
    for (int32_t r = TopRow; r <= CurrentRow; ++r) {
      int32_t h = RowPixelHeight(r) + 1;
      if (h > room) break;
      room -= h;
      lastFull = r;
    }
  }
  if (CurrentRow > lastFull) {
    TopRow = TopRowShowing(CurrentRow, client.cy);
    LastFullRow = TopRow;
  }
  MeasureRowsPerPage(client.cy);  // the rows the paint shows, asked once for both
  SetVerticalBar();
}

// A new size refits the rows: a taller window shows the rows that were
// scrolled off above instead of empty room below the last one, and a smaller
// one keeps the current row in view.
void TTableGrid::RefitRows(int32_t height) {
  if (FirstPaintPending || PaintSuppressed || DataUnavailable || !Window || height <= 0) return;
  const int32_t rows = NavigableRows();
  if (rows <= 0) return;
  int32_t top = std::min(TopRow, rows - 1);
  // Only a screen that reaches past the last row measures the rows from the end.
  if (top > 0 && top + RowsFittingFrom(top, height) > rows) top = std::min(top, TopRowShowing(rows - 1, height));
  if (CurrentRow >= top + RowsFittingFrom(top, height)) top = TopRowShowing(CurrentRow, height);
  top = std::max(0, std::min(top, CurrentRow));
  if (top == TopRow) return;
  TopRow = top;
  LastFullRow = TopRow;
  InvalidateRect(Window, nullptr, FALSE);
}

namespace {
// A bar is given new values only when they differ: under some systems each
// drawing of a bar costs as much as painting the rows.
void SetBar(HWND window, int bar, const SCROLLINFO& wanted, bool redraw) {
  // Compared as the system keeps them: the page within the range, the
  // position within what the page leaves.
  const UINT page = std::min<UINT>(wanted.nPage, UINT(std::max(0, wanted.nMax - wanted.nMin + 1)));
  const int pos = std::max(wanted.nMin, std::min(wanted.nPos, wanted.nMax - std::max(int(page) - 1, 0)));
  SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  if (GetScrollInfo(window, bar, &now) && now.nMin == wanted.nMin && now.nMax == wanted.nMax &&
      now.nPage == page && now.nPos == pos)
    return;
  SetScrollInfo(window, bar, &wanted, redraw ? TRUE : FALSE);
}
}  // namespace

void TTableGrid::SetVerticalBar() {
  const int32_t rows = NavigableRows();
  int32_t range = std::max(1, rows);
  int32_t page = RowsPerPage;
  if (rows > RowsPerPage || TopRow > 0) {
    range = std::max(range, 2);
    page = std::min(page, range - 1);
  } else {
    page = range;
  }
  int32_t scale = 1;
  while (range > 64000) {
    range /= 2;
    page /= 2;
    scale *= 2;
  }
  ScrollScale = scale;
  page = std::max(1, page);
  barPositions_[0] = TopRow / scale + 1;
  SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 1, range, UINT(page),
               barPositions_[0], 0};
  // Before the frame is first drawn the bar is drawn with it.
  SetBar(Window, SB_VERT, v, framePainted_);
}

void TTableGrid::UpdateScrollBars(bool full) {
  if (!Window) return;
  if (full) {
    FullBarUpdate = 0;
    SetVerticalBar();

    const int32_t fixed = GetFixedColumnCount();
    bool allFit = LeftColumn == 0 && LastFullColumn >= Columns - 1;
    int32_t shown = PaintedColumnSlots - MarkerCount - fixed;
    barPositions_[1] = LeftColumn + 1;
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 1, allFit ? 1 : std::max(1, Columns), UINT(std::max(1, shown)),
                 barPositions_[1], 0};
    SetBar(Window, SB_HORZ, h, framePainted_);
    bool needed = !allFit;
    if (needed != hBarShown_) {
      hBarShown_ = needed;
      FullBarUpdate = 1;
      InvalidateRect(Window, nullptr, TRUE);
    }
    return;  // the positions went with the ranges
  }
  // The inverse of the thumb's (position - 1) x scale, so that a dragged thumb
  // stays put. A bar is redrawn only when its position changes.
  int32_t v = TopRow / std::max(1, ScrollScale) + 1, h = LeftColumn + 1;
  if (v != barPositions_[0]) SetScrollPos(Window, SB_VERT, v, framePainted_ ? TRUE : FALSE);
  if (h != barPositions_[1]) SetScrollPos(Window, SB_HORZ, h, framePainted_ ? TRUE : FALSE);
  barPositions_[0] = v;
  barPositions_[1] = h;
}

int32_t TTableGrid::PageRows() const { return std::max(1, LastFullRow - TopRow + 1); }

void TTableGrid::HandleVScroll(TUiMessage& m) {
  DropCellHint();
  if (!PanScroll && Window && GetFocus() != Window) SetFocus(Window);
  int32_t top = TopRow;
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top = TopRow > 0 ? TopRowShowing(TopRow - 1, ClientSize().cy) : 0; break;
    case SB_PAGEDOWN: top += PageRows(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
      GetScrollInfo(Window, SB_VERT, &si);
      int32_t pos = LOWORD(m.WParam) == SB_THUMBTRACK ? si.nTrackPos : si.nPos;
      if (LOWORD(m.WParam) == SB_THUMBPOSITION && HIWORD(m.WParam)) pos = HIWORD(m.WParam);
      top = (pos - 1) * ScrollScale;
      break;
    }
    default: DefaultProc(m); return;
  }
  top = std::max(0, top);
  if (top > TopRow && LastFullRow >= NavigableRows() - 1) return;
  top = std::min(top, std::max(0, NavigableRows() - 1));
  if (top == TopRow) return;
  TopRow = top;
  UpdateScrollBars(false);
  InvalidateRect(Window, nullptr, FALSE);
  m.Result = 0;
}

void TTableGrid::HandleHScroll(TUiMessage& m) {
  DropCellHint();
  if (!PanScroll && Window && GetFocus() != Window) SetFocus(Window);
  const int32_t fixed = GetFixedColumnCount();
  const int32_t page = std::max(1, PaintedColumnSlots - MarkerCount - fixed);
  int32_t left = LeftColumn;
  switch (LOWORD(m.WParam)) {
    case SB_LINELEFT: --left; break;
    case SB_LINERIGHT: ++left; break;
    case SB_PAGELEFT: left -= page; break;
    case SB_PAGERIGHT: left += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
      GetScrollInfo(Window, SB_HORZ, &si);
      left = (LOWORD(m.WParam) == SB_THUMBTRACK ? si.nTrackPos : si.nPos) - 1;
      break;
    }
    default: DefaultProc(m); return;
  }
  left = std::max(0, left);
  if (left > LeftColumn && LastFullColumn >= Columns - 1) return;
  left = std::min(left, std::max(0, Columns - 1 - fixed));
  if (left == LeftColumn) return;
  LeftColumn = left;
  UpdateScrollBars(false);
  InvalidateRect(Window, nullptr, FALSE);
  m.Result = 0;
}
