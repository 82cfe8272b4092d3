#pragma once
// The chart-of-accounts filter: patterns of codes, names and units, choices
// on the account's marks and ranges of its initial balance and fixed price.
// One program-wide filter with its on/off switch narrows the chart window;
// programs hold copies of it in objects of type ТИП_ФИЛЬТР_ПС and keep them
// in filter files (FPS).
#include <cstdint>
#include <string>

#include "core/PStr.h"

class TScetRec;

// A bound pair at these values sets no range.
constexpr double kFilterLowNone = -9.2e18, kFilterHighNone = 9.2e18;
constexpr int64_t kFilterSumLowNone = -9200000000000000000LL, kFilterSumHighNone = 9200000000000000000LL;

// Tri-state choices: 0 any, 1 must be so, 2 must not be so.
enum : int { kPsActive, kPsPassive, kPsAnalytic, kPsFixedPrice, kPsQuantity, kPsCollapsed, kPsChoices };

struct TPlScetFilter {
  PStr Code = PStr("*"), Name = PStr("*"), Units = PStr("*");
  uint8_t Choice[kPsChoices] = {};
  int64_t SumLow = kFilterSumLowNone, SumHigh = kFilterSumHighNone;  // hundredths
  double QtyLow = kFilterLowNone, QtyHigh = kFilterHighNone;
  double PriceLow = kFilterLowNone, PriceHigh = kFilterHighNone;    // hundredths
  uint8_t IgnoreCase = 0;
  uint8_t LastLevel = 0;  // 0: accounts with sub-accounts always pass
};

TPlScetFilter& GetPlScetFilter();
void SetPlScetFilterOn(bool on);
bool IsPlScetFilterOn();
void ResetPlScetFilter(TPlScetFilter& filter);
bool PlScetFilterMatches(const TPlScetFilter& filter, TScetRec* account);
// The program-wide filter, when on, lets the account pass.
bool PlScetFilterPasses(TScetRec* account);

// An empty name is "*"; ".FPS" added without an extension; a relative name
// goes into the filters folder.
std::string PlScetFilterFileName(const std::string& name);
bool LoadPlScetFilterFile(const std::string& name, TPlScetFilter& filter);
bool SavePlScetFilterFile(const std::string& name, const TPlScetFilter& filter);
class TUiObject;
// The filter dialog (installed by the program); true on OK.
bool EditPlScetFilter(TUiObject* owner, TPlScetFilter& filter);
