// Exports of the language library: amounts, currency words and dates in words,
// the date picture and separator, the code page of the string table.
#include <cstring>

#include "core/StringTable.h"
#include "core/Text1251.h"
#include "core/money/AmountWords.h"
#include "langlib/LangLibInternal.h"
#include "langlib/TRWN8ALG.h"

// Builds short Russian texts and hands them out in code page 1251 through plain stdcall exports.
// The word exports and DATETOTEXT gather their text in a ShortText on the stack, then WriteTo
// copies it with a terminating zero to the caller's buffer, so calls share no state.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace langlib {

// The linker places __ImageBase at this module's own load address, so the string table searched is
// the library's, not that of the program that loaded it.
HMODULE Module() { return reinterpret_cast<HMODULE>(&__ImageBase); }

// Characters past 255 are dropped silently, so WriteTo needs at most 256 bytes.
void ShortText::Add(std::string_view s) {
  for (char c : s) {
    if (len_ == 255) return;
    chars_[len_++] = c;
  }
}

// Digits come out lowest first and are added in reverse: 305 is stored as 5, 0, 3. The do loop
// makes zero give "0".
void ShortText::AddNumber(unsigned long long n) {
  char digits[24];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n);
  while (k) Add(std::string_view(&digits[--k], 1));
}

void ShortText::AddText(uint16_t number) {
  char text[256];
  int n = trw::LoadStringEntry(Module(), number, 1251, text, 255);
  Add(std::string_view(text, n));
}

char* ShortText::WriteTo(char* buffer) const {
  if (!buffer) return buffer;
  std::memcpy(buffer, chars_, len_);
  buffer[len_] = 0;
  return buffer;
}

}  // namespace langlib

using langlib::ShortText;

namespace {

constexpr uint16_t kGenitiveMonth1 = 12099;  // "января" .. "декабря"
constexpr uint16_t kYearAbbrev = 12123;      // "г."
constexpr char kDatePicture[] = "dd.mm.yyyy";

char* WriteText(const std::string& text, char* buffer) {
  ShortText out;
  out.Add(text);
  return out.WriteTo(buffer);
}

}  // namespace

uint32_t __stdcall GETRESCODEPAGE() { return 1251; }

// The words are the program's one implementation, shared with the language's built-ins.
char* __stdcall DOUBLETOTEXT(double amount, char* buffer) {
  return WriteText(money::RussianAmountWords(amount), buffer);
}

char* __stdcall CURRENCYTOTEXT(double amount, char* buffer) {
  return WriteText(money::RoublesWord(amount), buffer);
}

char* __stdcall CURRENCYDECTOTEXT(double hundredths, char* buffer) {
  return WriteText(money::KopecksWord(hundredths), buffer);
}

char* __stdcall DATETOTEXT(uint32_t day, uint32_t month, uint32_t year, uint32_t zeroPad,
                           char* buffer) {
  ShortText out;
  uint16_t d = static_cast<uint16_t>(day), m = static_cast<uint16_t>(month);
  // Day 5, month 3 with zeroPad gives "05" and text 12099 + 3 - 1 = 12101. The day is not checked.
  if (m >= 1 && m <= 12) {
    if (static_cast<uint16_t>(zeroPad) != 0 && d < 10) out.Add("0");
    out.AddNumber(d);
    out.Add(" ");
    out.AddText(static_cast<uint16_t>(kGenitiveMonth1 + m - 1));
    out.Add(" ");
    out.AddNumber(static_cast<uint16_t>(year));
    out.Add(" ");
    out.AddText(kYearAbbrev);
  }
  return out.WriteTo(buffer);
}

char* __stdcall GETDATEPICTURE(char* buffer, uint32_t maximum) {
  if (!buffer) return buffer;
  uint32_t n = 0;
  // With maximum 2 this writes "dd" and the zero, three bytes.
  for (; n < maximum && kDatePicture[n]; ++n) buffer[n] = kDatePicture[n];
  buffer[n] = 0;
  return buffer;
}

char __stdcall GETDATESEPARATOR() { return '.'; }
