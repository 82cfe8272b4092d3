// The picture of a chart: one routine for the window, the printer and the
// preview. Everything is measured in device pixels of the target; sizes given
// in screen pixels are multiplied by the device scale.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include "outside/trwcfx32/ChartInternal.h"

namespace cfx {

namespace {

constexpr double kPi = 3.14159265358979323846;

const COLORREF kBright[] = {RGB(78, 121, 167),  RGB(242, 142, 43), RGB(225, 87, 89),  RGB(89, 161, 79),
                            RGB(176, 122, 161), RGB(118, 183, 178), RGB(237, 201, 72), RGB(156, 117, 95),
                            RGB(255, 157, 167), RGB(186, 176, 172)};
const COLORREF kPastel[] = {RGB(161, 201, 244), RGB(255, 180, 130), RGB(141, 229, 161), RGB(255, 159, 155),
                            RGB(208, 187, 255), RGB(222, 187, 155), RGB(250, 176, 228), RGB(207, 207, 207),
                            RGB(255, 254, 163), RGB(185, 242, 240)};
const COLORREF kGrey[] = {RGB(40, 40, 40),   RGB(120, 120, 120), RGB(180, 180, 180), RGB(80, 80, 80),
                          RGB(150, 150, 150), RGB(210, 210, 210), RGB(60, 60, 60),   RGB(100, 100, 100)};

// The index wraps round the table, so a chart with more series than colours repeats them: in the
// ten-colour bright table index 10 is index 0 again, while the grey table starts over at 8. A
// negative index is raised to 0 first, because the modulo is taken in an unsigned type.
COLORREF PaletteColour(int16_t palette, int i) {
  i = std::max(i, 0);
  switch (palette) {
    case kCfxPalettePastel: return kPastel[i % std::size(kPastel)];
    case kCfxPaletteGrey: return kGrey[i % std::size(kGrey)];
    default: return kBright[i % std::size(kBright)];
  }
}

// f is the share of the second colour, channel by channel: 0 keeps c and 1 gives the other colour.
// White mixed with RGB(128, 128, 128) at 0.25 gives 255 - 127 * 0.25 = 223.25, so 223. An f
// outside 0 to 1 could push a channel past what a BYTE holds.
COLORREF Mix(COLORREF c, COLORREF with, double f) {
  auto m = [f](int a, int b) { return BYTE(std::lround(a + (b - a) * f)); };
  return RGB(m(GetRValue(c), GetRValue(with)), m(GetGValue(c), GetGValue(with)), m(GetBValue(c), GetBValue(with)));
}
COLORREF Lighter(COLORREF c, double f) { return Mix(c, RGB(255, 255, 255), f); }
COLORREF Darker(COLORREF c, double f) { return Mix(c, RGB(0, 0, 0), f); }

// "Серия" in code page 1251: the name of a series the caller did not name.
constexpr char kSeriesWord[] = "\xD1\xE5\xF0\xE8\xFF";

// Numbers as the program shows them: decimal comma, thin groups of thousands.
std::string FormatNumber(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(digits, 0, 10), v);
  std::string s = buf;
  // A small negative value can round to zero and still print its sign: -0.004 with two digits
  // comes out as "-0.00". Text made of nothing but a minus, zeros and the dot loses the minus.
  // This runs before the dot becomes a comma, because the search looks for the dot.
  if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)) s.erase(0, 1);
  size_t dot = s.find('.');
  if (dot != std::string::npos) s[dot] = ',';
  const size_t intEnd = dot == std::string::npos ? s.size() : dot;
  const size_t intBegin = s[0] == '-' ? 1 : 0;
  // Four digits stay together (1234) and grouping starts at five (12 345). Spaces go in from the
  // right, so the positions still to be visited on the left do not move: 1234567 becomes "1234
  // 567" and then "1 234 567". intBegin keeps a space from landing right after the minus.
  if (intEnd - intBegin > 4) {
    for (size_t i = intEnd; i > intBegin + 3; i -= 3) s.insert(i - 3, 1, ' ');
  }
  return s;
}

// Decimals that tell the ticks of a step apart.
int StepDigits(double step) {
  if (step <= 0 || step >= 1) return 0;
  // A step of 0.5 gives ceil(0.301) = 1 decimal and 0.05 gives ceil(1.301) = 2. The 1e-9 keeps an
  // exact power of ten such as 0.01 from gaining a decimal when its logarithm comes out a hair too
  // large.
  return std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 10);
}

// Rounds a step up to 1, 2, 5 or 10 times a power of ten: 37 is 3.7 * 10, so the step is 50. The
// test is written as a negation so that NaN, like zero and negative input, gives 1 and does not
// reach the logarithm.
double NiceStep(double raw) {
  if (!(raw > 0)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / p;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * p;
}

// An axis whose ends MakeScale puts on multiples of step. Span() is a divisor wherever values are
// turned into pixels, so max has to stay above min.
struct TScale {
  double min = 0, max = 1, step = 1;
  int digits = 0;
  double Span() const { return max - min; }
};

// A readable axis over [lo, hi]: no more than maxTicks steps, bounds on steps.
TScale MakeScale(double lo, double hi, double givenStep, int maxTicks) {
  // A range without width is opened up, since the step and the pixel mapping both divide by it.
  // Zero alone becomes 0 to 10, which is also what an empty chart gets; a lone 5 becomes 4.5 to
  // 5.5. The 1e-9 floor keeps the padding above zero for tiny values.
  if (!(hi > lo)) {
    if (lo == 0 && hi == 0) hi = 10;
    else {
      const double pad = std::max(std::fabs(lo) * 0.1, 1e-9);
      lo -= pad;
      hi += pad;
    }
  }
  maxTicks = std::max(maxTicks, 1);
  double step = givenStep > 0 ? givenStep : NiceStep((hi - lo) / maxTicks);
  // A given step too fine for the space is widened 1-2-5 by 1-2-5.
  for (int guard = 0; (hi - lo) / step > maxTicks + 1e-9 && guard < 64; ++guard) step = NiceStep(step * 1.5);
  TScale s;
  s.step = step;
  // The ends are rounded outward to multiples of the step. The 1e-9 forgives division noise: 0.3 /
  // 0.1 is slightly below 3 in binary, and a plain floor would start the axis a whole step too
  // low.
  s.min = std::floor(lo / step + 1e-9) * step;
  s.max = std::ceil(hi / step - 1e-9) * step;
  if (s.max <= s.min) s.max = s.min + step;
  s.digits = StepDigits(step);
  return s;
}

//--- Drawing surface: fonts of the target scale and small helpers.

struct TCanvas {
  // Fonts are made once per drawing for the target's scale, and their heights are kept for the
  // layout. The canvas borrows the device context and must be destroyed while that context is
  // still valid, because its destructor selects into it. A copy would delete the same fonts twice.
  HDC dc;
  double scale;
  std::array<HFONT, kCfxFontSlots> fonts{};
  std::array<bool, kCfxFontSlots> own{};
  std::array<int, kCfxFontSlots> heights{};

  // A positive length never vanishes: 14 at scale 0.02 is 0.28 pixels and becomes 1. Zero and
  // negative lengths give 0, so an absent margin stays absent.
  int Px(double v) const { return v <= 0 ? 0 : std::max(1, int(std::lround(v * scale))); }

  TCanvas(const TChart& c, HDC target, double s) : dc(target), scale(s) {
    for (int i = 0; i < kCfxFontSlots; ++i) {
      LOGFONTA lf{};
      HFONT given = c.fonts[size_t(i)];
      // The caller's font is used directly only at scale 1. At another scale its description is
      // read, its height and width are multiplied, and a new font is created. With no font given,
      // or one that cannot be read, the slot's default takes its place and is scaled in the same
      // way.
      if (given && GetObjectA(given, sizeof lf, &lf) == sizeof lf && scale == 1.0) {
        fonts[size_t(i)] = given;
      } else {
        if (!given || GetObjectA(given, sizeof lf, &lf) != sizeof lf) DefaultFont(i, lf);
        lf.lfHeight = LONG(std::lround(lf.lfHeight * scale));
        lf.lfWidth = LONG(std::lround(lf.lfWidth * scale));
        fonts[size_t(i)] = CreateFontIndirectA(&lf);
        own[size_t(i)] = fonts[size_t(i)] != nullptr;
        // own was set before this fallback, so the stock font is not marked for deletion.
        if (!fonts[size_t(i)]) fonts[size_t(i)] = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
      }
      SelectObject(dc, fonts[size_t(i)]);
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      heights[size_t(i)] = std::max<int>(1, tm.tmHeight);
    }
  }
  ~TCanvas() {
    // GDI does not delete a font that is selected into a device context, so another one is
    // selected before the loop. The system font is what stays selected afterwards; in DrawChart
    // the later RestoreDC brings the caller's font back.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (int i = 0; i < kCfxFontSlots; ++i)
      if (own[size_t(i)]) DeleteObject(fonts[size_t(i)]);
  }

  static void DefaultFont(int slot, LOGFONTA& lf) {
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    // A negative height asks for the character height rather than the cell height. These are
    // screen pixels, which the constructor then multiplies by the scale. The Russian character set
    // matters because text goes through the ANSI calls, which read its bytes by the selected
    // font's character set.
    lf.lfHeight = slot == kCfxTitleTop ? -15 : -12;
    lf.lfWidth = 0;
    lf.lfWeight = slot == kCfxTitleTop ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = RUSSIAN_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(lf.lfFaceName, "Tahoma");
  }

  int Height(int slot) const { return heights[size_t(slot)]; }
  // Leaves the slot's font selected. An empty text has width 0 but still the font's height. Text()
  // selects its own font, so measuring one slot between two drawings in another does no harm.
  SIZE Measure(int slot, const std::string& text) {
    SelectObject(dc, fonts[size_t(slot)]);
    SIZE sz{0, Height(slot)};
    if (!text.empty()) GetTextExtentPoint32A(dc, text.data(), int(text.size()), &sz);
    return sz;
  }
  // align: TA_LEFT, TA_CENTER or TA_RIGHT at x; y is the text's top.
  void Text(int slot, COLORREF colour, int x, int y, const std::string& text, UINT align = TA_LEFT) {
    if (text.empty()) return;
    SelectObject(dc, fonts[size_t(slot)]);
    SetTextColor(dc, colour);
    SetTextAlign(dc, align | TA_TOP | TA_NOUPDATECP);
    TextOutA(dc, x, y, text.data(), int(text.size()));
  }
  // Text cut with "..." to a width.
  std::string Fit(int slot, std::string text, int width) {
    // The text loses one byte at a time and is measured again with the dots, which suits
    // single-byte code pages such as 1251. When not even one character fits beside the dots the
    // result is empty, and Text() then draws nothing.
    if (Measure(slot, text).cx <= width) return text;
    while (!text.empty() && Measure(slot, text + "...").cx > width) text.pop_back();
    return text.empty() ? std::string() : text + "...";
  }
};

// Owns its pen. Declare it before the TSelected that puts it into the device context: locals are
// destroyed in reverse order, so the pen is deselected first and can then be deleted. Wide solid
// pens are geometric, which gives thick chart lines round ends and joins.
struct TGdiPen {
  HPEN pen;
  TGdiPen(int width, COLORREF colour, int style = PS_SOLID) {
    if (width > 1 && style == PS_SOLID) {
      LOGBRUSH lb{BS_SOLID, colour, 0};
      pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, DWORD(width), &lb, 0, nullptr);
    } else {
      pen = CreatePen(style, width, colour);
    }
  }
  ~TGdiPen() { DeleteObject(pen); }
};

// Selects an object for the length of a scope and puts the previous one back. Two in one scope
// unwind in reverse order, so the context ends up as it was.
struct TSelected {
  HDC dc;
  HGDIOBJ old;
  TSelected(HDC d, HGDIOBJ obj) : dc(d), old(SelectObject(d, obj)) {}
  ~TSelected() { SelectObject(dc, old); }
};

// The stock DC brush takes its colour from the device context, so no brush has to be created or
// deleted per box. FillRect leaves out the right and bottom edges, which lets boxes sharing an
// edge meet without overlapping.
void FillBox(HDC dc, const RECT& r, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Polygon() joins the last point to the first by itself, so callers pass open outlines. The edge
// is drawn with the stock pen, one pixel wide whatever the scale.
void FillPolygon(HDC dc, const POINT* pts, int n, COLORREF fill, COLORREF edge) {
  SetDCBrushColor(dc, fill);
  SetDCPenColor(dc, edge);
  TSelected b(dc, GetStockObject(DC_BRUSH)), p(dc, GetStockObject(DC_PEN));
  Polygon(dc, pts, n);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Places taken by texts: a text that would overlap one already drawn is left out.
struct TLabelSpace {
  std::vector<RECT> taken;
  // First come, first served: the order of the calls decides which text survives. Rectangles that
  // merely touch do not count as overlapping, and a refused one is not recorded, so it blocks
  // nothing later.
  bool Take(const RECT& r) {
    RECT both;
    for (const RECT& t : taken)
      if (IntersectRect(&both, &t, &r)) return false;
    taken.push_back(r);
    return true;
  }
};

// Dark text on light colours, white on dark ones.
COLORREF TextOn(COLORREF fill) {
  // Brightness weighted by channel, on a scale of 0 to 255000. RGB(78, 121, 167) gives 113387 and
  // gets white text; RGB(237, 201, 72) gives 197058 and gets dark text.
  const int lum = GetRValue(fill) * 299 + GetGValue(fill) * 587 + GetBValue(fill) * 114;
  return lum > 150000 ? RGB(33, 33, 33) : RGB(255, 255, 255);
}

//--- What the chart shows: its colours and names.

struct TLook {
  const TChart& c;
  COLORREF Slot(int slot, COLORREF fallback) const {
    if (!c.colourSet[size_t(slot)]) return fallback;
    // A black grid colour counts as not set and gives the pale default. That default is mixed from
    // the background, so it stays faint on a dark chart too: on white it is RGB(223, 223, 223).
    if (slot == kCfxColourGrid && c.colours[size_t(slot)] == 0) return fallback;
    return c.colours[size_t(slot)];
  }
  COLORREF Text() const { return Slot(kCfxColourTitle, RGB(33, 33, 33)); }
  COLORREF Labels() const { return Slot(kCfxColourLabels, RGB(80, 80, 80)); }
  COLORREF LegendText() const { return Slot(kCfxColourLegend, RGB(50, 50, 50)); }
  COLORREF Axes() const { return Slot(kCfxColourAxes, RGB(140, 140, 140)); }
  COLORREF DataText() const { return Slot(kCfxColourData, RGB(50, 50, 50)); }
  COLORREF SideTitles() const { return Slot(kCfxColourSideTitles, RGB(80, 80, 80)); }
  COLORREF BottomTitle() const { return Slot(kCfxColourBottomTitle, RGB(50, 50, 50)); }
  COLORREF Grid() const { return Slot(kCfxColourGrid, Mix(c.back, RGB(128, 128, 128), 0.25)); }

  bool Round() const { return c.Type() == kCfxPie || c.Type() == kCfxDoughnut; }
  // One series of named points (a diagram) is told apart by colour point by point.
  bool ByPoint() const {
    // A single series of bars is coloured by point only when point legends were given. Without
    // them it keeps one colour and the legend shows the series name.
    return Round() || (c.series == 1 && c.Type() == kCfxBar && !c.pointLegends.empty());
  }
  COLORREF Colour(int i) const { return PaletteColour(c.palette, i); }
  COLORREF SeriesColour(int s, int p) const { return Colour(ByPoint() ? p : s); }

  std::string SeriesName(int s) const {
    if (size_t(s) < c.seriesLegends.size() && !c.seriesLegends[size_t(s)].empty()) return c.seriesLegends[size_t(s)];
    return std::string(kSeriesWord) + " " + std::to_string(s + 1);
  }
  // The first non-empty name wins: the point's legend, then its axis label, then its number
  // counted from 1.
  std::string PointName(int p) const {
    if (size_t(p) < c.pointLegends.size() && !c.pointLegends[size_t(p)].empty()) return c.pointLegends[size_t(p)];
    if (size_t(p) < c.xLabels.size() && !c.xLabels[size_t(p)].empty()) return c.xLabels[size_t(p)];
    return std::to_string(p + 1);
  }
  int LegendCount() const { return ByPoint() ? c.points : c.series; }
  std::string LegendName(int i) const { return ByPoint() ? PointName(i) : SeriesName(i); }
};

//--- Legend under the plot: entries in rows, as many rows as a third of the height allows.

struct TLegendItem {
  std::string text;
  int width;
};

// Breaks the legend into rows from left to right and returns the height they need. At scale 1 with
// width 300 and entries 100 wide, the second ends at 214; a third would end at 328 and so opens a
// new row. BodyRect takes the returned height off the plot.
int LayoutLegend(TCanvas& cv, const TLook& look, int width, int maxHeight, std::vector<std::vector<TLegendItem>>& rows) {
  rows.clear();
  const int h = cv.Height(kCfxFontLegend), box = h * 2 / 3, gap = cv.Px(14), pad = cv.Px(5);
  const int rowH = h + cv.Px(2);
  // One row is granted even when the height allowed is less than a row.
  const int maxRows = std::max(1, maxHeight / rowH);
  int x = 0;
  for (int i = 0; i < look.LegendCount(); ++i) {
    // A single name may take about half the width, so one long name cannot push the others out of
    // its row.
    std::string text = cv.Fit(kCfxFontLegend, look.LegendName(i), std::max(cv.Px(40), width / 2));
    const int w = box + pad + cv.Measure(kCfxFontLegend, text).cx;
    // The x > 0 test lets the first entry of a row in however wide it is; without it an overlong
    // entry would open empty rows.
    if (rows.empty() || (x > 0 && x + gap + w > width)) {
      // Leaves the loop instead of trying later, shorter entries. The rows therefore hold an
      // unbroken run from entry 0, which DrawLegend needs for its running colour index.
      if (int(rows.size()) == maxRows) break;  // what does not fit is left out
      rows.emplace_back();
      x = 0;
    }
    x += (x > 0 ? gap : 0) + w;
    rows.back().push_back({std::move(text), w});
  }
  return int(rows.size()) * rowH;
}

void DrawLegend(TCanvas& cv, const TLook& look, const RECT& area, const std::vector<std::vector<TLegendItem>>& rows) {
  // These measures must match those in LayoutLegend, since the widths stored there were computed
  // with them.
  const int h = cv.Height(kCfxFontLegend), box = h * 2 / 3, gap = cv.Px(14), pad = cv.Px(5);
  const int rowH = h + cv.Px(2);
  int index = 0, y = area.top;
  for (const auto& row : rows) {
    int total = 0;
    for (const TLegendItem& it : row) total += it.width;
    total += gap * int(row.size() - 1);
    // Rows are centred one by one. A row wider than the area starts at the left edge instead of
    // running out on both sides.
    int x = int(area.left) + std::max(0, int(area.right - area.left - total) / 2);
    for (const TLegendItem& it : row) {
      const int by = y + (h - box) / 2;
      FillBox(cv.dc, RECT{x, by, x + box, by + box}, look.Colour(index));
      cv.Text(kCfxFontLegend, look.LegendText(), x + box + pad, y, it.text);
      x += it.width + gap;
      ++index;
    }
    y += rowH;
  }
}

//--- Markers

void DrawMarker(HDC dc, int shape, int x, int y, int size, COLORREF colour) {
  // Size 6 gives r = 3 and a mark 7 pixels across. Rectangle and Ellipse leave out their right and
  // bottom edges, hence the + 1 that keeps the mark centred on its point.
  const int r = std::max(2, size / 2);
  SetDCBrushColor(dc, colour);
  SetDCPenColor(dc, Darker(colour, 0.35));
  TSelected b(dc, GetStockObject(DC_BRUSH)), p(dc, GetStockObject(DC_PEN));
  switch (shape) {
    case kCfxPointSquare: Rectangle(dc, x - r, y - r, x + r + 1, y + r + 1); break;
    case kCfxPointTriangle: {
      const POINT t[] = {{x, y - r - 1}, {x + r + 1, y + r}, {x - r - 1, y + r}};
      Polygon(dc, t, 3);
      break;
    }
    case kCfxPointDiamond: {
      const POINT d[] = {{x, y - r - 1}, {x + r + 1, y}, {x, y + r + 1}, {x - r - 1, y}};
      Polygon(dc, d, 4);
      break;
    }
    case kCfxPointCube: {
      Rectangle(dc, x - r, y - r, x + r + 1, y + r + 1);
      // The stock brush is still selected, so changing its colour is enough for the next polygon.
      // The cube is a front square plus a lighter top face leaning right by r / 2.
      SetDCBrushColor(dc, Lighter(colour, 0.5));
      const POINT top[] = {{x - r, y - r}, {x - r + r / 2, y - r - r / 2}, {x + r + r / 2, y - r - r / 2}, {x + r, y - r}};
      Polygon(dc, top, 4);
      break;
    }
    default: Ellipse(dc, x - r, y - r, x + r + 1, y + r + 1); break;
  }
}

int MarkerShape(const TChart& c, int series) {
  // Mixed marks go through five shapes by series, which relies on the five shape constants being
  // consecutive from kCfxPointSquare. The "none" type gives a circle because this is called only
  // once marks are to be drawn.
  if (c.pointType == kCfxPointMixed) return kCfxPointSquare + series % 5;
  return c.pointType == kCfxPointNone ? kCfxPointCircle : c.pointType;
}

//--- Axis charts: line, spline, marks, bars, areas and XY.

struct TPlot {
  RECT r;       // the front plane
  int depth;    // 3D offset up and to the right, 0 flat
  TScale y;
  bool numericX = false;
  TScale x;
  int Y(double v) const {
    // y.min lies on the bottom edge and y.max on the top. With the plot from 10 to 210 and a scale
    // of 0 to 100, the value 25 lands at 210 - 0.25 * 200 = 160. Values outside the scale are not
    // held back here, so the data drawing clamps them first.
    const double f = (v - y.min) / y.Span();
    return int(std::lround(r.bottom - f * (r.bottom - r.top)));
  }
};

// Stacked charts draw each series on the sum of those before it.
std::vector<double> Cumulated(const TChart& c, bool stacked) {
  std::vector<double> top(c.values);
  if (!stacked) return top;
  for (int p = 0; p < c.points; ++p) {
    double pos = 0, neg = 0;
    for (int s = 0; s < c.series; ++s) {
      double& v = top[size_t(s) * c.points + p];
      v = v >= 0 ? (pos += v) : (neg += v);
    }
  }
  return top;
}

// The base of series s at point p in a stacked chart: the sum of the same sign before it.
double StackBase(const TChart& c, int s, int p) {
  const double v = c.Value(s, p);
  double base = 0;
  for (int k = 0; k < s; ++k) {
    const double w = c.Value(k, p);
    if ((w >= 0) == (v >= 0)) base += w;
  }
  return base;
}

bool Stacked(const TChart& c) { return (c.style & kCfxStacked) && c.series > 1 && c.Type() != kCfxXY; }

// The value range of an axis chart: the data (summed when stacked), the
// caller's bounds, and 0 where the picture stands on it.
void ValueRange(const TChart& c, double& lo, double& hi) {
  // Starting from infinities lets the first value set both ends. If nothing sets them, the check
  // further down turns the range into 0 to 0, which MakeScale opens to 0 to 10.
  lo = std::numeric_limits<double>::infinity(), hi = -lo;
  const bool stacked = Stacked(c);
  const std::vector<double> tops = Cumulated(c, stacked);
  for (int s = 0; s < c.series; ++s)
    for (int p = 0; p < c.points; ++p) {
      const double v = tops[size_t(s) * c.points + p];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      if (stacked) {
        const double b = StackBase(c, s, p);
        lo = std::min(lo, b);
        hi = std::max(hi, b);
      }
    }
  // The caller's bounds count only as a pair in the right order, and they only widen the range.
  // With bounds 0 and 50 and data up to 80 the axis still covers 80.
  if (c.doubleSet[kCfxDMin] && c.doubleSet[kCfxDMax] && c.doubles[kCfxDMax] > c.doubles[kCfxDMin]) {
    lo = std::min(lo, c.doubles[kCfxDMin]);
    hi = std::max(hi, c.doubles[kCfxDMax]);
  }
  if (!std::isfinite(lo)) lo = hi = 0;
  if ((c.style & kCfxFromZero) || c.Type() == kCfxBar || c.Type() == kCfxArea) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  // A little room over the highest and under the lowest value, so that no bar
  // or label meets the frame.
  if (hi > lo) {
    const double span = hi - lo;
    // An end lying on zero is left alone, so that the baseline stays on the edge of the plot. A
    // range of 0 to 100 becomes 0 to 103, which MakeScale with 10 ticks allowed turns into 0 to
    // 120 in steps of 20.
    if (hi != 0) hi += span * 0.03;
    if (lo != 0) lo -= span * 0.03;
  }
}

// A bar, and in 3D its top and right side going back by depth.
void Prism(HDC dc, const RECT& bar, int depth, COLORREF colour) {
  // bar must be normalised, with top above bottom, because the faces are built from its corners.
  // The extra faces reach beyond it by depth, up and to the right; the lighter top and darker side
  // give the relief.
  FillBox(dc, bar, colour);
  if (!depth) return;
  const POINT top[] = {{bar.left, bar.top}, {bar.left + depth, bar.top - depth}, {bar.right + depth, bar.top - depth}, {bar.right, bar.top}};
  const POINT side[] = {{bar.right, bar.top}, {bar.right + depth, bar.top - depth}, {bar.right + depth, bar.bottom - depth}, {bar.right, bar.bottom}};
  FillPolygon(dc, top, 4, Lighter(colour, 0.35), Lighter(colour, 0.35));
  FillPolygon(dc, side, 4, Darker(colour, 0.25), Darker(colour, 0.25));
}

// The top of a line or an area in 3D: a band going back from it.
void Ribbon(HDC dc, const std::vector<POINT>& pts, int depth, COLORREF colour) {
  for (size_t p = 0; p + 1 < pts.size(); ++p) {
    const POINT q[] = {pts[p], {pts[p].x + depth, pts[p].y - depth}, {pts[p + 1].x + depth, pts[p + 1].y - depth}, pts[p + 1]};
    FillPolygon(dc, q, 4, colour, Darker(colour, 0.1));
  }
}

// XY data without a row of positions for each series falls back to evenly spaced points. When this
// holds, XOf() reads xs[s][p] unchecked, so each row needs at least as many entries as there are
// points.
bool HasXPositions(const TChart& c) { return c.Type() == kCfxXY && c.xs.size() == size_t(c.series) && c.series > 0; }

double XOf(const TChart& c, int s, int p) { return HasXPositions(c) ? c.xs[size_t(s)][size_t(p)] : p + 1; }

// For four points across 400 pixels, slots put them at 50, 150, 250 and 350, while edge-to-edge
// placing gives 0, 133, 267 and 400. A single point goes to the middle, as the second formula
// would divide by zero. There must be at least one point.
int PointX(const TPlot& pl, const TChart& c, int s, int p, bool slots) {
  const int w = pl.r.right - pl.r.left;
  if (pl.numericX) return int(std::lround(pl.r.left + (XOf(c, s, p) - pl.x.min) / pl.x.Span() * w));
  if (slots || c.points == 1) return int(std::lround(pl.r.left + (p + 0.5) * w / c.points));
  return int(std::lround(pl.r.left + double(p) * w / (c.points - 1)));
}

// Without labels of their own the points are named by their legends (a
// diagram's elements), else numbered.
std::string XLabel(const TChart& c, int p) {
  // Once there are axis labels, a point without one gets an empty text, not a number, so a caller
  // can label just some of the points.
  if (!c.xLabels.empty()) return size_t(p) < c.xLabels.size() ? c.xLabels[size_t(p)] : std::string();
  if (size_t(p) < c.pointLegends.size() && !c.pointLegends[size_t(p)].empty()) return c.pointLegends[size_t(p)];
  return std::to_string(p + 1);
}

void DrawAxisChart(TCanvas& cv, const TLook& look, RECT area) {
  const TChart& c = look.c;
  const uint32_t type = c.Type();
  const bool stacked = Stacked(c);
  const bool slots = type != kCfxArea;  // points in the middle of their slots; areas reach the edges
  const bool threeD = c.style & kCfx3D;
  const int gap = cv.Px(6);
  const int yLabelH = cv.Height(kCfxFontYLabels), xLabelH = cv.Height(kCfxFontXLabels);

  double lo = 0, hi = 0;
  ValueRange(c, lo, hi);
  const std::vector<double> tops = Cumulated(c, stacked);

  TPlot pl;
  pl.depth = threeD ? cv.Px(c.depth) : 0;
  pl.r = area;
  // Half a label's height is kept free above because value labels are centred on their ticks, and
  // the top one would otherwise stick out. The 3D offset goes up and to the right, so it is taken
  // off those two sides.
  pl.r.top += yLabelH / 2 + pl.depth;
  pl.r.bottom -= xLabelH + gap;
  pl.r.right -= pl.depth + cv.Px(4);
  const int plotH = std::max<int>(1, pl.r.bottom - pl.r.top);
  const double givenStep = c.doubleSet[kCfxDStep] ? c.doubles[kCfxDStep] : 0;
  // One tick per two label heights: a plot 200 pixels high with labels of 13 allows 200 / 26 = 7.
  // The scale has to come before the left band, whose width depends on the texts of its ticks.
  pl.y = MakeScale(lo, hi, givenStep, std::max(1, plotH / (yLabelH * 2)));

  // The value labels decide the band at the left.
  std::vector<std::pair<double, std::string>> ticks;
  int band = 0;
  // Adding the step repeatedly gathers rounding error, and the small tolerance keeps the last tick
  // from being lost. The same error can leave a tiny remainder where zero belongs, hence the
  // replacement by 0 before formatting.
  for (double t = pl.y.min; t <= pl.y.max + pl.y.step * 1e-6; t += pl.y.step) {
    ticks.emplace_back(t, FormatNumber(std::fabs(t) < pl.y.step * 1e-9 ? 0 : t, pl.y.digits));
    band = std::max<int>(band, cv.Measure(kCfxFontYLabels, ticks.back().second).cx);
  }
  pl.r.left += band + gap;

  // XY with positions: a numeric x axis.
  if (HasXPositions(c) && c.points > 0) {
    double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo;
    for (int s = 0; s < c.series; ++s)
      for (int p = 0; p < c.points; ++p) {
        xlo = std::min(xlo, XOf(c, s, p));
        xhi = std::max(xhi, XOf(c, s, p));
      }
    if (c.doubleSet[kCfxDXMin] && c.doubleSet[kCfxDXMax] && c.doubles[kCfxDXMax] > c.doubles[kCfxDXMin]) {
      xlo = std::min(xlo, c.doubles[kCfxDXMin]);
      xhi = std::max(xhi, c.doubles[kCfxDXMax]);
    }
    const int plotW = std::max<int>(1, pl.r.right - pl.r.left);
    // The number of ticks depends on the label width, which is not known before the scale exists.
    // The largest magnitude with a minus sign and two decimals stands in for it.
    const int wide = cv.Measure(kCfxFontXLabels, FormatNumber(-std::max(std::fabs(xlo), std::fabs(xhi)), 2)).cx;
    pl.numericX = true;
    pl.x = MakeScale(xlo, xhi, 0, std::max(1, plotW / (wide + cv.Px(16))));
  }
  // Without room nothing is drawn, not even the axes, and the code below may count on a plot with
  // positive width and height.
  if (pl.r.right <= pl.r.left || pl.r.bottom <= pl.r.top) return;
  HDC dc = cv.dc;
  const RECT& R = pl.r;
  const int d = pl.depth;

  // Walls: the back plane and the floor in 3D.
  if (d) {
    const POINT floor[] = {{R.left, R.bottom}, {R.left + d, R.bottom - d}, {R.right + d, R.bottom - d}, {R.right, R.bottom}};
    const POINT side[] = {{R.left, R.top}, {R.left + d, R.top - d}, {R.left + d, R.bottom - d}, {R.left, R.bottom}};
    FillPolygon(dc, floor, 4, Mix(c.back, RGB(128, 128, 128), 0.12), look.Axes());
    FillPolygon(dc, side, 4, Mix(c.back, RGB(128, 128, 128), 0.08), look.Axes());
  }

  // Grid and value labels.
  {
    TGdiPen grid(1, look.Grid());
    TSelected sp(dc, grid.pen);
    for (const auto& [t, text] : ticks) {
      const int y = pl.Y(t);
      if (c.grid & kCfxGridValues) {
        if (d) Line(dc, R.left, y, R.left + d, y - d);
        // Grid lines lie on the back wall, moved by d up and to the right; a short slanted piece
        // on the side wall joins them to the axis. The value label stands outside the grid test,
        // so it appears with the grid switched off.
        Line(dc, R.left + d, y - d, R.right + d, y - d);
      }
      cv.Text(kCfxFontYLabels, look.Labels(), R.left - gap, y - yLabelH / 2, text, TA_RIGHT);
    }
  }

  // Point labels, thinned so that none touches the next.
  std::vector<int> labelled;
  if (pl.numericX) {
    for (double t = pl.x.min; t <= pl.x.max + pl.x.step * 1e-6; t += pl.x.step) {
      // Same mapping as PointX() uses for numeric positions, so ticks and points line up.
      const int x = int(std::lround(R.left + (t - pl.x.min) / pl.x.Span() * (R.right - R.left)));
      cv.Text(kCfxFontXLabels, look.Labels(), x, R.bottom + gap / 2, FormatNumber(t, pl.x.digits), TA_CENTER);
      labelled.push_back(x);
    }
  } else if (c.points > 0) {
    // Points without a label take no part in the thinning. If only every fifth point has one,
    // minGap is 5 and the room between labels counts as five points wide.
    std::vector<int> given;
    int widest = 0;
    for (int p = 0; p < c.points; ++p) {
      const std::string text = XLabel(c, p);
      if (text.empty()) continue;
      given.push_back(p);
      widest = std::max<int>(widest, cv.Measure(kCfxFontXLabels, text).cx);
    }
    int minGap = c.points;
    for (size_t i = 1; i < given.size(); ++i) minGap = std::min(minGap, given[i] - given[i - 1]);
    const double spacing = double(R.right - R.left) / std::max(1, slots ? c.points : c.points - 1) * minGap;
    // With 20 points in slots across 400 pixels the spacing is 20; labels up to 45 wide plus 10 of
    // air need 55 / 20, rounded up to 3, so every third label is drawn.
    const int every = spacing > 0 ? std::max(1, int(std::ceil((widest + cv.Px(10)) / spacing))) : 1;
    int lastRight = std::numeric_limits<int>::min();
    for (size_t i = 0; i < given.size(); i += size_t(every)) {
      const int p = given[i];
      const std::string text = XLabel(c, p);
      const int w = cv.Measure(kCfxFontXLabels, text).cx;
      const int x = PointX(pl, c, 0, p, slots);
      // Labels at the ends are pushed back inside the area, which can bring them closer to their
      // neighbours than the thinning assumed. The check against lastRight catches that; it starts
      // at the lowest int so that the first label passes.
      int left = std::clamp<int>(x - w / 2, area.left, std::max<int>(area.left, area.right - w));
      if (left < lastRight + cv.Px(6)) continue;
      cv.Text(kCfxFontXLabels, look.Labels(), left, R.bottom + gap / 2, text);
      lastRight = left + w;
      labelled.push_back(x);
    }
  }
  if (c.grid & kCfxGridPoints) {
    TGdiPen grid(1, look.Grid());
    TSelected sp(dc, grid.pen);
    // Vertical grid lines stand only where a label was drawn, so thinning the labels thins the
    // grid with them.
    for (int x : labelled) Line(dc, x + d, R.top - d, x + d, R.bottom - d);
  }

  // Axes, and the zero line when the range crosses it.
  {
    TGdiPen axes(1, look.Axes());
    TSelected sp(dc, axes.pen);
    Line(dc, R.left, R.top, R.left, R.bottom);
    // Zero is clamped into the scale: for a range of 20 to 80 the horizontal axis runs along the
    // bottom, and when the range crosses zero it is the zero line.
    const int base = pl.Y(std::clamp(0.0, pl.y.min, pl.y.max));
    Line(dc, R.left, base, R.right, base);
    if (d) Line(dc, R.right, base, R.right + d, base - d);
  }

  // An empty chart ends here with its walls, grid and axes drawn. Below this line there is at
  // least one series and one point.
  if (c.series == 0 || c.points == 0) return;
  const int zeroY = pl.Y(std::clamp(0.0, pl.y.min, pl.y.max));
  const int dataH = cv.Height(kCfxFontData);
  const int digits = c.decimals;
  const bool dataLabels = c.style & kCfxDataLabels;
  std::vector<POINT> pts(size_t(c.points));
  const double pointSpacing = double(R.right - R.left) / std::max(1, c.points);

  if (type == kCfxBar) {
    const double slot = double(R.right - R.left) / c.points;
    // The bars of a point take 72% of its slot. With a slot of 100 and two series, x0 is 14 from
    // the slot's left, each bar is 36 wide, and they cover 14 to 50 and 50 to 86.
    const double group = slot * 0.72;
    const int across = stacked ? 1 : c.series;
    const double barW = group / across;
    // The relief is limited to 60% of the bar's width, so that narrow bars do not turn into long
    // slanted stripes.
    const int bd = d ? std::max(1, std::min<int>(d, int(barW * 0.6))) : 0;
    for (int p = 0; p < c.points; ++p) {
      const double x0 = R.left + p * slot + (slot - group) / 2;
      for (int s = 0; s < c.series; ++s) {
        const double v = c.Value(s, p);
        const double base = stacked ? StackBase(c, s, p) : 0;
        const int yTop = pl.Y(std::clamp(base + v, pl.y.min, pl.y.max));
        const int yBase = pl.Y(std::clamp(base, pl.y.min, pl.y.max));
        const int l = int(std::lround(x0 + (stacked ? 0 : s) * barW));
        // Both edges are rounded from the same exact grid, so rounding does not add up across the
        // chart. Bars side by side give up one pixel as a gap when wider than 6, and a bar keeps
        // at least one pixel of width however many points there are.
        const int rr = std::max(l + 1, int(std::lround(x0 + ((stacked ? 0 : s) + 1) * barW)) - (across > 1 && barW > 6 ? 1 : 0));
        const RECT bar{l, std::min(yTop, yBase), rr, std::max(yTop, yBase)};
        const COLORREF col = look.SeriesColour(s, p);
        Prism(dc, bar, bd, col);
        if (dataLabels && v != 0) {
          const std::string text = FormatNumber(v, digits);
          const int w = cv.Measure(kCfxFontData, text).cx;
          // The text must first fit its slot. A stacked piece then carries it inside if it is
          // taller than the text; bars side by side need nearly the text's own width, as labels of
          // neighbours would otherwise run together. A lone series needs just the slot.
          if (w <= slot * 0.95) {
            const int cx = (bar.left + bar.right) / 2;
            if (stacked) {
              if (bar.bottom - bar.top > dataH) cv.Text(kCfxFontData, look.DataText(), cx, (bar.top + bar.bottom - dataH) / 2, text, TA_CENTER);
            } else if (barW >= w * 0.9 || c.series == 1) {
              const int y = v >= 0 ? bar.top - bd - dataH - cv.Px(1) : bar.bottom + cv.Px(1);
              cv.Text(kCfxFontData, look.DataText(), cx, y, text, TA_CENTER);
            }
          }
        }
      }
    }
    return;
  }

  // Areas, lines, splines and marks; the last series is drawn on top.
  const int lineW = cv.Px(2);
  const int markSize = cv.Px(type == kCfxMark ? 7 : 6);
  // Marks on a line are left out when the points stand closer than 1.8 mark sizes, about 11 pixels
  // for a mark of 6. A chart made of marks draws them regardless, as they are its whole picture.
  const bool roomForMarks = pointSpacing >= markSize * 1.8 || type == kCfxMark;
  for (int s = 0; s < c.series; ++s) {
    const COLORREF col = look.SeriesColour(s, 0);
    // In 3D the first series lies furthest back and the last one in front: with d = 10 and three
    // series the lanes are 6, 3 and 0. The shift goes right and up, like the back wall.
    const int lane = d ? d * (c.series - 1 - s) / std::max(1, c.series) : 0;
    for (int p = 0; p < c.points; ++p) {
      const double top = stacked ? tops[size_t(s) * c.points + p] : c.Value(s, p);
      pts[size_t(p)] = POINT{PointX(pl, c, s, p, slots) + lane, pl.Y(std::clamp(top, pl.y.min, pl.y.max)) - lane};
    }
    if (type == kCfxArea) {
      std::vector<POINT> poly(pts);
      // The outline runs along the tops from left to right and returns along the base from right
      // to left, so the polygon does not cross itself. The base is zero, or in a stacked chart the
      // top of the series below with the same sign.
      for (int p = c.points - 1; p >= 0; --p) {
        const double base = stacked ? StackBase(c, s, p) : 0;
        const int y = stacked ? pl.Y(std::clamp(base, pl.y.min, pl.y.max)) - lane : zeroY - lane;
        poly.push_back(POINT{pts[size_t(p)].x, y});
      }
      if (c.points == 1) {  // one point: a band across the plot
        // One point would give an outline without width, so its value is spread across the whole
        // plot.
        poly = {{R.left + lane, pts[0].y}, {R.right + lane, pts[0].y}, {R.right + lane, zeroY - lane}, {R.left + lane, zeroY - lane}};
      }
      if (d) Ribbon(dc, pts, std::max(2, d / std::max(1, c.series)), Darker(col, 0.15));
      FillPolygon(dc, poly.data(), int(poly.size()), stacked ? col : Lighter(col, 0.25), Darker(col, 0.2));
    } else if (type != kCfxMark) {
      if (d) Ribbon(dc, pts, std::max(2, d / std::max(1, c.series)), Lighter(col, 0.3));
      TGdiPen pen(lineW, col);
      TSelected sp(dc, pen.pen);
      if (c.points == 1) {
        Line(dc, pts[0].x - cv.Px(4), pts[0].y, pts[0].x + cv.Px(4), pts[0].y);
      } else if (type == kCfxSpline && c.points > 2) {
        // Catmull-Rom through the points, as Bezier pieces.
        std::vector<POINT> bz{pts[0]};
        for (int p = 0; p + 1 < c.points; ++p) {
          const POINT& a = pts[size_t(std::max(p - 1, 0))];
          const POINT& b = pts[size_t(p)];
          const POINT& e = pts[size_t(p + 1)];
          const POINT& f = pts[size_t(std::min(p + 2, c.points - 1))];
          // Each piece from b to e has its control points a sixth of the way along the neighbours'
          // differences, which makes the curve pass through the points smoothly. At the ends the
          // missing neighbour is replaced by the end point itself. n points give 3n - 2 entries,
          // the 3k + 1 that PolyBezier requires.
          bz.push_back(POINT{b.x + (e.x - a.x) / 6, b.y + (e.y - a.y) / 6});
          bz.push_back(POINT{e.x - (f.x - b.x) / 6, e.y - (f.y - b.y) / 6});
          bz.push_back(e);
        }
        PolyBezier(dc, bz.data(), DWORD(bz.size()));
      } else {
        Polyline(dc, pts.data(), c.points);
      }
    }
    if (((c.style & kCfxMarkers) || type == kCfxMark) && roomForMarks)
      for (const POINT& q : pts) DrawMarker(dc, MarkerShape(c, s), q.x, q.y, markSize, col);
  }
  // Values over the points, when they fit between the points.
  if (dataLabels) {
    int widest = 0;
    for (int s = 0; s < c.series; ++s)
      for (int p = 0; p < c.points; ++p) widest = std::max<int>(widest, cv.Measure(kCfxFontData, FormatNumber(c.Value(s, p), digits)).cx);
    // All or nothing: if the widest value does not fit between two points, no values are drawn.
    // They come after all series so that no line covers them. In a stacked chart the text sits at
    // the cumulated height but shows the series' own value.
    if (widest + cv.Px(4) <= pointSpacing)
      for (int s = 0; s < c.series; ++s)
        for (int p = 0; p < c.points; ++p) {
          const double top = stacked ? tops[size_t(s) * c.points + p] : c.Value(s, p);
          const int x = PointX(pl, c, s, p, slots), y = pl.Y(std::clamp(top, pl.y.min, pl.y.max));
          cv.Text(kCfxFontData, look.DataText(), x, y - dataH - cv.Px(3), FormatNumber(c.Value(s, p), digits), TA_CENTER);
        }
  }
}

// Bars lying along the value axis: points from the top down, values to the right.
void DrawHorizontalBars(TCanvas& cv, const TLook& look, RECT area) {
  const TChart& c = look.c;
  HDC dc = cv.dc;
  const bool stacked = Stacked(c);
  const int gap = cv.Px(6), d = (c.style & kCfx3D) ? cv.Px(c.depth) : 0;
  const int labelH = cv.Height(kCfxFontXLabels), valueH = cv.Height(kCfxFontYLabels);
  double lo = 0, hi = 0;
  ValueRange(c, lo, hi);
  int band = 0;
  for (int p = 0; p < c.points; ++p) band = std::max<int>(band, cv.Measure(kCfxFontXLabels, XLabel(c, p)).cx);
  // Point names may take a third of the width at the most; longer ones are cut to the band when
  // they are drawn.
  band = std::min<int>(band, (area.right - area.left) / 3);
  RECT R{area.left + band + gap, area.top + d, area.right - d - cv.Px(4), area.bottom - valueH - gap};
  if (R.right <= R.left || R.bottom <= R.top) return;
  const double givenStep = c.doubleSet[kCfxDStep] ? c.doubles[kCfxDStep] : 0;
  // The scale is made twice. The first, guessing 80 pixels per tick, yields end labels whose width
  // can be measured; the second uses that width to decide how many ticks fit.
  TScale sc = MakeScale(lo, hi, givenStep, std::max<int>(1, (R.right - R.left) / cv.Px(80)));
  const int wide = std::max(cv.Measure(kCfxFontYLabels, FormatNumber(sc.min, sc.digits)).cx,
                            cv.Measure(kCfxFontYLabels, FormatNumber(sc.max, sc.digits)).cx);
  sc = MakeScale(lo, hi, givenStep, std::max<int>(1, (R.right - R.left) / (wide + cv.Px(16))));
  R.right -= wide / 2;  // the last value label stays inside
  // Captures R and sc by reference, so it must be called only after both have their final values.
  // Values beyond the scale are held at its ends.
  auto X = [&](double v) {
    return int(std::lround(R.left + (std::clamp(v, sc.min, sc.max) - sc.min) / sc.Span() * (R.right - R.left)));
  };
  if (d) {
    const POINT floor[] = {{R.left, R.top}, {R.left + d, R.top - d}, {R.left + d, R.bottom - d}, {R.left, R.bottom}};
    FillPolygon(dc, floor, 4, Mix(c.back, RGB(128, 128, 128), 0.1), look.Axes());
  }
  {
    TGdiPen grid(1, look.Grid());
    TSelected sp(dc, grid.pen);
    for (double t = sc.min; t <= sc.max + sc.step * 1e-6; t += sc.step) {
      const int x = X(t);
      if (c.grid & kCfxGridValues) Line(dc, x + d, R.top - d, x + d, R.bottom - d);
      cv.Text(kCfxFontYLabels, look.Labels(), x, R.bottom + gap / 2,
              FormatNumber(std::fabs(t) < sc.step * 1e-9 ? 0 : t, sc.digits), TA_CENTER);
    }
  }
  if (c.points == 0 || c.series == 0) return;
  const double slot = double(R.bottom - R.top) / c.points;
  // Names need 1.1 of their height: with slots of 5 pixels and text of 13, 14.3 / 5 rounds up to 3
  // and every third point is named. The horizontal grid lines follow the same step.
  const int every = std::max(1, int(std::ceil(labelH * 1.1 / slot)));
  for (int p = 0; p < c.points; p += every) {
    const int y = int(std::lround(R.top + (p + 0.5) * slot));
    cv.Text(kCfxFontXLabels, look.Labels(), R.left - gap, y - labelH / 2, cv.Fit(kCfxFontXLabels, XLabel(c, p), band), TA_RIGHT);
    if (c.grid & kCfxGridPoints) {
      TGdiPen grid(1, look.Grid());
      TSelected sp(dc, grid.pen);
      Line(dc, R.left + d, y - d, R.right + d, y - d);
    }
  }
  const int across = stacked ? 1 : c.series;
  const double group = slot * 0.72, barH = group / across;
  const int bd = d ? std::max(1, std::min<int>(d, int(barH * 0.6))) : 0;
  const int dataH = cv.Height(kCfxFontData);
  for (int p = 0; p < c.points; ++p) {
    const double y0 = R.top + p * slot + (slot - group) / 2;
    for (int s = 0; s < c.series; ++s) {
      const double v = c.Value(s, p), base = stacked ? StackBase(c, s, p) : 0;
      const int k = stacked ? 0 : s;
      const int t = int(std::lround(y0 + k * barH)), b = std::max(t + 1, int(std::lround(y0 + (k + 1) * barH)));
      // X(base + v) lies left of X(base) for a negative value, so the ends are sorted; Prism() and
      // the label position depend on it.
      const RECT bar{std::min(X(base), X(base + v)), t, std::max(X(base), X(base + v)), b};
      const COLORREF col = look.SeriesColour(s, p);
      Prism(dc, bar, bd, col);
      if ((c.style & kCfxDataLabels) && v != 0 && b - t >= dataH * 0.8 && !stacked) {
        const std::string text = FormatNumber(v, c.decimals);
        const int ty = (t + b - dataH) / 2;
        if (v >= 0) cv.Text(kCfxFontData, look.DataText(), bar.right + bd + cv.Px(3), ty, text);
        else cv.Text(kCfxFontData, look.DataText(), bar.left - cv.Px(3), ty, text, TA_RIGHT);
      }
    }
  }
  // Drawn after the bars so that the zero line stays visible across them.
  TGdiPen axes(1, look.Axes());
  TSelected sp(dc, axes.pen);
  Line(dc, R.left, R.bottom, R.right, R.bottom);
  const int zero = X(0);
  Line(dc, zero, R.top, zero, R.bottom);
}

//--- Pies and doughnuts

// The arc of an ellipse from angle a0 to a1 (radians, counter-clockwise from
// 3 o'clock), as points.
void Arc(std::vector<POINT>& out, double cx, double cy, double rx, double ry, double a0, double a1) {
  // Points are at most two degrees apart, and there are at least two, so the division by n - 1
  // holds. They are appended, which lets callers chain arcs into one outline. With a1 below a0 the
  // arc runs clockwise, and sine is subtracted because y grows downwards.
  const int n = std::max(2, int(std::ceil(std::fabs(a1 - a0) / (kPi / 90))) + 1);
  for (int i = 0; i < n; ++i) {
    const double a = a0 + (a1 - a0) * i / (n - 1);
    out.push_back(POINT{int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy - ry * std::sin(a)))});
  }
}

void DrawRound(TCanvas& cv, const TLook& look, RECT area) {
  const TChart& c = look.c;
  HDC dc = cv.dc;
  const bool doughnut = c.Type() == kCfxDoughnut;
  const bool threeD = c.style & kCfx3D;
  const bool labels = c.style & kCfxDataLabels;
  const int dataH = cv.Height(kCfxFontData);
  // One pie per series side by side; a doughnut has a ring per series.
  const int pies = doughnut ? 1 : std::max(1, c.series);
  const int rings = doughnut ? std::max(1, c.series) : 1;
  const int cellW = (area.right - area.left) / pies;
  const int titleH = pies > 1 ? cv.Height(kCfxFontLegend) + cv.Px(4) : 0;
  const int labelRoom = labels ? dataH + cv.Px(6) : 0;
  TLabelSpace space;
  for (int k = 0; k < pies; ++k) {
    RECT cell{area.left + k * cellW, area.top, area.left + (k + 1) * cellW, area.bottom};
    if (titleH) {
      cv.Text(kCfxFontLegend, look.LegendText(), (cell.left + cell.right) / 2, cell.top,
              cv.Fit(kCfxFontLegend, look.SeriesName(k), cellW - cv.Px(4)), TA_CENTER);
      cell.top += titleH;
    }
    // The wall of a 3D pie is at least 4 screen pixels or the chart's depth, and at least a
    // sixteenth of the cell's height, so that a large pie does not look paper-thin.
    const int thick = threeD ? std::max<int>(cv.Px(std::max<int>(4, c.depth)), (cell.bottom - cell.top) / 16) : 0;
    // A 3D pie is squeezed to 0.6 of its height, so it needs 1.2 rx plus the wall. In a cell of
    // 300 by 200 with a wall of 12 and no labels, 188 / 1.2 = 156 exceeds half the width, so rx is
    // 150, ry is 90, and 192 pixels are used.
    const double rx = std::max(4.0, std::min((cell.right - cell.left) / 2.0 - labelRoom * 2.5, (cell.bottom - cell.top - thick) / (threeD ? 1.2 : 2.0) - labelRoom));
    const double ry = threeD ? rx * 0.6 : rx;
    const double cx = (cell.left + cell.right) / 2.0, cy = cell.top + (cell.bottom - cell.top - thick) / 2.0;
    for (int ring = 0; ring < rings; ++ring) {
      const int s = doughnut ? ring : k;
      // The rings share the outer 55% of the radius and leave a hole of 45%. Two rings run from 1
      // to 0.725 and from 0.725 to 0.45, the first series outermost.
      const double outer = doughnut ? 1.0 - ring * (0.55 / rings) : 1.0;
      const double inner = doughnut ? outer - 0.55 / rings : 0.0;
      double total = 0;
      // Negative values count as zero, here and in the slices, so the shares still add up to the
      // full circle. With no series the total stays 0, and the branch below moves on before the
      // values are read.
      for (int p = 0; p < c.points; ++p) total += std::max(0.0, s < c.series ? c.Value(s, p) : 0.0);
      if (total <= 0) {  // nothing to share: the outline alone
        TGdiPen pen(1, look.Axes());
        TSelected sp(dc, pen.pen), sb(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, int(cx - rx * outer), int(cy - ry * outer), int(cx + rx * outer), int(cy + ry * outer));
        continue;
      }
      // Slices clockwise from 12 o'clock: the side wall first in 3D, then the tops.
      for (int pass = threeD ? 0 : 1; pass < 2; ++pass) {
        double a = kPi / 2;
        for (int p = 0; p < c.points; ++p) {
          const double v = std::max(0.0, c.Value(s, p));
          if (v <= 0) continue;
          const double a1 = a - v / total * 2 * kPi;
          const COLORREF col = look.Colour(p);
          std::vector<POINT> poly;
          if (pass == 0) {
            // The wall is the part of the slice's outer arc on the near half (angles below the centre).
            const double lo = std::max(a1, -kPi), hi = std::min(a, 0.0);
            const double lo2 = std::max(a1, kPi), hi2 = std::min(a, 2 * kPi);
            for (auto [from, to] : {std::pair{hi, lo}, std::pair{hi2 - 2 * kPi, lo2 - 2 * kPi}}) {
              if (to >= from) continue;
              poly.clear();
              Arc(poly, cx, cy, rx * outer, ry * outer, from, to);
              std::vector<POINT> low;
              // The lower edge is the same arc moved down by the wall's thickness and run
              // backwards, which closes the outline without crossing.
              Arc(low, cx, cy + thick, rx * outer, ry * outer, to, from);
              poly.insert(poly.end(), low.begin(), low.end());
              FillPolygon(dc, poly.data(), int(poly.size()), Darker(col, 0.25), Darker(col, 0.35));
            }
          } else {
            Arc(poly, cx, cy, rx * outer, ry * outer, a, a1);
            const bool whole = v >= total;  // one slice: no seam from the centre
            // A ring slice returns along its inner arc in the opposite direction, a pie slice
            // through the centre. A single full slice skips the centre and is edged in its own
            // colour, so no line shows inside it.
            if (inner > 0) Arc(poly, cx, cy, rx * inner, ry * inner, a1, a);
            else if (!whole) poly.push_back(POINT{int(std::lround(cx)), int(std::lround(cy))});
            FillPolygon(dc, poly.data(), int(poly.size()), col, whole ? col : Lighter(col, 0.6));
            if (labels) {
              const double mid = (a + a1) / 2;
              const std::string text = (c.style & kCfxPieValues) ? FormatNumber(v, c.decimals)
                                                                  : FormatNumber(v / total * 100, 1) + "%";
              const int w = cv.Measure(kCfxFontData, text).cx;
              // Inside a slice wide enough for the text, else just outside it.
              const double rIn = inner > 0 ? (outer + inner) / 2 : outer * 0.62;
              // With rx = 100 a 10% slice has an arc of about 39 pixels at 0.62 of the radius,
              // enough for a text 30 wide. A 5% slice has about 19, so its text moves out to 1 +
              // 0.08 + 0.15 = 1.23 of the radius.
              const double arcLen = (a - a1) * rx * rIn;
              double lr = rIn;
              if (arcLen < w * 1.1 || (ry * (outer - inner)) < dataH) lr = outer + 0.08 + (w / 2.0) / rx;
              if (!(doughnut && lr > 1.0 && ring > 0)) {  // outside an inner ring would cover the outer one
                const int tx = int(std::lround(cx + rx * lr * std::cos(mid)));
                int ty = int(std::lround(cy - ry * lr * std::sin(mid))) - dataH / 2;
                if (lr > outer && std::sin(mid) < 0) ty += thick;  // under the wall of a 3D pie
                // The label space is shared by all pies, so texts of neighbouring pies cannot
                // overlap either. Slices come in clockwise order, so of two clashing labels the
                // earlier slice keeps its own.
                if (space.Take(RECT{tx - w / 2 - 1, ty, tx + w / 2 + 1, ty + dataH}))
                  cv.Text(kCfxFontData, lr > outer ? look.DataText() : TextOn(col), tx, ty, text, TA_CENTER);
              }
            }
          }
          a = a1;
        }
      }
    }
  }
}

//--- Net (radar): a spoke per point, a closed line per series.

void DrawNet(TCanvas& cv, const TLook& look, RECT area) {
  const TChart& c = look.c;
  HDC dc = cv.dc;
  // At least three spokes, so that the net has an area even for one or two points. The added
  // spokes carry neither label nor data.
  const int n = std::max(c.points, 3);
  const int labelH = cv.Height(kCfxFontXLabels);
  int widest = 0;
  for (int p = 0; p < c.points; ++p) widest = std::max<int>(widest, cv.Measure(kCfxFontXLabels, XLabel(c, p)).cx);
  const double r = std::max(4.0, std::min((area.right - area.left) / 2.0 - widest - cv.Px(8), (area.bottom - area.top) / 2.0 - labelH - cv.Px(6)));
  const double cx = (area.left + area.right) / 2.0, cy = (area.top + area.bottom) / 2.0;
  double lo = 0, hi = 0;
  // Both ends start at 0, so zero is part of the scale whatever the data. The caller's minimum and
  // maximum and the extra 3% of ValueRange() play no part here.
  for (double v : c.values) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const TScale sc = MakeScale(lo, hi, c.doubleSet[kCfxDStep] ? c.doubles[kCfxDStep] : 0, std::max(1, int(r / (labelH * 1.5))));
  // Point 0 is straight up and the others follow clockwise: with four spokes, point 1 is at angle
  // 0, to the right. The scale's minimum is at the centre, not zero, so with negative data zero is
  // a ring of its own.
  auto at = [&](int p, double v) {
    const double a = kPi / 2 - 2 * kPi * p / n, f = (v - sc.min) / sc.Span();
    return POINT{int(std::lround(cx + r * f * std::cos(a))), int(std::lround(cy - r * f * std::sin(a)))};
  };
  {
    TGdiPen grid(1, look.Grid());
    TSelected sp(dc, grid.pen);
    for (double t = sc.min + sc.step; t <= sc.max + sc.step * 1e-6; t += sc.step) {
      std::vector<POINT> ring;
      // Runs one past the last spoke and wraps to the first, because Polyline does not close its
      // figure.
      for (int p = 0; p <= n; ++p) ring.push_back(at(p % n, t));
      Polyline(dc, ring.data(), int(ring.size()));
      cv.Text(kCfxFontYLabels, look.Labels(), int(cx) + cv.Px(3), at(0, t).y - labelH / 2, FormatNumber(t, sc.digits));
    }
    // Spokes and their labels: as many as have room around the circle.
    const double around = 2 * kPi * r / n;
    const int every = std::max(1, int(std::ceil(labelH * 1.5 / std::max(around, 0.1))));
    TLabelSpace space;
    for (int p = 0; p < n; p += every) {
      const POINT e = at(p, sc.max);
      Line(dc, int(cx), int(cy), e.x, e.y);
      if (p >= c.points) continue;
      const std::string text = XLabel(c, p);
      const int w = cv.Measure(kCfxFontXLabels, text).cx;
      const double a = kPi / 2 - 2 * kPi * p / n;
      const int tx = int(std::lround(cx + (r + cv.Px(6)) * std::cos(a)));
      const int ty0 = int(std::lround(cy - (r + cv.Px(6)) * std::sin(a)));
      // Texts grow away from the circle: above it they end at the anchor, below it they start
      // there, and near the horizontal they are centred. The next line does the same from left to
      // right. What still overlaps an earlier label is dropped.
      const int ty = std::sin(a) > 0.2 ? ty0 - labelH : std::sin(a) < -0.2 ? ty0 : ty0 - labelH / 2;
      const int left = std::cos(a) > 0.2 ? tx : std::cos(a) < -0.2 ? tx - w : tx - w / 2;
      if (space.Take(RECT{left - 2, ty, left + w + 2, ty + labelH}))
        cv.Text(kCfxFontXLabels, look.Labels(), left, ty, text);
    }
  }
  for (int s = 0; s < c.series; ++s) {
    std::vector<POINT> line;
    for (int p = 0; p < c.points; ++p) line.push_back(at(p, std::clamp(c.Value(s, p), sc.min, sc.max)));
    if (line.empty()) continue;
    line.push_back(line.front());
    const COLORREF col = look.Colour(s);
    TGdiPen pen(cv.Px(2), col);
    TSelected sp(dc, pen.pen);
    Polyline(dc, line.data(), int(line.size()));
    if (c.style & kCfxMarkers)
      for (size_t i = 0; i + 1 < line.size(); ++i) DrawMarker(dc, MarkerShape(c, s), line[i].x, line[i].y, cv.Px(6), col);
  }
}

// The layout shared by drawing and by the axis band read back: the rectangle
// left for the chart's body after the margins, titles and legend.
RECT BodyRect(TCanvas& cv, const TLook& look, const RECT& r, std::vector<std::vector<TLegendItem>>* rows) {
  const TChart& c = look.c;
  const int gap = cv.Px(6);
  RECT b{r.left + cv.Px(c.margins[0]) + gap, r.top + cv.Px(c.margins[2]) + gap, r.right - cv.Px(c.margins[1]) - gap,
         r.bottom - cv.Px(c.margins[3]) - gap};
  if (!c.titles[kCfxTitleTop].empty()) b.top += cv.Height(kCfxTitleTop) + gap;
  if (!c.titles[kCfxTitleBottom].empty()) b.bottom -= cv.Height(kCfxTitleBottom) + gap / 2;
  if ((c.style & kCfxLegend) && look.LegendCount() > 0 && rows) {
    // The legend gets at most a third of the height left after the titles, though one row is
    // granted in any case. rows is filled here as a by-product, so that the drawing uses the very
    // layout that was measured.
    const int h = LayoutLegend(cv, look, b.right - b.left, (b.bottom - b.top) / 3, *rows);
    b.bottom -= h + gap;
  }
  if (!c.titles[kCfxTitleLeft].empty() || !c.titles[kCfxTitleRight].empty())
    b.top += std::max(cv.Height(kCfxTitleLeft), cv.Height(kCfxTitleRight)) + gap / 2;
  return b;
}

// Everything inside the background, with the fonts made for this target
// (deleted before the caller's device context is restored).
void DrawParts(const TChart& c, HDC dc, const RECT& r, double scale) {
  TCanvas cv(c, dc, scale);
  TLook look{c};
  std::vector<std::vector<TLegendItem>> rows;
  const RECT body = BodyRect(cv, look, r, &rows);
  const int gap = cv.Px(6);
  const int width = r.right - r.left;

  if (!c.titles[kCfxTitleTop].empty())
    cv.Text(kCfxTitleTop, look.Text(), (r.left + r.right) / 2, r.top + cv.Px(c.margins[2]) + gap,
            cv.Fit(kCfxTitleTop, c.titles[kCfxTitleTop], width - 2 * gap), TA_CENTER);
  if (!c.titles[kCfxTitleBottom].empty())
    cv.Text(kCfxTitleBottom, look.BottomTitle(), (r.left + r.right) / 2,
            r.bottom - cv.Px(c.margins[3]) - gap - cv.Height(kCfxTitleBottom),
            cv.Fit(kCfxTitleBottom, c.titles[kCfxTitleBottom], width - 2 * gap), TA_CENTER);
  if (!rows.empty()) {
    const int h = int(rows.size()) * (cv.Height(kCfxFontLegend) + cv.Px(2));
    // This strip is the one BodyRect() cut off under the body: a gap, then the rows.
    DrawLegend(cv, look, RECT{body.left, body.bottom + gap, body.right, body.bottom + gap + h}, rows);
  }
  const int sideH = std::max(cv.Height(kCfxTitleLeft), cv.Height(kCfxTitleRight));
  // Undoes the shift BodyRect() made for the side titles, which share one line above the plot.
  // Each may take half its width, so the left and right ones do not meet.
  const int sideY = body.top - sideH - gap / 2;
  const int half = (body.right - body.left) / 2;
  cv.Text(kCfxTitleLeft, look.SideTitles(), body.left, sideY, cv.Fit(kCfxTitleLeft, c.titles[kCfxTitleLeft], half));
  cv.Text(kCfxTitleRight, look.SideTitles(), body.right, sideY, cv.Fit(kCfxTitleRight, c.titles[kCfxTitleRight], half),
          TA_RIGHT);

  // A body of 8 pixels or less is left empty; titles and legend have been drawn by then. Types
  // without a routine of their own, upright bars among them, go to DrawAxisChart().
  if (body.right - body.left > 8 && body.bottom - body.top > 8) {
    if (look.Round()) DrawRound(cv, look, body);
    else if (c.Type() == kCfxNet) DrawNet(cv, look, body);
    else if (c.Type() == kCfxBar && (c.style & kCfxHorizontal)) DrawHorizontalBars(cv, look, body);
    else DrawAxisChart(cv, look, body);
  }
}

}  // namespace

void DrawChart(const TChart& c, HDC dc, const RECT& r, double scale) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The guard comes before the first arithmetic on the data and lasts until the return. The device
  // context is saved before clipping and colours are changed, so RestoreDC undoes both.
  TFloatGuard fp;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  SetBkMode(dc, TRANSPARENT);
  FillBox(dc, r, c.back);
  // A scale that is zero, negative or NaN counts as 1, the screen's own.
  DrawParts(c, dc, r, scale > 0 ? scale : 1.0);
  RestoreDC(dc, saved);  // the caller's font, colours and clipping come back
}

// Repeats the layout of DrawAxisChart() without drawing, at screen scale; round and net charts
// have no value axis and give 0. If the label gaps or the tick rule change there, this must
// follow.
int AxisBandWidth(const TChart& c, HDC dc, const RECT& r) {
  if (c.Type() == kCfxPie || c.Type() == kCfxDoughnut || c.Type() == kCfxNet) return 0;
  TFloatGuard fp;
  TCanvas cv(c, dc, 1.0);
  TLook look{c};
  std::vector<std::vector<TLegendItem>> rows;
  const RECT body = BodyRect(cv, look, r, &rows);
  // The widest value label of the chart's range.
  double lo = 0, hi = 0;
  ValueRange(c, lo, hi);
  // Leaves out the small gaps and the 3D offset that the drawing also takes off, so the height is
  // an estimate good enough for choosing the ticks.
  const int plotH = std::max<int>(1, body.bottom - body.top - cv.Height(kCfxFontXLabels));
  const TScale s = MakeScale(lo, hi, c.doubleSet[kCfxDStep] ? c.doubles[kCfxDStep] : 0, std::max(1, plotH / (cv.Height(kCfxFontYLabels) * 2)));
  // Measuring the two ends is enough here, as they hold the largest magnitudes of the scale.
  const int w = std::max(cv.Measure(kCfxFontYLabels, FormatNumber(s.min, s.digits)).cx,
                         cv.Measure(kCfxFontYLabels, FormatNumber(s.max, s.digits)).cx);
  const int depth = (c.style & kCfx3D) ? c.depth : 0;
  // The caller takes the margins off by themselves.
  const int sides = (body.left - r.left - cv.Px(c.margins[0])) + (r.right - body.right - cv.Px(c.margins[1]));
  return sides + w + cv.Px(6) + depth + cv.Px(4);
}

}  // namespace cfx
