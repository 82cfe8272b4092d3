// The library's compiled string table against its resource script: every text
// comes back by its number, in code page 1251, from the block of its language.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/StringTable.h"
#include "core/Text1251.h"

namespace {

struct Entry {
  int number;
  std::string text;  // 1251
};

std::string Utf8To1251(const std::string& s) {
  std::wstring wide(s.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), wide.data(), (int)wide.size()));
  std::string out(wide.size(), '\0');
  out.resize(WideCharToMultiByte(1251, 0, wide.data(), (int)wide.size(), out.data(), (int)out.size(),
                                 nullptr, nullptr));
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
      out += '"';
      ++i;
    } else if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<Entry> ReadScript() {
  std::ifstream in(TRW_LANGLIB_RC);
  std::vector<Entry> entries;
  std::regex line(R"re(^\s+(\d+), "(.*)"\s*$)re");
  for (std::string s; std::getline(in, s);) {
    std::smatch m;
    if (std::regex_match(s, m, line))
      entries.push_back({std::stoi(m[1]), Utf8To1251(Unescape(m[2]))});
  }
  return entries;
}

struct Library {
  HMODULE module = LoadLibraryA("TRWN8ALG.dll");
  ~Library() {
    if (module) FreeLibrary(module);
  }
};

std::string Load(HMODULE module, int n, int maximum = 255) {
  char buffer[256];
  int len = trw::LoadStringEntry(module, static_cast<uint16_t>(n), 1251, buffer, maximum);
  return std::string(buffer, len);
}

TEST(StringTable, EveryTextOfTheScriptLoadsByItsNumber) {
  Library lib;
  ASSERT_NE(lib.module, nullptr);
  auto entries = ReadScript();
  ASSERT_GT(entries.size(), 1500u);
  int wrong = 0;
  for (const auto& e : entries)
    if (Load(lib.module, e.number) != e.text && ++wrong < 10) ADD_FAILURE() << e.number;
  EXPECT_EQ(wrong, 0);
}

TEST(StringTable, KnownTextsAndGaps) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {7036, "SYSTEM"},                      // neutral block
      {12000, "Внимание !"_ru},
      {14372, "Счет"_ru},
      {12099, "января"_ru},                  // entry 3 of its block
      {12110, "декабря"_ru},
      {12111, ""},                           // empty entry in an existing block
      {11002, "Система находится в неустойчивом состоянии.\nРекомендуется перезагрузить Windows"_ru},
      {14246, "Удалить хозяйственную операцию\n\"%s\""_ru},
      {0, ""},
      {0xFFFF, ""},
      {1, ""},                               // no such block
  };
  Library lib;
  for (const auto& c : cases) EXPECT_EQ(Load(lib.module, c.number), c.text) << c.number;
  EXPECT_EQ(Load(lib.module, 12000, 4), "Вним"_ru);
}

// A Latin letter that looks like a Cyrillic one ("OК", "cчета") reads right on
// the screen but breaks searching, sorting and the tests that find a button by
// its text: no word of a text mixes the two alphabets.
TEST(StringTable, NoWordMixesLatinAndCyrillicLetters) {
  auto cyrillic = [](unsigned char c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; };
  auto latin = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  int mixed = 0;
  for (const auto& e : ReadScript()) {
    bool hasLatin = false, hasCyrillic = false;
    for (size_t i = 0; i <= e.text.size(); ++i) {
      unsigned char c = i < e.text.size() ? e.text[i] : ' ';
      if (latin(c) || cyrillic(c)) {
        hasLatin |= latin(c);
        hasCyrillic |= cyrillic(c);
        continue;
      }
      if (hasLatin && hasCyrillic && ++mixed < 10) ADD_FAILURE() << e.number;
      hasLatin = hasCyrillic = false;
    }
  }
  EXPECT_EQ(mixed, 0);
}

// Every text number the program's sources name has its text. The sources are
// read as they are: a five-digit number from 10000 on is taken for a text
// number unless it is listed below as something else.
TEST(StringTable, EveryTextTheProgramNamesIsThere) {
  const std::map<int, const char*> kNotTexts = {
      {10000, "a count of numbered names"},
      {10758, "engine error code"},          {10756, "engine error code"},
      {10764, "engine error code"},          {11270, "engine error code"},
      {11806, "engine error code"},          {16383, "collection index limit"},
      {16384, "collection size limit"},
      {12401, "command number"},            {13013, "command number"},
      {13501, "command number"},            {13502, "command number"},
      {13503, "command number"},            {13504, "command number"},
      {14005, "command number"},            {12480, "command number"},
      {13615, "command number"},            {13616, "command number"},
      {12495, "command number"},            {13595, "command number"},
      {12303, "command number"},            {14614, "command number"},
      {13257, "window identifier"},         {13259, "window identifier"},
      {20000, "a wait in milliseconds"},
      {16379, "the editor's last line that Enter splits"},
      {29219, "day number of 1 January 1980"},
      {21100, "the first identifier of a parameter's button"},
      {28888, "help context"},               {28889, "help context"},
  };
  // Numbers of the program's own string table, and window message numbers.
  auto notText = [&](int n) {
    return kNotTexts.count(n) || (n >= 11700 && n <= 11713) || (n >= 16701 && n <= 16753) ||
           (n >= 24320 && n <= 24341) ||
           (n >= 10001 && n <= 10041);  // calculator key identifiers
  };
  // Texts the code reaches by arithmetic from a first number.
  const struct {
    int first, last;
    const char* what;
  } kRanges[] = {
      {12000, 12003, "box captions by kind"},
      {12073, 12084, "month names"},
      {12085, 12091, "day names"},
      {12092, 12098, "short day names"},
  };
  // Files that hold only command numbers.
  const std::set<std::string> kCommandFiles = {"shell/CommandIds.h"};
  const char* kSourceFolders[] = {"core", "database", "accounting", "winframe", "tables", "editors",
                                  "accwindows", "shell", "formula", "blanks", "blankwin", "bridges"};
  std::map<int, std::string> named;  // number -> first place
  std::regex number(R"re(\b([12][0-9]{4})\b)re");
  namespace fs = std::filesystem;
  for (const char* folder : kSourceFolders) {
    fs::path root = fs::path(TRW_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      std::string ext = e.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      if (kCommandFiles.count(e.path().lexically_relative(TRW_SOURCE_DIR).generic_string())) continue;
      std::ifstream in(e.path());
      int lineNo = 0;
      for (std::string line; std::getline(in, line);) {
        ++lineNo;
        for (std::sregex_iterator m(line.begin(), line.end(), number), end; m != end; ++m) {
          int n = std::stoi((*m)[1]);
          if (n < 30000 && !notText(n))
            named.emplace(n, e.path().lexically_relative(TRW_SOURCE_DIR).string() + ":" +
                                 std::to_string(lineNo));
        }
      }
    }
  }
  for (const auto& r : kRanges)
    for (int n = r.first; n <= r.last; ++n) named.emplace(n, r.what);
  ASSERT_GT(named.size(), 100u);

  Library lib;
  ASSERT_NE(lib.module, nullptr);
  for (const auto& [n, where] : named) EXPECT_NE(Load(lib.module, n), "") << n << " named at " << where;
  EXPECT_EQ(Load(lib.module, 12052), "Прервать"_ru);  // the wait window's stop question
}

TEST(StringTable, BlocksCarryTheirLanguage) {
  Library lib;
  // Windows falls back between languages on lookup: ask the directory itself.
  auto languages = [&](int number) {
    std::vector<WORD> found;
    EnumResourceLanguagesA(
        lib.module, reinterpret_cast<LPCSTR>(RT_STRING), MAKEINTRESOURCEA(number / 16 + 1),
        [](HMODULE, LPCSTR, LPCSTR, WORD lang, LONG_PTR param) -> BOOL {
          reinterpret_cast<std::vector<WORD>*>(param)->push_back(lang);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&found));
    return found;
  };
  const std::vector<WORD> russian{MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)};
  const std::vector<WORD> neutral{MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)};
  EXPECT_EQ(languages(12000), russian);
  EXPECT_EQ(languages(22188), russian);
  EXPECT_EQ(languages(7036), neutral);
}

}  // namespace
