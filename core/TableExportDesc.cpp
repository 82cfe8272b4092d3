/*
 * Builds the export table in a grid of cells that Create sizes once, with the row records pointing
 * into it. Normal and bold fonts must be set before the rows and fields that use them, because
 * cells store the font index at that moment. AddRow resets every cell of its row, so frames and
 * fields on that row have to come after it. Merged areas, fonts, pictures and page breaks gather
 * in lists, which Finish copies and links into the record.
 */
#include "core/TableExportDesc.h"

#include <algorithm>
#include <new>

namespace {

constexpr uint32_t kBlack = 0, kWhite = 0xFFFFFF;
enum { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

}  // namespace

std::unique_ptr<TTableExportDesc> TTableExportDesc::Create(int32_t cellWidth, int32_t rowHeight, int32_t columns,
                                                           int32_t rows) {
  if (columns < 0 || rows < 0) return nullptr;
  // The constructor is private, which rules out make_unique; nothrow turns a failed allocation
  // into the nil result.
  std::unique_ptr<TTableExportDesc> d(new (std::nothrow) TTableExportDesc);
  if (!d) return nullptr;
  d->cellWidth_ = cellWidth, d->rowHeight_ = rowHeight, d->columns_ = columns, d->rows_ = rows;
  OexpInit(d->pageSetup_);
  OexpInit(d->defaultStyle_);
  try {
    d->widths_.assign(size_t(columns), double(cellWidth));
    d->rowRecords_.resize(size_t(rows));
    d->cells_.resize(size_t(columns) * size_t(rows));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Rows never given keep cells without borders, not the first border style.
  for (OexpCell& c : d->cells_) OexpInit(c);
  // Row r starts at cell r * columns: with 80 columns, row 2 starts at cell 160. These pointers
  // hold only while cells_ is never resized after this.
  for (int32_t r = 0; r < rows; ++r) d->rowRecords_[size_t(r)].Cells = d->cells_.data() + size_t(r) * columns;
  // Index i stands for line width i + 1; the border values in the cells are indexes into this
  // array.
  for (int i = 0; i < 3; ++i) d->borders_[i] = OexpBorderStyle{1, i + 1, kBlack};
  return d;
}

// Nil outside the grid is what clips frames, fields and long texts that reach past the edge.
OexpCell* TTableExportDesc::At(int32_t column, int32_t row) {
  if (column < 0 || column >= columns_ || row < 0 || row >= rows_) return nullptr;
  return &cells_[size_t(row) * columns_ + column];
}

const OexpCell* TTableExportDesc::CellAt(int32_t column, int32_t row) const {
  return const_cast<TTableExportDesc*>(this)->At(column, row);
}

void TTableExportDesc::SetTitle(std::string_view title) { record_.Title = texts_.Add(title); }

void TTableExportDesc::SetPageSetup(const TPageSetup& setup) {
  OexpInit(pageSetup_);
  pageSetup_.Landscape = (setup.Flags & kPageLandscape) ? 1 : 0;
  pageSetup_.Mask = 1;
  // A mask bit is set only for a value that is filled in: 2 for a scale other than 100, 4 once
  // some margin is not zero. A zero margin keeps what OexpInit gave it.
  if (setup.Scale != 100) {
    pageSetup_.Scale = setup.Scale;
    pageSetup_.Mask |= 2;
  }
  const int16_t margins[4] = {setup.Left, setup.Top, setup.Right, setup.Bottom};
  for (int i = 0; i < 4; ++i)
    if (margins[i]) {
      pageSetup_.Margin[i] = margins[i];
      pageSetup_.Mask |= 4;
    }
  record_.PageSetup = &pageSetup_;
}

int32_t TTableExportDesc::AddFont(const LOGFONTA& font) {
  OexpFont f;
  OexpFontFromLogFont(font, texts_, f);
  fonts_.push_back(f);
  return int32_t(fonts_.size()) - 1;
}

void TTableExportDesc::AddMerged(int32_t column, int32_t row, int32_t width, int32_t height) {
  // A single cell needs no merging, so a 1 by 1 area is dropped here and callers need not check.
  if (width > 1 || height > 1) merged_.push_back(OexpMergedRegion{column, row, width, height});
}

void TTableExportDesc::AddRow(int32_t row, std::string_view text) {
  if (row < 0 || row >= rows_) return;
  OexpRow& r = rowRecords_[size_t(row)];
  r.Height = rowHeight_;
  r.Kind = 2;
  r.CellCount = columns_;
  for (int32_t c = 0; c < columns_; ++c) {
    OexpCell& cell = *At(c, row);
    // This also clears borders, so a frame drawn earlier across this row would lose its lines
    // here.
    OexpInit(cell);
    cell.Font = normalFont_;
    cell.TextColour = kBlack;
    cell.Background = kWhite;
    cell.HAlign = cell.VAlign = 1;
    cell.Rotation = 0;
    cell.Kind = kOexpText;
    cell.Flags = 1;
  }
  size_t start = 0;
  // A start equal to the size gives an empty piece and then ends the loop, so an empty text or a
  // closing separator adds nothing.
  while (start <= text.size()) {
    size_t end = text.find('\x13', start);
    if (end == std::string_view::npos) end = text.size();
    size_t first = start;
    while (first < end && text[first] == ' ') ++first;
    if (first < end) {
      // Leading spaces move the piece right and the separator takes up a column itself: two
      // spaces, "ab", 0x13, a space and "cd" give "ab" at column 2 and "cd" at column 6, each
      // merged over two cells.
      const int32_t at = int32_t(first), length = int32_t(end - first);  // 0-based column of the piece
      const char* piece = texts_.Add(text.substr(first, end - first));
      for (int32_t c = at; c < at + length; ++c)
        if (OexpCell* cell = At(c, row)) cell->Text = piece;
      AddMerged(at, row, length, 1);
    }
    start = end + 1;
  }
}

void TTableExportDesc::Border(int32_t column, int32_t row, int side, int32_t style) {
  if (OexpCell* cell = At(column, row)) cell->Border[side] = std::max(cell->Border[side], style);
}

// A thicker line that crosses a thinner one wins: a border index only grows.
void TTableExportDesc::AddFrame(int32_t c, int32_t r, int32_t w, int32_t h, int32_t lineWidth) {
  const int32_t style = lineWidth == 1 ? 0 : lineWidth == 2 ? 1 : 2;
  // Each line is set on both cells it separates. The side lines run right of column c and right of
  // column c + w - 1, so the frame encloses columns c + 1 to c + w - 1: c = 2, r = 3, w = 5, h = 2
  // encloses columns 3 to 6 of rows 3 and 4. Height 0 leaves a single horizontal line, width 1 a
  // single vertical one.
  for (int32_t x = c + 1; x <= c + w - 1; ++x) {
    Border(x, r - 1, kBottom, style), Border(x, r, kTop, style);
    if (h > 0) Border(x, r + h - 1, kBottom, style), Border(x, r + h, kTop, style);
  }
  for (int32_t y = r; y <= r + h - 1; ++y) {
    Border(c, y, kRight, style), Border(c + 1, y, kLeft, style);
    if (w > 1) Border(c + w - 1, y, kRight, style), Border(c + w, y, kLeft, style);
  }
}

void TTableExportDesc::FillArea(int32_t column, int32_t row, int32_t width, int32_t height, const char* text,
                                int32_t font, int32_t rotation) {
  for (int32_t y = row; y < row + height; ++y)
    for (int32_t x = column; x < column + width; ++x)
      if (OexpCell* cell = At(x, y)) cell->Text = text, cell->Font = font, cell->Rotation = rotation;
  AddMerged(column, row, width, height);
}

void TTableExportDesc::AddField(const TTableExportField& f) {
  const int32_t c = f.X - 1, r = f.Y - 1;
  const bool ownFont = f.OwnFont != nullptr;
  const int32_t font = ownFont ? AddFont(*f.OwnFont) : f.Bold ? boldFont_ : normalFont_;
  static constexpr int32_t kDegrees[4] = {0, 90, 180, 270};
  const int32_t rotation = f.Rotation <= 3 ? kDegrees[f.Rotation] : 0;
  // Lines may hold fewer entries than the field has rows; the rows beyond them read as empty.
  auto line = [&](int32_t i) { return i < int32_t(f.Lines.size()) ? std::string_view(f.Lines[size_t(i)]) : ""; };
  if (f.SeparateLines && f.Height > 1 && !ownFont && !rotation) {
    int32_t width = f.Width;
    for (int32_t i = 0; i < f.Height; ++i) {
      std::string text = TrimRight(line(i));
      if (int32_t(text.size()) < width) width = int32_t(text.size()) + 1;
      if (!text.empty()) FillArea(c, r + i, width, 1, texts_.Add(text), font, rotation);
    }
    return;
  }
  std::string text;
  // Empty lines are skipped, not kept as blank ones: "A", "" and "B" become "A", a carriage return
  // and "B".
  for (int32_t i = 0; i < f.Height; ++i)
    if (!line(i).empty()) text += (text.empty() ? "" : "\r") + std::string(line(i));
  int32_t width = f.Width;
  if (f.SeparateLines && f.Height == 1 && !ownFont && !rotation) {
    text = TrimRight(text);
    // A short text takes only its length and one more cell: "Total" in a field 10 wide merges 6
    // cells, leaving the rest of the row as it was.
    if (int32_t(text.size()) < width) width = int32_t(text.size()) + 1;
  }
  FillArea(c, r, width, f.Height, text.empty() ? nullptr : texts_.Add(text), font, rotation);
  if (!text.empty() && f.Height > 1 && ownFont && !rotation)
    for (int32_t y = r; y < r + f.Height; ++y)
      for (int32_t x = c; x < c + width; ++x)
        if (OexpCell* cell = At(x, y)) cell->Flags &= ~1;
}

void TTableExportDesc::AddPageBreak(int32_t row) { breaks_.push_back(OexpPageBreak{row, kOexpUnset, 0, 0}); }

void TTableExportDesc::AddPicture(const TTableExportPicture& p) {
  if (p.Framed) AddFrame(p.X - 1, p.Y - 1, p.Width, p.Height, 1);
  // A picture with an orientation adds no picture record; its frame, if any, is already drawn.
  if (p.Orientation) return;
  auto body = std::make_unique<OexpPictureBody>();
  *body = OexpPictureBody{1, 1, cellWidth_ * (p.Width - 1) - 1, rowHeight_ * (p.Height - 1) - 1,
                          texts_.Add(p.File), 1, uint8_t(p.Stretched ? 0 : 1), kOexpUnsetByte, kOexpUnsetByte};
  // The record keeps a bare pointer to the body. The body has its own heap block, so the pointer
  // survives both the move below and the growth of bodies_.
  pictures_.push_back(OexpPicture{p.X, p.Y - 1, 4, body.get()});
  bodies_.push_back(std::move(body));
}

const OexpTableRecord* TTableExportDesc::Finish() {
  // The record points at these copies, so later additions cannot move arrays already handed out.
  // They show up only after another Finish, which replaces the copies; rows and cells are not
  // copied, so changes to them show at once.
  flatFonts_ = fonts_, flatMerged_ = merged_, flatBreaks_ = breaks_, flatPictures_ = pictures_;
  OexpCellStyle& s = defaultStyle_;
  s.Mask = 127;
  s.Font = normalFont_;
  s.TextColour = kBlack;
  s.Background = kWhite;
  s.HAlign = s.VAlign = 1;
  s.W24 = -1;
  s.W28 = 1;
  OexpTableRecord& t = record_;
  t.ColumnCount = columns_;
  t.Widths = widths_.data();
  t.RowCount = rows_;
  t.Rows = rowRecords_.data();
  t.MergedCount = int32_t(flatMerged_.size());
  t.Merged = flatMerged_.data();
  t.FontCount = int32_t(flatFonts_.size());
  t.Fonts = flatFonts_.data();
  t.BorderCount = 3;
  t.Borders = borders_;
  t.PictureCount = int32_t(flatPictures_.size());
  t.Pictures = flatPictures_.data();
  t.PageBreakCount = int32_t(flatBreaks_.size());
  t.PageBreaks = flatBreaks_.data();
  t.DefaultStyle = &defaultStyle_;
  return &record_;
}
