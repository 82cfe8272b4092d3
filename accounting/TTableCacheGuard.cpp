#include "accounting/TTableCacheGuard.h"

#include "accounting/PlScet.h"

// The initial balances keep no copy in memory yet: holdBalances takes nothing.
TTableCacheGuard::TTableCacheGuard(bool holdChart, bool holdBalances) {
  if (holdChart && PlScetDb) HoldsChart = LoadCodeList(PlScetDb);
}

TTableCacheGuard::~TTableCacheGuard() {
  if (HoldsChart && PlScetDb) ReleaseCodeList(PlScetDb);
}
