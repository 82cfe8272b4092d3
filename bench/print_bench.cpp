// Printing a journal-shaped table of 5,000 operations (number, date, content,
// sum with kopecks) to the default printer, the PDF queue: the time until the
// job is handed to the spooler, and the preview's page turn at page 1 and at the
// last page (the page is drawn as the preview draws it). Asserts nothing.
//   print_bench [--size N]   (N rows, 5,000 by default)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchCheck.h"
#include "core/AppFonts.h"
#include "core/ModalSeam.h"
#include "core/TPageLayout.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"
#include "tables/TablePrinter.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiWindow.h"

namespace {

class JournalLikeGrid : public TTableGrid {
 public:
  int32_t rows = 5000;
  JournalLikeGrid(TUiObject* parent) : TTableGrid(parent, 0) {}
  int32_t RowCount() override { return rows; }
  TTaggedStrNode* GetRowCells(int32_t row) override {
    const uint32_t widths[] = {6, 11, 40, 14};
    TTaggedStrNode* chain = nullptr;
    for (int c = 3; c >= 0; --c) {
      std::string text;
      if (row == kHeaderRow) {
        const char* heads[] = {"N", "Date", "Content", "Sum"};
        text = heads[c];
      } else if (row >= 0) {
        char sum[32];
        std::snprintf(sum, sizeof sum, "%d.%02d", row * 7 % 100000, row % 100);
        text = c == 0 ? std::to_string(row + 1) : c == 1 ? "15.12.2026" : c == 2 ? "operation " + std::to_string(row) : sum;
      }
      chain = NewTaggedStrNode(PStr(text), int32_t(widths[c]), chain);
    }
    return chain;
  }
};

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  int size = 5000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--size") == 0) size = std::atoi(argv[i + 1]);
  // A box would wait for a click: it is printed and answered, and the run fails.
  SetModalScript([](const TModalRequest& r) {
    bench::Expect(false, ("no box: " + r.text).c_str());
    return IDOK;
  });
  SetDefaultAppFonts();
  DefaultPageSetup(DefaultPrintSettings, false);
  DefaultPrintSettings.Left = DefaultPrintSettings.Top = DefaultPrintSettings.Right = DefaultPrintSettings.Bottom = 10;
  PrinterChoiceInit();
  if (!PrinterChoice->HasPrinter()) {
    std::printf("no printer\n");
    return 1;
  }
  auto frame = new TUiWindow(nullptr, "print bench");
  frame->Style = WS_POPUP | WS_VISIBLE;
  frame->W = 800;
  frame->H = 600;
  auto grid = new JournalLikeGrid(frame);
  grid->rows = size;
  grid->W = 800;
  grid->H = 600;
  frame->CreateHandle();
  grid->Refresh();

  using clock = std::chrono::steady_clock;
  // Print: from the command until the spooler has the whole job.
  auto t0 = clock::now();
  TTablePrinter printer(grid);
  TPrintJob job;
  bool printed = job.Print(frame, &printer, false);
  auto t1 = clock::now();

  // Preview: pagination once, then one page drawn at page 1 and at the last page.
  TTablePrinter layout(grid);
  HDC dc = PrinterChoice->CreateDCQuiet(layout.Setup);
  layout.SetDC(dc);
  auto t2 = clock::now();
  const int pages = layout.PageCount();
  auto t3 = clock::now();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 600, 850);
  SelectObject(memory, bitmap);
  auto turn = [&](int page) {
    const int rounds = 5;
    auto a = clock::now();
    for (int i = 0; i < rounds; ++i) {
      RECT band{0, 0, 0, 0};
      layout.BeginMapping(memory, SIZE{600, 850});
      layout.PrintPage(memory, int16_t(page), 3, band);
      layout.EndMapping(memory);
    }
    return Ms(a, clock::now()) / rounds;
  };
  const double first = turn(1), last = turn(pages);
  std::printf("print_bench: %d rows, %d pages\n", size, pages);
  std::printf("  print until the job is handed over: %.0f ms\n", Ms(t0, t1));
  std::printf("  preview pagination (once, on opening): %.0f ms\n", Ms(t2, t3));
  std::printf("  preview page turn, page 1: %.2f ms; last page (%d): %.2f ms\n", first, pages, last);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  layout.SetDC(nullptr);
  DeleteDC(dc);
  bench::Expect(printed, "the print job handed over");
  bench::Expect(dc && pages > 1, "the preview paginated");
  return bench::Outcome();
}
