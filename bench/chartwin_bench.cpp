// The chart of accounts window over a chart of 10,000 accounts (groups three
// levels deep: 10 top groups of 10 groups of 100 accounts) and a journal of
// 250,000 operations: the closing balances of the reporting period computed
// alone (turnovers and roll-ups), then the window opened with those balances
// until its first screen is painted (cold: nothing computed before), a group
// opened, the chart itself opened, a code typed into the table as in the
// account choice, and an account field's lookups. Prints times; asserts nothing.
//   chartwin_bench [--size N]   (N operations, 250,000 by default)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchBooks.h"
#include "BenchLayer.h"
#include "BenchWindow.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "accwindows/PlScetWindow.h"
#include "core/AppFonts.h"
#include "core/ModalSeam.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"
#include "langlib/TRWN8ALG.h"
#include "winframe/FieldServices.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

namespace {

using bench::BenchApp;
using bench::OpenBenchFrame;
using bench::Pump;

using bench::Now;

// Top groups 10..19 (active, passive, active-passive in turn), each with
// groups 1..10 holding accounts 1..100.
std::vector<std::string> MakeChart() {
  std::vector<std::string> leaves;
  std::vector<TScetRec*> all;
  for (int t = 0; t < 10; ++t) {
    std::string top = std::to_string(10 + t);
    // t = 0, 1, 2, 3 gives 1, 2, 3, 1, and the groups and accounts below a top group take the same
    // value, so a branch has one side throughout.
    uint16_t side = uint16_t(1 + t % 3);
    all.push_back(NewScetRec(PStr(top), side | sfGroup, PStr("group " + top)));
    for (int g = 1; g <= 10; ++g) {
      std::string mid = top + "/" + std::to_string(g);
      all.push_back(NewScetRec(PStr(mid), side | sfGroup, PStr("group " + mid)));
      for (int l = 1; l <= 100; ++l) {
        std::string leaf = mid + "/" + std::to_string(l);
        all.push_back(NewScetRec(PStr(leaf), side, PStr("account " + leaf)));
        // Only the accounts of the lowest level are handed back, so the journal posts to them
        // alone and a group gets its balance purely by roll-up. The position follows the code:
        // 15/4/57 is leaves[5356], that is 5 * 1000 + 3 * 100 + 56.
        leaves.push_back(leaf);
      }
    }
  }
  int32_t id = 0;
  // Ids follow the order of the list, a group before what it holds: 10 gets 1, 10/1 gets 2, 10/1/1
  // to 10/1/100 get 3 to 102, and 10/2 gets 103.
  bench::Require(bench::Bulk(PlScetDb, int(all.size()), [&](int i) {
          all[i]->Id = ++id;
          return all[i];
        }),
        "chart");
  return leaves;
}

void MakeJournal(const std::vector<std::string>& leaves, int operations) {
  // The fixed seed gives the same entries in each run, so times can be compared between runs.
  // Adding or reordering draws changes the data.
  std::mt19937 rng(20261215);
  DayNum first = EncodeDayNum(1, 1, 2025);
  int days = 730;
  int32_t id = 0;
  std::vector<uint16_t> perDay(days, 0);
  std::vector<std::pair<DayNum, uint16_t>> ops(operations);
  for (int i = 0; i < operations; ++i) {
    // Spreads the operations evenly over 2025 and 2026: of 250,000, number 125,000 falls on day
    // 365, which is 1 January 2026. The product is taken in 64 bits because it would pass the
    // 32-bit range at about 2.9 million operations.
    int day = int(int64_t(i) * days / operations);
    // Days never go back as i grows, so the numbers within a day run 0, 1, 2 in the same order as
    // the ids.
    ops[i] = {DayNum(first + day), perDay[day]++};
  }
  bench::Require(bench::Bulk(HozOpDb, operations, [&](int i) {
          THozOpRec* op = NewHozOpRec(ops[i].first);
          op->Id = ++id;
          op->NumInDate = ops[i].second;
          SetHeapPStr(op->Content, PStr("operation " + std::to_string(i)));
          op->WorkPlace = 1;
          AssignHozOpUuid(op);
          return op;
        }),
        "operations");
  // Entry ids go on where the operation ids stop: with 250,000 operations they are 250,001 to
  // 750,000, so the two ranges do not overlap.
  int32_t provId = operations;
  bench::Require(bench::Bulk(HozOpDb->Provs, 2 * operations, [&](int j) {
          // Two entries in a row share an operation: j = 6 and j = 7 both give i = 3, with
          // NumInHoz 0 and 1.
          int i = j / 2;
          TProvRec* p = NewProvRec();
          p->Id = ++provId;
          // Must equal the Id given to operation i above, which is counted from 1. The date and
          // the number in the day are copied from the same ops element, so an entry agrees with
          // its operation.
          p->OperNumb = i + 1;
          p->Date = ops[i].first;
          p->NumInDate = ops[i].second;
          p->NumInHoz = uint16_t(j % 2);
          // Debit and credit are drawn independently, so now and then an entry has the same
          // account on both sides.
          p->Debit = PStr(leaves[rng() % leaves.size()]);
          p->Credit = PStr(leaves[rng() % leaves.size()]);
          p->Sum = Kopecks(rng() % 10000000);
          return p;
        }),
        "entries");
}

void Line(const char* what, double seconds, uint64_t rows) {
  std::printf("  %-58s %9.2f ms  %6llu rows asked\n", what, seconds * 1000.0, (unsigned long long)rows);
}

// Returns only after the frame and its grid have been painted: UpdateWindow sends WM_PAINT
// straight to the window instead of leaving it in the queue, so a caller's timer covers the first
// screen. The caller frees the frame.
TPlScetFrame* OpenMode(uint8_t mode) {
  TScetViewParams params;
  params.Mode = mode;
  params.Title = trw::UiText(mode == kScetModeChart ? 14014 : 14373);
  TPlScetFrame* frame = TTableFrame::Construct(new TPlScetFrame(params), nullptr);
  bool refused = false;
  bench::Require(frame && UiApplication->CreateChecked(frame, refused), "window");
  UpdateWindow(frame->Window);
  UpdateWindow(frame->Grid->Window);
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  int operations = bench::SizeArg(argc, argv, 250000, 100);
  BindLangLibrary();
  // Answers each modal request with IDOK and prints the text of boxes, so an unexpected one shows
  // up among the figures.
  SetModalScript([](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) std::printf("  box: %s\n", r.text.c_str());
    return IDOK;
  });
  SetDefaultAppFonts();
  CreateMainFonts();
  bench::LayerFolder folder("trwchart");
  bench::OpenBooks(folder, true);
  double start = Now();
  std::vector<std::string> leaves = MakeChart();
  MakeJournal(leaves, operations);
  RereadCursors(PlScetDb);
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  // The 110 are the groups: 10 at the top and 100 in the middle.
  std::printf("chartwin_bench: %zu accounts (%zu leaves), %d operations with 2 entries; made in %.1f s\n",
              leaves.size() + 110, leaves.size(), operations, Now() - start);
  // The reporting period: the journal's second year.
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, uint16_t(EncodeDayNum(1, 1, 2026)));
  // The period must be set before the window opens and match the dates passed to GetScetTotals
  // below, or the two figures would compare different work.
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, uint16_t(EncodeDayNum(1, 1, 2027)));

  BenchApp app;
  TUiMdiFrame* main = OpenBenchFrame(app);

  // The same balances alone, as the window asks for them.
  double alone = 1e9;
  for (int r = 0; r < 2; ++r) {
    // Without the reset the second round would find the results of the first, and the best of 2
    // would be a cached time.
    ResetTurnoverCaches(true);
    double t0 = Now();
    bench::Require(GetScetTotals(PStr(), EncodeDayNum(1, 1, 2026), EncodeDayNum(1, 1, 2027), nullptr) &&
              EnsureTotalsCache(PlScetDb),
          "balances alone");
    alone = std::min(alone, Now() - t0);
  }
  Line("closing balances alone (turnovers and roll-ups), best of 2", alone, 0);

  // The balances have just been computed above; they are dropped again so that the window has to
  // work them out itself.
  ResetTurnoverCaches(true);
  double t0 = Now();
  TPlScetFrame* frame = OpenMode(kScetModeClosing);
  double open = Now() - t0;
  TPlScetGrid* grid = frame->Chart();
  Line("open with closing balances until the first paint, cold", open, grid->RowsFetched);
  std::printf("  %-58s %9.2f x\n", "  (open / balances alone)", alone > 0 ? open / alone : 0.0);

  uint64_t before = grid->RowsFetched;
  t0 = Now();
  grid->MoveToCode(PStr("15"));
  // EnterLevel opens the row that MoveToCode made current. The steps build on each other: 15/4 is
  // looked for inside the level opened here, and the typing test needs the level of 15/4 open.
  grid->EnterLevel(grid->CurrentRow);
  UpdateWindow(grid->Window);
  Line("open group 15 (10 groups), closing balances", Now() - t0, grid->RowsFetched - before);
  before = grid->RowsFetched;
  t0 = Now();
  grid->MoveToCode(PStr("15/4"));
  grid->EnterLevel(grid->CurrentRow);
  UpdateWindow(grid->Window);
  Line("open group 15/4 (100 accounts), closing balances", Now() - t0, grid->RowsFetched - before);

  // Typing "57" into the table, character by character, as in the account choice.
  before = grid->RowsFetched;
  // The focus is moved before the clock starts, so only the typing is timed.
  SetFocus(grid->Window);
  t0 = Now();
  // SendMessageA returns when the window has handled the character, so "5" is fully searched
  // before "7" arrives and nothing waits in the queue.
  for (char c : std::string("57")) SendMessageA(grid->Window, WM_CHAR, WPARAM(c), 0);
  UpdateWindow(grid->Window);
  PStr code;
  grid->CurrentCode(code);
  if (code.View() != "15/4/57") std::printf("  on %s, search text %s\n", std::string(code.View()).c_str(), std::string(grid->SearchText.View()).c_str());
  Line(code.View() == "15/4/57" ? "type 57 in the level of 100 accounts: on 15/4/57" : "type 57: WRONG ROW",
       Now() - t0, grid->RowsFetched - before);
  bench::Expect(code.View() == "15/4/57", "typing 57 reaches 15/4/57");
  TUiObject::Free(frame);
  Pump();

  t0 = Now();
  frame = OpenMode(kScetModeChart);
  Line("open the chart itself until the first paint", Now() - t0, frame->Grid->RowsFetched);
  TUiObject::Free(frame);
  Pump();

  // An account field's check of a typed code, as FieldServices asks it.
  t0 = Now();
  int found = 0;
  for (int i = 0; i < 1000; ++i) {
    // 7919 shares no factor with the 10,000 accounts, so the 1,000 lookups hit different accounts
    // scattered over the chart: i = 1 asks for 17/10/20, i = 2 for 15/9/39. The caller owns the
    // record found, hence the unique_ptr.
    std::unique_ptr<TScetRec> a(FindScet(PStr(leaves[(size_t(i) * 7919) % leaves.size()])));
    found += a != nullptr;
  }
  Line(found == 1000 ? "1,000 account lookups of typed codes" : "lookups: MISSED", Now() - t0, 0);
  bench::Expect(found == 1000, "every typed code found");

  TUiObject::Free(main);
  // The frame is gone, so the application must not keep a pointer to it while the last messages
  // are pumped.
  app.MainWindow = nullptr;
  Pump();
  bench::CloseBooks();
  return bench::Outcome();
}
