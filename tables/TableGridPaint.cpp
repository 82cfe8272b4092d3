// The table grid's geometry, painting and scroll bars.
//
// A full repaint lays the columns out from the header row, then paints the
// rows from the top row down until one no longer fits, fetching each painted
// row once; it goes through one off-screen bitmap. A move of the current cell
// that scrolls nothing repaints only the two rows involved (their cells in
// the current column, or whole rows in row mode) straight on the window.
#include <algorithm>
#include <cstring>

#include "core/DrawHelpers.h"
#include "tables/TEditController.h"
#include "tables/TTableGrid.h"

enum { kPicRetFolder, kPicFolder, kPicPlusMark, kPicLinePtrMod, kPicLinePtr };

//--- wrapping cell text

namespace {

// The painter and the row measuring both walk a cell's lines here, so a row
// is always as tall as the lines it paints. line(start, length, pixels)
// answers whether to go on.
template <class LineFn>
int32_t ForEachCellLine(HDC dc, const unsigned char* text, int32_t width, LineFn&& line) {
  if (!text) return 0;
  const char* s = reinterpret_cast<const char*>(text + 1);
  int n = text[0];
  if (n > 0 && s[0] == 12) {  // form feed: an alignment mark, not shown
    ++s;
    --n;
  }
  width = std::max<int32_t>(1, width);
  int32_t count = 0;
  int start = 0;
  for (;;) {
    int end = start;
    while (end < n && s[end] != '\r' && s[end] != '\n') ++end;
    int at = start;
    do {
      int len = end - at, fit = len;
      SIZE size{0, 0};
      if (len > 0) {
        GetTextExtentExPointA(dc, s + at, len, width, &fit, nullptr, &size);
        fit = std::max(1, std::min(fit, len));
      }
      int shown = fit, next = at + fit;
      if (fit < len) {
        // Back to the last blank that fits; a blank just past the fit breaks too.
        int blank = at + fit;
        while (blank > at && s[blank] != ' ') --blank;
        int before = blank - at;
        while (before > 0 && s[at + before - 1] == ' ') --before;
        if (before > 0) {  // else a word wider than the line: it breaks where it must
          shown = before;
          next = blank;
        }
        while (next < end && s[next] == ' ') ++next;  // the blanks at the break are not shown
        if (len > 0) GetTextExtentPoint32A(dc, s + at, shown, &size);
      }
      ++count;
      if (!line(s + at, shown, int32_t(size.cx))) return count;
      at = next;
    } while (at < end);
    if (end >= n) break;
    start = end + 1;
    if (s[end] == '\r' && start < n && s[start] == '\n') ++start;
  }
  return count;
}

}  // namespace

std::vector<std::string> CellTextLines(HDC dc, const unsigned char* text, int32_t width, int32_t most) {
  std::vector<std::string> lines;
  ForEachCellLine(dc, text, width, [&](const char* p, int len, int32_t) {
    lines.emplace_back(p, size_t(len));
    return int32_t(lines.size()) < most;
  });
  return lines;
}

//--- metrics

SIZE TTableGrid::MeasureChar(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE digits{};
  GetTextExtentPoint32A(dc, "01234567", 8, &digits);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  SIZE s{std::max<LONG>(digits.cx / 8, tm.tmAveCharWidth), std::max<LONG>(digits.cy, tm.tmHeight)};
  if (s.cx < 1) s.cx = 1;
  if (s.cy < 1) s.cy = 1;
  return s;
}

SIZE TTableGrid::CharSize() {
  HDC dc = GetDC(Window);
  charSize_ = MeasureChar(dc, GetGridFont(false));
  ReleaseDC(Window, dc);
  return charSize_;
}

int32_t TTableGrid::WidthOfFormat(uint32_t format) const {
  int32_t w = int32_t(format & kCellWidthMask);
  return (format & kCellPixels) ? w + 6 : w * charSize_.cx + 6;
}

void TTableGrid::TakeHeaderFormats(TTaggedStrNode* header) {
  headerFormats_.clear();
  for (TTaggedStrNode* n = header; n; n = static_cast<TTaggedStrNode*>(n->Next))
    headerFormats_.push_back(uint32_t(n->Tag));
  headerKnown_ = true;
}

void TTableGrid::EnsureHeaderFormats() {
  if (headerKnown_) return;
  ListFreeAll(measuredHeader_);
  measuredHeader_ = FetchRow(kHeaderRow);
  TakeHeaderFormats(measuredHeader_);
}

int32_t TTableGrid::ColumnPixelWidth(int32_t column) {
  EnsureHeaderFormats();
  if (column < 0 || column >= int32_t(headerFormats_.size())) return 6;
  return WidthOfFormat(headerFormats_[size_t(column)]);
}

std::vector<int32_t> TTableGrid::LaidColumnWidths(int32_t areaWidth, bool printer) {
  EnsureHeaderFormats();
  const int32_t count = int32_t(headerFormats_.size()), fixed = GetFixedColumnCount();
  auto stored = [&](int32_t c) { return c < kStoredWidths ? StoredWidths[c] : -1; };
  std::vector<int32_t> widths(static_cast<size_t>(count));
  for (int32_t c = 0; c < count; ++c)
    widths[size_t(c)] = stored(c) >= 0 ? stored(c) : WidthOfFormat(headerFormats_[size_t(c)]);
  // The order in which the columns are laid out: fixed ones, then from the first shown.
  std::vector<int32_t> order;
  for (int32_t c = 0; c < std::min(fixed, count); ++c) order.push_back(c);
  for (int32_t c = fixed + LeftColumn; c < count; ++c) order.push_back(c);
  // The first stretch column among them takes what the others leave.
  for (int32_t stretch : order) {
    if (stored(stretch) >= 0 || !(headerFormats_[size_t(stretch)] & kCellStretch)) continue;
    int32_t used = printer ? 0 : RowMarkerWidth + 1 + ((Options & kGridLevels) ? LevelMarkerWidth + 1 : 0);
    for (int32_t c : order) {
      if (c == stretch) continue;
      if (used >= areaWidth) break;
      used += widths[size_t(c)] + 1;
    }
    widths[size_t(stretch)] = std::max<int32_t>(0, areaWidth - used - 1);
    break;
  }
  return widths;
}

// Lines of the tallest text among the shown cells, wrapped as painted.
int32_t TTableGrid::RowHeightFromCells(TTaggedStrNode* cells, int32_t row, HDC dc,
                                       const std::vector<int32_t>* laid) {
  uint16_t layout = GetRowLayout();
  int32_t least = std::max(1, layout & 0xFF), most = std::max(least, layout >> 8);
  // The row being typed shows every line its editor opened.
  if (IsRowBeingTyped(row)) most = std::max(most, kMostTypedLines);
  int32_t lines = least;
  if (least != most && cells) {
    HDC own = nullptr;
    HGDIOBJ oldFont = nullptr;
    std::vector<int32_t> onScreen;
    if (!dc || !laid) {
      own = dc = GetDC(Window);
      oldFont = SelectObject(dc, GetGridFont(false));
      onScreen = LaidColumnWidths(ClientSize().cx, false);
      laid = &onScreen;
    }
    const std::vector<int32_t>& widths = *laid;
    const int32_t fixed = GetFixedColumnCount();
    int32_t c = 0;
    for (TTaggedStrNode* n = cells; n && lines < most; n = static_cast<TTaggedStrNode*>(n->Next), ++c) {
      if (!n->Text || !n->Text[0] || (uint32_t(n->Tag) & kCellBitmap)) continue;
      int32_t w = c < int32_t(widths.size()) ? widths[size_t(c)] : 0;
      if (w <= 0) continue;  // hidden columns do not count
      int32_t margin = c < fixed ? 2 : 3;
      int32_t k = 0;
      ForEachCellLine(dc, n->Text, w - 2 * margin, [&](const char*, int, int32_t) { return ++k < most; });
      lines = std::max(lines, k);
    }
    if (own) {
      SelectObject(own, oldFont);
      ReleaseDC(Window, own);
    }
  }
  return lines * charSize_.cy + 3 + (IsTotalRow(row) ? 1 : 0);
}

bool TTableGrid::IsRowBeingTyped(int32_t row) const {
  return Controller && row >= 0 && row == Controller->Row() && Controller->ShowsEditedTexts();
}

int32_t TTableGrid::LeastRowHeight() const {
  return std::max(1, const_cast<TTableGrid*>(this)->GetRowLayout() & 0xFF) * charSize_.cy + 3;
}

// A row of varying height is asked for its cells; they are kept for the paint.
int32_t TTableGrid::RowPixelHeight(int32_t row) {
  uint16_t layout = GetRowLayout();
  int32_t least = std::max(1, layout & 0xFF), most = std::max(least, layout >> 8);
  if ((least == most && !IsRowBeingTyped(row)) || row < 0 || row >= Rows || DataUnavailable)
    return least * charSize_.cy + 3 + (IsTotalRow(row) ? 1 : 0);
  return RowHeightFromCells(RowCellsFor(row), row);
}

int32_t TTableGrid::TextWidth(const unsigned char* text) {
  if (!text || !text[0]) return 0;
  HDC dc = GetDC(Window);
  HGDIOBJ old = SelectObject(dc, GetGridFont(false));
  int32_t widest = 0;
  const char* s = reinterpret_cast<const char*>(text + 1);
  int n = text[0], start = 0;
  for (int i = 0; i <= n; ++i) {
    if (i == n || s[i] == '\r') {
      SIZE size{};
      GetTextExtentPoint32A(dc, s + start, i - start, &size);
      widest = std::max<int32_t>(widest, size.cx);
      start = i + 1;
    }
  }
  SelectObject(dc, old);
  ReleaseDC(Window, dc);
  return widest;
}

//--- slots

RECT TTableGrid::VisibleCellRect(int32_t columnSlot, int32_t rowSlot) const {
  columnSlot = std::clamp(columnSlot, 0, kColumnSlots - 1);
  rowSlot = std::clamp(rowSlot, 0, kRowSlots - 1);
  RECT r{0, 0, 0, 0};
  for (int32_t i = 0; i < columnSlot; ++i) r.left += ColumnPixels[i] + 1;
  r.right = r.left + ColumnPixels[columnSlot];
  for (int32_t i = 0; i < rowSlot; ++i) r.top += RowPixels[i] + 1;
  r.bottom = r.top + RowPixels[rowSlot];
  return r;
}

bool TTableGrid::VisibleToDataCell(int32_t columnSlot, int32_t rowSlot, int32_t& column, int32_t& row) const {
  bool data = true;
  if (columnSlot < MarkerCount) {
    column = CurrentColumn;
    data = false;
  } else {
    int32_t k = columnSlot - MarkerCount;
    int32_t fixed = const_cast<TTableGrid*>(this)->GetFixedColumnCount();
    column = k < fixed ? k : k + LeftColumn;
  }
  if (rowSlot > 0) {
    row = TopRow + rowSlot - 1;
  } else {
    row = CurrentRow;
    data = false;
  }
  return data;
}

void TTableGrid::DataToVisibleCell(int32_t column, int32_t row, int32_t& columnSlot, int32_t& rowSlot) const {
  int32_t fixed = const_cast<TTableGrid*>(this)->GetFixedColumnCount();
  if (column >= 0 && column < fixed)
    columnSlot = column + MarkerCount;
  else if (column < 0 || column < fixed + LeftColumn)
    columnSlot = -1;
  else
    columnSlot = column + MarkerCount - LeftColumn;
  int32_t d = row - TopRow;
  rowSlot = (d >= 0 && d <= PaintedRowSlots) ? d + 1 : -1;
}

// The slot whose pixels (and the line after them) hold `at`; -1 for none.
static int32_t SlotAt(const int32_t* sizes, int32_t count, LONG at, LONG& offset) {
  int32_t start = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (at >= start && at <= start + sizes[i]) {
      offset = at - start;
      return i;
    }
    start += sizes[i] + 1;
  }
  return -1;
}

bool TTableGrid::HitTest(POINT p, int32_t& columnSlot, int32_t& rowSlot, POINT& offset) const {
  columnSlot = SlotAt(ColumnPixels, PaintedColumnSlots, p.x, offset.x);
  rowSlot = SlotAt(RowPixels, PaintedRowSlots, p.y, offset.y);
  return columnSlot >= 0 && rowSlot >= 0;
}

bool TTableGrid::CellLineRect(int32_t column, int32_t row, int32_t line, RECT& rect) const {
  int32_t cs, rs;
  DataToVisibleCell(column, row, cs, rs);
  if (cs < 0 || rs < 1 || cs >= PaintedColumnSlots || rs >= PaintedRowSlots) return false;
  rect = VisibleCellRect(cs, rs);
  if (line >= 0) {
    LONG cellBottom = rect.bottom;
    rect.top += line * charSize_.cy;
    rect.bottom = rect.top + charSize_.cy + 2;
    if (cellBottom - rect.bottom < 3) rect.bottom = cellBottom;
  }
  return true;
}

SIZE TTableGrid::ClientSize() const {
  RECT r{0, 0, 0, 0};
  if (Window) GetClientRect(Window, &r);
  return SIZE{r.right, r.bottom};
}

SIZE TTableGrid::PreferredSize(int32_t rows) {
  CharSize();
  EnsureHeaderFormats();
  int32_t w = GetSystemMetrics(SM_CXVSCROLL) + RowMarkerWidth + 1;
  if (Options & kGridLevels) w += LevelMarkerWidth + 1;
  for (uint32_t f : headerFormats_) w += WidthOfFormat(f) + 1;
  uint16_t layout = GetRowLayout();
  int32_t least = std::max(1, layout & 0xFF);
  int32_t h = HeaderHeight() + (least * charSize_.cy + 3 + 1) * rows + 3;
  return SIZE{w, h};
}

HBITMAP TTableGrid::CellBitmap(const std::string& name) {
  for (auto& b : cellBitmaps_)
    if (b.first == name) return b.second;
  HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), name.c_str());
  cellBitmaps_.emplace_back(name, bitmap);  // a failed load is remembered too
  return bitmap;
}

void TTableGrid::RepaintNow(bool erase) {
  if (!Window) return;
  InvalidateRect(Window, nullptr, erase ? TRUE : FALSE);
  UpdateWindow(Window);
}

//--- the painter

// One paint: the device context, the pens and colours, and the cell drawing.
class TGridPainter {
 public:
  TGridPainter(TTableGrid& g, HDC dc, SIZE area, uint32_t flags, SIZE ch)
      : g_(g), dc_(dc), area_(area), flags_(flags), ch_(ch) {
    printer_ = (flags & kPaintPrinter) != 0;
    focused_ = (flags & kPaintFocused) != 0;
    bool enabled = (flags & kPaintEnabled) != 0;
    lineColour_ = printer_ ? RGB(0, 0, 0) : GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    windowColour_ = printer_ ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOW);
    line1_ = CreatePen(PS_SOLID, 1, lineColour_);
    line2_ = CreatePen(PS_SOLID, 2, lineColour_);
    if (printer_) {
      blank_ = highlightText_ = btnHighlight_ = btnShadow_ = static_cast<HPEN>(GetStockObject(NULL_PEN));
    } else {
      blank_ = CreatePen(PS_SOLID, 1, windowColour_);
      highlightText_ = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_HIGHLIGHTTEXT));
      btnHighlight_ = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      btnShadow_ = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      owned_ = true;
    }
    oldPen_ = SelectObject(dc_, line1_);
    SetTextColor(dc_, lineColour_);
    SetBkColor(dc_, windowColour_);
    SetBkMode(dc_, TRANSPARENT);
    if (g_.HasBlock()) hasBlock_ = g_.GetBlockRect(block_);
    rowMode_ = (g_.Options & kGridRowMode) != 0;
    fixedCount_ = g_.GetFixedColumnCount();
  }
  ~TGridPainter() {
    SelectObject(dc_, oldPen_);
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
  void Cells(TTaggedStrNode* cells, int32_t row, int32_t rowSlot, int32_t y, int32_t h, int32_t onlyColumn);
  bool Selected(int32_t column, int32_t row) const {
    if (printer_) return false;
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
  HPEN line1_, line2_, blank_, highlightText_, btnHighlight_, btnShadow_;
  HGDIOBJ oldPen_;
};

void TGridPainter::Header(TTaggedStrNode* header) {
  TTableGrid& g = g_;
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
  for (int32_t c = 0; c < std::min(fixedCount_, count); ++c) order.push_back(c);
  for (int32_t c = fixedCount_ + g.LeftColumn; c < count; ++c) order.push_back(c);
  widths_ = g.LaidColumnWidths(area_.cx, printer_);
  const std::vector<int32_t>& widths = widths_;

  g.LastFullColumn = order.empty() ? 0 : order.front();
  g.LastPaintedColumn = g.LastFullColumn;
  bool anyFit = false;
  for (int32_t c : order) {
    if (slot >= kColumnSlots) break;
    if ((flags_ & kPaintBlockOnly) && hasBlock_ && c > block_.right) break;
    if ((flags_ & kPaintBlockOnly) && hasBlock_ && c < block_.left && c >= fixedCount_) continue;
    int32_t w = c < int32_t(widths.size()) ? widths[size_t(c)] : 0;
    g.ColumnPixels[slot] = w;
    g.ColumnChars[slot] = uint8_t(std::min<int32_t>(255, w / std::max<LONG>(1, ch_.cx)));
    CellState s = fixed;
    s.sunken = c == g.SearchColumn && !printer_;
    s.lastColumn = c == count - 1;
    if (w > 0) Cell(RECT{x, 0, x + w, headerH}, cols[size_t(c)]->Text, uint32_t(cols[size_t(c)]->Tag), s);
    ++slot;
    g.LastPaintedColumn = c;
    bool fits = x + w + 1 <= area_.cx;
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
  const bool newRow = (g.Options & kGridNewRow) ? row == g.Rows + ((g.Controller && g.Controller->IsInsertingRow()) ? 1 : 0) : false;
  const bool inserted = g.Controller && g.Controller->IsInsertingRow() && row == g.Controller->Row() && !cells;
  int32_t x = 0, slot = 0;
  if (!printer_) {
    CellState m;
    m.fixed = true;
    RECT r{0, y, g.ColumnPixels[0], y + h};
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
  const bool beforeTotal = (g.Options & kGridTotalRow) && g.Rows > 1 && row == g.Rows - 2;
  for (; slot < g.PaintedColumnSlots; ++slot) {
    int32_t column, r;
    g.VisibleToDataCell(slot, rowSlot, column, r);
    int32_t w = g.ColumnPixels[slot];
    RECT cell{x, y, x + w, y + h};
    x += w + 1;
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
  int32_t last = paintedCount - 1 + ((g.Options & kGridNewRow) ? 1 : 0);
  if ((flags_ & kPaintBlockOnly) && hasBlock_) last = std::min<int32_t>(last, block_.bottom);
  int32_t top = g.TopRow;
  if ((flags_ & kPaintBlockOnly) && hasBlock_) top = std::max<int32_t>(top, block_.top);
  g.LastFullRow = top;
  for (int32_t row = top; row <= last && slot < kRowSlots; ++row, ++slot) {
    bool newRow = row >= paintedCount;
    bool inserted = g.Controller && g.Controller->IsInsertingRow() && row == g.Controller->Row() &&
                    !g.Controller->ShowsEditedTexts();
    TTaggedStrNode* cells = (newRow || inserted) ? nullptr : g.RowCellsFor(row);
    if (!newRow && !inserted && !cells) {
      g.MarkDataUnavailable();
      break;
    }
    int32_t h = (newRow || inserted) ? ch_.cy + 3 : g.RowHeightFromCells(cells, row, dc_, &widths_);
    g.RowPixels[slot] = h;
    Cells(cells, row, slot, y, h, -1);
    bool fits = y + h + 1 <= area_.cy;
    y += h + 1;
    if (!fits) {
      ++slot;
      break;
    }
    g.LastFullRow = row;
  }
  g.PaintedRowSlots = slot;
  bottom = y;
}

void TGridPainter::RowAt(int32_t rowSlot, int32_t onlyColumn) {
  TTableGrid& g = g_;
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
  int32_t right = 0;
  for (int32_t i = 0; i < g.PaintedColumnSlots; ++i) right += g.ColumnPixels[i] + 1;
  if (right < area_.cx) FillRectColor(dc_, RECT{right, 0, area_.cx, area_.cy}, face);
  if (bottom < area_.cy) FillRectColor(dc_, RECT{0, bottom, std::min<LONG>(right, area_.cx), area_.cy}, face);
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
  } else if (s.fixed) {
    if (s.selected) {
      bg = GetSysColor(COLOR_BTNSHADOW);
      fg = emph ? RGB(255, 255, 0) : GetSysColor(COLOR_BTNHIGHLIGHT);
    } else {
      bg = GetSysColor(COLOR_BTNFACE);
      fg = emph ? RGB(0, 0, 128) : (format & kCellGrey) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
    }
  } else if (s.selected && (focused_ || hasBlock_)) {
    bg = GetSysColor(COLOR_HIGHLIGHT);
    fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    bg = windowColour_;
    fg = emph ? RGB(0, 0, 128) : (format & kCellGrey) ? GetSysColor(COLOR_GRAYTEXT) : lineColour_;
  }
  if (!printer_) {
    if (format & kCellWarning) fg = RGB(255, 0, 0);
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
      Text(r, text, format, s.fixed ? 2 : 3, s.fixed ? 0 : 1);
    }
  }
  Lines(r, s);
}

void TGridPainter::Lines(const RECT& r, const CellState& s) {
  const bool selectedFocused = s.selected && focused_ && !s.fixed;
  // Vertical line at the cell's right.
  HPEN v = blank_;
  if ((g_.Options & kGridVLines) || s.fixed || s.lastColumn) v = selectedFocused ? highlightText_ : line1_;
  SelectObject(dc_, v);
  MoveToEx(dc_, r.right, r.top, nullptr);
  LineTo(dc_, r.right, r.bottom + 1);
  // Horizontal line under the row: 2 pixels over a total row and under the
  // printed header; without horizontal lines one pixel thinner.
  int width = (s.beforeTotal || (s.header && printer_)) ? 2 : 1;
  if (!(g_.Options & kGridHLines) && !s.header) --width;
  SelectObject(dc_, width > 0 ? line1_ : blank_);
  MoveToEx(dc_, r.left, r.bottom, nullptr);
  LineTo(dc_, r.right + 1, r.bottom);
  if (width == 2) {  // the row below is one pixel taller for it
    MoveToEx(dc_, r.left, r.bottom + 1, nullptr);
    LineTo(dc_, r.right + 1, r.bottom + 1);
  }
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
  charSize_ = charSize;
  const bool printer = (flags & kPaintPrinter) != 0;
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
      if (bitmap) DeleteObject(bitmap);
      if (memory) DeleteDC(memory);
      memory = nullptr;
      bitmap = nullptr;
    }
  }
  HGDIOBJ oldFont = SelectObject(target, GetGridFont(printer));
  {
    TGridPainter p(*this, target, area, flags, charSize);
    const int32_t paintedCount = Rows + ((Controller && Controller->IsInsertingRow()) ? 1 : 0);
    if (DataUnavailable) {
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
      TTaggedStrNode* header = measuredHeader_ ? measuredHeader_ : FetchRow(kHeaderRow);
      measuredHeader_ = nullptr;
      p.Header(header);
      ListFreeAll(header);
      p.Rows(paintedCount);
      p.FocusRect();
      p.FillOutside();
    } else {
      int32_t cs, oldSlot, newSlot;
      DataToVisibleCell(PaintColumn, PaintRow, cs, oldSlot);
      DataToVisibleCell(CurrentColumn, CurrentRow, cs, newSlot);
      bool rowMode = (Options & kGridRowMode) != 0;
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
  ForgetRowCells();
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
  bool focused;
  if (!Controller || Controller->IsIdle())
    focused = focus == Window || PanScroll != nullptr;
  else
    focused = focus == Window || Controller->EditorHasFocus();
  if (focused) flags |= kPaintFocused;
  if (IsWindowEnabled(Window) && !(Options & kGridDisabledLines)) flags |= kPaintEnabled;
  PaintGrid(dc, ClientSize(), flags, ch);
  UpdateStatus();
}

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
