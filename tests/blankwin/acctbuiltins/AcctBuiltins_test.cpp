// The accounting and report built-ins run by programs, directly and as
// compiled code: moving entries (equal codes change nothing; a move takes
// sub-accounts along), the report period refused for a period of no days and
// taken otherwise, and the reports and the blank's export answering false
// where there is nothing to show or export.
#include "AccountLangFixture.h"
#include "blankwin/acctbuiltins/AcctBuiltins.h"
#include "bridges/BlankExport.h"

namespace {

// The names the fixture's first steps read (the Administrator's) come from the language library.
struct BindLangLib : testing::Environment {
  void SetUp() override { BindLangLibrary(); }
};
const auto* const kBinding = testing::AddGlobalTestEnvironment(new BindLangLib);

class AcctBuiltinsTest : public AccountLangTest {
 protected:
  void SetUp() override {
    InstallAcctBuiltins();
    bridges::InstallBlankExportBuiltin();
    AccountLangTest::SetUp();
  }
  // Runs the program both ways; the variables' texts of the compiled run.
  std::vector<std::string> RunBoth(const std::vector<std::string>& exprs) {
    std::string text;
    for (size_t i = 0; i < exprs.size(); ++i) text += "V" + std::to_string(i) + " = " + exprs[i] + "\n";
    std::vector<std::string> out;
    EXPECT_TRUE(RunDirect(text)) << Messages();
    std::vector<std::string> direct;
    for (size_t i = 0; i < exprs.size(); ++i) direct.push_back(DirectVar("V" + std::to_string(i)));
    EXPECT_TRUE(RunCompiled(text)) << Messages();
    for (size_t i = 0; i < exprs.size(); ++i) out.push_back(CompiledVar("V" + std::to_string(i)));
    EXPECT_EQ(direct, out);
    return out;
  }
};

TEST_F(AcctBuiltinsTest, FunctionsOnATableOfCases) {
  AppendAsHeld(Day(1), {{"60", "51", 100}, {"60/1", "51", 200}});
  AppendAsHeld(Day(2), {{"51", "600", 300}});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ПЕРЕНОС_ПРОВ(\"60\", \"60\")", "ДА"},
      {"ПЕРЕНОС_ПРОВ(\"60\", \"62\")", "ДА"},
      {"ТЕК_SHP", "\"\""},  // a string shows in its quotes
      {"ПОКАЗАТЬ_ОТЧЕТ(\"99\", \"Оборотная\")", "НЕТ"},
      {"ЭКСПОРТ_ОТЧЕТА(\"99\", \"О\", \"EXCEL\", \"r.xlsx\")", "НЕТ"},
      {"ЭКСПОРТ_БЛАНКА(\"EXCEL\", \"b.xlsx\")", "НЕТ"},  // no blank window of its own
  };
  std::vector<std::string> exprs, expected;
  for (const auto& [e, v] : cases) exprs.push_back(e), expected.push_back(v);
  EXPECT_EQ(RunBoth(exprs), expected);
  // The entries of the account and its sub-account moved; the look-alike stayed.
  std::vector<std::string> codes;
  for (const auto& row : ProvRows()) codes.push_back(row.debit + "/" + row.credit);
  EXPECT_EQ(codes, (std::vector<std::string>{"62/51", "62/1/51", "51/600"}));
}

TEST_F(AcctBuiltinsTest, TheReportPeriodMustHaveDays) {
  EXPECT_FALSE(RunDirect("УСТ_ОТЧ_ПЕРИОД(ДАТА(1, 2, 2024), ДАТА(1, 2, 2024))"));
  EXPECT_NE(Messages().find("Дата начала отчетного периода должна быть меньше даты окончания"), std::string::npos)
      << Messages();
  ASSERT_TRUE(RunCompiled("УСТ_ОТЧ_ПЕРИОД(ДАТА(1, 2, 2024), ДАТА(29, 2, 2024))")) << Messages();
  EXPECT_EQ(SettingsWord(ReportingBlock, kReportPeriodStartByte), EncodeDayNum(1, 2, 2024));
  EXPECT_EQ(SettingsWord(ReportingBlock, kReportPeriodEndByte), EncodeDayNum(29, 2, 2024));
}

TEST_F(AcctBuiltinsTest, DeletingAnUnknownNameChangesNothing) {
  EXPECT_TRUE(RunDirect("УДАЛИТЬ_РЕКВИЗИТ(\"НЕТ_ТАКОГО\")\nУДАЛИТЬ_ОПРЕДЕЛЕНИЕ(\"НЕТ_ТАКОГО\")\nНОВЫЙ_SHP(\"x.shp\")"))
      << Messages();
}

}  // namespace
