// The turnover sheet of 10,000 accounts read over DDE: our own client (the
// DDE management library's client calls, on a thread of its own) asks the
// program's DDE server for the sheet in ranges of 100 rows, beside the
// grid's own copy of the same cells as text (Copy with its DDE link) in the
// same run. Prints figures, bytes and a checksum; asserts nothing.
//
//   dde_bench [operations] [accounts]   (50000 10000)
#include <windows.h>
#include <dde.h>
#include <ddeml.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/shell/dde/StrayAck.h"

#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "accwindows/ReportSettings.h"
#include "accwindows/TurnoverSheet.h"
#include "bench/BenchBooks.h"
#include "bench/BenchLayer.h"
#include "bench/BenchWindow.h"
#include "bench/TurnoverLayer.h"
#include "core/AppFonts.h"
#include "shell/DdeServer.h"
#include "winframe/TUiMdiFrame.h"

namespace {

using bench::Now;
using bench::Pump;
using namespace turnoverlayer;

// The server with the sheet's grid behind every table topic; it counts the
// time of its own answers (the texts and the data handle).
class BenchServer : public TDdeServer {
 public:
  using TDdeServer::TDdeServer;
  // The topic is ignored, so whatever topic a client connects to, it reads the same grid.
  HDDEDATA TopicData(const std::string&, const std::string& item, HSZ itemHandle) override {
    const double start = Now();
    HDDEDATA data = RangeData(item, itemHandle);
    Answering += Now() - start;
    return data;
  }
  // Seconds, added up over the requests; main sets it back to zero before each pass.
  double Answering = 0;
};

// Shared by two threads without a lock. Main sets the topic and the sheet's size before the client
// thread starts, the thread adds to the counters, and main reads them only after the thread has
// ended.
struct ClientRun {
  std::string topic;
  int rows = 0, columns = 0;
  long long bytes = 0;
  unsigned long long sum = 0;
  int requests = 0, failed = 0;
};

// DdeInitializeA wants a callback, but this client makes only synchronous requests and takes their
// results from the return value, so there is nothing to handle.
HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// Runs the whole conversation on one thread, as the library ties an instance and its conversations
// to the thread that initialised it. Returns 0 on success, 1 when the library did not start and 2
// when no server answered the connection.
DWORD WINAPI ClientThread(void* p) {
  auto* run = static_cast<ClientRun*>(p);
  DWORD instance = 0;
  if (DdeInitializeA(&instance, ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 1;
  HSZ service = DdeCreateStringHandleA(instance, "TRW", CP_WINANSI);
  HSZ topic = DdeCreateStringHandleA(instance, run->topic.c_str(), CP_WINANSI);
  HCONV conv = DdeConnect(instance, service, topic, nullptr);
  std::string buffer;
  for (int top = 1; conv && top <= run->rows; top += 100) {
    const int bottom = std::min(run->rows, top + 99);
    // Rows and columns in an item name count from 1, with both ends included: a sheet of 250 rows
    // is asked for as rows 1 to 100, 101 to 200 and 201 to 250.
    const std::string name = "r" + std::to_string(top) + "c1:r" + std::to_string(bottom) + "c" + std::to_string(run->columns);
    HSZ item = DdeCreateStringHandleA(instance, name.c_str(), CP_WINANSI);
    // Waits up to 10 seconds for the answer. A null handle counts as a failed request and the loop
    // goes on to the next range.
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 10000, nullptr);
    ++run->requests;
    if (data) {
      // The first call, without a buffer, only returns the size; the second copies the bytes.
      const DWORD n = DdeGetData(data, nullptr, 0, 0);
      buffer.resize(n);
      DdeGetData(data, LPBYTE(buffer.data()), n, 0);
      run->bytes += n;
      // The sum depends on the order of the bytes as well as their values and wraps in 64 bits:
      // "AB" gives 65 * 31 + 66 = 2081.
      for (unsigned char c : buffer) run->sum = run->sum * 31 + c;
      DdeFreeDataHandle(data);
      DropStrayAck();
    } else {
      ++run->failed;
    }
    DdeFreeStringHandle(instance, item);
  }
  if (conv) DdeDisconnect(conv);
  DdeFreeStringHandle(instance, topic);
  DdeFreeStringHandle(instance, service);
  DdeUninitialize(instance);
  return conv ? 0 : 2;
}

// Runs the client while this thread serves its requests.
double ReadOverDde(ClientRun& run) {
  const double start = Now();
  // The client needs its own thread: it blocks in each request, while the server answers from this
  // thread's message loop below. The measured time thus includes starting the thread, connecting
  // and disconnecting.
  HANDLE thread = CreateThread(nullptr, 0, ClientThread, &run, 0, nullptr);
  Check(thread != nullptr, "client thread");
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  Check(code == 0, "DDE conversation");
  return Now() - start;
}

// The copy of every cell of the sheet with its link, as Ctrl+Insert on the whole table.
double CopyWhole(BenchServer& server, TTableGrid* grid, long long& bytes, unsigned long long& sum) {
  // The bounds are zero-based and inclusive, so 10000 rows are 0 to 9999.
  grid->BlockAnchorColumn = 0;
  grid->BlockEndColumn = grid->ColumnCount() - 1;
  grid->BlockAnchorRow = 0;
  grid->BlockEndRow = grid->RowCount() - 1;
  const double start = Now();
  Check(server.CopyTableWithLink(grid), "copy");
  // The clock stops before the clipboard is read back; counting and summing the bytes are not part
  // of the copy.
  const double t = Now() - start;
  bytes = 0;
  sum = 0;
  if (OpenClipboard(nullptr)) {
    // The block still belongs to the clipboard, so it is locked for reading and unlocked, but not
    // freed. If there is no text, bytes and sum stay zero.
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
      const char* p = static_cast<const char*>(GlobalLock(block));
      for (const char* c = p; c && *c; ++c) {
        ++bytes;
        // The cast keeps bytes above 127 positive, as the unsigned char in ClientThread does, so
        // both sums follow the same rule.
        sum = sum * 31 + uint8_t(*c);
      }
      GlobalUnlock(block);
    }
    CloseClipboard();
  }
  grid->BlockAnchorColumn = grid->BlockEndColumn = grid->BlockAnchorRow = grid->BlockEndRow = -1;
  return t;
}

void Line(const char* what, double seconds, long long bytes, unsigned long long sum) {
  std::printf("  %-52s %9.3f s  %9lld bytes  sum %016llx\n", what, seconds, bytes, sum);
}

}  // namespace

int main(int argc, char** argv) {
  const int operations = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int accounts = argc > 2 ? std::atoi(argv[2]) : 10000;
  BindLangLibrary();
  SetDefaultAppFonts();
  bench::LayerFolder folder("trwdde");
  bench::OpenBooks(folder, false);
  int32_t entries = 0;
  Chart chart = MakeBooksInUse(accounts, operations, entries, 0);
  bench::BenchApp app;
  TUiMdiFrame* main = bench::OpenBenchFrame(app);
  DayNum from = EncodeDayNum(1, 4, 2026), to = EncodeDayNum(1, 7, 2026);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, from);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, to);
  SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(1 | rfExpandedChart | rfShowUnused));
  ReportingBlock[kMaxCorrOrderByte] = 3;  // every account with its group levels
  TObVedFrame* sheet = OpenObVed(nullptr, true);
  Check(sheet && sheet->Sheet(), "sheet");
  TObVedGrid* grid = sheet->Sheet();
  std::printf("dde_bench: %d operations, %zu leaf accounts, sheet of %d rows and %d columns\n", operations,
              chart.leaves.size(), grid->RowCount(), grid->ColumnCount());

  BenchServer server(main->Window, grid);
  Check(server.Working && server.Instance, "DDE server");
  ClientRun run;
  run.topic = "bench";
  run.rows = grid->RowCount();
  run.columns = grid->ColumnCount();
  for (int pass = 1; pass <= 2; ++pass) {
    long long copied = 0;
    unsigned long long copySum = 0;
    const double copy = CopyWhole(server, grid, copied, copySum);
    // ClientThread only adds to these counters, so without the reset the second pass would include
    // the first.
    run.bytes = 0;
    run.sum = 0;
    run.requests = run.failed = 0;
    server.Answering = 0;
    const double dde = ReadOverDde(run);
    std::printf(" pass %d\n", pass);
    Line("the grid's copy of every cell as text (Copy)", copy, copied, copySum);
    Line(("DDE client, " + std::to_string(run.requests) + " requests of 100 rows").c_str(), dde, run.bytes, run.sum);
    // This time lies within the DDE figure above; the rest went on messages, the client's own work
    // and the set-up of the conversation.
    std::printf("  %-52s %9.3f s\n", "  of which the server's answers", server.Answering);
    std::printf("  %-52s %9.2f x   (goal 2)\n", "DDE / copy", copy > 0 ? dde / copy : 0.0);
    if (run.failed) std::printf("  %d requests answered no data\n", run.failed);
  }
  // The server was given the grid, so it is taken down before the sheet that owns the grid is
  // freed.
  server.Destruct();
  TUiObject::Free(sheet);
  Pump();
  bench::CloseBooks();
  return 0;
}
