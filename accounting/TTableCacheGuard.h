#pragma once
// Holds the in-memory copy of the chart of accounts for as long as the guard
// lives (a report that reads the chart many times): the first use builds the
// copy, the last release frees it.
#include "core/TBaseObj.h"

class TTableCacheGuard : public TBaseObj {
 public:
  bool HoldsChart = false;
  bool HoldsBalances = false;

  // A use that cannot be had is not held.
  TTableCacheGuard(bool holdChart, bool holdBalances);
  ~TTableCacheGuard() override;
};
