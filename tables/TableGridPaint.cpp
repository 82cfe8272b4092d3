// The table grid's painting.
//
// A full repaint lays the columns out from the header row, then paints the
// rows from the top row down until one no longer fits, fetching each painted
// row once; it goes through one off-screen bitmap. A move of the current cell
// that scrolls nothing repaints only the two rows involved (their cells in
// the current column, or whole rows in row mode) straight on the window.
//
// The geometry lives in TableGridMetrics.cpp, the scrolling in TableGridScroll.cpp.
#include <algorithm>
#include <cstring>

#include "accounting/ConfigFile.h"
#include "core/DrawHelpers.h"
#include "tables/TEditController.h"
#include "tables/TTableGrid.h"
#include "tables/TableGridLines.h"

// These index pictures_, so their order has to match the one in which that array is filled.
enum { kPicRetFolder, kPicFolder, kPicPlusMark, kPicLinePtrMod, kPicLinePtr };

//--- the painter

// One paint: the device context, the pens and colours, and the cell drawing.
class TGridPainter {
 public:
  TGridPainter(TTableGrid& g, HDC dc, SIZE area, uint32_t flags, SIZE ch)
      : g_(g), dc_(dc), area_(area), flags_(flags), ch_(ch) {
    // The caller must have selected the grid's font already, since the underlined one is copied
    // from it. Pen, text colours and background mode are changed here, but the destructor puts
    // back only the pen.
    printer_ = (flags & kPaintPrinter) != 0;
    focused_ = (flags & kPaintFocused) != 0;
    bool enabled = (flags & kPaintEnabled) != 0;
    lineColour_ = printer_ ? RGB(0, 0, 0) : GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    windowColour_ = printer_ ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOW);
    line1_ = CreatePen(PS_SOLID, 1, lineColour_);
    line2_ = CreatePen(PS_SOLID, 2, lineColour_);
    if (printer_) {
      // On paper a blank line draws nothing at all. These are stock pens, so owned_ stays false
      // and the destructor leaves them alone.
      blank_ = highlightText_ = btnHighlight_ = btnShadow_ = static_cast<HPEN>(GetStockObject(NULL_PEN));
    } else {
      blank_ = CreatePen(PS_SOLID, 1, windowColour_);
      highlightText_ = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_HIGHLIGHTTEXT));
      btnHighlight_ = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      btnShadow_ = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      owned_ = true;
    }
    if (printer_) {
      markEmphasised_ = ConfigSettings.GridModes[0];
      markGreen_ = ConfigSettings.GridModes[1];
      if (markEmphasised_ == 2 || markGreen_ == 2) {
        LOGFONTA font{};
        if (GetObjectA(GetCurrentObject(dc_, OBJ_FONT), sizeof font, &font)) {
          font.lfUnderline = TRUE;
          underlined_ = CreateFontIndirectA(&font);
        }
      }
    }
    oldPen_ = SelectObject(dc_, line1_);
    SetTextColor(dc_, lineColour_);
    SetBkColor(dc_, windowColour_);
    SetBkMode(dc_, TRANSPARENT);
    if (g_.HasBlock()) hasBlock_ = g_.GetBlockRect(block_);
    rowMode_ = (g_.Options & kGridRowMode) != 0;
    fixedCount_ = g_.FixedColumns();
  }
  ~TGridPainter() {
    // The old pen goes back first, because a pen still selected into a device context must not be
    // deleted.
    SelectObject(dc_, oldPen_);
    if (underlined_) DeleteObject(underlined_);
    DeleteObject(line1_);
    DeleteObject(line2_);
    if (owned_) {
      DeleteObject(blank_);
      DeleteObject(highlightText_);
      DeleteObject(btnHighlight_);
      DeleteObject(btnShadow_);
    }
  }

  // Column layout from the header; draws the header cells.
  void Header(TTaggedStrNode* header);
  // The rows from the top row down; the painted row count is given.
  void Rows(int32_t paintedCount);
  // One row at its slot (partial repaint): all cells, or one column.
  void RowAt(int32_t rowSlot, int32_t onlyColumn);
  void FocusRect();
  void FillOutside();
  // On paper: the lines around the printed cells, whatever lines the grid draws inside.
  void Frame();
  int32_t bottom = 0;  // below the last painted row
  std::vector<int32_t> widths_;  // of the columns, as Header laid them out

 private:
  struct CellState {
    bool fixed = false, selected = false, sunken = false;
    bool lastColumn = false, beforeTotal = false, header = false;
  };
  void Cell(const RECT& r, const unsigned char* text, uint32_t format, const CellState& s);
  void Lines(const RECT& r, const CellState& s);
  void Text(const RECT& r, const unsigned char* text, uint32_t format, int margin, int top);
  void Marker(const RECT& r, HBITMAP picture);
  // An onlyColumn of -1 paints all columns; on screen the marker cells are painted either way.
  void Cells(TTaggedStrNode* cells, int32_t row, int32_t rowSlot, int32_t y, int32_t h, int32_t onlyColumn);
  bool Selected(int32_t column, int32_t row) const {
    if (printer_) return false;
    // A block replaces the current cell as the selection. Its edges are inclusive, and in row mode
    // only its rows count.
    if (hasBlock_)
      return row >= block_.top && row <= block_.bottom && (rowMode_ || (column >= block_.left && column <= block_.right));
    return row == g_.CurrentRow && (rowMode_ || column == g_.CurrentColumn);
  }
  HBITMAP RowPicture(int32_t row, bool newRow) const;

  TTableGrid& g_;
  HDC dc_;
  SIZE area_;
  uint32_t flags_;
  SIZE ch_;
  bool printer_, focused_, hasBlock_ = false, rowMode_ = false, owned_ = false;
  RECT block_{};
  int32_t fixedCount_ = 0;
  COLORREF lineColour_, windowColour_;
  // How emphasised and green cells are marked in print: 1 grey ground, 2 underlined.
  uint16_t markEmphasised_ = 0, markGreen_ = 0;
  HFONT underlined_ = nullptr;
  HPEN line1_, line2_, blank_, highlightText_, btnHighlight_, btnShadow_;
  HGDIOBJ oldPen_;
};

void TGridPainter::Header(TTaggedStrNode* header) {
  TTableGrid& g = g_;
  // Taking the formats first marks the header as known, so LaidColumnWidths below works from this
  // header and fetches none. The nodes stay the caller's to free.
  g.TakeHeaderFormats(header);
  const int32_t headerH = g.HeaderHeight();
  g.RowPixels[0] = headerH;
  int32_t slot = 0, x = 0;
  CellState fixed;
  fixed.fixed = fixed.header = true;
  if (!printer_) {
    g.ColumnPixels[slot] = g.RowMarkerWidth;
    Cell(RECT{0, 0, g.RowMarkerWidth, headerH}, nullptr, 0, fixed);
    x += g.RowMarkerWidth + 1;
    ++slot;
    if (g.Options & kGridLevels) {
      g.ColumnPixels[slot] = g.LevelMarkerWidth;
      RECT r{x, 0, x + g.LevelMarkerWidth, headerH};
      Cell(r, nullptr, 0, fixed);
      if (g.LevelDepth > 0) Marker(r, g.pictures_[kPicRetFolder]);
      x += g.LevelMarkerWidth + 1;
      ++slot;
    }
  } else {
    // Marker columns are left out of print; their slots take no room.
    for (int32_t i = 0; i < g.MarkerCount; ++i) g.ColumnPixels[slot++] = -1;
  }
  std::vector<TTaggedStrNode*> cols;
  for (TTaggedStrNode* n = header; n; n = static_cast<TTaggedStrNode*>(n->Next)) cols.push_back(n);
  const int32_t count = int32_t(cols.size());
  // The order in which the columns are laid out: fixed ones, then from the first shown.
  std::vector<int32_t> order;
  // This has to be the order LaidColumnWidths uses, because the stretch column's width was worked
  // out for just these columns.
  for (int32_t c = 0; c < std::min(fixedCount_, count); ++c) order.push_back(c);
  for (int32_t c = fixedCount_ + g.LeftColumn; c < count; ++c) order.push_back(c);
  // Kept in widths_ so that Rows measures the heights with the widths painted here, on paper as on
  // screen.
  widths_ = g.LaidColumnWidths(area_.cx, printer_);
  const std::vector<int32_t>& widths = widths_;

  g.LastFullColumn = order.empty() ? 0 : order.front();
  g.LastPaintedColumn = g.LastFullColumn;
  bool anyFit = false, first = true;
  for (int32_t c : order) {
    if (slot >= kColumnSlots) break;
    // The column numbers only rise along the order, so the first one right of the block ends the
    // loop. One left of it is skipped unless it is fixed.
    if ((flags_ & kPaintBlockOnly) && hasBlock_ && c > block_.right) break;
    if ((flags_ & kPaintBlockOnly) && hasBlock_ && c < block_.left && c >= fixedCount_) continue;
    int32_t w = c < int32_t(widths.size()) ? widths[size_t(c)] : 0;
    const bool fits = x + w + 1 <= area_.cx;
    // On paper a column that does not fit goes whole to the next band, not
    // cut on this one; only a page's first column, wider than the page, is cut.
    if (!fits && printer_ && !first) break;
    first = false;
    g.ColumnPixels[slot] = w;
    g.ColumnChars[slot] = uint8_t(std::min<int32_t>(255, w / std::max<LONG>(1, ch_.cx)));
    CellState s = fixed;
    s.sunken = c == g.SearchColumn && !printer_;
    s.lastColumn = c == count - 1;
    // A hidden column keeps its slot and its line pixel, so slots and columns still match by
    // counting.
    if (w > 0) Cell(RECT{x, 0, x + w, headerH}, cols[size_t(c)]->Text, uint32_t(cols[size_t(c)]->Tag), s);
    ++slot;
    g.LastPaintedColumn = c;
    if (!fits) break;
    g.LastFullColumn = c;
    anyFit = true;
    x += w + 1;
  }
  if (!anyFit && !order.empty()) g.LastFullColumn = order.front();
  g.PaintedColumnSlots = slot;
}

HBITMAP TGridPainter::RowPicture(int32_t row, bool newRow) const {
  if (printer_) return nullptr;
  if (newRow) return focused_ ? g_.pictures_[kPicPlusMark] : nullptr;
  if (row != g_.CurrentRow || !(flags_ & kPaintEnabled)) return nullptr;
  TEditController* ec = g_.Controller.get();
  bool changed = ec && ec->Row() == row && ec->IsRowChanged();
  return g_.pictures_[changed ? kPicLinePtrMod : kPicLinePtr];
}

void TGridPainter::Cells(TTaggedStrNode* cells, int32_t row, int32_t rowSlot, int32_t y, int32_t h, int32_t onlyColumn) {
  TTableGrid& g = g_;
  // The new row follows the data, and an inserted row not yet counted in Rows moves it down by
  // one: with 5 rows it is row 5, or row 6 during an insert.
  const bool newRow = (g.Options & kGridNewRow) ? row == g.Rows + ((g.Controller && g.Controller->IsInsertingRow()) ? 1 : 0) : false;
  const bool inserted = g.Controller && g.Controller->IsInsertingRow() && row == g.Controller->Row() && !cells;
  int32_t x = 0, slot = 0;
  if (!printer_) {
    CellState m;
    m.fixed = true;
    RECT r{0, y, g.ColumnPixels[0], y + h};
    // The markers are drawn even when one column is asked for, since the picture moves along with
    // the current row.
    Cell(r, nullptr, 0, m);
    Marker(r, RowPicture(row, newRow || inserted));
    x += g.ColumnPixels[0] + 1;
    slot = 1;
    if (g.Options & kGridLevels) {
      RECT l{x, y, x + g.ColumnPixels[1], y + h};
      Cell(l, nullptr, 0, m);
      if (!newRow && !inserted && !g.IsTotalRow(row) && g.IsLevelRow(row)) Marker(l, g.pictures_[kPicFolder]);
      x += g.ColumnPixels[1] + 1;
      slot = 2;
    }
  } else {
    slot = g.MarkerCount;
  }
  if (newRow || inserted) {
    // No cells: a line under it and the button face for the rest.
    RECT rest{x, y, std::max<LONG>(x, area_.cx), y + h};
    if (!printer_) FillRectColor(dc_, rest, GetSysColor(COLOR_BTNFACE));
    SelectObject(dc_, line1_);
    MoveToEx(dc_, 0, y + h, nullptr);
    LineTo(dc_, area_.cx, y + h);
    return;
  }
  // The cell nodes by column, walked once.
  std::vector<TTaggedStrNode*> byColumn;
  for (TTaggedStrNode* n = cells; n; n = static_cast<TTaggedStrNode*>(n->Next)) byColumn.push_back(n);
  // The total row is the last one: with 5 rows, row 3 gets the thicker line.
  const bool beforeTotal = (g.Options & kGridTotalRow) && g.Rows > 1 && row == g.Rows - 2;
  for (; slot < g.PaintedColumnSlots; ++slot) {
    int32_t column, r;
    g.VisibleToDataCell(slot, rowSlot, column, r);
    int32_t w = g.ColumnPixels[slot];
    RECT cell{x, y, x + w, y + h};
    x += w + 1;
    // x has moved on already, so a skipped column does not shift the ones after it.
    if (onlyColumn >= 0 && column != onlyColumn) continue;
    if (w <= 0) continue;
    TTaggedStrNode* n = column < int32_t(byColumn.size()) ? byColumn[size_t(column)] : nullptr;
    CellState s;
    s.fixed = column < fixedCount_;
    s.selected = Selected(column, row);
    s.sunken = s.fixed && s.selected;
    s.lastColumn = column == g.Columns - 1;
    s.beforeTotal = beforeTotal;
    Cell(cell, n ? n->Text : nullptr, n ? uint32_t(n->Tag) : 0, s);
  }
}

void TGridPainter::Rows(int32_t paintedCount) {
  TTableGrid& g = g_;
  int32_t y = g.RowPixels[0] + 1;
  int32_t slot = 1;
  // paintedCount includes a row being inserted: 5 rows and an insert give 6, and the new row adds
  // one more, so last is 6.
  int32_t last = paintedCount - 1 + ((g.Options & kGridNewRow) ? 1 : 0);
  if ((flags_ & kPaintBlockOnly) && hasBlock_) last = std::min<int32_t>(last, block_.bottom);
  int32_t top = g.TopRow;
  if ((flags_ & kPaintBlockOnly) && hasBlock_) top = std::max<int32_t>(top, block_.top);
  g.LastFullRow = top;
  for (int32_t row = top; row <= last && slot < kRowSlots; ++row, ++slot) {
    bool newRow = row >= paintedCount;
    // An inserted row stays without cells until the editor shows its texts; from then on it is
    // fetched and measured like the others.
    bool inserted = g.Controller && g.Controller->IsInsertingRow() && row == g.Controller->Row() &&
                    !g.Controller->ShowsEditedTexts();
    TTaggedStrNode* cells = (newRow || inserted) ? nullptr : g.RowCellsFor(row);
    // Null cells for a row that should have some are taken as a failed fetch. The grid is marked
    // and the loop stops; rows already painted stay, and slot does not count this one.
    if (!newRow && !inserted && !cells) {
      g.MarkDataUnavailable();
      break;
    }
    int32_t h = (newRow || inserted) ? ch_.cy + 3 : g.RowHeightFromCells(cells, row, dc_, &widths_);
    g.RowPixels[slot] = h;
    bool fits = y + h + 1 <= area_.cy;
    // On paper a row that does not fit goes whole to the next page, not half on both.
    if (!fits && printer_ && row > top) break;
    Cells(cells, row, slot, y, h, -1);
    y += h + 1;
    // A row cut at the bottom counts among the painted slots but does not become LastFullRow.
    if (!fits) {
      ++slot;
      break;
    }
    g.LastFullRow = row;
  }
  // Slot 0 is the header, so this is one more than the number of rows painted.
  g.PaintedRowSlots = slot;
  bottom = y;
}

void TGridPainter::RowAt(int32_t rowSlot, int32_t onlyColumn) {
  TTableGrid& g = g_;
  // The slots and heights come from the last full paint and are not measured again, so a slot it
  // did not reach cannot be painted here; slot 0, the header, is left out too.
  if (rowSlot < 1 || rowSlot >= g.PaintedRowSlots) return;
  int32_t y = 0;
  for (int32_t i = 0; i < rowSlot; ++i) y += g.RowPixels[i] + 1;
  int32_t row = g.TopRow + rowSlot - 1;
  int32_t paintedCount = g.Rows + ((g.Controller && g.Controller->IsInsertingRow()) ? 1 : 0);
  bool newRow = row >= paintedCount;
  bool inserted = g.Controller && g.Controller->IsInsertingRow() && row == g.Controller->Row() &&
                  !g.Controller->ShowsEditedTexts();
  TTaggedStrNode* cells = (newRow || inserted) ? nullptr : g.RowCellsFor(row);
  Cells(cells, row, rowSlot, y, g.RowPixels[rowSlot], onlyColumn);
}

void TGridPainter::FocusRect() {
  TTableGrid& g = g_;
  // This goes on after the cells. DrawFocusRect inverts pixels, so drawing it a second time on the
  // same place would remove it; the partial repaint therefore draws the cells anew first.
  if (printer_ || !focused_) return;
  int32_t cs, rs;
  g.DataToVisibleCell(g.CurrentColumn, g.CurrentRow, cs, rs);
  if (rs < 1 || rs >= g.PaintedRowSlots) return;
  RECT r;
  if (rowMode_) {
    r = g.VisibleCellRect(g.MarkerCount, rs);
    RECT last = g.VisibleCellRect(g.PaintedColumnSlots - 1, rs);
    r.right = last.right;
  } else {
    if (cs < 0 || cs >= g.PaintedColumnSlots) return;
    r = g.VisibleCellRect(cs, rs);
  }
  if (r.right <= r.left) return;
  SetTextColor(dc_, RGB(0, 0, 0));
  SetBkColor(dc_, RGB(255, 255, 255));
  DrawFocusRect(dc_, &r);
}

void TGridPainter::FillOutside() {
  TTableGrid& g = g_;
  if (printer_) return;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // With slots of 20 and 50 the right edge is 72. The strip to the right takes the full height,
  // and the one below stops at that edge, so the two do not overlap. Rows must have set bottom
  // before.
  int32_t right = 0;
  for (int32_t i = 0; i < g.PaintedColumnSlots; ++i) right += g.ColumnPixels[i] + 1;
  if (right < area_.cx) FillRectColor(dc_, RECT{right, 0, area_.cx, area_.cy}, face);
  if (bottom < area_.cy) FillRectColor(dc_, RECT{0, bottom, std::min<LONG>(right, area_.cx), area_.cy}, face);
}

void TGridPainter::Frame() {
  TTableGrid& g = g_;
  if (!printer_ || g.PaintedColumnSlots <= g.MarkerCount) return;
  // Starting at -1 makes right the position of the last column's line, not the pixel after it:
  // widths of 100 and 60 give -1 + 101 + 61 = 161.
  int32_t right = -1;
  for (int32_t i = g.MarkerCount; i < g.PaintedColumnSlots; ++i) right += std::max(0, g.ColumnPixels[i]) + 1;
  const int32_t last = bottom - 1;
  SelectObject(dc_, line1_);
  MoveToEx(dc_, 0, 0, nullptr);
  LineTo(dc_, 0, last + 1);
  MoveToEx(dc_, right, 0, nullptr);
  LineTo(dc_, right, last + 1);
  MoveToEx(dc_, 0, last, nullptr);
  LineTo(dc_, right + 1, last);
}

void TGridPainter::Marker(const RECT& r, HBITMAP picture) {
  if (picture) DrawBitmapTransparent(dc_, picture, RGB(255, 255, 255), r);
}

void TGridPainter::Cell(const RECT& r, const unsigned char* text, uint32_t format, const CellState& s) {
  COLORREF bg, fg;
  const bool emph = format & kCellEmphasised;
  if (printer_) {
    bg = RGB(255, 255, 255);
    fg = RGB(0, 0, 0);
    if ((emph && markEmphasised_ == 1) || ((format & kCellGreen) && markGreen_ == 1)) bg = RGB(224, 224, 224);
  } else if (s.fixed) {
    if (s.selected) {
      bg = GetSysColor(COLOR_BTNSHADOW);
      fg = emph ? RGB(255, 255, 0) : GetSysColor(COLOR_BTNHIGHLIGHT);
    } else {
      bg = GetSysColor(COLOR_BTNFACE);
      fg = emph ? RGB(0, 0, 128) : (format & kCellGrey) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
    }
  } else if (s.selected && (focused_ || hasBlock_)) {
    // Without the focus the current cell gets the ordinary colours, but a block stays highlighted.
    bg = GetSysColor(COLOR_HIGHLIGHT);
    fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    bg = windowColour_;
    fg = emph ? RGB(0, 0, 128) : (format & kCellGrey) ? GetSysColor(COLOR_GRAYTEXT) : lineColour_;
  }
  if (!printer_) {
    if (format & kCellWarning) fg = RGB(255, 0, 0);
    // This comes after the warning colour, so a cell with both bits is green.
    if (format & kCellGreen) fg = s.selected ? RGB(0, 255, 0) : RGB(0, 128, 0);
  }
  FillRectColor(dc_, r, bg);
  if (s.fixed && !printer_) {
    RECT in = r;
    if (s.sunken || s.selected) Draw3DFrame(dc_, in, btnHighlight_, btnShadow_);
    else Draw3DFrame(dc_, in, btnShadow_, btnHighlight_);
  }
  if (text && text[0]) {
    SetTextColor(dc_, fg);
    if (format & kCellBitmap) {
      std::string name(reinterpret_cast<const char*>(text + 1), std::min<size_t>(text[0], 63));
      Marker(r, g_.CellBitmap(name));
    } else {
      const bool underline = underlined_ && (((emph && markEmphasised_ == 2) || ((format & kCellGreen) && markGreen_ == 2)));
      HGDIOBJ old = underline ? SelectObject(dc_, underlined_) : nullptr;
      // The side margins of 2 and 3 are the ones RowHeightFromCells wraps with; change both
      // together.
      Text(r, text, format, s.fixed ? 2 : 3, s.fixed ? 0 : 1);
      if (old) SelectObject(dc_, old);
    }
  }
  Lines(r, s);
}

void TGridPainter::Lines(const RECT& r, const CellState& s) {
  const bool selectedFocused = s.selected && focused_ && !s.fixed;
  // Vertical line at the cell's right.
  HPEN v = blank_;
  // A line that is switched off is still drawn, in the window colour on screen, so that it wipes
  // one left by an earlier paint.
  if ((g_.Options & kGridVLines) || s.fixed || s.lastColumn) v = selectedFocused ? highlightText_ : line1_;
  SelectObject(dc_, v);
  MoveToEx(dc_, r.right, r.top, nullptr);
  LineTo(dc_, r.right, r.bottom + 1);
  // Horizontal line under the row: 2 pixels over a total row and under the
  // printed header; without horizontal lines one pixel thinner.
  int width = (s.beforeTotal || (s.header && printer_)) ? 2 : 1;
  // Without horizontal lines the one above the total row shrinks from 2 pixels to 1, and an
  // ordinary one from 1 to 0, which picks the blank pen below.
  if (!(g_.Options & kGridHLines) && !s.header) --width;
  SelectObject(dc_, width > 0 ? line1_ : blank_);
  MoveToEx(dc_, r.left, r.bottom, nullptr);
  LineTo(dc_, r.right + 1, r.bottom);
  if (width == 2) {  // the row below is one pixel taller for it
    MoveToEx(dc_, r.left, r.bottom + 1, nullptr);
    LineTo(dc_, r.right + 1, r.bottom + 1);
  }
  // Nothing is painted above the printed header that would close it, so it draws its own top line.
  if (printer_ && s.header) {
    SelectObject(dc_, line1_);
    MoveToEx(dc_, r.left, r.top, nullptr);
    LineTo(dc_, r.right + 1, r.top);
  }
}

void TGridPainter::Text(const RECT& r, const unsigned char* text, uint32_t format, int margin, int top) {
  bool right = (format & kCellRight) != 0, centre = (format & kCellCentre) != 0;
  if (text[0] > 0 && text[1] == 12) {  // form feed: right-aligned whatever the bits say
    right = true;
    centre = false;
  }
  RECT clip{r.left + 1, r.top, r.right, r.bottom};
  int y = r.top + top;
  bool first = true;
  ForEachCellLine(dc_, text, (r.right - r.left) - 2 * margin, [&](const char* line, int len, int32_t cx) {
    // With a row 35 pixels high, a top of 1 and lines of 16, the third line would start at 33 and
    // end at 49, so it is not drawn. The first line is drawn even in a row that is too low, and
    // clipped.
    if (!first && y + ch_.cy > r.bottom) return false;  // the next line would pass the bottom
    first = false;
    if (len > 0) {
      int x = right ? r.right - margin - cx : centre ? r.left + (r.right - r.left - cx) / 2 : r.left + margin;
      ExtTextOutA(dc_, x, y, ETO_CLIPPED, &clip, line, UINT(len), nullptr);
    }
    y += ch_.cy;
    return true;
  });
}

//--- PaintGrid and Paint

void TTableGrid::PaintGrid(HDC dc, SIZE area, uint32_t flags, SIZE charSize) {
  // The heights and widths worked out below read charSize_, so it must match the device painted
  // on, screen or printer.
  charSize_ = charSize;
  const bool printer = (flags & kPaintPrinter) != 0;
  // A partial repaint relies on the slots left by the last full paint, so a scroll or a dirty
  // layout asks for a full one. A block does too, since more than two rows may change with it.
  bool full = LayoutDirty || (flags & kPaintErase) || HasBlock() || LeftColumn != PaintLeft ||
              TopRow != PaintTop || printer || PaintedRowSlots == 0;
  if (!full) {
    // The rows of the old and the new current cell must both be on the painted slots.
    int32_t cs, oldSlot, newSlot;
    DataToVisibleCell(PaintColumn, PaintRow, cs, oldSlot);
    DataToVisibleCell(CurrentColumn, CurrentRow, cs, newSlot);
    if (oldSlot < 1 || newSlot < 1 || oldSlot >= PaintedRowSlots || newSlot >= PaintedRowSlots ||
        CurrentRow > LastFullRow)
      full = true;
  }
  HDC target = dc;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  if (full && !printer && doubleBuffer_ && area.cx > 0 && area.cy > 0) {
    memory = CreateCompatibleDC(dc);
    bitmap = memory ? CreateCompatibleBitmap(dc, area.cx, area.cy) : nullptr;
    if (memory && bitmap) {
      oldBitmap = SelectObject(memory, bitmap);
      FillRectColor(memory, RECT{0, 0, area.cx, area.cy}, GetSysColor(COLOR_WINDOW));
      target = memory;
    } else {
      doubleBuffer_ = 0;  // for good
      // Either part may be missing; whatever was made is released, and target is still dc, so this
      // paint goes straight to the window.
      if (bitmap) DeleteObject(bitmap);
      if (memory) DeleteDC(memory);
      memory = nullptr;
      bitmap = nullptr;
    }
  }
  // The font is selected before the painter is made, which may copy it for underlining. The
  // painter lives in the inner block so that its destructor puts the pen back before the memory
  // context is deleted.
  HGDIOBJ oldFont = SelectObject(target, GetGridFont(printer));
  {
    TGridPainter p(*this, target, area, flags, charSize);
    const int32_t paintedCount = Rows + ((Controller && Controller->IsInsertingRow()) ? 1 : 0);
    if (DataUnavailable) {
      // Without data nothing is fetched but the header, and that only in row mode; on paper
      // nothing is drawn.
      if (!printer) {
        if (Options & kGridRowMode) {
          TTaggedStrNode* header = FetchRow(kHeaderRow);
          p.Header(header);
          ListFreeAll(header);
          FillRectColor(target, RECT{0, RowPixels[0] + 1, area.cx, area.cy}, GetSysColor(COLOR_BTNFACE));
        } else {
          FillRectColor(target, RECT{0, 0, area.cx, area.cy}, GetSysColor(COLOR_BTNFACE));
        }
      }
    } else if (full) {
      // A header left over from measuring is used up here. The member is cleared at once, because
      // the list is freed below and must not be freed or painted a second time.
      TTaggedStrNode* header = measuredHeader_ ? measuredHeader_ : FetchRow(kHeaderRow);
      measuredHeader_ = nullptr;
      p.Header(header);
      ListFreeAll(header);
      // Header sets the columns and widths that Rows needs, and Rows sets bottom for FillOutside
      // and Frame, so the order is fixed.
      p.Rows(paintedCount);
      p.FocusRect();
      p.FillOutside();
      p.Frame();
    } else {
      int32_t cs, oldSlot, newSlot;
      DataToVisibleCell(PaintColumn, PaintRow, cs, oldSlot);
      DataToVisibleCell(CurrentColumn, CurrentRow, cs, newSlot);
      bool rowMode = (Options & kGridRowMode) != 0;
      // The old place is repainted only if the cell has moved; this wipes its highlight, focus
      // frame and row picture.
      if (oldSlot != newSlot || PaintColumn != CurrentColumn) p.RowAt(oldSlot, rowMode ? -1 : PaintColumn);
      p.RowAt(newSlot, rowMode ? -1 : CurrentColumn);
      p.FocusRect();
    }
  }
  SelectObject(target, oldFont);
  if (memory) {
    BitBlt(dc, 0, 0, area.cx, area.cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  if (printer) {
    ForgetRowCells();
    return;  // the layout stays dirty after a printer paint
  }

  PaintLeft = LeftColumn;
  PaintTop = TopRow;
  PaintColumn = CurrentColumn;
  PaintRow = CurrentRow;
  if (full && !DataUnavailable) {
    // Rows differ in height: the page is what this screen holds.
    const int32_t page = RowsPerPage;
    MeasureRowsPerPage(area.cy);
    if (RowsPerPage != page) FullBarUpdate = 1;
  }
  LayoutDirty = 0;
  // Row cells kept during measuring and painting hold for this one paint; the next fetches afresh.
  ForgetRowCells();
  // The wish to start at the last row or to show the current one waits for the first paint,
  // because only now are page size and slots known. The option is cleared before MoveTo, so it
  // acts once.
  if (FirstPaintPending) {
    FirstPaintPending = 0;
    FullBarUpdate = 1;
    if (Options & kGridGoToLast) {
      Options &= uint16_t(~kGridGoToLast);
      MoveTo(CurrentColumn, std::max(0, NavigableRows() - 1));
    } else if (ScrollToCurrent() && Window) {
      InvalidateRect(Window, nullptr, FALSE);
    }
  }
  if (FullBarUpdate) UpdateScrollBars(true);
}

void TTableGrid::Paint(HDC dc, PAINTSTRUCT& ps) {
  if (PaintSuppressed) return;
  SIZE ch = MeasureChar(dc, GetGridFont(false));
  uint32_t flags = ps.fErase ? kPaintErase : 0;
  HWND focus = GetFocus();
  // While the controller is at work, the focus may be in its editor, and the grid still counts as
  // focused; when it is idle or absent, the window's own focus or a pan scroll counts.
  bool focused;
  if (!Controller || Controller->IsIdle())
    focused = focus == Window || PanScroll != nullptr;
  else
    focused = focus == Window || Controller->EditorHasFocus();
  if (focused) flags |= kPaintFocused;
  // Either a disabled window or the option turns the lines and ordinary text grey and hides the
  // current row's picture.
  if (IsWindowEnabled(Window) && !(Options & kGridDisabledLines)) flags |= kPaintEnabled;
  PaintGrid(dc, ClientSize(), flags, ch);
  UpdateStatus();
}
