#pragma once
// The program's ten named fonts, kept as LOGFONT records measured at 96 dots per
// inch in section "Fonts" of the user settings file and made into GDI fonts scaled
// to the screen; the font dialog; conversions between points, heights and dpi.
#include <windows.h>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kAppFontCount = 10;
enum AppFontSlot {
  kFontDialogs, kFontStatus, kFontHints, kFontTables, kFontDocs,
  kFontChartHdr, kFontChartXY, kFontChartLeg, kFontTableTitle, kFontTableColon
};
extern LOGFONTA AppFonts[kAppFontCount];
extern HFONT AppFontHandles[kAppFontCount];

// Settings keys of the slots, in slot order.
extern const char* const kAppFontKeys[kAppFontCount];

void InitAppFonts();
void SetDefaultAppFonts();
void CreateAppFont(int slot);
void CreateMainFonts();  // slots 3, 1 and 0
void DeleteAppFonts();
void LoadAppFont(std::string_view key, int slot);
void SaveAppFont(std::string_view key, int slot);
void LoadAppFonts();
void SaveAppFonts();
bool ChooseAppFont(int slot, bool fixedPitchOnly);
bool ChooseFontDlg(HWND owner, DWORD flags, LOGFONTA& font);
void GetFontMetrics96(const LOGFONTA& font, TEXTMETRICA& metrics);

// Text form: face name and the thirteen numbers, comma-separated.
std::string FontToText(const LOGFONTA& font);
// False, and the font as it was, for an empty or unparsable text.
bool TextToFont(std::string_view text, LOGFONTA& font);
// Face name, size, and the words for bold and italic when set.
std::string FontDescription(const LOGFONTA& font);

//--- Units
int FontHeightAtDpi(int dpi, int tenths);
int FontHeightFromPoints(int tenths);
int FontTenthsFromHeight(int height);
double FontPointsFromHeight(int height);
int FontPointsRounded(int height);
int ScreenDpiY();
bool IsLargeFonts();
int ScaleToScreenDpi(int value);
void ScaleSizeToScreen(LONG& height, LONG& width);
void ScaleLogFontToScreen(LOGFONTA& font);

namespace trw {
// The same at a given resolution (the screen's in the functions above).
int ScaleToDpi(int value, int dpi);
void ScaleSizeToDpi(LONG& height, LONG& width, int dpiY, int dpiX);
}  // namespace trw
