// Find in files inside blanks: what a blank gives the search, in order, with
// the location texts that open it at the place again.
#include <gtest/gtest.h>

#include <fstream>

#include "EditorFixture.h"
#include "TestFolders.h"
#include "blanks/BlankHeader.h"
#include "blanks/TBlankElementFactory.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "blankwin/blankhidden/BlankSearch.h"
#include "core/EnvLib.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "outside/trpane3/trpane3.h"

namespace {

class BlankSearch : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir;
  FfcSearchOps ops{};
  void SetUp() override {
    BindLangLibrary();
    ASSERT_TRUE(LoadEnvLibrary());
    dir = trwtest::FreshTempFolder("trwbsearch" + trwtest::Pid());
    InitBlankSearchOps(ops);
  }
  void TearDown() override { trwtest::RemoveTree(dir); }

  std::string WriteBlank(const std::string& title) {
    std::string file = dir + "\\S.BLW";
    TBlankPage* e = TBlankPage::Make();
    const std::string page = "Счёт\r\nПокупатель:\r\n\r\nИтого к оплате\r\nПодпись"_ru;
    e->SetText(page.c_str(), page.size());
    auto* f = new TFieldObject(e, 20, 2, 12, 1);
    f->Text = "ПОКУПАТЕЛЬ"_ru;
    e->AddObject(f);
    auto* b = new TButtonObject(e, 1, 5, 10, 1);
    b->Name = "ПЕЧАТЬ"_ru, b->Caption = "Печать"_ru;
    e->AddObject(b);
    TBlankHeader h(e, "Продажи"_ru, title);
    h.SetCurrentVersion();
    h.SetFormatVersion(kBlankFormatVersion);
    h.Archive = "SCHET.ARC";
    TBlankFileParts parts;
    parts.Formula = {"ИТОГО = СУММА * 2"_ru, "// конец"_ru};
    parts.Trailer = std::string(20, '\0');
    bool ok = WriteBlankFile(file, h, *e, parts);
    TUiObject::Free(e);
    return ok ? file : std::string();
  }

  // Everything the library would read through the table: "location|text" lines.
  std::vector<std::string> ReadAll(void* source) {
    std::vector<std::string> all;
    while (!ops.atEnd(source, 1)) {
      int n = ops.location(source, nullptr, 0);
      std::wstring where(size_t(n) + 1, L'\0');
      EXPECT_EQ(ops.location(source, where.data(), n + 1), n);
      where.resize(size_t(n));
      int m = ops.text(source, 1, nullptr, 0);
      std::string text(size_t(m), '\0');
      EXPECT_EQ(ops.text(source, 2, text.data(), m), m);
      all.push_back(trw::Narrow(where) + "|" + text);
      if (all.size() > 100) break;
    }
    EXPECT_EQ(ops.location(source, nullptr, 0), 0);  // past the last text
    return all;
  }
};

TEST_F(BlankSearch, ABlankGivesItsTextsInOrderWithTheirPlaces) {
  std::string file = WriteBlank("Счёт~Счёт-фактура"_ru);
  ASSERT_FALSE(file.empty());
  std::wstring name = trw::Widen(file);
  FfcFileDesc desc{name.c_str(), 0, L"blank", 1};
  void* source = ops.open(&desc);
  ASSERT_NE(source, nullptr);
  std::vector<std::string> expected = {
      "заголовок бланка|Счёт"_ru,
      "заголовок бланка|Счёт-фактура"_ru,
      "раздел бланка|Продажи"_ru,
      "связанные файлы|SCHET.ARC"_ru,
      "идентификатор архива|НОМЕР"_ru,  // a new header's first identifier
      "текст бланка:1|Счёт"_ru,
      "текст бланка:2|Покупатель:"_ru,
      "текст бланка:3|"_ru,
      "текст бланка:4|Итого к оплате"_ru,
      "текст бланка:5|Подпись"_ru,
      // A field without comment, library and function: its variable alone.
      "графа:ПОКУПАТЕЛЬ|ПОКУПАТЕЛЬ"_ru,
      "графа:ПЕЧАТЬ|ПЕЧАТЬ"_ru,
      "графа:ПЕЧАТЬ|Печать"_ru,
      "графа:ПЕЧАТЬ|"_ru,
      "графа:ПЕЧАТЬ|Кнопка1"_ru,  // the event a new button is given
      "формульный раздел:1|ИТОГО = СУММА * 2"_ru,
      "формульный раздел:2|// конец"_ru,
  };
  EXPECT_EQ(ReadAll(source), expected);
  ops.close(source);
}

TEST_F(BlankSearch, OnlyBlanksThatLoadAreTaken) {
  std::string file = WriteBlank("Акт"_ru);
  ASSERT_FALSE(file.empty());
  std::wstring name = trw::Widen(file);
  // One title variant gives one text.
  FfcFileDesc blank{name.c_str(), 0, L"blank", 1};
  TBlankSearchSource* source = OpenBlankSearchSource(&blank);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->Items[0].ToText(), trw::UiText(15165));
  EXPECT_NE(source->Items[1].Kind, 1);
  delete source;
  // Another kind or a group without flag 1 is refused; so is a file that is no blank.
  FfcFileDesc other{name.c_str(), 0, L"xml_blank", 1}, noFlag{name.c_str(), 0, L"blank", 65536};
  EXPECT_EQ(ops.open(&other), nullptr);
  EXPECT_EQ(ops.open(&noFlag), nullptr);
  std::string bad = dir + "\\BAD.BLW";
  std::ofstream(bad, std::ios::binary) << "not a blank";
  std::wstring badName = trw::Widen(bad);
  FfcFileDesc broken{badName.c_str(), 0, L"blank", 1};
  EXPECT_EQ(ops.open(&broken), nullptr);
}

}  // namespace
