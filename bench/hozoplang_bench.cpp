// Programs of the blank language over the journal (250,000 operations, about
// 700,000 entries): a program that walks every operation and sums the debit
// entries of one account, beside the turnover computation of that account;
// a program that reads every operation with ОПЕР_СЧИТАТЬ, beside the
// accounting layer reading them by position with their entries; and a
// program that stores 1,000 operations of two entries each with
// ПРОВОДКА and ЗАП_ОПЕР !, beside the same operations appended through the
// write layer directly. Prints figures; the work is checked.
//
//   hozoplang_bench [operations] [accounts] [stored]   (250000 2000 1000)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <tuple>
#include <string>

#include "accounting/EntryWalk.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "bench/BenchLayer.h"
#include "bench/JournalLayer.h"
#include "bench/TurnoverLayer.h"
#include "blankwin/programops/ProgramHozOps.h"
#include "core/CodePage.h"
#include "core/ModalSeam.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "database/TFilterTable.h"
#include "database/Users.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {

using bench::Now;
using namespace turnoverlayer;

TErrorList gMessages;

// Compiles and runs the program; the value of one variable as text.
std::string RunProgram(const std::string& utf8, const char* variable, double& seconds) {
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  size_t at = 0;
  while (at <= utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    c->AddLine(PStr(trw::Utf8ToAnsi(utf8.substr(at, end - at))));
    at = end + 1;
  }
  c->AddLine(PStr("КОНЕЦ"_ru));
  SetWholeTextIsFormula(c, true);
  Check(CompileFormula(c), "compile");
  TFormulaProgram* program = TFormulaProgram::Create(nullptr, c->Code);
  c->Code = nullptr;
  delete c;
  program->NoWait = 1;
  double start = Now();
  bool ok = RunModule(program);
  seconds = Now() - start;
  for (int i = 0; i < gMessages.Count(); ++i) std::printf("  message: %s\n", trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
  Check(ok, "program run");
  std::string value;
  for (TVarSegment* s : {program->CommonVars, program->LocalVars})
    for (int32_t i = 0; s && i < s->Count(); ++i) {
      auto* v = static_cast<TTypedValue*>(s->At(i));
      PStr n, t;
      v->GetName(n);
      v->DescribeText(t);
      if (trw::AnsiToUtf8(std::string(n.View())) == variable) value = std::string(t.View());
    }
  delete program;
  return value;
}

void Line(const char* what, double seconds) { std::printf("  %-66s %9.3f s\n", what, seconds); }

}  // namespace

int main(int argc, char** argv) {
  int operations = argc > 1 ? std::atoi(argv[1]) : 250000;
  int accounts = argc > 2 ? std::atoi(argv[2]) : 2000;
  BindLangLibrary();
  bench::LayerFolder folder("trwplang");
  Check(folder.ok, "database folder");
  // A user of every work place, the change journal that gives new identifiers, the tables.
  Check(bench::OpenJournalTables(folder.db, true), "tables");
  double start = Now();
  int32_t entries = 0;
  Chart chart = MakeBooksInUse(accounts, operations, entries, 0);
  std::printf("hozoplang_bench: %d operations, %d entries, %zu leaf accounts (made in %.1f s)\n", operations, entries,
              chart.leaves.size(), Now() - start);

  // A box would wait for a click: its text is printed and it is answered OK.
  SetModalScript([](const TModalRequest& r) {
    std::printf("  box: %s\n", trw::AnsiToUtf8(r.kind == TModalKind::Box ? r.text : r.caption).c_str());
    return IDOK;
  });
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  Check(InitBuiltins(), "built-ins");
  InstallTextReader();
  InstallProgramHozOps();
  JournalSettingsBlock[kWorkPeriodKindByte] = 0;

  // 1. One account's debit turnover over the whole journal.
  const std::string hot = chart.leaves[0];
  DayNum from = EncodeDayNum(1, 1, 2025), to = EncodeDayNum(1, 1, 2027);
  ResetTurnoverCaches(true);
  FreeTotalsCaches();
  TBalanceRec totals;
  start = Now();
  Check(GetScetTotals(PStr(hot), from, to, &totals), "turnovers");
  double api = Now() - start;
  double walk = 0;
  std::string sum = RunProgram(
      "С = 0\n"
      "Н = ОПЕР_ВСЕГО\n"
      "ЦИКЛ ДЛЯ (И = 1, Н)\n"
      "  ЦИКЛ ДЛЯ (К = 1, ОПЕР_ПРОВ(И))\n"
      "    ЕСЛИ ПРОВ_ДЕБ(И, К) = \"" + hot + "\" ТО С = С + ПРОВ_СУМ(И, К) КОНЕЦ_ЕСЛИ\n"
      "  КОНЕЦ_ЦИКЛА\n"
      "КОНЕЦ_ЦИКЛА\n",
      "С", walk);
  PStr apiSum;
  FormatKopecks(apiSum, totals.Debit);
  Line("turnover API: debit turnover of one account (cold caches)", api);
  Line("program: walk every operation and entry, sum that account's debits", walk);
  std::printf("  ratio program / API %.2f (goal 3); sums %s (program, switched-off entries too) and %s (API)\n",
              api > 0 ? walk / api : 0.0, sum.c_str(), std::string(apiSum.View()).c_str());

  // 2. Every operation read as an object with ОПЕР_СЧИТАТЬ, its entries counted,
  // beside the accounting layer reading each by position with its entries.
  double objects = 0;
  std::string counted = RunProgram(
      "К = 0\n"
      "Н = ОПЕР_ВСЕГО\n"
      "ЦИКЛ ДЛЯ (И = 1, Н)\n"
      "  О = ОПЕР_СЧИТАТЬ(И)\n"
      "  К = К + О.КОЛ_ПРОВ\n"
      "КОНЕЦ_ЦИКЛА\n",
      "К", objects);
  start = Now();
  int64_t layerEntries = 0;
  {
    TEntryWalk walk(HozOpDb->Provs);
    for (int32_t n = 0; n < operations; ++n) {
      std::unique_ptr<TDbRecord> row(GetRecordAt(HozOpDb, n, kReadNoEntries));
      auto* op = dynamic_cast<THozOpRec*>(row.get());
      if (!bench::Expect(op && walk.Fill(op), "the layer reads every operation")) break;
      layerEntries += op->Entries->Count;
    }
  }
  double layer = Now() - start;
  Line("program: every operation read with ОПЕР_СЧИТАТЬ, entries counted", objects);
  Line("accounting layer: every operation read by position with its entries", layer);
  std::printf("  ratio program / layer %.2f (goal 2); entries %s (program) and %lld (layer)\n",
              layer > 0 ? objects / layer : 0.0, counted.c_str(), (long long)layerEntries);
  bench::Expect(counted == std::to_string(layerEntries) && layerEntries == entries,
                "the program and the layer count every entry");

  // 3. 1,000 operations (the third argument) of two entries.
  const int count = argc > 3 ? std::atoi(argv[3]) : 1000;
  std::string a = chart.leaves[0], b = chart.leaves[1], c = chart.leaves[2];
  double program = 0;
  RunProgram(
      "ЦИКЛ ДЛЯ (И = 1, " + std::to_string(count) + ")\n"
      "  ПРОВОДКА(\"" + a + "\", \"" + b + "\", 10, 05.01.2027)\n"
      "  ПРОВОДКА(\"" + b + "\", \"" + c + "\", 5)\n"
      "  ЗАП_ОПЕР !\n"
      "КОНЕЦ_ЦИКЛА\n",
      "И", program);
  start = Now();
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<THozOpRec> op(NewHozOpRec(EncodeDayNum(6, 1, 2027)));
    for (auto [d, k, s] : {std::tuple{a, b, 1000}, std::tuple{b, c, 500}}) {
      TProvRec* e = NewProvRec();
      e->Debit = PStr(d);
      e->Credit = PStr(k);
      e->Sum = s;
      op->Entries->Insert(e);
    }
    AssignHozOpUuid(op.get());
    Check(AppendHozOp(HozOpDb, op.get()) == 0, "append");
  }
  double direct = Now() - start;
  RereadCursors(HozOpDb);
  Line("program: the operations stored with ПРОВОДКА and ЗАП_ОПЕР !", program);
  Line("write layer: the same operations appended directly", direct);
  uint32_t stored = GetRecordCount(HozOpDb);
  std::printf("  ratio program / write layer %.2f (goal 2); journal now %u operations\n",
              direct > 0 ? program / direct : 0.0, stored);
  bench::Expect(stored == uint32_t(operations + 2 * count), "every operation of the program and the layer stored");
  DoneBuiltins();
  FreeObjNil(HozOpDb);
  FreeObjNil(PlScetDb);
  FreeObjNil(UserDb);
  return bench::Outcome();
}
