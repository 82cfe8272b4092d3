// The syntax scheme: the word categories read from a syntax file, the colour
// entries kept in "TRW.INI", the names of requisites and definitions, and the
// syntax file the build ships (every keyword and built-in in it).
#include "editors/SyntaxScheme.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TestFolders.h"
#include "accounting/Rekv.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/PStr.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "accounting/RekvFixture.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Keywords.h"

namespace {

std::string gIni;

// A scratch folder with its own "TRW.INI"; the program-wide scheme is freed after each test.
class SchemeTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = trwtest::FreshTempFolder("trwsnx");
    gIni = dir + "\\TRW.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gIni;
      return true;
    };
    SetAppIniNames(names);
  }
  void TearDown() override {
    FreeSyntaxScheme();
    SetAppIniNames(TAppIniNames());
    trwtest::RemoveTree(dir);
  }
  // A syntax file of these lines (1251) in the scratch folder; its full name.
  std::string File(const std::string& text, const char* name = "test.snx") {
    std::string path = dir + "\\" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(SchemeTest, NumbersAreDigitsWithAtMostOnePoint) {
  ASSERT_TRUE(ReadSyntaxFile(File("[KEYWORDS]\n1.2.3\n12a\n")));
  const struct {
    const char* word;
    int category;
  } cases[] = {{"12.5", 3}, {"", 3}, {"7", 3}, {".5", 3}, {"5.", 3}, {".", 3},
               {"1.2.3", 1}, {"12a", 1}, {"1.2.4", 0}, {"-5", 0}, {"1,5", 0}};
  for (auto& c : cases) EXPECT_EQ(WordCategory(c.word), c.category) << c.word;
}

TEST_F(SchemeTest, SectionsSelectTheCategoriesOfTheWordsBelow) {
  std::string text =
      "before\n"
      "[Keywords]\n  ЕСЛИ  \n\tТО\n\n"
      "[FUNCTIONS]\nАБС\nЕСЛИ\n"          // already a keyword: keeps 1
      "[field]\nИМЯ\n[SLANG]\nSELECT\n[Macro]\nМАКРО\n"
      "Comment[1]\nпосле_комментария\n"   // not a section name: 0
      "[KEYWORDS]\nКЛ\n[OTHER]\nДРУГОЕ\n[KEYWORDS\nбез_скобки\n"
      "[KEYWORDS] x\nс_хвостом\n";
  ASSERT_TRUE(ReadSyntaxFile(File(trw::Utf8ToAnsi(text))));
  const struct {
    const char* word;
    int category;
  } cases[] = {{"before", 0},        {"ЕСЛИ", 1},   {"ТО", 1},       {"АБС", 2},
               {"ИМЯ", 8},           {"SELECT", 9}, {"МАКРО", 10},   {"после_комментария", 0},
               {"КЛ", 1},            {"ДРУГОЕ", 0}, {"без_скобки", 0}, {"с_хвостом", 0},
               {"если", 0},          {"select", 0}, {"Comment[1]", 0}, {"неизвестное", 0}};
  for (auto& c : cases) EXPECT_EQ(WordCategory(trw::Utf8ToAnsi(c.word)), c.category) << c.word;
}

TEST_F(SchemeTest, ALongLineKeepsItsFirst255Characters) {
  std::string word(300, 'Z');
  ASSERT_TRUE(ReadSyntaxFile(File("[KEYWORDS]\r\n" + word + "\r\nNEXT\r\n")));
  EXPECT_EQ(LookupWord(word.substr(0, 255)), 1);
  EXPECT_EQ(LookupWord("NEXT"), 1);  // the rest of the long line is no word of its own
  EXPECT_EQ(LookupWord(word.substr(0, 45)), 0);
}

TEST_F(SchemeTest, TheSyntaxFileIsNamedByTheSettingsAndMayBeMissing) {
  // Found in the current folder.
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  SetCurrentDirectoryA(dir.c_str());
  File("[KEYWORDS]\nЕСЛИ\n"_ru, "OWN.SNX");
  File("[KEYWORDS]\nOTHER\n", "ALT.SNX");
  SysIniWriteString("Options", "SyntaxFile", "OWN.SNX");
  EXPECT_TRUE(LoadSyntaxScheme());
  EXPECT_EQ(LookupWord("ЕСЛИ"_ru), 1);
  // OPTIONAL goes first.
  SysIniWriteString("OPTIONAL", "SyntaxFile", "ALT.SNX");
  EXPECT_TRUE(LoadSyntaxScheme());
  EXPECT_EQ(LookupWord("ЕСЛИ"_ru), 0);
  EXPECT_EQ(LookupWord("OTHER"), 1);
  // A missing file: no word list, numbers still 3, the scheme exists anyway.
  SysIniWriteString("OPTIONAL", "SyntaxFile", "NONE.SNX");
  EXPECT_FALSE(LoadSyntaxScheme());
  EXPECT_EQ(WordCategory("OTHER"), 0);
  EXPECT_EQ(WordCategory("12.5"), 3);
  ASSERT_NE(SyntaxScheme, nullptr);
  EXPECT_EQ(SyntaxScheme->UseHighlight, 1);
  AddMacroWords();  // no list: nothing to add to, nothing breaks
  SetCurrentDirectoryA(saved);
}

TEST_F(SchemeTest, TheDefaultsAreTheTablesAndSurviveASaveAndLoad) {
  THighlightEntry e;
  DefaultHighlightEntry(0, e);
  EXPECT_EQ(e.Fore, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(e.Back, GetSysColor(COLOR_WINDOW));
  EXPECT_TRUE(e.WindowText && e.WindowBack && !e.Bold && !e.Italic && !e.Underline);
  DefaultHighlightEntry(9, e);
  EXPECT_EQ(e.Fore, RGB(255, 0, 0));
  EXPECT_TRUE(e.Bold && e.Underline && !e.Italic && !e.WindowText && e.WindowBack);
  DefaultHighlightEntry(10, e);
  EXPECT_EQ(e.Fore, RGB(255, 0, 255));
  EXPECT_TRUE(e.Bold && e.Italic && !e.WindowText);
  DefaultHighlightEntry(1, e);
  EXPECT_TRUE(e.Bold && e.WindowText);

  TSyntaxScheme scheme;
  scheme.Entries[4].Back = RGB(1, 2, 3);
  scheme.Entries[4].WindowBack = 0;
  scheme.UseHighlight = 0;
  SaveHighlightColours(scheme);
  EXPECT_EQ(IniReadString(gIni, "Highlight", "Entry4", ""), "RGB{0,128,0},{1,2,3} Font{0,1,0} Defs{0,0}");
  EXPECT_EQ(IniReadString(gIni, "Highlight", "UseHighlight", ""), "0");
  TSyntaxScheme loaded;
  LoadHighlightColours(loaded);
  EXPECT_EQ(loaded.UseHighlight, 0);
  for (int i = 0; i < kSyntaxCategories; ++i)
    EXPECT_EQ(FormatHighlightEntry(loaded.Entries[i]), FormatHighlightEntry(scheme.Entries[i])) << i;
}

TEST_F(SchemeTest, AColourEntryIsTakenOnlyInItsForm) {
  const struct {
    const char* text;
    const char* taken;  // nullptr: malformed, the default stays
  } cases[] = {
      {"RGB{0,0,0},{255,255,255} Font{1,0,0} Defs{1,1}", "RGB{0,0,0},{255,255,255} Font{1,0,0} Defs{1,1}"},
      {"RGB{300,0,0},{0,0,0} Font{0,0,0} Defs{0,0}", "RGB{44,0,0},{0,0,0} Font{0,0,0} Defs{0,0}"},
      {"RGB{1,2,3},{4,5,6} Font{7,0,2} Defs{0,9}", "RGB{1,2,3},{4,5,6} Font{1,0,1} Defs{0,1}"},
      {"RGB{1,2,3},{4,5,6}Font{0,0,0}Defs{0,0}  ", "RGB{1,2,3},{4,5,6} Font{0,0,0} Defs{0,0}"},
      {"RGB{1,2,3},{4,5,6} Font{0,0,0}", nullptr},
      {"RGB{1,2},{4,5,6} Font{0,0,0} Defs{0,0}", nullptr},
      {"RGB{1,2,3},{4,5,6} Font{0,0,0} Defs{0,0} x", nullptr},
      {"RGB{1,2,x},{4,5,6} Font{0,0,0} Defs{0,0}", nullptr},
      {"RGB{-1,2,3},{4,5,6} Font{0,0,0} Defs{0,0}", nullptr},
      {"rgb{1,2,3},{4,5,6} Font{0,0,0} Defs{0,0}", nullptr},
      {"", nullptr},
  };
  for (auto& c : cases) {
    IniWriteString(gIni, "Highlight", "Entry3", c.text);
    TSyntaxScheme scheme;
    LoadHighlightColours(scheme);
    THighlightEntry def;
    DefaultHighlightEntry(3, def);
    EXPECT_EQ(FormatHighlightEntry(scheme.Entries[3]), c.taken ? c.taken : FormatHighlightEntry(def)) << c.text;
  }
}

TEST_F(SchemeTest, UseHighlightZeroSwitchesTheProgramWideSchemeOff) {
  IniWriteString(gIni, "Highlight", "UseHighlight", "0");
  LoadSyntaxScheme();
  ASSERT_NE(SyntaxScheme, nullptr);
  EXPECT_EQ(SyntaxScheme->UseHighlight, 0);
  IniWriteString(gIni, "Highlight", "UseHighlight", "2");
  LoadSyntaxScheme();
  EXPECT_EQ(SyntaxScheme->UseHighlight, 1);
}

TEST_F(SchemeTest, AnEntryComesFromTheGivenSchemeThenTheProgramsThenTheDefaults) {
  THighlightEntry e, def;
  DefaultHighlightEntry(5, def);
  GetHighlightEntry(5, nullptr, e);  // no program-wide scheme yet
  EXPECT_EQ(FormatHighlightEntry(e), FormatHighlightEntry(def));
  IniWriteString(gIni, "Highlight", "Entry5", "RGB{9,9,9},{0,0,0} Font{0,0,0} Defs{0,0}");
  LoadSyntaxScheme();
  GetHighlightEntry(5, nullptr, e);
  EXPECT_EQ(e.Fore, RGB(9, 9, 9));
  TSyntaxScheme own;
  GetHighlightEntry(5, &own, e);
  EXPECT_EQ(e.Fore, RGB(0, 0, 255));
  GetHighlightEntry(11, &own, e);  // no such category
  EXPECT_EQ(e.Bold, 0);
  // The settings page's accept: the program's scheme becomes a copy, and is saved.
  own.Entries[5].Bold = 1;
  ReplaceSyntaxScheme(own);
  own.Entries[5].Bold = 0;
  GetHighlightEntry(5, nullptr, e);
  EXPECT_EQ(e.Bold, 1);
  EXPECT_EQ(IniReadString(gIni, "Highlight", "Entry5", ""), "RGB{0,0,255},{255,255,255} Font{1,0,0} Defs{0,1}");
}

// The names of requisites and definitions join the list as category 10.
class MacroWordsTest : public dbtest::RekvTablesTest {
 protected:
  void TearDown() override {
    FreeSyntaxScheme();
    RekvTablesTest::TearDown();
  }
};

TEST_F(MacroWordsTest, NamesAreAddedRemovedAndNeverTakeAKeywordsPlace) {
  std::string file = dir + "\\t.snx";
  std::ofstream(file, std::ios::binary) << "[KEYWORDS]\nЕСЛИ\n[MACRO]\nСТАРЫЙ\n"_ru;
  ASSERT_TRUE(ReadSyntaxFile(file));
  ASSERT_TRUE(PutRekv(PStr("ИНН"_ru), PStr("1"), PStr("")));
  ASSERT_TRUE(PutRekv(PStr("ЕСЛИ"_ru), PStr("2"), PStr("")));
  ASSERT_TRUE(PutOpr(PStr("НДС"_ru), PStr(""), PStr("x").b, kTypeString));
  AddMacroWords();
  EXPECT_EQ(LookupWord("ИНН"_ru), 10);
  EXPECT_EQ(LookupWord("НДС"_ru), 10);
  EXPECT_EQ(LookupWord("ЕСЛИ"_ru), 1);
  EXPECT_EQ(LookupWord("СТАРЫЙ"_ru), 10);
  // A renamed definition: the old name goes, the new one comes, the keyword stays.
  ASSERT_TRUE(DeleteOpr(PStr("НДС"_ru)));
  ASSERT_TRUE(PutOpr(PStr("НДС2"_ru), PStr(""), PStr("x").b, kTypeString));
  RefreshMacroWords();
  EXPECT_EQ(LookupWord("НДС"_ru), 0);
  EXPECT_EQ(LookupWord("НДС2"_ru), 10);
  EXPECT_EQ(LookupWord("ЕСЛИ"_ru), 1);
  EXPECT_EQ(LookupWord("СТАРЫЙ"_ru), 0);  // category 10 from the file goes too
  RemoveMacroWords();
  EXPECT_EQ(LookupWord("ИНН"_ru), 0);
  EXPECT_EQ(LookupWord("ЕСЛИ"_ru), 1);
}

// The file the build puts beside the program: every keyword of the language
// and every built-in of the registry, in code page 1251.
TEST_F(SchemeTest, TheShippedSyntaxFileHoldsEveryKeywordAndBuiltin) {
  const char* bin = getenv("TRW_BIN");
  if (!bin) GTEST_SKIP() << "no TRW_BIN";
  ASSERT_TRUE(ReadSyntaxFile(std::string(bin) + "\\TRW.SNX"));
  for (uint16_t n : kLanguageKeywords) {
    std::string word = trw::UiText(n);
    ASSERT_FALSE(word.empty()) << n;
    EXPECT_EQ(LookupWord(word), 1) << n;
  }
  int count = 0;
  const TBuiltinRow* rows = BuiltinRows(count);
  ASSERT_GT(count, 100);
  for (int i = 0; i < count; ++i) {
    uint8_t category = LookupWord(rows[i].Name);
    EXPECT_TRUE(category == 1 || category == 2) << rows[i].Name;  // a keyword keeps its 1
  }
  EXPECT_EQ(WordCategory("ОКРУГЛЕНИЕ"_ru), 2);
  EXPECT_EQ(WordCategory("ВЫБОР"_ru), 1);
  EXPECT_EQ(WordCategory("КОНЕЦ_ЕСЛИ"_ru), 1);
}

}  // namespace
