#include "core/CodePage.h"

#include <windows.h>

namespace trw {

static std::string Convert(std::string_view text, unsigned from, unsigned to) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  int m = WideCharToMultiByte(to, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(m, '\0');
  WideCharToMultiByte(to, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) { return Convert(utf8, CP_UTF8, kAnsiCodePage); }
std::string AnsiToUtf8(std::string_view ansi) { return Convert(ansi, kAnsiCodePage, CP_UTF8); }

}  // namespace trw
