// The base of the objects placed on an editor's grid: the common record, the
// geometry rules every kind starts from, and the plain factory.
//
// The record, little-endian:
//   SIZE  DESCRIPTION
//     2   kind code (signed)
//     8   X, Y, width, height: 16 bits each, signed
//     1   kind byte A
//     1   kind byte B
//     1   caret stop
//     1   kind version
//     1   flags; bits 6-7: 00 no extension, 01 three bytes, 10 two, 11 one
//   0-3   extension
//     1   auto size
//     1   auto shift
//   then the kind's own data.
#include <algorithm>

#include "core/UiText.h"
#include "editors/TUniEditor.h"

TObjectOptionsDialogFn gObjectOptionsDialog = nullptr;

namespace {
// Geometry lives in 32 bits but is stored in 16: what does not fit is held at the bound.
uint16_t Stored16(int32_t v) { return uint16_t(int16_t(std::clamp(v, -32768, 32767))); }
int32_t Signed16(TDataStream& s) { return int16_t(StreamReadU16(s)); }
}  // namespace

//--- the record

void TBlankObject::StoreBase(TDataStream& s) {
  StreamWriteU16(s, uint16_t(TypeCode));
  for (int32_t v : {X, Y, Width, Height}) StreamWriteU16(s, Stored16(v));
  uint8_t head[5] = {KindByteA, KindByteB, CursorStop, KindVersion, uint8_t(Flags & 0x3F)};  // no extension
  s.Write(head, sizeof head);
  StreamWriteU8(s, AutoSize);
  StreamWriteU8(s, AutoShift);
}

void TBlankObject::Store(TDataStream& s) { StoreBase(s); }

bool TBlankObject::LoadRecord(TDataStream& s) {
  TypeCode = int16_t(StreamReadU16(s));
  X = Signed16(s), Y = Signed16(s), Width = Signed16(s), Height = Signed16(s);
  uint8_t head[5] = {};
  s.Read(head, sizeof head);
  KindByteA = head[0], KindByteB = head[1], CursorStop = head[2], KindVersion = head[3], Flags = head[4];
  static constexpr uint16_t kExtension[4] = {0, 3, 2, 1};
  if (uint16_t n = kExtension[Flags >> 6]) {
    uint8_t skip[3];
    s.Read(skip, n);  // what it holds belongs to header data this program does not write
  }
  AutoSize = StreamReadU8(s);
  AutoShift = StreamReadU8(s);
  return s.Status == 0;
}

//--- geometry

void TBlankObject::MaskLine(unsigned char* line, int32_t row, unsigned char ch) {
  if (!line || (row != -1 && (row < Y || row > Y + Height - 1))) return;
  for (int32_t c = std::max(X, 1); c <= X + Width - 1 && c < 255 && c <= line[0]; ++c) line[c] = ch;
}

void TBlankObject::StepOut(int32_t& col, int32_t& row, int direction) {
  switch (direction) {
    case 0: row = Y - 1; break;
    case 1: row = Y + Height; break;
    case 2: col = X + Width; break;
    case 3: col = X - 1; break;
  }
}

bool TBlankObject::IntersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int32_t lastCol = X + std::max(Width - 1, 0), lastRow = Y + std::max(Height - 1, 0);
  return X <= right && lastCol >= left && Y <= bottom && lastRow >= top;
}

bool TBlankObject::OriginInRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return left <= X && X <= right && top <= Y && Y <= bottom;
}

bool TBlankObject::ContainsPoint(int32_t x, int32_t y, const RECT* rect) {
  if (rect) return rect->left <= x && x <= rect->right && rect->top <= y && y <= rect->bottom;
  return x >= X && x <= X + Width - 1 && y >= Y && y <= Y + Height - 1;
}

void TBlankObject::GetScreenRect(RECT& r) {
  r = {0, 0, 0, 0};
  if (!Owner || !Owner->Scroller) return;
  int32_t x = X, y = Y, w = Width, h = Height;
  Owner->TextToClient(x, y);
  Owner->TextToClientNoMargin(w, h);
  r = {x, y, x + w, y + h};
}

bool TBlankObject::HitTest(int32_t x, int32_t y) {
  RECT r;
  GetScreenRect(r);
  return ContainsPoint(x, y, &r);
}

void TBlankObject::GetRegion(HRGN region) {
  if (!region || !Owner || !Owner->Scroller) return;
  int32_t x0 = X, y0 = Y, x1 = X + Width, y1 = Y + Height;
  Owner->TextToClient(x0, y0);
  Owner->TextToClient(x1, y1);
  SetRectRgn(region, x0, y0, x1, y1);
}

void TBlankObject::BlankObjectMargins(RECT& offsets) {
  if (!Owner || !Owner->Metrics) return;
  int32_t half = (Owner->Metrics->tmAveCharWidth + 1) / 2;
  offsets.left -= half;
  offsets.right += half;
}

bool TBlankObject::InBlock(const RECT* block, bool touch, bool columnMode) {
  if (!block) return false;
  const int32_t left = block->left, top = block->top, right = block->right, bottom = block->bottom;
  const int32_t lastRow = Y + Height - 1;
  auto columnsOverlap = [&] { return (left < X && X < right) || (X <= left && left < X + Width); };
  if (columnMode) {
    if (!touch) return X >= left && X + Width <= right && Y >= top && lastRow <= bottom;
    return columnsOverlap() && ((top < Y && Y <= bottom) || (Y <= top && top < Y + Height));
  }
  if (!touch)
    return (Y > top || (Y == top && X >= left)) && (lastRow < bottom || (lastRow == bottom && X + Width <= right));
  if (bottom == top) return Y < top && top < Y + Height && columnsOverlap();
  return (top < lastRow || (top == lastRow && left < X + Width)) && (bottom > Y || (bottom == Y && X < right));
}

//--- the rest of the base

void TBlankObject::Assign(const TBlankObject& o) {
  if (&o == this) return;
  TypeCode = o.TypeCode;
  X = o.X, Y = o.Y, Width = o.Width, Height = o.Height;
  KindByteA = o.KindByteA, KindByteB = o.KindByteB;
  CursorStop = o.CursorStop, AutoSize = o.AutoSize, AutoShift = o.AutoShift;
  KindVersion = o.KindVersion, Flags = o.Flags;
}

void TBlankObject::GetKindName(std::string& text) { text = trw::UiText(10116); }

bool TBlankObject::EditOptions(RECT& rect) {
  TObjectOptionsData d;
  d.Options = uint16_t((CursorStop ? 1 : 0) | (AutoSize ? 2 : 0) | (AutoShift ? 4 : 0));
  d.X = X, d.Y = Y, d.Width = Width, d.Height = Height;
  if (!gObjectOptionsDialog || !gObjectOptionsDialog(Owner, d)) return false;
  CursorStop = d.Options & 1, AutoSize = d.Options & 2, AutoShift = d.Options & 4;
  rect = {d.X, d.Y, std::max(d.Width, MinWidth()), std::max(d.Height, MinHeight())};
  if (Owner) Owner->SetModified(true, true);
  return true;
}

// The plain object has no XML form (no kind word names it); the kinds write
// their "location" through the blank files' helpers, a layer above this one.
bool TBlankObject::WriteXml(const unsigned char*) { return false; }
bool TBlankObject::ReadXml(const unsigned char*) { return false; }

//--- kind tests

namespace {
bool IsKind(const TBlankObject* o, int16_t code) { return o && o->TypeCode == code; }
}  // namespace

bool IsFieldObject(const TBlankObject* o) { return IsKind(o, kFieldObject); }
bool IsImageObject(const TBlankObject* o) { return IsKind(o, kImageObject); }
bool IsChartObject(const TBlankObject* o) { return IsKind(o, kChartObject); }
bool IsButtonObject(const TBlankObject* o) { return IsKind(o, kButtonObject); }
bool IsOptionObject(const TBlankObject* o) { return IsKind(o, kOptionObject); }

//--- the plain factory

TBlankObject* TElementFactory::NewElement(TUniEditor* editor, uint16_t type, uint8_t) {
  return type == 0 ? new TBlankObject(editor, 1, 1, 1, 1) : nullptr;
}

TBlankObject* TElementFactory::MakeForRecord(TUniEditor* editor, int16_t, uint8_t) {
  return new TBlankObject(editor, 1, 1, 1, 1);
}

TBlankObject* TElementFactory::LoadElement(TUniEditor* editor, TDataStream& s, bool viewFlag) {
  int32_t at = s.GetPos();
  int16_t type = int16_t(StreamReadU16(s));
  if (s.Status != 0) return nullptr;
  s.Seek(at);
  TBlankObject* o = MakeForRecord(editor, type, viewFlag);
  if (!o) return nullptr;
  o->Owner = editor;  // before the record: reading may depend on the owner's document
  if (!o->LoadRecord(s) || s.Status != 0) {
    delete o;
    return nullptr;
  }
  return o;
}
