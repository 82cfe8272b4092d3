// The journal window over a generated journal of 25,000 and 250,000
// operations (2 entries each): opening the window until its first screen is
// painted, Ctrl+End and Ctrl+Home, and saving one changed operation with the
// journal standing on it again, beside a bare SQLite LIMIT query for the first
// screen of the same rows, in the same run. Prints times and how many rows
// the grid asked for; asserts nothing.
//   journalwin_bench [--size N]   (N operations, 250,000 by default)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BenchLayer.h"
#include "BenchWindow.h"
#include "JournalLayer.h"
#include "accounting/HozOp.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvGrid.h"
#include "core/AppFonts.h"
#include "core/ModalSeam.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"
#include "sqlite3.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

namespace {

using bench::BenchApp;
using bench::OpenBenchFrame;
using bench::Pump;

// The first screen of the same journal from a bare SQLite table with the journal's index.
double BareFirstScreen(const std::string& folder, int n, int rows) {
  std::string path = folder + "\\bare.db";
  DeleteFileA(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
  sqlite3_exec(db,
               "CREATE TABLE hozop (mdate INT, numindate INT, oper_numb INT, mcomment TEXT, firstsum REAL);"
               "CREATE UNIQUE INDEX h0 ON hozop(mdate, numindate, oper_numb);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* h = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO hozop VALUES (?,?,?,?,?)", -1, &h, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < n; ++i) {
    std::string content = "operation " + std::to_string(i);
    sqlite3_bind_int(h, 1, bench::JournalDateOf(i));
    sqlite3_bind_int(h, 2, i % bench::kJournalOpsPerDay);
    sqlite3_bind_int(h, 3, i + 1);
    sqlite3_bind_text(h, 4, content.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(h, 5, (100 * (i % 997)) / 100.0);
    sqlite3_step(h);
    sqlite3_reset(h);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(h);
  sqlite3_close(db);
  // Timed: open the file, count, and read the first screen in journal order.
  double t0 = bench::Now();
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* q = nullptr;
  int64_t seen = 0;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM hozop", -1, &q, nullptr);
  if (sqlite3_step(q) == SQLITE_ROW) seen += sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  std::string sql = "SELECT mdate, numindate, oper_numb, mcomment, firstsum FROM hozop ORDER BY mdate, numindate, "
                    "oper_numb LIMIT " + std::to_string(rows);
  sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW) seen += sqlite3_column_int(q, 2);
  sqlite3_finalize(q);
  sqlite3_close(db);
  double t = bench::Now() - t0;
  DeleteFileA(path.c_str());
  return seen > 0 ? t : -1;
}

void Line(const char* what, double seconds, uint64_t rows) {
  printf("  %-58s %9.2f ms  %8llu rows asked\n", what, seconds * 1000.0, (unsigned long long)rows);
}

bool Run(int n) {
  bench::LayerFolder folder("trwjwin");
  if (!folder.ok) return false;
  if (!bench::OpenJournalTables(folder.db)) return false;
  double t0 = bench::Now();
  bool filled = bench::FillJournal(folder.db, n);
  // The sequence goes on after the largest identifier just stored.
  WriteEventMarker(EventNetDb);
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  InvalidateView(HozOpDb);
  printf("journalwin_bench: %d operations, 2 entries each (generated in %.1f s)%s\n", n, bench::Now() - t0,
         filled ? "" : " FAILED");
  if (!filled) return false;

  BenchApp app;
  TUiMdiFrame* main = OpenBenchFrame(app);

  double bare = BareFirstScreen(folder.folder, n, 40);
  Line("bare SQLite: open, count, first screen (LIMIT 40)", bare, 40);

  t0 = bench::Now();
  TJournalFrame* frame = OpenJournal();
  THozOpGrid* journal = frame ? frame->Journal() : nullptr;
  if (!journal) return false;
  double made = bench::Now();
  UpdateWindow(frame->Window);
  UpdateWindow(journal->Window);
  if (journal->EntriesGrid) UpdateWindow(journal->EntriesGrid->Window);
  double painted = bench::Now(), open = painted - t0;
  Line("open the journal until its first screen is painted", open, journal->RowsFetched);
  printf("  %-58s %9.2f x\n", "  (open / bare SQLite)", bare > 0 ? open / bare : 0.0);
  printf("  %-58s data and windows %.1f, first paint %.1f ms\n", "  (the opening's parts)", (made - t0) * 1000,
         (painted - made) * 1000);

  // The same first screen read again by the open window: the data part alone.
  {
    uint64_t before = journal->RowsFetched;
    double r0 = bench::Now();
    journal->MoveTo(0, 0);
    journal->Refresh();
    UpdateWindow(journal->Window);
    double refresh = bench::Now() - r0;
    Line("refresh and repaint the open journal (its data alone)", refresh, journal->RowsFetched - before);
    printf("  %-58s %9.2f x\n", "  (refresh / bare SQLite)", bare > 0 ? refresh / bare : 0.0);
  }

  auto key = [&](const char* what, WORD vk) {
    uint64_t before = journal->RowsFetched;
    double k0 = bench::Now();
    SetFocus(journal->Window);
    SendMessageA(journal->Window, WM_KEYDOWN, vk, 0);
    UpdateWindow(journal->Window);
    if (journal->EntriesGrid) UpdateWindow(journal->EntriesGrid->Window);
    Line(what, bench::Now() - k0, journal->RowsFetched - before);
  };
  // Ctrl held through the key state the grid reads.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  key("Ctrl+Home", VK_HOME);
  key("Ctrl+End", VK_END);
  key("Ctrl+Home again", VK_HOME);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  key("PageDown", VK_NEXT);

  // What the steps above cost below the window: the view's count, a row's
  // place found by its key, and a record in the middle read by place.
  {
    double c0 = bench::Now();
    InvalidateView(HozOpDb);
    int32_t count = GetViewCount(HozOpDb);
    Line("  view: count after a change", bench::Now() - c0, 0);
    c0 = bench::Now();
    journal->OpenData();
    Line("  journal: its data opened again", bench::Now() - c0, 0);
    if (journal->EntriesGrid) {
      c0 = bench::Now();
      journal->EntriesGrid->Refresh();
      Line("  journal: the entries pane refreshed", bench::Now() - c0, 0);
    }
    c0 = bench::Now();
    InvalidateRect(journal->Window, nullptr, TRUE);
    UpdateWindow(journal->Window);
    Line("  journal: a repaint", bench::Now() - c0, 0);
    int32_t lastId = ViewKeyAt(HozOpDb, count - 1);
    c0 = bench::Now();
    int32_t place = HozOpDb->TDbTable::FindPosition(lastId);
    Line(place == count - 1 ? "  view: place of the last operation by its key" : "  view: place by key FAILED",
         bench::Now() - c0, 0);
    bench::Expect(place == count - 1, "the last operation's place by its key");
    c0 = bench::Now();
    std::unique_ptr<TDbRecord> middle(GetRecordAt(HozOpDb, count / 2, kReadNoEntries));
    Line(middle ? "  view: the middle operation read by its place" : "  view: middle FAILED", bench::Now() - c0, 0);
    bench::Expect(middle != nullptr, "the middle operation read by its place");
  }

  // One operation in the middle changed and stored, the journal standing on it again.
  journal->MoveTo(0, n / 2);
  UpdateWindow(journal->Window);
  uint64_t before = journal->RowsFetched;
  t0 = bench::Now();
  std::unique_ptr<THozOpRec> op(ReReadHozOpLocked(nullptr, journal->GetRowRecordId(journal->CurrentRow)));
  double parts[4] = {bench::Now(), 0, 0, 0};
  bool saved = false;
  if (op) {
    SetHeapPStr(op->Content, PStr("changed in the bench"));
    saved = StoreHozOp(nullptr, op.get(), op->Date, false);
    parts[1] = bench::Now();
    journal->Refresh();
    parts[2] = bench::Now();
    journal->GoToOperation(op->Id);
    UpdateWindow(journal->Window);
    if (journal->EntriesGrid) UpdateWindow(journal->EntriesGrid->Window);
    parts[3] = bench::Now();
  }
  printf("  %-58s read %.1f, store %.1f, refresh %.1f, go to it %.1f ms\n", "  (the save's parts)",
         (parts[0] - t0) * 1000, (parts[1] - parts[0]) * 1000, (parts[2] - parts[1]) * 1000,
         (parts[3] - parts[2]) * 1000);
  if (!saved || journal->CurrentRow != n / 2)
    printf("  op %p saved %d row %d\n", (void*)op.get(), int(saved), journal->CurrentRow);
  Line(saved && journal->CurrentRow == n / 2 ? "save one operation, journal repositioned on it"
                                             : "save one operation: FAILED",
       bench::Now() - t0, journal->RowsFetched - before);
  op.reset();

  TUiObject::Free(main);
  app.MainWindow = nullptr;
  Pump();
  bench::CloseJournalTables();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  int size = bench::SizeArg(argc, argv, 250000, 100);
  // Any box would mean a failed step: its text is printed.
  SetModalScript([](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) printf("  box: %s\n", r.text.c_str());
    return IDOK;
  });
  SetDefaultAppFonts();
  CreateMainFonts();
  SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane | jfFirstSum);
  bench::Expect(Run(size / 10), "the smaller journal's run");
  bench::Expect(Run(size), "the larger journal's run");
  return bench::Outcome();
}
