// Find in files over a folder of libraries (2,000 files of about 25 KB, some
// 50 MB in the DOS code page, as the program keeps them): the run the pane
// library's worker makes, with letter case folded by the language's table, with
// case kept, and the definition pattern of the jump's fallback search. Prints
// seconds, megabytes per second, files and places, and a checksum of the
// places; findfiles_grep.sh sets "grep -rc" beside it. Asserts nothing.
//   findfiles_bench [--size N] [--dir FOLDER] [--make-only]
//   (N files, 2,000 by default; the folder is made when it has no libraries)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchLayer.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "outside/trpane3/FileSearch.h"

namespace {

std::string Dos(const char* text1251) {
  std::string out(text1251);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x80) continue;
    wchar_t w = 0;
    char d = '?';
    MultiByteToWideChar(1251, 0, &c, 1, &w, 1);
    WideCharToMultiByte(866, 0, &w, 1, &d, 1, nullptr, nullptr);
    c = d;
  }
  return out;
}

// A library of about 25 KB: functions, sums and comments; "Итог" on one line in 40.
std::string Library(int n) {
  std::string text;
  char line[256];
  for (int f = 0; text.size() < 25000; ++f) {
    snprintf(line, sizeof line, "ФУНКЦИЯ ТИП_ЧИСЛО: Расчет%d_%d(ТИП_ЧИСЛО: Сумма, ТИП_ДАТА: Дата)\r\n"_ru, n, f);
    text += line;
    for (int k = 0; k < 12; ++k) {
      snprintf(line, sizeof line,
               k == 5 && f % 3 == 0 ? "  Итог = Итог + Сумма * %d.13 // проводка по счету %d\r\n"_ru
                                    : "  Остаток = ПОЛУЧИТЬ_ОСТАТОК(\"60.%d\", Дата) - Сумма * 0.%d // сальдо\r\n"_ru,
               k, f);
      text += line;
    }
    text += "КОНЕЦ_ФУНКЦИИ\r\n"_ru;
  }
  return Dos(text.c_str());
}

bool HasLibraries(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*.TRL").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

bool MakeFolder(const std::string& dir, int files, size_t& bytes) {
  CreateDirectoryA(dir.c_str(), nullptr);
  bytes = 0;
  for (int i = 0; i < files; ++i) {
    std::string text = Library(i), name = dir + "\\L" + std::to_string(10000 + i) + ".TRL";
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(h);
    if (!ok) return false;
    bytes += text.size();
  }
  return true;
}

const unsigned char* LanguageCase() {
  static unsigned char table[256];
  for (int c = 0; c < 256; ++c) table[c] = trw::Upper1251(static_cast<unsigned char>(c));
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  int files = bench::SizeArg(argc, argv, 2000, 10);
  std::string dir;
  bool makeOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    if (!strcmp(argv[i], "--make-only")) makeOnly = true;
  }
  bool own = dir.empty();
  if (own) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir = std::string(temp) + "trw_findfiles_bench";
  }
  size_t bytes = 0;
  if (!HasLibraries(dir)) {
    double start = bench::Now();
    if (!MakeFolder(dir, files, bytes)) {
      printf("cannot write the libraries in %s\n", dir.c_str());
      return 1;
    }
    printf("made %d libraries, %.1f MB, in %.2f s\n", files, bytes / 1e6, bench::Now() - start);
  }
  if (makeOnly) return 0;

  struct Case {
    const char* name;
    const char* pattern;
    bool ignoreCase, wildcards, wholeWord;
  } cases[] = {
      {"1 word, case folded", "итог", true, false, false},
      {"2 word, case kept", "Итог", false, false, false},
      {"3 definition pattern", "*ФУНКЦИЯ*Расчет1777_3*", true, true, true},
  };
  ffc::Target target;
  int n = MultiByteToWideChar(CP_ACP, 0, dir.c_str(), -1, nullptr, 0);
  target.folders.resize(size_t(n));
  MultiByteToWideChar(CP_ACP, 0, dir.c_str(), -1, target.folders.data(), n);
  target.folders.pop_back();
  target.masks = L"*.trl";
  target.subfolders = true;
  target.kind = 2;
  // The floor under Wine: every file opened, read and closed, nothing matched.
  {
    std::atomic<bool> stop{false};
    std::vector<std::wstring> names;
    ffc::ListFiles(target, stop, names);
    std::vector<char> buffer(1 << 20);
    double best = 1e9;
    uint64_t read = 0;
    for (int round = 0; round < 3; ++round) {
      read = 0;
      double start = bench::Now();
      for (const std::wstring& name : names) {
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD got = 0;
        if (h != INVALID_HANDLE_VALUE && ReadFile(h, buffer.data(), DWORD(buffer.size()), &got, nullptr)) read += got;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      }
      best = std::min(best, bench::Now() - start);
    }
    printf("%-24s %7.3f s  %6.1f MB/s  files %zu\n", "0 open and read only", best, read / 1e6 / best, names.size());
  }
  double total = 0;
  for (const Case& c : cases) {
    ffc::Query q;
    q.pattern = trw::Utf8ToAnsi(c.pattern);
    q.ignoreCase = c.ignoreCase;
    q.wildcards = c.wildcards;
    q.wholeWord = c.wholeWord;
    q.caseTable = LanguageCase();
    double best = 1e9;
    ffc::RunCounts counts;
    uint64_t sum = 0, read = 0;
    for (int round = 0; round < 3; ++round) {
      std::atomic<bool> stop{false};
      std::vector<std::wstring> names;
      sum = 0;
      double start = bench::Now();
      ffc::Run(target, q, stop, names, [&](std::vector<ffc::Hit>&& hits, const ffc::RunCounts& now) {
        counts = now;
        for (const ffc::Hit& h : hits) sum = sum * 31 + h.file * 7919u + uint32_t(h.line);
      });
      double elapsed = bench::Now() - start;
      if (elapsed < best) best = elapsed;
      read = 0;
      for (const std::wstring& name : names) {
        WIN32_FILE_ATTRIBUTE_DATA fa;
        if (GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &fa)) read += fa.nFileSizeLow;
      }
    }
    total += best;
    printf("%-24s %7.3f s  %6.1f MB/s  files %u  with places %u  places %u  checksum %016llx\n", c.name, best,
           read / 1e6 / best, counts.filesRead, counts.filesWithHits, counts.hits, (unsigned long long)sum);
  }
  printf("TOTAL %.3f s\n", total);
  return 0;
}
