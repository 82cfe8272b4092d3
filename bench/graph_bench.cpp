// A graph over the journal (250,000 operations, about 700,000 entries): 365
// daily points of 2026 by five elements (balances and turnovers of three
// accounts) built by the graph model, beside the same 1,825 formulas
// evaluated by the direct interpreter in a loop that sets the reporting
// period of each day the same way, in the same run, both from cold turnover
// caches. Prints figures; the two must give the same values.
//
//   graph_bench [operations] [accounts] [rounds]   (250000 2000 1; the best round counts)
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "accwindows/GraphModel.h"
#include "bench/BenchLayer.h"
#include "bench/JournalLayer.h"
#include "bench/TurnoverLayer.h"
#include "core/CodePage.h"
#include "core/ModalSeam.h"
#include "core/Numbers.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {

using bench::Now;
using namespace turnoverlayer;

// Filled through the error window hook and printed once after the last round, so the messages of
// both measured ways gather here.
TErrorList gMessages;

// Runs before each timed half; without it the second half would find turnovers the first had
// already computed, and the ratio would mean nothing.
void ColdCaches() {
  ResetTurnoverCaches(true);
  FreeTotalsCaches();
}

void Line(const char* what, double seconds) { std::printf("  %-66s %9.3f s\n", what, seconds); }

}  // namespace

int main(int argc, char** argv) {
  int operations = argc > 1 ? std::atoi(argv[1]) : 250000;
  int accounts = argc > 2 ? std::atoi(argv[2]) : 2000;
  // At least one round is forced: with none, points would stay 0 and the check for 365 would fail.
  int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  BindLangLibrary();
  bench::LayerFolder folder("trwgraph");
  Check(folder.ok, "database folder");
  Check(bench::OpenJournalTables(folder.db, true), "tables");
  double start = Now();
  int32_t entries = 0;
  Chart chart = MakeBooksInUse(accounts, operations, entries, 0);
  std::printf("graph_bench: %d operations, %d entries, %zu leaf accounts (made in %.1f s)\n", operations, entries,
              chart.leaves.size(), Now() - start);
  // Each modal request is printed and answered OK, so no box waits for a click inside a timed
  // stretch.
  SetModalScript([](const TModalRequest& r) {
    std::printf("  box: %s\n", trw::AnsiToUtf8(r.kind == TModalKind::Box ? r.text : r.caption).c_str());
    return IDOK;
  });
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  Check(InitBuiltins(), "built-ins");
  InstallTextReader();
  InstallDirectInterpreter();

  // The end day is exclusive: 1 January 2027 less 1 January 2026 is 365 days, one per point.
  DayNum from = EncodeDayNum(1, 1, 2026), to = EncodeDayNum(1, 1, 2027);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, from);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, to);
  const std::string a = chart.leaves[0], b = chart.leaves[chart.leaves.size() / 2], c = chart.leaves.back();
  const std::pair<const char*, std::string> elems[] = {
      {"ost a", "ОСД(\"" + a + "\")"}, {"deb a", "ОБД(\"" + a + "\")"}, {"cred b", "ОБК(\"" + b + "\")"},
      {"ost c", "ОСД(\"" + c + "\")"}, {"cred c", "ОБК(\"" + c + "\")"}};
  TGraphDef def("days", false, false);
  def.Detail = kPeriodDay;
  std::vector<std::string> formulas;
  for (auto& [name, formula] : elems) {
    auto e = std::make_unique<TGraphElemDef>();
    e->Name = name;
    e->Formula = trw::Utf8ToAnsi(formula);
    e->Inclusion = kElemOn;
    // Copied before the element is moved into the definition, so the loop evaluates exactly the
    // text the graph got.
    formulas.push_back(e->Formula);
    def.Elements.push_back(std::move(e));
  }

  double bestGraph = 1e9, bestLoop = 1e9, graphSum = 0, loopSum = 0;
  int points = 0;
  for (int round = 0; round < rounds; ++round) {
    // The graph: model made and built.
    ColdCaches();
    // The clock starts after the caches are emptied, so clearing them is not counted, while
    // creating and building the model both are.
    start = Now();
    auto model = TGraphModel::Create(nullptr, def);
    Check(model && model->Build(), "graph built");
    bestGraph = std::min(bestGraph, Now() - start);
    std::printf("  round %d: graph %.3f s\n", round + 1, Now() - start);
    std::fflush(stdout);
    points = model->PointCount();
    // Reset in each round, as loopSum is, so the comparison at the end covers the last round only.
    // Values are divided by Factor to bring them to the scale of the formula results.
    graphSum = 0;
    for (int p = 0; p < points; ++p)
      for (int e = 0; e < model->ElementCount(); ++e) graphSum += model->Value(p, e) / model->Factor;
    model.reset();

    // The loop: each day's period set quietly, the five formulas evaluated.
    ColdCaches();
    start = Now();
    TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("days"), 3, nullptr);
    Check(m != nullptr, "module");
    loopSum = 0;
    {
      // The inner block ends this scope before the module is freed; the check after the rounds
      // expects the settings to hold the whole year again.
      TPointPeriodScope period;
      for (DayNum day = from; day < to; ++day) {
        // One day as a half-open period: the last pass sets 31 December 2026 to 1 January 2027.
        period.Set(day, DayNum(day + 1));
        for (const std::string& f : formulas) {
          unsigned char value[256] = {};
          uint8_t type = 0;
          // The type is tested before the bytes are read as an extended number; another type would
          // leave them meaningless as one.
          Check(EvalExprText(m, f.c_str(), value, type) && type == kTypeNumber, "formula");
          loopSum += double(trw::ExtendedFromBytes(value));
        }
      }
    }
    delete m;
    bestLoop = std::min(bestLoop, Now() - start);
    std::printf("  round %d: loop %.3f s\n", round + 1, Now() - start);
    std::fflush(stdout);
  }
  for (int i = 0; i < gMessages.Count(); ++i) std::printf("  message: %s\n", trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
  Check(points == 365, "365 points");
  // One total of 1,825 values is compared, not value by value. The tolerance is relative with a
  // floor: a sum of 5,000,000 allows a difference of 5, a sum of 0.2 allows 0.000001.
  Check(std::abs(graphSum - loopSum) <= 1e-6 * std::max(1.0, std::abs(loopSum)), "the same values");
  Check(SettingsWord(ReportingBlock, kReportPeriodStartByte) == from &&
            SettingsWord(ReportingBlock, kReportPeriodEndByte) == to,
        "the reporting period put back");
  Line("graph of 365 daily points by 5 elements, built", bestGraph);
  Line("the same 1,825 formulas, direct interpreter, period set per day", bestLoop);
  // The two best times may come from different rounds.
  std::printf("  ratio graph / loop %.2f (goal 1.2); sum of the values %.2f\n", bestLoop > 0 ? bestGraph / bestLoop : 0.0,
              loopSum);
  SetErrorWindowHooks({});
  DoneBuiltins();
  bench::CloseJournalTables();
  return 0;
}
