// A DOS text blank of 2,000 lines imported: boxes drawn with single and
// double lines round every five rows, a field in each, converted into frames,
// fields and the page of a new blank, beside reading the same file's lines
// alone into a new page. Best of five. Prints figures; fails when the import does not
// give the frames and fields drawn.
//   dosblank_bench [--lines N]   (2,000 by default)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchBlanks.h"
#include "BenchCheck.h"
#include "blanks/DosBlank.h"
#include "core/TextLines.h"
#include "core/UiText.h"
#include "editors/BlankFileOp.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Code page 866 box characters.
constexpr char kTl = char(218), kTr = char(191), kBl = char(192), kBr = char(217), kH = char(196), kV = char(179);
constexpr char kDTl = char(201), kDTr = char(187), kDBl = char(200), kDBr = char(188), kDH = char(205), kDV = char(186);

// Two boxes side by side on every five rows; an input field in the left,
// an output field in the right; text between.
std::string DosBlankText(int lines) {
  std::string t;
  for (int i = 0; i < lines; ++i) {
    int r = i % 5;
    std::string line;
    if (r == 0 || r == 3) {
      bool top = r == 0;
      line = std::string(1, top ? kTl : kBl) + std::string(30, kH) + (top ? kTr : kBr) + "   " +
             std::string(1, top ? kDTl : kDBl) + std::string(20, kDH) + (top ? kDTr : kDBr);
    } else if (r == 1) {
      line = std::string(1, kV) + " Amount " + "&S" + std::to_string(i) + ":12:2" + std::string(9, ' ');
      line.resize(31, ' ');
      line += std::string(1, kV) + "   " + kDV + " #T" + std::to_string(i) + "#######";
      line.resize(56, ' ');
      line += kDV;
    } else if (r == 2) {
      line = std::string(1, kV) + std::string(30, ' ') + kV + "   " + kDV + std::string(20, ' ') + kDV;
    } else {
      line = "  line " + std::to_string(i) + " of the blank, account 62.01 and the period";
    }
    t += line + "\r\n";
  }
  return t;
}

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  std::string_view line;
  while (CutTextLine(bytes, at, line)) lines.emplace_back(line);
  return lines;
}
}  // namespace

int main(int argc, char** argv) {
  int lines = 2000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--lines")) lines = atoi(argv[i + 1]);
  BindLangLibrary();
  const std::string file = bench::TempFile("dosblank_bench.bln");
  std::ofstream(file, std::ios::binary) << DosBlankText(lines);
  double read = 1e30, import = 1e30;
  size_t frames = 0, fields = 0;
  int32_t placed = 0;
  for (int round = 0; round < 5; ++round) {
    // Each into a new blank's page, as an import makes one.
    TUniEditor* page = bench::BlankPage::Make(nullptr);
    TUniEditor* blankPage = bench::BlankPage::Make(nullptr);
    bench::Require(page && blankPage, "no page");
    int code = 0;
    auto t0 = Clock::now();
    {
      std::unique_ptr<TBlankFileOp> op(TBlankFileOp::CreateEx(page, false, false, false, code, 0x3D00, file.c_str()));
      bench::Require(op && op->Execute(kFileReadWin), "the lines are not read");
    }
    auto t1 = Clock::now();
    {
      std::unique_ptr<TBlankFileOp> op(
          TBlankFileOp::CreateEx(blankPage, false, false, false, code, 0x3D00, file.c_str()));
      std::string bytes;
      bench::Require(op && op->ReadBytes(bytes), "the DOS blank is not read");
      TDosBlank blank = ConvertDosBlank(LinesOf(bytes));
      std::vector<std::string> formula;
      PutDosBlank(*blankPage, blank, formula);
      frames = blank.Frames.size(), fields = blank.Fields.size();
    }
    auto t2 = Clock::now();
    read = std::min(read, Ms(t0, t1));
    import = std::min(import, Ms(t1, t2));
    placed = blankPage->Objects->Count;
    TUiObject::Free(page);
    TUiObject::Free(blankPage);
  }
  const size_t boxes = size_t(lines / 5) * 2 + (lines % 5 >= 4 ? 2 : 0);
  bench::Expect(frames == boxes, "every box becomes a frame");
  bench::Expect(fields == size_t(lines / 5) * 2 + (lines % 5 >= 2 ? 2 : 0), "every marked field becomes a field");
  printf("dosblank_bench: %d lines, %zu frames, %zu fields, %d objects on the page\n", lines, frames, fields,
         int(placed));
  printf("  importing the DOS blank:     %.1f ms\n", import);
  printf("  reading its lines alone:     %.1f ms\n", read);
  printf("  ratio:                       %.2f\n", import / std::max(read, 0.001));
  DeleteFileA(file.c_str());
  return bench::Outcome();
}
