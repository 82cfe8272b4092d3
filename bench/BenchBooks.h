#pragma once
// The program-wide tables the accounting layer works on, opened on a bench
// folder with the administrator logged in, as the program has them after its
// login. A bench stops at once when one cannot be opened.
#include <cstdio>
#include <cstdlib>

#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "BenchLayer.h"
#include "core/UiText.h"
#include "database/Users.h"

namespace bench {

inline void OpenBooks(const LayerFolder& folder, bool balances) {
  auto stop = [](const char* what) {
    std::printf("failed: %s\n", what);
    std::exit(1);
  };
  if (!folder.ok) stop("database folder");
  UserDb = trw::ConstructObj<TUserTable>([](TUserTable&) { return true; }, folder.db,
                                         uint16_t(tfCursorMode | tfQuietCreate));
  if (!UserDb || CheckLogin(PStr(trw::UiText(18503)), "").result != TLoginResult::Accepted) stop("login");
  PlScetDb = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, folder.db, uint16_t(tfQuietCreate));
  if (balances)
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, folder.db, uint16_t(tfQuietCreate));
  HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, folder.db, uint16_t(tfQuietCreate));
  if (!PlScetDb || !HozOpDb || (balances && !PlOstDb)) stop("tables");
}

}  // namespace bench
