// The turnover sheet of a flat 10,000-account chart (a row each) exported to
// an .xlsx workbook through the office-export library, beside the grid's own
// copy of the same cells as text (every cell of the heading and of every row
// read from the grid and joined by tabs and line ends) in the same run; also
// the .ods and XML exports. Prints figures; asserts nothing but that each
// export wrote its file.
//
//   export_bench [operations] [accounts]   (20000 10000)
#include <windows.h>

#include <cstdio>
#include <string>

#include "accwindows/ReportSettings.h"
#include "accwindows/TurnoverSheet.h"
#include "bench/BenchBooks.h"
#include "bench/BenchLayer.h"
#include "bench/BenchWindow.h"
#include "bench/TurnoverLayer.h"
#include "core/AppFonts.h"
#include "core/UiText.h"
#include "tables/GridSpreadsheet.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

namespace {

using bench::BenchApp;
using bench::Now;
using bench::OpenBenchFrame;
using bench::Pump;
using namespace turnoverlayer;

// A flat chart: every account on the sheet's one level, active, passive or both.
Chart FlatChart(int accounts) {
  Chart chart;
  std::vector<TScetRec*> all;
  for (int i = 0; i < accounts; ++i) {
    std::string code = std::to_string(10000 + i);
    all.push_back(NewScetRec(PStr(code), uint16_t(1 + i % 3), PStr("account " + code)));
    chart.leaves.push_back(code);
    chart.qty.push_back(false);
  }
  int32_t id = 0;
  Check(Bulk(PlScetDb, int(all.size()), [&](int i) {
          all[size_t(i)]->Id = ++id;
          return all[size_t(i)];
        }),
        "chart");
  return chart;
}

void Line(const char* what, double seconds, long long size) {
  std::printf("  %-52s %9.3f s  %10lld bytes\n", what, seconds, size);
}

// The grid's cells as text, as a copy of the whole table gives them.
std::string CopyAsText(TTableGrid* grid, double& seconds) {
  double start = Now();
  std::string text;
  const int32_t rows = grid->RowCount();
  for (int32_t row = -1; row < rows; ++row) {
    TTaggedStrNode* cells = grid->GetRowCells(row < 0 ? kHeaderRow : row);
    bool first = true;
    for (TListNode* n = cells; n; n = n->Next) {
      auto* cell = static_cast<TTaggedStrNode*>(n);
      if (!first) text += '\t';
      first = false;
      if (cell->Text) text.append(reinterpret_cast<const char*>(cell->Text + 1), cell->Text[0]);
    }
    text += "\r\n";
    ListFreeAll(cells);
  }
  seconds = Now() - start;
  return text;
}

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return -1;
  return (long long)d.nFileSizeLow | (long long)d.nFileSizeHigh << 32;
}

double Export(TTableGrid* grid, const char* app, const std::string& path) {
  DeleteFileA(path.c_str());
  double start = Now();
  int rc = ExportGridToSpreadsheet(grid, app, path.c_str(), true);
  double t = Now() - start;
  Check(rc == 0 && FileSize(path) > 0, app);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int operations = argc > 1 ? std::atoi(argv[1]) : 20000;
  int accounts = argc > 2 ? std::atoi(argv[2]) : 10000;
  BindLangLibrary();
  SetDefaultAppFonts();
  bench::LayerFolder folder("trwexp");
  bench::OpenBooks(folder, false);
  Chart chart = FlatChart(accounts);
  int32_t entries = 0;
  MakeJournal(chart, operations, entries, 0);
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);

  BenchApp app;
  OpenBenchFrame(app);
  DayNum from = EncodeDayNum(1, 4, 2026), to = EncodeDayNum(1, 7, 2026);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, from);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, to);
  SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(1 | rfShowUnused | rfVLines | rfHLines));
  TObVedFrame* sheet = OpenObVed(nullptr, true);
  Check(sheet && sheet->Sheet(), "sheet");
  UpdateWindow(sheet->Window);
  TObVedGrid* grid = sheet->Sheet();
  std::printf("export_bench: turnover sheet of %zu accounts, %d rows, %d columns\n", chart.leaves.size(),
              int(grid->RowCount()), int(grid->ColumnCount()));

  const std::string base = folder.folder + "\\sheet";
  for (int run = 1; run <= 2; ++run) {
    double copy = 0;
    std::string text = CopyAsText(grid, copy);
    Line("the grid's copy of its cells as text", copy, (long long)text.size());
    double xlsx = Export(grid, "EXCEL", base + ".xlsx");
    Line(".xlsx through the library", xlsx, FileSize(base + ".xlsx"));
    std::printf("  %-52s %9.2f x\n", "  (.xlsx / copy as text; goal within 3)", copy > 0 ? xlsx / copy : 0.0);
    double ods = Export(grid, "OPENOFFICE CALC", base + ".ods");
    Line(".ods through the library", ods, FileSize(base + ".ods"));
    double xml = Export(grid, "XML", base + ".xml");
    Line("XML through the library", xml, FileSize(base + ".xml"));
  }
  TUiObject::Free(sheet);
  Pump();
  return 0;
}
