#pragma once
// The user's filter of business operations: what the journal query, the
// turnover computation and the pair turnovers read of it. The dialog, the
// record-by-record match and the stream form belong to the journal windows,
// which extend this type.
#include <cstdint>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/PStr.h"

constexpr int32_t kHozNumNoFrom = INT32_MIN;
constexpr int32_t kHozNumNoTo = INT32_MAX;
constexpr Kopecks kHozSumNoFrom = -9200000000000000000LL;
constexpr Kopecks kHozSumNoTo = 9200000000000000000LL;

//--- Flag bits
constexpr uint8_t hfEnabled = 0x01;
constexpr uint8_t hfReports = 0x02;     // acts on reports and turnovers
constexpr uint8_t hfIgnoreCase = 0x08;  // texts compared in upper case
constexpr uint8_t hfInvert = 0x10;      // the whole filter inverted
constexpr uint8_t hfDateRange = 0x20;

class THozOpFilter {
 public:
  DayNum DateFrom = 0;
  DayNum DateTo = kLastDayNum;  // inclusive
  // Patterns: ";" separates elements, "*" any run; empty or "*" sets no condition.
  PStr DatePattern{"*"};
  PStr ContentPattern{"*"};
  PStr DocumentPattern{"*"};
  PStr DebitPattern{"*"};
  PStr CreditPattern{"*"};
  PStr WorkPlacePattern{"*"};
  PStr CorrPattern{"*"};  // either account of an entry
  int32_t NumberFrom = kHozNumNoFrom;  // 1-based journal positions
  int32_t NumberTo = kHozNumNoTo;
  Kopecks SumFrom = kHozSumNoFrom;
  Kopecks SumTo = kHozSumNoTo;
  uint8_t Flags = 0;
  uint8_t EntryState = 0;  // 0 any; 1 "N"; 2 "H" or "N"; 3 "H"; 4 "H" or "A"; 5 "A"

  bool IsEnabled() const { return (Flags & hfEnabled) != 0; }
  bool IsOn() const { return (Flags & (hfEnabled | hfReports)) == (hfEnabled | hfReports); }
  bool DateRangeOn() const { return (Flags & hfDateRange) != 0; }
};

// The program-wide filter; nil until the program's settings are made.
extern THozOpFilter* HozOpFilter;
