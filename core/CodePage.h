#pragma once
// Code pages the program runs in: ANSI 1251 for texts, OEM 866 for DOS files.

namespace trw {
constexpr unsigned kAnsiCodePage = 1251;
constexpr unsigned kOemCodePage = 866;
}  // namespace trw
