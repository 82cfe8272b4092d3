/*
 * Copies a grid into the record the office-export library reads and hands it over in one call.
 * BuildRecord fills a TGridTable: heading, rows, cells, font, borders and page titles.
 * ExportGridToSpreadsheet wraps it with number grouping switched off, passes the record on and
 * frees it before an error box can appear. The menu commands and the installed file exporter both
 * end in that function, differing in whether errors are shown. Whether each spreadsheet program
 * was found is kept in two variables for the rest of the run.
 */
#include "tables/GridSpreadsheet.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/AppFonts.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/OfficeExport.h"
#include "tables/GridExport.h"
#include "tables/TTableGrid.h"
#include "tables/TablePrinter.h"
#include "tables/PrintJob.h"

namespace {

constexpr unsigned kCmdExportExcel = 50018, kCmdExportCalc = 50020, kCmdExportXml = 50021;

// Node texts carry their length in the first byte: 3, 'a', 'b', 'c' gives "abc". A null node or
// text gives an empty view. The view points into the node, so it may be used only while the node
// lives.
std::string_view NodeText(const TTaggedStrNode* n) {
  return n && n->Text ? std::string_view(reinterpret_cast<const char*>(n->Text + 1), n->Text[0]) : std::string_view();
}

// Number texts reach the spreadsheet without thousands separators.
class TUngrouped {
 public:
  // Changes a setting shared by the whole program, so the guard must be alive while the cell texts
  // are made; the destructor puts back the whole saved word.
  TUngrouped() : saved_(NumberFormatSettings.switches) { NumberFormatSettings.switches &= ~kNfSepInSums; }
  ~TUngrouped() { NumberFormatSettings.switches = saved_; }

 private:
  uint16_t saved_;
};

// The first matching flag wins: a cell marked both grey and warning comes out grey. Without any of
// the four flags the text is black.
uint32_t TextColour(uint32_t format) {
  if (format & kCellGrey) return GetSysColor(COLOR_GRAYTEXT);
  if (format & kCellWarning) return RGB(255, 0, 0);
  if (format & kCellGreen) return RGB(0, 128, 0);
  if (format & kCellEmphasised) return RGB(0, 0, 128);
  return 0;
}

int32_t KindOfColumn(int32_t kind) { return kind == 1 ? kOexpNumber : kind == 2 ? kOexpDate : kOexpText; }

// Everything the record points to, freed together after the call.
struct TGridTable {
  TOexpTexts texts;
  std::vector<double> widths;
  std::vector<OexpRow> rows;
  std::vector<OexpCell> cells;
  OexpFont font{};
  OexpBorderStyle borders[2]{};
  OexpPageText header{}, footer{};
  OexpCellStyle options{};
  // Holds raw pointers into the members above, so they must neither move nor be resized between
  // BuildRecord and the end of the library call.
  OexpTableRecord record{};
};

// The page titles of the print settings: the top lines and the report title
// when the settings show them, the bottom lines; "" when none.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string s;
  // The return character goes between lines, not after the last: "A", "B" gives "A\rB". The test
  // looks at the joined text, so empty lines at the start add nothing.
  for (const std::string& l : lines) s += (s.empty() ? "" : "\r") + ExpandTitleMacros(l);
  return s;
}

void AddPageTitles(TTableGrid* grid, TGridTable& t, double rowHeight) {
  if (!grid->IsCommandEnabled(65310)) return;
  // The upper half of Flags holds the display switches; 0x4 here is bit 0x40000 of Flags. The
  // bottom lines are read without asking a switch.
  const uint32_t show = DefaultPrintSettings.Flags >> 16;
  std::vector<std::string> top;
  if (show & 0x4) top = ReadTitleLines("TopLine");
  if (show & 0x2) {
    PStr title;
    grid->GetReportTitle(title);
    if (title.Len()) top.emplace_back(title.View());
  }
  std::vector<std::string> bottom = ReadTitleLines("BottomLine");
  // Without lines the record's field is left alone. The page text lives in t, so the pointer
  // stored in the record stays good after this function returns.
  auto block = [&](const std::vector<std::string>& lines, OexpPageText& p, OexpPageText*& field) {
    if (lines.empty()) return;
    OexpInit(p);
    p.Text = t.texts.Add(JoinLines(lines));
    p.Font = 0;
    p.Background = RGB(255, 255, 255);
    // One row height for each line: three lines at 16 give 48.
    p.Height = double(lines.size()) * rowHeight;
    field = &p;
  };
  block(top, t.header, t.record.Header);
  block(bottom, t.footer, t.record.Footer);
}

// Builds the record of the grid as it is; false when memory ran out.
bool BuildRecord(TTableGrid* grid, TGridTable& t) {
  const int32_t columns = grid->ColumnCount(), rows = grid->RowCount();
  // Pixels become units of 1/96 inch: a 20 pixel row on a 120 dpi screen is 20 * 96 / 120 = 16. An
  // unknown resolution counts as 96, which leaves pixels as they are.
  const int dpi = ScreenDpiY() > 0 ? ScreenDpiY() : 96;
  const SIZE ch = grid->CharSize();
  const double rowHeight = double(ch.cy) * 96.0 / dpi;
  // The vectors get their final size here, because the record and each row take pointers into them
  // below. The extra row is the heading: 4 columns and 10 rows need 4 * 11 = 44 cells.
  try {
    t.widths.resize(size_t(columns));
    t.rows.resize(size_t(rows) + 1);
    t.cells.resize(size_t(columns) * (size_t(rows) + 1));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const uint16_t opt = grid->GetOptions();
  const bool v = opt & kGridVLines, h = opt & kGridHLines;
  OexpCellStyle& o = t.options;
  OexpInit(o);
  o.Mask = 1 | 2 | 4 | 8 | 16;
  o.Font = 0;
  o.TextColour = 0;
  o.Background = RGB(255, 255, 255);
  o.HAlign = o.VAlign = 1;
  o.W24 = v != h ? 1 : -1;
  o.VerticalBorder = v ? 1 : -1;
  o.HorizontalBorder = h ? 1 : -1;
  // Border 1 is the ordinary grid line. Border 0 marks Border[1] of the total row and Border[3] of
  // cells flagged kCellExportBorder; it is 2 wide when the grid has vertical lines. The index -1
  // is used where the grid shows no line.
  for (OexpBorderStyle& b : t.borders) OexpInit(b), b.LineStyle = 1, b.Width = 1, b.Colour = 0;
  t.borders[0].Width = v ? 2 : 1;

  LOGFONTA lf{};
  GetObjectA(grid->GetGridFont(true), sizeof lf, &lf);
  OexpFontFromLogFont(lf, t.texts, t.font);

  OexpTableRecord& r = t.record;
  PStr title;
  grid->GetTitle(title);
  r.Title = t.texts.Add(title.View());
  r.ColumnCount = columns;
  r.Widths = t.widths.data();
  r.FixedColumns = grid->GetFixedColumnCount();
  r.RowCount = rows + 1;
  r.Rows = t.rows.data();
  r.HeadingRows = 1;
  r.FontCount = 1;
  r.Fonts = &t.font;
  r.BorderCount = 2;
  r.Borders = t.borders;
  r.DefaultStyle = &o;
  for (int32_t c = 0; c < columns; ++c) t.widths[size_t(c)] = double(grid->ColumnPixelWidth(c)) * 96.0 / dpi;

  const uint32_t face = GetSysColor(COLOR_BTNFACE);
  std::vector<int32_t> kinds(static_cast<size_t>(columns));
  // The kind depends on the column alone, so it is asked once here and not again for each cell.
  for (int32_t c = 0; c < columns; ++c) kinds[size_t(c)] = KindOfColumn(grid->GetColumnKind(c));
  for (int32_t row = 0; row <= rows; ++row) {
    // Record row 0 is the heading and record row n is grid row n - 1. With 10 rows the last pass
    // asks for grid row 9, and only that one can be the total; rows > 0 keeps the heading of an
    // empty grid from being taken for it.
    const int32_t asked = row == 0 ? kHeaderRow : row - 1;
    const bool total = (opt & kGridTotalRow) && rows > 0 && row == rows;
    OexpRow& line = t.rows[size_t(row)];
    line.Height = rowHeight;
    line.CellCount = columns;
    // All cells lie in one array, row after row: with 4 columns, row 2 starts at cell 8.
    line.Cells = &t.cells[size_t(row) * size_t(columns)];
    TTaggedStrNode* chain = grid->GetRowCells(asked);
    TTaggedStrNode* next = chain;
    for (int32_t c = 0; c < columns; ++c) {
      // A cell's own text goes before the node from the row's chain. The chain steps on for each
      // column even when its node is not used, or later columns would get their neighbour's text.
      // A chain that ends early leaves the remaining cells blank unless they have their own text.
      TTaggedStrNode* own = grid->GetCellText(c, asked);
      const TTaggedStrNode* node = own ? own : next;
      if (next) next = static_cast<TTaggedStrNode*>(next->Next);
      const uint32_t format = node ? uint32_t(node->Tag) : 0;
      OexpCell& cell = line.Cells[c];
      OexpInit(cell);
      cell.Text = t.texts.Add(NodeText(node));
      cell.Font = 0;
      cell.TextColour = TextColour(format);
      cell.Background = row == 0 || c < r.FixedColumns ? face : RGB(255, 255, 255);
      // Centring goes before right alignment when both flags are set; left is the rest.
      cell.HAlign = format & kCellCentre ? 2 : format & kCellRight ? 3 : 1;
      cell.VAlign = 1;
      cell.Border[0] = cell.Border[2] = o.VerticalBorder;
      cell.Border[1] = total ? 0 : o.HorizontalBorder;
      cell.Border[3] = format & kCellExportBorder ? 0 : o.HorizontalBorder;
      cell.Kind = row == 0 ? 0 : kinds[size_t(c)];
      // The node may belong to this list or to the row's chain, so each is freed only after its
      // last reading.
      ListFreeAll(own);
    }
    ListFreeAll(chain);
  }
  AddPageTitles(grid, t, rowHeight);
  return true;
}

int gExcelFound = -1, gCalcFound = -1;  // unknown until asked

}  // namespace

int ExportGridToSpreadsheet(TTableGrid* grid, const char* app, const char* fileName, bool quiet) {
  if (!grid) return -1;
  TUngrouped ungrouped;
  int result;
  {
    // The table lives only in this block, so its memory is back before the error box opens. A
    // failed allocation here gives the same -100 as one in BuildRecord.
    std::unique_ptr<TGridTable> t(new (std::nothrow) TGridTable);
    if (!t || !BuildRecord(grid, *t)) {
      result = -100;
    } else {
      result = OexpExportTable(app, grid->Window, &t->record, fileName && *fileName ? fileName : nullptr);
    }
  }
  if (!quiet && result != 0 && result != kOexpCancelled) ShowErrorBox(grid, OexpErrorText(result));
  return result;
}

bool ExportToSpreadsheet(TTableGrid* grid, const char* app, const char* fileName) {
  return ExportGridToSpreadsheet(grid, app, fileName, false) == 0;
}

bool ExportToSpreadsheetQuiet(TTableGrid* grid, const char* app, const char* fileName) {
  return ExportGridToSpreadsheet(grid, app, fileName, true) == 0;
}

bool IsExportTargetAvailable(const char* app) {
  std::string a = app ? app : "";
  if (a == "XML") return true;
  int* known = a == "EXCEL" ? &gExcelFound : a == "OPENOFFICE CALC" ? &gCalcFound : nullptr;
  if (!known) return false;
  // A negative result is asked anew, and both answers are then kept: a program not found once
  // counts as missing until the end of the run.
  if (*known < 0) *known = OexpDetectApp(a.c_str()) == 0 ? 1 : 0;
  return *known == 1;
}

bool IsGridExportCommand(unsigned command) {
  switch (command) {
    case kCmdExportExcel: return IsExportTargetAvailable("EXCEL");
    case kCmdExportCalc: return IsExportTargetAvailable("OPENOFFICE CALC");
    case kCmdExportXml: return true;
  }
  return false;
}

// True says that the command was one of ours, not that the export succeeded; a failure has already
// been shown by then.
bool RunGridExportCommand(TTableGrid* grid, unsigned command) {
  const char* app = command == kCmdExportExcel  ? "EXCEL"
                    : command == kCmdExportCalc ? "OPENOFFICE CALC"
                    : command == kCmdExportXml  ? "XML"
                                                : nullptr;
  if (!app) return false;
  ExportToSpreadsheet(grid, app, nullptr);
  return true;
}

void InstallGridSpreadsheetExport() {
  SetGridFileExport([](TTableGrid* grid, const unsigned char* format, const unsigned char* fileName) {
    // Both names arrive with their length in the first byte and become ordinary strings; null
    // becomes an empty one. The export is quiet, so the caller learns of a failure from the result
    // alone.
    std::string app = format ? std::string(reinterpret_cast<const char*>(format + 1), format[0]) : "";
    std::string file = fileName ? std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]) : "";
    return ExportGridToSpreadsheet(grid, app.c_str(), file.c_str(), true);
  });
}
