// Bitmap files read whole and drawn scaled, with their own palette.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "winframe/TUiDib.h"

namespace {

// A bitmap file of the given depth; 8-bit files get a colour table of `colours`
// entries, each (i, 2i, 3i); every pixel takes colour index or RGB value 1.
std::string WriteBmp(const char* name, int bits, int w, int h, uint32_t compression = BI_RGB, int colours = 0,
                     const char* magic = "BM") {
  const int stride = ((w * bits + 31) / 32) * 4;
  std::vector<uint8_t> table(size_t(colours) * 4);
  for (int i = 0; i < colours; ++i) {
    table[size_t(i) * 4] = uint8_t(3 * i);      // blue
    table[size_t(i) * 4 + 1] = uint8_t(2 * i);  // green
    table[size_t(i) * 4 + 2] = uint8_t(i);      // red
  }
  std::vector<uint8_t> pixels(size_t(stride * h), bits == 24 ? 0x80 : 1);
  BITMAPFILEHEADER f{};
  std::memcpy(&f.bfType, magic, 2);
  f.bfOffBits = DWORD(14 + 40 + table.size());
  f.bfSize = DWORD(f.bfOffBits + pixels.size());
  BITMAPINFOHEADER i{sizeof i, w, h, 1, WORD(bits), compression, DWORD(pixels.size()), 2835, 2835, DWORD(colours), 0};
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string file = std::string(folder) + name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&f), sizeof f);
  out.write(reinterpret_cast<const char*>(&i), sizeof i);
  out.write(reinterpret_cast<const char*>(table.data()), std::streamsize(table.size()));
  out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
  return file;
}

}  // namespace

TEST(Dib, RefusesWhatIsNoPlainBitmapFile) {
  EXPECT_EQ(TUiDib::Construct(""), nullptr);
  EXPECT_EQ(TUiDib::Construct("Z:\\no\\such\\file.bmp"), nullptr);
  const std::string notBm = WriteBmp("trw_dib_xx.bmp", 24, 4, 4, BI_RGB, 0, "XX");
  EXPECT_EQ(TUiDib::Construct(notBm), nullptr);
  const std::string rle = WriteBmp("trw_dib_rle.bmp", 8, 4, 4, BI_RLE8, 2);
  EXPECT_EQ(TUiDib::Construct(rle), nullptr);
  // A colour count that reaches past the end of the file.
  const std::string lying = WriteBmp("trw_dib_lie.bmp", 8, 2, 2, BI_RGB, 1);
  {
    std::fstream f(lying, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(14 + 32);
    const uint32_t many = 100000;
    f.write(reinterpret_cast<const char*>(&many), 4);
  }
  EXPECT_EQ(TUiDib::Construct(lying), nullptr);
  DeleteFileA(notBm.c_str());
  DeleteFileA(rle.c_str());
  DeleteFileA(lying.c_str());
}

TEST(Dib, PaletteFromTheColourTableAndDrawingAtItsOwnSize) {
  const std::string eight = WriteBmp("trw_dib_8.bmp", 8, 6, 3, BI_RGB, 3);
  TUiDib* dib = TUiDib::Construct(eight);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Width(), 6);
  EXPECT_EQ(dib->Height(), 3);
  EXPECT_EQ(dib->ColourCount(), 3);
  ASSERT_NE(dib->Palette(), nullptr);
  PALETTEENTRY entry{};
  ASSERT_EQ(GetPaletteEntries(dib->Palette(), 2, 1, &entry), 1u);
  EXPECT_EQ(entry.peRed, 2);  // red, green, blue from the table's blue, green, red
  EXPECT_EQ(entry.peGreen, 4);
  EXPECT_EQ(entry.peBlue, 6);

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 20, 20);
  HGDIOBJ old = SelectObject(memory, target);
  RECT all{0, 0, 20, 20};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(dib->DrawWithPalette(memory, 0, 0, 0, 0));  // 0 x 0: its own 6 x 3
  EXPECT_EQ(GetPixel(memory, 5, 2), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(memory, 6, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(memory, 5, 3), RGB(255, 255, 255));
  delete dib;

  // A 24-bit picture has no palette and draws all the same, stretched.
  const std::string deep = WriteBmp("trw_dib_24.bmp", 24, 2, 2);
  dib = TUiDib::Construct(deep);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->Palette(), nullptr);
  EXPECT_TRUE(dib->DrawWithPalette(memory, 0, 0, 10, 10));
  EXPECT_EQ(GetPixel(memory, 9, 9), RGB(128, 128, 128));
  delete dib;
  SelectObject(memory, old);
  DeleteObject(target);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  DeleteFileA(eight.c_str());
  DeleteFileA(deep.c_str());
}
