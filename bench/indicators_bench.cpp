// Paging through the journal window of 250,000 operations (2 entries each) in
// the main frame, with a toolbar indicator whose handler, a program of the
// blank language compiled and run at each tick as the Indicator hook's line
// is, changes its text every 100 ms, against the same paging without the
// indicator, in the same run. The rounds alternate, without and with, twice.
// Prints wall and processor times, the ratio and how often the handler ran;
// asserts nothing.
//   indicators_bench [--size N] [--pages P]   (250,000 operations, 500 pages a round)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchLayer.h"
#include "BenchWindow.h"
#include "JournalLayer.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvGrid.h"
#include "core/AppFonts.h"
#include "core/CodePage.h"
#include "core/ModalSeam.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/TEventNetTable.h"
#include "formula/builtins/IndicatorCommand.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "shell/Indicators.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"

namespace {

using bench::Now;
using bench::ThreadCpu;

TMainFrame* gFrame = nullptr;
TMainFrame* BenchFrame() { return gFrame; }
TIndicatorRegistry gRegistry(BenchFrame);
TErrorList gMessages;
int gRuns = 0, gFailures = 0;
double gHandlerTime = 0;  // wall seconds inside the handler and the window's update

// The Indicator hook's handler: a program made for this tick, compiled and
// run, that gives the indicator its new text through the statement.
bool Handler(const std::string& name) {
  ++gRuns;
  double start = Now();
  // The name is the indicator's own ("T"): no quotes to double.
  std::string lines[] = {"СОЗДАТЬ(Л, ТИП_СПИСОК)",
                         "Л.ДОБАВИТЬ(\"text=Тик \" + СТР(" + std::to_string(gRuns) + "))",
                         "КОМАНДА_ИНДИКАТОРА(\"UPDATE\", \"" + name + "\", Л)"};
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  if (!c) return false;
  for (const std::string& l : lines) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
  c->AddLine(PStr("КОНЕЦ"_ru));
  SetWholeTextIsFormula(c, true);
  bool ok = CompileFormula(c);
  TFormulaProgram* program = ok ? TFormulaProgram::Create(nullptr, c->Code) : nullptr;
  if (ok) c->Code = nullptr;
  delete c;
  if (program) {
    program->NoWait = 1;
    ok = RunModule(program);
  }
  delete program;
  gHandlerTime += Now() - start;
  if (!ok || !program) ++gFailures;
  return ok && program;
}

class BenchCommands : public TFrameCommands {
 public:
  void HandleCommand(uint16_t&) override {}
  bool IsCommandEnabled(uint16_t) override { return false; }
  void RefreshIndicator(int kind) override { gRegistry.Refresh(uint8_t(kind), Handler); }
};

TIndicatorRegistry* BenchRegistry() { return &gRegistry; }

struct Round {
  double wall = 0, cpu = 0;
};

// From the top, pages PageDowns, each painted, the messages handled between
// them as the message loop would (the indicator's timer among them).
Round Page(THozOpGrid* journal, int pages) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(journal->Window, WM_KEYDOWN, VK_HOME, 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  UpdateWindow(journal->Window);
  bench::Pump();
  Round r;
  double w0 = Now(), c0 = ThreadCpu();
  for (int i = 0; i < pages; ++i) {
    SendMessageA(journal->Window, WM_KEYDOWN, VK_NEXT, 0);
    UpdateWindow(journal->Window);
    if (journal->EntriesGrid) UpdateWindow(journal->EntriesGrid->Window);
    bench::Pump();
  }
  r.wall = Now() - w0;
  r.cpu = ThreadCpu() - c0;
  return r;
}

std::string IndicatorText() {
  TIndicator* i = gRegistry.Find("T");
  return i ? i->GetText() : "";
}

bool Run(int n, int pages) {
  bench::LayerFolder folder("trwind");
  if (!folder.ok) return false;
  if (!bench::OpenJournalTables(folder.db)) return false;
  double t0 = Now();
  bool filled = bench::FillJournal(folder.db, n);
  WriteEventMarker(EventNetDb);
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  InvalidateView(HozOpDb);
  printf("indicators_bench: %d operations, 2 entries each (generated in %.1f s), %d pages a round\n", n, Now() - t0,
         pages);
  if (!filled) return false;

  bench::BenchApp app;
  BenchCommands commands;
  THotkeyList hotkeys;
  TMenuNode* tree = BuildMainMenuItems();
  gFrame = new TMainFrame(&commands, tree, "main", &hotkeys);
  FreeMenuTree(tree);
  gFrame->X = gFrame->Y = 0;
  gFrame->W = 1000;
  gFrame->H = 740;
  bool refused = false;
  app.CreateChecked(gFrame, refused);
  app.MainWindow = gFrame;
  ShowWindow(gFrame->Window, SW_SHOW);
  bench::Pump();

  TJournalFrame* frame = OpenJournal();
  THozOpGrid* journal = frame ? frame->Journal() : nullptr;
  if (!journal) return false;
  UpdateWindow(journal->Window);
  Page(journal, 20);  // warm: the first pages read the table's start

  Round without[2], with[2];
  int runs = 0;
  for (int round = 0; round < 2; ++round) {
    without[round] = Page(journal, pages);
    TIndicatorSettings s;
    s.Mask = kIndicatorPeriod | kIndicatorText;
    s.Period = 100;
    s.Text = "Тик 0"_ru;
    gRegistry.Add(new TIndicator("T", kIndicatorToolbar, s));
    int before = gRuns;
    with[round] = Page(journal, pages);
    runs += gRuns - before;
    std::string text = IndicatorText();
    bench::Expect(text == "Тик "_ru + std::to_string(gRuns), "the indicator shows the handler's last text");
    gRegistry.Remove(gRegistry.Find("T"));
    bench::Pump();
  }
  auto line = [](const char* what, const Round& r) {
    printf("  %-52s %9.3f s wall %9.3f s processor\n", what, r.wall, r.cpu);
  };
  for (int round = 0; round < 2; ++round) {
    line(round ? "paging without an indicator (again)" : "paging without an indicator", without[round]);
    line(round ? "paging with the indicator refreshed every 100 ms (again)" : "paging with the indicator refreshed every 100 ms",
         with[round]);
  }
  Round a{without[0].wall + without[1].wall, without[0].cpu + without[1].cpu};
  Round b{with[0].wall + with[1].wall, with[0].cpu + with[1].cpu};
  printf("  ratio with / without: %.3f wall, %.3f processor (goal 1.1); the handler ran %d times in %.1f s, %d failed\n",
         a.wall > 0 ? b.wall / a.wall : 0.0, a.cpu > 0 ? b.cpu / a.cpu : 0.0, runs, b.wall, gFailures);
  printf("  the handler's own time (compile, run, the window's new text): %.3f s, %.2f ms a run\n", gHandlerTime,
         gRuns ? gHandlerTime * 1000 / gRuns : 0.0);
  bench::Expect(runs > 0 && gFailures == 0, "the handler ran and never failed");

  TUiObject::Free(gFrame);
  app.MainWindow = nullptr;
  gFrame = nullptr;
  bench::Pump();
  bench::CloseJournalTables();
  return runs > 0 && gFailures == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int size = bench::SizeArg(argc, argv, 250000, 1000);
  int pages = 500;
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "--pages") == 0) pages = std::max(atoi(argv[i + 1]), 10);
  BindLangLibrary();
  // Any box would mean a failed step: its text is printed.
  SetModalScript([](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) printf("  box: %s\n", trw::AnsiToUtf8(r.text).c_str());
    return IDOK;
  });
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  bench::Expect(InitBuiltins(), "the built-ins");
  InstallTextReader();
  // The program's own hooks of the statement, onto the bench's registry.
  InstallIndicatorHooks(BenchRegistry);
  SetDefaultAppFonts();
  CreateMainFonts();
  SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane | jfFirstSum);
  bench::Expect(Run(size, pages), "the paging rounds");
  for (int i = 0; i < gMessages.Count(); ++i)
    printf("  message: %s\n", trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
  gRegistry.Clear();
  return bench::Outcome();
}
