// The known units: built from the accounts that keep quantities, joined by
// the units of accounts saved later, each once.
#include "accounting/ScetUnits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChartTest.h"
#include "accounting/opening/OpenDatabase.h"

namespace {

class ScetUnitsTest : public charttest::ChartTest {
 protected:
  void TearDown() override {
    FreeScetUnitList();
    ChartTest::TearDown();
  }
  void Add(const char* code, uint16_t flags, const char* unit) {
    std::unique_ptr<TScetRec> account(NewScetRec(PStr(code), flags, PStr("n")));
    account->Unit = PStr(unit);
    ASSERT_EQ(PlScetDb->Insert(account.get()), 0) << code;
  }
  static std::vector<std::string> Units() {
    std::vector<std::string> out;
    TScetUnitList* list = ScetUnitList();
    for (int32_t i = 0; list && i < list->Count; ++i) {
      PStr unit;
      list->UnitAt(i, unit);
      out.push_back(std::string(unit.View()));
    }
    return out;
  }
};

TEST_F(ScetUnitsTest, BuiltFromQuantityAccountsThenJoinedBySavedOnes) {
  Add("10/1", 1 | sfQuantity, "kg");
  Add("10/2", 1 | sfQuantity, " kg");
  Add("10/3", 1 | sfQuantity, "\xF8\xF2");  // "шт"
  Add("41", 1, "m");                        // no quantities
  Add("20", 1 | sfQuantity, "box");
  Add("20/1", 1 | sfQuantity, "");          // makes 20 a group
  EXPECT_EQ(Units(), (std::vector<std::string>{"kg", "\xF8\xF2"}));
  std::unique_ptr<TScetRec> saved(NewScetRec(PStr("43"), 1 | sfQuantity, PStr("n")));
  saved->Unit = PStr("l");
  RememberScetUnit(saved.get());
  RememberScetUnit(saved.get());
  saved->Flags = 1;
  saved->Unit = PStr("pcs");
  RememberScetUnit(saved.get());
  EXPECT_EQ(Units(), (std::vector<std::string>{"kg", "l", "\xF8\xF2"}));
  // Leaving the database (closing or switching) drops the list; the next
  // one is built again from the chart.
  DropAccountingCaches();
  EXPECT_EQ(Units(), (std::vector<std::string>{"kg", "\xF8\xF2"}));
}

}  // namespace
