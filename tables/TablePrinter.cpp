/*
 * Prints a table grid by having the grid paint itself page by page, with titles, page number and
 * footer around the cells. A command builds a printer around the grid and hands it to the print
 * job or the preview, which ask it for pages. Page breaks are found by trial: PageCount lays out
 * each page on a memory DC through the same PrintGridPage that prints it, then reads from the grid
 * which row and column came last. The grid's LeftColumn and TopRow are shared with the screen, so
 * they are moved for each page and put back afterwards. Title and footer texts come from a
 * settings file, with "#name#" macros filled in.
 */
#include "tables/TablePrinter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "core/AppFonts.h"
#include "core/Dates.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "accounting/Rekv.h"
#include "database/ProgramSettings.h"
#include "winframe/TUiDib.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"
#include "tables/TableGridLines.h"
#include "tables/TTableGrid.h"
#include "winframe/TWaitProgress.h"

namespace {

// The upper half of Flags says what surrounds the cells: 0x1 page number, 0x2 report title, 0x4
// top lines and logo, 0x8 footer, 0x10 titles and footer on every page, 0x20 date, 0x40 weekday,
// 0x80 time. Without a setup all are off.
uint32_t ShowWord(const TPageSetup* setup) { return setup ? setup->Flags >> 16 : 0; }

SIZE FontCharSize(TTableGrid* grid, HDC dc, HFONT font, SIZE fallback) {
  return font ? grid->MeasureChar(dc, font) : fallback;
}

void TextLeft(HDC dc, int x, int y, const std::string& text) {
  if (!text.empty()) TextOutA(dc, x, y, text.data(), int(text.size()));
}

// Right-aligned: every character is put where the measure places it, so the
// text ends at the right edge even where the printer's glyphs are wider than
// the measured ones.
void TextRight(HDC dc, int right, int y, const std::string& text) {
  if (text.empty()) return;
  const int n = int(text.size());
  std::vector<int> ends(size_t(n), 0);
  SIZE s{};
  int fit = 0;
  // With no width limit, `ends` receives the running width after each character. The loop below
  // turns it into single advances: ends 7, 15, 20 give 7, 8, 5.
  if (!GetTextExtentExPointA(dc, text.data(), n, INT_MAX, &fit, ends.data(), &s)) return;
  std::vector<int> advances(size_t(n), 0);
  for (int i = 0; i < n; ++i) advances[size_t(i)] = ends[size_t(i)] - (i ? ends[size_t(i - 1)] : 0);
  // The last glyph is kept off the edge by what it may be wider when printed.
  const int slack = std::max(1, (advances.back() + 9) / 10);
  // The slack is a tenth of the last advance, rounded up: with right = 500, a text 100 wide and a
  // last advance of 12, the slack is 2 and the text starts at 398.
  ExtTextOutA(dc, right - s.cx - slack, y, 0, nullptr, text.data(), UINT(n), advances.data());
}

// A font of the program's table made for the page and deleted after it.
class TPageFont {
 public:
  explicit TPageFont(int slot) : font_(CreateFontIndirectA(&AppFonts[slot])) {}
  ~TPageFont() {
    // GDI won't delete a font that is still selected into a DC, so users of this class select the
    // old font back before the object goes out of scope.
    if (font_) DeleteObject(font_);
  }
  operator HFONT() const { return font_; }

 private:
  HFONT font_;
};

}  // namespace

// On false `text` is left untouched, so the caller chooses the substitute. The stored period end
// goes through PeriodLastDay before it is shown as a date, while PeriodText takes it as stored.
bool ExpandHeaderMacro(const std::string& name, std::string& text) {
  const DayNum first = SettingsWord(ReportingBlock, kReportPeriodStartByte),
               afterLast = SettingsWord(ReportingBlock, kReportPeriodEndByte);
  PStr value;
  if (name == "ДатаНач"_ru) {
    DayNumToText(first, value);
  } else if (name == "ДатаКон"_ru) {
    DayNumToText(PeriodLastDay(afterLast), value);
  } else if (name == "Период"_ru) {
    PeriodText(first, afterLast, value);
  } else {
    PStr key{std::string_view(name)};
    if (!GetRekvText(key.b, value)) return false;
  }
  text = std::string(value.View());
  return true;
}

bool ExpandNextMacro(std::string& line, size_t& position) {
  const size_t open = line.find('#', position);
  const size_t close = open == std::string::npos ? open : line.find('#', open + 1);
  if (close == std::string::npos) {
    position = line.size();
    return false;
  }
  std::string text;
  if (!ExpandHeaderMacro(line.substr(open + 1, close - open - 1), text)) text = std::string(10, ' ');
  line.replace(open, close - open + 1, text);
  // Going on behind the inserted text keeps a "#" inside a value from being read as another macro.
  // In "a #X# b" with the value "12", open is 2, three characters are replaced and the next search
  // starts at 4.
  position = open + text.size();
  return true;
}

std::string ExpandTitleMacros(std::string line) {
  size_t position = 0;
  while (ExpandNextMacro(line, position)) {
  }
  return line;
}

std::string TitlesIniPath() { return DbIniPath(kIniPrintTitles); }

// Keys are numbered from 0 without gaps: if TopLine1 is missing or empty, TopLine2 is not read.
// The test comes before the macros are expanded, so a line whose macro yields nothing still counts
// as a line.
std::vector<std::string> ReadTitleLines(const char* prefix) {
  std::vector<std::string> lines;
  const std::string file = TitlesIniPath();
  for (int n = 0;; ++n) {
    std::string line = IniReadString(file, "Titles", prefix + std::to_string(n), "");
    if (line.empty()) break;
    lines.push_back(ExpandTitleMacros(std::move(line)));
  }
  return lines;
}

//--- TTablePrinter

static PStr OwnerCaption(TTableGrid* grid) {
  char buffer[128] = {};
  TUiObject* owner = grid->GetOwnerWindow();
  if (owner && owner->Window) GetWindowTextA(owner->Window, buffer, sizeof buffer);
  return PStr(std::string_view(buffer));
}

// The scroll position is remembered here, before any page moves it. The grid must outlive the
// printer, since the destructor writes the position back through it.
TTablePrinter::TTablePrinter(TTableGrid* grid)
    : TPageLayout(grid->GetOwnerWindow(), OwnerCaption(grid), &DefaultPrintSettings),
      Grid(grid),
      SavedLeft(grid->LeftColumn),
      SavedTop(grid->TopRow) {
  Switches[kLayoutSelection] = grid->HasBlock() ? 1 : 0;
}

// PrintPage leaves the grid scrolled to the printed page, so the user's position is restored only
// here and the window repainted.
TTablePrinter::~TTablePrinter() {
  Grid->LeftColumn = SavedLeft;
  Grid->TopRow = SavedTop;
  if (Grid->Window) InvalidateRect(Grid->Window, nullptr, TRUE);
}

// Answers without paginating. As an int16_t, 0xFFFF is -1, so `last` is no real page number and
// must not be used as a count.
bool TTablePrinter::GetPageRange(int16_t& first, int16_t& last) {
  first = 1;
  last = int16_t(0xFFFF);
  return true;
}

TPageLayout* TTablePrinter::ResetPages() {
  // An empty list means "not paginated yet": the next HasPage, PageCount or PrintPage lays the
  // pages out again.
  Pages.clear();
  return this;
}

bool TTablePrinter::HasPage(int16_t page) {
  if (Pages.empty()) PageCount();
  return page >= 1 && page <= int(Pages.size());
}

// Makes the page list once and then answers from it, with the count capped at 32767. Rows run down
// a band of columns first; then the next band starts again at the top row.
int16_t TTablePrinter::PageCount() {
  if (!Pages.empty()) return int16_t(std::min<size_t>(Pages.size(), 0x7FFF));
  // The wait window pumps messages, so this can be called again while a run is going on. Such a
  // call gets the pages made so far, or 0, and never starts a second run on the same list.
  if (!DC || paginating_) return 0;
  const uint32_t show = ShowWord(Setup);
  PStr text;
  // Taken once per pagination, so all pages carry the same date and time. A part that is switched
  // off stays empty and drops out of the footer.
  DateText = DayText = TimeText = "";
  int year, month, day, weekday;
  TodayParts(year, month, day, weekday);
  if (show & 0x20) {
    DateToLongText(TodayDayNum(), false, text);
    DateText = std::string(text.View());
  }
  if (show & 0x40) {
    DayOfWeekName(weekday - 1, text);
    DayText = std::string(text.View());
  }
  if (show & 0x80) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char t[8];
    std::snprintf(t, sizeof t, "%02d:%02d", now.wHour, now.wMinute);
    TimeText = t;
  }
  ++paginating_;
  stop_ = false;
  HDC screen = GetDC(nullptr);
  // A new memory DC holds a bitmap of one pixel, so trial pages leave no picture; only the
  // positions the grid records while painting matter.
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  SIZE page{GetDeviceCaps(DC, HORZRES), GetDeviceCaps(DC, VERTRES)};
  BeginMapping(memory, page);
  // Measured on the output DC, as in PrintPage, not on the memory DC. Different character sizes
  // would make the printed pages break elsewhere than the trial ones.
  SIZE charSize = Grid->MeasureChar(DC, Grid->GetGridFont(true));
  Grid->UpdateRowCount();
  RECT range{0, 0, Grid->ColumnCount(), Grid->RowCount()};
  RECT block;
  // The block's right and bottom are inclusive, the range's are exclusive: a block of columns 2 to
  // 4 becomes 2 to 5.
  if (Switches[kLayoutSelection] && Grid->GetBlockRect(block)) range = RECT{block.left, block.top, block.right + 1, block.bottom + 1};
  const int32_t total = std::max<int32_t>(1, (range.right - range.left) * (range.bottom - range.top));
  TWaitProgress* wait = TWaitProgress::Construct(total, "Разбивка на страницы"_ru, 0);
  fixedColumns_ = -1;
  int32_t fixed = Grid->GetFixedColumnCount();
  TPrintPage next;
  next.StartRow = range.top;
  // Fixed columns take the first places on a page, so the start is set back by their number: with
  // range.left 5 and 2 fixed columns it is 3, and the first column beside them is 5. The minimum
  // keeps it from going below 0.
  next.StartColumn = range.left - std::min<int32_t>(range.left, fixed);
  bool reserved = false;
  for (;;) {
    next.FirstRow = next.StartRow == range.top;
    next.FirstColumn = range.left >= next.StartColumn;
    next.FooterReserved = reserved;
    next.BandComplete = false;
    Grid->LeftColumn = next.StartColumn;
    Grid->TopRow = next.StartRow;
    // Laid out as it will be printed, with its number.
    PrintGridPage(memory, charSize, &next, int(Pages.size()) + 1, Switches[kLayoutSelection] ? kPaintBlockOnly : 0);
    const int32_t lastRow = Grid->LastFullRow, lastColumn = Grid->LastPaintedColumn;
    if (fixed > 0 && lastColumn < fixed && lastColumn + 1 < range.right) {
      // The fixed columns leave no room for another beside them: they are
      // printed once, as ordinary columns, and the pages are made anew.
      fixed = fixedColumns_ = 0;
      // With `fixed` now 0 the test above can't succeed again, so this restart happens at most
      // once.
      Pages.clear();
      next.StartRow = range.top;
      next.StartColumn = range.left;
      reserved = false;
      continue;
    }
    // More rows remain and at least one fitted completely, so the band goes on with the next row.
    // Without the second condition a row taller than the page would be tried forever.
    if (lastRow + 1 < range.bottom && lastRow >= next.StartRow) {
      Pages.push_back(next);
      next.StartRow = lastRow + 1;
      reserved = false;
    } else if (!reserved && range.bottom > range.top) {
      // Only a trial without the footer shows that the band ends here, so the page is laid out
      // again with the footer's space kept free. If 40 rows fitted but only 38 do now, the page is
      // stored with 38 and the last two open a new page.
      reserved = true;  // once more with room for the footer
      continue;
    } else {
      next.BandComplete = true;
      bool repeated = std::any_of(Pages.begin(), Pages.end(), [&](const TPrintPage& p) {
        return p.StartColumn == next.StartColumn && p.StartRow == next.StartRow;
      });
      if (repeated) break;  // a column wider than the page: no progress possible
      Pages.push_back(next);
      // Stops at the last column, or when no column fitted beside the fixed ones and the next band
      // would not move on.
      if (lastColumn + 1 >= range.right || lastColumn < next.StartColumn + fixed) break;
      // With 2 fixed columns and column 7 painted last, the next start is 6, so column 8 comes
      // first beside the fixed ones.
      next.StartColumn = lastColumn + 1 - fixed;
      next.StartRow = range.top;
      reserved = false;
    }
    const int32_t done = (lastRow - range.top) * (lastColumn - next.StartColumn + 1) +
                         (next.StartColumn - range.left) * (range.bottom - range.top);
    // The estimate can fall below zero, because StartColumn may lie left of the range. A cancelled
    // wait or StopPagination ends the loop and keeps the pages stored so far.
    if ((wait && !wait->Step(std::max(0, done))) || stop_) break;
  }
  EndMapping(memory);
  DeleteDC(memory);
  delete wait;
  Grid->LeftColumn = SavedLeft;
  Grid->TopRow = SavedTop;
  --paginating_;
  return int16_t(std::min<size_t>(Pages.size(), 0x7FFF));
}

// Uses the stored start, character size and flags of the trial run, so the same cells come out.
// For a page number outside the list `p` stays null and the grid is painted from where it stands.
void TTablePrinter::PrintPage(HDC out, int16_t page, uint32_t, const RECT&) {
  if (Pages.empty()) PageCount();
  const TPrintPage* p = nullptr;
  if (page >= 1 && page <= int(Pages.size())) {
    p = &Pages[page - 1];
    Grid->LeftColumn = p->StartColumn;
    Grid->TopRow = p->StartRow;
  }
  SIZE charSize = Grid->MeasureChar(DC, Grid->GetGridFont(true));
  PrintGridPage(out, charSize, p, page, Switches[kLayoutSelection] ? kPaintBlockOnly : 0);
}

namespace {

// The logo's file: "Logo" of the titles' settings with its macros put in; a
// relative name that is not found is taken from the data catalogue's folder.
std::unique_ptr<TUiDib> LoadLogo(const std::string& file) {
  std::string name = ExpandTitleMacros(IniReadString(file, "Titles", "Logo", "Логотип"_ru));
  if (name.empty()) return nullptr;
  if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES && !IsAbsolutePath(name)) {
    std::string folder = GetDataCatalogDir();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    name = folder + name;
  }
  return std::unique_ptr<TUiDib>(TUiDib::Construct(name));
}

}  // namespace

// Measures and draws in one pass, and with `draw` false returns the same bottom, so pages beside
// each other keep their rows level. Returns 0 when nothing takes space. `hits` is only ever set,
// never cleared, so the caller starts it at false.
int TTablePrinter::PageTitles(HDC dc, SIZE charSize, bool draw, int top, const RECT& clear, bool& hits) {
  const uint32_t show = ShowWord(Setup);
  auto takes = [&](int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h}, both;
    if (w > 0 && h > 0 && IntersectRect(&both, &r, &clear)) hits = true;
  };
  auto textWidth = [&](const std::string& text) {
    SIZE size{};
    if (!text.empty()) GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
    return int(size.cx);
  };
  int height = 0;
  if (show & 0x4) {
    TPageFont font(kFontTableColon);
    const SIZE line = FontCharSize(Grid, dc, font, charSize);
    const std::string file = TitlesIniPath();
    const std::vector<std::string> lines = ReadTitleLines("TopLine");
    const int linesHeight = int(lines.size()) * line.cy;
    std::unique_ptr<TUiDib> logo = LoadLogo(file);
    const int logoLines = IniReadInt(file, "Titles", "LogoHeight", -1);
    int x = 0, y = 0, block = 0;
    if (logo && IniReadInt(file, "Titles", "TopAlign", 0) == 1) {
      // Above the lines: as wide as the page allows, no higher than its limit.
      const int heightLimit = std::min(logoLines >= 1 ? logoLines * line.cy : line.cy, PrintArea.y / 2);
      // Seven character widths on the right are left for the page number when it is shown.
      const int widthLimit = PrintArea.x - ((show & 0x1) ? 7 * line.cx : 0);
      // Fitted to the width first, then to the height if that is too high: a 400 x 100 logo with
      // limits 1000 and 60 would be 250 high, so it becomes 240 x 60.
      int w = widthLimit, h = logo->Width() > 0 ? MulDiv(widthLimit, logo->Height(), logo->Width()) : 0;
      if (h > heightLimit) {
        h = heightLimit;
        w = logo->Height() > 0 ? MulDiv(heightLimit, logo->Width(), logo->Height()) : 0;
      }
      if (draw && w > 0 && h > 0) logo->DrawWithPalette(dc, 0, top, w, h);
      takes(0, top, w, h);
      y = h + line.cy / 2 + 1;
    } else if (logo) {
      // Beside the lines, as high as they are or as asked.
      const int logoHeight = logoLines >= 1 ? logoLines * line.cy : linesHeight;
      if (logoHeight > 0) {
        block = std::max(linesHeight, logoHeight);
        int w = 0, h = 0;
        // Keeps the logo no wider than twice the block. With a block of 60, a 300 x 100 logo
        // becomes 120 x 40 and a square one 60 x 60.
        if (logo->Width() > 2 * logo->Height()) {
          w = 2 * block;
          h = logo->Width() > 0 ? MulDiv(w, logo->Height(), logo->Width()) : 0;
        } else {
          h = block;
          w = logo->Height() > 0 ? MulDiv(h, logo->Width(), logo->Height()) : 0;
        }
        if (draw && w > 0 && h > 0) logo->DrawWithPalette(dc, 0, top, w, h);
        takes(0, top, w, h);
        x = w > 0 ? w + line.cx : 60;
      }
    }
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::string& text : lines) {
      if (draw) TextLeft(dc, x, top + y, text);
      takes(x, top + y, textWidth(text), line.cy);
      y += line.cy;
    }
    SelectObject(dc, old);
    // A logo higher than the lines beside it decides the height, so the title below doesn't run
    // into it.
    height = std::max(lines.empty() ? 0 : y, block);
    if (height > 0) height += line.cy / 2;
  }
  if (show & 0x2) {
    TPageFont font(kFontTableTitle);
    SIZE title = FontCharSize(Grid, dc, font, charSize);
    if (height > 0 && draw) {
      MoveToEx(dc, 0, top + height, nullptr);
      LineTo(dc, PrintArea.x, top + height);
    }
    height += title.cy / 2;
    PStr text;
    Grid->GetReportTitle(text);
    HGDIOBJ old = SelectObject(dc, font);
    // A title wider than the page goes on in further lines.
    int lines = 0;
    ForEachCellLine(dc, text.b, PrintArea.x, [&](const char* start, int length, int32_t width) {
      if (draw && length > 0) TextOutA(dc, 0, top + height, start, length);
      takes(0, top + height, width, title.cy);
      height += title.cy;
      ++lines;
      return true;
    });
    // An empty title still takes one line.
    if (lines == 0) height += title.cy;
    SelectObject(dc, old);
  }
  return height > 0 ? top + height : 0;
}

// Draws upwards from `bottom` and returns the height taken. `drawLines` governs only the left-hand
// lines; date, weekday and time at the right are drawn in any case.
int TTablePrinter::PageFooter(HDC dc, SIZE charSize, bool drawLines, int bottom) {
  TPageFont font(kFontTableColon);
  SIZE line = FontCharSize(Grid, dc, font, charSize);
  HGDIOBJ old = SelectObject(dc, font);
  std::vector<std::string> lines = ReadTitleLines("BottomLine");
  const size_t n = lines.size();
  std::vector<std::string> right;
  auto join = [](std::initializer_list<const std::string*> parts) {
    std::string s;
    for (const std::string* p : parts)
      if (!p->empty()) s += (s.empty() ? "" : " ") + *p;
    return s;
  };
  // The date parts are spread over the lines there are: all joined on one line, date and weekday
  // above the time on two, one part per line from three on.
  if (n <= 1) {
    right = {join({&DateText, &DayText, &TimeText})};
  } else if (n == 2) {
    right = {join({&DateText, &DayText}), TimeText};
  } else {
    right = {DateText, DayText, TimeText};
  }
  // Empty parts are removed so that the others move up: with three lines and no weekday, the time
  // stands on the second.
  right.erase(std::remove(right.begin(), right.end(), std::string()), right.end());
  int height;
  if (n == 0) {
    if (!right.empty()) TextRight(dc, PrintArea.x, bottom - line.cy, right[0]);
    // Without footer lines one line's height is still kept, even when there is no date to show.
    height = line.cy;
  } else {
    height = int(n) * line.cy;
    int y = bottom - height;
    for (size_t i = 0; i < n; ++i, y += line.cy) {
      if (drawLines) TextLeft(dc, 0, y, lines[i]);
      if (i < right.size()) TextRight(dc, PrintArea.x, y, right[i]);
    }
  }
  SelectObject(dc, old);
  return height;
}

// Runs for trial and real pages alike, so whatever changes the space here also moves the page
// breaks. `page` may be null; then titles and footer appear only if they are wanted on every page.
void TTablePrinter::PrintGridPage(HDC dc, SIZE charSize, const TPrintPage* page, int pageNumber, uint32_t flags) {
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const uint32_t show = ShowWord(Setup);
  const bool each = (show & 0x10) != 0;
  int top = 0, bottom = 0;
  if (show & 0xF) {
    std::string number;
    RECT numberBox{0, 0, 0, 0};
    if ((show & 0x1) && pageNumber > 0) {
      number = std::string("стр."_ru) + std::to_string(pageNumber);
      HGDIOBJ old = SelectObject(dc, Grid->GetGridFont(true));
      SIZE size{};
      GetTextExtentPoint32A(dc, number.data(), int(number.size()), &size);
      SelectObject(dc, old);
      // One character wider than the number, so titles keep a gap from it.
      numberBox = RECT{PrintArea.x - size.cx - charSize.cx, 0, PrintArea.x, charSize.cy};
    }
    // Unless wanted on every page, titles stand at the top of each band but are drawn only in the
    // first; the other bands leave the same space blank.
    if (each || (page && page->FirstRow)) {
      const bool draw = each || (page && page->FirstColumn);
      // Titles that would run into the page number start below its line.
      bool hits = false;
      int from = 0;
      if (!number.empty()) {
        // A dry run from y = 0 finds out whether the titles would touch the number; only then are
        // they moved below it.
        PageTitles(dc, charSize, false, 0, numberBox, hits);
        if (hits) from = numberBox.bottom;
      }
      top = PageTitles(dc, charSize, draw, from, numberBox, hits);
    }
    if (!number.empty()) {
      HGDIOBJ old = SelectObject(dc, Grid->GetGridFont(true));
      TextRight(dc, PrintArea.x, 0, number);
      SelectObject(dc, old);
      top = std::max<int>(top, charSize.cy);
    }
    if ((show & 0x8) && (each || (page && page->FooterReserved))) {
      // `page` is not null here when `each` is false, since the condition above has tested it.
      const bool drawLines = each || (page->FirstColumn && page->BandComplete);
      bottom = PageFooter(dc, charSize, drawLines, PrintArea.y);
    }
  }
  POINT origin;
  GetWindowOrgEx(dc, &origin);
  // The grid paints from y = 0, so the origin is shifted to put that point just below the titles:
  // with `top` 50, row 0 of the drawing appears at 50.
  SetWindowOrgEx(dc, origin.x, origin.y - top, nullptr);
  // At least one character's height is left, however much titles and footer take. Otherwise 1000
  // less 120, 40 and the 20 in reserve gives 820.
  const int available = std::max<int>(charSize.cy, PrintArea.y - top - bottom - 20);
  Grid->PrintedFixedColumns = fixedColumns_;
  Grid->PaintGrid(dc, SIZE{PrintArea.x, available}, flags | kPaintPrinter, charSize);
  // Set only while this page is painted; left in place it would carry over into the grid's later
  // painting.
  Grid->PrintedFixedColumns = -1;
  SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
  SetBkMode(dc, oldMode);
}

//--- grid commands

constexpr uint16_t kCmdPrintDialog = 65310, kCmdPreview = 65312, kCmdPrintNow = 65313;

bool IsGridPrintCommand(unsigned command) {
  return command == kCmdPrintDialog || command == kCmdPrintNow || command == kCmdPreview;
}

// True means the command was one of these, not that anything was printed.
bool RunGridPrintCommand(TTableGrid* grid, uint16_t command) {
  if (!IsGridPrintCommand(command)) return false;
  TUiObject* owner = grid->GetOwnerWindow() ? grid->GetOwnerWindow() : grid;
  if (command == kCmdPreview) {
    if (!ShowPrintPreview(owner, new TTablePrinter(grid)))
      ShowMessageBox(owner, "Принтер не установлен"_ru, kMbError);
    return true;
  }
  // Declared before the job, so it is destroyed after it: the grid gets its scroll position back
  // only once the job is gone.
  TTablePrinter printer(grid);
  TPrintJob job;
  job.Print(owner, &printer, command == kCmdPrintDialog);
  return true;
}
