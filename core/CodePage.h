#pragma once
// Code pages the program runs in: ANSI 1251 for texts, OEM 866 for DOS files and
// stored texts, and the character conversion between the two.
#include <cstdint>
#include <string>
#include <string_view>

namespace trw {
constexpr unsigned kAnsiCodePage = 1251;
constexpr unsigned kOemCodePage = 866;

// UTF-8 texts met at run time, as 1251; characters 1251 lacks become "?". Russian
// literals in code are written "..."_ru (core/Text1251.h), converted at compile time.
std::string Utf8ToAnsi(std::string_view utf8);
// The reverse, for texts handed to UTF-8 files and for readable test output.
std::string AnsiToUtf8(std::string_view ansi);
}  // namespace trw

// Program-wide switch of the 866/1251 conversion of text files and stored texts
// (settings key "WIN2DOS" of section "Conversion", default on). While it is off every
// conversion below returns its input unchanged.
extern bool DosConvSwitch;

// One character; the tables are fixed (stored files depend on them), not the system's.
uint8_t CharDosToWin(uint8_t c);
uint8_t CharWinToDos(uint8_t c);

// Convert the characters of a short string in place; the length byte stays.
void PStrDosToWin(unsigned char* text);
void PStrWinToDos(unsigned char* text);
void PStrDosToWinMax(unsigned char* text, bool flag);
