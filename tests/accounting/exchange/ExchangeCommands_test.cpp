// The load command without its file dialog: the questions before the data is
// replaced, dBASE files by data kind, and loads that leave the data as it was
// when a question is refused or the right is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "accounting/ConfigFile.h"
#include "accounting/exchange/ExchangeTest.h"
#include "accounting/exchange/DbfExchange.h"
#include "accounting/exchange/commands/ExchangeCommands.h"
#include "core/Text1251.h"

namespace {


class ExchangeCommandsTest : public exchangetest::ExchangeTest {
 public:
  void SetUp() override {
    ExchangeTest::SetUp();
    Append(Day(2), {{"51", "60", 500}}, "first");
    Append(Day(3), {{"60", "51", 700}}, "second");
  }
  static std::vector<std::string> Codes() {
    std::vector<std::string> out;
    RereadCursors(PlScetDb);
    ForEachRecord(PlScetDb, [&](TDbRecord* r) {
      out.push_back(std::string(static_cast<TScetRec*>(r)->Code.View()));
      return false;
    });
    return out;
  }
};

// A dBASE chart replaces the chart and empties the journal too; the operations
// layout replaces only the journal.
TEST_F(ExchangeCommandsTest, DbaseFilesReplaceTheDataOfTheirKind) {
  const std::string chart = Path("CH.DBF");
  const std::string ops = Path("OPS.DBF");
  ASSERT_TRUE(ExportScetDbf(chart, PlScetDb, PlOstDb, false));
  ASSERT_TRUE(ExportHozOpDbf(ops, PlScetDb, HozOpDb, false, false));
  const auto codes = Codes();
  const auto journal = Journal();

  {
    TModalRecorder boxes({IDYES, IDYES});  // replace, and empty the journal
    EXPECT_TRUE(LoadExchangeData(ops, kExchangeOps, false));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_NE(boxes.Shown()[0].text.find("Удалить все хозяйственные операции"_ru), std::string::npos);
  }
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(ConfigSettings.ExchangeFileName, ops);

  {
    TModalRecorder boxes({IDYES, IDYES, IDYES});  // replace, then each non-empty table
    EXPECT_TRUE(LoadExchangeData(chart, kExchangeChart, false));
    EXPECT_NE(boxes.Shown().at(0).text.find("Удалить все счета и хозяйственные операции"_ru), std::string::npos);
  }
  EXPECT_EQ(Codes(), codes);
  EXPECT_TRUE(Journal().empty());
}

// No to any question, a missing right, or a damaged file: nothing changes.
TEST_F(ExchangeCommandsTest, RefusedOrFailedLoadsKeepTheData) {
  const std::string chart = Path("CH.DBF");
  ASSERT_TRUE(ExportScetDbf(chart, PlScetDb, PlOstDb, false));
  const auto codes = Codes();
  const auto journal = Journal();
  {
    TModalRecorder boxes;  // No is the default; a refused dBASE load still counts as done
    LoadExchangeData(chart, kExchangeChart, false);
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
  {
    TModalRecorder boxes({IDYES, IDNO});
    LoadExchangeData(chart, kExchangeChart, false);
  }
  {
    const std::string bad = Path("BAD.DBF");
    std::ofstream(bad, std::ios::binary) << "not a table at all";
    TModalRecorder boxes;
    LoadExchangeData(bad, kExchangeChart, true);
    EXPECT_FALSE(boxes.Shown().empty());
  }
  AddUser("clerk", "", urReports, 1);
  Become("clerk");
  {
    TModalRecorder boxes;
    EXPECT_FALSE(LoadExchangeData(chart, kExchangeChart, true));
    SaveExchangeFileAs(kExchangeChart, false, false, Path("NEW.DBF"));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Нет прав на обмен данными с файлом"_ru);
  }
  EXPECT_EQ(GetFileAttributesA(Path("NEW.DBF").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Codes(), codes);
  EXPECT_EQ(Journal(), journal);
}

TEST_F(ExchangeCommandsTest, OnlyExchangeFilesOpenByName) {
  TModalRecorder boxes;
  EXPECT_FALSE(OpenFileByName(Path("REPORT.TXT")));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Могут быть открыты файлы только следующих типов: SHP"_ru);
}

}  // namespace
