// Page setups (settings keys, stored form, text) and the page layout's mapping
// on a metafile device context.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>

#include "core/IniFile.h"
#include "core/TPageLayout.h"
#include "core/TempFolder.h"
#include "core/UiText.h"
#include "core/VectorStream.h"

namespace {
// Size is 16, the length of the stored form: six 16-bit fields and the 32-bit flags.
TPageSetup MakeSetup(int l, int t, int r, int b, int scale, uint32_t flags = 0) {
  return TPageSetup{16, (int16_t)l, (int16_t)t, (int16_t)r, (int16_t)b, (int16_t)scale, flags};
}

// A metafile context on the screen as reference device, as print preview uses.
struct Metafile {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  // Closing the context gives a metafile handle, which has to be deleted as well or it would leak.
  ~Metafile() { DeleteEnhMetaFile(CloseEnhMetaFile(dc)); }
};

// Holds the device's size in pixels (W, H) and millimetres (w, h) and its pixels per logical inch
// (dx, dy). Expected values are worked out from these, so the tests do not depend on a particular
// screen.
struct Device {
  int W, H, w, h, dx, dy;
  explicit Device(HDC dc)
      : W(GetDeviceCaps(dc, HORZRES)), H(GetDeviceCaps(dc, VERTRES)), w(GetDeviceCaps(dc, HORZSIZE)),
        h(GetDeviceCaps(dc, VERTSIZE)), dx(GetDeviceCaps(dc, LOGPIXELSX)), dy(GetDeviceCaps(dc, LOGPIXELSY)) {}
};

// LPtoDP uses the mapping in force on the context, so this gives page positions only between
// BeginMapping and EndMapping.
POINT ToDevice(HDC dc, int x, int y) {
  POINT p{x, y};
  LPtoDP(dc, &p, 1);
  return p;
}
}  // namespace

TEST(PageSetup, StoredFormRoundTripAndShortReads) {
  TPageSetup a = MakeSetup(10, -5, 30, 40, 75, kPageLandscape | kPageShowDate);
  // Cleared to show that WritePageSetup fills in Size itself, in the caller's structure too.
  a.Size = 0;
  VectorStream s;
  WritePageSetup(s, a);
  EXPECT_EQ(a.Size, 16);
  ASSERT_EQ(s.data.size(), 16u);
  EXPECT_EQ(s.data[0], 16);
  EXPECT_EQ(s.data[4], 0xFB);  // -5, little-endian
  // The flags start at offset 12, so byte 14 holds bits 16 to 23, and 0x20 there is bit 21.
  EXPECT_EQ(s.data[14], 0x20);
  TPageSetup b{};
  s.pos = 0;
  ReadPageSetup(s, b, false);
  EXPECT_TRUE(SamePageSetup(a, b));
  EXPECT_EQ(b.Size, 16);

  // The old form has neither Size nor Flags: five 16-bit values, the margins and the scale. Flags
  // must come out as 0, since SamePageSetup compares them.
  VectorStream old(std::vector<unsigned char>{1, 0, 2, 0, 3, 0, 4, 0, 90, 0});
  ReadPageSetup(old, b, true);
  EXPECT_TRUE(SamePageSetup(b, MakeSetup(1, 2, 3, 4, 90)));

  VectorStream cut(std::vector<unsigned char>{16, 0, 7, 0, 8});  // ends early
  ReadPageSetup(cut, b, false);
  // b still held scale 90 from the read before, so 100 shows that an incomplete setup does not
  // leave old values behind.
  EXPECT_EQ(b.Scale, 100);
  EXPECT_EQ(b.Size, 16);

  TPageSetup c = a;
  // Size takes no part in the comparison, while a single differing flag bit does.
  c.Size = 99;
  EXPECT_TRUE(SamePageSetup(a, c));
  c.Flags ^= kPageShowTime;
  EXPECT_FALSE(SamePageSetup(a, c));
}

TEST(PageSetup, SettingsKeysAndText) {
  TTempFolder t;
  const std::string ini = t / "print.ini";
  TPageSetup all, shortDefaults, loaded;
  DefaultPageSetup(all, false);
  EXPECT_EQ(all.Flags, 0x00FF0000u);
  DefaultPageSetup(shortDefaults, true);
  EXPECT_EQ(shortDefaults.Flags, kPageShowPages);

  // Nothing stored: the defaults; the short form leaves bits 17-23 off.
  LoadPageSetup(ini, "P", loaded, true, all);
  EXPECT_EQ(loaded.Flags, kPageShowPages);
  LoadPageSetup(ini, "P", loaded, false, all);
  EXPECT_TRUE(SamePageSetup(loaded, all));

  // The defaults passed to the load have bits 16 to 23 set, so the round trip also proves that
  // flags which are off get stored; a missing key would turn them on again.
  TPageSetup custom = MakeSetup(12, 13, 14, 15, 80, kPageLandscape | kPageShowTitle);
  SavePageSetup(ini, "P", custom, false);
  LoadPageSetup(ini, "P", loaded, false, all);
  EXPECT_TRUE(SamePageSetup(loaded, custom));
  EXPECT_EQ(IniReadString(ini, "P", "Horizontal", ""), "ON");
  EXPECT_EQ(IniReadInt(ini, "P", "FieldT", 0), 13);

  SavePageSetup(ini, "S", custom, true);
  // The short form leaves this key out even though the flag is set in the setup.
  EXPECT_EQ(IniReadString(ini, "S", "ShowTitle", "none"), "none");

  PStr text;
  PageSetupText(shortDefaults, text);
  EXPECT_EQ(std::string(text.View()), "100%, (0, 0, 0, 0), \xB9 " + trw::UiText(13037));
  PageSetupText(MakeSetup(1, 2, 3, 4, 50, kPageLandscape), text);
  // The margins are shown as left, right, top, bottom, so 1, 2, 3, 4 in field order reads 1, 3, 2,
  // 4.
  EXPECT_EQ(std::string(text.View()), "50%, (1, 3, 2, 4), " + trw::UiText(13044));
}

TEST(PageLayout, MapsTheProgramUnitsOntoAMetafile) {
  Metafile mf;
  ASSERT_NE(mf.dc, nullptr);
  const Device d(mf.dc);
  struct Case {
    const char* name;
    bool withSetup;
    TPageSetup setup;
    int scale;  // the scale in effect
  } cases[] = {
      {"no setup", false, {}, 100},
      {"margins", true, MakeSetup(10, 20, 30, 40, 100), 100},
      {"half scale", true, MakeSetup(10, 20, 30, 40, 50), 50},
      {"scale 0 is clamped", true, MakeSetup(0, 0, 0, 0, 0), kMinPageScale},
      {"scale -5 is clamped", true, MakeSetup(0, 0, 0, 0, -5), kMinPageScale},
  };
  for (const auto& c : cases) {
    TPageSetup setup = c.setup;
    TPageLayout layout(nullptr, PStr("Test"), c.withSetup ? &setup : nullptr);
    EXPECT_STREQ(layout.Name, "Test");
    // SetDC names the device that defines the page; BeginMapping then takes the output context and
    // the page's size in that output's pixels. The two differ in the preview test below.
    layout.SetDC(mf.dc);
    layout.BeginMapping(mf.dc, {d.W, d.H});
    // Margins are in millimetres, so pixels are margin * W / w.
    const POINT corner{c.withSetup ? MulDiv(setup.Left, d.W, d.w) : 0, c.withSetup ? MulDiv(setup.Top, d.H, d.h) : 0};
    const POINT origin = ToDevice(mf.dc, 0, 0);
    EXPECT_EQ(origin.x, corner.x) << c.name;
    EXPECT_EQ(origin.y, corner.y) << c.name;
    // One inch of logical units at scale 100 is 96; at another scale 96 * 100 / scale.
    const POINT inch = ToDevice(mf.dc, 96 * 100 / c.scale, 96 * 100 / c.scale);
    EXPECT_NEAR(inch.x - origin.x, d.dx, 2) << c.name;
    EXPECT_NEAR(inch.y - origin.y, d.dy, 2) << c.name;
    const int farX = c.withSetup ? MulDiv(setup.Right, d.W, d.w) : 0;
    // PrintArea is in logical units: the pixels left between the margins, times 96 / dx, times 100
    // / scale. With 96 pixels per inch and scale 50, 1000 free pixels give 2000 units.
    EXPECT_NEAR(layout.PrintArea.x, (d.W - corner.x - farX) * 96.0 / d.dx * 100 / c.scale, 2) << c.name;
    layout.EndMapping(mf.dc);
    // EndMapping must put the context back, because the next case maps the same one again.
    EXPECT_EQ(GetMapMode(mf.dc), MM_TEXT) << c.name;
    EXPECT_EQ(layout.SavedState, 0);
  }
}

TEST(PageLayout, MarginsBeyondThePageAndAnotherOutput) {
  Metafile mf;
  const Device d(mf.dc);
  TPageSetup huge = MakeSetup(5000, 5000, 5000, 5000, 100);
  TPageLayout layout(nullptr, PStr(""), &huge);
  EXPECT_EQ(layout.Name, nullptr);
  layout.SetDC(mf.dc);
  POINT corner, farMargins;
  // The near margin is limited to the page first and takes all of it, so nothing is left for the
  // far margin; the print area then comes out as 0 and not negative.
  layout.MarginsToDevice(corner, farMargins);
  EXPECT_EQ(corner.x, d.W);
  EXPECT_EQ(farMargins.x, 0);
  layout.BeginMapping(mf.dc, {d.W, d.H});
  EXPECT_EQ(layout.PrintArea.x, 0);
  EXPECT_EQ(layout.PrintArea.y, 0);
  layout.EndMapping(mf.dc);

  // A preview half the page's size: the same logical page, the corner halved.
  TPageSetup margins = MakeSetup(20, 20, 0, 0, 100);
  TPageLayout preview(nullptr, PStr("P"), &margins);
  preview.SetDC(mf.dc);
  HDC screen = GetDC(nullptr);
  HDC out = CreateCompatibleDC(screen);
  preview.BeginMapping(out, {d.W / 2, d.H / 2});
  const POINT origin = ToDevice(out, 0, 0);
  // The margin is worked out in the page device's pixels and then halved with the output; 1 pixel
  // is allowed for rounding.
  EXPECT_NEAR(origin.x, MulDiv(20, d.W, d.w) / 2, 1);
  const POINT inch = ToDevice(out, 96, 96);
  EXPECT_NEAR(inch.x - origin.x, d.dx / 2, 2);
  preview.EndMapping(out);
  EXPECT_EQ(GetMapMode(out), MM_TEXT);
  // A created context is deleted, but one obtained by GetDC must be released.
  DeleteDC(out);
  ReleaseDC(nullptr, screen);

  int16_t first, last;
  EXPECT_TRUE(preview.GetPageRange(first, last));
  EXPECT_EQ(first * 10 + last, 9);
  // A plain layout has one page, and pages are numbered from 1.
  EXPECT_TRUE(preview.HasPage(1));
  EXPECT_FALSE(preview.HasPage(2));
  EXPECT_EQ(preview.PageCount(), 1);
}
