// The formula-text reader over a generated source: statements with keywords,
// identifiers in Russian and Latin, numbers, dates, times, strings with quotes,
// line and block comments. Every token is read the way the parsers read it.
// Prints lines per second (goal: at least 1,000,000); asserts nothing.
//   lexer_bench [--size N]   (N lines, 200,000 by default)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchLayer.h"
#include "bench/LexerWalk.h"
#include "core/CodePage.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/Module.h"

namespace {

// Eight line shapes of a typical blank program, in UTF-8.
const char* const kShapes[] = {
    "ЕСЛИ Сумма%d >= 1000.50 И Вид <> \"аванс\" ТОГДА  // проверка суммы",
    "  Итог = Итог + Сумма%d * 0.13 - ОКРУГЛ(Налог%d, 2)",
    "  Текст = \"строка \"\"в кавычках\"\" номер\" + СТРОКА(%d)",
    "ИНАЧЕ Дата%d = 01.02.03; Время = 12:30; Порог = 1.5E-3",
    "КОНЕЦ_ЕСЛИ /* блочный комментарий на одной строке */",
    "ЦИКЛ ДЛЯ i = 1 ДО %d ШАГ 1",
    "  Массив[i] = Массив[i - 1] + Счет!Дебет%d   /* начало",
    "     комментария */ Остаток = ПОЛУЧИТЬ_ОСТАТОК(\"60.1\", Дата1) КОНЕЦ_ЦИКЛА",
};

}  // namespace

int main(int argc, char** argv) {
  int lines = bench::SizeArg(argc, argv, 200000, 8);

  TFormulaModule* module = TFormulaModule::Create(nullptr, PStr("BENCH"), 0, nullptr);
  if (!module) return 1;
  std::string shapes[8];
  for (int s = 0; s < 8; ++s) shapes[s] = trw::Utf8ToAnsi(kShapes[s]);
  long bytes = 0;
  for (int n = 0; n < lines; ++n) {
    char line[512];
    snprintf(line, sizeof line, shapes[n % 8].c_str(), n, n);
    bytes += long(strlen(line));
    module->AddLine(PStr(line));
  }
  module->MultiLine = 1;

  double best = 1e9;
  long tokens = 0;
  for (int round = 0; round < 3; ++round) {
    double start = bench::Now();
    tokens = bench::ReadAllTokens(module);
    double elapsed = bench::Now() - start;
    if (ReaderLineNo() != lines) {
      printf("the reader stopped at line %d of %d\n", ReaderLineNo(), lines);
      return 1;
    }
    if (elapsed < best) best = elapsed;
  }
  printf("1 lex %d lines (%.1f MB, %ld tokens)  %8.1f ms   %10.0f lines/s (goal 1,000,000)\n", lines,
         bytes / 1e6, tokens, best * 1000, lines / best);
  delete module;
  return 0;
}
