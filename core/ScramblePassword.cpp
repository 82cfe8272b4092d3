/*
 * Scrambles a text in place: after the code page change, the length byte plus the sum of the
 * characters seeds an XOR chain.
 */
#include "core/ScramblePassword.h"

#include <algorithm>

#include "core/CodePage.h"

namespace {
constexpr unsigned char kZeroStandIn = '~';
constexpr unsigned char kBlankStandIn = '_';
}  // namespace

void ScramblePassword(PStr& text, int length) {
  PStrWinToDos(text);
  int n = std::clamp(length, 0, text.Len());
  unsigned char running = text.b[0];
  for (int i = 1; i <= n; ++i) running = static_cast<unsigned char>(running + text.b[i]);
  // For "AB" the seed is 2 + 65 + 66 = 133, giving bytes 196 and 134.
  for (int i = 1; i <= n; ++i) {
    running ^= text.b[i];
    text.b[i] = running;
  }
  for (int i = 1; i <= n; ++i)
    if (text.b[i] == 0) text.b[i] = kZeroStandIn;
  for (int i = text.Len(); i >= 1 && text.b[i] == ' '; --i) text.b[i] = kBlankStandIn;
}
