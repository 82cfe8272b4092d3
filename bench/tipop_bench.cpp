// Typical operations: a folder of 50 typical-operation files with 5,000
// definitions (in code page 866) loaded into the program's list, beside
// reading the same files' lines with the text file reader alone; and the list
// window "Типовые Операции" opened over them until its table is first painted,
// beside the loading. Best of three each.
// Prints figures, asserts nothing; a load that misses definitions or a window
// that does not paint ends non-zero.
//   tipop_bench [--files N] [--per-file M]   (50 and 100 by default)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "BenchWindow.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "blankwin/tipop/TipOpRun.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/TStrItem.h"
#include "core/TTextFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Definitions of a small organisation's kind: a header with a group, three
// input lines, the formula and the end.
void WriteFolder(const std::string& folder, int files, int perFile) {
  CreateDirectoryA(folder.c_str(), nullptr);
  for (int f = 0; f < files; ++f) {
    std::string text = trw::Utf8ToAnsi("{ Файл типовых операций для замера }") + "\r\n";
    for (int d = 0; d < perFile; ++d) {
      char head[160];
      snprintf(head, sizeof head, "ОПЕРАЦИЯ Группа %02d: Операция %03d <КОД%02d%03d>", d % 20, f * perFile + d, f, d);
      text += trw::Utf8ToAnsi(head) + "\r\n";
      text += trw::Utf8ToAnsi("Дата:      ~Дата~~~~~\r\nСумма:     &Сум&&&&&&&&&&\r\nКонтрагент: *Конт*****************\r\n"
                              "ВЫЧИСЛИТЬ\r\n  ВВЕСТИ\r\n  ПРОВОДКА(\"60\", \"51\", Сум, \"\", Дата, Конт)\r\nКОНЕЦ\r\n");
    }
    CStrWinToDos(text.data());
    char name[32];
    snprintf(name, sizeof name, "\\F%02d.TOP", f);
    std::ofstream(folder + name, std::ios::binary) << text;
  }
}

// Every line of every file through the text file reader, as the loading reads them.
int64_t ReadLines() {
  TItemList files(10, 10);
  ListTipOpFiles(&files);
  int64_t lines = 0;
  for (int32_t i = 0; i < files.Count; ++i) {
    auto* item = static_cast<TStrItem*>(files.At(i));
    PStr name;
    PStrFromHeap(item->Text, name);
    std::unique_ptr<TTextFile> f(TTextFile::Create(name.View(), fmRead, true));
    if (!f) return -1;
    PStr line;
    while (f->GetPos() < f->GetSize() && f->ReadLine(line, 255)) ++lines;
  }
  files.FreeAll();
  return lines;
}

// The list window until its table's first paint: the paint is seen when it is
// taken from the queue, and it is done when the next message is taken (a
// message posted behind it); then the window is cancelled.
HHOOK gHook = nullptr;
Clock::time_point gPainted;
HWND gPaintedGrid = nullptr;
bool gDone = false;
LRESULT CALLBACK TakenMessage(int code, WPARAM w, LPARAM l) {
  auto* m = reinterpret_cast<MSG*>(l);
  if (code == HC_ACTION && w == PM_REMOVE && !gDone) {
    if (gPaintedGrid && m->hwnd != gPaintedGrid) {
      gPainted = Clock::now();
      gDone = true;
      PostMessageA(GetAncestor(gPaintedGrid, GA_ROOT), WM_COMMAND, IDCANCEL, 0);
    } else if (m->message == WM_PAINT && !gPaintedGrid) {
      char name[64] = "";
      GetClassNameA(m->hwnd, name, sizeof name);
      if (strncmp(name, "TrTabl", 6) == 0) {
        gPaintedGrid = m->hwnd;
        PostMessageA(GetAncestor(m->hwnd, GA_ROOT), WM_NULL, 0, 0);
      }
    }
  }
  return CallNextHookEx(gHook, code, w, l);
}

double OpenList() {
  gDone = false;
  gPaintedGrid = nullptr;
  gHook = SetWindowsHookExA(WH_GETMESSAGE, TakenMessage, nullptr, GetCurrentThreadId());
  std::string row;
  int32_t position = -1;
  auto t0 = Clock::now();
  RunTipOpListDialog(nullptr, TipOpDefs, kTipOpTakeOperations, "", true, "", row, position);
  UnhookWindowsHookEx(gHook);
  return gDone ? Ms(t0, gPainted) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 50, perFile = 100;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!strcmp(argv[i], "--files")) files = atoi(argv[++i]);
    if (!strcmp(argv[i], "--per-file")) perFile = atoi(argv[++i]);
  }
  BindLangLibrary();  // the keywords
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "trwtipopbench" + std::to_string(GetCurrentProcessId());
  WriteFolder(folder, files, perFile);
  FolderSettings().topDir = folder;

  double load = 1e9, read = 1e9;
  int64_t lines = 0;
  for (int run = 0; run < 3; ++run) {
    auto t0 = Clock::now();
    LoadTipOpList();
    auto t1 = Clock::now();
    lines = ReadLines();
    auto t2 = Clock::now();
    load = std::min(load, Ms(t0, t1));
    read = std::min(read, Ms(t1, t2));
  }
  int32_t defs = TipOpDefCount();
  printf("%d files, %d definitions, %lld lines\n", TipOpFileCount(), defs, static_cast<long long>(lines));
  if (defs != files * perFile || lines <= 0) {
    printf("FAILED: %d definitions loaded of %d\n", defs, files * perFile);
    return 1;
  }
  printf("  %-58s %8.1f ms\n", "typical operations loaded into the list", load);
  printf("  %-58s %8.1f ms\n", "the same files' lines read by the text file reader", read);
  printf("  %-58s %8.2f (goal at most 1.5)\n", "ratio", load / read);

  bench::BenchApp app;
  bench::OpenBenchFrame(app);
  double open = 1e9;
  for (int run = 0; run < 3; ++run) {
    double t = OpenList();
    if (t < 0) {
      printf("FAILED: the list window was not painted\n");
      return 1;
    }
    open = std::min(open, t);
  }
  printf("  %-58s %8.1f ms\n", "the list window opened until its first paint", open);
  printf("  %-58s %8.2f (goal at most 2)\n", "ratio to the loading", open / load);
  FreeTipOpLists();
  for (int f = 0; f < files; ++f) {
    char name[32];
    snprintf(name, sizeof name, "\\F%02d.TOP", f);
    DeleteFileA((folder + name).c_str());
  }
  RemoveDirectoryA(folder.c_str());
  return 0;
}
