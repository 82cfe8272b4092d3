// The journal's commands on many operations, through the journal window as
// the keys run them: every operation selected and copied to the clipboard,
// the copy pasted into the journal of another database (one transaction),
// and the pasted operations selected and deleted (one transaction); then the
// copy pasted again and deleted while a second workstation holds ten of the
// operations: exactly those ten must be left and their holder named. At 1,000
// and 10,000 operations, and the selection and copy of 250,000 (more than the
// clipboard format's 65,535 records: refused at once). Prints times; ends
// non-zero when the work failed.
//   clipboard_bench [--size N]   (N for the largest journal, 250,000 by default)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "BenchLayer.h"
#include "OtherSession.h"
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

// The boxes that are no question, as they were shown.
std::vector<std::string> gBoxes;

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

// The copy pasted again, ten of its operations held by another workstation,
// and all of them deleted: the ten are left and the box names their holder.
bool DeleteWithTenHeld(THozOpGrid* journal, int n, const std::string& folder) {
  uint16_t command = CmdPaste;
  journal->DoCommand(command);
  if (!bench::Expect(journal->RowCount() == n, "paste again")) return false;
  std::string rows;
  std::set<int32_t> heldIds;
  for (int k = 0; k < 10; ++k) {
    int row = k * (n / 10) + n / 20;
    rows += " " + std::to_string(row + 1);
    heldIds.insert(journal->OperationIdAt(row));
  }
  OtherSession other(folder, "Petrov", "lockat \"" + folder + "\" Petrov HOZOP" + rows);
  if (!bench::Expect(other.WaitReady(), "the second workstation holds ten operations")) return false;
  gBoxes.clear();
  double t0 = bench::Now();
  journal->SelectAll();
  command = CmdDeleteSelection;
  journal->DoCommand(command);
  double seconds = bench::Now() - t0;
  std::set<int32_t> left;
  for (int row = 0; row < journal->RowCount(); ++row) left.insert(journal->OperationIdAt(row));
  bool ok = bench::Expect(left == heldIds, "exactly the ten held operations are left");
  // The box lists the operations left, each with its holder (a long text is shortened in its middle).
  ok = bench::Expect(gBoxes.size() == 1 && gBoxes[0].find(" - Petrov") != std::string::npos,
                     "one box names the holder") && ok;
  if (!ok)
    for (const std::string& b : gBoxes) printf("  box: %s\n", b.c_str());
  gBoxes.clear();
  Line(ok ? "select all and delete, ten held elsewhere" : "delete with ten held: FAILED", n, seconds);
  // The ten go too once the other workstation has let them go.
  other.End();
  journal->SelectAll();
  command = CmdDeleteSelection;
  journal->DoCommand(command);
  return bench::Expect(journal->RowCount() == 0, "the ten deleted once free") && ok;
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
  bool ok = bench::Expect(pasted == n, "paste") && bench::Expect(journal->RowCount() == 0, "delete");
  ok = DeleteWithTenHeld(journal, n, target.folder.folder) && ok;
  CloseJournal(journal);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int size = bench::SizeArg(argc, argv, 250000, 100);
  // The questions are answered Yes; any other box is counted.
  SetModalScript([](const TModalRequest& r) {
    if (r.kind != TModalKind::Box) return IDOK;
    if (r.text.find('?') == std::string::npos) gBoxes.push_back(r.text);
    return IDYES;
  });
  // The second workstation is the engine's helper program beside this one.
  if (!getenv("TRW_BIN")) {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string bin(self, length);
    _putenv(("TRW_BIN=" + bin.substr(0, bin.find_last_of("\\/"))).c_str());
  }
  SetDefaultAppFonts();
  CreateMainFonts();
  RegisterClipFormats();
  SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane);
  BenchApp app;
  TUiMdiFrame* main = OpenBenchFrame(app);
  bool ok = Run(main, 1000, true);
  ok = Run(main, 10000, true) && ok;
  ok = Run(main, size, false) && ok;
  for (const std::string& b : gBoxes) printf("  box: %s\n", b.c_str());
  TUiObject::Free(main);
  app.MainWindow = nullptr;
  return ok && bench::Outcome() == 0 ? 0 : 1;
}
