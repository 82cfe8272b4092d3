/*
 * Loads a bitmap file whole into one memory block and draws it straight from there. Construct is
 * the only way to get an object: it rejects what it cannot draw, then builds a palette from the
 * colour table if there is one. Info and Bits answer pointers into the block, so they hold only
 * while the object lives. Draw hands them to StretchDIBits, and DrawWithPalette wraps Draw in the
 * selection of the palette. The destructor releases block and palette.
 */
#include "winframe/TUiDib.h"

#include <cstring>
#include <vector>

namespace {

const BITMAPINFOHEADER& Header(const uint8_t* image) {
  return *reinterpret_cast<const BITMAPINFOHEADER*>(image + sizeof(BITMAPFILEHEADER));
}

}  // namespace

TUiDib* TUiDib::Construct(const std::string& fileName) {
  if (fileName.empty()) return nullptr;
  HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  TUiDib* dib = nullptr;
  const size_t least = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  // The lower bound of 54 bytes lets Header be read; the upper one, below 1 GiB, keeps the size
  // within the DWORD that ReadFile takes.
  if (GetFileSizeEx(file, &size) && size.QuadPart >= LONGLONG(least) && size.QuadPart < (LONGLONG(1) << 30)) {
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(size.QuadPart));
    auto image = memory ? static_cast<uint8_t*>(GlobalLock(memory)) : nullptr;
    DWORD read = 0;
    if (image && ReadFile(file, image, DWORD(size.QuadPart), &read, nullptr) && read == DWORD(size.QuadPart) &&
        image[0] == 'B' && image[1] == 'M' && Header(image).biCompression == BI_RGB) {
      // From here the object owns the block, so a later rejection needs only delete; until then
      // the else branch frees it.
      dib = new TUiDib;
      dib->memory_ = memory;
      dib->image_ = image;
      dib->size_ = size_t(size.QuadPart);
    } else if (memory) {
      GlobalUnlock(memory);
      GlobalFree(memory);
    }
  }
  CloseHandle(file);
  if (!dib) return nullptr;
  // The pixel bits must lie inside the file: a short or lying header draws nothing.
  const uint32_t bitsAt = *reinterpret_cast<const uint32_t*>(dib->image_ + 10);
  // Four bytes an entry: an 8-bit bitmap with biClrUsed 0 has 256 colours, so 1024 bytes, and the
  // file must hold at least 54 + 1024 = 1078.
  const size_t colours = size_t(dib->ColourCount()) * 4;
  if (bitsAt >= dib->size_ || least + colours > dib->size_) {
    delete dib;
    return nullptr;
  }
  if (const int n = dib->ColourCount(); n > 0) {
    std::vector<uint8_t> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(n));
    auto logical = reinterpret_cast<LOGPALETTE*>(buffer.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = WORD(n);
    const uint8_t* table = dib->image_ + sizeof(BITMAPFILEHEADER) + Header(dib->image_).biSize;
    // The file stores blue, green, red, while PALETTEENTRY begins with red, so the bytes are taken
    // in reverse.
    for (int i = 0; i < n; ++i)
      logical->palPalEntry[i] = PALETTEENTRY{table[i * 4 + 2], table[i * 4 + 1], table[i * 4], 0};
    dib->palette_ = CreatePalette(logical);
  }
  return dib;
}

TUiDib::~TUiDib() {
  if (memory_) {
    GlobalUnlock(memory_);
    GlobalFree(memory_);
  }
  if (palette_) DeleteObject(palette_);
}

int TUiDib::Width() const { return uint16_t(Header(image_).biWidth); }
int TUiDib::Height() const { return uint16_t(Header(image_).biHeight); }

const BITMAPINFO* TUiDib::Info() const {
  return reinterpret_cast<const BITMAPINFO*>(image_ + sizeof(BITMAPFILEHEADER));
}

const void* TUiDib::Bits() const { return image_ + *reinterpret_cast<const uint32_t*>(image_ + 10); }

int TUiDib::ColourCount() const {
  const BITMAPINFOHEADER& h = Header(image_);
  // A count in the header goes before the one the depth implies; the cap keeps it within the WORD
  // of palNumEntries.
  if (h.biClrUsed > 0) return int(std::min<DWORD>(h.biClrUsed, 0x7FFF));
  switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

bool TUiDib::Draw(HDC dc, int x, int y, int width, int height) const {
  if (width <= 0) width = Width();
  if (height <= 0) height = Height();
  return StretchDIBits(dc, x, y, width, height, 0, 0, Width(), Height(), Bits(), Info(), DIB_RGB_COLORS, SRCCOPY) >
         0;
}

bool TUiDib::DrawWithPalette(HDC dc, int x, int y, int width, int height) const {
  HPALETTE old = palette_ ? SelectPalette(dc, palette_, FALSE) : nullptr;
  if (palette_) RealizePalette(dc);
  const bool drew = Draw(dc, x, y, width, height);
  // The palette must leave the device context again, as the destructor deletes it.
  if (old) SelectPalette(dc, old, FALSE);
  return drew;
}
