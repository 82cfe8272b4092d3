#pragma once
// Text fields of the dialogs' transfer records: short strings of 256 bytes.
#include <cstring>
#include <string>
#include <string_view>

#include "core/PStr.h"

inline void PutTransferText(unsigned char (&field)[256], std::string_view text) {
  PStr p(text.substr(0, 255));
  std::memcpy(field, p.b, 256);
}
inline std::string TakeTransferText(const unsigned char (&field)[256]) {
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}
