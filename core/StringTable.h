#pragma once
// Reading one text of a module's string table. The program's text loader and the
// language library both use it; each binary carries its own copy.
#include <windows.h>
#include <cstdint>

namespace trw {

// Neutral primary language with the default sub-language: Windows takes the
// user's language (the Russian blocks) and falls back to the neutral blocks.
constexpr WORD kTextLangId = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

// Text n of the module (nil: the program itself) in an 8-bit code page, cut at
// maximum bytes, into out without a terminator. Returns the byte count; 0 for
// the numbers 0 and 0xFFFF, a missing block or an empty entry.
inline int LoadStringEntry(HMODULE module, uint16_t n, UINT codePage, char* out, int maximum) {
  if (n == 0 || n == 0xFFFF || maximum <= 0) return 0;
  HRSRC res = FindResourceExA(module, reinterpret_cast<LPCSTR>(RT_STRING),
                              MAKEINTRESOURCEA(n / 16 + 1), kTextLangId);
  if (!res) return 0;
  HGLOBAL block = LoadResource(module, res);
  const WCHAR* p = block ? static_cast<const WCHAR*>(LockResource(block)) : nullptr;
  if (!p) return 0;
  // A block is 16 entries, each a count of UTF-16 units and the units.
  const WCHAR* end = p + SizeofResource(module, res) / sizeof(WCHAR);
  for (int i = 0; i < n % 16; ++i) {
    if (p >= end) return 0;
    p += 1 + *p;
  }
  if (p >= end) return 0;
  int count = *p;
  if (count > end - p - 1) return 0;
  // The code pages used are single-byte: one unit gives one byte, so cutting the
  // units cuts the text (a too small buffer would fail the whole conversion).
  if (count > maximum) count = maximum;
  if (count == 0) return 0;
  return WideCharToMultiByte(codePage, 0, p + 1, count, out, maximum, nullptr, nullptr);
}

}  // namespace trw
