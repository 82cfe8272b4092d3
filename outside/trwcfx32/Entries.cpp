// The nine entries: properties, data blocks, fonts and painting into a device context.
#include <algorithm>
#include <cmath>
#include "outside/trwcfx32/ChartInternal.h"

using namespace cfx;

namespace {

// Set when the process attaches and handed to CreateWindowExA, since the window class is
// registered under this same instance.
HINSTANCE gInstance = nullptr;

// Every scalar property: where it lives and in which width. A property is
// read and written in the type it is declared with; short and bool widen or
// narrow as the caller asks.
int16_t* ShortField(TChart& c, int32_t code) {
  // Null sends the caller on to LongField, so a code belongs in one of the two tables; this one is
  // tried first.
  switch (code) {
    case kCfxSeriesSel: return &c.seriesSel;
    case kCfxMarginLeft: return &c.margins[0];
    case kCfxMarginRight: return &c.margins[1];
    case kCfxMarginTop: return &c.margins[2];
    case kCfxMarginBottom: return &c.margins[3];
    case kCfxDecimals: return &c.decimals;
    case kCfxPointType: return &c.pointType;
    case kCfxPalette: return &c.palette;
    case kCfxOverlay: return &c.overlay;
    case kCfxGrid: return &c.grid;
    case kCfxDepth: return &c.depth;
    case kCfxDataOk: return &c.dataOk;
    case kCfxMenu: return &c.menu;
    default: return nullptr;
  }
}

// Both set and get go through this pointer. The casts let style and back travel as signed 32-bit
// integers with their bits unchanged.
int32_t* LongField(TChart& c, int32_t code) {
  switch (code) {
    case kCfxStyle: return reinterpret_cast<int32_t*>(&c.style);
    case kCfxExtType: return &c.extType;
    case kCfxFlags47: return &c.flags47;
    case kCfxBackColour: return reinterpret_cast<int32_t*>(&c.back);
    default: return nullptr;
  }
}

// The integer a by-address value holds in its type; false for other types.
bool ReadInteger(int16_t type, const void* value, int32_t& out) {
  // A short is sign-extended, so 0xFFFF reads as -1. On false, out keeps what it had.
  if (!value) return false;
  switch (type) {
    case kCfxShort:
    case kCfxBool: out = *static_cast<const int16_t*>(value); return true;
    case kCfxLong: out = *static_cast<const int32_t*>(value); return true;
    default: return false;
  }
}

// Only marks the window dirty; the picture is drawn at the next WM_PAINT, so a run of property
// changes can end in a single repaint.
void Redraw(TChart& c) {
  if (c.window) InvalidateRect(c.window, nullptr, FALSE);
}

std::string* TextSlot(TChart& c, int32_t code, int32_t index) {
  // The upper limit bounds how far one call can grow a list: at most 32768 entries.
  if (index < 0 || index > 0x7FFF) return nullptr;
  std::vector<std::string>* list = nullptr;
  switch (code) {
    case kCfxTitle: return index < 4 ? &c.titles[size_t(index)] : nullptr;
    case kCfxXLabel: list = &c.xLabels; break;
    case kCfxSeriesLegend: list = &c.seriesLegends; break;
    case kCfxPointLegend: list = &c.pointLegends; break;
    default: return nullptr;
  }
  // Skipped slots become empty strings: writing slot 5 of an empty list makes six entries. Growing
  // may move the strings, so a returned pointer must be used before the next call.
  if (list->size() <= size_t(index)) list->resize(size_t(index) + 1);
  return &(*list)[size_t(index)];
}

// Values outside what a chart can draw (NaN, infinities) count as missing.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

int32_t SetValue(TChart& c, double v) {
  // A chart of no series or no points has an empty values array, so this test also keeps the
  // division by series below from dividing by zero.
  if (c.openKind != kCfxDataValues || c.cursor >= c.values.size()) return 0;
  // Values arrive point by point, all series of one point together, but are stored series by
  // series. With 2 series and 3 points, the value at cursor 3 gives s = 1, p = 1 and lands in
  // element 1 * 3 + 1 = 4.
  const size_t s = c.cursor % size_t(c.series), p = c.cursor / size_t(c.series);
  c.values[s * size_t(c.points) + p] = Finite(v);
  ++c.cursor;
  return 1;
}

// Logical units per screen pixel: a printer's resolution gives fonts and lines
// the size they have on the screen, and a mapping of the page onto a smaller
// preview (logical units of the printer) draws the printed picture in small.
double DeviceScale(HDC dc) {
  HDC screen = GetDC(nullptr);
  const int screenDpi = std::max(1, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  // A span of 1000 device pixels keeps fractions that DPtoLP would round away on a single pixel.
  // The absolute value below allows for mappings whose y axis points up.
  POINT probe[2] = {{0, 0}, {0, 1000}};
  DPtoLP(dc, probe, 2);
  const double unitsPerPixel = std::abs(probe[1].y - probe[0].y) / 1000.0;
  // With a 96 dpi screen, a 600 dpi printer at one unit per pixel gives 6.25 * 1 = 6.25. A preview
  // on the screen that maps 6250 units onto 1000 pixels gives 1 * 6.25, the same proportions.
  const double scale = (dpi > 0 ? double(dpi) / screenDpi : 1.0) * (unitsPerPixel > 0 ? unitsPerPixel : 1.0);
  return std::clamp(scale, 0.05, 100.0);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gInstance = instance;
    DisableThreadLibraryCalls(instance);
    // FALSE makes the load of the library fail, so it never stays loaded without its window class.
    return RegisterChartClass(instance) ? TRUE : FALSE;
  }
  // Windows does not remove a DLL's classes when it unloads, and this one would keep pointing at a
  // window procedure that is gone.
  if (reason == DLL_PROCESS_DETACH) UnregisterChartClass(instance);
  return TRUE;
}

CFX_API HWND CFX_CALL cfxCreate(HWND parent) {
  if (!parent || !IsWindow(parent)) return nullptr;
  // The chart takes the parent's client size once, at creation. Its TChart is made inside
  // CreateWindowExA, while ChartProc handles WM_NCCREATE.
  RECT r{};
  GetClientRect(parent, &r);
  return CreateWindowExA(0, "TrwCfxChart", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, r.right, r.bottom, parent,
                         nullptr, gInstance, nullptr);
}

CFX_API int32_t CFX_CALL cfxDestroy(HWND chart) {
  if (!ChartOf(chart)) return 0;
  // The TChart is deleted by ChartProc on WM_NCDESTROY, not here. DestroyWindow fails when called
  // from a thread other than the window's own.
  return DestroyWindow(chart) ? 1 : 0;
}

CFX_API int32_t CFX_CALL cfxSetProp(HWND chart, int32_t code, int16_t type, const void* value) {
  TChart* c = ChartOf(chart);
  if (!c) return 0;
  // Returns without a redraw: the repaint waits for cfxCloseData, so filling a block does not
  // invalidate the window for each value.
  if (code == kCfxValue) {
    if (type != kCfxDouble || !value) return 0;
    return SetValue(*c, *static_cast<const double*>(value));
  }
  int32_t v = 0;
  if (!ReadInteger(type, value, v)) return 0;
  if (int16_t* f = ShortField(*c, code)) {
    *f = int16_t(v);
    // Clamps the full value, not the narrowed one: 70000 would narrow to 4464, but is stored as
    // 10. Other short properties just keep the low 16 bits.
    if (code == kCfxDecimals) *f = int16_t(std::clamp<int32_t>(v, 0, 10));
    if (code == kCfxDepth) *f = int16_t(std::clamp<int32_t>(v, 0, 100));
  } else if (int32_t* l = LongField(*c, code)) {
    *l = v;
  } else {
    return 0;
  }
  Redraw(*c);
  return 1;
}

CFX_API int32_t CFX_CALL cfxGetProp(HWND chart, int32_t code, int16_t type, void* result) {
  TChart* c = ChartOf(chart);
  if (!c || !result) return 0;
  int32_t v = 0;
  // Nothing is stored for this code; the width is worked out on each call from the window's
  // present size and device context.
  if (code == kCfxAxisBand) {
    RECT r{};
    GetClientRect(chart, &r);
    HDC dc = GetDC(chart);
    v = AxisBandWidth(*c, dc, r);
    ReleaseDC(chart, dc);
  } else if (int16_t* f = ShortField(*c, code)) {
    v = *f;
  } else if (int32_t* l = LongField(*c, code)) {
    v = *l;
  } else {
    return 0;
  }
  // The caller's buffer must be as wide as the type it names. Reading a long property as a short
  // drops the high half: 0x201002 comes back as 0x1002.
  switch (type) {
    case kCfxShort:
    case kCfxBool: *static_cast<int16_t*>(result) = int16_t(v); return 1;
    case kCfxLong: *static_cast<int32_t*>(result) = v; return 1;
    default: return 0;
  }
}

CFX_API int32_t CFX_CALL cfxSetArrayProp(HWND chart, int32_t code, int32_t index, int16_t type, const void* value) {
  TChart* c = ChartOf(chart);
  if (!c || index < 0) return 0;
  switch (code) {
    case kCfxTitle:
    case kCfxXLabel:
    case kCfxSeriesLegend:
    case kCfxPointLegend: {
      if (type != kCfxPointer) return 0;
      // Asked for only after the type is checked, because TextSlot may grow the list. A null text
      // empties the slot.
      std::string* slot = TextSlot(*c, code, index);
      if (!slot) return 0;
      *slot = value ? static_cast<const char*>(value) : "";
      break;
    }
    case kCfxDoubles:
      if (type != kCfxDouble || !value || index >= kCfxDSlots) return 0;
      c->doubles[size_t(index)] = Finite(*static_cast<const double*>(value));
      // Tells a slot given as zero from one never given.
      c->doubleSet[size_t(index)] = true;
      break;
    case kCfxXPosition: {
      if (type != kCfxDouble || !value) return 0;
      // The row is picked by kCfxSeriesSel and the bounds come from the last values block, so both
      // have to be set before any position.
      if (c->seriesSel < 0 || c->seriesSel >= c->series || index >= c->points) return 0;
      c->xs.resize(size_t(c->series));
      std::vector<double>& row = c->xs[size_t(c->seriesSel)];
      row.resize(size_t(c->points), 0.0);
      row[size_t(index)] = Finite(*static_cast<const double*>(value));
      break;
    }
    case kCfxColour: {
      int32_t v = 0;
      if (!ReadInteger(type, value, v) || index >= kCfxColourSlots) return 0;
      c->colours[size_t(index)] = COLORREF(v);
      c->colourSet[size_t(index)] = true;
      break;
    }
    default: return 0;
  }
  Redraw(*c);
  return 1;
}

CFX_API int32_t CFX_CALL cfxOpenData(HWND chart, int32_t kind, uint16_t count1, uint16_t count2) {
  TChart* c = ChartOf(chart);
  if (!c) return 0;
  if (kind == kCfxDataValues) {
    // A chart of no series or no points draws its frame and nothing else.
    c->series = count1;
    c->points = count1 ? count2 : 0;
    // Starts at zero, so a block closed early leaves zeros in the elements not reached. The old x
    // positions go too, as they were sized for the old counts.
    c->values.assign(size_t(c->series) * size_t(c->points), 0.0);
    c->xs.clear();
    c->cursor = 0;
  } else if (kind == kCfxDataXPositions) {
    // Positions must match the values block, which therefore has to be opened first.
    if (count1 != c->series || count2 != c->points) return 0;
    c->xs.assign(size_t(c->series), std::vector<double>(size_t(c->points), 0.0));
  } else {
    return 0;
  }
  c->openKind = kind;
  return 1;
}

CFX_API int32_t CFX_CALL cfxCloseData(HWND chart, int32_t kind) {
  TChart* c = ChartOf(chart);
  if (!c || c->openKind != kind) return 0;
  // From here SetValue refuses values until a block is opened again.
  c->openKind = 0;
  Redraw(*c);
  return 1;
}

CFX_API int32_t CFX_CALL cfxSetFont(HWND chart, int32_t index, HFONT font) {
  TChart* c = ChartOf(chart);
  if (!c || index < 0 || index >= kCfxFontSlots) return 0;
  // The handle is kept as given, so the font must outlive its use by the chart.
  c->fonts[size_t(index)] = font;
  Redraw(*c);
  return 1;
}

CFX_API int32_t CFX_CALL cfxPaint(HWND chart, HDC dc, int32_t left, int32_t top, int32_t widthLess1, int32_t heightLess1,
                                  int32_t flags, int32_t reserved) {
  TChart* c = ChartOf(chart);
  if (!c || !dc || widthLess1 < 0 || heightLess1 < 0) return 0;
  // RECT excludes its right and bottom edges, hence the 1: left 10 with widthLess1 99 gives right
  // 110, 100 units wide. The arguments flags and reserved have no effect.
  const RECT r{left, top, left + widthLess1 + 1, top + heightLess1 + 1};
  DrawChart(*c, dc, r, DeviceScale(dc));
  return 1;
}
