#pragma once
// The chart library "trwcfx32.dll", loaded on first use (a missing library is
// reported once per run), its nine entries, and the program's own chart
// property numbers 0-28 mapped onto the library's codes and value types. The
// chart window and the chart element of blanks speak only in property numbers.
#include <windows.h>

#include <cstdint>

bool LoadChartLibrary();
FARPROC ChartLibProc(const char* name);
void UnloadChartLibrary();

// The entries; 0 (nil) when the library or the entry is missing.
HWND ChartLibCreate(HWND parent);
int ChartLibDestroy(HWND chart);
int ChartLibSetProp(HWND chart, int code, int type, void* value);
int ChartLibGetProp(HWND chart, int code, int type, int32_t* result);
int ChartLibSetArrayProp(HWND chart, int code, int index, int type, void* value);
int ChartLibOpenData(HWND chart, int kind, int count1, int count2);
int ChartLibCloseData(HWND chart, int kind);
int ChartLibSetFont(HWND chart, int index, HFONT font);
int ChartLibPaint(HWND chart, HDC dc, int left, int top, int widthLess1, int heightLess1, int a, int b);

// Value types of the library.
enum : int { kCfxShort = 2, kCfxLong = 3, kCfxDouble = 5, kCfxPointer = 8, kCfxBool = 11 };
enum : uint8_t { kChartScalar, kChartArray, kChartOpen, kChartClose, kChartFont };
struct TChartProp {
  int code, type;
  uint8_t kind;
};
// Nil for 13 and numbers above 28.
const TChartProp* ChartPropMap(int property);

// Results: the library's (1 success); 0 for a property of another kind.
int ChartSetProp(HWND chart, int property, int32_t value);
int ChartGetProp(HWND chart, int property, int32_t* value);
// value: a number, a text pointer or a font handle, as the property takes it.
int ChartSetArrayProp(HWND chart, int property, int index, intptr_t value);
int ChartSetDoubleProp(HWND chart, int index, double value);

// The chart window's adapters and the blank chart element's; the same work.
HWND WinChartCreate(HWND window, int id, const char* text, const RECT& rect);
bool WinChartSetProp(HWND chart, int property, int32_t value);
bool WinChartGetProp(HWND chart, int property, int32_t* value);
bool WinChartSetArrayProp(HWND chart, int property, int index, intptr_t value);
bool WinChartSetDouble(HWND chart, int index, double value);
bool WinChartPaint(HWND chart, HDC dc, const RECT& rect);

HWND ElemChartCreate(HWND window, int id, const char* text, const RECT& rect);
void ElemChartDestroy(HWND chart);
bool ElemChartSetProp(HWND chart, int property, int32_t value);
bool ElemChartGetProp(HWND chart, int property, int32_t* value);
bool ElemChartSetArrayProp(HWND chart, int property, int index, intptr_t value);
bool ElemChartSetDouble(HWND chart, int index, double value);
// print: the chart goes to a printer page.
bool ElemChartPaint(HWND chart, HDC dc, const RECT& rect, bool print);
