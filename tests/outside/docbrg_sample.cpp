// docbrg_sample FOLDER: hands docbrg.dll one table record of every kind of
// cell (texts with Cyrillic and line breaks, numbers, a date, a logical, a
// merged title cell, two fonts, colours, borders, page titles, landscape) and
// writes it as sample.xlsx, sample.ods and sample.xml into the folder; then
// asks for an export into a folder that does not exist and over a read-only
// file (both must fail and leave no file behind); then exports one chart
// (two series, three categories) as chart.xlsx and chart.ods.
// docbrg_sample fill TEMPLATE NAME RESULT: fills the chart named NAME of a
// chart template with new data (three series, four categories) and, under a
// name no chart has, other data that must change nothing.
// Prints each result; exit 0 when all answered as expected.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "outside/docbrg/docbrg.h"

namespace {

using ExportTable = int(DOCBRG_CALL*)(const char*, HWND, const OexpTableRecord*, const char*);
using ExportChart = int(DOCBRG_CALL*)(const char*, HWND, const OexpChartRecord*, const char*);
using FillCharts = int(DOCBRG_CALL*)(const char*, const char*, HWND, const OexpChartTemplateRecord*, const char*);

template <class Fn>
Fn Entry(HMODULE lib, const char* name) {
  return lib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name))) : nullptr;
}

// "Продажи" of two series (Стулья, Столы) in three quarters.
bool WriteCharts(HMODULE lib, const std::string& folder) {
  auto exportChart = Entry<ExportChart>(lib, "oexp_ExportChartA");
  if (!exportChart) return false;
  const char* series[2] = {"\xD1\xF2\xF3\xEB\xFC\xFF", "\xD1\xF2\xEE\xEB\xFB"};
  const char* cats[3] = {"I", "II", "III"};
  double values[6] = {10, 20, 30, 40, 50, 60};
  OexpChartData data{2, 3, series, cats, values};
  OexpFont font;
  OexpInit(font);
  font.FaceName = "Arial";
  font.Size = 14;
  font.Bold = 1;
  OexpChartTitle title;
  OexpInit(title);
  title.Text = "\xCF\xF0\xEE\xE4\xE0\xE6\xE8";
  title.Font = 0;
  OexpChartAxis axes[2];
  OexpInit(axes[0]);
  OexpInit(axes[1]);
  axes[1].Flags = 1;
  OexpChartRecord c;
  OexpInit(c);
  c.Type = kChartBar;
  c.Flags = kChartLegend | kChartDataValues;
  c.FontCount = 1;
  c.Fonts = &font;
  c.Title = &title;
  c.AxisCount = 2;
  c.Axes = axes;
  c.Data = &data;
  bool ok = true;
  for (const char* pair : {"EXCEL|chart.xlsx", "OPENOFFICE CALC|chart.ods"}) {
    std::string p = pair, app = p.substr(0, p.find('|')), file = folder + "\\" + p.substr(p.find('|') + 1);
    int rc = exportChart(app.c_str(), nullptr, &c, file.c_str());
    printf("chart %s -> %d\n", app.c_str(), rc);
    ok = ok && rc == 0;
  }
  int rc = exportChart("WORD", nullptr, &c, (folder + "\\chart.docx").c_str());
  printf("chart WORD -> %d\n", rc);
  return ok && rc == kOexpUnknownApp;
}

// The named chart gets Москва, Тверь, Псков over four months.
int FillTemplate(HMODULE lib, const char* templ, const char* name, const char* result) {
  auto fill = Entry<FillCharts>(lib, "oexp_FillChartTemplateA");
  if (!fill) return 3;
  const char* series[3] = {"\xCC\xEE\xF1\xEA\xE2\xE0", "\xD2\xE2\xE5\xF0\xFC", "\xCF\xF1\xEA\xEE\xE2"};
  const char* cats[4] = {"01", "02", "03", "04"};
  double values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5};
  OexpChartData data{3, 4, series, cats, values};
  double other[1] = {99};
  const char* one[1] = {"X"};
  OexpChartData none{1, 1, one, one, other};
  OexpChartTemplateEntry entries[2] = {{"no such chart", &none}, {name, &data}};
  OexpChartTemplateRecord r{2, entries};
  int rc = fill("EXCEL", templ, nullptr, &r, result);
  printf("fill %s -> %d\n", name, rc);
  int missing = fill("EXCEL", "no-such-template.xlsx", nullptr, &r, "never.xlsx");
  printf("fill a missing template -> %d\n", missing);
  return rc == 0 && missing == kOexpNoTemplate ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "fill") return FillTemplate(LoadLibraryA("docbrg.dll"), argv[2], argv[3], argv[4]);
  if (argc < 2) return 2;
  std::string folder = argv[1];
  HMODULE lib = LoadLibraryA("docbrg.dll");
  auto exportTable = lib ? reinterpret_cast<ExportTable>(reinterpret_cast<void*>(GetProcAddress(lib, "oexp_ExportTableA")))
                         : nullptr;
  if (!exportTable) return 3;

  OexpFont fonts[2];
  OexpInit(fonts[0]);
  fonts[0].FaceName = "Arial";
  fonts[0].Size = 10;
  fonts[0].CharSet = 204;
  OexpInit(fonts[1]);
  fonts[1].FaceName = "Times New Roman";
  fonts[1].Size = 12;
  fonts[1].Bold = fonts[1].Italic = 1;
  OexpBorderStyle borders[2];
  OexpInit(borders[0]);
  borders[0] = {1, 2, RGB(0, 0, 255)};
  OexpInit(borders[1]);
  borders[1] = {3, 1, 0};
  // Columns: name, amount, date, logical.
  const int columns = 4;
  double widths[columns] = {140, 70, 84, 40};
  const char* texts[4][columns] = {
      {"\xCD\xE0\xE8\xEC\xE5\xED\xEE\xE2\xE0\xED\xE8\xE5", "\xD1\xF3\xEC\xEC\xE0", "\xC4\xE0\xF2\xE0", "OK"},
      {"\xD1\xF2\xEE\xEB\n\xE4\xF3\xE1\xEE\xE2\xFB\xE9", "1 234,50", "05.03.2026", "\xC4\xC0"},
      {"A & <B>", "-0.25", "31.02.2026", "NO"},
      {"\xC8\xF2\xEE\xE3\xEE", "1234.25", "", ""},
  };
  const int32_t kinds[columns] = {kOexpText, kOexpNumber, kOexpDate, kOexpLogical};
  std::vector<OexpCell> cells(4 * columns);
  OexpRow rows[4];
  for (int r = 0; r < 4; ++r) {
    rows[r] = OexpRow{20, 0, columns, &cells[size_t(r) * columns], 0};
    for (int c = 0; c < columns; ++c) {
      OexpCell& cell = cells[size_t(r) * columns + c];
      OexpInit(cell);
      cell.Text = texts[r][c];
      cell.Font = r == 0 ? 1 : 0;
      cell.Background = r == 0 ? RGB(192, 192, 192) : RGB(255, 255, 255);
      cell.TextColour = r == 2 && c == 1 ? RGB(255, 0, 0) : 0;
      cell.HAlign = c == 1 ? 3 : 1;
      cell.Border[0] = cell.Border[1] = cell.Border[2] = cell.Border[3] = 1;
      if (r == 3) cell.Border[1] = 0;
      cell.Kind = r == 0 ? 0 : kinds[c];
    }
  }
  OexpMergedRegion merged{2, 3, 2, 1};  // the total row's empty date and logical cells
  OexpPageText header, footer;
  OexpInit(header);
  header.Text = "\xC2\xE5\xE4\xEE\xEC\xEE\xF1\xF2\xFC & Co";
  OexpInit(footer);
  footer.Text = "\xCB\xE8\xF1\xF2 1\n\xC1\xF3\xF5\xE3\xE0\xEB\xF2\xE5\xF0";
  OexpPageSetup page;
  OexpInit(page);
  page.Mask = 1;
  page.Landscape = 1;
  OexpTableRecord t{};
  t.Title = "\xCE\xE1\xEE\xF0\xEE\xF2\xED\xE0\xFF \xE2\xE5\xE4\xEE\xEC\xEE\xF1\xF2\xFC";
  t.ColumnCount = columns;
  t.Widths = widths;
  t.FixedColumns = 1;
  t.RowCount = 4;
  t.Rows = rows;
  t.HeadingRows = 1;
  t.MergedCount = 1;
  t.Merged = &merged;
  t.FontCount = 2;
  t.Fonts = fonts;
  t.BorderCount = 2;
  t.Borders = borders;
  t.Header = &header;
  t.Footer = &footer;
  t.PageSetup = &page;

  bool ok = true;
  for (const char* pair : {"EXCEL|sample.xlsx", "OPENOFFICE CALC|sample.ods", "XML|sample.xml"}) {
    std::string p = pair, app = p.substr(0, p.find('|')), file = folder + "\\" + p.substr(p.find('|') + 1);
    int rc = exportTable(app.c_str(), nullptr, &t, file.c_str());
    printf("%s -> %d\n", app.c_str(), rc);
    ok = ok && rc == 0;
  }
  int rc = exportTable("EXCEL", nullptr, &t, (folder + "\\missing\\x.xlsx").c_str());
  printf("missing folder -> %d\n", rc);
  ok = ok && rc == kOexpWriteFailed;
  // Over a read-only file: refused, the file keeps its bytes, no temporary left.
  std::string locked = folder + "\\locked.xlsx";
  FILE* f = fopen(locked.c_str(), "wb");
  if (f) fputs("old", f), fclose(f);
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  rc = exportTable("EXCEL", nullptr, &t, locked.c_str());
  printf("read-only file -> %d\n", rc);
  ok = ok && rc == kOexpWriteFailed;
  rc = exportTable("LOTUS", nullptr, &t, (folder + "\\x.wk1").c_str());
  printf("unknown application -> %d\n", rc);
  ok = ok && rc == kOexpUnknownApp;
  ok = WriteCharts(lib, folder) && ok;
  FreeLibrary(lib);
  return ok ? 0 : 1;
}
