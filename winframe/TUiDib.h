#pragma once
// A bitmap file (".bmp") read whole into memory and drawn scaled onto any device
// context, screen or printer, with its own palette.
#include <windows.h>
#include <cstdint>
#include <string>

class TUiDib {
 public:
  // Nil when the file cannot be read whole, is no "BM" file or is compressed.
  static TUiDib* Construct(const std::string& fileName);
  ~TUiDib();
  TUiDib(const TUiDib&) = delete;
  TUiDib& operator=(const TUiDib&) = delete;

  int Width() const;
  int Height() const;
  const BITMAPINFO* Info() const;
  const void* Bits() const;
  HPALETTE Palette() const { return palette_; }
  int ColourCount() const;
  // The whole bitmap stretched into the rectangle; a width or height of 0 or
  // less is the bitmap's own. True when it drew.
  bool Draw(HDC dc, int x, int y, int width, int height) const;
  // The same with the bitmap's palette realized as a foreground palette.
  bool DrawWithPalette(HDC dc, int x, int y, int width, int height) const;

 private:
  TUiDib() = default;
  HGLOBAL memory_ = nullptr;
  uint8_t* image_ = nullptr;  // file header, information header, colours, bits
  size_t size_ = 0;
  HPALETTE palette_ = nullptr;
};
