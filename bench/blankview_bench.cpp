// The blank filled in its window: a blank of 300 input fields, 300 output
// fields and a program of 2,000 lines recalculated in its view, beside the
// same program compiled and run on a blank without fields in the same run;
// and keys typed into a field of a page of 2,000 objects beside one of 20.
// Best of three; prints figures, asserts nothing; a run that fails ends
// non-zero.
#include <windows.h>

#include <algorithm>
#include <chrono>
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
#include "core/UiText.h"
#include "editors/IdeServices.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/Module.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// inputs and outputs fields, a line each; the rest of the page is text.
bool WriteBlank(const std::string& file, int inputs, int outputs, int frames, const std::vector<std::string>& program,
                bool compiled = true) {
  TUniEditor* e = bench::BlankPage::Make(nullptr);
  if (!e) return false;
  int lines = std::max({inputs, outputs, frames * 2, 1});
  const std::string text = bench::BlankText(lines);
  e->SetText(text.data(), text.size());
  auto field = [&](int line, int col, const std::string& name, bool output) {
    auto* f = new TFieldObject(e, col, line, 12, 1);
    f->Text = name, f->InputType = kInputNumber, f->Decimals = 2;
    if (output) f->FieldKind = 1, f->KindByteB = 0;
    f->Normalize(false);
    e->AddObject(f);
  };
  for (int i = 1; i <= inputs; ++i) field(i, 60, "IN" + std::to_string(i), false);
  for (int i = 1; i <= outputs; ++i) field(i, 80, "OUT" + std::to_string(i), true);
  for (int i = 0; i < frames; ++i) e->AddObject(new TFrameObject(e, 2, 1 + i * 2, 50, 2));
  TBlankHeader h(e, "Part", "Bench");
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  h.SetCompiledBlank(compiled);
  TBlankFileParts parts;
  parts.Formula = program;
  parts.Trailer.assign(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

// Keys typed into the first input field, each painted.
double TypeKeys(TViewingMachine* v, int keys) {
  HWND edit = v->Current ? v->Current->Edit : nullptr;
  if (!edit) {
    fprintf(stderr, "blankview_bench: no input field\n");
    exit(1);
  }
  SetFocus(edit);
  auto t0 = Clock::now();
  for (int k = 0; k < keys; ++k) {
    SendMessageA(edit, WM_KEYDOWN, '1', 0);
    SendMessageA(edit, WM_CHAR, k % 10 == 9 ? VK_BACK : '1', 0);
    SendMessageA(edit, WM_KEYUP, '1', 0);
    UpdateWindow(v->Window);
    bench::Pump();
  }
  return Ms(t0, Clock::now());
}
}  // namespace

int main() {
  bench::StartBlankViews();
  bench::BenchApp app;

  // The program: every output from its input, then arithmetic to 2,000 lines.
  std::vector<std::string> body{"S = 0"};
  for (int i = 1; i <= 300; ++i) body.push_back("OUT" + std::to_string(i) + " = IN" + std::to_string(i) + " * 2 + S");
  while (body.size() < 2000) body.push_back("S = S + 1");
  // Without fields, the inputs are set by the program itself.
  std::vector<std::string> alone;
  for (int i = 1; i <= 300; ++i) alone.push_back("IN" + std::to_string(i) + " = " + std::to_string(i));
  alone.insert(alone.end(), body.begin(), body.end());
  const std::string pageFile = bench::TempFile("blankview_bench_page.blw"), aloneFile = bench::TempFile("blankview_bench_alone.blw");
  if (!WriteBlank(pageFile, 300, 300, 0, body) || !WriteBlank(aloneFile, 0, 0, 0, alone)) return 1;
  DeleteFileA(GetCodeFileName(pageFile).c_str());
  DeleteFileA(GetCodeFileName(aloneFile).c_str());

  TBlankViewFrame* page = bench::OpenBlankView(app, pageFile, "blankview_bench");
  TViewingMachine* pv = page->ViewOf();
  for (int i = 0; i < 300 && i < int(pv->InputFields().size()); ++i)
    pv->InputFields()[size_t(i)]->SetEditText(std::to_string(i + 1));
  double recalcMs = bench::Best("blankview_bench", [&] {
    pv->RecalcBlank();
    bench::Pump();
    return pv->Calculated;
  });
  // Of that: the module's run with the fields' values going in and out.
  double moduleMs = bench::Best("blankview_bench", [&] { return RunModule(pv->Module); });
  TBlankViewFrame* bare = bench::OpenBlankView(app, aloneFile, "blankview_bench");
  TViewingMachine* bv = bare->ViewOf();
  double aloneMs = bench::Best("blankview_bench", [&] {
    bool ok = RunModule(bv->Module);
    bench::Pump();
    return ok;
  });
  TUiObject::Free(page);
  TUiObject::Free(bare);
  bench::Pump();

  // Keys into a field: 1,000 input and 1,000 output fields beside 10 and 10.
  const std::string bigFile = bench::TempFile("blankview_bench_keys2000.blw"), smallFile = bench::TempFile("blankview_bench_keys20.blw");
  if (!WriteBlank(bigFile, 1000, 1000, 0, {"S = 0"}, false) || !WriteBlank(smallFile, 10, 10, 0, {"S = 0"}, false))
    return 1;
  double keyMs[2];
  int objects[2];
  const std::string* files[2] = {&bigFile, &smallFile};
  for (int f = 0; f < 2; ++f) {
    TBlankViewFrame* w = bench::OpenBlankView(app, *files[f], "blankview_bench");
    objects[f] = int(w->ViewOf()->Objects->Count);
    double best = 1e30;
    for (int r = 0; r < 3; ++r) best = std::min(best, TypeKeys(w->ViewOf(), 300));
    keyMs[f] = best;
    TUiObject::Free(w);
    bench::Pump();
  }

  printf("blankview_bench: a blank of 300 input and 300 output fields, a program of %zu lines\n", body.size());
  printf("  recalculated in its view:               %.1f ms\n", recalcMs);
  printf("  of that, the module's run with fields:  %.1f ms\n", moduleMs);
  printf("  the same program run without fields:    %.1f ms\n", aloneMs);
  printf("  ratio: %.2f (goal at most 2)\n", recalcMs / std::max(aloneMs, 0.001));
  printf("  300 keys typed into a field, page of %d objects: %.1f ms\n", objects[0], keyMs[0]);
  printf("  300 keys typed into a field, page of %d objects:   %.1f ms\n", objects[1], keyMs[1]);
  printf("  ratio: %.2f (goal at most 1.5)\n", keyMs[0] / std::max(keyMs[1], 0.001));
  for (const std::string* f : {&pageFile, &aloneFile, &bigFile, &smallFile}) {
    DeleteFileA(f->c_str());
    DeleteFileA(GetCodeFileName(*f).c_str());
  }
  return 0;
}
