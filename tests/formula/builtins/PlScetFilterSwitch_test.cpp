// The chart filter's switch as programs set and read it: ВКЛ_ФИЛЬТР_ПС,
// ВЫКЛ_ФИЛЬТР_ПС and ФИЛЬТР_ПС_ВКЛ, compiled and in the direct interpreter,
// and the switch narrowing what the chart shows.
#include "AccountLangFixture.h"
#include "formula/builtins/PlScetFilter.h"

namespace {

class PlScetFilterSwitchTest : public AccountLangTest {
 protected:
  void SetUp() override {
    AccountLangTest::SetUp();
    ResetPlScetFilter(GetPlScetFilter());
    SetPlScetFilterOn(false);
  }
  void TearDown() override {
    ResetPlScetFilter(GetPlScetFilter());
    SetPlScetFilterOn(false);
    AccountLangTest::TearDown();
  }
};

TEST_F(PlScetFilterSwitchTest, ProgramsSwitchTheChartFilterAndReadTheSwitch) {
  const std::string program =
      "А = ФИЛЬТР_ПС_ВКЛ\n"
      "ВКЛ_ФИЛЬТР_ПС\n"
      "Б = ФИЛЬТР_ПС_ВКЛ\n"
      "ВКЛ_ФИЛЬТР_ПС\n"  // switching on what is on changes nothing
      "В = ФИЛЬТР_ПС_ВКЛ\n"
      "ВЫКЛ_ФИЛЬТР_ПС\n"
      "Г = ФИЛЬТР_ПС_ВКЛ\n";
  for (bool compiledRun : {true, false}) {
    SCOPED_TRACE(compiledRun ? "compiled" : "direct");
    SetPlScetFilterOn(false);
    bool ran = compiledRun ? RunCompiled(program) : RunDirect(program);
    ASSERT_TRUE(ran) << Messages();
    auto var = [&](const char* name) { return compiledRun ? CompiledVar(name) : DirectVar(name); };
    EXPECT_EQ(var("А"), "НЕТ");
    EXPECT_EQ(var("Б"), "ДА");
    EXPECT_EQ(var("В"), "ДА");
    EXPECT_EQ(var("Г"), "НЕТ");
    EXPECT_FALSE(IsPlScetFilterOn());
  }
  // The switch left on by a program narrows the chart by the filter's rule;
  // the filter's values stay as they were.
  GetPlScetFilter().Code = PStr("6*");
  std::unique_ptr<TScetRec> cash(NewScetRec(PStr("50"), 1, PStr("Касса"_ru)));
  ASSERT_TRUE(RunCompiled("ВКЛ_ФИЛЬТР_ПС")) << Messages();
  EXPECT_TRUE(IsPlScetFilterOn());
  EXPECT_EQ(std::string(GetPlScetFilter().Code.View()), "6*");
  EXPECT_FALSE(PlScetFilterPasses(cash.get()));
  ASSERT_TRUE(RunCompiled("ВЫКЛ_ФИЛЬТР_ПС")) << Messages();
  EXPECT_TRUE(PlScetFilterPasses(cash.get()));
}

}  // namespace
