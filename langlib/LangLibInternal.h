#pragma once
// Helpers shared by the language library's sources.
#include <windows.h>
#include <cstdint>
#include <string_view>

namespace langlib {

// The library's own module: its string table answers the texts it uses itself.
HMODULE Module();

// A short text of at most 255 characters, written out with a terminating zero.
class ShortText {
 public:
  void Add(std::string_view s);
  void AddNumber(unsigned long long n);
  void AddText(uint16_t number);  // one of the library's own texts
  int Len() const { return len_; }
  char* Chars() { return chars_; }
  char* WriteTo(char* buffer) const;

 private:
  char chars_[256] = {};
  int len_ = 0;
};

}  // namespace langlib
