#pragma once
// A users database with the requisites and definitions tables open as RekvDb
// and OprDb, freed after the test.
#include "accounting/Rekv.h"
#include "database/UsersFixture.h"

namespace dbtest {

class RekvTablesTest : public UsersTest {
 protected:
  void SetUp() override {
    UsersTest::SetUp();
    RekvDb = trw::ConstructObj<TRekvTable>([](TRekvTable&) { return true; }, db, tfQuietCreate);
    OprDb = trw::ConstructObj<TOprTable>([](TOprTable&) { return true; }, db, tfQuietCreate);
    ASSERT_TRUE(RekvDb && GetMainCursor(RekvDb) && OprDb && GetMainCursor(OprDb));
  }
  void TearDown() override {
    FreeObjNil(RekvDb);
    FreeObjNil(OprDb);
    UsersTest::TearDown();
  }
};

}  // namespace dbtest
