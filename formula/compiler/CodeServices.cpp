/*
 * Keeps the one table of data services that compiled code calls through, filled from the start
 * with the accounting layer's functions. Installing a table sets every member anew: a nil one goes
 * back to its default, not to what was installed before, so a table of nils restores the defaults.
 */
#include "formula/compiler/CodeServices.h"

#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "database/TDbTable.h"

namespace {

bool WalkChart(TAccountVisit visit, void* data) {
  if (!PlScetDb) return false;
  struct Walk {
    TAccountVisit visit;
    void* data;
  } walk{visit, data};
  // The answer is turned round: the visitor says true to go on, while true from this callback ends
  // the walk.
  int32_t r = ForEachRecord(PlScetDb, [&walk](TDbRecord* record) {
    return !walk.visit(static_cast<TScetRec*>(record)->Code, walk.data);
  });
  return r != -2;
}

TCodeDataServices Defaults() {
  TCodeDataServices s;
  s.FindRekvOrOpr = FindRekvOrOpr;
  s.StoreRekvOpr = StoreRekvOprNotify;
  s.WalkAccounts = WalkChart;
  return s;
}

TCodeDataServices gServices = Defaults();

}  // namespace

void SetCodeDataServices(const TCodeDataServices& services) {
  TCodeDataServices d = Defaults();
  gServices.FindRekvOrOpr = services.FindRekvOrOpr ? services.FindRekvOrOpr : d.FindRekvOrOpr;
  gServices.StoreRekvOpr = services.StoreRekvOpr ? services.StoreRekvOpr : d.StoreRekvOpr;
  gServices.WalkAccounts = services.WalkAccounts ? services.WalkAccounts : d.WalkAccounts;
}

const TCodeDataServices& CodeServices() { return gServices; }
