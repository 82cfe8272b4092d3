#pragma once
// Page setup of a printout and the page layout base every print layout derives
// from: it maps the program's 96-per-inch drawing units onto the printer's or the
// preview's device context, inside the margins and at the chosen scale.
//
// TPageSetup stored form (16 bytes, little-endian):
//   OFFSET SIZE DESCRIPTION
//      0     2  Size: 16
//      2     2  Left margin, millimetres (signed)
//      4     2  Top margin
//      6     2  Right margin
//      8     2  Bottom margin
//     10     2  Scale, percent (100 by default)
//     12     4  Flags (kPage... bits below)
// The old form is 10 bytes: the four margins and the scale.
#include <windows.h>
#include <cstdint>
#include <string_view>

#include "core/PStr.h"
#include "core/TBaseObj.h"

class TDataStream;

constexpr uint32_t kPageLandscape = 0x1;
constexpr uint32_t kPageShowPages = 0x10000;
constexpr uint32_t kPageShowTitle = 0x20000;
constexpr uint32_t kPageShowTopTitle = 0x40000;
constexpr uint32_t kPageShowBottomTitle = 0x80000;
constexpr uint32_t kPageTitlesOnEach = 0x100000;
constexpr uint32_t kPageShowDate = 0x200000;
constexpr uint32_t kPageShowDay = 0x400000;
constexpr uint32_t kPageShowTime = 0x800000;
// A stored or configured scale outside these is taken at the nearest bound.
constexpr int kMinPageScale = 10;
constexpr int kMaxPageScale = 1000;

struct TPageSetup {
  uint16_t Size;
  int16_t Left, Top, Right, Bottom;
  int16_t Scale;
  uint32_t Flags;
};
static_assert(sizeof(TPageSetup) == 16);

void DefaultPageSetup(TPageSetup& setup, bool withoutTitles);
void LoadPageSetup(std::string_view file, std::string_view section, TPageSetup& setup, bool shortForm,
                   const TPageSetup& defaults);
void SavePageSetup(std::string_view file, std::string_view section, const TPageSetup& setup, bool shortForm);
void LoadPrinterDefaults(TPageSetup& setup);
void SavePrinterDefaults(const TPageSetup& setup);
void WritePageSetup(TDataStream& stream, TPageSetup& setup);
void ReadPageSetup(TDataStream& stream, TPageSetup& setup, bool oldForm);
bool SamePageSetup(const TPageSetup& a, const TPageSetup& b);
void PageSetupText(const TPageSetup& setup, PStr& text);

class TPageLayout : public TBaseObj {
 public:
  void* Owner;
  char* Name = nullptr;  // nil for an empty name
  POINT PrintArea{0, 0};
  HDC DC = nullptr;
  TPageSetup* Setup;  // owned by the caller; nil: whole page at scale 100
  uint8_t Switches[4] = {0, 0, 1, 0};  // for the derived layouts
  int32_t SavedOutState = 0;
  int32_t SavedState = 0;

  TPageLayout(void* owner, const unsigned char* name, TPageSetup* setup);  // Create
  ~TPageLayout() override;  // Destroy
  uint16_t InstanceSize() const override { return sizeof(TPageLayout); }

  virtual void SetDC(HDC dc);
  virtual void BeginMapping(HDC out, SIZE outSize);
  virtual void EndMapping(HDC out);
  virtual void BeginPrint(int firstPage, int lastPage, uint32_t printFlags) {}
  virtual void EndPrint() {}
  virtual bool GetPageRange(int16_t& first, int16_t& last);
  virtual TPageLayout* ResetPages() { return this; }
  virtual int16_t PageCount() { return 1; }
  virtual int32_t LastPage() { return -1; }
  virtual bool Unnamed10(intptr_t, intptr_t) { return false; }
  virtual bool HasPage(int16_t page) { return page == 1; }
  virtual void PrintPage(HDC out, int16_t page, uint32_t printFlags, const RECT& band) {}
  virtual void SetupChanged() {}
  virtual void GetDeviceRes(int& width, int& height);
  virtual void GetDeviceSizeMm(int& width, int& height);
  virtual void GetDeviceDpi(int& x, int& y);

  // The margins in device pixels: the top-left corner and the right and bottom ones.
  void MarginsToDevice(POINT& corner, POINT& farMargins);
};
