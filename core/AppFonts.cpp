// The font table, its settings text and dialog, and the unit conversions.
#include "core/AppFonts.h"

#include <commdlg.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/IniFile.h"
#include "core/TItemList.h"
#include "core/UiHooks.h"
#include "core/UiText.h"

// The records stay unscaled. After a record changes, its handle still shows the old font until
// CreateAppFont runs for that slot.
LOGFONTA AppFonts[kAppFontCount];
// Owned here and null until CreateAppFont has run for the slot; InitAppFonts itself makes only
// three of them.
HFONT AppFontHandles[kAppFontCount];

// LoadAppFonts pairs key and slot by index, and a renamed key leaves the font stored under the old
// one unread.
const char* const kAppFontKeys[kAppFontCount] = {"Dialogs", "Status", "Hints", "Tables", "Docs",
                                                 "ChartHdr", "ChartXY", "ChartLeg", "TableTitle",
                                                 "TableColon"};

namespace {
constexpr char kFontsSection[] = "Fonts";

// The size is in tenths of a point: 80 means 8 points and gives a height of -11.
LOGFONTA MakeFont(const char* face, int tenths, int weight, BYTE pitchAndFamily) {
  LOGFONTA f{};
  f.lfHeight = FontHeightFromPoints(tenths);
  f.lfWeight = weight;
  f.lfCharSet = RUSSIAN_CHARSET;  // 204
  f.lfPitchAndFamily = pitchAndFamily;
  // The record was zeroed, so copying one character less than the field holds keeps the
  // terminator.
  std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

// The notice that announces a change of the slot's font; 0 for none.
uint16_t ChangeNotice(int slot) {
  switch (slot) {
    case kFontStatus: return 45004;
    case kFontTables: return 45005;
    case kFontDocs: return 45007;
    case kFontChartHdr: case kFontChartXY: case kFontChartLeg: return 45009;
    default: return 0;
  }
}

// Font types the dialog offers for the slot.
DWORD FontTypeFlags(int slot, bool fixedPitchOnly) {
  // The comparisons rely on the order of AppFontSlot: this one covers dialogs, status and hints,
  // the one with kFontChartLeg the three chart fonts.
  if (slot <= kFontHints) return CF_SCREENFONTS;
  if (slot == kFontDocs) return fixedPitchOnly ? (CF_BOTH | CF_FIXEDPITCHONLY) : CF_BOTH;
  if (slot <= kFontChartLeg) return CF_BOTH;
  return 0;
}
}  // namespace

// Must run before LoadAppFonts, because a slot without a readable stored text keeps what is set
// here.
void SetDefaultAppFonts() {
  std::memset(AppFonts, 0, sizeof AppFonts);
  AppFonts[kFontDialogs] = MakeFont("MS Shell Dlg", 80, 700, 0x22);
  AppFonts[kFontStatus] = MakeFont("MS Shell Dlg", 80, 700, 0x22);
  AppFonts[kFontHints] = MakeFont("MS Shell Dlg", 80, 400, 0x22);
  AppFonts[kFontTables] = MakeFont("Arial", 100, 400, 2);
  AppFonts[kFontDocs] = MakeFont("Courier New", 100, 400, 0x31);
  AppFonts[kFontDocs].lfOutPrecision = OUT_STRING_PRECIS;
  AppFonts[kFontDocs].lfClipPrecision = 0;
  AppFonts[kFontDocs].lfQuality = DRAFT_QUALITY;
  AppFonts[kFontChartHdr] = MakeFont("Arial", 90, 400, 2);
  AppFonts[kFontChartXY] = AppFonts[kFontChartLeg] = AppFonts[kFontChartHdr];
  AppFonts[kFontTableTitle] = AppFonts[kFontTableColon] = AppFonts[kFontTables];
}

// The order matters: defaults first, stored fonts over them, and handles last, made from the final
// records.
void InitAppFonts() {
  DeleteAppFonts();
  SetDefaultAppFonts();
  LoadAppFonts();
  CreateMainFonts();
}

// Replaces the slot's handle and deletes the old one, so callers must take the handle from
// AppFontHandles again afterwards.
void CreateAppFont(int slot) {
  if (slot < 0 || slot >= kAppFontCount) return;
  if (AppFontHandles[slot]) DeleteObject(AppFontHandles[slot]);
  // Scaling works on a copy; scaling the table itself would enlarge the font again at each call
  // and save the enlarged size.
  LOGFONTA f = AppFonts[slot];
  ScaleLogFontToScreen(f);
  AppFontHandles[slot] = CreateFontIndirectA(&f);
}

void CreateMainFonts() {
  for (int slot : {kFontTables, kFontStatus, kFontDialogs}) CreateAppFont(slot);
}

void DeleteAppFonts() {
  for (HFONT& h : AppFontHandles) {
    if (h) DeleteObject(h);
    // Clearing the handle keeps a later CreateAppFont from deleting it a second time.
    h = nullptr;
  }
}

std::string FontToText(const LOGFONTA& f) {
  // Room for the face name, five long values of up to 11 characters, eight bytes of up to 3 digits
  // and the commas.
  char buf[LF_FACESIZE + 160];
  std::snprintf(buf, sizeof buf, "%s,%ld,%ld,%ld,%ld,%ld,%d,%d,%d,%d,%d,%d,%d,%d", f.lfFaceName,
                f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                f.lfQuality, f.lfPitchAndFamily);
  return buf;
}

std::string FontDescription(const LOGFONTA& f) {
  std::string t = std::string(f.lfFaceName) + ", " + std::to_string(FontPointsRounded(f.lfHeight));
  // Only a weight of exactly 700 gets the word for bold.
  if (f.lfWeight == 700) t += ", " + trw::UiText(15018);
  if (f.lfItalic) t += ", " + trw::UiText(15019);
  return t;
}

// Parses into locals and assigns font last, so a failure halfway changes nothing.
// "Arial,-13,0,0,0,400,0,0,0,204,0,0,0,2" reads as height -13, weight 400, character set 204 and
// pitch and family 2.
bool TextToFont(std::string_view text, LOGFONTA& font) {
  size_t comma = text.find(',');
  if (text.empty() || comma == std::string_view::npos) return false;
  long v[13];
  std::string numbers(text.substr(comma + 1));
  const char* p = numbers.c_str();
  for (long& n : v) {
    char* end;
    n = std::strtol(p, &end, 10);
    if (end == p) return false;
    while (*end == ' ') ++end;
    // Each number but the last needs a comma after it. For the last one end is not advanced, so
    // the check after the loop can refuse trailing text.
    if (&n != &v[12] && *end++ != ',') return false;
    p = end;
  }
  if (*p) return false;
  LOGFONTA f{};
  std::string face(text.substr(0, std::min<size_t>(comma, LF_FACESIZE - 1)));
  std::memcpy(f.lfFaceName, face.data(), face.size());
  f.lfHeight = v[0], f.lfWidth = v[1], f.lfEscapement = v[2], f.lfOrientation = v[3], f.lfWeight = v[4];
  BYTE* bytes[] = {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet,
                   &f.lfOutPrecision, &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily};
  for (int i = 0; i < 8; ++i) *bytes[i] = (BYTE)v[5 + i];
  font = f;
  return true;
}

void LoadAppFont(std::string_view key, int slot) {
  if (slot < 0 || slot >= kAppFontCount) return;
  // A missing key reads as empty text, which TextToFont refuses, so the slot keeps its default.
  TextToFont(SysIniReadString(kFontsSection, key, ""), AppFonts[slot]);
}

void SaveAppFont(std::string_view key, int slot) {
  if (slot >= 0 && slot < kAppFontCount) SysIniWriteString(kFontsSection, key, FontToText(AppFonts[slot]));
}

void LoadAppFonts() {
  for (int i = 0; i < kAppFontCount; ++i) LoadAppFont(kAppFontKeys[i], i);
}

void SaveAppFonts() {
  for (int i = 0; i < kAppFontCount; ++i) SaveAppFont(kAppFontKeys[i], i);
}

// The dialog works in screen pixels, so it gets a scaled copy. On cancel or failure the caller's
// font is untouched.
bool ChooseFontDlg(HWND owner, DWORD flags, LOGFONTA& font) {
  LOGFONTA f = font;
  ScaleLogFontToScreen(f);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = &f;
  cf.Flags = flags | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFontA(&cf)) return false;
  font = f;
  // The point size comes back in tenths; computing the height from it returns to 96 dpi without
  // undoing the scaling, which would add rounding.
  font.lfHeight = FontHeightFromPoints(cf.iPointSize);
  return true;
}

bool ChooseAppFont(int slot, bool fixedPitchOnly) {
  if (slot < 0 || slot >= kAppFontCount) return false;
  if (!ChooseFontDlg(trw::UiMainWindow(), FontTypeFlags(slot, fixedPitchOnly), AppFonts[slot])) return false;
  // The new handle is made before the notice goes out, so whoever receives it finds the new font
  // in place.
  CreateAppFont(slot);
  if (uint16_t notice = ChangeNotice(slot)) PostAppNotify(notice);
  SaveAppFonts();
  return true;
}

// Measures the font at the screen's real resolution and converts the results back to 96 dpi,
// heights by the vertical and widths by the horizontal resolution.
void GetFontMetrics96(const LOGFONTA& font, TEXTMETRICA& m) {
  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  LOGFONTA f = font;
  f.lfHeight = MulDiv(f.lfHeight, dpiY, 96);
  HFONT h = CreateFontIndirectA(&f);
  HGDIOBJ old = SelectObject(screen, h);
  GetTextMetricsA(screen, &m);
  // The font must be out of the device context before it is deleted.
  SelectObject(screen, old);
  DeleteObject(h);
  ReleaseDC(nullptr, screen);
  for (LONG* v : {&m.tmHeight, &m.tmAscent, &m.tmDescent, &m.tmInternalLeading, &m.tmExternalLeading})
    *v = MulDiv(*v, 96, dpiY);
  for (LONG* v : {&m.tmAveCharWidth, &m.tmMaxCharWidth}) *v = MulDiv(*v, 96, dpiX);
}

//--- Units
int FontHeightAtDpi(int dpi, int tenths) { return -MulDiv(tenths, dpi, 720); }
// Negative heights mean character height without internal leading to Windows. 10 points is 100
// tenths and gives -13.
int FontHeightFromPoints(int tenths) { return FontHeightAtDpi(96, tenths); }
// The way back is not exact: -13 gives 98 tenths, which FontPointsRounded turns into 10 points
// again.
int FontTenthsFromHeight(int height) { return -(int)std::lround(height * 720.0 / 96.0); }
double FontPointsFromHeight(int height) { return FontTenthsFromHeight(height) / 10.0; }
int FontPointsRounded(int height) { return (int)std::lround(FontPointsFromHeight(height)); }

namespace {
int AskScreenDpi(int index) {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, index);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The system's resolution is fixed for the program's life; asking the screen
// each time costs a device context, and pixel positions ask it for every cell.
int ScreenDpi(int index) {
  static const int dpiX = AskScreenDpi(LOGPIXELSX), dpiY = AskScreenDpi(LOGPIXELSY);
  // Only the two resolutions are cached; another index asks the screen each time.
  return index == LOGPIXELSX ? dpiX : index == LOGPIXELSY ? dpiY : AskScreenDpi(index);
}
}  // namespace

int ScreenDpiY() { return ScreenDpi(LOGPIXELSY); }
bool IsLargeFonts() { return ScreenDpiY() != 96; }

int trw::ScaleToDpi(int value, int dpi) { return (int)std::lround(value * (double)dpi / 96.0); }

void trw::ScaleSizeToDpi(LONG& height, LONG& width, int dpiY, int dpiX) {
  // The vertical resolution alone decides whether anything is scaled. At 120 dpi a height of -13
  // becomes -16.
  if (dpiY == 96) return;
  height = ScaleToDpi(height, dpiY);
  if (width != 0) width = ScaleToDpi(width, dpiX);
}

// Uses the vertical resolution for horizontal distances too.
int ScaleToScreenDpi(int value) { return trw::ScaleToDpi(value, ScreenDpiY()); }

void ScaleSizeToScreen(LONG& height, LONG& width) {
  trw::ScaleSizeToDpi(height, width, ScreenDpiY(), ScreenDpi(LOGPIXELSX));
}

void ScaleLogFontToScreen(LOGFONTA& font) { ScaleSizeToScreen(font.lfHeight, font.lfWidth); }
