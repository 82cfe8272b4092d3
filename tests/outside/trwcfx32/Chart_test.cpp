// The chart library as the program sees it: loaded by name, driven through
// its nine entries, painted into memory bitmaps whose pixels are checked.
#include <gtest/gtest.h>
#include <windows.h>
#include <float.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "outside/EvpLib.h"
#include "outside/trwcfx32/trwcfx32.h"

namespace {

HMODULE Library() {
  static HMODULE lib = LoadLibraryA((EvpLib::BinFolder() + "\\trwcfx32.dll").c_str());
  return lib;
}

template <class F>
F Entry(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Library(), name)));
}

// A 32-bit top-down bitmap the chart paints into.
struct TBitmap {
  int w, h;
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  uint32_t* bits = nullptr;
  TBitmap(int width, int height) : w(width), h(height) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    void* p = nullptr;
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bmp);
  }
  ~TBitmap() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const {
    const uint32_t v = bits[size_t(y) * w + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // Saved for a look when TRW_SHOT_DIR names a folder.
  void Save(const char* name) const {
    char dir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TRW_SHOT_DIR", dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    std::string path = dir;
    for (auto& c : path)
      if (c == '/') c = '\\';
    if (path[0] == '\\') path = "Z:" + path;
    path += std::string("\\") + name + ".bmp";
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{sizeof ih, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + DWORD(w * h * 4);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&ih, sizeof ih, 1, f);
    std::fwrite(bits, 4, size_t(w) * h, f);
    std::fclose(f);
  }
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFirst = RGB(78, 121, 167), kSecond = RGB(242, 142, 43), kThird = RGB(225, 87, 89);

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Library(), nullptr) << "trwcfx32.dll not found in " << EvpLib::BinFolder();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CfxTestParent";
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, "CfxTestParent", "chart", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700, 500,
                              nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(parent_, nullptr);
    chart_ = create_(parent_);
    ASSERT_NE(chart_, nullptr);
  }
  void TearDown() override {
    if (chart_) {
      EXPECT_EQ(destroy_(chart_), 1);
    }
    if (parent_) DestroyWindow(parent_);
  }

  int Long(int32_t code, int32_t v) { return setProp_(chart_, code, kCfxLong, &v); }
  int Short(int32_t code, int16_t v) { return setProp_(chart_, code, kCfxShort, &v); }
  int32_t GetLong(int32_t code) {
    int32_t v = -1;
    EXPECT_EQ(getProp_(chart_, code, kCfxLong, &v), 1);
    return v;
  }
  int16_t GetShort(int32_t code) {
    int16_t v = -1;
    EXPECT_EQ(getProp_(chart_, code, kCfxShort, &v), 1);
    return v;
  }
  int Text(int32_t code, int index, const char* text) { return setArray_(chart_, code, index, kCfxPointer, text); }
  int Double(int index, double v) { return setArray_(chart_, kCfxDoubles, index, kCfxDouble, &v); }
  // Values given series by series; written point by point as the program does.
  void Data(int series, int points, const std::vector<double>& bySeries) {
    ASSERT_EQ(open_(chart_, kCfxDataValues, uint16_t(series), uint16_t(points)), 1);
    for (int p = 0; p < points; ++p)
      for (int s = 0; s < series; ++s) {
        double v = bySeries[size_t(s) * points + p];
        ASSERT_EQ(setProp_(chart_, kCfxValue, kCfxDouble, &v), 1);
      }
    ASSERT_EQ(close_(chart_, kCfxDataValues), 1);
  }
  void Plain(uint32_t type) { ASSERT_EQ(Long(kCfxStyle, int32_t(type)), 1); }
  void Paint(TBitmap& b) { ASSERT_EQ(paint_(chart_, b.dc, 0, 0, b.w - 1, b.h - 1, 1, 0), 1); }

  CfxCreateFn create_ = Entry<CfxCreateFn>("cfxCreate");
  CfxDestroyFn destroy_ = Entry<CfxDestroyFn>("cfxDestroy");
  CfxSetPropFn setProp_ = Entry<CfxSetPropFn>("cfxSetProp");
  CfxGetPropFn getProp_ = Entry<CfxGetPropFn>("cfxGetProp");
  CfxSetArrayPropFn setArray_ = Entry<CfxSetArrayPropFn>("cfxSetArrayProp");
  CfxOpenDataFn open_ = Entry<CfxOpenDataFn>("cfxOpenData");
  CfxCloseDataFn close_ = Entry<CfxCloseDataFn>("cfxCloseData");
  CfxSetFontFn setFont_ = Entry<CfxSetFontFn>("cfxSetFont");
  CfxPaintFn paint_ = Entry<CfxPaintFn>("cfxPaint");
  HWND parent_ = nullptr;
  HWND chart_ = nullptr;
};

// Runs of columns (or rows) holding a colour: (first column, the most pixels
// of the colour in one column of the run).
std::vector<std::pair<int, int>> Runs(const TBitmap& b, COLORREF colour, bool columns) {
  std::vector<std::pair<int, int>> runs;
  bool in = false;
  const int lines = columns ? b.w : b.h, length = columns ? b.h : b.w;
  for (int i = 0; i < lines; ++i) {
    int n = 0;
    for (int j = 0; j < length; ++j) n += (columns ? b.At(i, j) : b.At(j, i)) == colour;
    if (n > 0 && !in) runs.push_back({i, 0});
    if (n > 0) runs.back().second = std::max(runs.back().second, n);
    in = n > 0;
  }
  return runs;
}
std::vector<std::pair<int, int>> ColumnRuns(const TBitmap& b, COLORREF colour) { return Runs(b, colour, true); }

TEST_F(ChartTest, TheNineEntriesAreExported) {
  for (const char* name : {"cfxCreate", "cfxDestroy", "cfxSetProp", "cfxGetProp", "cfxSetArrayProp", "cfxOpenData",
                           "cfxCloseData", "cfxSetFont", "cfxPaint"})
    EXPECT_NE(GetProcAddress(Library(), name), nullptr) << name;
  // The chart handle is its child window in the parent.
  EXPECT_EQ(GetParent(chart_), parent_);
}

TEST_F(ChartTest, PropertiesKeepTheirWidthAndUnknownOnesFail) {
  EXPECT_EQ(Long(kCfxStyle, int32_t(kCfxBar | kCfx3D)), 1);
  EXPECT_EQ(GetLong(kCfxStyle), int32_t(kCfxBar | kCfx3D));
  EXPECT_EQ(Short(kCfxPointType, 6), 1);
  EXPECT_EQ(GetShort(kCfxPointType), 6);
  // A short answer writes two bytes and leaves the rest of the caller's word alone.
  int32_t word = 0x55550000;
  EXPECT_EQ(getProp_(chart_, kCfxPointType, kCfxShort, &word), 1);
  EXPECT_EQ(word, 0x55550006);
  // The same property read as a long answers the whole value.
  EXPECT_EQ(getProp_(chart_, kCfxPointType, kCfxLong, &word), 1);
  EXPECT_EQ(word, 6);
  int32_t v = 1;
  EXPECT_EQ(setProp_(chart_, 999, kCfxLong, &v), 0);
  EXPECT_EQ(setProp_(chart_, kCfxStyle, kCfxLong, nullptr), 0);
  EXPECT_EQ(setProp_(nullptr, kCfxStyle, kCfxLong, &v), 0);
  EXPECT_EQ(setProp_(parent_, kCfxStyle, kCfxLong, &v), 0);  // not a chart
  EXPECT_EQ(setArray_(chart_, kCfxTitle, 4, kCfxPointer, "x"), 0);
  EXPECT_EQ(setArray_(chart_, kCfxDoubles, kCfxDSlots, kCfxDouble, &v), 0);
  EXPECT_EQ(setFont_(chart_, kCfxFontSlots, nullptr), 0);
  EXPECT_EQ(setFont_(chart_, kCfxFontData, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))), 1);
  // The band at the left of the plot is read back for the point labels' room.
  Plain(kCfxLine);
  Data(1, 3, {1000000, 2, 3});
  int16_t band = 0;
  EXPECT_EQ(getProp_(chart_, kCfxAxisBand, kCfxShort, &band), 1);
  EXPECT_GT(band, 20);
  EXPECT_LT(band, 200);
}

TEST_F(ChartTest, ValuesGoInOrderAndNoFurtherThanOpened) {
  double v = 1;
  EXPECT_EQ(setProp_(chart_, kCfxValue, kCfxDouble, &v), 0);  // no data open
  ASSERT_EQ(open_(chart_, kCfxDataValues, 2, 2), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(setProp_(chart_, kCfxValue, kCfxDouble, &v), 1);
  EXPECT_EQ(setProp_(chart_, kCfxValue, kCfxDouble, &v), 0);
  EXPECT_EQ(close_(chart_, kCfxDataXPositions), 0);  // not the one open
  EXPECT_EQ(close_(chart_, kCfxDataValues), 1);
  EXPECT_EQ(open_(chart_, 3, 1, 1), 0);
  // Positions of an XY chart need the value block's counts.
  EXPECT_EQ(open_(chart_, kCfxDataXPositions, 2, 3), 0);
  ASSERT_EQ(open_(chart_, kCfxDataXPositions, 2, 2), 1);
  EXPECT_EQ(Short(kCfxSeriesSel, 1), 1);
  EXPECT_EQ(setArray_(chart_, kCfxXPosition, 1, kCfxDouble, &v), 1);
  EXPECT_EQ(setArray_(chart_, kCfxXPosition, 2, kCfxDouble, &v), 0);
  EXPECT_EQ(close_(chart_, kCfxDataXPositions), 1);
}

// Bars of 10, 20 and 40 on an axis of 0 to 40 stand in the ratio of their values.
TEST_F(ChartTest, BarHeightsAreProportionalToValues) {
  Plain(kCfxBar);
  Double(kCfxDMin, 0);
  Double(kCfxDMax, 40);
  Double(kCfxDStep, 10);
  Text(kCfxXLabel, 0, "\xDF\xED\xE2");  // Янв
  Text(kCfxXLabel, 1, "\xD4\xE5\xE2");
  Text(kCfxXLabel, 2, "\xCC\xE0\xF0");
  Data(1, 3, {10, 20, 40});
  TBitmap b(600, 400);
  Paint(b);
  b.Save("cfx-bar-plain");
  const auto runs = ColumnRuns(b, kFirst);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NEAR(runs[1].second, 2.0 * runs[0].second, 2);
  EXPECT_NEAR(runs[2].second, 4.0 * runs[0].second, 3);
  EXPECT_LT(runs[0].first, runs[1].first);
}

// Lying bars of 10, 20 and 40 reach as far as their values, from the top down.
TEST_F(ChartTest, HorizontalBarLengthsAreProportional) {
  Plain(kCfxBar | kCfxHorizontal);
  Double(kCfxDMin, 0);
  Double(kCfxDMax, 40);
  Data(1, 3, {10, 20, 40});
  TBitmap b(600, 400);
  Paint(b);
  b.Save("cfx-bar-horizontal");
  const auto runs = Runs(b, kFirst, false);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NEAR(runs[1].second, 2.0 * runs[0].second, 2);
  EXPECT_NEAR(runs[2].second, 4.0 * runs[0].second, 4);  // each end rounds to a pixel
  EXPECT_LT(runs[0].first, runs[2].first);
}

// A negative bar hangs under the zero line as far as the positive one stands over it.
TEST_F(ChartTest, NegativeBarsHangUnderZero) {
  Plain(kCfxBar);
  Data(1, 2, {30, -30});
  TBitmap b(500, 400);
  Paint(b);
  int top[2] = {-1, -1}, bottom[2] = {-1, -1};
  const auto runs = ColumnRuns(b, kFirst);
  ASSERT_EQ(runs.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const int x = runs[size_t(i)].first + 2;
    for (int y = 0; y < b.h; ++y)
      if (b.At(x, y) == kFirst) {
        if (top[i] < 0) top[i] = y;
        bottom[i] = y;
      }
  }
  EXPECT_NEAR(bottom[0] - top[0], bottom[1] - top[1], 2);
  EXPECT_NEAR(bottom[0] + 1, top[1], 2);  // the one ends where the other begins: the zero line
}

// Stacked bars: each series on the one before it, the total as high as the sum.
TEST_F(ChartTest, StackedBarsAddUp) {
  Plain(kCfxBar | kCfxStacked);
  Double(kCfxDMin, 0);
  Double(kCfxDMax, 40);
  Data(2, 1, {10, 30});
  TBitmap b(400, 400);
  Paint(b);
  const auto first = ColumnRuns(b, kFirst), second = ColumnRuns(b, kSecond);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].first, second[0].first);  // one column
  EXPECT_NEAR(second[0].second, 3.0 * first[0].second, 3);
}

// A pie's slices cover its circle, each in the share of its value.
TEST_F(ChartTest, PieSlicesCoverTheCircleInShares) {
  Plain(kCfxPie);
  Data(1, 3, {1, 2, 3});
  TBitmap b(400, 400);
  Paint(b);
  b.Save("cfx-pie-plain");
  std::map<COLORREF, int> count;
  int minX = b.w, maxX = 0, minY = b.h, maxY = 0;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) {
      const COLORREF c = b.At(x, y);
      if (c != kFirst && c != kSecond && c != kThird) continue;
      ++count[c];
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  const double r = (maxX - minX) / 2.0, cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0;
  ASSERT_GT(r, 80);
  EXPECT_NEAR(maxY - minY, maxX - minX, 2);  // a circle, not an ellipse
  int inside = 0, covered = 0;
  for (int y = minY; y <= maxY; ++y)
    for (int x = minX; x <= maxX; ++x) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > (r - 2) * (r - 2)) continue;
      ++inside;
      covered += b.At(x, y) != kWhite;
    }
  EXPECT_GT(covered, inside * 99 / 100);
  const double total = count[kFirst] + count[kSecond] + count[kThird];
  EXPECT_NEAR(count[kFirst] / total, 1 / 6.0, 0.02);
  EXPECT_NEAR(count[kSecond] / total, 2 / 6.0, 0.02);
  EXPECT_NEAR(count[kThird] / total, 3 / 6.0, 0.02);
}

// Every type with every switch, on no data, one series, negative values and
// a year of days: painted without a fault, and something besides the background.
TEST_F(ChartTest, EveryTypeAndSwitchPaints) {
  const uint32_t types[] = {kCfxLine, kCfxBar, kCfxSpline, kCfxMark, kCfxPie, kCfxArea, kCfxXY, kCfxNet, kCfxDoughnut};
  const uint32_t switches[] = {0, kCfx3D, kCfxStacked, kCfxLegend | kCfxDataLabels | kCfxMarkers,
                               kCfxHorizontal | kCfx3D | kCfxDataLabels,
                               kCfx3D | kCfxStacked | kCfxLegend | kCfxDataLabels | kCfxMarkers | kCfxPieValues};
  struct TCase {
    const char* name;
    int series, points;
    std::vector<double> values;
  };
  std::vector<double> year(5 * 365);
  for (size_t i = 0; i < year.size(); ++i) year[i] = double((i * 7919) % 1000) - 300;
  const TCase cases[] = {
      {"empty", 0, 0, {}},
      {"one value", 1, 1, {5}},
      {"one series", 1, 4, {1, 2, 3, 4}},
      {"negative", 2, 3, {-5, 3, -1, 2, -8, 0}},
      {"zeros", 2, 2, {0, 0, 0, 0}},
      {"year", 5, 365, year},
  };
  TBitmap b(640, 480);
  for (uint32_t t : types)
    for (uint32_t sw : switches)
      for (const TCase& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " type " + std::to_string(t) + " switches " + std::to_string(sw));
        Plain(t | sw);
        Short(kCfxGrid, kCfxGridValues | kCfxGridPoints);
        Data(k.series, k.points, k.values);
        if (t == kCfxXY && k.series > 0) {
          ASSERT_EQ(open_(chart_, kCfxDataXPositions, uint16_t(k.series), uint16_t(k.points)), 1);
          for (int s = 0; s < k.series; ++s) {
            Short(kCfxSeriesSel, int16_t(s));
            for (int p = 0; p < k.points; ++p) {
              double x = p * p * 0.5 - 3;
              setArray_(chart_, kCfxXPosition, p, kCfxDouble, &x);
            }
          }
          ASSERT_EQ(close_(chart_, kCfxDataXPositions), 1);
        }
        const RECT all{0, 0, b.w, b.h};
        FillRect(b.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        Paint(b);
        int drawn = 0;
        for (int y = 0; y < b.h; y += 2)
          for (int x = 0; x < b.w; x += 2) drawn += b.At(x, y) != kWhite;
        EXPECT_EQ(b.At(0, 0), kWhite);  // the whole rectangle is the chart's
        if (k.series > 0) {
          EXPECT_GT(drawn, 100);
        }
        b.Save(("cfx-all-" + std::to_string(t) + "-" + std::to_string(sw) + "-" + std::to_string(k.points)).c_str());
      }
}

// The context menu's commands change the type and the switches, and the
// window reads them back as properties.
TEST_F(ChartTest, ContextMenuCommandsReadBack) {
  Plain(kCfxLine | kCfxLegend);
  Short(kCfxGrid, kCfxGridValues);
  auto command = [&](unsigned id) { SendMessageA(chart_, WM_COMMAND, id, 0); };
  command(kCfxCmdType + kCfxBar);
  EXPECT_EQ(GetLong(kCfxStyle), int32_t(kCfxBar | kCfxLegend));
  command(kCfxCmd3D);
  command(kCfxCmdStacked);
  command(kCfxCmdLegend);
  command(kCfxCmdDataLabels);
  command(kCfxCmdMarkers);
  EXPECT_EQ(GetLong(kCfxStyle), int32_t(kCfxBar | kCfx3D | kCfxStacked | kCfxDataLabels | kCfxMarkers));
  command(kCfxCmdGridValues);
  command(kCfxCmdGridPoints);
  EXPECT_EQ(GetShort(kCfxGrid), kCfxGridPoints);
  command(kCfxCmdPalette + kCfxPaletteGrey);
  EXPECT_EQ(GetShort(kCfxPalette), kCfxPaletteGrey);
  command(kCfxCmdType + kCfxDoughnut);
  EXPECT_EQ(GetLong(kCfxStyle) & 0xFF, int32_t(kCfxDoughnut));
  command(kCfxCmdType + 7);  // no such type
  EXPECT_EQ(GetLong(kCfxStyle) & 0xFF, int32_t(kCfxDoughnut));
}

void Key(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
  Sleep(150);
}

// The user right-clicks the chart and picks another type from the menu with
// the keys; the chart takes it and the caller reads it back.
TEST_F(ChartTest, TypeChosenInTheContextMenu) {
  Plain(kCfxLine | kCfxLegend);
  Text(kCfxSeriesLegend, 0, "A");
  Data(1, 4, {1, 3, 2, 4});
  ShowWindow(parent_, SW_SHOW);
  SetForegroundWindow(parent_);
  RECT client{};
  GetClientRect(parent_, &client);
  MoveWindow(chart_, 0, 0, client.right, client.bottom, TRUE);
  UpdateWindow(chart_);
  POINT at{100, 100};
  ClientToScreen(chart_, &at);
  std::thread user([&] {
    // Longer when a screenshot of the open menu is to be taken from outside.
    Sleep(GetEnvironmentVariableA("TRW_SHOT_DIR", nullptr, 0) ? 3000 : 700);
    for (WORD vk : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) Key(vk);
  });
  SendMessageA(chart_, WM_CONTEXTMENU, WPARAM(chart_), MAKELPARAM(at.x, at.y));
  user.join();
  EXPECT_EQ(GetLong(kCfxStyle), int32_t(kCfxBar | kCfxLegend));
}

// The window and cfxPaint draw the same picture.
TEST_F(ChartTest, WindowPaintsWhatPaintDraws) {
  Plain(kCfxArea | kCfxLegend | kCfxMarkers);
  Text(kCfxTitle, kCfxTitleTop, "Title");
  Text(kCfxSeriesLegend, 0, "A");
  Text(kCfxSeriesLegend, 1, "B");
  Data(2, 4, {1, 3, 2, 4, 2, 1, 1, 2});
  MoveWindow(chart_, 0, 0, 320, 240, TRUE);
  TBitmap own(320, 240), window(320, 240);
  Paint(own);
  SendMessageA(chart_, WM_PRINTCLIENT, WPARAM(window.dc), PRF_CLIENT);
  int differ = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) differ += own.At(x, y) != window.At(x, y);
  EXPECT_EQ(differ, 0);
}

// Painting into the caller's device context leaves its font selected, and a
// caller running with floating-point exceptions unmasked gets its mode back
// untouched, without a trap on charts of nothing but zeros.
TEST_F(ChartTest, PaintLeavesTheCallersStateAlone) {
  TBitmap b(300, 200);
  HFONT own = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ was = SelectObject(b.dc, own);
  const unsigned before = _controlfp(0, 0);
  _controlfp(before & ~unsigned(_EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW), _MCW_EM);
  const unsigned unmasked = _controlfp(0, 0);
  for (uint32_t t : {kCfxLine, kCfxBar, kCfxPie, kCfxNet, kCfxDoughnut, kCfxXY}) {
    Plain(t | kCfxDataLabels | kCfxLegend);
    Data(2, 3, {0, 0, 0, 0, 0, 0});
    Paint(b);
  }
  const unsigned after = _controlfp(0, 0);
  _controlfp(before, _MCW_EM);
  EXPECT_EQ(after, unmasked);
  EXPECT_EQ(GetCurrentObject(b.dc, OBJ_FONT), own);
  SelectObject(b.dc, was);
  DeleteObject(own);
}

// A page mapped onto a smaller preview (logical units of the printer) draws
// the picture the screen draws at the preview's size.
TEST_F(ChartTest, MappedPageDrawsTheSamePicture) {
  Plain(kCfxBar | kCfxLegend);
  Text(kCfxTitle, kCfxTitleTop, "Title");
  Text(kCfxSeriesLegend, 0, "A");
  Double(kCfxDMin, 0);
  Double(kCfxDMax, 40);
  Data(1, 3, {10, 20, 40});
  TBitmap screen(400, 300), preview(400, 300);
  Paint(screen);
  SetMapMode(preview.dc, MM_ANISOTROPIC);
  SetWindowExtEx(preview.dc, 2000, 1500, nullptr);
  SetViewportExtEx(preview.dc, 400, 300, nullptr);
  ASSERT_EQ(paint_(chart_, preview.dc, 0, 0, 1999, 1499, 1, 0), 1);
  const auto a = ColumnRuns(screen, kFirst), b = ColumnRuns(preview, kFirst);
  ASSERT_EQ(a.size(), 3u);  // the legend's box stands under the middle bar
  ASSERT_EQ(b.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(a[i].first, b[i].first, 3);
    EXPECT_NEAR(a[i].second, b[i].second, 4);
  }
}

// A year of daily labels under a line: every s-th is drawn, none touches the next.
TEST_F(ChartTest, CrowdedPointLabelsAreThinned) {
  Plain(kCfxLine);
  char day[16];
  std::vector<double> values(365);
  for (int d = 0; d < 365; ++d) {
    std::snprintf(day, sizeof day, "%02d.%02d.26", d % 28 + 1, d / 31 + 1);
    Text(kCfxXLabel, d, day);
    values[size_t(d)] = d % 50;
  }
  Data(1, 365, values);
  TBitmap b(640, 300);
  Paint(b);
  // The x axis is the lowest row drawn across most of the width; the labels are under it.
  int axis = -1;
  for (int y = b.h - 1; y >= 0 && axis < 0; --y) {
    int ink = 0;
    for (int x = 0; x < b.w; ++x) ink += b.At(x, y) != kWhite;
    if (ink > b.w / 2) axis = y;
  }
  ASSERT_GT(axis, b.h / 2);
  // Columns with ink under the axis, joined across the small gaps inside a text.
  std::vector<std::pair<int, int>> texts;
  int lastInk = -100;
  for (int x = 0; x < b.w; ++x) {
    bool ink = false;
    for (int y = axis + 2; y < b.h && !ink; ++y) ink = b.At(x, y) != kWhite;
    if (!ink) continue;
    if (x - lastInk > 4) texts.push_back({x, x});
    texts.back().second = x;
    lastInk = x;
  }
  ASSERT_GE(texts.size(), 4u);
  EXPECT_LT(texts.size(), 20u);
  const int width = texts[0].second - texts[0].first;
  for (const auto& [from, to] : texts) EXPECT_NEAR(to - from, width, width / 3) << "labels run together at " << from;
}

// Legend texts and point labels past anything set are simply not drawn; a
// long list of legends does not push the plot away.
TEST_F(ChartTest, LongLegendKeepsThePlot) {
  Plain(kCfxBar | kCfxLegend);
  std::vector<double> values(40, 5.0);
  for (int s = 0; s < 40; ++s) Text(kCfxSeriesLegend, s, ("Long series name " + std::to_string(s)).c_str());
  Data(40, 1, values);
  TBitmap b(500, 300);
  Paint(b);
  int plotted = 0;
  for (int y = 0; y < b.h; ++y) plotted += b.At(b.w / 2, y) != kWhite;
  EXPECT_GT(plotted, 60);
}

// What a user sees: a bar chart, a line chart of five series over a year and
// a pie, saved for a look; each series shows in the legend.
TEST_F(ChartTest, SampleCharts) {
  const char* months[] = {"\xDF\xED\xE2\xE0\xF0\xFC 2026", "\xD4\xE5\xE2\xF0\xE0\xEB\xFC 2026", "\xCC\xE0\xF0\xF2 2026"};
  const char* names[] = {"\xD1\xF7\xE5\xF2 51", "\xD1\xF7\xE5\xF2 60", "\xCA\xE0\xF1\xF1\xE0", "\xD2\xEE\xE2\xE0\xF0\xFB",
                         "\xC7\xE0\xF0\xEF\xEB\xE0\xF2\xE0"};
  Long(kCfxStyle, int32_t(kCfxBar | kCfxLegend | kCfxDataLabels));
  Short(kCfxDecimals, 1);
  Text(kCfxTitle, kCfxTitleTop, "\xCE\xF1\xF2\xE0\xF2\xEA\xE8 \xE8 \xEE\xE1\xEE\xF0\xEE\xF2\xFB");
  Text(kCfxTitle, kCfxTitleLeft, "\xEC\xEB\xED.");
  for (int p = 0; p < 3; ++p) Text(kCfxXLabel, p, months[p]);
  for (int s = 0; s < 2; ++s) Text(kCfxSeriesLegend, s, names[s]);
  Double(kCfxDMin, 0);
  Double(kCfxDMax, 2.5);
  Double(kCfxDStep, 0.1);
  Data(2, 3, {1.2, 2.5, 1.8, 0.6, 0.9, 1.4});
  TBitmap bar(800, 500);
  Paint(bar);
  bar.Save("cfx-bar");
  EXPECT_FALSE(ColumnRuns(bar, kFirst).empty());
  EXPECT_FALSE(ColumnRuns(bar, kSecond).empty());

  Long(kCfxStyle, int32_t(kCfxLine | kCfxLegend | kCfxMarkers));
  Short(kCfxGrid, kCfxGridValues | kCfxGridPoints);
  Text(kCfxTitle, kCfxTitleTop, "\xC4\xE2\xE8\xE6\xE5\xED\xE8\xE5 \xE7\xE0 \xE3\xEE\xE4");
  Text(kCfxTitle, kCfxTitleLeft, "\xF2\xFB\xF1.");
  std::vector<double> year(5 * 365);
  for (int s = 0; s < 5; ++s)
    for (int d = 0; d < 365; ++d) year[size_t(s) * 365 + d] = 100 + 60 * s + 40 * std::sin(d / (20.0 + 7 * s)) + (d * 13 % 17);
  char day[16];
  for (int d = 0; d < 365; ++d) {
    std::snprintf(day, sizeof day, "%02d.%02d.26", d % 28 + 1, d / 31 + 1);
    Text(kCfxXLabel, d, day);
  }
  for (int s = 0; s < 5; ++s) Text(kCfxSeriesLegend, s, names[s]);
  Double(kCfxDMin, 0);
  Double(kCfxDMax, 420);
  Double(kCfxDStep, 10);
  Data(5, 365, year);
  TBitmap line(1000, 600);
  Paint(line);
  line.Save("cfx-line5");
  for (COLORREF c : {kFirst, kSecond, kThird}) EXPECT_FALSE(ColumnRuns(line, c).empty());

  Long(kCfxStyle, int32_t(kCfxPie | kCfxLegend | kCfxDataLabels | kCfx3D));
  Text(kCfxTitle, kCfxTitleTop, "\xD1\xF2\xF0\xF3\xEA\xF2\xF3\xF0\xE0 \xF0\xE0\xF1\xF5\xEE\xE4\xEE\xE2");
  Text(kCfxTitle, kCfxTitleLeft, "");
  for (int p = 0; p < 5; ++p) Text(kCfxPointLegend, p, names[p]);
  Data(1, 5, {420, 180, 95, 60, 12});
  TBitmap pie(700, 500);
  Paint(pie);
  pie.Save("cfx-pie");
  EXPECT_FALSE(ColumnRuns(pie, kFirst).empty());
}

}  // namespace
