#pragma once
// The program-wide tables the accounting layer works on, opened on a bench
// folder with the administrator logged in, as the program has them after its
// login, and closed again at the bench's end. A bench stops at once when one
// cannot be opened.
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "BenchCheck.h"
#include "BenchLayer.h"
#include "core/UiText.h"
#include "database/Users.h"

namespace bench {

inline void OpenBooks(const LayerFolder& folder, bool balances) {
  Require(folder.ok, "database folder");
  UserDb = trw::ConstructObj<TUserTable>([](TUserTable&) { return true; }, folder.db,
                                         uint16_t(tfCursorMode | tfQuietCreate));
  Require(UserDb && CheckLogin(PStr(trw::UiText(18503)), "").result == TLoginResult::Accepted, "login");
  PlScetDb = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, folder.db, uint16_t(tfQuietCreate));
  if (balances)
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, folder.db, uint16_t(tfQuietCreate));
  HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, folder.db, uint16_t(tfQuietCreate));
  Require(PlScetDb && HozOpDb && (!balances || PlOstDb), "tables");
}

inline void CloseBooks() {
  FreeObjNil(HozOpDb);
  FreeObjNil(PlOstDb);
  FreeObjNil(PlScetDb);
  LogOut();
  delete UserDb;
  UserDb = nullptr;
}

}  // namespace bench
