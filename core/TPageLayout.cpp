// Page setup records, their settings keys and stored form, and the mapping of
// the page layout base.
#include "core/TPageLayout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/IniFile.h"
#include "core/TDataStream.h"
#include "core/UiText.h"

namespace {
// Logical keys of the switches, in their stored order; the short form stops
// after "ShowPages".
constexpr struct {
  const char* key;
  uint32_t bit;
} kSwitchKeys[] = {
    {"Horizontal", kPageLandscape},         {"ShowPages", kPageShowPages},
    {"ShowTitle", kPageShowTitle},          {"ShowTopTitle", kPageShowTopTitle},
    {"ShowBottomTitle", kPageShowBottomTitle}, {"TitlesOnEach", kPageTitlesOnEach},
    {"ShowDate", kPageShowDate},            {"ShowDay", kPageShowDay},
    {"ShowTime", kPageShowTime},
};
constexpr int kShortFormSwitches = 2;
constexpr uint32_t kAllSwitches = 0x00FF0000;

// Loading and reading take Scale as it comes; the limits are applied here, before BeginMapping
// divides by it. No setup counts as 100 percent.
int EffectiveScale(const TPageSetup* setup) {
  return setup ? std::clamp<int>(setup->Scale, kMinPageScale, kMaxPageScale) : 100;
}
}  // namespace

void DefaultPageSetup(TPageSetup& setup, bool withoutTitles) {
  setup = TPageSetup{};
  setup.Size = sizeof(TPageSetup);
  setup.Scale = 100;
  setup.Flags = withoutTitles ? kPageShowPages : kAllSwitches;
}

// The record is cleared before defaults is read, so the two must be different objects. In the
// short form the switches after the first two stay off, whatever defaults holds.
void LoadPageSetup(std::string_view file, std::string_view section, TPageSetup& setup, bool shortForm,
                   const TPageSetup& defaults) {
  setup = TPageSetup{};
  setup.Size = sizeof(TPageSetup);
  setup.Left = (int16_t)IniReadInt(file, section, "FieldL", defaults.Left);
  setup.Right = (int16_t)IniReadInt(file, section, "FieldR", defaults.Right);
  setup.Top = (int16_t)IniReadInt(file, section, "FieldT", defaults.Top);
  setup.Bottom = (int16_t)IniReadInt(file, section, "FieldB", defaults.Bottom);
  setup.Scale = (int16_t)IniReadInt(file, section, "Scale", defaults.Scale);
  const int n = shortForm ? kShortFormSwitches : (int)std::size(kSwitchKeys);
  for (int i = 0; i < n; ++i)
    if (IniReadBool(file, section, kSwitchKeys[i].key, (defaults.Flags & kSwitchKeys[i].bit) != 0))
      setup.Flags |= kSwitchKeys[i].bit;
}

// In the short form the last seven switch keys are not written, so any values already stored under
// them stay. Load with the same shortForm.
void SavePageSetup(std::string_view file, std::string_view section, const TPageSetup& setup, bool shortForm) {
  IniWriteInt(file, section, "FieldL", setup.Left);
  IniWriteInt(file, section, "FieldR", setup.Right);
  IniWriteInt(file, section, "FieldT", setup.Top);
  IniWriteInt(file, section, "FieldB", setup.Bottom);
  IniWriteInt(file, section, "Scale", setup.Scale);
  const int n = shortForm ? kShortFormSwitches : (int)std::size(kSwitchKeys);
  for (int i = 0; i < n; ++i) IniWriteBool(file, section, kSwitchKeys[i].key, (setup.Flags & kSwitchKeys[i].bit) != 0);
}

// Keys missing from the settings fall back to the full DefaultPageSetup, titles included.
void LoadPrinterDefaults(TPageSetup& setup) {
  TPageSetup defaults;
  DefaultPageSetup(defaults, false);
  LoadPageSetup(SysIniPath(), "Printer", setup, false, defaults);
}

void SavePrinterDefaults(const TPageSetup& setup) { SavePageSetup(SysIniPath(), "Printer", setup, false); }

// After the size word come 14 bytes: five 16-bit values, then the 32-bit flags. ReadPageSetup
// relies on this order, which differs from that of the settings keys (Top before Right).
void WritePageSetup(TDataStream& stream, TPageSetup& setup) {
  setup.Size = sizeof(TPageSetup);
  StreamWriteU16(stream, setup.Size);
  for (int16_t v : {setup.Left, setup.Top, setup.Right, setup.Bottom, setup.Scale}) StreamWriteU16(stream, (uint16_t)v);
  StreamWriteU32(stream, setup.Flags);
}

void ReadPageSetup(TDataStream& stream, TPageSetup& setup, bool oldForm) {
  setup = TPageSetup{};
  // Zeroed so that whatever the stream does not supply reads as 0: the old form has neither a size
  // word nor flags, and so leaves Flags at 0.
  unsigned char b[14] = {};
  if (oldForm) {
    stream.Read(b, 10);
  } else {
    uint16_t size = StreamReadU16(stream);
    // The size word comes from the stream; the cap keeps a larger value from overrunning b.
    stream.Read(b, std::min<uint16_t>(size, 14));
  }
  // Low byte first, and the cast restores the sign: bytes F6 FF give 0xFFF6, which is -10.
  auto i16 = [&](int at) { return (int16_t)(b[at] | b[at + 1] << 8); };
  setup.Left = i16(0);
  setup.Top = i16(2);
  setup.Right = i16(4);
  setup.Bottom = i16(6);
  setup.Scale = i16(8);
  setup.Flags = (uint32_t)b[10] | (uint32_t)b[11] << 8 | (uint32_t)b[12] << 16 | (uint32_t)b[13] << 24;
  // After a failed read Scale may be 0 or incomplete; 100 leaves a usable value.
  if (stream.Status != 0) setup.Scale = 100;
  setup.Size = sizeof(TPageSetup);
}

// Size is left out, as it describes the record and not the page settings.
bool SamePageSetup(const TPageSetup& a, const TPageSetup& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom &&
         a.Scale == b.Scale && a.Flags == b.Flags;
}

// Margins appear as left, right, top, bottom, unlike the stored order: scale 100 with left 20,
// right 10, top 15 and bottom 15 gives "100%, (20, 10, 15, 15)".
void PageSetupText(const TPageSetup& setup, PStr& text) {
  std::string s = std::to_string(setup.Scale) + "%, (" + std::to_string(setup.Left) + ", " +
                  std::to_string(setup.Right) + ", " + std::to_string(setup.Top) + ", " +
                  std::to_string(setup.Bottom) + ")";
  if (setup.Flags & kPageLandscape) s += ", " + trw::UiText(13044);
  if (setup.Flags & kPageShowPages) s += ", \xB9 " + trw::UiText(13037);  // "№" in 1251
  text = PStr(s);
}

//--- TPageLayout
TPageLayout::TPageLayout(void* owner, const unsigned char* name, TPageSetup* setup)
    : Owner(owner), Setup(setup) {
  // name carries its length in the first byte; the copy drops that byte and gains a closing zero.
  // The destructor frees this copy only, not Owner or Setup.
  if (name && name[0]) {
    Name = new char[name[0] + 1];
    std::memcpy(Name, name + 1, name[0]);
    Name[name[0]] = 0;
  }
}

TPageLayout::~TPageLayout() { delete[] Name; }

// SavedState belongs to the context it was taken from, so change DC only outside a BeginMapping
// and EndMapping pair.
void TPageLayout::SetDC(HDC dc) { DC = dc; }

bool TPageLayout::GetPageRange(int16_t& first, int16_t& last) {
  first = 1;
  last = -1;
  return true;
}

void TPageLayout::GetDeviceRes(int& width, int& height) {
  width = GetDeviceCaps(DC, HORZRES);
  height = GetDeviceCaps(DC, VERTRES);
}

void TPageLayout::GetDeviceSizeMm(int& width, int& height) {
  width = GetDeviceCaps(DC, HORZSIZE);
  height = GetDeviceCaps(DC, VERTSIZE);
}

void TPageLayout::GetDeviceDpi(int& x, int& y) {
  x = GetDeviceCaps(DC, LOGPIXELSX);
  y = GetDeviceCaps(DC, LOGPIXELSY);
}

// Turns margins in millimetres into device pixels. Without Setup both points are left untouched,
// so the caller must preset them, as BeginMapping does with zeros.
void TPageLayout::MarginsToDevice(POINT& corner, POINT& farMargins) {
  if (!Setup) return;
  int W, H, w, h;
  GetDeviceRes(W, H);
  GetDeviceSizeMm(w, h);
  // Margins beyond the page are cut so the printable area never turns negative.
  corner.x = std::min(W, std::max(0, MulDiv(Setup->Left, W, w)));
  corner.y = std::min(H, std::max(0, MulDiv(Setup->Top, H, h)));
  // The far margin gets at most what the near one left: with 2400 pixels over 200 mm, Left 20
  // gives 240, and Right 190 gives 2280, cut to 2160, for a printable width of 0.
  farMargins.x = std::min(W - (int)corner.x, std::max(0, MulDiv(Setup->Right, W, w)));
  farMargins.y = std::min(H - (int)corner.y, std::max(0, MulDiv(Setup->Bottom, H, h)));
}

void TPageLayout::BeginMapping(HDC out, SIZE outSize) {
  // Saved only once, so repeated calls before EndMapping still return to the state before the
  // first.
  if (!SavedState) SavedState = SaveDC(DC);
  const bool other = out && out != DC;
  if (other && !SavedOutState) SavedOutState = SaveDC(out);
  int W, H, dx, dy;
  GetDeviceRes(W, H);
  GetDeviceDpi(dx, dy);
  // The page size in units of 1/96 inch: 2400 pixels at 300 dpi make 768.
  SIZE extent{MulDiv(W, 96, dx), MulDiv(H, 96, dy)};
  if (Setup) {
    const int scale = EffectiveScale(Setup);
    // A smaller scale spreads more logical units over the same pixels: at 50 percent 768 becomes
    // 1536, so everything comes out half as large.
    extent.cx = MulDiv(extent.cx, 100, scale);
    extent.cy = MulDiv(extent.cy, 100, scale);
  }
  POINT corner{0, 0}, farMargins{0, 0};
  MarginsToDevice(corner, farMargins);
  // The mode must come first, since the extents can be set only in a mode that allows scaling.
  SetMapMode(DC, MM_ANISOTROPIC);
  SetWindowExtEx(DC, extent.cx, extent.cy, nullptr);
  SetViewportExtEx(DC, W, H, nullptr);
  if (other) {
    SetMapMode(out, MM_ANISOTROPIC);
    SetWindowExtEx(out, extent.cx, extent.cy, nullptr);
    // Same logical extent but the output's own pixel size, so the whole page is fitted into
    // outSize.
    SetViewportExtEx(out, outSize.cx, outSize.cy, nullptr);
  }
  // The printable area in logical units of the device context.
  POINT area{W - corner.x - farMargins.x, H - corner.y - farMargins.y};
  // With both origins at 0, DPtoLP converts the area as a plain width and height, with no offset
  // mixed in.
  SetWindowOrgEx(DC, 0, 0, nullptr);
  SetViewportOrgEx(DC, 0, 0, nullptr);
  DPtoLP(DC, &area, 1);
  PrintArea = area;
  if (other) {
    // The margin corner, from the device's pixels to the output's.
    POINT logical = corner;
    // Logical units are common to both contexts. For extent 768, 2400 device pixels and an output
    // 600 wide with origins at 0, corner 240 becomes 77 and then 60.
    DPtoLP(DC, &logical, 1);
    LPtoDP(out, &logical, 1);
    corner = logical;
  }
  // Only the context drawn to gets the margin offset, which puts logical (0, 0) at the margin
  // corner; with a separate output, DC keeps its origin at 0.
  HDC target = other ? out : DC;
  SetWindowOrgEx(target, 0, 0, nullptr);
  SetViewportOrgEx(target, corner.x, corner.y, nullptr);
}

// Pass the same out as to BeginMapping: the saved state is valid for that context alone, and both
// numbers are forgotten here whether restored or not.
void TPageLayout::EndMapping(HDC out) {
  if (out && out != DC && SavedOutState) RestoreDC(out, SavedOutState);
  if (SavedState) RestoreDC(DC, SavedState);
  SavedOutState = 0;
  SavedState = 0;
}
