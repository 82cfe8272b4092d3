#pragma once
// Texts of the tests moved between code pages: what a test types in UTF-8 as
// a DOS (866) or Windows (1251) file holds it, and back for readable checks.
#include <windows.h>

#include <string>

namespace trwtest {

inline std::string Recode(const std::string& text, unsigned from, unsigned to) {
  std::wstring wide(text.size() + 1, L'\0');
  wide.resize(size_t(MultiByteToWideChar(from, 0, text.data(), int(text.size()), wide.data(), int(wide.size()))));
  std::string out(wide.size() * 3 + 1, '\0');
  out.resize(
      size_t(WideCharToMultiByte(to, 0, wide.data(), int(wide.size()), out.data(), int(out.size()), nullptr, nullptr)));
  return out;
}

}  // namespace trwtest
