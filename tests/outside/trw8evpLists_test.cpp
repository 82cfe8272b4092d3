// String lists, CSV lines, wildcard masks and date texts of the environment library.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "outside/EvpLib.h"

namespace {
constexpr int kList = 900;

// Reads the list without clearing it, so the CSV test can check the fields and then merge the same
// list again.
std::vector<std::string> Items(int list) {
  std::vector<std::string> items;
  for (int i = 0; i < EVP(envSLGetSize)(list); ++i) items.push_back(EVP(envSLGetItem)(list, i));
  return items;
}
}  // namespace

TEST(EnvLists, LibraryLoadsAndAnswersItsInterfaceNumber) {
  // Shows the folder searched when the library did not load.
  ASSERT_NE(EvpLib::Get().Module(), nullptr) << EvpLib::BinFolder();
  EXPECT_EQ(EVP(envGetFPMode)(), kEnvInterfaceNumber);
}

TEST(EnvLists, AppendPutGetClear) {
  EVP(envSLClear)(kList);
  EVP(envSLAppendItem)(kList, "one");
  // An empty text counts as an item, so index 1 exists and can be replaced. Index 2 equals the
  // size and is refused: putting never appends.
  EVP(envSLAppendItem)(kList, "");
  EXPECT_TRUE(EVP(envSLPutItem)(kList, 1, "two"));
  EXPECT_FALSE(EVP(envSLPutItem)(kList, 2, "x"));
  EXPECT_EQ(Items(kList), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(EVP(envSLGetItem)(kList, 2), nullptr);
  EXPECT_EQ(EVP(envSLGetItem)(kList, -1), nullptr);
  EXPECT_EQ(EVP(envSLGetSize)(kList + 1), 0);  // lists are separate
  EVP(envSLClear)(kList);
  EXPECT_EQ(EVP(envSLGetSize)(kList), 0);
}

TEST(EnvLists, FillSplitsAtTheSeparator) {
  // Three separators make four items, so "a;;c;" ends with an empty one. An empty text gives no
  // items at all, unlike an empty CSV line, which gives one empty field.
  struct Case {
    const char* text;
    char separator;
    std::vector<std::string> items;
  } cases[] = {
      {"a;b;c", ';', {"a", "b", "c"}},
      {"a;;c;", ';', {"a", "", "c", ""}},
      {"", ';', {}},
      {"a,b", ';', {"a,b"}},
  };
  for (const auto& c : cases) {
    // A leftover item shows in each case that filling replaces the list and does not add to it.
    EVP(envSLAppendItem)(kList, "old");
    EVP(envSLFill)(kList, c.text, c.separator);
    EXPECT_EQ(Items(kList), c.items) << c.text;
  }
}

TEST(EnvLists, CsvParseAndMergeRoundTrip) {
  // Merging puts quotes only where they are needed: around a field with the separator, a quote
  // (then doubled) or outer blanks.
  struct Case {
    const char* line;
    char separator;
    std::vector<std::string> fields;
    const char* merged;  // the library's own form of the same fields
  } cases[] = {
      {"a,b,c", ',', {"a", "b", "c"}, "a,b,c"},
      {"\"x,y\",z", ',', {"x,y", "z"}, "\"x,y\",z"},
      {"\"say \"\"hi\"\"\";2", ';', {"say \"hi\"", "2"}, "\"say \"\"hi\"\"\";2"},
      {"a,,", ',', {"a", "", ""}, "a,,"},
      {"\" pad \",\xC6", ',', {" pad ", "\xC6"}, "\" pad \",\xC6"},
      {"", ',', {""}, ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(EVP(envParseCSVLine)(c.line, c.separator, kList)) << c.line;
    EXPECT_EQ(Items(kList), c.fields) << c.line;
    char* merged = EVP(envMergeCSVLine)(kList, c.separator);
    ASSERT_NE(merged, nullptr);
    EXPECT_STREQ(merged, c.merged);
    // The merged line belongs to the library and goes back to it after use.
    EVP(envFreeCSVLine)(merged);
  }
  // A quote that is never closed is refused.
  EXPECT_FALSE(EVP(envParseCSVLine)("\"open,end", ',', kList));
}

TEST(EnvTexts, WildcardMatch) {
  // The mask has to cover the whole text, so *.TRL does not match lib.trl.bak. ? needs exactly one
  // character, * may stand for none, and case is ignored for Cyrillic letters as well.
  struct Case {
    const char* mask;
    const char* text;
    bool match;
  } cases[] = {
      {"*", "", true},          {"*.TRL", "lib.trl", true},  {"*.TRL", "lib.trl.bak", false},
      {"a?c", "abc", true},     {"a?c", "ac", false},        {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false}, {"\xCF\xD0\xCE\xC2*", "\xEF\xF0\xEE\xE2\xEE\xE4\xEA\xE0", true}  /* 1251 */, {"", "", true},
      {"", "x", false},         {"**a", "bba", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EVP(envWildcardMatch)(c.mask, c.text) != 0, c.match) << c.mask << " / " << c.text;
}

TEST(EnvTexts, DateTextsByPicture) {
  struct Case {
    int day, month, year;
    const char* picture;
    const char* text;
  } cases[] = {
      {5, 3, 2024, "dd.mm.yyyy", "05.03.2024"},
      {5, 3, 2024, "", "05.03.2024"},
      {5, 3, 2024, "d/m/yy", "5/3/24"},
      {29, 2, 2024, "yyyy-mm-dd", "2024-02-29"},
  };
  char out[kEnvTextSize];
  for (const auto& c : cases) {
    EVP(envDateToStr)(c.day, c.month, c.year, c.picture, "", out);
    EXPECT_STREQ(out, c.text);
    int d = 0, m = 0, y = 0;
    ASSERT_TRUE(EVP(envStrToDate)(c.text, c.picture, "", &d, &m, &y)) << c.text;
    // Packs the date into one number to compare it at once: 5.3.2024 gives 5032024. Month and year
    // stay below 1000000, so they cannot run into the day.
    EXPECT_EQ(d * 1000000 + m * 10000 + y, c.day * 1000000 + c.month * 10000 + c.year) << c.text;
  }
  // A day that does not exist clears the text left by the loop.
  EVP(envDateToStr)(30, 2, 2024, "", "", out);
  EXPECT_STREQ(out, "");
  // In turn: no such day, no such month, wrong separators, text left over, nothing at all.
  struct Bad {
    const char* text;
    const char* picture;
  } refused[] = {{"30.02.2024", ""}, {"1.13.2024", ""}, {"01-01-2024", ""}, {"01.01.2024x", ""}, {"", ""}};
  for (const auto& b : refused) {
    int d = -1, m = -1, y = -1;
    EXPECT_FALSE(EVP(envStrToDate)(b.text, b.picture, "", &d, &m, &y)) << b.text;
    // A refused text leaves the caller's day untouched.
    EXPECT_EQ(d, -1);
  }
  int d, m, y;
  // Two-digit years fall in either century: 99 becomes 1999 and 07 becomes 2007.
  ASSERT_TRUE(EVP(envStrToDate)("1.2.99", "d.m.yy", "", &d, &m, &y));
  EXPECT_EQ(y, 1999);
  ASSERT_TRUE(EVP(envStrToDate)("1.2.07", "d.m.yy", "", &d, &m, &y));
  EXPECT_EQ(y, 2007);
}
