#pragma once
// The visual styles library ("UxTheme.dll"), bound at run time: the program
// also runs where it is missing, and there every wrapper answers its neutral
// value, so buttons and dialogs take the classic look. The entries live in one
// table that tests may replace to see the theme calls.
#include <windows.h>
#include <uxtheme.h>
#include <cstdint>
#include "core/AppFonts.h"  // ScreenDpiY

struct TThemeApi {
  BOOL(WINAPI* IsAppThemed)();
  BOOL(WINAPI* IsThemeActive)();
  HTHEME(WINAPI* OpenThemeData)(HWND, LPCWSTR);
  HRESULT(WINAPI* CloseThemeData)(HTHEME);
  HRESULT(WINAPI* DrawThemeBackground)(HTHEME, HDC, int, int, const RECT*, const RECT*);
  HRESULT(WINAPI* DrawThemeParentBackground)(HWND, HDC, const RECT*);
  BOOL(WINAPI* IsThemeBackgroundPartiallyTransparent)(HTHEME, int, int);
  HRESULT(WINAPI* DrawThemeEdge)(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*);
  HRESULT(WINAPI* GetThemeBackgroundContentRect)(HTHEME, HDC, int, int, const RECT*, RECT*);
  HRESULT(WINAPI* GetThemeColor)(HTHEME, int, int, int, COLORREF*);
  HRESULT(WINAPI* EnableThemeDialogTexture)(HWND, DWORD);
  DWORD(WINAPI* GetThemeAppProperties)();
  void(WINAPI* SetThemeAppProperties)(DWORD);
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
