#pragma once
// Russian text literals in UTF-8 source, as code page 1251 bytes inside the program:
//
//   #include "core/Text1251.h"
//   const char* caption = "Подтвердите"_ru;   // zero-terminated 1251 text, static storage
//
// The conversion runs at compile time, so the literals also serve in constexpr tables;
// a malformed sequence or a character that 1251 lacks stops the build.
#include <cstddef>

namespace trw {

// Unicode of the 1251 codes 0x80..0xFF; 0 marks the one unassigned code (0x98).
inline constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Decodes the UTF-8 character at s[i] (advancing i) and gives its 1251 code, or -1
// when the sequence is malformed or 1251 has no such character.
constexpr int Utf8CharTo1251(const char* s, std::size_t n, std::size_t& i) {
  unsigned c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return static_cast<int>(c);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return -1;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= n) return -1;
    unsigned t = static_cast<unsigned char>(s[i++]);
    if ((t & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (t & 0x3F);
  }
  for (int k = 0; k < 128; ++k)
    if (kCp1251High[k] != 0 && kCp1251High[k] == cp) return 0x80 + k;
  return -1;
}

template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Number of 1251 characters of a literal (without its terminator).
template <std::size_t N>
consteval std::size_t Cp1251Length(const Utf8Literal<N>& lit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < N; ++count)
    if (Utf8CharTo1251(lit.text, N - 1, i) < 0)
      throw "text has a character that code page 1251 lacks";
  return count;
}

template <std::size_t M>
struct Cp1251Array {
  char text[M]{};
};

template <Utf8Literal L>
inline constexpr auto kCp1251Literal = [] {
  constexpr std::size_t n = sizeof(L.text);
  Cp1251Array<Cp1251Length(L) + 1> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i + 1 < n;)
    out.text[o++] = static_cast<char>(Utf8CharTo1251(L.text, n - 1, i));
  return out;
}();

// The upper case of a 1251 character: Latin and Russian letters, ё to Ё.
constexpr unsigned char Upper1251(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || c >= 0xE0) return static_cast<unsigned char>(c - 32);
  return c == 0xB8 ? 0xA8 : c;
}

}  // namespace trw

template <trw::Utf8Literal L>
consteval const char* operator""_ru() {
  return trw::kCp1251Literal<L>.text;
}
