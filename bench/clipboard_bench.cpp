// The journal's commands on many operations, through the journal window as
// the keys run them: every operation selected and copied to the clipboard,
// the copy pasted into the journal of another database (one transaction),
// and the pasted operations selected and deleted (one transaction). At 1,000
// and 10,000 operations, and the selection and copy of 250,000 (more than the
// clipboard format's 65,535 records: refused at once). Prints times; asserts nothing.
//   clipboard_bench [--size N]   (N for the largest journal, 250,000 by default)
#include <windows.h>

#include <cstdio>
#include <string>

#include "BenchLayer.h"
#include "BenchWindow.h"
#include "JournalLayer.h"
#include "accwindows/ClipRecords.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "core/AppFonts.h"
#include "core/ModalSeam.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

namespace {

using bench::BenchApp;
using bench::OpenBenchFrame;
using bench::Pump;

int gBoxes = 0;

void Line(const char* what, int n, double seconds) {
  printf("  %-44s %7d ops %10.1f ms %8.1f us/op\n", what, n, seconds * 1000.0, n ? seconds * 1e6 / n : 0.0);
}

// A database with the chart of the generated journal and n operations (none for n = 0).
struct TBase {
  bench::LayerFolder folder;
  bool ok = false;
  TBase(const char* tag, int n) : folder(tag) {
    ok = folder.ok && bench::OpenJournalTables(folder.db, true);
    for (const char* code : bench::kJournalCodes) {
      if (!ok) break;
      TScetRec* a = NewScetRec(PStr(code), 1, PStr(std::string("account ") + code));
      ok = a && PlScetDb->Insert(a) == 0;
      delete a;
    }
    if (ok && n > 0) ok = bench::FillJournal(folder.db, n);
    if (ok) {
      WriteEventMarker(EventNetDb);
      RereadCursors(HozOpDb);
      RereadCursors(HozOpDb->Provs);
      InvalidateView(HozOpDb);
    }
  }
  ~TBase() { bench::CloseJournalTables(); }
};

THozOpGrid* OpenJournalOn(TUiMdiFrame* main) {
  TJournalFrame* frame = OpenJournal();
  Pump();
  return frame ? frame->Journal() : nullptr;
}

void CloseJournal(THozOpGrid* journal) {
  if (journal && journal->Parent) TUiObject::Free(journal->Parent);
  Pump();
}

bool Run(TUiMdiFrame* main, int n, bool full) {
  printf("clipboard_bench: %d operations, 2 entries each\n", n);
  double t0;
  {
    TBase source("trwclipa", n);
    if (!source.ok) return false;
    THozOpGrid* journal = OpenJournalOn(main);
    if (!journal) return false;
    t0 = bench::Now();
    journal->SelectAll();
    uint16_t command = CmdCopy;
    journal->DoCommand(command);
    Line(n > 0xFFFF ? "select all and copy (refused: over 65,535)" : "select all and copy", n, bench::Now() - t0);
    CloseJournal(journal);
  }
  if (!full) return true;
  TBase target("trwclipb", 0);
  if (!target.ok) return false;
  THozOpGrid* journal = OpenJournalOn(main);
  if (!journal) return false;
  t0 = bench::Now();
  uint16_t command = CmdPaste;
  journal->DoCommand(command);
  int pasted = journal->RowCount();
  Line(pasted == n ? "paste into another database" : "paste: FAILED", n, bench::Now() - t0);
  t0 = bench::Now();
  journal->SelectAll();
  command = CmdDeleteSelection;
  journal->DoCommand(command);
  Line(journal->RowCount() == 0 ? "select all and delete" : "delete: FAILED", n, bench::Now() - t0);
  bool ok = pasted == n && journal->RowCount() == 0;
  CloseJournal(journal);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int size = bench::SizeArg(argc, argv, 250000, 100);
  // The questions are answered Yes; any other box is counted.
  SetModalScript([](const TModalRequest& r) {
    if (r.kind != TModalKind::Box) return IDOK;
    if (r.text.find('?') == std::string::npos) {
      ++gBoxes;
      printf("  box: %s\n", r.text.c_str());
    }
    return IDYES;
  });
  SetDefaultAppFonts();
  CreateMainFonts();
  RegisterClipFormats();
  SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane);
  BenchApp app;
  TUiMdiFrame* main = OpenBenchFrame(app);
  bool ok = Run(main, 1000, true);
  ok = Run(main, 10000, true) && ok;
  ok = Run(main, size, false) && ok;
  TUiObject::Free(main);
  app.MainWindow = nullptr;
  return ok ? 0 : 1;
}
