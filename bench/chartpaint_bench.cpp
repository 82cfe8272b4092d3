// A graph's chart of 5 series by 365 daily points painted by the chart library
// (trwcfx32.dll, bound by name as the program binds it) into a 1280x1024
// bitmap, beside drawing the same five polylines with plain GDI calls into
// the same bitmap in the same run. Prints figures; fails only when the
// library is missing or a paint is refused.
//
//   chartpaint_bench [paints] [rounds]   (50 3)
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/trwcfx32/trwcfx32.h"

namespace {

constexpr int kSeries = 5, kPoints = 365, kWidth = 1280, kHeight = 1024;

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

template <class F>
F Entry(HMODULE lib, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

double Value(int s, int p) { return 100 + 60 * s + 40 * std::sin(p / (20.0 + 7 * s)) + (p * 13 % 17); }

}  // namespace

int main(int argc, char** argv) {
  const int paints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir = path;
  dir.resize(dir.find_last_of('\\'));
  HMODULE lib = LoadLibraryA((dir + "\\trwcfx32.dll").c_str());
  if (!lib) {
    std::printf("chartpaint_bench: trwcfx32.dll not found in %s\n", dir.c_str());
    return 1;
  }
  auto create = Entry<CfxCreateFn>(lib, "cfxCreate");
  auto setProp = Entry<CfxSetPropFn>(lib, "cfxSetProp");
  auto setArray = Entry<CfxSetArrayPropFn>(lib, "cfxSetArrayProp");
  auto openData = Entry<CfxOpenDataFn>(lib, "cfxOpenData");
  auto closeData = Entry<CfxCloseDataFn>(lib, "cfxCloseData");
  auto paint = Entry<CfxPaintFn>(lib, "cfxPaint");
  auto destroy = Entry<CfxDestroyFn>(lib, "cfxDestroy");

  HWND parent = CreateWindowExA(0, "STATIC", "bench", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  HWND chart = create(parent);
  if (!chart) {
    std::printf("chartpaint_bench: no chart\n");
    return 1;
  }
  // A graph as the chart window sets it up: lines with markers and a legend,
  // the model's range and step, the scale word, daily labels and names.
  int32_t style = int32_t(kCfxLine | kCfxMarkers | kCfxLegend | kCfxFromZero | 0x400);
  setProp(chart, kCfxStyle, kCfxLong, &style);
  int16_t grid = kCfxGridValues | kCfxGridPoints, point = kCfxPointCircle;
  setProp(chart, kCfxGrid, kCfxShort, &grid);
  setProp(chart, kCfxPointType, kCfxShort, &point);
  setArray(chart, kCfxTitle, kCfxTitleTop, kCfxPointer, "Graph");
  setArray(chart, kCfxTitle, kCfxTitleLeft, kCfxPointer, "thousands");
  const double doubles[] = {0, 420, 10, 1};
  for (int i = 0; i < 4; ++i) setArray(chart, kCfxDoubles, i, kCfxDouble, &doubles[i]);
  char text[32];
  for (int p = 0; p < kPoints; ++p) {
    std::snprintf(text, sizeof text, "%02d.%02d.2026", p % 28 + 1, p / 31 + 1);
    setArray(chart, kCfxXLabel, p, kCfxPointer, text);
  }
  for (int s = 0; s < kSeries; ++s) {
    std::snprintf(text, sizeof text, "Element %d", s + 1);
    setArray(chart, kCfxSeriesLegend, s, kCfxPointer, text);
  }
  openData(chart, kCfxDataValues, kSeries, kPoints);
  for (int p = 0; p < kPoints; ++p)
    for (int s = 0; s < kSeries; ++s) {
      const double v = Value(s, p);
      setProp(chart, kCfxValue, kCfxDouble, &v);
    }
  closeData(chart, kCfxDataValues);

  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);

  // The plain side: the background, then each series as one polyline of the same pen.
  std::vector<POINT> pts(kPoints);
  const COLORREF colours[kSeries] = {RGB(78, 121, 167), RGB(242, 142, 43), RGB(225, 87, 89), RGB(89, 161, 79),
                                     RGB(176, 122, 161)};
  auto plain = [&] {
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (int s = 0; s < kSeries; ++s) {
      for (int p = 0; p < kPoints; ++p)
        pts[size_t(p)] = POINT{40 + p * (kWidth - 60) / (kPoints - 1), kHeight - 40 - int(Value(s, p) * 2.2)};
      HPEN pen = CreatePen(PS_SOLID, 2, colours[s]);
      HGDIOBJ was = SelectObject(dc, pen);
      Polyline(dc, pts.data(), kPoints);
      SelectObject(dc, was);
      DeleteObject(pen);
    }
  };

  bool ok = true;
  double bestChart = 1e9, bestPlain = 1e9;
  for (int r = 0; r < rounds; ++r) {
    double t = Now();
    for (int i = 0; i < paints; ++i) ok = paint(chart, dc, 0, 0, kWidth - 1, kHeight - 1, 1, 0) == 1 && ok;
    bestChart = std::min(bestChart, (Now() - t) / paints);
    t = Now();
    for (int i = 0; i < paints; ++i) plain();
    bestPlain = std::min(bestPlain, (Now() - t) / paints);
  }
  std::printf("chart of %d series x %d points into %dx%d, best of %d rounds of %d paints\n", kSeries, kPoints, kWidth,
              kHeight, rounds, paints);
  std::printf("  %-40s %9.3f ms\n", "cfxPaint (whole chart)", bestChart * 1000);
  std::printf("  %-40s %9.3f ms\n", "plain GDI: background + 5 polylines", bestPlain * 1000);
  std::printf("  %-40s %9.2f (goal within 5)\n", "ratio", bestChart / bestPlain);

  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  destroy(chart);
  DestroyWindow(parent);
  if (!ok) std::printf("chartpaint_bench: a paint was refused\n");
  return ok ? 0 : 1;
}
