#pragma once
// A printed page as a picture: one page of an editor's printout rendered in
// memory at a chosen resolution and written as a BMP file, black and white
// (1 bit) or colour (24 bits). The page is drawn in bands of rows, so that a
// page at 600 dots per inch in colour (about 100 MB for A4) never needs its
// whole bitmap in memory.
#include <windows.h>

#include <cstdint>
#include <string>

#include "editors/TTextPrintout.h"

class TDataStream;

class TPageBmpExport : public TTextPrintout {
 public:
  HDC MemoryDC = nullptr;  // only while rendering
  SIZE PagePixels{0, 0};
  int32_t BandBytes = 64 << 20;  // the most one band's bitmap may take

  // Nil when the window is not usable. settings nil: the program's print settings.
  static TPageBmpExport* Construct(TUniEditor* editor, const char* name, TPageSetup* settings = nullptr);

  // With pageCount only the page size is computed and the page count returned.
  // Otherwise the page is rendered and written; true when written.
  bool RenderPage(TDataStream* stream, int16_t page, int16_t* pageCount, bool blackWhite, int resolution);

  void GetDeviceRes(int& width, int& height) override;
  void GetDeviceSizeMm(int& width, int& height) override;
  void GetDeviceDpi(int& x, int& y) override;

  // The page's pixel size at the resolution, rounded so rows fill whole 32-bit words.
  static SIZE PixelSize(int widthMm, int heightMm, int resolution, bool blackWhite);
  // The bits of one pixel in the picture: brightness of 0xC000 or more is white.
  static bool IsWhite(uint8_t red, uint8_t green, uint8_t blue);

 private:
  using TTextPrintout::TTextPrintout;
  void PaperMm(int& width, int& height);
  bool WritePicture(TDataStream& stream, bool blackWhite, int16_t page);
};

// Saves the page as a BMP file, replacing the file only when it was written whole.
// settings nil: the program's print settings.
bool SavePageBmp(TUniEditor* editor, const std::string& file, int16_t page, bool blackWhite, int resolution,
                 TPageSetup* settings = nullptr);
// The pages of the editor's printout with the settings; 0 when it cannot be made.
int16_t PageBmpCount(TUniEditor* editor, TPageSetup* settings);
