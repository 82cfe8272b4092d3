/*
 * Converts between binary numbers, kopecks and length-prefixed texts, and holds the rounding,
 * comparison and spreadsheet rules that go with them. Integer and floating-point parsing each have
 * one core routine that reports the position of the first bad character; the public parsers differ
 * in how they treat trailing blanks, range and failure. Sums, prices and quantities are written by
 * FormatNumber, apart from the dash that may stand for zero. The switches in NumberFormatSettings
 * and a thousands separator that is fetched once and kept steer the result.
 */
#include "core/Numbers.h"
#include "core/SpreadsheetTexts.h"

#include <windows.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/EnvLib.h"
#include "core/UiText.h"
#include "core/money/MoneyRules.h"

TNumberFormatSettings NumberFormatSettings;

namespace {

// Amounts closer than this count as equal, which hides binary noise such as 0.1 + 0.2 against 0.3.
constexpr long double kTolerance = 1e-9L;

// Extended-precision rounding to the nearest integer, ties to even (the
// processor's default mode). False when the value does not fit 64 bits.
bool RoundEven64(long double x, int64_t& out) {
  money::ExtendedPrecision x87;
  if (!std::isfinite(x)) return false;
  // With ties to even, 2.5 becomes 2 and 3.5 becomes 4.
  long double r = nearbyintl(x);
  // The bounds differ because -2^63 fits a signed 64-bit number and 2^63 does not. On failure out
  // is left untouched, so callers set their own fallback.
  if (r < -9223372036854775808.0L || r >= 9223372036854775808.0L) return false;
  out = static_cast<int64_t>(r);
  return true;
}

// Byte 0 is the length and the characters start at byte 1; a null pointer reads as an empty text.
// The view points into the caller's buffer and lasts only as long as that does.
std::string_view Chars(const unsigned char* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text + 1), text[0])
              : std::string_view();
}

std::string_view TrimRightBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The integer parser of the platform: leading blanks, a sign, decimal digits or
// "$" and hexadecimal digits. Hexadecimal runs to 32 bits and reads as signed.
struct IntParse {
  bool ok = false;
  int64_t value = 0;  // what was read, also when not ok
  int errorPos = 0;   // 1-based position of the first bad character
};

IntParse ParseInteger(std::string_view s) {
  IntParse r;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = i < s.size() && s[i] == '$';
  if (hex) ++i;
  // The largest magnitude accepted: 2147483647, or 2147483648 after a minus, or 4294967295 in
  // hexadecimal. Reading stops before the digit that would pass it, so "2147483648" fails at
  // position 10.
  const uint64_t limit = hex ? 0xFFFFFFFFull : 0x80000000ull - (negative ? 0 : 1);
  uint64_t magnitude = 0;
  size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0'
            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
    if (d < 0) break;
    uint64_t next = magnitude * (hex ? 16 : 10) + d;
    if (next > limit) break;
    magnitude = next;
  }
  // The 32 bits are reinterpreted as signed: "$FFFFFFFF" gives -1.
  int64_t v = hex ? static_cast<int32_t>(static_cast<uint32_t>(magnitude))
                  : static_cast<int64_t>(magnitude);
  r.value = negative ? -v : v;
  // A trailing blank is a bad character here, so callers that allow blanks trim them first. An
  // empty text fails at position 1.
  if (digits == 0 || i < s.size()) {
    r.errorPos = static_cast<int>(i) + 1;
    return r;
  }
  r.ok = true;
  return r;
}

// Floating-point text: [blanks][sign]digits[.digits][e[sign]digits], "." only.
bool ParseFloatText(std::string_view s, long double& value, int& errorPos) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  size_t start = i;
  auto digitsAt = [&](size_t& k) {
    size_t from = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    return k - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mantissa = digitsAt(i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digitsAt(i);
  }
  // One digit on either side of the point is enough: ".5" and "5." pass, "." fails.
  bool ok = mantissa > 0;
  if (ok && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Once "e" is seen its digits are required: "1e" fails at position 3, just past the end.
    ok = digitsAt(i) > 0;
  }
  if (!ok || i < s.size()) {
    errorPos = static_cast<int>(i) + 1;
    return false;
  }
  // Whole numbers of up to 18 digits are exact in an extended real: no need
  // for the slow general conversion, which gives the same value.
  std::string_view digits = s.substr(start);
  bool negative = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  if (digits.size() <= 18 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    uint64_t whole = 0;
    for (char c : digits) whole = whole * 10 + uint64_t(c - '0');
    value = negative ? -(long double)whole : (long double)whole;
    return true;
  }
  std::string copy(s.substr(start));
  long double v = strtold(copy.c_str(), nullptr);
  // Catches text that is well formed but too large, such as "1e5000"; the error position is then
  // one past the last character.
  if (!std::isfinite(v)) {
    errorPos = static_cast<int>(s.size()) + 1;
    return false;
  }
  value = v;
  return true;
}

void SetText(PStr& text, std::string_view s) { text = PStr(s); }

char gThousandsSep = 0;

// Characters beyond the maximum are dropped silently. The length byte grows with each character,
// so the text is complete wherever the copy stops.
void Append(PStr& text, std::string_view s, int maximum = 255) {
  for (char c : s) {
    if (text.b[0] >= maximum) return;
    text.b[++text.b[0]] = static_cast<unsigned char>(c);
  }
}

// Compacts in place; o never passes i, so each character is read before its place is reused.
void DeleteChars(PStr& text, std::string_view drop) {
  int o = 0;
  for (int i = 1; i <= text.b[0]; ++i)
    if (drop.find(static_cast<char>(text.b[i])) == std::string_view::npos) text.b[++o] = text.b[i];
  text.b[0] = static_cast<unsigned char>(o);
}

// Fills from the right, four bits per digit, and pads with zeros: 0x1A3 in 4 digits gives "01A3".
void HexText(uint32_t n, int digits, PStr& text) {
  static const char kHex[] = "0123456789ABCDEF";
  text.b[0] = static_cast<unsigned char>(digits);
  for (int i = digits; i >= 1; --i, n >>= 4) text.b[i] = kHex[n & 15];
}

bool SettingOn(uint16_t bit) { return (NumberFormatSettings.switches & bit) != 0; }

// The point stands in both for a missing key, through the default, and for a key with an empty
// value.
char IntlChar(const char* key) {
  char buffer[8] = "";
  GetProfileStringA("intl", key, ".", buffer, sizeof buffer);
  return buffer[0] ? buffer[0] : '.';
}

}  // namespace

//--- Arithmetic of money

Kopecks SumFromQtyPrice(double quantity, double price) {
  money::ExtendedPrecision x87;
  int64_t k = 0;
  // A product that does not fit 64 bits leaves the sum at 0. Quantity 2.5 at price 4.25 makes
  // 1062.5 kopecks, a tie, and gives 1062.
  RoundEven64(static_cast<long double>(price) * quantity * 100, k);
  return k;
}

double PriceFromSum(double quantity, Kopecks sum) {
  money::ExtendedPrecision x87;
  // A quantity that vanishes at six decimals counts as none: 0.0000001 gives price 0, not a huge
  // one.
  if (RoundDecimals(6, quantity) == 0) return 0;
  // The factor 0.01 turns kopecks into whole units: a sum of 1500 for quantity 3 gives price 5.
  long double price = static_cast<long double>(sum) / quantity * 0.01L;
  // Tested after narrowing, because a finite long double can still overflow a double.
  return std::isfinite(static_cast<double>(price)) ? static_cast<double>(price) : 0;
}

double PriceFromSumRaw(double quantity, Kopecks sum) {
  // Only an exact zero is caught here; a tiny quantity gives a very large price, where
  // PriceFromSum would give 0.
  if (quantity == 0) return 0;
  money::ExtendedPrecision x87;
  return static_cast<double>(static_cast<long double>(sum) / quantity * 0.01L);
}

Kopecks MoneyToKopecks(long double amount) {
  money::ExtendedPrecision x87;
  int64_t k = 0;
  RoundEven64(amount * 100, k);
  return k;
}

Kopecks RoundKopecks(long double amount) { return MoneyToKopecks(amount); }

long double KopecksToAmount(Kopecks kopecks) { return kopecks * 0.01L; }

int32_t RoundToInt(long double x) {
  int64_t r = 0;
  // 0 also stands for a value that is not finite or does not fit 32 bits. Where that must be told
  // from a true zero, RoundToInt64 reports failure separately.
  if (!RoundEven64(x, r) || r < INT32_MIN || r > INT32_MAX) return 0;
  return static_cast<int32_t>(r);
}

bool RoundToInt64(long double x, int64_t& n) {
  n = 0;
  return RoundEven64(x, n);
}

long double RoundDecimals(int n, long double x) {
  FPModeEnsure();  // the program's whole mode, as the library was told
  return money::RoundDecimals(n, x);
}

//--- Comparisons

bool IsZeroAmount(long double x) { return fabsl(x) < kTolerance; }
bool IsZeroAmount2(long double x) { return IsZeroAmount(x); }
bool AbsBelow(long double limit, long double x) { return limit > fabsl(x); }

// The sign follows b, not a: comparing 1 with 2 gives 1. A difference of exactly the tolerance
// already counts as unequal.
int CompareWithin(long double tolerance, long double a, long double b) {
  long double d = b - a;
  if (fabsl(d) < tolerance) return 0;
  return d > 0 ? 1 : -1;
}

int CompareAmounts(long double a, long double b) { return CompareWithin(kTolerance, a, b); }

Kopecks MaxKopecks(Kopecks a, Kopecks b) { return a > b ? a : b; }
Kopecks MinKopecks(Kopecks a, Kopecks b) { return a < b ? a : b; }
double MaxFloat(double a, double b) { return a > b ? a : b; }
double MinFloat(double a, double b) { return a < b ? a : b; }
int32_t IntMin(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t IntMax(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t IntMin2(int32_t a, int32_t b) { return IntMin(a, b); }
int32_t IntMax2(int32_t a, int32_t b) { return IntMax(a, b); }
int32_t IntMin3(int32_t a, int32_t b) { return IntMin(a, b); }
int32_t IntMax3(int32_t a, int32_t b) { return IntMax(a, b); }
uint16_t WordMin(uint16_t a, uint16_t b) { return a < b ? a : b; }
uint16_t WordMax(uint16_t a, uint16_t b) { return a > b ? a : b; }
int16_t ShortMin(int16_t a, int16_t b) { return a < b ? a : b; }
// Limits from above only; negative numbers pass unchanged.
int32_t CapAt32768(int32_t n) { return n < 32768 ? n : 32768; }

//--- Parsing

bool PStrToInt(const unsigned char* text, int32_t& value) {
  // On failure value receives the error position, not a number, so the result must be checked
  // before value is used: "12x" answers false with 3.
  IntParse p = ParseInteger(TrimRightBlanks(Chars(text)));
  value = p.ok ? static_cast<int32_t>(p.value) : p.errorPos;
  return p.ok;
}

bool PStrToLongInt(const unsigned char* text, int32_t& value) { return PStrToInt(text, value); }
bool ParseLong(const unsigned char* text, int32_t& value) { return PStrToLongInt(text, value); }

bool PStrToWord(const unsigned char* text, uint16_t& value) {
  IntParse p = ParseInteger(TrimRightBlanks(Chars(text)));
  // The range test comes on top of the 32-bit parse: "70000" and "-1" are valid integers but fail
  // here and give 0.
  bool ok = p.ok && p.value >= 0 && p.value <= 0xFFFF;
  value = ok ? static_cast<uint16_t>(p.value) : 0;
  return ok;
}

bool PStrToFloat(const unsigned char* text, long double& value) {
  int errorPos = 0;
  if (ParseFloatText(TrimRightBlanks(Chars(text)), value, errorPos)) return true;
  // As in PStrToInt, a failed parse leaves the 1-based error position in value.
  value = errorPos;
  return false;
}

bool TryParseInt(const unsigned char* text, int32_t& value) {
  // The text is not trimmed at its end, unlike in PStrToInt: "12 " fails and gives 0.
  IntParse p = ParseInteger(Chars(text));
  value = p.ok ? static_cast<int32_t>(p.value) : 0;
  return p.ok;
}

int16_t ParseShortOrMinus1(const unsigned char* text) {
  IntParse p = ParseInteger(Chars(text));
  // A valid "-1" and a bad or out-of-range text give the same answer.
  return p.ok && p.value >= INT16_MIN && p.value <= INT16_MAX ? static_cast<int16_t>(p.value)
                                                               : -1;
}

int32_t ParseLongLoose(const unsigned char* text) {
  // Ignores the ok flag and keeps what was read before the bad character: "12abc" gives 12, "abc"
  // gives 0.
  return static_cast<int32_t>(ParseInteger(Chars(text)).value);
}

bool ParseRoundedInt64(const unsigned char* text, int64_t& value) {
  long double x = 0;
  int errorPos = 0;
  if (ParseFloatText(TrimRightBlanks(Chars(text)), x, errorPos) && RoundEven64(x, value))
    return true;
  // Either step may have failed, and neither is relied on to leave a usable value.
  value = 0;
  return false;
}

//--- Number texts

void IntToText(int32_t n, PStr& text) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(n));
  SetText(text, buffer);
}

void IntToGroupedText(int32_t n, PStr& text) {
  char digits[16];
  // Widened before the sign is dropped, because -2147483648 has no positive 32-bit counterpart.
  snprintf(digits, sizeof digits, "%lld", llabs(static_cast<long long>(n)));
  std::string out = n < 0 ? "-" : "";
  size_t len = std::strlen(digits);
  for (size_t i = 0; i < len; ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234567 gets them
    // before its second and fifth digits, giving "1,234,567". The comma is fixed and does not
    // follow GetThousandsSep.
    if (i > 0 && (len - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  SetText(text, out);
}

void WordToDecimalText(uint32_t n, PStr& text) {
  char buffer[16];
  // The high and low words are joined by a point, the low one padded to at least three digits:
  // 0x00020005 gives "2.005".
  snprintf(buffer, sizeof buffer, "%u.%03u", static_cast<unsigned>(n >> 16),
           static_cast<unsigned>(n & 0xFFFF));
  SetText(text, buffer);
}

// The value 255 means "not given": no fixed width, no minimum of decimals, at most 6 decimals.
// With a width the result has exactly that many characters: padded on the left, or all asterisks
// when the number does not fit. Pad mode 2 pads with zeros, other modes with blanks.
void FormatNumber(int width, int minDecimals, int maxDecimals, PStr& text, bool separators,
                  int padMode, long double x) {
  FPModeEnsure();
  if (minDecimals == 255) minDecimals = 0;
  if (maxDecimals == 255) maxDecimals = 6;
  if (fabsl(x) < 1e-10L) x = 0;
  // Rounded as a stored value is before the fixed-point conversion sees it: its
  // binary view would show 2.675 as "2.67" where the stored value is 2.68. The
  // rounding never leaves a negative zero, so -0.004 shows no "-".
  x = money::RoundDecimals(maxDecimals, x);
  int field = width == 255 || width > 30 ? 30 : width;
  char buffer[128];
  bool fixed = true;
  if (!std::isfinite(x)) {
    std::strcpy(buffer, "*");
    fixed = false;
  } else if (fabsl(x) >= 1e36L) {
    snprintf(buffer, sizeof buffer, "%*.*LE", field, maxDecimals, x);
    fixed = false;
  } else {
    snprintf(buffer, sizeof buffer, "%*.*Lf", field, maxDecimals, x);
  }
  std::string s = buffer;
  if (fixed) {
    // The blanks that snprintf put in front are removed, since the real padding is done at the
    // end, once zeros and separators are settled.
    s.erase(0, s.find_first_not_of(' '));
    size_t point = s.find('.');
    if (point != std::string::npos) {
      // Trailing zeros go down to the minimum of decimals, then a bare point goes too: with
      // minimum 0, "2.500000" becomes "2.5" and "3.000000" becomes "3".
      while (s.size() - point - 1 > static_cast<size_t>(minDecimals) && s.back() == '0')
        s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    if (separators) {
      size_t end = s.find('.');
      if (end == std::string::npos) end = s.size();
      char sep = GetThousandsSep();
      // Works leftwards from the point, so an insertion never shifts the characters still to be
      // tested. A separator needs a digit before its group, which is why "-123" gets none.
      for (size_t pos = end; pos > 3 && s[pos - 4] >= '0' && s[pos - 4] <= '9'; pos -= 3) {
        // When the field is full the remaining separators are given up before the number is: with
        // a comma, 1234567 in width 8 shows "1234,567".
        if (width != 255 && s.size() >= static_cast<size_t>(width)) break;
        s.insert(pos - 3, 1, sep);
      }
    }
  }
  if (width != 255) {
    if (s.size() > static_cast<size_t>(width)) {
      s.assign(width, '*');
    } else if (padMode == 2) {
      // Zeros go in after the minus: -5 in width 4 gives "-005".
      size_t at = !s.empty() && s[0] == '-' ? 1 : 0;
      s.insert(at, width - s.size(), '0');
    } else {
      s.insert(0, width - s.size(), ' ');
    }
  }
  SetText(text, s);
}

void FormatNumberGrouped(PStr& text, long double x) { FormatNumber(255, 255, 255, text, true, 0, x); }
void FormatNumberPlain(PStr& text, long double x) { FormatNumber(255, 255, 255, text, false, 0, x); }

char GetThousandsSep() {
  // Zero marks a separator not yet fetched. SetThousandsSep(0) therefore makes the next call ask
  // Windows again; any other character replaces the regional one.
  if (!gThousandsSep) {
    char buffer[8] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buffer, sizeof buffer);
    gThousandsSep = buffer[0] ? buffer[0] : ',';
  }
  return gThousandsSep;
}

void SetThousandsSep(char separator) { gThousandsSep = separator; }

void RemoveThousandsSep(PStr& text) {
  char sep[1] = {GetThousandsSep()};
  DeleteChars(text, std::string_view(sep, 1));
}

void RemoveGroupingChars(PStr& text) {
  // The comma is always included because IntToGroupedText writes commas whatever the separator is.
  char chars[2] = {',', GetThousandsSep()};
  DeleteChars(text, std::string_view(chars, 2));
}

void NumberTextIntPart(const unsigned char* text, PStr& result) {
  std::string_view s = Chars(text);
  // Without a point find gives npos, and substr then takes the whole text.
  SetText(result, s.substr(0, s.find('.')));
}

void WordToHex(uint16_t n, PStr& text) { HexText(n, 4, text); }
void LongToHex(uint32_t n, PStr& text) { HexText(n, 8, text); }
void LongToHex2(uint32_t n, PStr& text) { LongToHex(n, text); }

//--- Texts of sums, quantities and prices

void FormatSum(int width, int decimals, PStr& text, long double x) {
  FormatNumber(width, decimals, decimals, text, SettingOn(kNfSepInSums), 0, x);
}

void FormatAmount(int width, int decimals, char padCharacter, PStr& text, long double x) {
  // "@" asks for zero padding; any other character gives blanks.
  FormatNumber(width, decimals, decimals, text, SettingOn(kNfSepInAmounts),
               padCharacter == '@' ? 2 : 0, x);
}

void FormatSumOrDash(int width, int minDecimals, int maxDecimals, PStr& text, long double x) {
  // The comparison is exact, so the callers below round first: a value that would be shown as 0
  // then becomes a dash too.
  if (SettingOn(kNfZeroAsDash) && x == 0) {
    PStr dash("-");
    if (width == 255)
      text = dash;
    else
      CenterToWidth(dash, width, text);
    return;
  }
  FormatNumber(width, minDecimals, maxDecimals, text, SettingOn(kNfSepInSums), 0, x);
}

void FormatKopecksWidth(int width, PStr& text, Kopecks kopecks) {
  long double x = KopecksToAmount(kopecks);
  // With kopecks switched off, 30 kopecks round to 0 before the zero test, so they can show as
  // "-".
  if (SettingOn(kNfKopecks))
    FormatSumOrDash(width, 2, 2, text, x);
  else
    FormatSumOrDash(width, 0, 0, text, RoundDecimals(0, x));
}

void FormatKopecks(PStr& text, Kopecks kopecks) {
  FormatKopecksWidth(SettingOn(kNfNoFixedWidth) ? 255 : AmountFieldWidth(), text, kopecks);
}

int AmountDecimals() { return SettingOn(kNfKopecks) ? 2 : 0; }

// Decimals are kept only if the point and one whole digit fit beside them: with kopecks on, n = 4
// gives 2 and n = 3 gives 0.
int DecimalsForDigits(int n) { return AmountDecimals() + 1 < n ? AmountDecimals() : 0; }

int NumberFieldWidth(int digits, int decimals) {
  bool grouped = SettingOn(kNfSepInSums);
  // The digits include the decimals, so separators are counted for the whole part only. Grouped,
  // 12 digits with 2 decimals need 12 + 1 + 9 / 3 = 16 places, as in "1,234,567,890.12".
  if (decimals > 0 && decimals != 255 && decimals + 1 < digits)
    return digits + 1 + (grouped ? (digits - decimals - 1) / 3 : 0);
  return digits + (grouped ? (digits - 1) / 3 : 0);
}

int AmountFieldWidth() {
  return NumberFieldWidth(NumberFormatSettings.sumDigits & 0xFF, AmountDecimals());
}

void FormatPriceWidth(int width, PStr& text, long double price) {
  int decimals = NumberFormatSettings.priceDecimals;
  // Uses the same number of decimals for rounding and for display, so the zero test sees the value
  // that will be shown.
  FormatSumOrDash(width, 0, decimals, text, RoundDecimals(decimals, price));
}

void FormatPrice(PStr& text, long double price) { FormatPriceWidth(255, text, price); }

void FormatQtyWidth(int width, PStr& text, long double quantity) {
  FormatSumOrDash(width, 0, 6, text, RoundDecimals(6, quantity));
}

void FormatQty(PStr& text, long double quantity) { FormatQtyWidth(255, text, quantity); }

void QtyWithUnitText(const unsigned char* unit, PStr& text, long double quantity) {
  FormatQty(text, quantity);
  std::string_view u = Chars(unit);
  if (!u.empty()) {
    Append(text, " ");
    // The unit is cut to its first three characters.
    Append(text, u.substr(0, 3));
  }
}

void QtyAndPriceText(const unsigned char* unit, PStr& text, long double price,
                     long double quantity) {
  // The limit covers the quantity, the carriage return and the price together. Append respects it,
  // but the quantity part is built without it, hence the final cut of the length byte.
  constexpr int kMaximum = 63;
  if (IsZeroAmount(quantity))
    text = PStr("-");
  else
    QtyWithUnitText(unit, text, quantity);
  if (!IsZeroAmount(price)) {
    PStr priceText;
    FormatPrice(priceText, price);
    Append(text, "\r", kMaximum);
    Append(text, priceText.View(), kMaximum);
  }
  if (text.b[0] > kMaximum) text.b[0] = kMaximum;
}

void QtyPriceText(const unsigned char* unit, PStr& text, Kopecks sum, long double quantity) {
  // The price is derived from the sum, so a quantity that vanishes at six decimals gives price 0
  // and no price line.
  QtyAndPriceText(unit, text, PriceFromSum(static_cast<double>(quantity), sum), quantity);
}

void FloatErrorText(char* buffer) {
  if (!buffer) return;
  PStr text;
  PStrFromResId(14643, text);
  // No buffer size is passed on; the caller must provide room for the whole text.
  PStrToCStr(buffer, text);
}

//--- Windows regional settings and spreadsheet texts

char GetIntlDecimal() { return IntlChar("sDecimal"); }
char GetIntlDateSep() { return IntlChar("sDate"); }

TSpreadsheetSeparators SpreadsheetSeparators() { return {GetIntlDecimal(), GetIntlDateSep()}; }

void NumberTextForSpreadsheet(PStr& text) { NumberTextForSpreadsheet(text, GetIntlDecimal()); }
void DateTextForSpreadsheet(PStr& text) { DateTextForSpreadsheet(text, GetIntlDateSep()); }

void NumberTextForSpreadsheet(PStr& text, char decimal) {
  // Must come before the point is replaced: where the decimal sign equals the thousands separator,
  // the new sign would be deleted again.
  RemoveThousandsSep(text);
  int n = text.b[0];
  // A "-" with no digit after it is the dash shown for zero and becomes "0"; the minus of "-5"
  // stays.
  for (int i = 1; i <= n; ++i)
    if (text.b[i] == '-' && (i == n || text.b[i + 1] < '0' || text.b[i + 1] > '9'))
      text.b[i] = '0';
  for (int i = 1; i <= n; ++i)
    if (text.b[i] == '.') {
      text.b[i] = static_cast<unsigned char>(decimal);
      break;
    }
}

void DateTextForSpreadsheet(PStr& text, char sep) {
  for (int i = 1; i <= text.b[0]; ++i)
    if (text.b[i] == '.') text.b[i] = static_cast<unsigned char>(sep);
}

void TextAsSpreadsheetFormula(PStr& text) {
  // Wraps the text as a formula that yields a string, with inner quotes doubled: A"B becomes
  // ="A""B".
  std::string out = "=\"";
  for (char c : text.View()) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  SetText(text, out);
}

//--- Pattern scanning

bool ScanFormat(const unsigned char* pattern, const unsigned char* text, void* buffer) {
  // Split the pattern into literals and the field letters between them.
  std::vector<std::string> literals(1);
  // There is always one literal more than there are letters: literals[k] stands before field k and
  // literals[k + 1] after it, which keeps the index k + 1 below in range.
  std::string letters;
  std::string_view p = Chars(pattern);
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == '%') {
      literals.back() += '%';
      ++i;
    } else if (p[i] == '%' && i + 1 < p.size() && isalpha(static_cast<unsigned char>(p[i + 1]))) {
      letters += p[++i];
      literals.emplace_back();
    } else {
      literals.back() += p[i];
    }
  }
  std::string_view t = Chars(text);
  auto* out = static_cast<unsigned char*>(buffer);
  size_t consumed = 0;  // characters of the current literal already taken
  for (size_t k = 0; k < letters.size(); ++k) {
    std::string_view lit = std::string_view(literals[k]).substr(consumed);
    if (t.substr(0, lit.size()) != lit) return false;
    t.remove_prefix(lit.size());
    const std::string& next = literals[k + 1];
    std::string_view value = t;
    consumed = 0;
    if (!next.empty()) {
      size_t at = t.find(next);
      if (at == std::string_view::npos) return false;
      value = t.substr(0, at);
      // Takes the value and the first character of the literal behind it; the next round compares
      // only the rest of that literal. After the last field, finding the literal is enough and
      // what follows is not compared.
      t.remove_prefix(at + 1);
      consumed = 1;
    } else {
      // A field with no literal after it takes all the remaining text, so a field directly behind
      // it gets an empty one.
      t = {};
    }
    PStr v(value);
    switch (letters[k]) {
      case 'd': {
        int16_t n = ParseShortOrMinus1(v);
        // Fields are packed back to back without alignment, hence memcpy: 2 bytes for "d", 4 for
        // "i" and "l", 256 for "s". The caller's buffer must hold their total.
        std::memcpy(out, &n, 2);
        out += 2;
        break;
      }
      case 'i': {
        int32_t n = 0;
        // Of the numeric fields only "i" ends the scan on a bad number; "d" stores -1 and "l" what
        // it could read. Fields before it are already in the buffer by then.
        if (!TryParseInt(v, n)) return false;
        std::memcpy(out, &n, 4);
        out += 4;
        break;
      }
      case 'l': {
        int32_t n = ParseLongLoose(v);
        std::memcpy(out, &n, 4);
        out += 4;
        break;
      }
      case 's':
        std::memcpy(out, v.b, 256);
        out += 256;
        break;
      // Any other letter skips its piece of text and stores nothing.
      default:
        break;
    }
  }
  return true;
}
