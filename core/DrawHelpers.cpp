// GDI helpers: bitmaps, text, frames and icon sizes.
#include "core/DrawHelpers.h"

#include <commctrl.h>
#include <windowsx.h>
#include <algorithm>
#include <vector>

namespace {
// Draws bitmaps, text, frames and fills through GDI, and makes recoloured or scaled versions of
// bitmaps. A picture is reached through MemDC, which selects it into a memory context to copy from
// or paint on. CenteredPlace works out where a centred picture lands, for the plain and the
// transparent drawing alike. Backgrounds are filled through FillRectColor with the target
// context's current background colour, so that colour has to be set before drawing. The two
// functions that replace a bitmap delete the old one after it has left its context.
constexpr int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 80};

// A memory context with one object selected, undone at the end.
struct MemDC {
  HDC dc;
  // Stays null when nothing was selected, and the destructor then has nothing to put back.
  HGDIOBJ old = nullptr;
  MemDC(HDC like, HGDIOBJ object) : dc(CreateCompatibleDC(like)) {
    if (dc && object) old = SelectObject(dc, object);
  }
  ~MemDC() {
    // GDI does not delete a bitmap that is still selected in a context, so the old object goes
    // back first. Functions that delete a bitmap close a block around their MemDC before doing so.
    if (dc && old) SelectObject(dc, old);
    if (dc) DeleteDC(dc);
  }
};

// The bitmap's place centred in the rectangle, cut to it; false when nothing shows.
bool CenteredPlace(HBITMAP bitmap, const RECT& rect, RECT& place) {
  SIZE s;
  GetBitmapSize(bitmap, s);
  // A picture larger than the rectangle loses its right and bottom parts, since drawing starts at
  // its top left corner. In a rectangle from 0 to 100 a width of 32 gives left 34 and right 66; a
  // width of 120 is cut to 100 and gives left 0.
  s.cx = std::min<LONG>(s.cx, rect.right - rect.left);
  s.cy = std::min<LONG>(s.cy, rect.bottom - rect.top);
  if (s.cx <= 0 || s.cy <= 0) return false;
  place.left = (rect.left + rect.right - s.cx) / 2;
  place.top = (rect.top + rect.bottom - s.cy) / 2;
  place.right = place.left + s.cx;
  place.bottom = place.top + s.cy;
  return true;
}
}  // namespace

void GetBitmapSize(HBITMAP bitmap, SIZE& size) {
  BITMAP bm;
  size = {0, 0};
  if (bitmap && GetObjectA(bitmap, sizeof bm, &bm)) size = {bm.bmWidth, bm.bmHeight};
}

bool DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, SIZE size, DWORD rop) {
  MemDC mem(dc, bitmap);
  // The answer tells only whether the memory context could be made.
  if (!mem.dc) return false;
  BitBlt(dc, x, y, size.cx, size.cy, mem.dc, 0, 0, rop);
  return true;
}

void DrawBitmapCentered(HDC dc, HBITMAP bitmap, const RECT& rect, DWORD rop) {
  RECT place;
  // No picture still clears the whole rectangle, so an earlier picture does not stay on the
  // screen.
  if (!bitmap) {
    FillRectColor(dc, rect, GetBkColor(dc));
    return;
  }
  if (!CenteredPlace(bitmap, rect, place)) return;
  DrawBitmap(dc, bitmap, place.left, place.top, {place.right - place.left, place.bottom - place.top}, rop);
  // The rest of the rectangle around the picture.
  const RECT rest[] = {{rect.left, rect.top, rect.right, place.top},
                       {rect.left, place.bottom, rect.right, rect.bottom},
                       {rect.left, place.top, place.left, place.bottom},
                       {place.right, place.top, rect.right, place.bottom}};
  // The top and bottom strips take the full width and the side strips only the picture's height,
  // so none overlap and the picture is not painted over. A picture that fills one direction leaves
  // empty strips there, which are skipped.
  for (const RECT& r : rest)
    if (r.right > r.left && r.bottom > r.top) FillRectColor(dc, r, GetBkColor(dc));
}

void DrawBitmapCenteredCopy(HDC dc, HBITMAP bitmap, const RECT& rect) {
  DrawBitmapCentered(dc, bitmap, rect, SRCCOPY);
}

void DrawBitmapTransparent(HDC dc, HBITMAP bitmap, COLORREF transparent, const RECT& rect) {
  RECT place;
  if (!bitmap || !CenteredPlace(bitmap, rect, place)) return;
  SIZE s;
  GetBitmapSize(bitmap, s);
  // The list holds one image of the full bitmap size; the mask is what ImageList_AddMasked fills
  // from the transparent colour.
  HIMAGELIST list = ImageList_Create(s.cx, s.cy, ILC_COLOR24 | ILC_MASK, 1, 0);
  // Adding a masked picture blacks out its transparent colour in the bitmap
  // given: the caller's picture is drawn again later, so a copy is given.
  HBITMAP copy = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, 0, 0, 0));
  if (list && copy && ImageList_AddMasked(list, copy, transparent) >= 0)
    ImageList_DrawEx(list, 0, dc, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
  if (copy) DeleteObject(copy);
  if (list) ImageList_Destroy(list);
}

void ReplaceBitmapColor(HBITMAP& bitmap, COLORREF from, COLORREF to) {
  // Nothing to change keeps the caller's handle. Otherwise the old bitmap is deleted and the
  // handle replaced, so no other copy of the old handle may be in use.
  if (from == to || !bitmap) return;
  SIZE s;
  GetBitmapSize(bitmap, s);
  HDC screen = GetDC(nullptr);
  // Made for the screen context, because a fresh memory context holds a monochrome bitmap and
  // would give a monochrome copy.
  HBITMAP copy = CreateCompatibleBitmap(screen, s.cx, s.cy);
  {
    MemDC src(screen, bitmap), dst(screen, copy);
    BitBlt(dst.dc, 0, 0, s.cx, s.cy, src.dc, 0, 0, SRCCOPY);
    for (int y = 0; y < s.cy; ++y)
      for (int x = 0; x < s.cx; ++x)
        if (GetPixel(dst.dc, x, y) == from) SetPixel(dst.dc, x, y, to);
  }
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  bitmap = copy;
}

HBITMAP ScaleBitmap(HBITMAP bitmap, int dpi) {
  SIZE s;
  GetBitmapSize(bitmap, s);
  // MulDiv rounds to the nearest: 16 pixels become 20 at 120 dpi and 24 at 144 dpi.
  const int w = MulDiv(s.cx, dpi, 96), h = MulDiv(s.cy, dpi, 96);
  HDC screen = GetDC(nullptr);
  HBITMAP scaled = CreateCompatibleBitmap(screen, w, h);
  {
    MemDC src(screen, bitmap), dst(screen, scaled);
    // This mode drops or repeats pixels without blending them, so no new colours appear at the
    // edges and a transparent colour can still be matched exactly.
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    StretchBlt(dst.dc, 0, 0, w, h, src.dc, 0, 0, s.cx, s.cy, SRCCOPY);
  }
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  return scaled;
}

void GetTextSize(HDC dc, const char* text, int length, SIZE& size) {
  if (!GetTextExtentPoint32A(dc, text, length, &size)) size = {0, 0};
}

// Signed: left of or above the window (captured mouse, other monitors) is negative.
void PointFromLParam(LPARAM value, POINT& point) {
  point.x = GET_X_LPARAM(value);
  point.y = GET_Y_LPARAM(value);
}

void Draw3DFrame(HDC dc, const RECT& rect, HPEN bottomRight, HPEN topLeft) {
  // The rectangle's right and bottom edges lie outside it, and LineTo leaves out its end point.
  // For 0, 0, 10, 10 the first pen covers 9,0 to 0,0 and down to 0,8; the second goes on from 0,9
  // to 9,9 and up to 9,1.
  const int right = rect.right - 1, bottom = rect.bottom - 1;
  HGDIOBJ old = SelectObject(dc, topLeft);
  MoveToEx(dc, right, rect.top, nullptr);
  LineTo(dc, rect.left, rect.top);
  LineTo(dc, rect.left, bottom);
  SelectObject(dc, bottomRight);
  LineTo(dc, right, bottom);
  LineTo(dc, right, rect.top);
  SelectObject(dc, old);
}

void DrawTextBuffered(HDC dc, int x, int y, int length, const char* text, const RECT& rect, UINT options) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  HBITMAP buffer = CreateCompatibleBitmap(dc, w, h);
  {
    MemDC mem(dc, buffer);
    // A new memory context has default settings, so the font, colours and alignment are taken over
    // from the target.
    HGDIOBJ oldFont = SelectObject(mem.dc, GetCurrentObject(dc, OBJ_FONT));
    SetBkColor(mem.dc, GetBkColor(dc));
    SetTextColor(mem.dc, GetTextColor(dc));
    SetTextAlign(mem.dc, GetTextAlign(dc));
    SetBkMode(mem.dc, TRANSPARENT);
    RECT local{0, 0, w, h};
    FillRectColor(mem.dc, local, GetBkColor(dc));
    // The buffer's origin is the rectangle's corner, so the text position is shifted by it.
    ExtTextOutA(mem.dc, x - rect.left, y - rect.top, options | ETO_CLIPPED, &local, text, length, nullptr);
    BitBlt(dc, rect.left, rect.top, w, h, mem.dc, 0, 0, SRCCOPY);
    SelectObject(mem.dc, oldFont);
  }
  DeleteObject(buffer);
}

namespace {
struct DisabledText {
  const char* text;
  UINT format;
};
// Called back by DrawStateA while DrawDisabledText still runs, so the DisabledText on that
// function's stack is alive. The origin is already moved, hence the rectangle from 0, 0.
BOOL CALLBACK DrawDisabledPart(HDC dc, LPARAM data, WPARAM, int cx, int cy) {
  auto* d = reinterpret_cast<DisabledText*>(data);
  RECT r{0, 0, cx, cy};
  DrawTextA(dc, d->text, -1, &r, d->format);
  return TRUE;
}
}  // namespace

void DrawDisabledText(HDC dc, const char* text, UINT format, const RECT& rect) {
  DisabledText d{text, format};
  DrawStateA(dc, nullptr, DrawDisabledPart, (LPARAM)&d, 0, rect.left, rect.top, rect.right - rect.left,
             rect.bottom - rect.top, DST_COMPLEX | DSS_DISABLED);
}

void FillRectColor(HDC dc, const RECT& rect, COLORREF color) {
  COLORREF old = SetBkColor(dc, color);
  // With ETO_OPAQUE and no characters only the background is painted, which fills the rectangle
  // without making a brush.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

bool IsStandardIconSize(SIZE size) {
  return size.cx == size.cy && std::find(std::begin(kIconSizes), std::end(kIconSizes), size.cx) != std::end(kIconSizes);
}

int NearestIconSize(int n) {
  // Sizes outside 16 to 80 come back unchanged. Within the range 28 lies 4 from both 24 and 32 and
  // gives 24.
  if (n < 16 || n > 80) return n;
  int best = kIconSizes[0];
  for (int s : kIconSizes)
    if (std::abs(s - n) < std::abs(best - n)) best = s;  // a tie keeps the smaller
  return best;
}
