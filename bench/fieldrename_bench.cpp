// Names of blank fields at scale in the blank editor: a column of 1,000
// numbered fields renamed at once (the F6 operation without its dialog), and
// a block of 500 lines holding 500 fields with their identifiers and 50
// buttons pasted into a blank that already has those names, so every object
// takes a new one; beside it the same 500 lines pasted without objects, and
// the same block pasted by a page that keeps the names as they come. Best of three,
// each paste into a fresh copy of the target; prints figures, asserts nothing;
// a run that fails ends non-zero.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchBlanks.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankedit/FieldRename.h"
#include "core/Text1251.h"
#include "editors/TEditorBlock.h"

namespace {

constexpr int kColumn = 1000;
int kBlock = 500;

// The blank editor's page without a window: pastes name objects as it does.
TBlankEditor* MakeEditor() { return TBlankEditor::Construct(nullptr, bench::TempFile("fieldrename_bench.blw"), 0); }

// kBlock lines, each with an input field Кол<n> (identifier ИД<n>), and every
// tenth with a button Кнопка<n>.
void FillBlock(TUniEditor* e) {
  const std::string text = bench::BlankText(kBlock);
  e->SetText(text.data(), text.size());
  for (int line = 1; line <= kBlock; ++line) {
    auto* f = new TFieldObject(e, 92, line, 10, 1);
    f->Text = "Кол"_ru + std::to_string(line);
    f->SetIdent("ИД"_ru + std::to_string(line), 0);
    e->AddObject(f);
    if (line % 10 == 0) {
      auto* b = new TButtonObject(e, 104, line, 8, 1);
      b->Name = "Кнопка"_ru + std::to_string(line);
      e->AddObject(b);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--block") kBlock = std::max(10, atoi(argv[2]));
  // The column: fields Сумма1 .. Сумма1000 one under another.
  TBlankEditor* page = MakeEditor();
  if (!page) return 1;
  const std::string lines = bench::BlankText(kColumn);
  page->SetText(lines.data(), lines.size());
  TFieldObject* first = nullptr;
  for (int i = 1; i <= kColumn; ++i) {
    auto* f = new TFieldObject(page, 92, i, 10, 1);
    f->Text = "Сумма"_ru + std::to_string(i);
    page->AddObject(f);
    if (i == 1) first = f;
  }
  TRenameFieldsData data;
  data.Direction = 1, data.ChangeName = 1, data.ChangeIndex = 1, data.Numbering = 1, data.Start = 1;
  int32_t renamed = 0;
  int round = 0;
  double renameMs = bench::Best("fieldrename_bench", [&] {
    std::string base = "Итог"_ru + std::to_string(++round) + "_";
    data.NewName[0] = uint8_t(base.size());
    std::copy(base.begin(), base.end(), data.NewName + 1);
    renamed = RenameFields(FieldsInLineWith(*page, first, true), data);
    return renamed == kColumn;
  });
  TUiObject::Free(page);

  // The block copied with its objects, and the same lines from a page without any.
  TBlankEditor* source = MakeEditor();
  TBlankEditor* plainSource = MakeEditor();
  if (!source || !source->Block || !plainSource || !plainSource->Block) return 1;
  FillBlock(source);
  const std::string blockText = bench::BlankText(kBlock);
  plainSource->SetText(blockText.data(), blockText.size());
  TBlockData withObjects, textOnly;
  RECT all{1, 1, 120, kBlock};
  source->Block->CopyToData(&withObjects, &all, nullptr);
  plainSource->Block->CopyToData(&textOnly, &all, nullptr);
  const int32_t objects = withObjects.Objects.Count;
  TUiObject::Free(source);
  TUiObject::Free(plainSource);
  if (objects != kBlock + kBlock / 10 || textOnly.Objects.Count != 0 || withObjects.Lines.Count != textOnly.Lines.Count) {
    fprintf(stderr, "fieldrename_bench: the block holds %d objects\n", int(objects));
    return 1;
  }

  // Each paste goes into a fresh target that already holds every name.
  auto paste = [&](TBlockData& block, int32_t expectObjects, bool named = true) {
    TUniEditor* target = named ? static_cast<TUniEditor*>(MakeEditor()) : bench::BlankPage::Make(nullptr);
    if (!target) return -1.0;
    FillBlock(target);
    const int32_t before = target->Objects->Count;
    auto t0 = std::chrono::steady_clock::now();
    bool ok = target->Block->PasteAt(&block, 1, kBlock + 1, nullptr);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ok = ok && target->Objects->Count == before + expectObjects;
    // Every pasted field took a name the blank did not have.
    for (int32_t i = 0; ok && i < target->Objects->Count; ++i)
      if (auto* f = dynamic_cast<TFieldObject*>(target->Objects->Object(i)); f && f->Y > kBlock)
        ok = !named || f->Text != "Кол"_ru + std::to_string(f->Y - kBlock);
    TUiObject::Free(target);
    return ok ? ms : -1.0;
  };
  double pasteMs = 1e30, plainMs = 1e30;
  for (int r = 0; r < 3; ++r) {
    double a = paste(withObjects, objects), b = paste(textOnly, 0);
    if (a < 0 || b < 0) {
      fprintf(stderr, "fieldrename_bench: a paste failed\n");
      return 1;
    }
    pasteMs = std::min(pasteMs, a), plainMs = std::min(plainMs, b);
  }

  double bare = 1e30;
  for (int r = 0; r < 3; ++r) bare = std::min(bare, paste(withObjects, objects, false));
  printf("fieldrename_bench\n");
  printf("  a column of %d numbered fields renamed (F6): %.2f ms\n", int(renamed), renameMs);
  printf("  a block of %d lines with %d objects pasted, names made unique: %.2f ms\n", kBlock, int(objects), pasteMs);
  printf("  the same lines pasted without objects: %.2f ms\n", plainMs);
  printf("  the same block pasted by a page that does not rename: %.2f ms\n", bare);
  printf("  ratio to the lines alone: %.2f (goal within 3)\n", pasteMs / std::max(plainMs, 0.001));
  printf("  ratio to the objects without renaming: %.2f\n", pasteMs / std::max(bare, 0.001));
  return 0;
}
