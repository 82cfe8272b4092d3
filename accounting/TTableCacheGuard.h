#pragma once
// Holds the in-memory copies of the chart of accounts and of the initial
// balances for as long as the guard lives (a report that reads them many
// times): the first use builds a copy, the last release frees it.
#include "core/TBaseObj.h"

class TTableCacheGuard : public TBaseObj {
 public:
  bool HoldsChart = false;
  bool HoldsBalances = false;

  // A use that cannot be had is not held.
  TTableCacheGuard(bool holdChart, bool holdBalances);
  ~TTableCacheGuard() override;
};
