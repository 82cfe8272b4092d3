// The blank windows: the list of all blanks built over 2,000 blank files in
// three folders, beside reading each file's first 4 KB in the same run; and a
// blank of 3,000 lines with 2,000 fields (and 900 frames, buttons and options)
// opened in the blank editor window until its first screen is painted, beside
// loading the same file alone. Best of three; prints figures, asserts nothing;
// a build or a load that fails ends non-zero.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchBlanks.h"
#include "BenchWindow.h"
#include "blanks/BlankHeader.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The first 4 KB of every "*.blw" of the folders.
bool ReadHeads(const std::string folders[3], int& files) {
  files = 0;
  char buf[4096];
  for (int i = 0; i < 3; ++i) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((folders[i] + "\\*.blw").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
      HANDLE h = CreateFileA((folders[i] + "\\" + fd.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      DWORD got = 0;
      if (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 4) ++files;
      CloseHandle(h);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
  }
  return files > 0;
}
}  // namespace

int main() {
  BindLangLibrary();
  if (!LoadEnvLibrary()) {
    fprintf(stderr, "blankwin_bench: no environment library\n");
    return 1;
  }
  bench::BenchApp app;

  // 2,000 blanks in three folders, each a header, a page of 40 lines and a formula section.
  std::string folders[3] = {bench::TempFile("blankwin_bench_a"), bench::TempFile("blankwin_bench_b"), bench::TempFile("blankwin_bench_c")};
  TUniEditor* page = bench::BlankPage::Make(nullptr);
  const std::string text = bench::BlankText(40);
  page->SetText(text.data(), text.size());
  TBlankFileParts parts;
  parts.Formula.assign(20, "SUM = SUM + 1;");
  for (int i = 0; i < 2000; ++i) {
    const std::string& folder = folders[i % 3];
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string file = folder + "\\B" + std::to_string(i) + ".blw";
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    TBlankHeader h(page, "Part", "Blank " + std::to_string(i));
    h.SetFormatVersion(kBlankFormatVersion);
    if (!WriteBlankFile(file, h, *page, parts)) return 1;
  }
  SetBlankDirList(folders[0] + ";" + folders[1] + ";" + folders[2]);
  size_t listed = 0;
  double listMs = bench::Best("blankwin_bench", [&] {
    FreeBlankListCache();
    const TBlankList* list = EnsureBlankList();
    listed = list ? list->size() : 0;
    return listed == 2000;
  });
  int heads = 0;
  double headMs = bench::Best("blankwin_bench", [&] { return ReadHeads(folders, heads) && heads == 2000; });

  // The large blank: loaded alone, and opened in the editor window until painted.
  TUniEditor* big = bench::BlankPage::Make(nullptr);
  const std::string bigText = bench::BlankText(3000);
  big->SetText(bigText.data(), bigText.size());
  bench::AddBlankObjects(big);
  TBlankHeader header(big, "Part", "Large blank");
  header.SetCurrentVersion();
  header.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts bigParts;
  bigParts.Formula.assign(200, "SUM = SUM + 1;");
  bigParts.Trailer.assign(20, '\0');
  const std::string bigFile = bench::TempFile("blankwin_bench_large.blw");
  if (!WriteBlankFile(bigFile, header, *big, bigParts)) return 1;
  TUniEditor* back = bench::BlankPage::Make(nullptr);
  double loadMs = bench::Best("blankwin_bench", [&] {
    TBlankHeader h(back, "", "");
    TBlankFileParts p;
    std::string message;
    return ReadBlankFile(bigFile, h, *back, p, message) == kBlankLoaded && back->Objects->Count == big->Objects->Count;
  });
  // The window is closed outside the time: only opening until painted counts.
  TBlankEditorFrame* shown = nullptr;
  auto openAndPaint = [&](const std::string& file, size_t objects) {
    double best = 1e30;
    for (int r = 0; r < 3; ++r) {
      auto t0 = Clock::now();
      bool refused = false;
      auto* frame = TBlankEditorFrame::Construct(nullptr, file);
      if (frame) frame->X = frame->Y = 0, frame->W = 900, frame->H = 700;
      shown = frame ? static_cast<TBlankEditorFrame*>(app.CreateChecked(frame, refused)) : nullptr;
      if (!shown || !shown->Editor() || size_t(shown->Editor()->Objects->Count) != objects) {
        fprintf(stderr, "blankwin_bench: the blank did not open\n");
        exit(1);
      }
      UpdateWindow(shown->Window);
      UpdateWindow(shown->Editor()->Window);
      bench::Pump();
      best = std::min(best, Ms(t0, Clock::now()));
      TUiObject::Free(shown);
      bench::Pump();
    }
    return best;
  };
  double openMs = openAndPaint(bigFile, size_t(big->Objects->Count));
  // The same window over a blank of one line: what any window costs.
  TUniEditor* small = bench::BlankPage::Make(nullptr);
  TBlankHeader smallHeader(small, "Part", "Small blank");
  smallHeader.SetCurrentVersion();
  smallHeader.SetFormatVersion(kBlankFormatVersion);
  const std::string smallFile = bench::TempFile("blankwin_bench_small.blw");
  if (!WriteBlankFile(smallFile, smallHeader, *small, bigParts)) return 1;
  double emptyMs = openAndPaint(smallFile, 0);

  printf("blankwin_bench: %zu blanks listed in three folders; a blank of 3,000 lines with %d objects\n", listed,
         int(big->Objects->Count));
  printf("  list of all blanks built:               %.1f ms\n", listMs);
  printf("  first 4 KB of each file read:           %.1f ms\n", headMs);
  printf("  ratio: %.2f (goal at most 2)\n", listMs / std::max(headMs, 0.001));
  printf("  blank opened in the editor, painted:    %.1f ms\n", openMs);
  printf("  the same file loaded alone:             %.1f ms\n", loadMs);
  printf("  a one-line blank opened, painted:       %.1f ms\n", emptyMs);
  printf("  ratio: %.2f (goal at most 1.5)\n", openMs / std::max(loadMs, 0.001));
  FreeBlankListCache();
  FreeEnvLibrary();
  return 0;
}
