// The integrity check's repair dialog of entries on missing accounts over a
// journal whose 20,000 entries name accounts the chart lacks (beside as many
// sound ones): the list collected and the dialog opened until its first
// screen is painted, against collecting the same list alone
// (CollectProvErrors) in the same run. Prints times; the work is checked.
//   repairgrid_bench [--size N]   (N faulty entries, 20,000 by default)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchBooks.h"
#include "BenchCheck.h"
#include "BenchLayer.h"
#include "BenchWindow.h"
#include "accounting/HozOp.h"
#include "accounting/Integrity.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accwindows/IntegrityDialogs.h"
#include "core/AppFonts.h"
#include "core/ModalSeam.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "langlib/TRWN8ALG.h"

namespace {

using bench::Now;

// 100 accounts; operations of two entries, one of them on a missing account.
void MakeData(int faulty) {
  std::vector<std::string> leaves;
  for (int i = 0; i < 100; ++i) leaves.push_back(std::to_string(1000 + i));
  bench::Require(bench::Bulk(PlScetDb, int(leaves.size()), [&](int i) {
          TScetRec* s = NewScetRec(PStr(leaves[i]), 1, PStr("account " + leaves[i]));
          s->Id = i + 1;
          return s;
        }),
        "chart");
  std::mt19937 rng(20261217);
  DayNum first = EncodeDayNum(1, 1, 2026);
  bench::Require(bench::Bulk(HozOpDb, faulty, [&](int i) {
          THozOpRec* op = NewHozOpRec(DayNum(first + i / 50));
          op->Id = 1000 + i + 1;
          op->NumInDate = uint16_t(i % 50);
          AssignHozOpUuid(op);
          return op;
        }),
        "operations");
  int32_t provId = 1000 + faulty;
  bench::Require(bench::Bulk(HozOpDb->Provs, 2 * faulty, [&](int j) {
          int i = j / 2;
          TProvRec* p = NewProvRec();
          p->Id = ++provId;
          p->OperNumb = 1000 + i + 1;
          p->Date = DayNum(first + i / 50);
          p->NumInDate = uint16_t(i % 50);
          p->NumInHoz = uint16_t(j % 2);
          // The first entry's debit names an account the chart lacks.
          p->Debit = PStr(j % 2 ? leaves[rng() % leaves.size()] : "9" + std::to_string(rng() % 1000));
          p->Credit = PStr(leaves[rng() % leaves.size()]);
          p->Sum = Kopecks(rng() % 10000000);
          return p;
        }),
        "entries");
}

}  // namespace

int main(int argc, char** argv) {
  int faulty = bench::SizeArg(argc, argv, 20000, 10);
  BindLangLibrary();
  SetDefaultAppFonts();
  CreateMainFonts();
  bench::LayerFolder folder("trwrepair");
  bench::OpenBooks(folder, true);
  double start = Now();
  MakeData(faulty);
  RereadCursors(PlScetDb);
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  std::printf("repairgrid_bench: %d operations, %d entries of which %d on missing accounts; made in %.1f s\n", faulty,
              2 * faulty, faulty, Now() - start);

  bench::BenchApp app;
  TUiMdiFrame* main = bench::OpenBenchFrame(app);

  double alone = 1e9, shown = 1e9;
  size_t listed = 0;
  int32_t rowsShown = -1;
  uint64_t rowsAsked = 0;
  bool painted = false;
  for (int r = 0; r < 3; ++r) {
    TProvErrorLists lists;
    double t0 = Now();
    bench::Expect(CollectProvErrors(HozOpDb, lists, 0), "the list collected alone");
    alone = std::min(alone, Now() - t0);
    listed = lists.Entries.size();

    // The dialog as the check opens it: the list collected, then the dialog
    // made, shown and painted; the script closes it once the screen is there.
    double end = 0;
    SetModalScript([&](const TModalRequest& request) {
      if (request.kind != TModalKind::Dialog) return IDOK;
      auto* d = dynamic_cast<TProvErrorsDialog*>(static_cast<TUiObject*>(request.dialog));
      if (!d || !d->OpenForScript()) return IDCANCEL;
      UpdateWindow(d->Window);
      TTableGrid* grid = d->Table();
      if (grid && grid->Window) UpdateWindow(grid->Window);
      end = Now();
      painted = grid && grid->Window && !grid->FirstPaintPending;
      rowsShown = grid ? grid->RowCount() : -1;
      rowsAsked = grid ? grid->RowsFetched : 0;
      return IDCANCEL;
    });
    TProvErrorLists again;
    uint16_t left = 0;
    t0 = Now();
    bench::Expect(CollectProvErrors(HozOpDb, again, 0), "the list collected for the dialog");
    left = ProvRowCount(again);
    TProvErrorsDialog* dialog = MakeProvErrorsDialog(main, again, PlScetDb, HozOpDb, &left);
    bench::Expect(dialog != nullptr, "the dialog made");
    if (dialog) {
      TUiHold hold(dialog);
      RunDialog(dialog, nullptr);
      if (hold.Alive()) TUiObject::Free(dialog);
    }
    SetModalScript(nullptr);
    shown = std::min(shown, end - t0);
    bench::Expect(left == again.Entries.size(), "Cancel hands the rows left to the check");
  }
  std::printf("repair dialog of entries on missing accounts (best of 3):\n");
  std::printf("  CollectProvErrors alone                        %9.2f ms  %zu entries listed\n", alone * 1000, listed);
  std::printf("  dialog: collected, opened, first screen painted %9.2f ms  %d rows, %llu asked\n", shown * 1000,
              rowsShown, (unsigned long long)rowsAsked);
  std::printf("  ratio dialog / collection %.2f (goal 1.5)\n", alone > 0 ? shown / alone : 0.0);
  bench::Expect(listed == size_t(faulty), "every faulty entry listed");
  bench::Expect(rowsShown == faulty, "the grid shows every listed entry");
  bench::Expect(painted, "the grid painted its first screen");

  bench::CloseBooks();
  return bench::Outcome();
}
