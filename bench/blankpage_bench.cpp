// A blank whose program builds its page: КОПИРОВАТЬ_БЛАНК placing 1,000
// copies of a five-line block with two identified fields a line, beside a
// blank file that holds the same 5,000 lines and fields read into the view.
// Both are timed as a recalculation of the view (the page read again from its
// file, then the program run). Best of three; prints figures, asserts
// nothing; a run that fails ends non-zero.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchBlanks.h"
#include "BenchBlankView.h"
#include "BenchWindow.h"
#include "blanks/BlankHeader.h"
#include "blankwin/blankview/BlankView.h"
#include "core/Dates.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/IdeServices.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/Module.h"

namespace {

constexpr int kBlockLines = 5, kCopies = 1000;

// blocks blocks of five lines, each line with two identified output fields.
bool WriteBlank(const std::string& file, int blocks, const std::vector<std::string>& program) {
  TUniEditor* e = bench::BlankPage::Make(nullptr);
  if (!e) return false;
  const std::string text = bench::BlankText(blocks * kBlockLines);
  e->SetText(text.data(), text.size());
  for (int line = 1; line <= blocks * kBlockLines; ++line)
    for (int k = 0; k < 2; ++k) {
      auto* f = new TFieldObject(e, 60 + 14 * k, line, 12, 1);
      f->Text.clear(), f->FieldKind = 1, f->KindByteB = 0, f->Decimals = 2;
      f->SetIdent("F" + std::to_string((line - 1) % kBlockLines) + std::to_string(k), 0);
      f->Normalize(false);
      e->AddObject(f);
    }
  TBlankHeader h(e, "Part", "Bench");
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  parts.Formula = program;
  parts.Trailer.assign(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

}  // namespace

int main() {
  bench::StartBlankViews();
  bench::BenchApp app;

  const std::string copyFile = bench::TempFile("blankpage_bench_copy.blw");
  const std::string loadFile = bench::TempFile("blankpage_bench_load.blw");
  const std::string copy = std::string("КОПИРОВАТЬ_БЛАНК(\"\", 1, 5, "_ru) + std::to_string(kCopies) + ", 5)";
  if (!WriteBlank(copyFile, 1, {copy}) || !WriteBlank(loadFile, kCopies + 1, {"S = 0"})) return 1;

  double ms[2];
  int32_t lines[2], objects[2];
  const std::string* files[2] = {&copyFile, &loadFile};
  for (int f = 0; f < 2; ++f) {
    TBlankViewFrame* frame = bench::OpenBlankView(app, *files[f], "blankpage_bench");
    TViewingMachine* v = frame->ViewOf();
    ms[f] = bench::Best("blankpage_bench", [&] {
      v->RecalcBlank();
      bench::Pump();
      if (!v->Calculated) fprintf(stderr, "blankpage_bench: the program of %s failed\n", files[f]->c_str());
      return v->Calculated;
    });
    lines[f] = v->LineCount(), objects[f] = v->Objects->Count;
    TUiObject::Free(frame);
    bench::Pump();
  }
  if (lines[0] != lines[1] || objects[0] != objects[1]) {
    fprintf(stderr, "blankpage_bench: the pages differ: %d lines, %d objects beside %d, %d\n", int(lines[0]),
            int(objects[0]), int(lines[1]), int(objects[1]));
    return 1;
  }
  printf("blankpage_bench: a page of %d lines and %d fields\n", int(lines[0]), int(objects[0]));
  printf("  built by copying five lines 1,000 times: %.1f ms\n", ms[0]);
  printf("  read from a blank file that holds it:     %.1f ms\n", ms[1]);
  printf("  ratio: %.2f (goal at most 2)\n", ms[0] / std::max(ms[1], 0.001));
  for (const std::string* f : files) DeleteFileA(f->c_str());
  return 0;
}
