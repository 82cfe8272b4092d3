// The object tracker's figures on a bitmap, drawn and removed by mode, and
// the colour sample's colour attributes.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "winframe/TUiColorSample.h"
#include "winframe/TUiTracker.h"

namespace {
// Cells of 8 by 16 pixels from the origin, one pixel of line spacing.
class FakeOwner : public TTrackerOwner {
 public:
  // The least size in cells reported to the tracker; one by one sets no larger minimum.
  int32_t minW = 1, minH = 1;
  HWND TrackerWindow() override { return nullptr; }
  // Cells count from 1 and y starts two pixels down: cell (3, 2) lies at (16, 18).
  void TrackerCellToClient(int32_t& x, int32_t& y) override { x = (x - 1) * 8, y = (y - 1) * 16 + 2; }
  // Six cells by three become 6 * 8 + 8 = 56 by 2 * 16 + 14 = 46 pixels.
  void TrackerCellsToPixels(int32_t& w, int32_t& h) override { w = w * 8 + 8, h = (h - 1) * 16 + 14; }
  int32_t TrackerCellWidth() override { return 8; }
  int32_t TrackerLineSpacing() override { return 1; }
  RECT TrackerClip() override { return {0, 0, 400, 300}; }
  bool TrackerMinSize(int32_t& w, int32_t& h) override { return w = minW, h = minH, true; }
};

struct Canvas {
  // Initialised before the constructor body, which needs it to create the bitmap.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp;
  HGDIOBJ old;
  Canvas() {
    BITMAPINFO bi{};
    // The negative height makes row 0 the top one, and the size equals the owner's clip, so a
    // figure inside the clip is fully on the bitmap.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -300, 1, 32, BI_RGB};
    void* bits;
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bmp);
    RECT r{0, 0, 400, 300};
    FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  // Pure red on white is how a figure is recognised; comparing counts shows whether drawing was
  // added, removed or repeated.
  int Red() const {
    int n = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) n += GetPixel(dc, x, y) == RGB(255, 0, 0);
    return n;
  }
  RECT RedBounds() const {
    // Starts inverted, so the first red pixel sets all four sides; right and bottom are exclusive.
    // Without red it stays {400, 300, -1, -1}.
    RECT b{400, 300, -1, -1};
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if (GetPixel(dc, x, y) == RGB(255, 0, 0))
          b = {std::min<LONG>(b.left, x), std::min<LONG>(b.top, y), std::max<LONG>(b.right, x + 1),
               std::max<LONG>(b.bottom, y + 1)};
    return b;
  }
};
}  // namespace

TEST(Tracker, FiguresAreDrawnAndRemovedByModeAndState) {
  FakeOwner owner;
  TUiTracker t(&owner);
  Canvas c;
  t.SetRect({3, 2, 9, 5});
  EXPECT_EQ(t.State, TUiTracker::kHidden);
  t.SetState(c.dc, TUiTracker::kHide);  // hiding a hidden tracker draws nothing
  EXPECT_EQ(c.Red(), 0);
  t.SetState(c.dc, TUiTracker::kShow);
  int frame = c.Red();
  EXPECT_GT(frame, 0);
  EXPECT_FALSE(t.Zones.Frozen);
  t.SetState(c.dc, TUiTracker::kShow);  // shown already: nothing more
  EXPECT_EQ(c.Red(), frame);
  t.SetState(c.dc, TUiTracker::kHide);
  // Hiding twice must not need showing twice: the state is a switch, not a counter.
  t.SetState(c.dc, TUiTracker::kHide);
  EXPECT_EQ(c.Red(), 0);
  t.SetState(c.dc, TUiTracker::kShow);
  EXPECT_EQ(c.Red(), frame);  // visible once

  // Tracking: the band replaces the frame; ending brings the frame back.
  t.SetState(c.dc, TUiTracker::kTrack);
  EXPECT_EQ(t.State, TUiTracker::kTracking);
  EXPECT_TRUE(t.Zones.Frozen);
  int band = c.Red();
  EXPECT_GT(band, 0);
  EXPECT_LT(band, frame);  // dotted, without handles
  // The band has to be removed at its old place before SetMovingRect changes where it would be
  // drawn.
  t.SetState(c.dc, TUiTracker::kHideForMove);
  EXPECT_EQ(c.Red(), 0);
  // Moved by two columns and one row but still 6 by 3 cells, so the band must have the same number
  // of pixels.
  t.SetMovingRect({5, 3, 11, 6});
  t.SetState(c.dc, TUiTracker::kTrackMouse);
  EXPECT_EQ(c.Red(), band);
  t.SetState(c.dc, TUiTracker::kEndTracking);
  EXPECT_EQ(t.State, TUiTracker::kShown);
  EXPECT_EQ(c.Red(), frame);
}

TEST(Tracker, ANarrowObjectStillGetsAFrameOfSixPixelsAndHandlesWinOverTheMoveZone) {
  FakeOwner owner;
  TUiTracker t(&owner);
  Canvas c;
  t.SetRect({4, 2, 5, 3});  // one cell
  t.SetState(c.dc, TUiTracker::kShow);
  RECT b = c.RedBounds();
  EXPECT_GE(b.right - b.left, 6);
  RECT p = t.PixelRect({4, 2, 5, 3});
  EXPECT_GE(p.right - p.left, 6);

  TUiTracker wide(&owner);
  Canvas c2;
  wide.SetRect({2, 2, 12, 6});
  wide.SetState(c2.dc, TUiTracker::kShow);
  // The zone rectangles are read after showing, which places them and unfreezes hit testing.
  RECT br = wide.Zones.Zones[kZoneBottomRight]->Rect, mv = wide.Zones.Zones[kZoneMove]->Rect;
  EXPECT_TRUE(wide.HitZone(br.left + 1, br.top + 1));
  EXPECT_EQ(wide.Zones.HitIndex, kZoneBottomRight);
  EXPECT_TRUE(wide.HitZone((mv.left + mv.right) / 2, (mv.top + mv.bottom) / 2));
  EXPECT_EQ(wide.Zones.HitIndex, kZoneMove);
  wide.SetState(c2.dc, TUiTracker::kHide);
  EXPECT_FALSE(wide.HitZone(br.left + 1, br.top + 1));  // frozen while hidden
}

namespace {
// Keeps attributes as text in memory, so a test can plant values that are not numbers.
class MapNode : public TXmlAttrNode {
 public:
  std::map<std::string, std::string> attrs;
  bool PutAttrInt(const char* name, int32_t v) override { return attrs[name] = std::to_string(v), true; }
  bool GetAttrInt(const char* name, int32_t& v) override {
    auto it = attrs.find(name);
    if (it == attrs.end()) return false;
    char* end;
    long n = strtol(it->second.c_str(), &end, 10);
    // An empty string needs its own check: strtol stops at once on the terminating zero, so *end
    // alone would accept it as 0.
    if (*end || it->second.empty()) return false;
    v = int32_t(n);
    return true;
  }
};
}  // namespace

TEST(ColorSample, AColourIsThreeAttributesReadWholeOrNotAtAll) {
  MapNode n;
  ASSERT_TRUE(WriteColorAttrs(n, RGB(255, 0, 7)));
  EXPECT_EQ(n.attrs["R"], "255");
  EXPECT_EQ(n.attrs["B"], "7");
  COLORREF c = RGB(1, 2, 3);
  ASSERT_TRUE(ReadColorAttrs(n, c));
  EXPECT_EQ(c, RGB(255, 0, 7));
  struct Case {
    const char* name;
    const char* value;
  };
  // Each case spoils one attribute of a good node: just above and just below the range 0 to 255,
  // not a number, and absent (nullptr erases it).
  for (Case bad : {Case{"G", "256"}, Case{"R", "-1"}, Case{"B", "x"}, Case{"B", nullptr}}) {
    MapNode m = n;
    if (bad.value) m.attrs[bad.name] = bad.value;
    else m.attrs.erase(bad.name);
    COLORREF kept = RGB(9, 9, 9);
    EXPECT_FALSE(ReadColorAttrs(m, kept)) << bad.name;
    // The two good attributes must not leak into the result when the third fails.
    EXPECT_EQ(kept, RGB(9, 9, 9));
  }
}
