// Amounts in words: see AmountWords.h.
#include "core/money/AmountWords.h"

#include <cmath>
#include <cstdint>

#include "core/Text1251.h"
#include "core/money/MoneyRules.h"

namespace money {

namespace {

constexpr size_t kMaxText = 255;  // the texts end up in short strings

// Cuts after each append, so once out holds 255 bytes further words change nothing.
void Add(std::string& out, const char* s) {
  out += s;
  if (out.size() > kMaxText) out.resize(kMaxText);
}

void UpperFirst(std::string& s) {
  // Cyrillic letters lie above 127 in code page 1251 and are negative in a signed char, hence the
  // step through uint8_t.
  if (!s.empty()) s[0] = static_cast<char>(trw::Upper1251(static_cast<uint8_t>(s[0])));
}

//--- Russian

constexpr const char* kUnits[20] = {
    "",          "один "_ru,       "два "_ru,         "три "_ru,        "четыре "_ru,
    "пять "_ru,  "шесть "_ru,      "семь "_ru,        "восемь "_ru,     "девять "_ru,
    "десять "_ru, "одиннадцать "_ru, "двенадцать "_ru, "тринадцать "_ru, "четырнадцать "_ru,
    "пятнадцать "_ru, "шестнадцать "_ru, "семнадцать "_ru, "восемнадцать "_ru,
    "девятнадцать "_ru};
// The first two are empty because 0 to 19 are taken whole from kUnits.
constexpr const char* kTens[10] = {"",  "",  "двадцать "_ru, "тридцать "_ru,
                                   "сорок "_ru, "пятьдесят "_ru, "шестьдесят "_ru,
                                   "семьдесят "_ru, "восемьдесят "_ru, "девяносто "_ru};
constexpr const char* kHundreds[10] = {"",  "сто "_ru, "двести "_ru, "триста "_ru,
                                       "четыреста "_ru, "пятьсот "_ru, "шестьсот "_ru,
                                       "семьсот "_ru, "восемьсот "_ru, "девятьсот "_ru};
// No trailing space, unlike the tables above: AddRussianGroup first joins the case ending to the
// stem.
constexpr const char* kScales[5] = {"", "тысяч"_ru, "миллион"_ru, "миллиард"_ru,
                                    "триллион"_ru};

// One group of three digits at its level (0 units, 1 thousands, 2 millions...):
// thousands are feminine ("одна тысяча", "две тысячи").
void AddRussianGroup(std::string& out, unsigned g, int level) {
  // Expects g from 1 to 999. The caller skips empty groups; a 0 at a higher level would write a
  // scale word with no number before it.
  Add(out, kHundreds[g / 100]);
  unsigned r = g % 100;
  // For 121 thousand r is 21, so u becomes 1 and the text is "сто двадцать одна тысяча ". For 112
  // million r stays 12 and so does u, which gives "миллионов".
  unsigned u = r;  // the word that the scale agrees with
  if (r >= 20) {
    Add(out, kTens[r / 10]);
    u = r % 10;
  }
  if (level == 1 && u == 1)
    Add(out, "одна "_ru);
  else if (level == 1 && u == 2)
    Add(out, "две "_ru);
  else
    Add(out, kUnits[u]);
  if (level == 0) return;
  Add(out, kScales[level]);
  // The stem "тысяч" is already the plural genitive and takes no ending for many; the masculine
  // scales take none for one and "ов" for many.
  if (level == 1)
    Add(out, u == 1 ? "а"_ru : u >= 2 && u <= 4 ? "и"_ru : "");
  else
    Add(out, u == 1 ? "" : u >= 2 && u <= 4 ? "а"_ru : "ов"_ru);
  Add(out, " ");
}

// Singular, paucal or plural genitive of a counted word.
const char* AgreeingForm(double count, const char* one, const char* few, const char* many) {
  ExtendedPrecision x87;
  long double n = fabsl(RoundDecimals(0, count));
  // Infinity and NaN come through RoundDecimals unchanged and must not reach the conversion to
  // int.
  if (!std::isfinite(n)) return many;
  // Taking the remainder before converting keeps a large count within int. 112 leaves 12 and takes
  // many, 121 leaves 21 and takes one, 1.5 has become 2 and takes few.
  int last2 = static_cast<int>(fmodl(n, 100.0L));
  if (last2 >= 11 && last2 <= 14) return many;
  int last = last2 % 10;
  return last == 1 ? one : last >= 2 && last <= 4 ? few : many;
}

//--- English

constexpr const char* kEnUnits[20] = {
    "",        "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
constexpr const char* kEnTens[10] = {"",      "",      "twenty",  "thirty", "forty",
                                     "fifty", "sixty", "seventy", "eighty", "ninety"};
// Indexed by the group number of EnglishAmountWords, where 2 is thousands; slot 1 serves the
// hundreds inside any group.
constexpr const char* kEnScales[6] = {"", "hundred", "thousand", "million", "billion", "trillion"};

// 0 to 99: "seven ", "twenty ", "forty-two ", the empty text for 0.
std::string EnglishBelow100(unsigned v) {
  std::string s;
  if (v < 20) {
    s = kEnUnits[v];
    if (v) s += " ";
    return s;
  }
  s = kEnTens[v / 10];
  if (v % 10) {
    s += "-";
    s += kEnUnits[v % 10];
  }
  s += " ";
  return s;
}

}  // namespace

std::string RussianAmountWords(double amount) {
  std::string out;
  if (!(fabs(amount) <= kMaxWordsAmount)) {  // NaN too
    Add(out, "*******");
    return out;
  }
  long double whole = RoundDecimals(0, amount);
  // The sign is that of the rounded value, so -0.4 gives "Ноль " without a minus.
  if (whole < 0) Add(out, "Минус "_ru);
  unsigned long long n = static_cast<unsigned long long>(fabsl(whole));
  size_t start = out.size();
  unsigned long long scale = 1000000000000ULL;
  for (int level = 4; level >= 0; --level, scale /= 1000) {
    // The bound above keeps n within fifteen digits, the five groups of this loop. 1234567 gives
    // 1, 234 and 567 at levels 2, 1 and 0.
    unsigned g = static_cast<unsigned>(n / scale % 1000);
    if (g) AddRussianGroup(out, g, level);
  }
  if (out.size() == start) Add(out, "Ноль "_ru);
  UpperFirst(out);
  return out;
}

std::string RoublesWord(double count) {
  return AgreeingForm(count, "рубль"_ru, "рубля"_ru, "рублей"_ru);
}

std::string KopecksWord(double count) {
  return AgreeingForm(count, "копейка"_ru, "копейки"_ru, "копеек"_ru);
}

std::string EnglishAmountWords(long double amount) {
  if (!(fabsl(amount) <= kMaxWordsAmount)) return "Out of range!";
  long double whole = RoundDecimals(0, amount);
  bool negative = whole < 0;
  unsigned long long n = static_cast<unsigned long long>(fabsl(whole));
  // Leaving here means at least one group below gets words, so out is not empty when back() is
  // called.
  if (n == 0) return "Zero";
  // Groups are built from the lowest up because each joint depends on what follows it. 1005 gives
  // "One thousand and five ", with the one "and" before the last group; 1234567 has used it inside
  // 567 and so gets commas: "One million, two hundred thirty-four thousand, five hundred and
  // sixty-seven ".
  bool andSaid = false, emptyBelow = true;
  std::string groups[6];
  for (int g = 1; g <= 5 && n; ++g, n /= 1000) {
    unsigned v = static_cast<unsigned>(n % 1000);
    std::string h = EnglishBelow100(v / 100), r = EnglishBelow100(v % 100);
    std::string& text = groups[g];
    if (g == 1) {
      text = h;
      if (!h.empty()) text += kEnScales[1];
      if (!h.empty() && !r.empty()) {
        text += " and ";
        andSaid = true;
      }
      text += r;
    } else {
      text = h;
      if (!h.empty()) text += std::string(kEnScales[1]) + " ";
      text += r;
      if (!h.empty() || !r.empty()) {
        text += kEnScales[g];
        // Nothing follows this group, as in 5000, so it needs only the closing space.
        if (emptyBelow) {
          text += " ";
        } else if (andSaid) {
          text += ", ";
        } else {
          text += " and ";
          andSaid = true;
        }
      }
    }
    if (!text.empty()) emptyBelow = false;
  }
  std::string out;
  for (int g = 5; g >= 1; --g) out += groups[g];
  if (negative)
    out = "Minus " + out;
  else
    UpperFirst(out);
  // Round hundreds such as 300 end without a space; the other endings already have one.
  if (out.back() != ' ') out += " ";
  if (out.size() > kMaxText) out.resize(kMaxText);
  return out;
}

}  // namespace money
