#pragma once
// The visual styles library ("UxTheme.dll"), bound at run time: the program
// also runs where it is missing, and there every wrapper answers its neutral
// value, so buttons and dialogs take the classic look. The entries live in one
// table that tests may replace to see the theme calls.
#include <windows.h>
#include <uxtheme.h>
#include <cstdint>
#include "core/AppFonts.h"  // ScreenDpiY

// The entries looked up by name, in one list.
#define TRW_THEME_ENTRIES(V)                                                                       \
  V(IsAppThemed) V(IsThemeActive) V(OpenThemeData) V(CloseThemeData) V(DrawThemeBackground)       \
  V(DrawThemeParentBackground) V(IsThemeBackgroundPartiallyTransparent) V(DrawThemeEdge)           \
  V(GetThemeBackgroundContentRect) V(GetThemeColor) V(EnableThemeDialogTexture)                    \
  V(GetThemeAppProperties) V(SetThemeAppProperties)

struct TThemeApi {
#define TRW_THEME_FIELD(name) decltype(&::name) name;
  TRW_THEME_ENTRIES(TRW_THEME_FIELD)
#undef TRW_THEME_FIELD
};

// The bound table; the library is loaded once, on the first call, and the
// answer is kept for the whole run. Entries are nil when absent.
const TThemeApi& ThemeApi();
// True when the library loaded.
bool ThemeLibraryLoaded();
// Replaces the table the wrappers use (nil: back to the bound one); returns the
// replaced override.
const TThemeApi* SetThemeApi(const TThemeApi* api);

HTHEME OpenThemeDataSafe(HWND window, LPCWSTR className);  // 0 when unavailable
HRESULT CloseThemeDataSafe(HTHEME theme);                  // E_FAIL when unavailable, as the rest
HRESULT DrawThemeBackgroundSafe(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
HRESULT DrawThemeParentBackgroundSafe(HWND window, HDC dc, const RECT* rect);
HRESULT GetThemeBackgroundContentRectSafe(HTHEME theme, HDC dc, int part, int state, const RECT* bounds,
                                          RECT* content);
HRESULT EnableThemeDialogTextureSafe(HWND window, DWORD flags);
bool IsThemeBackgroundPartiallyTransparentSafe(HTHEME theme, int part, int state);  // false when unavailable
DWORD GetThemeAppPropertiesSafe();                                                  // 0 when unavailable
void SetThemeAppPropertiesSafe(DWORD flags);

// Controls are drawn with the visual style only when the application's theme
// properties allow it (STAP_ALLOW_CONTROLS).
bool ThemedControlsAllowed();

// A size designed at 96 dots per inch at `dpi`: unchanged up to 96, above it
// value * dpi / 96 rounded to the nearest, halves to even.
int ScaleDesignSize(int value, int dpi);
// The program's bitmap resource scaled to the screen; 0 when missing.
HBITMAP LoadScaledBitmap(const char* name);
HBITMAP LoadScaledBitmapAt(const char* name, int dpi);
