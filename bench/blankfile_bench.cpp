// Blank files and archives read and written whole. A blank of 3,000 lines with
// 2,000 fields, 300 frames, 300 buttons and 300 options stored to its file and
// loaded back, beside the universal editor storing and loading the same page
// without objects; and the 10,001st record appended to an archive with its
// last record read back, beside reading the file's bytes once. Best of three.
// Prints figures, asserts nothing; a write or read that fails ends non-zero.
//   blankfile_bench [--records N]   (10,000 by default)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "BenchBlanks.h"
#include "EditorWindow.h"
#include "blanks/BlankArchive.h"
#include "blanks/BlankHeader.h"
#include "blanks/TBlankElementFactory.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "core/TBufferedFile.h"
#include "editors/TUniEditor.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
}  // namespace

int main(int argc, char** argv) {
  int records = 10000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--records")) records = atoi(argv[i + 1]);
  const std::string text = bench::BlankText(3000);

  // The page without objects through the editor's own data.
  TUniEditor* plain = bench::BlankPage::Make(nullptr);
  TUniEditor* plainBack = bench::BlankPage::Make(nullptr);
  plain->SetText(text.data(), text.size());
  const std::string plainFile = bench::TempFile("blankfile_bench_plain.dat");
  double plainMs = bench::Best("blankfile_bench", [&] {
    TBufferedFile* f = TBufferedFile::Create(plainFile, fmCreate);
    if (!f) return false;
    plain->StoreData(*f);
    if (!FinishFileKeepingBak(f, plainFile, true)) return false;
    TBufferedFile* r = nullptr;
    if (TUniEditor::OpenDocumentFile(r, plainFile.c_str(), true, true) == 1 || !r) return false;
    bool ok = !plainBack->LoadData(*r, false) && r->Status == 0;
    r->Close();
    delete r;
    return ok && plainBack->LineCount() == plain->LineCount();
  });

  // The blank with its objects through the blank file.
  TUniEditor* blank = bench::BlankPage::Make(nullptr);
  TUniEditor* blankBack = bench::BlankPage::Make(nullptr);
  blank->SetText(text.data(), text.size());
  bench::AddBlankObjects(blank);
  TBlankHeader header(blank, "Part", "Title");
  header.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  parts.Formula.assign(200, "SUM = SUM + 1;");
  const std::string blankFile = bench::TempFile("blankfile_bench.blw");
  double blankMs = bench::Best("blankfile_bench", [&] {
    if (!WriteBlankFile(blankFile, header, *blank, parts)) return false;
    TBlankHeader back(blankBack, "", "");
    TBlankFileParts partsBack;
    std::string message;
    return ReadBlankFile(blankFile, back, *blankBack, partsBack, message) == kBlankLoaded &&
           blankBack->Objects->Count == blank->Objects->Count;
  });

  // The archive: records of a blank of 20 fields.
  const std::string archive = bench::TempFile("blankfile_bench.bar");
  DeleteFileA(archive.c_str());
  {
    std::string bytes;
    for (int i = 0; i < records; ++i) {
      TArchiveRecord r;
      for (int k = 0; k < 20; ++k) {
        TFieldValue v;
        v.Type = 0, v.Name = "FIELD" + std::to_string(k), v.Lines = std::vector<std::string>{"value " + std::to_string(i)};
        r.Values.push_back(v);
      }
      bytes += EncodeArchiveRecord(r);
    }
    std::ofstream(archive, std::ios::binary) << bytes;
  }
  TArchiveRecord extra;
  extra.Values.resize(20);
  double appendMs = bench::Best("blankfile_bench", [&] {
    auto a = TBlankArchive::Create(archive);
    if (!a || !a->Append(extra, true) || a->Last()) return false;
    return a->ReadCurrent() != nullptr;
  });
  double readMs = bench::Best("blankfile_bench", [&] {  // one ReadFile of the whole file
    HANDLE h = CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string all(GetFileSize(h, nullptr), '\0');
    DWORD got = 0;
    bool ok = ReadFile(h, all.data(), DWORD(all.size()), &got, nullptr) && got == all.size() && got > 0;
    CloseHandle(h);
    return ok;
  });

  printf("blankfile_bench: a blank of 3,000 lines with %d objects; an archive of %d records\n",
         int(blank->Objects->Count), records);
  printf("  blank file stored and loaded:          %.1f ms\n", blankMs);
  printf("  the page alone stored and loaded:      %.1f ms\n", plainMs);
  printf("  ratio: %.2f (goal at most 2)\n", blankMs / std::max(plainMs, 0.001));
  printf("  archive: record appended, last read:   %.1f ms\n", appendMs);
  printf("  the archive's bytes read once:         %.1f ms\n", readMs);
  printf("  ratio: %.2f (goal at most 2)\n", appendMs / std::max(readMs, 0.001));
  for (TUniEditor* e : {plain, plainBack, blank, blankBack}) TUiObject::Free(e);
  return 0;
}
