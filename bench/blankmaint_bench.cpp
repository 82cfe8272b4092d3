// The blank chooser's maintenance: a middle section renamed across 1,000
// blanks (each header read, the file written whole beside and moved into
// place, the old one kept as ".BAK"), beside copying the same 1,000 files in
// the same run. Best of three each; prints figures, asserts nothing; a run
// that fails ends non-zero.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchBlanks.h"
#include "blanks/BlankHeader.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blankwin/chooser/BlankMaintenance.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "core/TBufferedFile.h"
#include "core/UiText.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
constexpr int kBlanks = 1000;

// Each file written whole again through the file-replacing routine alone: its
// bytes read, written beside, the old one kept as ".BAK", the new one moved in.
bool ReplaceAll(const std::string& folder) {
  for (int i = 0; i < kBlanks; ++i) {
    const std::string name = folder + "\\B" + std::to_string(i) + ".blw";
    std::string bytes;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buf[8192];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
    CloseHandle(h);
    TBufferedFile* out = TBufferedFile::Create(name, fmCreate);
    if (!out) return false;
    out->Write(bytes.data(), uint16_t(bytes.size()));
    if (!FinishFileKeepingBak(out, name, true)) return false;
  }
  return true;
}

bool CopyAll(const std::string& from, const std::string& to) {
  for (int i = 0; i < kBlanks; ++i) {
    const std::string name = "\\B" + std::to_string(i) + ".blw";
    if (!CopyFileA((from + name).c_str(), (to + name).c_str(), FALSE)) return false;
  }
  return true;
}
}  // namespace

int main() {
  BindLangLibrary();
  if (!LoadEnvLibrary()) {
    fprintf(stderr, "blankmaint_bench: no environment library\n");
    return 1;
  }
  // 1,000 blanks below "Reports:Bank", each a header, a page of 40 lines and a formula section.
  const std::string folder = bench::TempFile("blankmaint_bench"), copies = bench::TempFile("blankmaint_bench_copy");
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA(copies.c_str(), nullptr);
  TUniEditor* page = bench::BlankPage::Make(nullptr);
  const std::string text = bench::BlankText(40);
  page->SetText(text.data(), text.size());
  TBlankFileParts parts;
  parts.Formula.assign(20, "SUM = SUM + 1;");
  for (int i = 0; i < kBlanks; ++i) {
    TBlankHeader h(page, "Reports:Bank:Part" + std::to_string(i % 10), "Blank " + std::to_string(i));
    h.SetFormatVersion(kBlankFormatVersion);
    if (!WriteBlankFile(folder + "\\B" + std::to_string(i) + ".blw", h, *page, parts)) return 1;
  }
  SetBlankDirList(folder);
  RebuildDirLists();

  // Each round renames the level back and forth, so every round changes every file.
  const char* names[2] = {"Banks", "Bank"};
  double renameMs = 1e30, copyMs = 1e30, replaceMs = 1e30;
  for (int r = 0; r < 3; ++r) {
    FreeBlankListCache();
    const TBlankList* list = EnsureBlankList();
    if (!list || list->size() != size_t(kBlanks)) {
      fprintf(stderr, "blankmaint_bench: the list holds %zu blanks\n", list ? list->size() : 0);
      return 1;
    }
    auto t0 = Clock::now();
    if (!RenameSectionOfBlanks(*list, std::string("Reports:") + names[(r + 1) % 2], names[r % 2])) {
      fprintf(stderr, "blankmaint_bench: the rename failed\n");
      return 1;
    }
    renameMs = std::min(renameMs, Ms(t0, Clock::now()));
    t0 = Clock::now();
    if (!CopyAll(folder, copies)) return 1;
    copyMs = std::min(copyMs, Ms(t0, Clock::now()));
    t0 = Clock::now();
    if (!ReplaceAll(copies)) return 1;
    replaceMs = std::min(replaceMs, Ms(t0, Clock::now()));
  }
  WIN32_FILE_ATTRIBUTE_DATA d{};
  GetFileAttributesExA((folder + "\\B0.blw").c_str(), GetFileExInfoStandard, &d);
  printf("blankmaint_bench: a section renamed across %d blanks of %lu bytes each\n", kBlanks, d.nFileSizeLow);
  printf("  section renamed in every blank:         %.1f ms\n", renameMs);
  printf("  the same files copied:                  %.1f ms\n", copyMs);
  printf("  ratio: %.2f (goal within 2)\n", renameMs / std::max(copyMs, 0.001));
  printf("  the copies rewritten by the file-replacing routine alone: %.1f ms (ratio to copying %.2f)\n", replaceMs,
         replaceMs / std::max(copyMs, 0.001));
  FreeBlankListCache();
  FreeEnvLibrary();
  return 0;
}
