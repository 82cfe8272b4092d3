/*
 * Takes the requested holds when made and, when destroyed, gives back in reverse order only those
 * that were granted.
 */
#include "accounting/TTableCacheGuard.h"

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"

TTableCacheGuard::TTableCacheGuard(bool holdChart, bool holdBalances) {
  if (holdChart && PlScetDb) HoldsChart = LoadCodeList(PlScetDb);
  if (holdBalances && PlOstDb) HoldsBalances = BeginOstList(PlOstDb);
}

TTableCacheGuard::~TTableCacheGuard() {
  if (HoldsBalances && PlOstDb) EndOstList(PlOstDb);
  if (HoldsChart && PlScetDb) ReleaseCodeList(PlScetDb);
}
