// The Aztec encoder's own arithmetic: Reed-Solomon check words against a case
// worked by hand and against the roots of the generator in every field, and
// the bit-stuffing rule.
#include <gtest/gtest.h>

#include <vector>

#include "outside/VAztecBarCode/Aztec.h"

namespace {

// c(x) at alpha^k in GF(2^bits), coefficients highest first.
int Evaluate(const std::vector<int>& c, int k, int bits, int poly) {
  // Shift-and-reduce multiplication, independent of the encoder's tables.
  auto times = [&](int a, int b) {
    int r = 0;
    while (b) {
      if (b & 1) r ^= a;
      b >>= 1;
      a <<= 1;
      if (a & (1 << bits)) a ^= poly;
    }
    return r;
  };
  int x = 1;
  for (int i = 0; i < k; ++i) x = times(x, 2);
  int v = 0;
  for (int coefficient : c) v = times(v, x) ^ coefficient;
  return v;
}

}  // namespace

TEST(AztecEncoder, CheckWordsOfAHandWorkedCase) {
  // GF(16), g(x) = (x + 2)(x + 4) = x^2 + 6x + 8: 1 gives 6, 8, and x^3 gives
  // the remainder 15x + 5 (6 * 6 = 7 and 6 * 8 = 5 modulo x^4 + x + 1).
  EXPECT_EQ(aztec::CheckWords({1}, 2, 4), (std::vector<int>{6, 8}));
  EXPECT_EQ(aztec::CheckWords({1, 0}, 2, 4), (std::vector<int>{15, 5}));
}

TEST(AztecEncoder, EveryCodewordVanishesAtTheGeneratorsRoots) {
  struct {
    int bits, poly, checks;
  } fields[] = {{4, 0x13, 5}, {6, 0x43, 7}, {8, 0x12D, 9}, {10, 0x409, 12}, {12, 0x1069, 15}};
  for (auto f : fields) {
    SCOPED_TRACE(f.bits);
    std::vector<int> data;
    for (int i = 0; i < 20; ++i) data.push_back((i * 37 + 11) % (1 << f.bits));
    std::vector<int> word = data;
    for (int c : aztec::CheckWords(data, f.checks, f.bits)) word.push_back(c);
    for (int k = 1; k <= f.checks; ++k) EXPECT_EQ(Evaluate(word, k, f.bits, f.poly), 0) << "root " << k;
  }
}

TEST(AztecEncoder, StuffingBreaksRunsAndPadsWithOnes) {
  auto bits = [](const char* s) {
    std::vector<bool> b;
    for (; *s; ++s) b.push_back(*s == '1');
    return b;
  };
  struct {
    const char* in;
    std::vector<int> words;  // 6-bit words
  } cases[] = {
      // Five zeros take a 1 and hold five bits; the next word is whole; the
      // last bit is padded with ones.
      {"00000" "110101" "0", {0b000001, 0b110101, 0b011111}},
      // Five ones take a 0; a padded word of ones ends in 0.
      {"11111" "1", {0b111110, 0b111110}},
      {"101010", {0b101010}},
  };
  for (auto& c : cases) EXPECT_EQ(aztec::StuffBits(bits(c.in), 6), c.words) << c.in;
}
