// The chart as a user whose account list names the accounts kept from him.
#include <gtest/gtest.h>

#include "ChartTest.h"
#include "accounting/TTableCacheGuard.h"

using namespace charttest;

TEST_F(ChartTest, ExcludedAccountsAndTheirSubAccountsAreHidden) {
  AddAll({"01", "20", "20/1", "201", "5%", "5a/1"});
  AddUser("Sidorov", "", urExcludeScets, 3, "20;5%");
  Become("Sidorov");
  for (bool inMemory : {false, true}) {
    TTableCacheGuard guard(inMemory, false);
    EXPECT_EQ(Selected("", false), Codes({"01", "201", "5a/1"})) << inMemory;
    EXPECT_FALSE(ScetExists(PStr("20/1"))) << inMemory;
    EXPECT_TRUE(ScetExists(PStr("201"))) << inMemory;
  }
  // The same list limits what he may write.
  TScetRec* a = NewScetRec(PStr("20/2"), 1, PStr("x"));
  EXPECT_EQ(PlScetDb->Insert(a), 1);
  delete a;
  a = NewScetRec(PStr("01/1"), 1, PStr("x"));
  EXPECT_EQ(PlScetDb->Insert(a), 0);
  delete a;
}
