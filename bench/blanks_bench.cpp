// The objects of a blank page painted: a page of 3,000 lines carrying 1,500
// frames (line widths 1 to 3) and 1,500 pictures (a quarter of them turned,
// a quarter stretched) paged from the top to the end with every screen
// painted, beside the same page's text alone. Best of three. Prints figures,
// asserts nothing.
//   blanks_bench [--objects N]   (3,000 by default)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchBlanks.h"
#include "EditorWindow.h"
#include "blanks/TBlankElementFactory.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "core/AppFonts.h"
#include "editors/TUniEditor.h"
#include "winframe/TUiApp.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

using bench::BenchApp;
using bench::Pump;

std::string Bitmap() {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + "blanks_bench.bmp";
  const int w = 48, h = 32, row = (w * 3 + 3) & ~3;
  BITMAPINFOHEADER bi{sizeof bi, w, h, 1, 24, BI_RGB, DWORD(row * h), 0, 0, 0, 0};
  BITMAPFILEHEADER fh{0x4D42, DWORD(sizeof fh + sizeof bi + bi.biSizeImage), 0, 0, DWORD(sizeof fh + sizeof bi)};
  std::string bits(size_t(row * h), '\0');
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = char((i * 37) & 0xFF);
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&bi, sizeof bi, 1, f);
    fwrite(bits.data(), bits.size(), 1, f);
    fclose(f);
  }
  return path;
}

// Frames and pictures in turns down the page, two rows each, beside the text.
void AddObjects(TUniEditor* e, int count, const std::string& bitmap) {
  for (int i = 0; i < count; ++i) {
    int32_t row = 1 + 2 * (i / 2) % std::max(1, e->LineCount() - 2);
    if (i % 2 == 0) {
      auto* f = new TFrameObject(e, 2, row, 60, 2);
      f->SetLineWidth(1 + i / 2 % 3);
      e->AddObject(f);
    } else {
      auto* p = new TImageObject(e, 70, row);
      p->Width = 12, p->Height = 2;
      p->StoredFile->Assign(bitmap.c_str());
      p->ShownFile->Assign(bitmap.c_str());
      p->Rotation = uint8_t(i / 2 % 4 == 1 ? 1 : 0);
      p->Stretched = uint8_t(i / 2 % 4 == 2);
      p->Framed = 1;
      p->LoadPicture();
      e->AddObject(p);
    }
  }
  e->ExtendLinesToObjects(nullptr);
}

// From the top to the end by PageDown, every screen painted; milliseconds.
double PageThrough(TUniEditor* e) {
  e->GotoPos(1, 1, 0, true);
  InvalidateRect(e->Window, nullptr, TRUE);
  UpdateWindow(e->Window);
  Pump();
  auto t0 = Clock::now();
  while (e->CaretLine < e->LineCount()) {
    int32_t before = e->CaretLine;
    SendMessageA(e->Window, WM_KEYDOWN, VK_NEXT, 0);
    UpdateWindow(e->Window);
    if (e->CaretLine == before) break;
  }
  GdiFlush();
  return Ms(t0, Clock::now());
}

double Best(TUniEditor* e) {
  double best = 1e30;
  for (int r = 0; r < 3; ++r) best = std::min(best, PageThrough(e));
  return best;
}
}  // namespace

int main(int argc, char** argv) {
  int objects = 3000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--objects")) objects = atoi(argv[i + 1]);
  const int lines = std::max(objects, 100);
  BenchApp app;
  std::string bitmap = Bitmap(), text = bench::BlankText(lines);

  TUniEditor* e = bench::OpenEditorWindow(app, &bench::BlankPage::Make, [](TUniEditor*) {});
  e->SetText(text.data(), text.size());
  double plain = Best(e);
  int32_t screens = e->Scroller ? e->LineCount() / std::max<int32_t>(1, e->Scroller->YPage) : 0;
  bench::CloseMainWindow(app);

  e = bench::OpenEditorWindow(app, &bench::BlankPage::Make, [](TUniEditor*) {});
  e->SetText(text.data(), text.size());
  AddObjects(e, objects, bitmap);
  double withObjects = Best(e);
  int32_t placed = e->Objects->Count;
  bench::CloseMainWindow(app);

  printf("blanks_bench: %d lines, about %d screens\n", lines, int(screens));
  printf("  paging with %d frames and pictures: %.1f ms\n", int(placed), withObjects);
  printf("  paging the text alone:             %.1f ms\n", plain);
  printf("  ratio: %.2f (goal at most 2)\n", withObjects / std::max(plain, 0.001));
  return 0;
}
