#pragma once
// Shared by the benchmarks over the journal of operations: a user who may use
// every work place and account, the change journal and the operations table
// on a bench folder, and their release.
#include "accounting/HozOp.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"

namespace bench {

// False when a table cannot be made.
inline bool OpenJournalTables(DbeDatabase* db) {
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
  HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
  if (!EventNetDb || !HozOpDb) return false;
  SetSequenceTables({HozOpDb, HozOpDb->Provs});
  SetTableServices(NetTableServices());
  return true;
}

inline void CloseJournalTables() {
  SetSequenceTables({});
  FreeObjNil(HozOpDb);
  FreeObjNil(EventNetDb);
  LogOut();
  FreeObjNil(UserDb);
}

}  // namespace bench
