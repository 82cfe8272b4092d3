// The object tracker: figures by drawing mode and state, cursor zones on the
// handles, and the mouse kept where the object keeps its smallest size.
#include "winframe/TUiTracker.h"

#include <algorithm>

namespace {
// Draws the selected object's frame, handles and rubber band by inversion and moves the tracker
// between its shown, hidden and tracking states. SetState is the path of a change: Draw picks the
// figures from the old State, ClipMouse limits or frees the mouse, and then the new State is
// stored. PixelRect turns the cell rectangles into pixels for DrawFrame and DrawBand, and
// DrawFrame also places the cursor zones. A figure disappears only when drawn again at the same
// place, so it must be hidden before its rectangle changes.
struct TZoneCursor {
  const char* name;
  LPCSTR fallback;  // the system's cursor of the same look when the program has none
};
// Indexed by the kZone numbers: the corner handles in rows from the top left, then the whole
// object. Opposite corners share a cursor.
const TZoneCursor kZoneCursors[9] = {
    {"sizeNW", IDC_SIZENWSE}, {"sizeNS", IDC_SIZENS}, {"sizeSE", IDC_SIZENESW},
    {"sizeEW", IDC_SIZEWE},   {"sizeEW", IDC_SIZEWE}, {"sizeSE", IDC_SIZENESW},
    {"sizeNS", IDC_SIZENS},   {"sizeNW", IDC_SIZENWSE}, {"HeavyCross", IDC_SIZEALL},
};
}  // namespace

TUiTracker::TUiTracker(TTrackerOwner* owner) : Owner(owner) {
  for (int i = 0; i < 9; ++i) {
    auto* z = new TCursorZone(kZoneCursors[i].name, i == kZoneMove ? "drag" : nullptr);
    HCURSOR system = LoadCursorA(nullptr, kZoneCursors[i].fallback);
    if (!z->Cursor) z->Cursor = system;
    // Zones without a second cursor of their own repeat the first, so a missing "drag" cursor
    // changes nothing on screen.
    if (!z->SecondCursor) z->SecondCursor = z->Cursor;
    Zones.AddZone(z);
  }
  // Matches the initial kHidden state; SetState unfreezes the zones once the frame is shown.
  Zones.Frozen = true;
}

// The cursor clip belongs to the whole desktop and would outlast a tracker destroyed in mid-drag.
TUiTracker::~TUiTracker() { ClipCursor(nullptr); }

// Both rectangles start equal, so a drag begins with the band on the object itself.
void TUiTracker::SetRect(const RECT& r) {
  ObjectRect = r;
  SetMovingRect(r);
}

// Draws nothing. To move the band, take it off with kHideForMove, set the rectangle, then draw it
// with kTrack.
void TUiTracker::SetMovingRect(const RECT& r) { MovingRect = r; }

RECT TUiTracker::PixelRect(const RECT& c) {
  int32_t cw = Owner->TrackerCellWidth(), lh = Owner->TrackerLineSpacing();
  int32_t x = c.left, y = c.top, w = c.right - c.left - 1, h = c.bottom - c.top;
  Owner->TrackerCellToClient(x, y);
  Owner->TrackerCellsToPixels(w, h);
  RECT p;
  p.left = x + (cw + 1) / 2 - 1;
  p.right = x + w + 2 + (cw + 1) / 2;
  p.top = y + 1 - lh + (lh + 1) / 2;
  p.bottom = y + h + 3 + lh - (lh + 1) / 2;
  constexpr int32_t half = kHandle / 2;
  if (p.bottom - p.top < 2 * half) p.top -= half, p.bottom += half;
  if (p.right - p.left < 2 * half) p.left -= half, p.right += half;
  Owner->TrackerAdjustRect(p);
  return p;
}

void TUiTracker::DrawFrame(HDC dc, const RECT& p, bool placeZones) {
  constexpr int32_t s = kHandle;
  int32_t l = p.left, r = p.right, b = p.bottom, vt = p.top - Owner->TrackerLineSpacing();
  // For l = 0 and r = 100 the middle handle starts at 48, one pixel right of exact centring.
  int32_t midX = (r - l - s) / 2 + l + 1, midY = vt + (b - vt - s + 1) / 2;
  const POINT at[8] = {{l + 1, vt + 1},     {midX, vt + 1},     {r - s - 1, vt + 1},   {l + 1, midY},
                       {r - s - 1, midY},   {l + 1, b - s - 1}, {midX, b - s - 1},     {r - s - 1, b - s - 1}};
  // Without a device context the zones can still be placed.
  if (dc) {
    HPEN pen = CreatePen(PS_SOLID, 1, Color);
    HBRUSH brush = CreateSolidBrush(Color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // This mode is its own inverse: a second pass with the same pen restores the pixels.
    int oldRop = SetROP2(dc, R2_NOTXORPEN);
    MoveToEx(dc, l, vt, nullptr);
    // LineTo leaves out its end point, so each corner is inverted once; twice would leave a gap
    // there.
    LineTo(dc, r - 1, vt);
    LineTo(dc, r - 1, b - 1);
    LineTo(dc, l, b - 1);
    LineTo(dc, l, vt);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
    for (const POINT& h : at) Rectangle(dc, h.x, h.y, h.x + s + 1, h.y + s + 1);  // the null pen leaves a pixel off
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  }
  if (!placeZones) return;
  for (int i = 0; i < 8; ++i)
    Zones.Zones[size_t(i)]->SetRect({at[i].x + s / 4, at[i].y + s / 4, at[i].x + s, at[i].y + s});
  Zones.Zones[kZoneMove]->SetRect(p);
}

void TUiTracker::DrawBand(HDC dc, const RECT& p) {
  if (!dc) return;
  HPEN pen = CreatePen(PS_DOT, 1, Color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  int oldRop = SetROP2(dc, R2_NOTXORPEN);
  // Keeps the gaps between the dots untouched.
  int oldBk = SetBkMode(dc, TRANSPARENT);
  int32_t vt = p.top - Owner->TrackerLineSpacing();
  MoveToEx(dc, p.left, vt, nullptr);
  LineTo(dc, p.right - 1, vt);
  LineTo(dc, p.right - 1, p.bottom - 1);
  LineTo(dc, p.left, p.bottom - 1);
  LineTo(dc, p.left, vt);
  SetBkMode(dc, oldBk);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void TUiTracker::Draw(HDC dc, int mode) {
  RECT frame = PixelRect(ObjectRect);
  auto band = [&] { DrawBand(dc, PixelRect(MovingRect)); };
  switch (mode) {
    case kShow:
      // Showing a frame that already stands would erase it, hence the test on State.
      if (State == kHidden) DrawFrame(dc, frame, true);
      break;
    case kHide:
    case kHideForMove:
      if (State == kShown) DrawFrame(dc, frame, false);
      else if (State == kTracking) band();
      break;
    case kTrack:
    case kTrackMouse:
      if (State == kShown) DrawFrame(dc, frame, false), band();
      else if (State == kHidden) band();
      break;
    case kEndTracking:
      if (State == kTracking) band(), DrawFrame(dc, frame, true);
      break;
    // Puts the current figure back on freshly painted ground; over an intact one it would erase
    // it.
    case kRepaint:
      if (State == kShown) DrawFrame(dc, frame, true);
      else if (State == kTracking) band();
      break;
  }
}

void TUiTracker::ClipMouse(int mode) {
  bool hit = Zones.HitIndex >= 0;
  if (mode == kEndTracking || ((mode == kHide || mode == kHideForMove) && hit)) {
    ClipCursor(nullptr);
    return;
  }
  if ((mode != kTrack && mode != kTrackMouse) || !hit) return;
  int32_t mw = 1, mh = 1;
  // The answer is not tested; the size stays 1 by 1 unless the owner writes another.
  Owner->TrackerMinSize(mw, mh);
  const RECT& o = ObjectRect;
  HWND w = Owner->TrackerWindow();
  // A limit cell's first pixel, on the screen.
  auto pixel = [&](int32_t col, int32_t line) {
    int32_t x = col, y = line;
    Owner->TrackerCellToClient(x, y);
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
  };
  POINT cur;
  GetCursorPos(&cur);
  // The virtual screen's origin can be negative when a monitor stands left of or above the primary
  // one.
  RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
  screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  RECT c = screen;
  // For columns 10 to 30 and a smallest width of 4, a left handle stops at column 26 and a right
  // handle at 14.
  POINT lo = pixel(o.left + mw, o.top + mh), hi = pixel(o.right - mw, o.bottom - mh);
  switch (Zones.HitIndex) {
    case kZoneTopLeft: c.right = hi.x + 1, c.bottom = hi.y + 1; break;
    // A side handle moves along one axis, so the other is held to one pixel. The right and bottom
    // of a clip are exclusive, hence the + 1.
    case kZoneTop: c.left = cur.x, c.right = cur.x + 1, c.bottom = hi.y + 1; break;
    case kZoneTopRight: c.left = lo.x, c.bottom = hi.y + 1; break;
    case kZoneLeft: c.top = cur.y, c.bottom = cur.y + 1, c.right = hi.x + 1; break;
    case kZoneRight: c.top = cur.y, c.bottom = cur.y + 1, c.left = lo.x; break;
    case kZoneBottomLeft: c.right = hi.x + 1, c.top = lo.y; break;
    case kZoneBottom: c.left = cur.x, c.right = cur.x + 1, c.top = lo.y; break;
    case kZoneBottomRight: c.left = lo.x, c.top = lo.y; break;
    default: break;
  }
  ClipCursor(&c);
}

void TUiTracker::SetState(HDC given, int mode) {
  HWND w = Owner->TrackerWindow();
  HDC dc = given;
  if (!dc && w) {
    // A context fetched here is limited to the text area; a given one keeps the caller's clipping.
    dc = GetDC(w);
    RECT clip = Owner->TrackerClip();
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  }
  Draw(dc, mode);
  ClipMouse(mode);
  // Stored after Draw, which needs the old state. kRepaint leaves it alone.
  if (mode == kShow || mode == kEndTracking) State = kShown;
  else if (mode == kHide || mode == kHideForMove) State = kHidden;
  else if (mode == kTrack || mode == kTrackMouse) State = kTracking;
  Zones.Frozen = State != kShown;
  if (!given && dc) ReleaseDC(w, dc);
}

void TUiTracker::Update(const RECT& r) {
  uint8_t was = State;
  // Must come before SetRect, since the old figure can be removed only at its old place.
  SetState(nullptr, kHide);
  SetRect(r);
  if (was == kShown) SetState(nullptr, kShow);
  else if (was == kTracking) SetState(nullptr, kTrack);
}

HCURSOR TUiTracker::SetCursorAt(int32_t x, int32_t y) { return Zones.SetCursorAt(x, y) ? GetCursor() : nullptr; }
