// A backup by the backup library of a journal of 250,000 operations with two
// entries each, against copying the same files with CopyFile, three runs each,
// on a database another session keeps open (as the program has it); and the
// library's work at the program's start (loaded, asked for a start backup the
// settings do not want) against nothing. Prints times; asserts nothing.
//   backup_bench [--size N]   (N operations, 250,000 by default)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchBooks.h"
#include "BenchLayer.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "core/UiText.h"
#include "outside/trw8bk/Copies.h"
#include "outside/trw8bk/trw8bk.h"

namespace {

using bench::Now;

// Needs the chart and journal tables open. The 100 accounts get the codes "10" to "109", the range
// the entries below draw from.
void Fill(int operations) {
  std::vector<TScetRec*> chart;
  for (int i = 0; i < 100; ++i) chart.push_back(NewScetRec(PStr(std::to_string(10 + i)), 1, PStr("account")));
  bench::Require(bench::Bulk(PlScetDb, int(chart.size()), [&](int i) { return chart[i]; }), "accounts");
  bench::Require(bench::Bulk(HozOpDb, operations, [&](int i) {
          // 400 operations share a day: operation 401 gets Id 402, day 46001 and number 1 in that
          // day.
          THozOpRec* op = NewHozOpRec(DayNum(46000 + i / 400));
          op->Id = i + 1;
          op->NumInDate = uint16_t(i % 400);
          SetHeapPStr(op->Content, PStr("operation " + std::to_string(i)));
          op->WorkPlace = 1;
          AssignHozOpUuid(op);
          return op;
        }),
        "operations");
  bench::Require(bench::Bulk(HozOpDb->Provs, 2 * operations, [&](int j) {
          // Two entries in a row belong to one operation: j = 802 and 803 both give i = 401, so
          // OperNumb 402 with NumInHoz 0 and 1. Date and NumInDate repeat the formulas used for
          // the operation and must change together with them.
          int i = j / 2;
          TProvRec* p = NewProvRec();
          p->Id = j + 1;
          p->OperNumb = i + 1;
          p->Date = DayNum(46000 + i / 400);
          p->NumInDate = uint16_t(i % 400);
          p->NumInHoz = uint16_t(j % 2);
          p->Debit = PStr(std::to_string(10 + j % 100));
          // The remainder keeps the code within the chart: j = 15 debits "25" and credits "15"
          // (105 % 100 = 5, plus 10).
          p->Credit = PStr(std::to_string(10 + (j * 7) % 100));
          p->Sum = Kopecks(j * 13 % 10000000);
          return p;
        }),
        "entries");
}

// Works depth first, because RemoveDirectoryA takes away only an empty folder. Failures are not
// reported, and a folder that does not exist is passed over.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      // Without this the recursion would enter the folder itself and its parent.
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
      else DeleteFileA(path.c_str());
    } while (FindNextFileA(h, &fd));
    // An open search can hold the folder, so it is closed before the removal.
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
}

// Counts the tables directly in the folder, without its subfolders; 0 when there are none.
uint64_t FolderBytes(const std::string& folder) {
  uint64_t bytes = 0;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*.DB").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do bytes += (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return bytes;
}

// Answers seconds, with the making of the target folder and the listing included.
double CopyFiles(const std::string& from, const std::string& to) {
  double t0 = Now();
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      // The target lies inside the source folder here, as does the library's BACKUP, so subfolders
      // must stay out of the copy.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (!trw8bk::IsDataFile(fd.cFileName)) continue;
      bench::Require(CopyFileA((from + "\\" + fd.cFileName).c_str(), (to + "\\" + fd.cFileName).c_str(), FALSE),
                     "CopyFile");
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return Now() - t0;
}

// The callback is a plain function without a context argument, so the folder it answers with is
// kept here.
std::string gData;
// Any key but "db_path" gets an empty answer. One longer than the capacity leaves the buffer
// untouched, and the returned length tells the caller.
int __stdcall Env(const char* key, char* buffer, int capacity) {
  std::string answer = std::string(key) == "db_path" ? gData : "";
  if (int(answer.size()) <= capacity) memcpy(buffer, answer.c_str(), answer.size() + 1);
  return int(answer.size());
}

}  // namespace

int main(int argc, char** argv) {
  int operations = bench::SizeArg(argc, argv, 250000, 100);
  BindLangLibrary();
  bench::LayerFolder folder("bkbench");
  bench::OpenBooks(folder, false);
  double t0 = Now();
  Fill(operations);
  std::printf("journal of %d operations made in %.1f s, %.1f MB of tables\n", operations, Now() - t0,
              FolderBytes(folder.folder) / 1048576.0);
  gData = folder.folder;
  std::string copies = folder.folder + "\\BACKUP", plain = folder.folder + "\\PLAIN";
  std::vector<double> library, files, ratios;
  for (int run = 0; run < 3; ++run) {
    std::vector<std::string> errors;
    std::string made;
    double t1 = Now();
    bench::Require(trw8bk::MakeCopy(folder.folder, copies, "BENCH", 1, &made, &errors), "backup");
    library.push_back(Now() - t1);
    files.push_back(CopyFiles(folder.folder, plain));
    // Taken before the sorting below, which orders each list by itself and so breaks the pairing
    // of the two times of one run.
    ratios.push_back(library.back() / files.back());
    // Each run then copies into a new folder instead of overwriting the last run's files.
    RemoveTree(plain);
  }
  RemoveTree(copies);
  std::sort(library.begin(), library.end());
  std::sort(files.begin(), files.end());
  std::sort(ratios.begin(), ratios.end());
  std::printf("backup (library, consistent): %.2f-%.2f s\n", library.front(), library.back());
  std::printf("CopyFile of the same files:   %.2f-%.2f s\n", files.front(), files.back());
  std::printf("ratio, run by run: %.2f-%.2f\n", ratios.front(), ratios.back());

  // The library's part of a start: loaded, a start backup the settings do not ask for, freed.
  std::vector<double> start;
  for (int run = 0; run < 5; ++run) {
    double t1 = Now();
    HMODULE lib = LoadLibraryA("trw8bk.dll");
    bench::Require(lib, "trw8bk.dll");
    // decltype takes only the function's type from the header; the address called comes from the
    // library just loaded.
    auto dispatch = reinterpret_cast<decltype(&bkDispatch)>(reinterpret_cast<void*>(GetProcAddress(lib, "bkDispatch")));
    bench::Require(dispatch && dispatch(1, nullptr, 0x2000002, Env, nullptr) == 1, "start request");
    // Freed inside the timed span, and in every run, so that the next run has its own load to
    // measure.
    FreeLibrary(lib);
    start.push_back(Now() - t1);
  }
  std::sort(start.begin(), start.end());
  std::printf("library at start (load, start request, free): %.1f-%.1f ms\n", start.front() * 1000,
              start.back() * 1000);
  bench::CloseBooks();
  return 0;
}
