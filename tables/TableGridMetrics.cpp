// The table grid's geometry: wrapped cell lines, character and column
// metrics, row heights, and the slots of the cells shown.
#include <algorithm>

#include "tables/TEditController.h"
#include "tables/TTableGrid.h"
#include "tables/TextMeasure.h"
#include "tables/TableGridLines.h"
#include "winframe/TUiObject.h"

//--- wrapping cell text

std::vector<std::string> CellTextLines(HDC dc, const unsigned char* text, int32_t width, int32_t most) {
  // The callback adds a line before it tests the limit, so a text that is not null gives at least
  // one line, even with most at 0. Null gives an empty list, and a text of length 0 one empty
  // line.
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
  // Eight digits of 59 pixels give 7 by whole division, and the font's own average wins if it is
  // larger.
  SIZE s{std::max<LONG>(digits.cx / 8, tm.tmAveCharWidth), std::max<LONG>(digits.cy, tm.tmHeight)};
  if (s.cx < 1) s.cx = 1;
  if (s.cy < 1) s.cy = 1;
  return s;
}

// Refreshes charSize_, which WidthOfFormat and the row heights read without measuring; a caller
// that needs them before a paint has to come here first.
SIZE TTableGrid::CharSize() {
  HDC dc = GetDC(Window);
  charSize_ = MeasureChar(dc, GetGridFont(false));
  ReleaseDC(Window, dc);
  return charSize_;
}

// The 6 extra pixels are the 3 of margin on both sides of an ordinary cell's text. With
// charSize_.cx at 7, a width of 10 gives 76 pixels, or 16 if the format counts in pixels.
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

// The fetched header is kept in measuredHeader_ so that the next full paint can use it instead of
// fetching again; PaintGrid then takes it over and frees it.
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
  const int32_t count = int32_t(headerFormats_.size()), fixed = FixedColumns();
  auto stored = [&](int32_t c) { return c < kStoredWidths ? StoredWidths[c] : -1; };
  std::vector<int32_t> widths(static_cast<size_t>(count));
  for (int32_t c = 0; c < count; ++c)
    widths[size_t(c)] = stored(c) >= 0 ? stored(c) : WidthOfFormat(headerFormats_[size_t(c)]);
  // The order in which the columns are laid out: fixed ones, then from the first shown.
  std::vector<int32_t> order;
  for (int32_t c = 0; c < std::min(fixed, count); ++c) order.push_back(c);
  // With 1 fixed column, LeftColumn 2 and 6 columns the order is 0, 3, 4, 5; columns 1 and 2 are
  // scrolled away and must take no room from the stretch column.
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
    // Each column costs its width plus a line pixel. With an area of 300, a row marker of 12 and
    // other columns of 100 and 60, used is 13 + 101 + 61 = 175 and 124 is left, which with its own
    // line fills the area exactly.
    widths[size_t(stretch)] = std::max<int32_t>(0, areaWidth - used - 1);
    break;
  }
  return widths;
}

// Lines of the tallest text among the shown cells, wrapped as painted.
int32_t TTableGrid::RowHeightFromCells(TTaggedStrNode* cells, int32_t row, HDC dc,
                                       const std::vector<int32_t>* laid) {
  // The low byte is the least number of lines and the high byte the most: 0x0301 lets a row grow
  // from 1 to 3, while 0x0002 fixes it at 2.
  uint16_t layout = GetRowLayout();
  int32_t least = std::max(1, layout & 0xFF), most = std::max(least, layout >> 8);
  // The row being typed shows every line its editor opened.
  if (IsRowBeingTyped(row)) most = std::max(most, kMostTypedLines);
  int32_t lines = least;
  if (least != most && cells) {
    HDC own = nullptr;
    HGDIOBJ oldFont = nullptr;
    std::vector<int32_t> onScreen;
    // Device context and widths belong together, as the wrapping depends on both; if either is
    // missing, the window's own pair is used. The painter passes its own, so a printed row is
    // measured with the printer's font.
    if (!dc || !laid) {
      own = dc = GetDC(Window);
      oldFont = SelectObject(dc, GetGridFont(false));
      onScreen = LaidColumnWidths(ClientSize().cx, false);
      laid = &onScreen;
    }
    const std::vector<int32_t>& widths = *laid;
    const int32_t fixed = FixedColumns();
    int32_t c = 0;
    // The column number advances in the loop header, so a skipped cell still counts as a column.
    for (TTaggedStrNode* n = cells; n && lines < most; n = static_cast<TTaggedStrNode*>(n->Next), ++c) {
      if (!n->Text || !n->Text[0] || (uint32_t(n->Tag) & kCellBitmap)) continue;
      int32_t w = c < int32_t(widths.size()) ? widths[size_t(c)] : 0;
      if (w <= 0) continue;  // hidden columns do not count
      // These margins must equal those Cell gives to Text, or the text would wrap differently when
      // painted.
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
  // Two lines of 16 pixels give 35, and 36 for a total row.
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

namespace {
// The device context a measuring scope keeps, with the grid's font selected.
struct TMeasureDc {
  TTableGrid* grid = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;
} gMeasure;
}  // namespace

TTextMeasureScope::TTextMeasureScope(TTableGrid* grid) {
  // Only the outermost scope takes the device context; an inner one, even for another grid, stays
  // without ownership and its destructor does nothing.
  if (!grid || gMeasure.grid) return;
  gMeasure.grid = grid;
  gMeasure.dc = GetDC(grid->Window);
  gMeasure.old = gMeasure.dc ? SelectObject(gMeasure.dc, grid->GetGridFont(false)) : nullptr;
  owner_ = true;
}

TTextMeasureScope::~TTextMeasureScope() {
  if (!owner_) return;
  if (gMeasure.dc) {
    SelectObject(gMeasure.dc, gMeasure.old);
    ReleaseDC(gMeasure.grid->Window, gMeasure.dc);
  }
  gMeasure = TMeasureDc{};
}

int32_t TTableGrid::TextWidth(const unsigned char* text) {
  if (!text || !text[0]) return 0;
  bool kept = gMeasure.grid == this && gMeasure.dc;
  HDC dc = kept ? gMeasure.dc : GetDC(Window);
  HGDIOBJ old = kept ? nullptr : SelectObject(dc, GetGridFont(false));
  int32_t widest = 0;
  const char* s = reinterpret_cast<const char*>(text + 1);
  int n = text[0], start = 0;
  for (int i = 0; i <= n; ++i) {
    if (i == n || s[i] == '\r') {
      widest = std::max<int32_t>(widest, DrawnTextWidth(dc, s + start, i - start));
      start = i + 1;
    }
  }
  if (!kept) {
    SelectObject(dc, old);
    ReleaseDC(Window, dc);
  }
  return widest;
}

//--- slots

RECT TTableGrid::VisibleCellRect(int32_t columnSlot, int32_t rowSlot) const {
  columnSlot = std::clamp(columnSlot, 0, kColumnSlots - 1);
  rowSlot = std::clamp(rowSlot, 0, kRowSlots - 1);
  RECT r{0, 0, 0, 0};
  // A slot takes its size plus one line pixel: widths of 20 and 50 put slot 2 at 72. A size of -1,
  // as for marker columns in print, takes no room.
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
    int32_t fixed = const_cast<TTableGrid*>(this)->FixedColumns();
    // With 1 marker, 1 fixed column and LeftColumn 3, slot 1 is column 0 and slot 2 is column 4.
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
  int32_t fixed = const_cast<TTableGrid*>(this)->FixedColumns();
  if (column >= 0 && column < fixed)
    columnSlot = column + MarkerCount;
  else if (column < 0 || column < fixed + LeftColumn)
    columnSlot = -1;
  else
    columnSlot = column + MarkerCount - LeftColumn;
  int32_t d = row - TopRow;
  // This can lie past the last painted slot, so callers compare it with PaintedRowSlots
  // themselves; the same holds for the column slot.
  rowSlot = (d >= 0 && d <= PaintedRowSlots) ? d + 1 : -1;
}

// The slot whose pixels (and the line after them) hold `at`; -1 for none.
static int32_t SlotAt(const int32_t* sizes, int32_t count, LONG at, LONG& offset) {
  int32_t start = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The line pixel counts to the slot before it: with sizes 20 and 50, position 20 is slot 0 and
    // 21 is slot 1 at offset 0. A size of -1 never matches.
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
  // WidthOfFormat multiplies by charSize_, so this has to come first.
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

// The grid keeps the handle for later calls, so callers must not delete it.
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
