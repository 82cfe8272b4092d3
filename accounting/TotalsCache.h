#pragma once
// Totals caches: for every account with a balance or turnovers in the period of
// the turnover cache, and for each of its ancestor groups, one balance record,
// rolled up once per computed period. Cache 1 serves the chart, balance and
// turnover-sheet windows, cache 2 the blank language; both are built the same
// way and become invalid whenever the turnover caches are reset.
#include <cstdint>

#include "accounting/BalanceRecord.h"

class TCodeTable;
class TKeyedRecordDict;
class TScetRec;

// Balance records of the leaf accounts (every account of the chart, or those
// below group) from their turnover records (GetTurnoverRecord with mode), put
// into dict under their codes and rolled up into each ancestor group, a
// collapsed group netted (NetBalanceRecord) before it passes its figures up.
// Every group total of the program comes from here. wait: show the wait window.
bool RollUpTotals(TCodeTable* chart, const unsigned char* group, uint16_t mode, TKeyedRecordDict* dict, bool wait);

bool EnsureTotalsCache(TCodeTable* chart);
bool EnsureTotalsCache2(TCodeTable* chart);
// Zeros when the account or the cache is unusable or the account has no
// figures; always true.
bool LookupTotals(TScetRec* account, TBalanceRec& record);
bool LookupTotals2(TScetRec* account, TBalanceRec& record);
void InvalidateTotalsCaches();
void FreeTotalsCaches();
