#pragma once
// The Aztec symbol of a text (ISO/IEC 24778): the text's bits in the
// character modes, cut into stuffed words, Reed-Solomon check words, and the
// symbol's modules: bullseye, orientation marks, mode message, data layers
// and, in full-range symbols, the reference grid. Independent of Windows so
// that it can be tested alone.
#include <cstdint>
#include <string_view>
#include <vector>

namespace aztec {

// Reed-Solomon check words of data in GF(2^wordBits) (4, 6, 8, 10 or 12 bits),
// with the generator's roots alpha^1 .. alpha^checks.
std::vector<int> CheckWords(const std::vector<int>& data, int checks, int wordBits);

// The bit stream cut into words of wordBits: a word whose first wordBits - 1
// bits are all equal takes the opposite bit as its last and holds only those;
// the last word is padded with ones (and then, if all ones, ends in a zero).
std::vector<int> StuffBits(const std::vector<bool>& bits, int wordBits);

// The shortest bit stream of the bytes in the character modes, with binary
// shifts for bytes that no mode holds; eci >= 0 starts with that ECI flag.
std::vector<bool> EncodeText(std::string_view bytes, int eci);

struct TSymbol {
  int Size = 0;  // modules per side
  bool Compact = false;
  int Layers = 0;
  std::vector<uint8_t> Dark;  // Size * Size, row by row from the top
  bool At(int x, int y) const { return Dark[size_t(y) * size_t(Size) + size_t(x)] != 0; }
};

// The smallest symbol that holds the bytes with at least 23 % of its words
// (plus 3) as check words; false for an empty text or one too long for any.
bool MakeSymbol(std::string_view bytes, int eci, TSymbol& symbol);

}  // namespace aztec
