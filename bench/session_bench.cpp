// A long session: the turnover sheet, the chart of accounts, the chart with
// closing balances and an account card opened and closed again and again
// (200 times each by default) over a small journal. Prints, after the first
// round, after a tenth of the rounds and at the end, what the process holds:
// the bytes in use in its heaps, private memory, handles, GDI and USER
// objects (Wine counts neither of these two, nor private memory: it answers
// 0; its handles are counted by their values), and the table files the
// engine remembers as checked. What one more round adds is the figure to
// watch: a window that leaves something behind grows it every time. Ends
// non-zero when a window does not open, or when handles, GDI or USER objects
// or the engine's remembered files grow between the tenth round and the last.
//
//   session_bench [--size N]   (N rounds, 200 by default)
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "accounting/ScetReport.h"
#include "accounting/Turnovers.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/ReportSettings.h"
#include "accwindows/ScetReportWindow.h"
#include "accwindows/TurnoverSheet.h"
#include "bench/BenchBooks.h"
#include "bench/BenchLayer.h"
#include "bench/BenchWindow.h"
#include "bench/TurnoverLayer.h"
#include "core/AppFonts.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "dbengine/DbeInternal.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

namespace {

using bench::BenchApp;
using bench::OpenBenchFrame;
using bench::Pump;

using namespace turnoverlayer;

struct THeld {
  double heapKb = 0, privateKb = 0;
  unsigned long handles = 0, gdi = 0, user = 0;
  size_t checkedFiles = 0;
};

// The bytes of the blocks in use in every heap of the process: what is left
// behind stays here, also where the system's own counters say nothing.
double HeapBytesInUse() {
  HANDLE heaps[64];
  DWORD n = GetProcessHeaps(64, heaps);
  double bytes = 0;
  for (DWORD i = 0; i < n && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return bytes;
}

// The process's handles: the system's own count where it gives one, else
// (Wine answers 0) the handle values below 65536 that name a handle.
unsigned long HandleCount() {
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles) return handles;
  unsigned long count = 0;
  DWORD flags = 0;
  for (uintptr_t value = 4; value < 65536; value += 4)
    count += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
  return count;
}

THeld Held() {
  THeld h;
  h.heapKb = HeapBytesInUse() / 1024.0;
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
    h.privateKb = memory.PrivateUsage / 1024.0;
  h.handles = HandleCount();
  h.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  h.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  h.checkedFiles = trw::dbe::CheckedFileCount();
  return h;
}

void Row(const char* when, int rounds, const THeld& h) {
  std::printf("  %-22s %4d rounds  heap %8.1f KB  private %8.0f KB  handles %4lu  GDI %4lu  USER %4lu  checked files %3zu\n",
              when, rounds, h.heapKb, h.privateKb, h.handles, h.gdi, h.user, h.checkedFiles);
}

// Each window of a round, from its making until its first paint, then closed.
bool OpenAndClose(TUiWindow* frame) {
  if (!frame) return false;
  UpdateWindow(frame->Window);
  TUiObject::Free(frame);
  Pump();
  return true;
}

TPlScetFrame* ChartWindow(uint8_t mode) {
  TScetViewParams params;
  params.Mode = mode;
  params.Title = trw::UiText(mode == kScetModeChart ? 14014 : 14373);
  TPlScetFrame* frame = TTableFrame::Construct(new TPlScetFrame(params), nullptr);
  bool refused = false;
  if (frame && !UiApplication->CreateChecked(frame, refused)) return nullptr;
  return frame;
}

bool Round(const std::string& card) {
  bool ok = OpenAndClose(OpenObVed(nullptr, true));
  ok = OpenAndClose(ChartWindow(kScetModeChart)) && ok;
  ok = OpenAndClose(ChartWindow(kScetModeClosing)) && ok;
  TScetReportDef def;
  def.Name = PStr("card");
  def.Accounts = PStr(card);
  def.Options = 0x0067;
  def.CorrLevel = 1;
  def.SubLevel = 1;
  def.Kind = 2;
  def.PeriodStart = EncodeDayNum(1, 1, 2026);
  def.PeriodEnd = EncodeDayNum(1, 1, 2027);
  return OpenAndClose(CreateScetReportWindow(def)) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::SizeArg(argc, argv, 200, 20);
  BindLangLibrary();
  SetDefaultAppFonts();
  CreateMainFonts();
  bench::LayerFolder folder("trwsession");
  bench::OpenBooks(folder, false);
  Chart chart = MakeChart(20);
  int32_t entries = 0;
  MakeJournal(chart, 2000, entries, 0);
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, EncodeDayNum(1, 1, 2026));
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, EncodeDayNum(1, 1, 2027));

  BenchApp app;
  TUiMdiFrame* main = OpenBenchFrame(app);

  std::printf("session_bench: the turnover sheet, the chart, the chart with balances and a card, %d rounds\n", rounds);
  Row("before", 0, Held());
  bool opened = Round(chart.leaves[0]);
  Row("after the first round", 1, Held());
  const int settled = rounds / 10;
  for (int i = 1; i < settled; ++i) opened = Round(chart.leaves[0]) && opened;
  const THeld from = Held();
  Row("after a tenth", settled, from);
  for (int i = settled; i < rounds; ++i) opened = Round(chart.leaves[0]) && opened;
  const THeld to = Held();
  Row("at the end", rounds, to);
  const int more = rounds - settled;
  std::printf("  each further round: heap %+.3f KB, private %+.2f KB, handles %+.2f, GDI %+.2f, USER %+.2f,"
              " checked files %+.2f\n",
              (to.heapKb - from.heapKb) / more, (to.privateKb - from.privateKb) / more, (double(to.handles) - from.handles) / more,
              (double(to.gdi) - from.gdi) / more, (double(to.user) - from.user) / more,
              (double(to.checkedFiles) - from.checkedFiles) / more);
  bench::Expect(opened, "every window opened");
  bench::Expect(to.checkedFiles <= from.checkedFiles, "the engine remembers no more table files");
  bench::Expect(to.handles <= from.handles && to.gdi <= from.gdi && to.user <= from.user,
                "no handle, GDI or USER object left behind");

  TUiObject::Free(main);
  app.MainWindow = nullptr;
  Pump();
  bench::CloseBooks();
  return bench::Outcome();
}
