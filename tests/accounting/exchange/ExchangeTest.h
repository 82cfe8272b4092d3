#pragma once
// A fresh database with a small chart, the balances as PlOstDb and the journal
// as HozOpDb, the Administrator logged in; files go to the test's folder.
#include <string>

#include "accounting/HozOpTest.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/exchange/ShpFiles.h"
#include "dbengine/DbEngine.h"

namespace exchangetest {

class ExchangeTest : public hozoptest::HozOpTest {
 public:
  void SetUp() override {
    HozOpTest::SetUp();
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  }
  void TearDown() override {
    FreeObjNil(PlOstDb);
    HozOpTest::TearDown();
  }
  std::string Path(const char* name) { return dir + "\\" + name; }
  // True when nothing of a load holds the database: no load runs and the
  // engine has no transaction open (it can begin one of its own).
  static bool NoLoadHeld() {
    if (InExchangeLoad() || !PlScetDb) return false;
    if (DbeBeginTransaction(PlScetDb->Db) != kDbeOk) return false;
    return DbeEndTransaction(PlScetDb->Db, false) == kDbeOk;
  }
};

}  // namespace exchangetest
