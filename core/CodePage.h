#pragma once
// Code pages the program runs in: ANSI 1251 for texts, OEM 866 for DOS files.
#include <string>
#include <string_view>

namespace trw {
constexpr unsigned kAnsiCodePage = 1251;
constexpr unsigned kOemCodePage = 866;

// Source files are UTF-8 while the program's texts are 1251: Russian literals in
// code go through this. Characters 1251 lacks become "?".
std::string Utf8ToAnsi(std::string_view utf8);
// The reverse, for texts handed to UTF-8 files and for readable test output.
std::string AnsiToUtf8(std::string_view ansi);
}  // namespace trw
