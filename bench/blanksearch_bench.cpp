// Find in files inside blanks: 300 blanks of 200 lines (a field per line in
// ten, a formula section of 40 lines) searched through the blank reader the
// pane library is handed, beside processing the same blanks hidden with no
// search at all, in the same run. Prints the best of three runs of each, the
// ratio and the places found. Asserts nothing.
//   blanksearch_bench [--size N]   (N blanks, 300 by default)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchBlanks.h"
#include "BenchWindow.h"
#include "bench/BenchLayer.h"
#include "blanks/BlankHeader.h"
#include "blanks/TFieldObject.h"
#include "blankwin/blankhidden/BlankSearch.h"
#include "blankwin/blankhidden/HiddenBlank.h"
#include "core/EnvLib.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "outside/trpane3/FileSearch.h"
#include "outside/trpane3/trpane3.h"

namespace {

class TNothing : public TBlankProcessor {
 public:
  explicit TNothing(TUiObject* parent) : TBlankProcessor(parent) {}
  void Process(void*) override {}
};

bool MakeBlank(const std::string& file, int n) {
  TUniEditor* e = bench::BlankPage::Make(nullptr);
  if (!e) return false;
  std::string page;
  char line[128];
  for (int i = 0; i < 200; ++i) {
    snprintf(line, sizeof line, "  Строка %d бланка %d: сумма по счету 60.%d\r\n"_ru, i + 1, n, i % 7);
    page += line;
  }
  e->SetText(page.c_str(), page.size());
  for (int i = 0; i < 20; ++i) {
    auto* f = new TFieldObject(e, 50, i * 10 + 1, 12, 1);
    f->Text = "ПОЛЕ" + std::to_string(i);
    f->Comment = "итог по разделу"_ru;
    e->AddObject(f);
  }
  TBlankHeader h(e, "Отчеты"_ru, ("Бланк " + std::to_string(n)).c_str());
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  for (int i = 0; i < 40; ++i) parts.Formula.push_back("ПОЛЕ" + std::to_string(i % 20) + " = ПОЛЕ1 * 2 + Итог"_ru);
  parts.Trailer = std::string(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

double Best(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    double start = bench::Now();
    f();
    best = std::min(best, bench::Now() - start);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int count = bench::SizeArg(argc, argv, 300, 5);
  BindLangLibrary();
  if (!LoadEnvLibrary()) {
    fprintf(stderr, "blanksearch_bench: no environment library\n");
    return 1;
  }
  bench::BenchApp app;
  std::string dir = bench::TempFile("trw_blanksearch_bench");
  CreateDirectoryA(dir.c_str(), nullptr);
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(dir + "\\B" + std::to_string(1000 + i) + ".BLW");
    if (!MakeBlank(files.back(), i)) {
      fprintf(stderr, "cannot write %s\n", files.back().c_str());
      return 1;
    }
  }

  double hidden = Best(3, [&] {
    TProcessorFactoryOf<TNothing> factory;
    for (const std::string& f : files) ProcessBlankHidden(f, &factory, nullptr);
  });

  FfcSearchOps ops{};
  InitBlankSearchOps(ops);
  unsigned char caseTable[256];
  for (int c = 0; c < 256; ++c) caseTable[c] = trw::Upper1251(static_cast<unsigned char>(c));
  size_t places = 0, texts = 0;
  double search = Best(3, [&] {
    // What the pane library does: every blank read through the table, then its texts matched.
    std::vector<ffc::Document> docs;
    for (const std::string& f : files) {
      std::wstring name = trw::Widen(f);
      FfcFileDesc desc{name.c_str(), 0, L"blank", 1};
      void* source = ops.open(&desc);
      if (!source) continue;
      ffc::Document doc;
      doc.file = name;
      while (!ops.atEnd(source, 1)) {
        ffc::DocText t;
        int n = ops.location(source, nullptr, 0);
        t.location.assign(size_t(n) + 1, L'\0');
        ops.location(source, t.location.data(), n + 1);
        int m = ops.text(source, 1, nullptr, 0);
        t.text.assign(size_t(m), '\0');
        ops.text(source, 2, t.text.data(), m);
        doc.texts.push_back(std::move(t));
      }
      ops.close(source);
      docs.push_back(std::move(doc));
    }
    ffc::Target target;
    target.documents = &docs;
    ffc::Query query;
    query.pattern = "итог"_ru;
    query.ignoreCase = true;
    query.caseTable = caseTable;  // the language's upper case, as the program hands it
    std::atomic<bool> stop{false};
    std::vector<std::wstring> names;
    places = texts = 0;
    for (const auto& d : docs) texts += d.texts.size();
    ffc::Run(target, query, stop, names, [&](std::vector<ffc::Hit>&& hits, const ffc::RunCounts&) { places += hits.size(); });
  });

  printf("blanks %d, texts %zu, places %zu\n", count, texts, places);
  printf("processed hidden, no search   %8.3f s\n", hidden);
  printf("find in files inside blanks   %8.3f s   ratio %.2f\n", search, search / hidden);
  return 0;
}
