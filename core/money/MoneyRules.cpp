// The rounding rules of money: see MoneyRules.h.
#include "core/money/MoneyRules.h"

#include <cmath>

namespace money {

namespace {

constexpr long double kTwo63 = 9223372036854775808.0L;

long double PowerOfTen(int n) {
  long double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;  // exact up to 10^27 in 64 mantissa bits
  return p;
}

// The whole number nearest c (|c| < 2^63), halves away from zero, a half judged
// in millionths. Whole parts by conversion, not truncl and roundl: every money
// value read from the engine comes through here, and those are slow calls.
long double RoundScaled(long double c) {
  long double d = static_cast<long double>(static_cast<int64_t>(c));  // toward zero
  // The millionths of the fraction, rounded half up; 0.5 is added exactly
  // wherever the sum can reach the half's 500000.
  int64_t e = static_cast<int64_t>(fabsl(c - d) * 1000000.0L + 0.5L);
  if (e >= 500000) d += c >= 0 ? 1 : -1;
  return d;
}

// Precision control 64 bits (bits 8-9 set), rounding control nearest (bits 10-11 clear).
constexpr uint16_t kPrecisionAndRounding = 0x0F00;
constexpr uint16_t kExtendedNearest = 0x0300;

}  // namespace

ExtendedPrecision::ExtendedPrecision() {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ __volatile__("fnstcw %0" : "=m"(saved_) : : "memory");
  if ((saved_ & kPrecisionAndRounding) == kExtendedNearest) return;
  uint16_t word = static_cast<uint16_t>((saved_ & ~kPrecisionAndRounding) | kExtendedNearest);
  __asm__ __volatile__("fldcw %0" : : "m"(word) : "memory");
  changed_ = true;
#endif
}

ExtendedPrecision::~ExtendedPrecision() {
#if defined(__i386__) || defined(__x86_64__)
  if (changed_) __asm__ __volatile__("fldcw %0" : : "m"(saved_) : "memory");
#endif
}

long double RoundDecimals(int n, long double x) {
  ExtendedPrecision x87;
  if (!std::isfinite(x)) return x;
  long double b = PowerOfTen(n < 0 ? -n : n);
  long double c = n < 0 ? x / b : x * b;
  // Beyond 2^63 every long double is whole: nothing is left to round.
  if (fabsl(c) >= kTwo63) return x;
  long double d = RoundScaled(c);
  long double r = n < 0 ? d * b : d / b;
  return r == 0 ? 0 : r;
}

bool ScaledFromBinary(long double x, int places, int64_t& count) {
  ExtendedPrecision x87;
  count = 0;
  if (!std::isfinite(x) || places < 0 || places > 27) return false;
  long double c = x * PowerOfTen(places);
  if (!(fabsl(c) < kTwo63 - 1)) return false;
  // A stored money value is the double nearest its decimal: c is within a
  // hair of a whole number. Below 2^40 a double holds c to 2^-13, so a
  // fraction under a quarter (or over three quarters) of it is that of c as
  // well, far from the half the rule judges: the whole number is the answer.
  double y = static_cast<double>(c);
  if (std::fabs(y) < 0x1p40) {
    int64_t whole = static_cast<int64_t>(y);  // toward zero
    double fraction = y - static_cast<double>(whole);
    if (std::fabs(fraction) < 0.25) {
      count = whole;
      return true;
    }
    if (std::fabs(fraction) > 0.75) {
      count = whole + (fraction > 0 ? 1 : -1);
      return true;
    }
  }
  count = static_cast<int64_t>(RoundScaled(c));
  return true;
}

void RoundDigits(std::string& digits, size_t drop, Ties ties) {
  if (drop == 0) return;
  if (drop > digits.size()) digits.insert(0, drop - digits.size(), '0');
  size_t keep = digits.size() - drop;
  char first = digits[keep];
  bool beyondHalf = digits.find_first_not_of('0', keep + 1) != std::string::npos;
  digits.resize(keep);
  bool lastOdd = keep > 0 && (digits[keep - 1] - '0') % 2 == 1;
  bool up = first > '5' || (first == '5' && (beyondHalf || ties == Ties::AwayFromZero || lastOdd));
  if (digits.empty()) digits.push_back('0');
  if (!up) return;
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0)
    digits.insert(digits.begin(), '1');
  else
    ++digits[i - 1];
}

}  // namespace money
