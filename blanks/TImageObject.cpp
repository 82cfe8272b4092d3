// Pictures and page breaks: records, drawing on both devices and the few
// rules of each kind.
//
// The picture's record after the common part (its kind version 1, flags bits
// 0-1 the rotation):
//   SIZE  DESCRIPTION
//     2   length n of the stored file name
//     n   its characters
//     1   framed
//     1   centred
//     1   print only
//     1   stretched (kind version 1 and later)
#include "blanks/TImageObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "blanks/BlankDevice.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "editors/TUniEditor.h"
#include "winframe/TUiDib.h"

namespace {
const char* TextOf(const TCStrObj* t) { return t ? t->Text : ""; }

// Reuses the existing string object when there is one and creates one only for a null pointer. If
// Assign reports failure, the old object stays in place.
void Replace(TCStrObj*& t, const char* text) {
  if (t && t->Assign(text)) return;
  if (!t) t = TCStrObj::Create(text);
}
}  // namespace

//--- the picture

namespace {
// The bitmap turned by quarter turns clockwise, stretched into the rectangle.
void DrawTurned(HDC dc, const TUiDib& dib, int turns, const RECT& to) {
  // Expects turns from 1 to 3; Draw handles an unturned picture itself. The bitmap is drawn into a
  // 32-bit section, its pixels are moved into a second buffer, and that buffer is stretched onto
  // the target.
  const int bw = dib.Width(), bh = dib.Height();
  if (bw <= 0 || bh <= 0) return;
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  // The negative height makes the section top-down, so row 0 is the top row. At 32 bits a row has
  // no padding, and a pixel is found at y * bw + x.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), bw, -bh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP plain = mem ? CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (plain) {
    HGDIOBJ old = SelectObject(mem, plain);
    dib.Draw(mem, 0, 0, bw, bh);
    // GDI may batch the drawing; without the flush the loop could read pixels not yet written.
    GdiFlush();
    const bool quarter = turns == 1 || turns == 3;
    const int rw = quarter ? bh : bw, rh = quarter ? bw : bh;
    std::vector<uint32_t> turned(size_t(rw) * size_t(rh));
    const uint32_t* src = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x) {
        // For a bitmap 3 wide and 2 high, one turn gives 2 by 3: the top left pixel (0,0) lands at
        // (1,0), the top right, and (2,1) at (0,2), the bottom left. The last branch of each
        // expression is for three turns.
        int dx = turns == 1 ? rw - 1 - y : turns == 2 ? bw - 1 - x : y;
        int dy = turns == 1 ? x : turns == 2 ? bh - 1 - y : rh - 1 - x;
        turned[size_t(dy) * size_t(rw) + size_t(dx)] = src[size_t(y) * size_t(bw) + size_t(x)];
      }
    BITMAPINFO ri = bi;
    ri.bmiHeader.biWidth = rw, ri.bmiHeader.biHeight = -rh;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, 0, 0, rw, rh, turned.data(), &ri,
                  DIB_RGB_COLORS, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(plain);
  }
  if (mem) DeleteDC(mem);
}
}  // namespace

// A new picture takes 10 by 3 cells and has empty file names, so LoadPicture leaves it without a
// bitmap.
TImageObject::TImageObject(TUniEditor* owner, int32_t col, int32_t row) : TBlankObject(owner, col, row, 10, 3) {
  TypeCode = kImageObject;
  KindVersion = 1;
  ShownFile = TCStrObj::Create("");
  StoredFile = TCStrObj::Create("");
  LoadPicture();
}

TImageObject::~TImageObject() {
  DataBlock = nullptr;  // the language services' reference; they free the block
  delete ShownFile;
  delete StoredFile;
  delete Picture;
}

// StoredFile is the name that goes into the record, ShownFile the one that is loaded and drawn.
// The bitmap is not reloaded here; callers follow with LoadPicture.
void TImageObject::SetBothFiles(const char* name) {
  Replace(StoredFile, name);
  Replace(ShownFile, name);
}

bool TImageObject::LoadPicture() {
  // The old bitmap goes first, so an empty name or a failed load leaves no picture rather than the
  // previous one.
  delete Picture;
  Picture = nullptr;
  const char* name = TextOf(ShownFile);
  if (!*name) return false;
  Picture = TUiDib::Construct(BlankImagePath(name));
  return Picture != nullptr;
}

// Changes just the displayed name: Store still writes StoredFile, and the bitmap changes at the
// next LoadPicture. A null or empty name is ignored.
void TImageObject::SetShownFile(const char* name) {
  if (name && *name) Replace(ShownFile, name);
}

// The pointer is borrowed; this object does not free the block.
void TImageObject::SetDataBlock(TByteBlock* block) { DataBlock = block; }

void GetImageFileName(const TImageObject& image, PStr& name) { name = PStr(TextOf(image.StoredFile)); }

void TImageObject::Store(TDataStream& s) {
  // The version and the rotation bits must be set before StoreBase, since they belong to the
  // common part. LoadRecord relies on the version to know that the stretched byte follows.
  KindVersion = 1;
  Flags = uint8_t((Flags & ~3) | (Rotation & 3));
  StoreBase(s);
  const char* name = TextOf(StoredFile);
  // LoadRecord takes the length as a signed 16-bit number and rejects negative ones, so 32767 is
  // the longest name that can be read back.
  uint16_t n = uint16_t(std::min<size_t>(strlen(name), 32767));
  StreamWriteU16(s, n);
  s.Write(name, n);
  uint8_t tail[4] = {Framed, Centered, PrintOnly, Stretched};
  s.Write(tail, sizeof tail);
}

bool TImageObject::LoadRecord(TDataStream& s) {
  if (!TBlankObject::LoadRecord(s)) return false;
  int16_t n = int16_t(StreamReadU16(s));
  if (s.Status != 0 || n < 0) return false;
  std::string name(size_t(n), '\0');
  s.Read(name.data(), uint16_t(n));
  // Cuts the name at the first zero byte, if the stored characters contain one.
  name.resize(strnlen(name.c_str(), name.size()));
  uint8_t tail[3] = {};
  s.Read(tail, sizeof tail);
  Framed = tail[0], Centered = tail[1], PrintOnly = tail[2];
  // Version 0 records end after three switches; reading a fourth byte would eat into whatever
  // follows.
  Stretched = KindVersion >= 1 ? StreamReadU8(s) : 0;
  // Names, rotation and bitmap change only after a read without errors. The switches have been
  // overwritten by then, so after false the object is partly filled.
  if (s.Status != 0) return false;
  SetBothFiles(name.c_str());
  Rotation = Flags & 3;
  LoadPicture();  // a missing file leaves the picture empty, the record read
  return true;
}

void TImageObject::Assign(const TBlankObject& source) {
  TBlankObject::Assign(source);
  // The type code and the cast must both agree before the picture's own fields are copied; for
  // another kind of source only the common part is taken over.
  if (&source == this || !IsImageObject(&source)) return;
  auto* o = dynamic_cast<const TImageObject*>(&source);
  if (!o) return;
  Replace(StoredFile, TextOf(o->StoredFile));
  Replace(ShownFile, TextOf(o->ShownFile));
  Framed = o->Framed, Centered = o->Centered, PrintOnly = o->PrintOnly, Stretched = o->Stretched;
  Rotation = o->Rotation;
  // Loads a bitmap of its own instead of sharing the source's, because each object deletes its
  // Picture.
  LoadPicture();
}

void TImageObject::GetKindName(std::string& text) {
  std::string file = TextOf(ShownFile);
  // Drops drive and folders: "C:\pics\logo.bmp" becomes "logo.bmp". What remains is cut to 64
  // characters.
  size_t cut = file.find_last_of("\\:");
  if (cut != std::string::npos) file.erase(0, cut + 1);
  if (file.size() > 64) file.resize(64);
  text = trw::UiText(10138) + " - " + file;
}

bool TImageObject::EditOptions(RECT& rect) {
  TImageOptionsData d;
  d.File = TextOf(StoredFile);
  d.Options = uint16_t((Framed ? 1 : 0) | (Centered ? 2 : 0) | (PrintOnly ? 4 : 0) | (Stretched ? 8 : 0));
  d.Rotation = Rotation;
  if (!(gImageOptionsDialog ? gImageOptionsDialog(Owner, d) : RunImageOptionsDialog(Owner, d))) return false;
  rect = {X, Y, Width, Height};
  // The dialog was given the stored name, so OK also replaces a different name set through
  // SetShownFile. Cancel returns earlier and changes nothing.
  SetBothFiles(d.File.c_str());
  Framed = d.Options & 1 ? 1 : 0, Centered = d.Options & 2 ? 1 : 0;
  PrintOnly = d.Options & 4 ? 1 : 0, Stretched = d.Options & 8 ? 1 : 0;
  Rotation = uint8_t(d.Rotation & 3);
  LoadPicture();
  return true;
}

//--- drawing

void TImageObject::Draw(HDC dc, bool page) {
  TBlankDevice d{Owner, page};
  if (!dc || !d.Usable()) return;
  const int32_t g = d.RowGap(), dy = (g + 1) - (g + 1) / 2;
  POINT p = d.Cell(X, Y);
  SIZE size = d.Cells(Width, Height);
  // The picture reaches into the row spacing above and below its cells; with spacing 4, dy is 3.
  // Right and bottom are the last pixels of the outline, hence the - 1.
  RECT outer{p.x, p.y - dy, p.x + size.cx - 1, p.y + size.cy - 1 + dy};
  if (Framed) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    POINT outline[5] = {{outer.left, outer.top}, {outer.right, outer.top}, {outer.right, outer.bottom},
                        {outer.left, outer.bottom}, {outer.left, outer.top}};
    Polyline(dc, outline, 5);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // Leaves one free pixel inside the outline on all sides, whether or not it is drawn. Here right
  // and bottom are exclusive, as clipping expects.
  RECT in{outer.left + 2, outer.top + 2, outer.right - 1, outer.bottom - 1};
  int saved = SaveDC(dc);  // the clip, the mode and the transform come back with it
  IntersectClipRect(dc, in.left, in.top, in.right, in.bottom);
  // The missing-picture text is decided before the print-only test, so it appears in the window
  // too. A loaded print-only picture leaves the window with at most its outline.
  if (!Picture) {
    char text[512];
    snprintf(text, sizeof text, trw::UiText(10357).c_str(), TextOf(ShownFile));
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    int mode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &in, DT_WORDBREAK | DT_NOPREFIX);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
  } else if (!(PrintOnly && !page)) {
    const int32_t bw = Picture->Width(), bh = Picture->Height();
    if (Rotation == 0) {
      int32_t l = in.left, t = in.top;
      if (Stretched) {
        Picture->DrawWithPalette(dc, l, t, in.right - in.left, in.bottom - in.top);
      } else {
        // A bitmap larger than the area gets a negative offset and is clipped on both sides: 140
        // pixels in 100 start 20 to the left.
        if (Centered) l += (in.right - in.left - bw) / 2, t += (in.bottom - in.top - bh) / 2;
        Picture->DrawWithPalette(dc, l, t, 0, 0);
      }
    } else {
      // Turned here, pixel by pixel: world transforms of bitmap blits are not
      // carried out by every device (Wine's draw the bitmap unturned).
      const int32_t iw = in.right - in.left, ih = in.bottom - in.top;
      const int32_t tw = Rotation == 2 ? bw : bh, th = Rotation == 2 ? bh : bw;  // the turned bitmap
      RECT to;
      if (Stretched) {
        to = in;
      } else if (Centered) {
        to.left = in.left + (iw - tw) / 2, to.top = in.top + (ih - th) / 2;
        to.right = to.left + tw, to.bottom = to.top + th;
      } else {  // the bitmap's own corner turns with it
        // One turn anchors the bitmap at the top right, two at the bottom right, three at the
        // bottom left. In an area of 100 by 60, a 40 by 20 bitmap turned once is 20 by 40 and
        // covers x 80 to 100, y 0 to 40.
        to.left = Rotation == 3 ? in.left : in.right - tw;
        to.top = Rotation == 1 ? in.top : in.bottom - th;
        to.right = to.left + tw, to.bottom = to.top + th;
      }
      DrawTurned(dc, *Picture, Rotation, to);
    }
  }
  RestoreDC(dc, saved);
}

void TImageObject::Paint(HDC dc, int) { Draw(dc, false); }
void TImageObject::Print(HDC dc) { Draw(dc, true); }

bool BlankImageExists(const char* name) {
  if (!name || !*name) return false;
  // Resolves the name the same way as LoadPicture. A folder does not count, and true does not
  // promise that the file can be loaded as a picture.
  DWORD a = GetFileAttributesA(BlankImagePath(name).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

//--- the page break

TPageBreakObject::TPageBreakObject(TUniEditor* owner, int32_t row) : TBlankObject(owner, 1, row, 250, 0) {
  TypeCode = kPageBreakObject;
}

// The column is ignored: a break spans the blank from column 1, and only its row can change.
bool TPageBreakObject::MoveTo(int32_t, int32_t row) {
  X = 1, Y = row;
  return true;
}

// The line lies in the middle of the spacing above row Y: with the row's top at 100 and spacing 4
// it is 97. The device is not checked here, so callers test Usable first.
int32_t TPageBreakObject::LinePixelY() {
  TBlankDevice d{Owner, false};
  return d.Cell(X, Y).y - d.RowGap() / 2 - 1;
}

bool TPageBreakObject::HitTest(int32_t, int32_t y) {
  TBlankDevice d{Owner, false};
  if (!d.Usable()) return false;
  int32_t line = LinePixelY();
  // The line is one pixel high, so two more on either side count as a hit; x plays no part.
  return y >= line - 2 && y <= line + 2;
}

void TPageBreakObject::Paint(HDC dc, int) {
  TBlankDevice d{Owner, false};
  if (!dc || !d.Usable()) return;
  int32_t x = d.Cell(X, Y).x + (d.CharWidth() + 1) / 2, y = LinePixelY();
  int32_t w = d.Cells(250, 1).cx;
  // GDI draws dash styles only with pens one pixel wide; a thicker pen would come out solid. The
  // transparent background mode keeps the gaps unfilled.
  HPEN pen = CreatePen(PS_DASHDOTDOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  int mode = SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, x, y, nullptr);
  LineTo(dc, x + w, y);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TPageBreakObject::GetKindName(std::string& text) { text = trw::UiText(10115); }
