// The load command without its file dialog: the questions before the data is
// replaced, dBASE files by data kind, and loads that leave the data as it was
// when a question is refused or the right is missing.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <fstream>
#include <sstream>

#include "accounting/ConfigFile.h"
#include "accounting/exchange/ExchangeTest.h"
#include "accounting/exchange/DbfExchange.h"
#include "accounting/exchange/ShpFiles.h"
#include "datawin/exchange/commands/ExchangeCommands.h"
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
    TModalRecorder boxes({IDYES});  // one question replaces the journal
    EXPECT_TRUE(LoadExchangeData(ops, kExchangeOps, false));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Удалить все хозяйственные операции?"_ru);
  }
  EXPECT_EQ(Journal(), journal);
  EXPECT_EQ(ConfigSettings.ExchangeFileName, ops);

  {
    TModalRecorder boxes({IDYES});
    EXPECT_TRUE(LoadExchangeData(chart, kExchangeChart, false));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Удалить все счета и хозяйственные операции?"_ru);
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

// The save dialog lists the current version, 3.0, 2.0 and (for the chart and
// the journal) dBASE; the name's extension picks dBASE, the filter the version.
TEST_F(ExchangeCommandsTest, SaveDialogOffersTheFormatsAndTheFilterPicksTheVersion) {
  // Descriptions and masks, each ended by a zero, and a zero after the last.
  auto list = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out += p + '\0';
    return out + '\0';
  };
  const std::string shp = list({"Файл Т-Р (*.shp)"_ru, "*.SHP", "Файл Т-Р 3.0 (*.shp)"_ru, "*.SHP",
                                "Файл Т-Р 2.0 (*.shp)"_ru, "*.SHP"});
  struct Case {
    const char* what;
    uint8_t kind;
    const char* file;
    int filter;
    std::string filters;
  } cases[] = {
      {"chart as dBASE", kExchangeChart, "CH.DBF", 4,
       shp.substr(0, shp.size() - 1) + list({"Файл в формате DBF"_ru, "*.DBF"})},
      {"dBASE filter with an exchange name", kExchangeOps, "OLD.SHP", 4, ""},
      {"everything: no dBASE", kExchangeAll, "ALL.SHP", 3, shp},
  };
  for (const Case& c : cases) {
    TModalRecorder script{IDOK};
    std::string title, filters;
    const std::string chosen = Path(c.file);
    script.onShow = [&](const TModalRequest& r) {
      if (r.kind != TModalKind::FileDialog) return;
      auto ofn = static_cast<OPENFILENAMEA*>(r.dialog);
      title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
      const char* f = ofn->lpstrFilter;
      while (f && *f) f += strlen(f) + 1;
      if (ofn->lpstrFilter) filters.assign(ofn->lpstrFilter, f + 1);
      strcpy(ofn->lpstrFile, chosen.c_str());
      ofn->nFilterIndex = c.filter;
    };
    SaveExchangeFile(c.kind, false);
    EXPECT_EQ(title, "Записать в файл"_ru) << c.what;
    if (!c.filters.empty()) EXPECT_EQ(filters, c.filters) << c.what;
    EXPECT_EQ(ConfigSettings.ExchangeFileName, chosen) << c.what;
    std::ifstream in(chosen, std::ios::binary);
    std::string head(80, '\0');
    in.read(head.data(), head.size());
    PStr line;
    ShpHeaderLine(TShpVersion::V20, line);
    if (std::string(c.file).ends_with(".DBF")) {
      EXPECT_EQ(head[0], '\x03') << c.what;
    } else {
      EXPECT_EQ(head.substr(0, line.Len() + 1), std::string(reinterpret_cast<const char*>(line.b), line.Len() + 1))
          << c.what;
    }
  }
}

// The load dialog lists exchange files, dBASE, backups and all files; Cancel
// changes nothing.
TEST_F(ExchangeCommandsTest, LoadDialogListsItsFormatsAndCancelKeepsTheData) {
  const auto journal = Journal();
  TModalRecorder script{IDCANCEL};
  std::string title, filters;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::FileDialog) return;
    auto ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    const char* f = ofn->lpstrFilter;
    while (f && *f) f += strlen(f) + 1;
    if (ofn->lpstrFilter) filters.assign(ofn->lpstrFilter, f + 1);
  };
  LoadExchangeFile(kExchangeOps);
  EXPECT_EQ(title, "Считать из файла"_ru);
  std::string expected;
  for (const std::string& p : {std::string("Файл Т-Р (*.shp)"_ru), std::string("*.SHP"),
                               std::string("Файл в формате DBF"_ru), std::string("*.DBF"),
                               std::string("Резервные копии (*.bak)"_ru), std::string("*.BAK"),
                               std::string("Все файлы"_ru), std::string("*.*")})
    expected += p + '\0';
  EXPECT_EQ(filters, expected + '\0');
  EXPECT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(Journal(), journal);
}

// A file that is no exchange file is refused before anything is asked; a
// whole one is read first and then asked about once, in words about the
// data, with no table names.
TEST_F(ExchangeCommandsTest, TheFileIsCheckedBeforeTheOneQuestion) {
  const auto codes = Codes();
  const auto journal = Journal();
  const std::string bad = Path("NOTSHP.SHP");
  std::ofstream(bad, std::ios::binary) << "\x05hello and more bytes of no exchange file";
  {
    TModalRecorder boxes({IDYES, IDYES, IDYES, IDYES});
    LoadExchangeData(bad, kExchangeAll, false);
    ASSERT_EQ(boxes.Shown().size(), 1u) << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[0].text.find("не является файлом"_ru), std::string::npos);
    EXPECT_EQ(boxes.Shown()[0].style & MB_TYPEMASK, unsigned(MB_OK));
  }
  const std::string good = Path("GOOD.SHP");
  SaveExchangeFileAs(kExchangeAll, false, false, good);
  {
    TModalRecorder boxes;  // No is the default
    LoadExchangeData(good, kExchangeAll, false);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Удалить все счета и хозяйственные операции?"_ru);
  }
  EXPECT_EQ(Codes(), codes);
  EXPECT_EQ(Journal(), journal);
  {
    TModalRecorder boxes({IDYES});
    LoadExchangeData(good, kExchangeAll, false);
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
  EXPECT_EQ(Codes(), codes);
  EXPECT_EQ(Journal(), journal);
}

TEST_F(ExchangeCommandsTest, OnlyExchangeFilesOpenByName) {
  {
    TModalRecorder boxes;
    EXPECT_FALSE(OpenFileByName(Path("REPORT.TXT")));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Могут быть открыты файлы только следующих типов: SHP"_ru);
  }
  // An exchange file in a folder with a long name is loaded, whatever the path's length.
  const std::string folder = Path("a folder whose name is long enough to pass sixty-three characters");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string file = folder + "\\SAVED.SHP";
  SaveExchangeFileAs(kExchangeAll, false, false, file);
  const auto journal = Journal();
  ASSERT_TRUE(HozOpDb->ClearNoAsk());
  TModalRecorder boxes({IDYES, IDYES, IDYES, IDYES});
  EXPECT_FALSE(OpenFileByName(file));
  EXPECT_EQ(Journal(), journal);
}

}  // namespace
