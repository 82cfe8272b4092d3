// The library's entry: the symbol of the text written as a 1-bit BMP.
#include <windows.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "outside/VAztecBarCode/Aztec.h"
#include "outside/VAztecBarCode/VAztecBarCode.h"

namespace {

constexpr int kMargin = 2;      // modules of light border around the symbol
constexpr int kMaxModule = 50;  // pixels; the largest symbol stays under 8,000 pixels a side
constexpr int kEciWindows1251 = 22;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// A bottom-up 1-bit BMP: palette entry 0 white, 1 black.
std::vector<uint8_t> Picture(const aztec::TSymbol& s, int module) {
  const int side = (s.Size + 2 * kMargin) * module;
  const uint32_t stride = uint32_t((side + 31) / 32 * 4), pixels = stride * uint32_t(side);
  const uint32_t offset = 14 + 40 + 8;
  std::vector<uint8_t> out;
  out.reserve(offset + pixels);
  out.push_back('B'), out.push_back('M');
  Put32(out, offset + pixels), Put32(out, 0), Put32(out, offset);
  Put32(out, 40), Put32(out, uint32_t(side)), Put32(out, uint32_t(side));
  Put16(out, 1), Put16(out, 1), Put32(out, 0), Put32(out, pixels);
  Put32(out, 3780), Put32(out, 3780), Put32(out, 2), Put32(out, 2);  // 96 dpi
  Put32(out, 0x00FFFFFF), Put32(out, 0);
  out.resize(offset + pixels, 0);
  for (int py = 0; py < side; ++py) {
    uint8_t* row = out.data() + offset + size_t(side - 1 - py) * stride;
    const int y = py / module - kMargin;
    for (int px = 0; px < side; ++px) {
      const int x = px / module - kMargin;
      if (x >= 0 && y >= 0 && x < s.Size && y < s.Size && s.At(x, y)) row[px / 8] |= uint8_t(0x80 >> (px % 8));
    }
  }
  return out;
}

bool WriteWhole(const char* fileName, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(h);
  // No half-written picture stays behind.
  if (!ok) DeleteFileA(fileName);
  return ok;
}

}  // namespace

VAZTEC_API int32_t __stdcall CreateAztecBarCodeFiles(const char* text, const char* fileName, int32_t moduleSize) {
  if (!text || !*text) return 1;
  if (moduleSize < 1 || moduleSize > kMaxModule) return 2;
  // No exception leaves the library: the caller reads -2 as a breakdown.
  try {
    const std::string_view bytes(text);
    bool beyondAscii = false;
    for (char c : bytes) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    aztec::TSymbol symbol;
    if (!aztec::MakeSymbol(bytes, beyondAscii ? kEciWindows1251 : -1, symbol)) return 3;
    if (!fileName || !*fileName) return 4;
    return WriteWhole(fileName, Picture(symbol, moduleSize)) ? 0 : 4;
  } catch (...) {
    return -2;
  }
}
