// The editors' word categories over a generated library: every word of every
// line (cut at the line drawing's delimiters) through WordCategory, against the
// formula-text reader reading the same text token by token. The word list is
// the shipped syntax file beside the program, with 200 requisite names added
// as category 10. Prints both times and their ratio (goal: the categories
// within 1x of the reader) and the words per category, so that a fast wrong
// answer shows; asserts nothing.
//   highlight_bench [--size N]   (N lines, 10,000 by default)
#include <windows.h>

#include <bitset>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchLayer.h"
#include "bench/LexerWalk.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "editors/SyntaxScheme.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/Module.h"

namespace {

// A library's line shapes, in UTF-8: functions of built-in calls, keywords,
// numbers, strings, comments and names of requisites.
const char* const kShapes[] = {
    "ФУНКЦИЯ ТИП_ЧИСЛО: Налог%d(ПЕРЕМ ТИП_ЧИСЛО: Сумма, ТИП_ДАТА: Дата1)  // налог с суммы",
    "  ПЕРЕМ ТИП_СТРОКА: Текст; ТИП_ЧИСЛО: Ставка = 0.13",
    "  ЕСЛИ Сумма > 1000.50 И ГОД(Дата1) >= 2024 ТО",
    "    Налог%d = ОКРУГЛЕНИЕ(Сумма * Ставка, 2) + АБС(Реквизит%d)",
    "  ИНАЧЕ Текст = \"строка \"\"в кавычках\"\" номер\" + СТРОКА(%d)",
    "  КОНЕЦ_ЕСЛИ /* блочный комментарий на одной строке */",
    "  ЦИКЛ ДЛЯ i = 1 ДО %d ШАГ 1 Массив[i] = ДАТА(1, 2, 2025) КОНЕЦ_ЦИКЛА",
    "КОНЕЦ_ФУНКЦИИ",
};

// The delimiters of the line drawing: a word is a longest run of other characters.
const std::bitset<256>& Delimiters() {
  static const std::bitset<256> set = [] {
    std::bitset<256> s;
    for (int c : {0, 10, 13, 32, 33, 34, 35, 38, 39, 96}) s.set(size_t(c));
    for (int c = 40; c <= 47; ++c) s.set(size_t(c));
    for (int c = 58; c <= 64; ++c) s.set(size_t(c));
    for (int c = 91; c <= 94; ++c) s.set(size_t(c));
    for (int c = 123; c <= 126; ++c) s.set(size_t(c));
    return s;
  }();
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = bench::SizeArg(argc, argv, 10000, 8);
  std::string snx;
  if (!FindInProgramPath("TRW.SNX", &snx) || !ReadSyntaxFile(snx)) {
    printf("no syntax file TRW.SNX beside the program\n");
    return 1;
  }
  // The requisites of a database as the start-up adds them.
  std::string list = "[MACRO]\n";
  for (int i = 0; i < 200; ++i) list += trw::Utf8ToAnsi("Реквизит") + std::to_string(i) + "\n";
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string macros = std::string(temp) + "trw_highlight_bench.snx";
  FILE* f = fopen(macros.c_str(), "wb");
  std::string text;
  {
    FILE* s = fopen(snx.c_str(), "rb");
    char buf[4096];
    size_t n;
    while (s && (n = fread(buf, 1, sizeof buf, s)) > 0) text.append(buf, n);
    if (s) fclose(s);
  }
  if (!f) return 1;
  fwrite(text.data(), 1, text.size(), f);
  fwrite(list.data(), 1, list.size(), f);
  fclose(f);
  bool read = ReadSyntaxFile(macros);
  DeleteFileA(macros.c_str());
  if (!read) return 1;

  TFormulaModule* module = TFormulaModule::Create(nullptr, PStr("BENCH"), 0, nullptr);
  if (!module) return 1;
  std::string shapes[8];
  for (int s = 0; s < 8; ++s) shapes[s] = trw::Utf8ToAnsi(kShapes[s]);
  std::vector<std::string> source;
  long bytes = 0;
  for (int n = 0; n < lines; ++n) {
    char line[512];
    snprintf(line, sizeof line, shapes[n % 8].c_str(), n % 200, n % 200, n);
    bytes += long(strlen(line));
    source.emplace_back(line);
    module->AddLine(PStr(line));
  }
  module->MultiLine = 1;

  const auto& delimiters = Delimiters();
  double bestWords = 1e9, bestLexer = 1e9;
  long words = 0, tokens = 0, perCategory[kSyntaxCategories] = {};
  for (int round = 0; round < 5; ++round) {
    long counts[kSyntaxCategories] = {};
    words = 0;
    double start = bench::Now();
    for (const std::string& line : source) {
      size_t i = 0, n = line.size();
      while (i < n) {
        while (i < n && delimiters[uint8_t(line[i])]) ++i;
        size_t begin = i;
        while (i < n && !delimiters[uint8_t(line[i])]) ++i;
        if (i > begin) {
          ++counts[WordCategory(std::string_view(line).substr(begin, i - begin))];
          ++words;
        }
      }
    }
    double elapsed = bench::Now() - start;
    if (elapsed < bestWords) bestWords = elapsed;
    std::copy(std::begin(counts), std::end(counts), perCategory);

    start = bench::Now();
    tokens = bench::ReadAllTokens(module);
    elapsed = bench::Now() - start;
    if (ReaderLineNo() != lines) {
      printf("the reader stopped at line %d of %d\n", ReaderLineNo(), lines);
      return 1;
    }
    if (elapsed < bestLexer) bestLexer = elapsed;
  }
  printf("1 categories of %ld words, %d lines (%.2f MB)  %8.2f ms\n", words, lines, bytes / 1e6, bestWords * 1000);
  printf("2 the reader over the same text (%ld tokens)     %8.2f ms\n", tokens, bestLexer * 1000);
  printf("  ratio %.2fx (goal within 1x)\n", bestWords / bestLexer);
  printf("  words by category:");
  for (int c = 0; c < kSyntaxCategories; ++c)
    if (perCategory[c]) printf(" %d:%ld", c, perCategory[c]);
  printf("\n");
  delete module;
  FreeSyntaxScheme();
  return perCategory[1] && perCategory[2] && perCategory[3] && perCategory[10] ? 0 : 1;
}
