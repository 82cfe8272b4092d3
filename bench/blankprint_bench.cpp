// A filled invoice of 600 rows (four output fields a row, a frame round the
// table, a page break every 30 rows: 20 pages) printed from its view to the
// default printer, the PDF queue, until the job is handed to the spooler,
// beside the same page text without objects printed by the text printout; and
// the page exported as a table to a workbook by the office-export library,
// beside a table record of the same values, four cells a row, as the grid
// export builds it. Best of three each; prints figures, asserts nothing but
// that every run printed or wrote its file.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchBlankView.h"
#include "BenchBlanks.h"
#include "BenchCheck.h"
#include "BenchWindow.h"
#include "blanks/BlankHeader.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/blankview/ViewPrint.h"
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/ModalSeam.h"
#include "core/OfficeExport.h"
#include "tables/PrintJob.h"

namespace {

constexpr int kRows = 600, kPerPage = 30;
constexpr struct {
  int32_t column, width;
} kCells[] = {{3, 18}, {23, 5}, {30, 9}, {41, 11}};

std::string Value(int row, int k) {
  char text[32];
  switch (k) {
    case 0: return "item " + std::to_string(row);
    case 1: return std::to_string(row % 9 + 1);
    case 2: std::snprintf(text, sizeof text, "%d.%02d", row * 7 % 1000, row % 100); return text;
    default: std::snprintf(text, sizeof text, "%d.%02d", row * 61 % 100000, row % 100); return text;
  }
}

// The page's line: with the values written in, for the page without objects.
std::string Line(int row, bool withValues) {
  std::string line(54, ' ');
  line.replace(1, 4, "row ");
  if (withValues)
    for (int k = 0; k < 4; ++k) {
      std::string v = Value(row, k);
      line.replace(size_t(kCells[k].column - 1), v.size(), v);
    }
  return line;
}

bool WriteBlank(const std::string& file, bool objects) {
  TUniEditor* e = bench::BlankPage::Make(nullptr);
  if (!e) return false;
  std::string text;
  for (int r = 1; r <= kRows; ++r) text += Line(r, !objects) + "\r\n";
  e->SetText(text.data(), text.size());
  if (objects) {
    e->AddObject(new TFrameObject(e, 1, 1, 56, kRows));
    for (int r = 1; r <= kRows; ++r) {
      if (r % kPerPage == 1 && r > 1) e->AddObject(new TPageBreakObject(e, r));
      for (const auto& c : kCells) {
        auto* f = new TFieldObject(e, c.column, r, c.width, 1);
        f->Text = "F", f->FieldKind = 1, f->KindByteB = 0;
        f->Normalize(false);
        e->AddObject(f);
      }
    }
  } else {
    for (int r = kPerPage + 1; r <= kRows; r += kPerPage) e->AddObject(new TPageBreakObject(e, r));
  }
  TBlankHeader h(e, "Part", "Invoice");
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  parts.Formula = {"S = 0"};
  parts.Trailer.assign(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

// The values shown in the fields, row by row, as the program would have put them.
void Fill(TViewingMachine* v) {
  int n = 0;
  for (int32_t i = 0; i < v->Objects->Count; ++i)
    if (auto* f = dynamic_cast<TFieldEditor*>(v->Objects->Object(i))) {
      f->ValueType = 2;
      f->Shown = Value(f->Y, n++ % 4);
    }
}

// The grid export's record of the same values: four columns, one text a cell.
int ExportPlain(const std::string& file) {
  TOexpTexts texts;
  std::vector<double> widths(4, 80.0);
  std::vector<OexpRow> rows(kRows);
  std::vector<OexpCell> cells(size_t(kRows) * 4);
  OexpFont font;
  LOGFONTA lf{};
  lf.lfHeight = -13;
  std::strcpy(lf.lfFaceName, "Courier New");
  OexpFontFromLogFont(lf, texts, font);
  OexpBorderStyle border{1, 1, 0};
  OexpTableRecord t{};
  t.Title = texts.Add("Invoice");
  t.ColumnCount = 4, t.Widths = widths.data(), t.RowCount = kRows, t.Rows = rows.data();
  t.FontCount = 1, t.Fonts = &font, t.BorderCount = 1, t.Borders = &border;
  for (int r = 0; r < kRows; ++r) {
    rows[size_t(r)] = OexpRow{16.0, 0, 4, &cells[size_t(r) * 4], 0};
    for (int k = 0; k < 4; ++k) {
      OexpCell& c = cells[size_t(r) * 4 + size_t(k)];
      OexpInit(c);
      c.Text = texts.Add(Value(r + 1, k));
      c.Font = 0, c.Background = 0xFFFFFF, c.HAlign = c.VAlign = 1, c.Kind = kOexpText;
      for (int32_t& b : c.Border) b = 0;
    }
  }
  return OexpExportTable("EXCEL", nullptr, &t, file.c_str());
}

}  // namespace

int main() {
  bench::StartBlankViews();
  SetModalScript([](const TModalRequest& r) {
    bench::Expect(false, ("no box: " + r.text).c_str());
    return IDOK;
  });
  SetDefaultAppFonts();
  DefaultPageSetup(DefaultPrintSettings, false);
  PrinterChoiceInit();
  if (!PrinterChoice->HasPrinter()) {
    std::printf("no printer\n");
    return 1;
  }
  bench::BenchApp app;
  const std::string filled = bench::TempFile("blankprint_bench.blw"), plain = bench::TempFile("blankprint_plain.blw");
  if (!WriteBlank(filled, true) || !WriteBlank(plain, false)) return 1;
  TBlankViewFrame* filledFrame = bench::OpenBlankView(app, filled, "blankprint_bench");
  TBlankViewFrame* plainFrame = bench::OpenBlankView(app, plain, "blankprint_bench");
  TViewingMachine* view = filledFrame->ViewOf();
  Fill(view);

  const double printFilled = bench::Best("blankprint_bench", [&] { return PrintBlank(view, false, nullptr); });
  const double printPlain =
      bench::Best("blankprint_bench", [&] { return PrintBlank(plainFrame->ViewOf(), false, nullptr); });
  const std::string xlsx = bench::TempFile("blankprint_bench.xlsx"), grid = bench::TempFile("blankprint_grid.xlsx");
  const double exportPage = bench::Best("blankprint_bench", [&] { return ExportViewTable(view, "EXCEL", xlsx) == 0; });
  const double exportGrid = bench::Best("blankprint_bench", [&] { return ExportPlain(grid) == 0; });
  // The description alone: an application the library does not know answers at once.
  const double describe =
      bench::Best("blankprint_bench", [&] { return ExportViewTable(view, "NONE", xlsx) == kOexpUnknownApp; });
  std::printf("blankprint_bench: %d rows, %d pages\n", kRows, kRows / kPerPage);
  std::printf("  print the filled invoice until spooled: %.0f ms; the same text without objects: %.0f ms; ratio %.2f\n",
              printFilled, printPlain, printFilled / printPlain);
  std::printf("  export the page as a table: %.0f ms; the grid's record of the same values: %.0f ms; ratio %.2f\n",
              exportPage, exportGrid, exportPage / exportGrid);
  std::printf("  of that, the page described and handed to the library: %.0f ms\n", describe);
  DeleteFileA(xlsx.c_str());
  DeleteFileA(grid.c_str());
  return bench::Outcome();
}
