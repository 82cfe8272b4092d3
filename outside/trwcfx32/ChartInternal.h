#pragma once
// The chart's state, shared by the entries, the window and the drawing.
#include <array>
#include <cfenv>
#include <string>
#include <vector>
#include "outside/trwcfx32/trwcfx32.h"

namespace cfx {

struct TChart {
  HWND window = nullptr;
  uint32_t style = kCfxLine | kCfxLegend | kCfxFromZero;
  int32_t extType = 0, flags47 = 0;
  int16_t menu = 1;
  int16_t decimals = 2;
  int16_t pointType = kCfxPointCircle;
  int16_t palette = kCfxPaletteBright;
  int16_t overlay = 0;
  int16_t grid = kCfxGridValues;
  int16_t depth = 10;
  int16_t seriesSel = 0;
  int16_t dataOk = 0;
  std::array<int16_t, 4> margins{};  // left, right, top, bottom
  COLORREF back = RGB(255, 255, 255);
  std::array<COLORREF, kCfxColourSlots> colours{};
  std::array<bool, kCfxColourSlots> colourSet{};
  std::array<double, kCfxDSlots> doubles{};
  std::array<bool, kCfxDSlots> doubleSet{};
  std::array<std::string, 4> titles;
  std::vector<std::string> xLabels, seriesLegends, pointLegends;
  std::array<HFONT, kCfxFontSlots> fonts{};  // the caller's; never deleted here
  // Values series by series: values[s * points + p]; xs[s][p] for XY charts.
  int series = 0, points = 0;
  std::vector<double> values;
  std::vector<std::vector<double>> xs;
  size_t cursor = 0;  // next value written through kCfxValue
  int openKind = 0;

  uint32_t Type() const { return style & 0xFF; }
  double Value(int s, int p) const { return values[size_t(s) * points + p]; }
};

// The drawing runs with floating-point exceptions masked whatever mode its
// caller (or the window's message loop) left, and gives that mode back.
struct TFloatGuard {
  fenv_t saved;
  TFloatGuard() { feholdexcept(&saved); }
  ~TFloatGuard() { fesetenv(&saved); }
};

TChart* ChartOf(HWND window);
bool RegisterChartClass(HINSTANCE instance);
void UnregisterChartClass(HINSTANCE instance);

// The one picture of the chart, for its window and for any device context.
// scale: device pixels per screen pixel (fonts, pens, gaps).
void DrawChart(const TChart& chart, HDC dc, const RECT& r, double scale);
// Width of the value axis band for a picture of that size on the screen.
int AxisBandWidth(const TChart& chart, HDC dc, const RECT& r);

// Context menu commands: changes the chart; false for an unknown command.
bool RunChartCommand(TChart& chart, unsigned command);
bool IsCommandChecked(const TChart& chart, unsigned command);

}  // namespace cfx
