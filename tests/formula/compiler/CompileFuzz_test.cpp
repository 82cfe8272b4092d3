// Mutated programs: the compiler answers, never crashes and never reads on
// forever, and every program it refuses has a message with its position.
// A fixed seed makes every run the same.
//   TRW_FUZZ_RUNS  mutated programs (default 400)
//   TRW_FUZZ_SEED  the seed (default 1)
#include <cstdlib>
#include <random>

#include "CompileFixture.h"

namespace {

// An unset or empty variable gives the fallback; text that does not start with a number gives 0
// through atoi.
int EnvInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v && *v ? atoi(v) : fallback;
}

const char* const kPrograms[] = {
    "A = 1 + 2 * 3 - (4 / 5) ^ 2 ^ 3\nБ = A >= 2 И НЕ (A < 1) ИЛИ ДА\nA++\nA--",
    "S = \"стр\" + \"ока\"\nN = ДЛИНА(S + \"x\")\nM = МАКС(N, 5%)\nЗВУК(S)\nСТОП",
    "Д = 01.02.2024 + 3\nР = Д - 01.01.2024\nТ = 12:30 + 01:15\nСОЗДАТЬ(Ф, ТИП_ФАЙЛ)\nБ = Ф = Ф",
    "ВЫЧИСЛИТЬ X = 1; Y = X * -2 КОНЕЦ\nZ = (((X)))\nСБРОС\nПРОДОЛЖИТЬ\nСТОП_ВСЕ",
    "И1!1 = 5\nИ1[\"a\" + \"b\"] = 2\nQ = И1!1 + И1[2]\nW = \"a\" = \"b\" /* комм */ // конец",
    "ЕСЛИ ДА ТО A = 1 ИНАЧЕ ЕСЛИ НЕ ДА ТО A = 2 КОНЕЦ_ЕСЛИ КОНЕЦ_ЕСЛИ\n"
    "ЦИКЛ ПОКА (A < 5) A++ КОНЕЦ_ЦИКЛА\nЦИКЛ ДЛЯ (I = 1, 9, 2, \"т\") СТОП КОНЕЦ_ЦИКЛА",
    "И!1 = 2\nЦИКЛ ИНДЕКС (Э = И[Н], \"a\") ПРОДОЛЖИТЬ КОНЕЦ_ЦИКЛА\nЦИКЛ СЧЕТА (С = \"6*\") ; КОНЕЦ_ЦИКЛА\n"
    "ВЫБОР (1) # 1, 2 : СТОП # 3 : ИНАЧЕ СТОП_ВСЕ КОНЕЦ_ВЫБОРА",
};

// Pieces that steer mutations towards the grammar's corners.
const char* const kPieces[] = {"(", ")", "\"", "!", "[", "]", ".", ",", "=", "<>", "++", "--", "^",
                               "%", "НЕ ", " И ", " ИЛИ ", "КОНЕЦ", "ВЫЧИСЛИТЬ", "/*", "*/", "//",
                               "ЕСЛИ", " ТО ", " ИНАЧЕ ", "КОНЕЦ_ЕСЛИ", "ЦИКЛ ПОКА", "ЦИКЛ ДЛЯ", "ЦИКЛ ИНДЕКС", "ЦИКЛ СЧЕТА",
                               "КОНЕЦ_ЦИКЛА", "ВЫБОР", "#", ":", "КОНЕЦ_ВЫБОРА", "СОЗДАТЬ(", "ТИП_ФАЙЛ", "01.01.", "12:", "1E", "\n", ";",
                               "((((((((((((((((((((", "--------------------"};

}  // namespace

// The generator belongs to this class and not to the fixture's SetUp, so rebuilding the compiler
// between programs continues the same random sequence.
class CompileFuzzTest : public CompileFixture {
 protected:
  std::mt19937 rng;
  // The result lies in 0..n-1; n = 0 gives 0 without a division by zero.
  int Pick(int n) { return n > 0 ? int(rng() % unsigned(n)) : 0; }

  // Applies one to four edits, each to the result of the one before. Offsets count bytes, so an
  // edit can cut a two-byte UTF-8 letter in half and feed the compiler broken text.
  std::string Mutate(std::string s) {
    for (int i = 0, n = 1 + Pick(4); i < n; ++i) {
      // Earlier edits may have emptied the text; offset 0 is still valid for erase and insert
      // then.
      size_t at = s.empty() ? 0 : size_t(Pick(int(s.size())));
      switch (Pick(4)) {
        case 0: s.erase(at, size_t(1 + Pick(6))); break;
        case 1: s.insert(at, kPieces[Pick(int(std::size(kPieces)))]); break;
        // One to three copies of a single byte of any value, zero and line feed included.
        case 2: s.insert(at, std::string(size_t(1 + Pick(3)), char(Pick(256)))); break;
        // Repeats up to 39 bytes of the text itself; a start equal to the size is allowed and
        // copies nothing.
        default: s.insert(at, s.substr(size_t(Pick(int(s.size()) + 1)), size_t(Pick(40)))); break;
      }
    }
    return s;
  }
  // The piece after the last line feed is added even when empty, so "a\n" gives two lines and the
  // result has at least one.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    return lines;
  }
};

TEST_F(CompileFuzzTest, MutatedProgramsAnswerWithPositionedMessages) {
  const int runs = EnvInt("TRW_FUZZ_RUNS", 400);
  rng.seed(unsigned(EnvInt("TRW_FUZZ_SEED", 1)));
  int refused = 0;
  for (int run = 0; run < runs; ++run) {
    std::string text = Mutate(kPrograms[run % std::size(kPrograms)]);
    // Some texts run into the end without КОНЕЦ; some have very deep nesting.
    std::vector<std::string> lines = Lines(text);
    // Adds 300 * 200 = 60000 open parentheses. With seven programs in the table, these runs are
    // the ones that start from the first program.
    if (run % 7 == 0) lines.insert(lines.end(), 300, std::string(200, '('));
    // The test framework has already called SetUp, so the old compiler and tables are released
    // before new ones are made.
    TearDown();
    SetUp();
    std::string hex;
    // Every third run compiles only marked sections and gets no closing КОНЕЦ line.
    bool ok = Compile(lines, hex, run % 3 == 0);
    if (ok) {
      EXPECT_GE(hex.size(), 2u);
      // Two hex digits make a byte: the end code 07 is the last byte, or is followed by 5 position
      // bytes, which puts it 12 digits from the end.
      EXPECT_EQ(hex.substr(hex.size() - (c->Positions() ? 12 : 2), 2), "07");
      continue;
    }
    ++refused;
    ASSERT_GT(list->Count(), 0) << trw::AnsiToUtf8(text);
    for (int i = 0; i < list->Count(); ++i)
      EXPECT_GT(list->At(i)->Line, 0) << trw::AnsiToUtf8(text) << " | " << Messages();
  }
  // Without one refused program the message checks above would never have run.
  EXPECT_GT(refused, 0);
}
