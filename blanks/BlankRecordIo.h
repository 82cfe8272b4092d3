#pragma once
// The text forms of the blank records, over any stream:
//   short     length byte, then the characters (at most 255)
//   counted   16-bit length, then the characters
//   stored    16-bit length, the characters and a zero byte
// A reader answers false on a stream error or a negative length; what it read
// is then empty.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/TDataStream.h"

inline void WriteShortText(TDataStream& s, const std::string& t) {
  uint8_t n = uint8_t(t.size() > 255 ? 255 : t.size());
  StreamWriteU8(s, n);
  if (n) s.Write(t.data(), n);
}

inline bool ReadShortText(TDataStream& s, std::string& t) {
  uint8_t n = StreamReadU8(s);
  t.assign(n, '\0');
  if (n) s.Read(t.data(), n);
  if (s.Status != 0) t.clear();
  return s.Status == 0;
}

inline void WriteCountedText(TDataStream& s, const std::string& t, bool zero) {
  uint16_t n = uint16_t(t.size() > 32767 ? 32767 : t.size());
  StreamWriteU16(s, n);
  if (n) s.Write(t.data(), n);
  if (zero) StreamWriteU8(s, 0);
}

inline bool ReadCountedText(TDataStream& s, std::string& t, bool zero) {
  int16_t n = int16_t(StreamReadU16(s));
  t.clear();
  if (s.Status != 0 || n < 0) return false;
  t.assign(size_t(n), '\0');
  if (n) s.Read(t.data(), uint16_t(n));
  if (zero) StreamReadU8(s);
  if (s.Status != 0) t.clear();
  t.resize(strnlen(t.c_str(), t.size()));  // a text ends at its first zero
  return s.Status == 0;
}
