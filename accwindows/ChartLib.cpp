/*
 * Passes chart calls on to a library loaded on demand, turning the program's property numbers into
 * the library's codes. A setter finds the number in kMap, checks its kind, lets TArg shape the
 * value and goes through Call, which finds the entry by name and guards the floating-point mode.
 * Reading takes the same way back for 16-bit and 32-bit numbers. The window and element adapters
 * reduce the library's result to a bool, true for 1. If the library cannot be loaded, calls answer
 * 0 or nil.
 */
#include "accwindows/ChartLib.h"

#include <cstdio>

#include "core/EnvLib.h"
#include "core/MessageBox.h"
#include "core/UiText.h"

namespace {

constexpr char kLibName[] = "trwcfx32.dll";
HMODULE gLib = nullptr;
// Remembers the failure, so later calls neither search for the library nor show the message again.
bool gLoadFailed = false;

constexpr TChartProp kNone{0, 0, 0};
// The index is the program's property number, so entries must keep their places: property 4, for
// example, becomes code 15 with a short value. ChartPropMap's upper limit of 28 has to follow the
// size.
const TChartProp kMap[29] = {
    {5, kCfxLong, kChartScalar},    {6, kCfxLong, kChartScalar},     {47, kCfxLong, kChartScalar},
    {52, kCfxShort, kChartScalar},  {15, kCfxShort, kChartScalar},   {19, kCfxShort, kChartScalar},
    {17, kCfxShort, kChartScalar},  {100, kCfxShort, kChartFont},    {91, kCfxPointer, kChartArray},
    {11, kCfxShort, kChartScalar},  {12, kCfxShort, kChartScalar},   {62, kCfxShort, kChartScalar},
    {94, kCfxPointer, kChartArray}, kNone,                          {0, 0, kChartOpen},
    {49, kCfxBool, kChartScalar},   {50, kCfxDouble, kChartScalar},  {0, 0, kChartClose},
    {93, kCfxPointer, kChartArray}, {92, kCfxPointer, kChartArray},  {16, kCfxShort, kChartScalar},
    {13, kCfxShort, kChartScalar},  {14, kCfxShort, kChartScalar},   {20, kCfxShort, kChartScalar},
    {18, kCfxShort, kChartScalar},  {83, kCfxDouble, kChartArray},   {1, kCfxShort, kChartScalar},
    {99, kCfxLong, kChartArray},    {35, kCfxLong, kChartScalar},
};

// The library runs with every floating-point exception masked.
template <class F, class... A>
auto Call(const char* name, A... args) -> decltype(((F) nullptr)(args...)) {
  auto entry = reinterpret_cast<F>(ChartLibProc(name));
  if (!entry) return {};
  // The two mode calls must enclose the library call, and the result is held until the program's
  // own mode is back.
  FPModeOutside();
  auto result = entry(args...);
  FPModeRestore();
  return result;
}

// The argument form of a value type: the address of a widened copy, or the pointer itself.
struct TArg {
  // Of returns the address of one of these fields, so the TArg object must live until the library
  // call has ended.
  int16_t s;
  int32_t l;
  double d;
  void* Of(int type, intptr_t value) {
    switch (type) {
      case kCfxShort: s = int16_t(value); return &s;
      case kCfxLong: l = int32_t(value); return &l;
      case kCfxBool: l = value ? 1 : 0; return &l;
      // A double comes in as the bit pattern of a 32-bit float, because the property value has
      // only 32 bits. For example 0x3FC00000 is read as the float 1.5 and widened to the double
      // 1.5; converting the integer itself would give about a billion.
      case kCfxDouble: {
        float f;
        int32_t bits = int32_t(value);
        memcpy(&f, &bits, 4);
        d = f;
        return &d;
      }
      default: return reinterpret_cast<void*>(value);
    }
  }
};

}  // namespace

bool LoadChartLibrary() {
  if (gLib) return true;
  if (gLoadFailed) return false;
  gLib = LoadLibraryA(kLibName);
  if (!gLib) {
    gLoadFailed = true;
    char text[300];
    std::snprintf(text, sizeof text, trw::UiText(12145).c_str(), kLibName);
    ShowErrorBox(nullptr, text);
  }
  return gLib != nullptr;
}

FARPROC ChartLibProc(const char* name) { return LoadChartLibrary() ? GetProcAddress(gLib, name) : nullptr; }

// After this the next call loads the library again, as gLib is nil and an earlier success left
// gLoadFailed false.
void UnloadChartLibrary() {
  if (gLib) FreeLibrary(gLib);
  gLib = nullptr;
}

using FCreate = HWND(WINAPI*)(HWND);
using FOne = int(WINAPI*)(HWND);
using FSet = int(WINAPI*)(HWND, int, int, void*);
using FGet = int(WINAPI*)(HWND, int, int, int32_t*);
using FSetArray = int(WINAPI*)(HWND, int, int, int, void*);
using FOpen = int(WINAPI*)(HWND, int, int, int);
using FClose = int(WINAPI*)(HWND, int);
using FFont = int(WINAPI*)(HWND, int, HFONT);
using FPaint = int(WINAPI*)(HWND, HDC, int, int, int, int, int, int);

HWND ChartLibCreate(HWND parent) { return Call<FCreate>("cfxCreate", parent); }
int ChartLibDestroy(HWND chart) { return Call<FOne>("cfxDestroy", chart); }
int ChartLibSetProp(HWND c, int code, int type, void* v) { return Call<FSet>("cfxSetProp", c, code, type, v); }
int ChartLibGetProp(HWND c, int code, int type, int32_t* r) { return Call<FGet>("cfxGetProp", c, code, type, r); }
int ChartLibSetArrayProp(HWND c, int code, int index, int type, void* v) {
  return Call<FSetArray>("cfxSetArrayProp", c, code, index, type, v);
}
int ChartLibOpenData(HWND c, int kind, int n1, int n2) {
  // Each count is cut to an unsigned 16-bit number: 12 stays 12, while 70000 would arrive as 4464.
  return Call<FOpen>("cfxOpenData", c, kind, int(uint16_t(n1)), int(uint16_t(n2)));
}
int ChartLibCloseData(HWND c, int kind) { return Call<FClose>("cfxCloseData", c, kind); }
int ChartLibSetFont(HWND c, int index, HFONT font) { return Call<FFont>("cfxSetFont", c, index, font); }
int ChartLibPaint(HWND c, HDC dc, int l, int t, int w, int h, int a, int b) {
  return Call<FPaint>("cfxPaint", c, dc, l, t, w, h, a, b);
}

const TChartProp* ChartPropMap(int property) {
  // 13 is refused by number because its empty entry has kind 0, which equals kChartScalar; without
  // this test it would be sent as code 0.
  if (property < 0 || property > 28 || property == 13) return nullptr;
  return &kMap[property];
}

int ChartSetProp(HWND chart, int property, int32_t value) {
  const TChartProp* p = ChartPropMap(property);
  if (!p || p->kind != kChartScalar) return 0;
  TArg arg;
  return ChartLibSetProp(chart, p->code, p->type, arg.Of(p->type, value));
}

int ChartGetProp(HWND chart, int property, int32_t* value) {
  const TChartProp* p = ChartPropMap(property);
  // Only the two integer types are read, since the receiving variable has 32 bits and a double
  // would overrun it.
  if (!p || p->kind != kChartScalar || (p->type != kCfxShort && p->type != kCfxLong)) return 0;
  int32_t got = 0;
  int rc = ChartLibGetProp(chart, p->code, p->type, &got);
  // A short may fill just the low half, so its sign is extended: 0x0000FFFF becomes -1. On any
  // result but 1 the caller's value stays untouched.
  if (rc == 1) *value = p->type == kCfxShort ? int32_t(int16_t(got)) : got;
  return rc;
}

int ChartSetArrayProp(HWND chart, int property, int index, intptr_t value) {
  const TChartProp* p = ChartPropMap(property);
  if (!p) return 0;
  switch (p->kind) {
    // One value carries both counts, the first in the low word and the second in the high word:
    // 0x000C0003 opens with 3 and 12.
    case kChartOpen: return ChartLibOpenData(chart, index, int(value & 0xFFFF), int((value >> 16) & 0xFFFF));
    case kChartClose: return ChartLibCloseData(chart, index);
    case kChartFont: return ChartLibSetFont(chart, index, reinterpret_cast<HFONT>(value));
    case kChartArray: {
      TArg arg;
      return ChartLibSetArrayProp(chart, p->code, index, p->type, arg.Of(p->type, value));
    }
    // Scalar properties end here with 0; they go through ChartSetProp.
    default: return 0;
  }
}

int ChartSetDoubleProp(HWND chart, int index, double value) {
  // Goes to the library directly and not through kMap, so the value keeps full double precision
  // instead of passing through a float.
  return ChartLibSetArrayProp(chart, 88, index, kCfxDouble, &value);
}

//--- Adapters: only the window handle reaches the library.

HWND WinChartCreate(HWND window, int, const char*, const RECT&) { return ChartLibCreate(window); }
bool WinChartSetProp(HWND c, int p, int32_t v) { return ChartSetProp(c, p, v) == 1; }
bool WinChartGetProp(HWND c, int p, int32_t* v) { return ChartGetProp(c, p, v) == 1; }
bool WinChartSetArrayProp(HWND c, int p, int i, intptr_t v) { return ChartSetArrayProp(c, p, i, v) == 1; }
bool WinChartSetDouble(HWND c, int i, double v) { return ChartSetDoubleProp(c, i, v) == 1; }
bool WinChartPaint(HWND c, HDC dc, const RECT& r) {
  // The library is given a position and a size less 1: a rectangle from 0 to 100 is passed as 99.
  return ChartLibPaint(c, dc, r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1, 1, 0) == 1;
}

HWND ElemChartCreate(HWND window, int id, const char* text, const RECT& rect) {
  return WinChartCreate(window, id, text, rect);
}
void ElemChartDestroy(HWND chart) { ChartLibDestroy(chart); }
bool ElemChartSetProp(HWND c, int p, int32_t v) { return WinChartSetProp(c, p, v); }
bool ElemChartGetProp(HWND c, int p, int32_t* v) { return WinChartGetProp(c, p, v); }
bool ElemChartSetArrayProp(HWND c, int p, int i, intptr_t v) { return WinChartSetArrayProp(c, p, i, v); }
bool ElemChartSetDouble(HWND c, int i, double v) { return WinChartSetDouble(c, i, v); }
bool ElemChartPaint(HWND c, HDC dc, const RECT& r, bool print) {
  // Differs from WinChartPaint in the last argument alone, which is 1 for print.
  return ChartLibPaint(c, dc, r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1, 1, print ? 1 : 0) == 1;
}
