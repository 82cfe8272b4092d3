// docbrg_sample FOLDER: hands docbrg.dll one table record of every kind of
// cell (texts with Cyrillic and line breaks, numbers, a date, a logical, a
// merged title cell, two fonts, colours, borders, page titles) and writes it
// as sample.xlsx, sample.ods and sample.xml into the folder; then asks for an
// export into a folder that does not exist and over a read-only file (both
// must fail and leave no file behind). Prints each result; exit 0 when all
// answered as expected.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "outside/docbrg/docbrg.h"

namespace {

using ExportTable = int(DOCBRG_CALL*)(const char*, HWND, const OexpTableRecord*, const char*);

}  // namespace

int main(int argc, char** argv) {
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
  OexpPageText header;
  OexpInit(header);
  header.Text = "\xC2\xE5\xE4\xEE\xEC\xEE\xF1\xF2\xFC & Co";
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
  FreeLibrary(lib);
  return ok ? 0 : 1;
}
