#pragma once
// The rounding rules of money in one place, below both the database engine and
// the core, so that a value is rounded the same way wherever it is shown or stored.
//
//   kopecks, sums from quantity and price   nearest, ties to even
//   RoundDecimals, decimal places of stored and shown values
//                                           nearest, halves away from zero; for a
//                                           binary value a half is judged in
//                                           millionths of the last place kept, so
//                                           2.675 (2.67499999... as a double) is a half
//
// Decimal values are rescaled as digits, rounded once: never place by place
// (0.1451 to two places is 0.15, not 0.14 by way of 0.145).
#include <cstdint>
#include <string>

namespace money {

enum class Ties { Even, AwayFromZero };

// The x87 unit at 64-bit precision and rounding to the nearest for the life of
// the object; the caller's control word comes back after. An outside library
// may leave 53 bits behind, and a sum rounded there can lose a kopeck. Every
// routine that rounds money holds one while it computes.
class ExtendedPrecision {
 public:
  ExtendedPrecision();
  ~ExtendedPrecision();
  ExtendedPrecision(const ExtendedPrecision&) = delete;
  ExtendedPrecision& operator=(const ExtendedPrecision&) = delete;

 private:
  uint16_t saved_ = 0;
  bool changed_ = false;
};

// x rounded to n decimals (a negative n rounds to tens, hundreds...), halves away
// from zero by the millionths step. The power of ten is exact: for a negative n
// it divides, never multiplies by an inexact 0.1. Never answers a negative zero.
long double RoundDecimals(int n, long double x);

// x as a whole count of 10^-places units by the rule of RoundDecimals; false
// when x is not finite or the count does not fit 64 bits.
bool ScaledFromBinary(long double x, int places, int64_t& count);

// Drops the last `drop` digits of the decimal magnitude `digits` (most significant
// first), rounding once by ties; the result may gain a digit ("995", 1 -> "100").
// A drop of every digit rounds against a kept part of 0.
void RoundDigits(std::string& digits, size_t drop, Ties ties);

}  // namespace money
