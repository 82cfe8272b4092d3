// The accountant's reports over a generated journal (250,000 operations,
// about 700,000 entries, 10,000 accounts; one leaf takes every tenth entry's
// debit): the turnover sheet of a quarter for every account with its group
// levels, from the command until its first screen is painted, beside the
// turnover computation alone in the same run, then Ctrl+End to its last row;
// the general ledger by operation (a card with its running balance) of the
// busiest account over a year; a journal-order of that account over a
// quarter. Prints figures; asserts nothing.
//
//   reports_bench [operations] [accounts]   (250000 10000)
#include <windows.h>

#include <cstdio>

#include "accounting/ScetReport.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "accwindows/ReportSettings.h"
#include "accwindows/ScetReportWindow.h"
#include "accwindows/TurnoverSheet.h"
#include "bench/BenchBooks.h"
#include "bench/BenchLayer.h"
#include "bench/BenchWindow.h"
#include "bench/BareAccount.h"
#include "bench/TurnoverLayer.h"
#include "core/AppFonts.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

namespace {

using bench::BenchApp;
using bench::OpenBenchFrame;
using bench::Pump;

using bench::Now;
using namespace turnoverlayer;

void ColdCaches() {
  ResetTurnoverCaches(true);
  FreeTotalsCaches();
}

// What the sheet reads, without the window: the computation and every account's totals.
double ComputationAlone(DayNum from, DayNum to) {
  ColdCaches();
  double start = Now();
  Check(GetScetTotals(PStr(""), from, to, nullptr) && EnsureTotalsCache(PlScetDb), "computation");
  ForEachRecord(PlScetDb, [&](TDbRecord* r) {
    TBalanceRec b;
    LookupTotals(static_cast<TScetRec*>(r), b);
    return false;
  });
  return Now() - start;
}

void Line(const char* what, double seconds, long long rows) {
  std::printf("  %-62s %9.3f s  %8lld rows\n", what, seconds, rows);
}

// A report window over a definition, from its making until its first paint.
double ReportWindow(const TScetReportDef& def, long long& rows) {
  ColdCaches();
  double start = Now();
  TScetReportFrame* frame = CreateScetReportWindow(def);
  Check(frame && frame->ReportGrid()->Report, "report window");
  UpdateWindow(frame->Window);
  UpdateWindow(frame->Grid->Window);
  double t = Now() - start;
  rows = (long long)frame->ReportGrid()->Report->Rows.size();
  TUiObject::Free(frame);
  Pump();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int operations = argc > 1 ? std::atoi(argv[1]) : 250000;
  int accounts = argc > 2 ? std::atoi(argv[2]) : 10000;
  BindLangLibrary();
  SetDefaultAppFonts();
  bench::LayerFolder folder("trwrep");
  bench::OpenBooks(folder, false);
  double start = Now();
  Chart chart = MakeChart(accounts);
  int32_t entries = 0;
  const int hot = 0;
  MakeJournal(chart, operations, entries, hot);
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  std::printf("reports_bench: %d operations, %d entries, %zu leaf accounts (made in %.1f s)\n", operations, entries,
              chart.leaves.size(), Now() - start);

  BenchApp app;
  TUiMdiFrame* main = OpenBenchFrame(app);

  // A quarter, every account with its two group levels, names shown.
  DayNum from = EncodeDayNum(1, 4, 2026), to = EncodeDayNum(1, 7, 2026);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, from);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, to);
  SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(1 | rfExpandedChart | rfShowUnused));
  ReportingBlock[kMaxCorrOrderByte] = 3;

  double alone = ComputationAlone(from, to);
  Line("turnover computation alone (every account's totals)", alone, 0);
  ColdCaches();
  start = Now();
  TObVedFrame* sheet = OpenObVed(nullptr, true);
  Check(sheet && sheet->Sheet(), "sheet");
  UpdateWindow(sheet->Window);
  UpdateWindow(sheet->Grid->Window);
  double open = Now() - start;
  TObVedGrid* grid = sheet->Sheet();
  Line("turnover sheet with levels: command to first paint", open, grid->RowCount());
  std::printf("  %-62s %9.2f x\n", "  (sheet / computation alone; goal 1.3)", alone > 0 ? open / alone : 0.0);
  start = Now();
  grid->MoveTo(grid->CurrentColumn, grid->RowCount() - 1);
  UpdateWindow(grid->Window);
  Line("to the sheet's last row (Ctrl+End), painted", Now() - start, grid->CurrentRow + 1);
  TUiObject::Free(sheet);
  Pump();

  // The busiest account: a card by operation over a year, and a journal-order by decades over a quarter.
  TScetReportDef card;
  card.Name = PStr("card");
  card.Accounts = PStr(chart.leaves[hot]);
  card.Options = 0x0067;  // the general ledger's: turnovers by correspondent, balances
  card.Detail = 0;
  card.CorrLevel = 1;
  card.SubLevel = 1;
  card.Kind = 2;
  card.PeriodStart = EncodeDayNum(1, 1, 2026);
  card.PeriodEnd = EncodeDayNum(1, 1, 2027);
  long long rows = 0;
  double t = ReportWindow(card, rows);
  Line(("card of the busiest account (" + chart.leaves[hot] + ") by operation over 2026").c_str(), t, rows);
  // What the card reads: the account's entries up to its end, openings included.
  std::string provPath = TableFilePath(HozOpDb->Provs);
  int64_t bareRows = 0;
  double bare = BareAccountEntries(provPath, chart.leaves[hot], "2027-01-01", bareRows);
  Line("  (bare SQLite: the account's entries before 2027, indexed)", bare, bareRows);
  std::printf("  %-62s %9.2f x\n", "  (card / bare query of its entries; goal 2)", bare > 0 ? t / bare : 0.0);
  TScetReportDef order = card;
  order.Options = 12;  // the journal-order's: credit turnover by correspondent
  order.Detail = 4;
  order.Kind = 0;
  order.PeriodStart = from;
  order.PeriodEnd = to;
  t = ReportWindow(order, rows);
  Line("journal-order of that account by decades over the quarter", t, rows);
  bare = BareAccountEntries(provPath, chart.leaves[hot], "2026-07-01", bareRows);
  Line("  (bare SQLite: the account's entries before the quarter's end, indexed)", bare, bareRows);
  std::printf("  %-62s %9.2f x\n", "  (journal-order / bare query of its entries)", bare > 0 ? t / bare : 0.0);
  t = ComputationAlone(order.PeriodStart, order.PeriodEnd);
  Line("  (the turnover computation alone over that quarter)", t, 0);

  TUiObject::Free(main);
  app.MainWindow = nullptr;
  Pump();
  bench::CloseBooks();
  return 0;
}
