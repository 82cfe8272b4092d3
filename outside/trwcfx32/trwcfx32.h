#pragma once
// trwcfx32.dll: the chart library. The program loads it on first use and
// binds its nine entries by name; a chart is a child window of the window it
// is created in, and its handle is that window's handle. Every entry is
// stdcall and answers 1 on success (cfxCreate: the chart, nil on failure).
#include <windows.h>
#include <cstdint>

#ifdef TRWCFX32_BUILD
#define CFX_API extern "C" __declspec(dllexport)
#else
#define CFX_API extern "C"
#endif
#define CFX_CALL __stdcall

// Value types of cfxSetProp, cfxGetProp and cfxSetArrayProp and how the value
// travels: by address for all but kCfxPointer, which is passed as it is.
enum : int16_t {
  kCfxShort = 2,    // int16_t
  kCfxLong = 3,     // int32_t
  kCfxDouble = 5,   // double
  kCfxPointer = 8,  // a zero-terminated 1251 text (array properties)
  kCfxBool = 11,    // int16_t, 0 or 1
};

// Property codes. Scalars go through cfxSetProp/cfxGetProp, array ones
// through cfxSetArrayProp with a slot.
enum : int32_t {
  kCfxSeriesSel = 1,      // short: the series whose x positions follow
  kCfxStyle = 5,          // long: chart type (low byte) and the style bits below
  kCfxExtType = 6,        // long: kept, no effect on the drawing
  kCfxMarginLeft = 11,    // short: extra gaps around the picture, pixels
  kCfxMarginRight = 12,
  kCfxMarginTop = 13,
  kCfxMarginBottom = 14,
  kCfxDecimals = 15,      // short: decimals of data labels, 0 to 10
  kCfxPointType = 16,     // short: marker shape, kCfxPoint...
  kCfxPalette = 17,       // short: series colours, kCfxPalette...
  kCfxOverlay = 18,       // short: kept, no effect on the drawing
  kCfxGrid = 19,          // short: kCfxGrid... bits
  kCfxDepth = 20,         // short: depth of the 3D picture, pixels
  kCfxBackColour = 35,    // long: background colour (COLORREF)
  kCfxColour = 99,        // array long: colours of the picture's parts, kCfxColour... slots
  kCfxFlags47 = 47,       // long: kept, no effect on the drawing
  kCfxDataOk = 49,        // bool: kept
  kCfxValue = 50,         // double: the next value of the open data
  kCfxMenu = 52,          // short: 1 the context menu offers changes
  kCfxAxisBand = 62,      // short: width of the value axis labels (read back)
  kCfxXPosition = 83,     // array double: x position of point slot of kCfxSeriesSel
  kCfxDoubles = 88,       // array double: kCfxD... slots
  kCfxTitle = 91,         // array text: kCfxTitle... slots
  kCfxPointLegend = 92,   // array text: names of points (pies, diagrams)
  kCfxSeriesLegend = 93,  // array text: names of series
  kCfxXLabel = 94,        // array text: labels of points on the x axis
  kCfxFont = 100,         // fonts, only through cfxSetFont: kCfxFont... slots
};

// Chart types: the low byte of kCfxStyle.
constexpr uint32_t kCfxLine = 1;
constexpr uint32_t kCfxBar = 2;
constexpr uint32_t kCfxSpline = 3;
constexpr uint32_t kCfxMark = 4;  // markers without lines
constexpr uint32_t kCfxPie = 5;
constexpr uint32_t kCfxArea = 6;
constexpr uint32_t kCfxXY = 8;
constexpr uint32_t kCfxNet = 11;
constexpr uint32_t kCfxDoughnut = 13;

// Style bits of kCfxStyle.
constexpr uint32_t kCfx3D = 0x100;
constexpr uint32_t kCfxHorizontal = 0x200;  // bars lie along the x axis
constexpr uint32_t kCfxLegend = 0x1000;
constexpr uint32_t kCfxStacked = 0x2000;
constexpr uint32_t kCfxMarkers = 0x4000;
constexpr uint32_t kCfxFromZero = 0x8000;
constexpr uint32_t kCfxDiagram = 0x10000;   // kept for the caller
constexpr uint32_t kCfxCluster = 0x20000;   // kept
constexpr uint32_t kCfxDataLabels = 0x200000;
constexpr uint32_t kCfxPieValues = 0x8000000;  // pie labels show values, else percentages

constexpr int16_t kCfxGridValues = 1, kCfxGridPoints = 2;
constexpr int16_t kCfxPointNone = 0, kCfxPointSquare = 1, kCfxPointCircle = 2, kCfxPointTriangle = 3, kCfxPointDiamond = 4,
                  kCfxPointCube = 5, kCfxPointMixed = 6;
constexpr int16_t kCfxPaletteBright = 0, kCfxPalettePastel = 1, kCfxPaletteGrey = 2;

// Slots of the texts and of the fonts that draw them.
enum : int32_t {
  kCfxTitleLeft = 0,    // above the value axis (the scale word)
  kCfxTitleRight = 1,
  kCfxTitleTop = 2,
  kCfxTitleBottom = 3,
  kCfxFontXLabels = 4,
  kCfxFontYLabels = 5,
  kCfxFontLegend = 6,
  kCfxFontData = 7,
  kCfxFontSlots = 8,
};

// Slots of kCfxColour; an unset slot (or 0 in kCfxColourGrid) takes the library's colour.
enum : int32_t {
  kCfxColourTitle, kCfxColourLabels, kCfxColourLegend, kCfxColourAxes,
  kCfxColourData, kCfxColourSideTitles, kCfxColourBottomTitle, kCfxColourGrid, kCfxColourSlots,
};

// Slots of kCfxDoubles.
enum : int32_t { kCfxDMin = 0, kCfxDMax = 1, kCfxDStep = 2, kCfxDScale = 3, kCfxDXMin = 6, kCfxDXMax = 7, kCfxDSlots = 8 };

// Data kinds of cfxOpenData/cfxCloseData: values (counts: series, points) and
// x positions of an XY chart.
enum : int32_t { kCfxDataValues = 1, kCfxDataXPositions = 6 };

// Commands of the context menu, also taken as WM_COMMAND by the chart window.
enum : uint16_t {
  kCfxCmdType = 0x7100,     // + chart type
  kCfxCmd3D = 0x7201,
  kCfxCmdStacked,
  kCfxCmdLegend,
  kCfxCmdGridValues,
  kCfxCmdGridPoints,
  kCfxCmdDataLabels,
  kCfxCmdMarkers,
  kCfxCmdPalette = 0x7300,  // + palette
};

CFX_API HWND CFX_CALL cfxCreate(HWND parent);
CFX_API int32_t CFX_CALL cfxDestroy(HWND chart);
CFX_API int32_t CFX_CALL cfxSetProp(HWND chart, int32_t code, int16_t type, const void* value);
CFX_API int32_t CFX_CALL cfxGetProp(HWND chart, int32_t code, int16_t type, void* result);
CFX_API int32_t CFX_CALL cfxSetArrayProp(HWND chart, int32_t code, int32_t index, int16_t type, const void* value);
CFX_API int32_t CFX_CALL cfxOpenData(HWND chart, int32_t kind, uint16_t count1, uint16_t count2);
CFX_API int32_t CFX_CALL cfxCloseData(HWND chart, int32_t kind);
CFX_API int32_t CFX_CALL cfxSetFont(HWND chart, int32_t index, HFONT font);
CFX_API int32_t CFX_CALL cfxPaint(HWND chart, HDC dc, int32_t left, int32_t top, int32_t widthLess1, int32_t heightLess1,
                                  int32_t flags, int32_t reserved);

// The entries' types, for callers that bind them by name.
using CfxCreateFn = HWND(CFX_CALL*)(HWND);
using CfxDestroyFn = int32_t(CFX_CALL*)(HWND);
using CfxSetPropFn = int32_t(CFX_CALL*)(HWND, int32_t, int16_t, const void*);
using CfxGetPropFn = int32_t(CFX_CALL*)(HWND, int32_t, int16_t, void*);
using CfxSetArrayPropFn = int32_t(CFX_CALL*)(HWND, int32_t, int32_t, int16_t, const void*);
using CfxOpenDataFn = int32_t(CFX_CALL*)(HWND, int32_t, uint16_t, uint16_t);
using CfxCloseDataFn = int32_t(CFX_CALL*)(HWND, int32_t);
using CfxSetFontFn = int32_t(CFX_CALL*)(HWND, int32_t, HFONT);
using CfxPaintFn = int32_t(CFX_CALL*)(HWND, HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
