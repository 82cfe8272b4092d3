#pragma once
// Helpers shared inside core/ only.
#include <cstdint>
#include <string_view>
#include "core/PStr.h"

namespace trw {

// The characters of a short string (nil reads as empty).
inline std::string_view PView(const unsigned char* text) {
  if (!text) return {};
  return {reinterpret_cast<const char*>(text + 1), text[0]};
}

// Stores s as a short string, cut at the smaller of maximum and 255.
void SetPStr(PStr& result, std::string_view s, int maximum = 255);

// Replaces every occurrence of find by replacement, comparing the characters passed
// through fold (nil: exact); the text keeps its own case. The search starts again from the beginning after each
// replacement, unless the replacement holds find itself: then it goes on after the
// inserted text, so the rounds always end. Returns the number of replacements.
int ReplaceEach(PStr& text, std::string_view find, std::string_view replacement,
                uint8_t (*fold)(uint8_t));

}  // namespace trw
