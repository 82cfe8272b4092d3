#pragma once
// The cache of initial balances per side for every account of the chart,
// groups included: leaf balances read by one query, placed on the debit or
// credit side by the account's side, and rolled up into the ancestor groups,
// each collapsed group netted on the way. Windows and reports read it; every
// change of the chart or of balances makes it invalid.
#include <cstdint>

#include "core/Numbers.h"

class TPlScetTable;
class TPlOstTable;
class TScetRec;

// Side totals of an account.
struct TOstTotals {
  Kopecks DebitSum = 0;
  Kopecks CreditSum = 0;
  double DebitQty = 0;
  double CreditQty = 0;
};
static_assert(sizeof(TOstTotals) == 32);

// Command 50003: initial balances changed.
constexpr uint16_t kCmOstChanged = 50003;

bool BuildOstCache(TPlScetTable* chart, TPlOstTable* balances);
// Zeros for a missing account, cache or entry and while the cache is invalid;
// always true.
bool GetOstTotals(TScetRec* account, TOstTotals& out);
bool IsOstCacheValid();
void InvalidateOstCache();
void FreeOstCache();
void NotifyOstChanged();
