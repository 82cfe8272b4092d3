#pragma once
// The small text and path helpers of the whole program, kept once. The outside
// libraries keep their own: each stands alone. Texts are ANSI (code page 1251
// in the program).
#include <windows.h>

#include <string>
#include <string_view>

namespace trw {

// The first max characters.
inline std::string Cut(std::string_view s, size_t max) { return std::string(s.substr(0, max)); }

// Cut to max characters by taking out the middle, marked "...": the start and
// the end (a question, a file's own name) stay readable.
inline std::string CutMiddle(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  if (max <= 3) return std::string(s.substr(0, max));
  size_t keep = max - 3, head = keep / 2, tail = keep - head;
  return std::string(s.substr(0, head)) + "..." + std::string(s.substr(s.size() - tail));
}

// Upper case by the ANSI code page.
inline std::string Upper(std::string s) {
  if (!s.empty()) CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// Without leading and trailing blanks.
inline std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// The current folder, "" when Windows cannot give it.
inline std::string CurrentFolder() {
  char buf[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

// ANSI text as UTF-16 and back (the wide entries of the outside libraries).
inline std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

inline std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

}  // namespace trw
