// The compiler over a generated program: assignments with arithmetic, text and
// date expressions, built-in calls, built-in statements, increments and
// deeply nested logical conditions. Prints lines per second (goal: at least
// 200,000) and the memory of the compile at a quarter and at the full size,
// which should grow in proportion to the program; asserts nothing.
//   compile_bench [--size N]   (N lines, 200,000 by default)
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "bench/BenchLayer.h"
#include "core/CodePage.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Compiler.h"
#include "formula/runtime/ErrorReport.h"

namespace {

// Eight line shapes in UTF-8; %d is a variable's number or the line number.
const char* const kShapes[] = {
    "Сумма%d = 1000.50 * 2 - (Сумма0 + 3) / 4 ^ 2",
    "Итог = Итог + Сумма0 * 0.13 + %d - ОКРУГЛЕНИЕ(Итог, 2)",
    "Текст = \"строка \"\"в кавычках\"\" номер\" + СТР(%d, 10, 0)",
    "Дата%d = 01.02.2024 + %d; Разница = Дата%d - 01.01.2024; Итог++",
    "Усл = ((Итог > %d И Сумма0 <= 5) ИЛИ (НЕ (Текст = \"а\") И (Итог <> 0 ИЛИ ДА)))",
    "ЗВУК(\"файл\" + Текст)  /* вызов встроенного оператора */",
    "Макс = МАКС(Итог, Сумма0 + %d) + ДЛИНА(Текст) + АБС(-Итог) * 3%",
    "Флаг = (((((Итог >= 1) И (Итог < 2)) ИЛИ (Итог = 3)) И НЕ Флаг0) ИЛИ Усл)",
};

size_t PeakMemory() {
  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.PeakWorkingSetSize;
}

size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.WorkingSetSize;
}

// Compiles a program of n lines; false when it did not compile.
bool CompileLines(int n, double& seconds, int32_t& codeSize, size_t& grown) {
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  if (!c) return false;
  SetWholeTextIsFormula(c, true);
  std::string shapes[8];
  for (int s = 0; s < 8; ++s) shapes[s] = trw::Utf8ToAnsi(kShapes[s]);
  c->AddLine(PStr(trw::Utf8ToAnsi("Итог = 0; Сумма0 = 1; Флаг0 = НЕТ; Усл = ДА; Текст = \"\"")));
  for (int i = 1; i < n; ++i) {
    char line[512];
    // About two thousand variables, as a large program has; numbers vary by line.
    int v = i % 1000;
    snprintf(line, sizeof line, shapes[i % 8].c_str(), v, i, v);
    c->AddLine(PStr(line));
  }
  c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
  TCompileBuffer* main = nullptr;
  NewCompileBuffer(1 << 16, main);
  size_t before = WorkingSet();
  double start = bench::Now();
  bool ok = CompileFormulaSection(c, main);
  seconds = bench::Now() - start;
  grown = WorkingSet() - before;
  codeSize = main->Size();
  delete main;
  delete c;
  return ok;
}

TErrorList gMessages;

}  // namespace

int main(int argc, char** argv) {
  int lines = bench::SizeArg(argc, argv, 200000, 8);
  BindLangLibrary();
  // Messages reach a list only while a main window stands.
  static HWND window = CreateWindowA("STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  TUiHooks ui;
  ui.MainWindow = [] { return window; };
  SetUiHooks(ui);
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  SetRequisiteSource([](uint8_t) { return new TNamedValueList(5, 5); });
  if (!InitBuiltins()) {
    printf("the built-ins could not be registered\n");
    return 1;
  }
  for (int size : {lines / 4, lines}) {
    double best = 1e9, seconds = 0;
    int32_t code = 0;
    size_t grown = 0;
    for (int round = 0; round < 3; ++round) {
      if (!CompileLines(size, seconds, code, grown)) {
        printf("the generated program of %d lines did not compile\n", size);
        for (int i = 0; i < gMessages.Count() && i < 3; ++i)
          printf("  %d:%d %s\n", gMessages.At(i)->Line, gMessages.At(i)->Column,
                 trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
        return 1;
      }
      if (seconds < best) best = seconds;
    }
    printf("1 compile %7d lines  code %6.1f MB  working set grew %6.1f MB  %8.1f ms  %9.0f lines/s "
           "(goal 200,000)\n",
           size, code / 1e6, grown / 1e6, best * 1000, size / best);
  }
  printf("  peak working set %.1f MB\n", PeakMemory() / 1e6);
  DoneBuiltins();
  return 0;
}
