#pragma once
// Shared by the benchmarks over the journal of operations: a user who may use
// every work place and account, the change journal and the operations table
// (with the chart and the balances when asked) on a bench folder, and their
// release.
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"

namespace bench {

// False when a table cannot be made.
inline bool OpenJournalTables(DbeDatabase* db, bool withChart = false) {
  DbeSetNetUserName("bench");
  UserDb = trw::ConstructObj<TUserTable>([](TUserTable&) { return true; }, db, uint16_t(tfCursorMode | tfQuietCreate));
  if (!UserDb) return false;
  auto* user = new TUserRec;
  user->InitFields();
  user->Init(PStr("bench"));
  user->WorkPlaces1 = user->WorkPlaces2 = PStr("*");
  user->Scets1 = user->Scets2 = PStr("*");
  UserDb->SetCurrentUser(user);
  EventNetDb = trw::ConstructObj<TEventNetTable>([](TEventNetTable&) { return true; }, db,
                                                 uint16_t(tfCursorMode | tfQuietCreate));
  if (withChart) {
    PlScetDb = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, db, uint16_t(tfQuietCreate));
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    if (!PlScetDb || !PlOstDb) return false;
  }
  HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
  if (!EventNetDb || !HozOpDb) return false;
  if (withChart)
    SetSequenceTables({PlScetDb, PlOstDb, HozOpDb, HozOpDb->Provs});
  else
    SetSequenceTables({HozOpDb, HozOpDb->Provs});
  SetTableServices(NetTableServices());
  return true;
}

inline void CloseJournalTables() {
  SetSequenceTables({});
  FreeObjNil(HozOpDb);
  FreeObjNil(PlOstDb);
  FreeObjNil(PlScetDb);
  FreeObjNil(EventNetDb);
  LogOut();
  FreeObjNil(UserDb);
}

}  // namespace bench
