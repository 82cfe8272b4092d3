// The frame: its line width guard, its text and caret rules (only the edge
// columns are the frame's), its hit band and its drawing on both devices.
#include "blanks/TFrameObject.h"

#include <algorithm>
#include <string>

#include "blanks/BlankDevice.h"
#include "core/UiText.h"
#include "editors/TUniEditor.h"

TFrameOptionsDialogFn gFrameOptionsDialog = nullptr;

TFrameObject::TFrameObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height)
    : TBlankObject(owner, x, y, width, height) {
  TypeCode = kFrameObject;
  CursorStop = 1;
  SetLineWidth(1);
}

// Both accessors apply the same guard, so a KindByteA written directly by other code still reads
// as 1, 2 or 3.
int32_t TFrameObject::GetLineWidth() const { return KindByteA >= 1 && KindByteA <= 3 ? KindByteA : 1; }
void TFrameObject::SetLineWidth(int32_t width) { KindByteA = uint8_t(width >= 1 && width <= 3 ? width : 1); }

// The stored width byte goes back through the guard: a record holding 0 or 7 loads as width 1.
// When the base load fails the object stays unguarded and the caller gets false.
bool TFrameObject::LoadRecord(TDataStream& s) {
  if (!TBlankObject::LoadRecord(s)) return false;
  SetLineWidth(KindByteA);
  return true;
}

//--- text and caret

void TFrameObject::MaskLine(unsigned char* line, int32_t row, unsigned char ch) {
  // Row -1 and rows outside the frame are left to the base class; only rows crossed by the
  // vertical lines are handled here.
  if (row == -1 || row < Y || row > Y + Height - 1) {
    TBlankObject::MaskLine(line, row, ch);
    return;
  }
  if (!line) return;
  // The line is length-prefixed: line[0] is its length and columns count from 1. Just the two edge
  // columns are overwritten, so text inside the frame survives, and a column past the current
  // length is skipped instead of extending the line.
  for (int32_t c : {X, X + Width - 1})
    if (c >= 1 && c < 255 && c <= line[0]) line[c] = ch;
}

// Moves the caret off the frame's lines: 0 up, 1 down, 2 right, 3 left. With X = 5 and Width = 10
// the right edge is column 14. On a middle row, right goes from 5 to 6 and from 14 to 15, left
// from 14 to 13 and from 5 to 4. On the first or last row a sideways move is a plain single step.
void TFrameObject::StepOut(int32_t& col, int32_t& row, int direction) {
  const int32_t right = X + Width - 1, bottom = Y + Height - 1;
  const bool edgeCol = col == X || col == right, edgeRow = row == Y || row == bottom;
  switch (direction) {
    case 0: if (edgeCol) row = Y - 1; break;
    case 1: if (edgeCol) row = Y + Height; break;
    case 2: col = edgeRow ? col + 1 : col == X ? X + 1 : X + Width; break;
    case 3: col = edgeRow ? col - 1 : col == X ? X - 1 : X + Width - 2; break;
  }
}

// The frame owns just its two edge columns; a cell between them belongs to the text or to another
// object. A query with a rectangle gets false.
bool TFrameObject::ContainsPoint(int32_t x, int32_t y, const RECT* rect) {
  if (rect) return false;
  return (x == X || x == X + Width - 1) && y >= Y && y <= Y + Height - 1;
}

bool TFrameObject::InBlock(const RECT* block, bool touch, bool columnMode) {
  if (!block) return false;
  if (touch) {
    const RECT& b = *block;
    // A selection strictly right of the first column and within the frame's rows is about the
    // enclosed text, so it must not pick up the frame. A multi-row selection that is not in column
    // mode still goes to the base test.
    bool inside = X < b.left && b.right < X + Width && b.top >= Y && b.bottom < Y + Height;
    if (inside && (columnMode || b.top == b.bottom)) return false;  // text selected inside the frame
  }
  return TBlankObject::InBlock(block, touch, columnMode);
}

//--- hit band and margins

void TFrameObject::GetRegion(HRGN region) {
  TBlankDevice d{Owner, false};
  if (!region || !d.Usable()) return;
  // The band is an outer rectangle minus an inner one. With spacing 4 and width 1 it covers 4 to 2
  // pixels above the first row, centred on the line that Draw puts 3 pixels above it. At the sides
  // it takes up the edge columns.
  const int32_t w = GetLineWidth(), g = d.RowGap();
  auto leftOf = [&](int32_t col) { return d.Cell(col, 1).x; };
  auto rightOf = [&](int32_t col) { return d.Cell(col + 1, 1).x - 1; };
  auto topOf = [&](int32_t row) { return d.Cell(1, row).y; };
  auto bottomOf = [&](int32_t row) { return d.Cell(1, row + 1).y - 1; };
  // At Width 1 or 2 no column lies between the edges and the inner right would fall left of the
  // inner left. The clamp makes the hole empty, so the whole frame stays hittable.
  auto rect = [](int32_t l, int32_t t, int32_t r, int32_t b) { return RECT{l, t, std::max(r, l), std::max(b, t)}; };
  RECT outer = rect(leftOf(X), topOf(Y) - (g / 2 + w / 2 + 2), rightOf(X + Width - 1),
                    bottomOf(Y + Height - 1) + (g / 2 + w / 2 + 3));
  RECT inner = rect(leftOf(X + 1), topOf(Y) - g / 2 + (w + 1) / 2, rightOf(X + Width - 2),
                    bottomOf(Y + Height - 1) + g / 2 - (w - 1) / 2);
  SetRectRgn(region, outer.left, outer.top, outer.right, outer.bottom);
  HRGN hole = CreateRectRgnIndirect(&inner);
  if (hole) {
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
  }
}

bool TFrameObject::HitTest(int32_t x, int32_t y) {
  // The scratch region starts empty, and GetRegion leaves it so when the device is unusable; the
  // test then answers false.
  HRGN scratch = CreateRectRgn(0, 0, 0, 0);
  if (!scratch) return false;
  GetRegion(scratch);
  bool hit = PtInRegion(scratch, x, y) != 0;
  DeleteObject(scratch);
  return hit;
}

// Widens the caller's offsets by what the line covers beyond its centre, matching Draw: width 1
// adds nothing, width 2 one pixel left and top only, width 3 one pixel on each side.
void TFrameObject::GetDrawMargins(RECT& offsets) {
  const int32_t w = GetLineWidth();
  offsets.left -= w / 2;
  offsets.top -= w / 2;
  offsets.right += w / 2 - (w - 1) % 2;
  offsets.bottom += w / 2 - (w - 1) % 2;
}

//--- drawing

void TFrameObject::Draw(HDC dc, bool page) {
  TBlankDevice d{Owner, page};
  if (!dc || !d.Usable()) return;
  const int32_t w = GetLineWidth(), g = d.RowGap(), a = d.CharWidth();
  POINT p0 = d.Cell(X, Y);
  // Width - 1 columns is the distance between the left edges of the first and last column; adding
  // half a character to both ends puts the lines mid-column.
  SIZE size = d.Cells(Width - 1, Height);
  int32_t x0 = p0.x, y0 = p0.y, x1 = x0 + size.cx, y1 = y0 + size.cy;
  // b is 1 only for width 2, which has no middle pixel; it pulls the right and bottom lines in by
  // one. dy is half the row spacing plus one, rounded up: spacing 4 gives 3.
  const int32_t b = (w - 1) % 2, half = (a + 1) / 2, dy = (g + 1) - (g + 1) / 2;
  x0 += half;
  x1 += half - b;
  y0 -= dy;
  y1 += dy - b;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int32_t f = w / 2;
  // The rings of a wide line in one call: a call costs more than its pixels.
  constexpr int32_t kMaxRings = 3;  // the widest line
  POINT outlines[kMaxRings][5];
  DWORD points[kMaxRings];
  const int32_t rings = std::min<int32_t>(w, kMaxRings);
  for (int32_t i = 0; i < rings; ++i) {
    // Ring i shrinks by one pixel on each side. For width 3, f is 1 and the rings lie at -1, 0 and
    // +1 around the centre line.
    int32_t l = x0 + i - f, t = y0 + i - f, r = x1 + f - i, btm = y1 + f - i;
    POINT* o = outlines[i];
    o[0] = {l, t}, o[1] = {r, t}, o[2] = {r, btm}, o[3] = {l, btm}, o[4] = {l, t};
    points[i] = 5;
  }
  if (rings > 0) PolyPolyline(dc, outlines[0], points, DWORD(rings));
  // The old pen must be selected back before the deletion, since GDI does not delete a pen still
  // selected into a device context.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void TFrameObject::Paint(HDC dc, int) { Draw(dc, false); }
void TFrameObject::Print(HDC dc) { Draw(dc, true); }

//--- naming and options

void TFrameObject::GetKindName(std::string& text) {
  std::string name = trw::UiText(10134);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  text = name + "   (" + std::to_string(X) + "," + std::to_string(Y) + ") - (" + std::to_string(X + Width - 1) +
         "," + std::to_string(Y + Height) + ") ";
}

bool TFrameObject::EditOptions(RECT& rect) {
  TFrameOptionsData d;
  d.Options = uint16_t((CursorStop ? 1 : 0) | (AutoSize ? 2 : 0) | (AutoShift ? 4 : 0));
  d.LineWidth = GetLineWidth();
  if (!gFrameOptionsDialog || !gFrameOptionsDialog(Owner, d)) return false;
  CursorStop = d.Options & 1, AutoSize = d.Options & 2, AutoShift = d.Options & 4;
  SetLineWidth(d.LineWidth);
  // The rectangle carries width and height in its last two members, not right and bottom. It is
  // filled only after OK.
  rect = {X, Y, Width, Height};
  if (Owner) Owner->SetModified(true, false);
  return true;
}
