#include "accounting/AccountingGlobals.h"

#include "accounting/ConfigFile.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "core/TBaseObj.h"
#include "database/TEventNetTable.h"

void FreeAccountingTables() {
  // The change journal must not look into freed tables for the largest identifier.
  SetSequenceTables({});
  FreeObjNil(RekvDb);
  FreeObjNil(OprDb);
  FreeObjNil(PlScetDb);
  FreeObjNil(HozOpDb);
  FreeObjNil(PlOstDb);
}

void FreeAccountingGlobals() {
  FreeAccountingTables();
  DoneDataPaths();
}
