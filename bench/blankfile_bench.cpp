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

class BlankEditor : public TUniEditor {
 public:
  static TUniEditor* Make(TUiObject* parent) {
    auto* e = new BlankEditor(parent);
    if (!e->Init()) {
      TUiObject::Free(e);
      return nullptr;
    }
    return e;
  }
  TElementFactory* CreateElementFactory() override { return new TBlankElementFactory; }

 protected:
  explicit BlankEditor(TUiObject* parent) : TUniEditor(parent) {}
};

std::string Text(int lines) {
  std::string t;
  char line[128];
  for (int i = 1; i <= lines; ++i) {
    snprintf(line, sizeof line, "  %05d  Amount due for the period     %8d.%02d   account 62.01   line of the blank\r\n", i,
             i * 37 % 100000, i % 100);
    t += line;
  }
  return t;
}

void AddObjects(TUniEditor* e) {
  for (int i = 0; i < 2000; ++i) {
    auto* f = new TFieldObject(e, 90 + (i % 2) * 14, 1 + i * 3 / 2 % 2990, 12, 1);
    if (i % 3 == 0) f->FieldKind = 1, f->Text = "SUM" + std::to_string(i) + "*2", f->Normalize(false);
    e->AddObject(f);
  }
  for (int i = 0; i < 300; ++i) {
    e->AddObject(new TFrameObject(e, 2, 1 + i * 10, 80, 3));
    auto* b = new TButtonObject(e, 120, 1 + i * 10, 10, 2);
    b->Caption = "Print|act";
    e->AddObject(b);
    e->AddObject(new TOptionObject(e, 120, 4 + i * 10, 12, 1));
  }
}

template <class F>
double Best(F f) {
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    auto t0 = Clock::now();
    if (!f()) {
      fprintf(stderr, "blankfile_bench: a write or read failed\n");
      exit(1);
    }
    best = std::min(best, Ms(t0, Clock::now()));
  }
  return best;
}

std::string Temp(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}
}  // namespace

int main(int argc, char** argv) {
  int records = 10000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--records")) records = atoi(argv[i + 1]);
  const std::string text = Text(3000);

  // The page without objects through the editor's own data.
  TUniEditor* plain = BlankEditor::Make(nullptr);
  TUniEditor* plainBack = BlankEditor::Make(nullptr);
  plain->SetText(text.data(), text.size());
  const std::string plainFile = Temp("blankfile_bench_plain.dat");
  double plainMs = Best([&] {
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
  TUniEditor* blank = BlankEditor::Make(nullptr);
  TUniEditor* blankBack = BlankEditor::Make(nullptr);
  blank->SetText(text.data(), text.size());
  AddObjects(blank);
  TBlankHeader header(blank, "Part", "Title");
  header.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  parts.Formula.assign(200, "SUM = SUM + 1;");
  const std::string blankFile = Temp("blankfile_bench.blw");
  double blankMs = Best([&] {
    if (!WriteBlankFile(blankFile, header, *blank, parts)) return false;
    TBlankHeader back(blankBack, "", "");
    TBlankFileParts partsBack;
    std::string message;
    return ReadBlankFile(blankFile, back, *blankBack, partsBack, message) == kBlankLoaded &&
           blankBack->Objects->Count == blank->Objects->Count;
  });

  // The archive: records of a blank of 20 fields.
  const std::string archive = Temp("blankfile_bench.bar");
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
  double appendMs = Best([&] {
    auto a = TBlankArchive::Create(archive);
    if (!a || !a->Append(extra, true) || a->Last()) return false;
    return a->ReadCurrent() != nullptr;
  });
  double readMs = Best([&] {  // one ReadFile of the whole file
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
