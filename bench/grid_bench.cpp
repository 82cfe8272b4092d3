// The table grid over a made-up table of 12 columns at 10,000 and 250,000 rows:
// time per key (PageDown, Ctrl+PageDown, Ctrl+PageUp, a wheel turn, Down),
// rows fetched per paint and per key, and the block sum of a block of all rows
// (computed once, then kept while the block stays). Prints figures, asserts nothing.
//   grid_bench [--keys N]   (N presses of each key, 200 by default)
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/AppFonts.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiWindow.h"

namespace {

constexpr int kColumns = 12;

// Rows made on request, as a table window makes them from its records.
class SyntheticGrid : public TTableGrid {
 public:
  int32_t rows;
  uint64_t made = 0, numbers = 0;
  SyntheticGrid(TUiObject* parent, int32_t rows)
      : TTableGrid(parent, kGridVLines | kGridBlocks | kGridBlockSum), rows(rows) {}
  int32_t RowCount() override { return rows; }
  int32_t GetColumnKind(int32_t column) override { return column == 3 ? 1 : 0; }
  int32_t GetCellNumbers(int32_t, int32_t row, long double v[2]) override {
    ++numbers;
    v[0] = (row % 1000) / 100.0L;
    return 1;
  }
  TTaggedStrNode* GetRowCells(int32_t row) override {
    ++made;
    TTaggedStrNode* chain = nullptr;
    char text[32];
    for (int c = kColumns - 1; c >= 0; --c) {
      if (row == kHeaderRow) snprintf(text, sizeof text, "Column %d", c + 1);
      else snprintf(text, sizeof text, "%d.%d", row, c);
      PStr t(text);
      chain = NewTaggedStrNode(t, c == 3 ? int32_t(10 | kCellRight) : 8, chain);
    }
    return chain;
  }
};

using Clock = std::chrono::steady_clock;

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The thread's key state, as a held Ctrl would leave it.
void HoldControl(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

struct KeyFigure {
  double milliseconds;
  double rowsPerKey;
};

// One message and the paint it causes, n times; with a second key the two
// take turns (each of them moves: to the end and back to the start).
KeyFigure Measure(SyntheticGrid* g, int n, UINT msg, WPARAM wp, bool ctrl, WPARAM second = 0) {
  HoldControl(ctrl);
  uint64_t before = g->RowsFetched;
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    SendMessageA(g->Window, msg, (second && i % 2) ? second : wp, 0);
    UpdateWindow(g->Window);
  }
  auto t1 = Clock::now();
  HoldControl(false);
  Pump();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count() / n, double(g->RowsFetched - before) / n};
}

void Run(int32_t rows, int keys) {
  auto frame = new TUiWindow(nullptr, "grid bench");
  frame->Style = WS_POPUP | WS_VISIBLE;
  frame->X = frame->Y = 0;
  frame->W = 1000;
  frame->H = 700;
  auto g = new SyntheticGrid(frame, rows);
  g->X = g->Y = 0;
  g->W = 1000;
  g->H = 700;
  frame->CreateHandle();
  SetFocus(g->Window);
  g->Refresh();
  UpdateWindow(g->Window);
  Pump();

  uint64_t before = g->made;
  InvalidateRect(g->Window, nullptr, TRUE);
  UpdateWindow(g->Window);
  uint64_t perPaint = g->made - before;

  KeyFigure pageDown = Measure(g, keys, WM_KEYDOWN, VK_NEXT, false);
  KeyFigure endStart = Measure(g, keys, WM_KEYDOWN, VK_NEXT, true, VK_PRIOR);
  KeyFigure down = Measure(g, keys, WM_KEYDOWN, VK_DOWN, false);
  KeyFigure wheel = Measure(g, keys, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), false);
  // Within a page: the move repaints two rows.
  KeyFigure upDown = Measure(g, keys, WM_KEYDOWN, VK_UP, false, VK_DOWN);

  // The block sum of a block of all rows: once, then kept.
  g->SelectAll();
  UpdateWindow(g->Window);
  uint64_t n0 = g->numbers;
  auto t0 = Clock::now();
  TTaggedStrNode* s = g->GetStatusTexts();
  auto t1 = Clock::now();
  std::string sum = s && s->Text ? std::string(reinterpret_cast<char*>(s->Text + 1), s->Text[0]) : "";
  ListFreeAll(s);
  uint64_t n1 = g->numbers;
  KeyFigure wheelInBlock = Measure(g, keys, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), false);
  s = g->GetStatusTexts();
  ListFreeAll(s);
  uint64_t n2 = g->numbers;

  printf("%9d rows: %llu rows fetched per paint (header included)\n", rows, (unsigned long long)perPaint);
  printf("  %-16s %10s %14s\n", "key", "ms per key", "rows per key");
  auto line = [](const char* name, const KeyFigure& f) { printf("  %-16s %10.2f %14.1f\n", name, f.milliseconds, f.rowsPerKey); };
  line("PageDown", pageDown);
  line("Ctrl+PgDn/PgUp", endStart);
  line("Down (scrolling)", down);
  line("Up/Down in page", upDown);
  line("wheel turn", wheel);
  line("wheel in block", wheelInBlock);
  printf("  block sum of all rows: %.1f ms, %llu cells asked; again after %d wheel turns: %llu cells (sum %s)\n",
         std::chrono::duration<double, std::milli>(t1 - t0).count(), (unsigned long long)(n1 - n0), keys,
         (unsigned long long)(n2 - n1), sum.c_str());
  TUiObject::Free(frame);
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 200;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) keys = std::atoi(argv[++i]);
  SetDefaultAppFonts();
  CreateMainFonts();
  Run(10000, keys);
  Run(250000, keys);
  return 0;
}
