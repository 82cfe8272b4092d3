// The font table: units, the settings text, the font dialog under a scripted
// user, and the drawing helpers' sizes and placement.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "core/AppFonts.h"
#include "core/DrawHelpers.h"
#include "core/IniFile.h"
#include "core/TItemList.h"
#include "core/TempFolder.h"
#include "core/UiHooks.h"

// A height is the negative of tenths * 96 / 720, rounded: 80 tenths give 10.67, so -11, and 100
// give 13.33, so -13.
TEST(AppFonts, Units) {
  struct Case {
    int tenths, height;
  } heights[] = {{80, -11}, {100, -13}, {90, -12}, {0, 0}};
  for (const auto& c : heights) {
    EXPECT_EQ(FontHeightFromPoints(c.tenths), c.height) << c.tenths;
    EXPECT_EQ(FontPointsRounded(c.height), (c.tenths + 5) / 10) << c.tenths;
  }
  // The same ten points at 120 dpi: 100 * 120 / 720 = 16.67, so -17.
  EXPECT_EQ(FontHeightAtDpi(120, 100), -17);
  // Going back is not exact: 13 * 720 / 96 = 97.5, which rounds to 98 tenths and not the 100 that
  // made the height.
  EXPECT_EQ(FontTenthsFromHeight(-13), 98);
  EXPECT_DOUBLE_EQ(FontPointsFromHeight(-13), 9.8);
  EXPECT_EQ(trw::ScaleToDpi(13, 120), 16);
  EXPECT_EQ(trw::ScaleToDpi(13, 96), 13);
  LONG h = -13, w = 0;
  trw::ScaleSizeToDpi(h, w, 120, 120);
  // Both results are folded into one number: -16 * 100 + 0.
  EXPECT_EQ(h * 100 + w, -1600);  // a width of 0 stays 0
  h = -13, w = 7;
  trw::ScaleSizeToDpi(h, w, 96, 120);
  EXPECT_EQ(h * 100 + w, -1293);  // nothing changes at 96 dpi
}

TEST(AppFonts, SettingsTextRoundTrip) {
  SetDefaultAppFonts();
  // The text is the face name and then thirteen numbers in the order of the LOGFONTA fields: -13
  // is the height, 400 the weight and 204 the Russian character set.
  EXPECT_EQ(FontToText(AppFonts[kFontDocs]), "Courier New,-13,0,0,0,400,0,0,0,204,1,0,1,49");
  EXPECT_EQ(FontToText(AppFonts[kFontChartLeg]), FontToText(AppFonts[kFontChartHdr]));
  for (int slot = 0; slot < kAppFontCount; ++slot) {
    LOGFONTA f{};
    ASSERT_TRUE(TextToFont(FontToText(AppFonts[slot]), f)) << slot;
    // The whole structure is compared, so the bytes after the end of the face name must match too,
    // not just the visible name.
    EXPECT_EQ(std::memcmp(&f, &AppFonts[slot], sizeof f), 0) << slot;
  }
  // A refused text must leave the font as it was, so a damaged setting cannot half overwrite a
  // slot. Too few numbers, too many, and a number that does not parse are all refused.
  LOGFONTA keep = AppFonts[kFontTables];
  const char* refused[] = {"", "Arial", "Arial,1,2,3,4,5,6,7,8,9,10,11,12",  // thirteen numbers
                           "Arial,1,2,3,4,5,6,7,8,9,10,11,12,x", "Arial,1,2,3,4,5,6,7,8,9,10,11,12,13,14"};
  for (const char* text : refused) {
    EXPECT_FALSE(TextToFont(text, AppFonts[kFontTables])) << text;
    EXPECT_EQ(std::memcmp(&keep, &AppFonts[kFontTables], sizeof keep), 0) << text;
  }
  LOGFONTA longName{};
  ASSERT_TRUE(TextToFont(std::string(40, 'F') + ",1,2,3,4,5,6,7,8,9,10,11,12,13", longName));
  // lfFaceName holds 32 characters with its terminator, so a 40-letter name is cut to 31.
  EXPECT_EQ(std::strlen(longName.lfFaceName), 31u);
}

namespace {
// The hooks are plain functions and cannot carry state, so the file name and the window they hand
// out are kept in globals, which the test sets before it installs them.
std::string gIni;
bool UserIni(std::string* name) {
  *name = gIni;
  return true;
}
HWND gMain;
HWND MainWindow() { return gMain; }

// Presses OK in the font dialog when it shows; false when it never did.
bool AcceptFontDialog() {
  // Up to 1000 tries, 10 ms apart, give the dialog about ten seconds to show before the helper
  // gives up.
  for (int i = 0; i < 1000; ++i) {
    HWND dialog = nullptr;
    // This runs on a helper thread, so the search goes through the windows of the thread that owns
    // gMain, where the dialog opens.
    EnumThreadWindows(
        GetWindowThreadProcessId(gMain, nullptr),
        [](HWND w, LPARAM out) {
          char cls[16];
          GetClassNameA(w, cls, sizeof cls);
          // "#32770" is the window class Windows gives its dialogs.
          if (!std::strcmp(cls, "#32770") && IsWindowVisible(w)) *reinterpret_cast<HWND*>(out) = w;
          return TRUE;
        },
        (LPARAM)&dialog);
    if (dialog) return PostMessageA(dialog, WM_COMMAND, IDOK, 0) != 0;
    Sleep(10);
  }
  return false;
}

bool TakeNotice(uint16_t* code) {
  MSG msg;
  // The filter takes only the notify message from the queue. When there is none, code is left
  // alone, so the caller's 0 still reads as "no notice".
  if (!PeekMessageA(&msg, gMain, kAppNotifyMessage, kAppNotifyMessage, PM_REMOVE)) return false;
  *code = (uint16_t)msg.wParam;
  return true;
}
}  // namespace

TEST(AppFonts, ChooseThroughTheDialogSavesAndAnnounces) {
  TTempFolder t;
  gIni = t / "TRW.INI";
  SetAppIniNames({UserIni, nullptr, nullptr});
  gMain = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  TUiHooks hooks;
  hooks.MainWindow = MainWindow;
  SetUiHooks(hooks);
  InitAppFonts();
  // At the start the tables font already has a handle and the hints font has none; choosing a font
  // must create one, as the loop below checks for each slot it picks.
  EXPECT_NE(AppFontHandles[kFontTables], nullptr);
  EXPECT_EQ(AppFontHandles[kFontHints], nullptr);

  struct Case {
    int slot;
    uint16_t notice;  // 0: none
  } cases[] = {{kFontStatus, 45004}, {kFontHints, 0}, {kFontDocs, 45007}, {kFontChartXY, 45009}};
  for (const auto& c : cases) {
    std::atomic<bool> pressed{false};
    // ChooseAppFont does not return until the dialog closes, so the user who presses OK has to be
    // running on another thread before it is called.
    std::thread user([&] { pressed = AcceptFontDialog(); });
    const bool chosen = ChooseAppFont(c.slot, c.slot == kFontDocs);
    // Joined before any ASSERT, since leaving the test with a thread still joinable would end the
    // program.
    user.join();
    ASSERT_TRUE(pressed) << c.slot;
    EXPECT_TRUE(chosen) << c.slot;
    EXPECT_NE(AppFontHandles[c.slot], nullptr);
    uint16_t code = 0;
    EXPECT_EQ(TakeNotice(&code), c.notice != 0) << c.slot;
    EXPECT_EQ(code, c.notice) << c.slot;
    // Every slot was saved, the chosen one as it now is.
    EXPECT_EQ(SysIniReadString("Fonts", kAppFontKeys[c.slot], ""), FontToText(AppFonts[c.slot]));
    EXPECT_EQ(SysIniReadString("Fonts", "TableColon", ""), FontToText(AppFonts[kFontTableColon]));
  }
  // What was saved comes back at the next start.
  AppFonts[kFontDocs].lfWeight = 700;
  SaveAppFont("Docs", kFontDocs);
  InitAppFonts();
  EXPECT_EQ(AppFonts[kFontDocs].lfWeight, 700);

  DeleteAppFonts();
  EXPECT_EQ(AppFontHandles[kFontTables], nullptr);
  // The hooks and the settings names are shared by the whole program; they are cleared so later
  // tests do not call into this one's window or file.
  SetUiHooks({});
  SetAppIniNames({});
  DestroyWindow(gMain);
}

TEST(AppFonts, MetricsAt96Dpi) {
  SetDefaultAppFonts();
  TEXTMETRICA m{};
  GetFontMetrics96(AppFonts[kFontTables], m);
  // A range and not one value, because the height depends on the font Windows picks.
  EXPECT_GE(m.tmHeight, 12);  // a 10-point font is about 13 units high at 96 dpi
  EXPECT_LE(m.tmHeight, 18);
  EXPECT_EQ(m.tmAscent + m.tmDescent, m.tmHeight);
}

// A size halfway between two standard ones goes to the smaller: 28 lies between 24 and 32 and
// gives 24, 72 between 64 and 80 gives 64. The cases below and above the standard range, 10 and
// 90, come back unchanged.
TEST(DrawHelpers, IconSizes) {
  struct Case {
    int n, nearest;
  } cases[] = {{28, 24}, {29, 32}, {90, 90}, {10, 10}, {16, 16}, {80, 80}, {44, 40}, {72, 64}, {73, 80}};
  for (const auto& c : cases) EXPECT_EQ(NearestIconSize(c.n), c.nearest) << c.n;
  EXPECT_TRUE(IsStandardIconSize({48, 48}));
  EXPECT_FALSE(IsStandardIconSize({48, 32}));
  EXPECT_FALSE(IsStandardIconSize({30, 30}));
  POINT p;
  // The low word is x and the high word y, both signed: in 0xFFFE0010 the low 0x0010 is 16 and the
  // high 0xFFFE is -2. Reading them unsigned would lose positions left of or above the origin.
  struct PointCase { LPARAM lp; LONG x, y; } points[] = {
      {(LPARAM)0xFFFE0010, 16, -2}, {(LPARAM)0x0010FFFF, -1, 16}, {(LPARAM)0x7FFF8000, -32768, 32767}};
  for (const PointCase& c : points) {
    PointFromLParam(c.lp, p);
    EXPECT_EQ(p.x, c.x) << std::hex << c.lp;
    EXPECT_EQ(p.y, c.y) << std::hex << c.lp;
  }
}

// A picture of one colour with one dot of another.
static HBITMAP Picture(HDC screen, int w, int h, COLORREF fill, POINT dot, COLORREF dotColour) {
  // Made from the screen's context: a new memory context holds a one-bit bitmap, and a bitmap
  // compatible with that would have no colours. The caller deletes the result.
  HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
  HDC p = CreateCompatibleDC(screen);
  HGDIOBJ o = SelectObject(p, picture);
  FillRectColor(p, RECT{0, 0, w, h}, fill);
  SetPixel(p, dot.x, dot.y, dotColour);
  // A bitmap can be selected into one context at a time, so it is released here for the drawing
  // helpers to select.
  SelectObject(p, o);
  DeleteDC(p);
  return picture;
}

// The grids draw their row pointer with the same bitmap at every paint: the
// second drawing must look like the first (the pointer, not a black box).
TEST(DrawHelpers, TransparentBitmapDrawsTheSameEveryTime) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 10, 10);
  HGDIOBJ old = SelectObject(dc, target);
  HBITMAP picture = Picture(screen, 4, 4, RGB(255, 255, 255), {1, 1}, RGB(0, 0, 0));
  for (int pass = 0; pass < 2; ++pass) {
    FillRectColor(dc, RECT{0, 0, 10, 10}, RGB(0, 255, 0));
    // (10 - 4) / 2 = 3, so the dot at (1, 1) of the picture lands on (4, 4).
    DrawBitmapTransparent(dc, picture, RGB(255, 255, 255), RECT{0, 0, 10, 10});  // at (3, 3)
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(0, 0, 0)) << pass;
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 255, 0)) << pass;  // white lets the background through
    EXPECT_EQ(GetPixel(dc, 6, 6), RGB(0, 255, 0)) << pass;
  }
  // The target must leave the context first; DeleteObject fails on a bitmap that is still
  // selected.
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST(DrawHelpers, BitmapsCentredCutAndRecoloured) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 20, 20);
  HGDIOBJ old = SelectObject(dc, target);
  HBITMAP picture = Picture(screen, 8, 6, RGB(255, 0, 0), {0, 0}, RGB(0, 0, 255));
  SIZE s;
  GetBitmapSize(picture, s);
  // Width and height are checked in one number, 8 * 100 + 6.
  EXPECT_EQ(s.cx * 100 + s.cy, 806);
  GetBitmapSize(nullptr, s);
  EXPECT_EQ(s.cx + s.cy, 0);

  // The copy fills the area around the picture with the context's background colour, so green
  // marks what the picture does not cover.
  SetBkColor(dc, RGB(0, 255, 0));
  DrawBitmapCenteredCopy(dc, picture, RECT{0, 0, 20, 20});  // at (6, 7)
  EXPECT_EQ(GetPixel(dc, 6, 7), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 7, 8), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 5, 7), RGB(0, 255, 0));   // the rest is the background
  // The picture is 6 high and starts at row 7, so row 13 is the first one below it.
  EXPECT_EQ(GetPixel(dc, 6, 13), RGB(0, 255, 0));
  // Larger than the rectangle: the top-left part, at the rectangle's corner.
  DrawBitmapCenteredCopy(dc, picture, RECT{2, 2, 5, 4});
  // The rectangle is only 3 by 2; the blue dot at its corner shows that the picture is cut from
  // its own top-left and not from its middle.
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 4, 3), RGB(255, 0, 0));

  ReplaceBitmapColor(picture, RGB(255, 0, 0), RGB(0, 0, 0));
  DrawBitmapCenteredCopy(dc, picture, RECT{0, 0, 20, 20});
  EXPECT_EQ(GetPixel(dc, 7, 8), RGB(0, 0, 0));
  // Only the matching colour changes; the blue dot stays.
  EXPECT_EQ(GetPixel(dc, 6, 7), RGB(0, 0, 255));

  picture = ScaleBitmap(picture, 192);
  GetBitmapSize(picture, s);
  // 192 dpi is twice 96, so 8 by 6 becomes 16 by 12.
  EXPECT_EQ(s.cx * 100 + s.cy, 1612);

  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}
