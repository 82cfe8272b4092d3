// Exports of the language library: amounts, currency words and dates in words,
// the date picture and separator, the code page of the string table.
#include <cmath>
#include <cstring>

#include "core/StringTable.h"
#include "core/Text1251.h"
#include "core/money/MoneyRules.h"
#include "langlib/LangLibInternal.h"
#include "langlib/TRWN8ALG.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace langlib {

HMODULE Module() { return reinterpret_cast<HMODULE>(&__ImageBase); }

void ShortText::Add(std::string_view s) {
  for (char c : s) {
    if (len_ == 255) return;
    chars_[len_++] = c;
  }
}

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

uint8_t Upper1251(uint8_t c) {
  if ((c >= 'a' && c <= 'z') || c >= 0xE0) return c - 32;
  if (c == 0xB8) return 0xA8;
  return c;
}

}  // namespace langlib

using langlib::ShortText;

namespace {

constexpr const char* kUnits[20] = {
    "",          "один "_ru,       "два "_ru,         "три "_ru,        "четыре "_ru,
    "пять "_ru,  "шесть "_ru,      "семь "_ru,        "восемь "_ru,     "девять "_ru,
    "десять "_ru, "одиннадцать "_ru, "двенадцать "_ru, "тринадцать "_ru, "четырнадцать "_ru,
    "пятнадцать "_ru, "шестнадцать "_ru, "семнадцать "_ru, "восемнадцать "_ru,
    "девятнадцать "_ru};
constexpr const char* kTens[10] = {"",  "",  "двадцать "_ru, "тридцать "_ru,
                                   "сорок "_ru, "пятьдесят "_ru, "шестьдесят "_ru,
                                   "семьдесят "_ru, "восемьдесят "_ru, "девяносто "_ru};
constexpr const char* kHundreds[10] = {"",  "сто "_ru, "двести "_ru, "триста "_ru,
                                       "четыреста "_ru, "пятьсот "_ru, "шестьсот "_ru,
                                       "семьсот "_ru, "восемьсот "_ru, "девятьсот "_ru};
constexpr const char* kScales[5] = {"", "тысяч"_ru, "миллион"_ru, "миллиард"_ru,
                                    "триллион"_ru};
constexpr double kMaxAmount = 999999999999999.0;
constexpr uint16_t kGenitiveMonth1 = 12099;  // "января" .. "декабря"
constexpr uint16_t kYearAbbrev = 12123;      // "г."
constexpr char kDatePicture[] = "dd.mm.yyyy";

// Whole number by the library's rule: the fraction rounded to millionths, and a
// half or more moves the number one away from zero (2.4999996 gives 3).
long double RoundWhole(double amount) {
  money::ExtendedPrecision x87;
  long double x = amount;
  long double whole = truncl(x);
  long double millionths = roundl(fabsl(x - whole) * 1000000.0L);
  if (millionths >= 500000.0L) whole += x < 0 ? -1 : 1;
  return whole;
}

void AddGroup(ShortText& out, unsigned g, int level) {
  out.Add(kHundreds[g / 100]);
  unsigned r = g % 100;
  unsigned u = r;  // the word that the scale agrees with
  if (r >= 20) {
    out.Add(kTens[r / 10]);
    u = r % 10;
  }
  if (level == 1 && u == 1)
    out.Add("одна "_ru);
  else if (level == 1 && u == 2)
    out.Add("две "_ru);
  else
    out.Add(kUnits[u]);
  if (level == 0) return;
  out.Add(kScales[level]);
  if (level == 1)
    out.Add(u == 1 ? "а"_ru : u >= 2 && u <= 4 ? "и"_ru : "");
  else
    out.Add(u == 1 ? "" : u >= 2 && u <= 4 ? "а"_ru : "ов"_ru);
  out.Add(" ");
}

// Form of a counted word: singular, paucal or plural genitive.
const char* AgreeingForm(double count, const char* one, const char* few, const char* many) {
  long double n = fabsl(RoundWhole(count));
  if (!std::isfinite(n)) return many;
  int last2 = static_cast<int>(fmodl(n, 100.0L));
  if (last2 >= 11 && last2 <= 14) return many;
  int last = last2 % 10;
  return last == 1 ? one : last >= 2 && last <= 4 ? few : many;
}

}  // namespace

uint32_t __stdcall GETRESCODEPAGE() { return 1251; }

char* __stdcall DOUBLETOTEXT(double amount, char* buffer) {
  ShortText out;
  if (!(fabs(amount) <= kMaxAmount)) {  // NaN too
    out.Add("*******");
    return out.WriteTo(buffer);
  }
  long double whole = RoundWhole(amount);
  if (whole < 0) out.Add("Минус "_ru);
  unsigned long long n = static_cast<unsigned long long>(fabsl(whole));
  int start = out.Len();
  unsigned long long scale = 1000000000000ULL;
  for (int level = 4; level >= 0; --level, scale /= 1000) {
    unsigned g = static_cast<unsigned>(n / scale % 1000);
    if (g) AddGroup(out, g, level);
  }
  if (out.Len() == start) out.Add("Ноль "_ru);
  out.Chars()[0] = static_cast<char>(langlib::Upper1251(out.Chars()[0]));
  return out.WriteTo(buffer);
}

char* __stdcall CURRENCYTOTEXT(double amount, char* buffer) {
  ShortText out;
  out.Add(AgreeingForm(amount, "рубль"_ru, "рубля"_ru, "рублей"_ru));
  return out.WriteTo(buffer);
}

char* __stdcall CURRENCYDECTOTEXT(double hundredths, char* buffer) {
  ShortText out;
  out.Add(AgreeingForm(hundredths, "копейка"_ru, "копейки"_ru, "копеек"_ru));
  return out.WriteTo(buffer);
}

char* __stdcall DATETOTEXT(uint32_t day, uint32_t month, uint32_t year, uint32_t zeroPad,
                           char* buffer) {
  ShortText out;
  uint16_t d = static_cast<uint16_t>(day), m = static_cast<uint16_t>(month);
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
  for (; n < maximum && kDatePicture[n]; ++n) buffer[n] = kDatePicture[n];
  buffer[n] = 0;
  return buffer;
}

char __stdcall GETDATESEPARATOR() { return '.'; }
