// Printing a table grid on the real print path: the default printer of the
// prefix is a CUPS queue that writes each job as a PDF file into TRW_PDF_DIR;
// the PDF is read back with the host's poppler tools.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cderr.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "GridFixture.h"
#include "HostCommand.h"
#include "accounting/ConfigFile.h"
#include "accounting/Rekv.h"
#include "core/Dates.h"
#include "core/IniFile.h"
#include "database/UsersFixture.h"
#include "database/ProgramSettings.h"
#include "core/EnvLib.h"
#include "winframe/TUiApp.h"
#include "core/Text1251.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"
#include "tables/PrintSetup.h"
#include "ModalScript.h"
#include "tables/TablePrinter.h"
#include "winframe/TUiToolbar.h"

namespace fs = std::filesystem;

namespace {

std::string PdfFolder() {
  const char* dir = std::getenv("TRW_PDF_DIR");
  return dir && *dir ? std::string("Z:") + dir : std::string("Z:/tmp/trw-pdf");
}

std::set<std::string> PdfFiles() {
  std::set<std::string> files;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(PdfFolder(), ec))
    if (e.path().extension() == ".pdf") files.insert(e.path().string());
  return files;
}

// Other programs print onto the same queue at the same time: every job of this
// run has a title of its own, and the queue names its file after the title.
std::string NewJobTitle() {
  static const std::string run = [] {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    char text[32];
    std::snprintf(text, sizeof text, "trwp%lxx%llx", GetCurrentProcessId(), (unsigned long long)now.QuadPart & 0xFFFFFF);
    return std::string(text);
  }();
  static int jobs = 0;
  return run + "j" + std::to_string(++jobs) + "x";
}

// The grid's next job gets a title of its own (the caption of its window),
// followed by the text given.
std::string NameJob(GridHost& host, const std::string& more = "") {
  const std::string title = NewJobTitle();
  SetWindowTextA(host.frame->Window, (title + more).c_str());
  return title;
}

// Waits until the queue has written a complete PDF of the job; its path,
// empty when none came. Files seen before are not taken again.
std::string AwaitPdf(const std::string& title, const std::set<std::string>& seen = {}) {
  for (int i = 0; i < 300; ++i) {
    for (const std::string& f : PdfFiles()) {
      if (seen.count(f) || fs::path(f).filename().string().find(title) == std::string::npos) continue;
      std::ifstream in(f, std::ios::binary);
      std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (body.find("%%EOF") != std::string::npos) return f;
    }
    Sleep(100);
  }
  return "";
}

using trwtest::RunHost;
using trwtest::UnixPath;

// The text of a PDF, pages separated by form feeds.
std::string PdfText(const std::string& pdf) {
  return RunHost("pdftotext -layout '" + UnixPath(pdf) + "' -", pdf + ".txt");
}

std::string PdfInfo(const std::string& pdf) { return RunHost("pdfinfo '" + UnixPath(pdf) + "'", pdf + ".info"); }

// The words of a PDF with their boxes in points, from the top left of each page.
struct TPdfWord {
  int page;
  double x0, y0, x1, y1;
  std::string text;
};
struct TPdfWords {
  double width = 0, height = 0;
  int pages = 0;
  std::vector<TPdfWord> words;
  int Count(const std::string& text) const {
    return int(std::count_if(words.begin(), words.end(), [&](const TPdfWord& w) { return w.text == text; }));
  }
};

TPdfWords PdfWords(const std::string& pdf) {
  const std::string xml = RunHost("pdftotext -bbox '" + UnixPath(pdf) + "' -", pdf + ".box");
  TPdfWords out;
  auto number = [&](size_t from, const char* key) {
    const size_t at = xml.find(key, from);
    return at == std::string::npos ? 0.0 : std::atof(xml.c_str() + at + std::strlen(key));
  };
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    if (xml.compare(at, 6, "<page ") == 0) {
      ++out.pages;
      out.width = number(at, "width=\"");
      out.height = number(at, "height=\"");
    } else if (xml.compare(at, 6, "<word ") == 0) {
      const size_t open = xml.find('>', at), close = xml.find("</word>", at);
      if (open == std::string::npos || close == std::string::npos) break;
      out.words.push_back(TPdfWord{out.pages, number(at, "xMin=\""), number(at, "yMin=\""), number(at, "xMax=\""),
                                   number(at, "yMax=\""), xml.substr(open + 1, close - open - 1)});
    }
  }
  return out;
}

// The left and right edges of the area inside the margins, in points of the PDF page.
std::pair<double, double> PrintableEdges(const TPageSetup& setup, double pageWidth) {
  HDC dc = PrinterChoice->CreateDCQuiet(const_cast<TPageSetup*>(&setup));
  const double paper = GetDeviceCaps(dc, PHYSICALWIDTH), offset = GetDeviceCaps(dc, PHYSICALOFFSETX),
               printable = GetDeviceCaps(dc, HORZRES), mm = GetDeviceCaps(dc, HORZSIZE);
  DeleteDC(dc);
  const double left = offset + setup.Left * printable / mm, right = offset + printable - setup.Right * printable / mm;
  return {left / paper * pageWidth, right / paper * pageWidth};
}

// Runs messages until the condition holds; false when it did not in 10 s.
bool PumpUntilTrue(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

// With TRW_SHOT_DIR set, a picture of the display (ImageMagick's import).
void Shot(const char* name) {
  const char* dir = std::getenv("TRW_SHOT_DIR");
  if (!dir || !*dir) return;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  RunHost(std::string("import -window root '") + dir + "/" + name + ".png' && echo done", std::string("Z:") + dir + "/" + name + ".done");
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const std::string kHeaderUtf8 = "\xD0\x9A\xD0\xBE\xD0\xBB\xD0\xBE\xD0\xBD\xD0\xBA\xD0\xB0 1";  // "Колонка 1"
const std::string kPageUtf8 = "\xD1\x81\xD1\x82\xD1\x80.";                                     // "стр."

class TablePrint : public ::testing::Test {
 protected:
  void SetUp() override {
    DefaultPageSetup(DefaultPrintSettings, false);
    DefaultPrintSettings.Left = DefaultPrintSettings.Top = DefaultPrintSettings.Right =
        DefaultPrintSettings.Bottom = 10;
    PrinterChoiceInit();
    ASSERT_TRUE(PrinterChoice->HasPrinter()) << "the prefix has no default printer";
  }
  void TearDown() override { PrinterChoiceDone(); }

  // Prints the grid with the command that needs no dialog; the PDF's text and the
  // page count the layout gives for the same settings.
  std::string PrintNow(GridHost& host, int& layoutPages, std::string* info = nullptr) {
    {
      TTablePrinter layout(host.grid);
      HDC dc = PrinterChoice->CreateDCQuiet(layout.Setup);
      layout.SetDC(dc);
      layoutPages = layout.PageCount();
      layout.SetDC(nullptr);
      DeleteDC(dc);
    }
    const std::string title = NameJob(host);
    EXPECT_TRUE(RunGridPrintCommand(host.grid, 65313));
    std::string pdf = AwaitPdf(title);
    EXPECT_FALSE(pdf.empty()) << "no PDF came out of the queue";
    if (pdf.empty()) return "";
    if (info) *info = PdfInfo(pdf);
    return PdfText(pdf);
  }
};

}  // namespace

TEST(PageSetupCheck, MarginsThatLeaveNoRoomAndPaperWithoutSizeAreRefused) {
  struct Case {
    int16_t left, top, right, bottom;
    uint32_t flags;
    int w, h;
    bool fits;
  } cases[] = {
      {10, 10, 10, 10, 0, 210, 297, true},
      {105, 10, 105, 10, 0, 210, 297, false},  // no width left
      {10, 150, 10, 150, 0, 210, 297, false},  // no height left
      {10, 100, 10, 100, kPageLandscape, 210, 297, true},
      {10, 10, 10, 10, kPageLandscape, 210, 0, false},
      {-5, 10, 10, 10, 0, 210, 297, false},
      {10, 10, 10, 10, 0, 0, 297, false},
  };
  for (const Case& c : cases) {
    TPageSetup s{};
    DefaultPageSetup(s, false);
    s.Left = c.left, s.Top = c.top, s.Right = c.right, s.Bottom = c.bottom, s.Flags |= c.flags;
    uint16_t reason = 99;
    EXPECT_EQ(PageSetupFits(s, c.w, c.h, reason), c.fits) << c.left << " " << c.top << " " << c.w << "x" << c.h;
  }
}

TEST_F(TablePrint, PrintsEveryRowInOrderWithHeadersAndPageNumbersOnEveryPage) {
  GridHost host(0, 150);
  int layoutPages = 0;
  std::string text = PrintNow(host, layoutPages);
  ASSERT_FALSE(text.empty());
  const int pages = Count(text, "\f");
  EXPECT_GE(pages, 3);
  EXPECT_EQ(pages, layoutPages);  // what the layout counts is what prints
  EXPECT_EQ(Count(text, kHeaderUtf8), pages);
  size_t at = 0;
  for (int row = 0; row < 150; ++row) {
    size_t found = text.find(" r" + std::to_string(row) + "c0 ", at);
    if (found == std::string::npos) found = text.find("r" + std::to_string(row) + "c0", at);
    ASSERT_NE(found, std::string::npos) << "row " << row << " missing or out of order";
    at = found + 1;
  }
  for (int p = 1; p <= pages; ++p) EXPECT_NE(text.find(kPageUtf8 + std::to_string(p)), std::string::npos) << p;
  // Every row once: the row that does not fit a page is not half printed on it too.
  for (int row = 0; row < 150; ++row) EXPECT_EQ(Count(text, "r" + std::to_string(row) + "c0 "), 1) << "row " << row;
  // The grid's own position comes back after printing.
  EXPECT_EQ(host.grid->TopRow, 0);
}

// Page numbers on and the titles on the first page only: every page keeps
// room for its number line, so each row is printed once and the pages are
// those the layout counted, at every top margin and scale.
TEST_F(TablePrint, EveryRowOnceWithPageNumbersAtEveryTopMarginAndScale) {
  GridHost host(0, 150);
  struct Case {
    int16_t top, scale;
  };
  std::vector<Case> cases;
  for (int16_t top = 5; top <= 20; ++top) cases.push_back({top, 100});
  for (int16_t scale : {60, 85, 130}) cases.push_back({10, scale});
  for (const Case& c : cases) {
    DefaultPrintSettings.Flags = kPageShowPages | kPageShowTitle | kPageShowTopTitle | kPageShowBottomTitle | kPageShowDate;
    DefaultPrintSettings.Top = c.top;
    DefaultPrintSettings.Scale = c.scale;
    int layoutPages = 0;
    const std::string text = PrintNow(host, layoutPages);
    EXPECT_EQ(Count(text, "\f"), layoutPages) << "top " << c.top << " scale " << c.scale;
    std::string lost;
    for (int row = 0; row < 150; ++row)
      if (Count(text, "r" + std::to_string(row) + "c0 ") != 1) lost += " " + std::to_string(row);
    EXPECT_EQ(lost, "") << "rows not printed once at top " << c.top << " scale " << c.scale;
  }
}

// A grid whose first column stays when the others scroll.
struct FixedColumnGrid : SampleGrid {
  using SampleGrid::SampleGrid;
  int32_t GetFixedColumnCount() override { return 1; }
};

// A table wider than the page at several scales and margins: every column is
// printed whole on exactly one page of its band, none is cut at the edge of
// the area, the fixed column repeats where there is room beside it, and the
// page number overlaps nothing of the title.
TEST_F(TablePrint, WideTableEveryColumnPrintedWholeAtEveryScale) {
  const int rows = 12, columns = 12;
  GridHost host(0, rows, 640, 400, [](TUiObject* parent, uint16_t options) -> SampleGrid* {
    auto grid = new FixedColumnGrid(parent, options);
    grid->formats.assign(12, 10 | kCellRight);
    grid->formats[0] = 24;
    return grid;
  });
  struct Case {
    int16_t scale, margin;
  } cases[] = {{100, 10}, {150, 10}, {150, 20}, {300, 10}, {300, 5}};
  for (const Case& c : cases) {
    DefaultPrintSettings.Flags = kPageShowPages | kPageShowTitle;
    DefaultPrintSettings.Scale = c.scale;
    DefaultPrintSettings.Left = DefaultPrintSettings.Right = c.margin;
    int layoutPages = 0;
    {
      TTablePrinter layout(host.grid);
      HDC dc = PrinterChoice->CreateDCQuiet(layout.Setup);
      layout.SetDC(dc);
      layoutPages = layout.PageCount();
      layout.SetDC(nullptr);
      DeleteDC(dc);
    }
    const std::string title = NameJob(host, " Оборотная ведомость по счетам за год"_ru);
    ASSERT_TRUE(RunGridPrintCommand(host.grid, 65313));
    const std::string pdf = AwaitPdf(title);
    ASSERT_FALSE(pdf.empty());
    const TPdfWords words = PdfWords(pdf);
    const std::string where = "scale " + std::to_string(c.scale) + " margin " + std::to_string(c.margin);
    EXPECT_EQ(words.pages, layoutPages) << where;
    const auto [left, right] = PrintableEdges(DefaultPrintSettings, words.width);
    for (const TPdfWord& w : words.words) {
      EXPECT_GE(w.x0, left - 0.5) << w.text << " " << where;
      EXPECT_LE(w.x1, right + 0.5) << w.text << " on page " << w.page << " " << where;
    }
    for (int row = 0; row < rows; ++row) {
      EXPECT_GE(words.Count("r" + std::to_string(row) + "c0"), 1) << where;
      for (int column = 1; column < columns; ++column)
        EXPECT_EQ(words.Count("r" + std::to_string(row) + "c" + std::to_string(column)), 1)
            << "row " << row << " column " << column << " " << where;
    }
    // Where there is room the fixed column stands on every page.
    if (c.scale == 100) {
      std::set<int> withFixed;
      for (const TPdfWord& w : words.words)
        if (w.text.size() > 2 && w.text[0] == 'r' && w.text.compare(w.text.size() - 2, 2, "c0") == 0) withFixed.insert(w.page);
      EXPECT_EQ(int(withFixed.size()), words.pages) << where;
    }
    // Nothing is written over anything else.
    for (size_t i = 0; i < words.words.size(); ++i)
      for (size_t j = i + 1; j < words.words.size(); ++j) {
        const TPdfWord &a = words.words[i], &b = words.words[j];
        const bool overlap = a.page == b.page && a.x0 < b.x1 - 0.5 && b.x0 < a.x1 - 0.5 && a.y0 < b.y1 - 0.5 && b.y0 < a.y1 - 0.5;
        EXPECT_FALSE(overlap) << "\"" << a.text << "\" over \"" << b.text << "\" on page " << a.page << " " << where;
      }
  }
}

// A picture of page 1 of a PDF in grey levels at the resolution given.
struct TGreyPage {
  int width = 0, height = 0;
  std::string pixels;
  int At(int x, int y) const { return uint8_t(pixels[size_t(y) * size_t(width) + size_t(x)]); }
};
TGreyPage PdfGrey(const std::string& pdf, int dpi);

// The frame of the printed table: a line at its left, right, top and bottom,
// also where the grid draws no lines between its cells and where the area
// starts at the edge of what the printer prints.
TEST_F(TablePrint, TableFrameIsWholeAtEveryMargin) {
  GridHost host(0, 20);
  for (int16_t margin : {0, 5, 10}) {
    DefaultPageSetup(DefaultPrintSettings, true);
    DefaultPrintSettings.Flags = 0;  // the table alone
    DefaultPrintSettings.Left = DefaultPrintSettings.Top = DefaultPrintSettings.Right = DefaultPrintSettings.Bottom = margin;
    const std::string title = NameJob(host);
    ASSERT_TRUE(RunGridPrintCommand(host.grid, 65313));
    const std::string pdf = AwaitPdf(title);
    ASSERT_FALSE(pdf.empty());
    const TGreyPage page = PdfGrey(pdf, 100);
    ASSERT_GT(page.width, 0);
    // The ink's bounding box is the table's.
    int left = page.width, right = -1, top = page.height, bottom = -1;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.At(x, y) < 160) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(right - left, 100) << "margin " << margin;
    ASSERT_GT(bottom - top, 100) << "margin " << margin;
    auto column = [&](int x) {
      int n = 0;
      for (int y = top; y <= bottom; ++y) n += page.At(x, y) < 160 ? 1 : 0;
      return n;
    };
    auto row = [&](int y) {
      int n = 0;
      for (int x = left; x <= right; ++x) n += page.At(x, y) < 160 ? 1 : 0;
      return n;
    };
    const int high = (bottom - top + 1) * 95 / 100, wide = (right - left + 1) * 95 / 100;
    EXPECT_GE(std::max(column(left), column(left + 1)), high) << "left line, margin " << margin;
    EXPECT_GE(std::max(column(right), column(right - 1)), high) << "right line, margin " << margin;
    EXPECT_GE(std::max(row(top), row(top + 1)), wide) << "top line, margin " << margin;
    EXPECT_GE(std::max(row(bottom), row(bottom - 1)), wide) << "bottom line, margin " << margin;
    // The margins are kept: the table starts where the area does.
    const double mm = 100 / 25.4;
    EXPECT_NEAR(left, margin * mm, 3) << "margin " << margin;
    EXPECT_NEAR(top, margin * mm, 3) << "margin " << margin;
  }
}

TEST_F(TablePrint, LandscapeAndMarginsShowInThePrintout) {
  GridHost host(0, 150);
  int portraitPages = 0, landscapePages = 0, widePages = 0;
  std::string portraitInfo, landscapeInfo;
  PrintNow(host, portraitPages, &portraitInfo);
  DefaultPrintSettings.Flags |= kPageLandscape;
  PrintNow(host, landscapePages, &landscapeInfo);
  EXPECT_NE(portraitInfo.find("595"), std::string::npos) << portraitInfo;
  auto size = [](const std::string& info) {
    size_t at = info.find("Page size:");
    double w = 0, h = 0;
    if (at != std::string::npos) std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
    return std::pair<double, double>(w, h);
  };
  EXPECT_LT(size(portraitInfo).first, size(portraitInfo).second) << portraitInfo;
  // The queue keeps the paper upright and turns a landscape page a quarter.
  const bool turned = landscapeInfo.find("Page rot:        90") != std::string::npos ||
                      landscapeInfo.find("Page rot:        270") != std::string::npos;
  EXPECT_TRUE(turned || size(landscapeInfo).first > size(landscapeInfo).second) << landscapeInfo;
  EXPECT_EQ(portraitInfo.find("Page rot:        90"), std::string::npos) << portraitInfo;
  EXPECT_GT(landscapePages, portraitPages);  // fewer rows to a landscape page
  DefaultPrintSettings.Flags &= ~kPageLandscape;
  DefaultPrintSettings.Top = DefaultPrintSettings.Bottom = 80;
  std::string text = PrintNow(host, widePages);
  EXPECT_GT(widePages, portraitPages);
  EXPECT_EQ(Count(text, "\f"), widePages);
}

// The preview of a table of several pages: opened by the grid's command, turned
// with PageDown and with the mouse on its bar's buttons, zoomed through its list,
// printed from, closed with Esc.
TEST_F(TablePrint, PreviewCountsThePrintedPagesTurnsZoomsPrintsAndClosesWithEsc) {
  GridHost host(0, 150);
  const std::string title = NameJob(host);
  ASSERT_TRUE(RunGridPrintCommand(host.grid, 65312));
  HWND window = FindWindowA(nullptr, "Просмотр"_ru);
  ASSERT_NE(window, nullptr);
  auto preview = dynamic_cast<TPrintPreview*>(ObjectFromHandle(window));
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(preview->Area, nullptr);
  TPreviewArea& area = *preview->Area;
  HWND bar = preview->Toolbar->Window;
  HWND zoomList = GetDlgItem(bar, kPreviewZoom);
  ASSERT_NE(zoomList, nullptr);
  SetForegroundWindow(window);
  SetFocus(window);
  host.Settle();
  const int pages = area.PageCount;
  EXPECT_GE(pages, 3);
  EXPECT_EQ(area.CurrentPage, 1);
  auto enabled = [&](uint16_t command) { return SendMessageA(bar, TB_ISBUTTONENABLED, command, 0) != 0; };
  EXPECT_FALSE(enabled(kPreviewFirst));
  EXPECT_FALSE(enabled(kPreviewPrev));
  EXPECT_TRUE(enabled(kPreviewNext));
  EXPECT_TRUE(enabled(kPreviewLast));
  // "Авто": the page stands as high as the area less 10 pixels, centred.
  RECT client{};
  GetClientRect(area.Window, &client);
  RECT page{};
  GetWindowRect(area.Page->Window, &page);
  MapWindowPoints(nullptr, area.Window, reinterpret_cast<POINT*>(&page), 2);
  EXPECT_EQ(page.bottom - page.top, client.bottom - 10);
  EXPECT_NEAR((page.left + page.right) / 2, client.right / 2, 2);
  // The status line: the print settings' scale, not the zoom, and the page.
  TTaggedStrNode* panes = preview->GetStatusPanes();
  ASSERT_NE(panes, nullptr);
  auto text = [](const TStrNode* n) { return n->Text ? std::string(reinterpret_cast<const char*>(n->Text + 1), n->Text[0]) : ""; };
  EXPECT_EQ(text(panes), "Масштаб 100 %"_ru);
  EXPECT_EQ(text(static_cast<TStrNode*>(panes->Next)), std::string("Страница 1 из "_ru) + std::to_string(pages));
  ListFreeAll(panes);

  Shot("preview-page1");
  PressKeys({VK_NEXT});
  EXPECT_TRUE(PumpUntilTrue([&] { return area.CurrentPage == 2; }));
  PressKeys({VK_END});
  EXPECT_TRUE(PumpUntilTrue([&] { return area.CurrentPage == pages; }));
  EXPECT_FALSE(enabled(kPreviewNext));
  EXPECT_FALSE(enabled(kPreviewLast));
  PressKeys({VK_HOME});
  EXPECT_TRUE(PumpUntilTrue([&] { return area.CurrentPage == 1; }));
  // The mouse on the bar's "next" button.
  RECT button{};
  SendMessageA(bar, TB_GETITEMRECT, SendMessageA(bar, TB_COMMANDTOINDEX, kPreviewNext, 0), LPARAM(&button));
  ClickAt(bar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  EXPECT_TRUE(PumpUntilTrue([&] { return area.CurrentPage == 2; }));
  // 100 percent from the zoom list: the page at its paper size on the screen.
  const SIZE fitted = area.PageSize;
  SendMessageA(zoomList, CB_SETCURSEL, 1, 0);
  SendMessageA(bar, WM_COMMAND, MAKEWPARAM(kPreviewZoom, CBN_SELCHANGE), LPARAM(zoomList));
  EXPECT_TRUE(PumpUntilTrue([&] { return area.Zoom == 1; }));
  EXPECT_NE(area.PageSize.cy, fitted.cy);
  EXPECT_EQ(area.PageSize.cx, area.Page100.cx);
  Shot("preview-zoom100");
  // Scrolled down by the keys as far as the page reaches, then no further.
  for (int i = 0; i < 200 && area.Offset.y > -area.Range.y; ++i) PressKeys({VK_DOWN});
  EXPECT_TRUE(PumpUntilTrue([&] { return area.Offset.y == -area.Range.y; }));
  EXPECT_GT(area.Range.y, 0);
  SendMessageA(zoomList, CB_SETCURSEL, 0, 0);
  SendMessageA(bar, WM_COMMAND, MAKEWPARAM(kPreviewZoom, CBN_SELCHANGE), LPARAM(zoomList));
  EXPECT_TRUE(PumpUntilTrue([&] { return area.Zoom == 0; }));

  // Printing from the preview gives as many pages as the preview shows.
  preview->RunCommand(kPreviewPrintAll);
  const std::string all = AwaitPdf(title);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(Count(PdfText(all), "\f"), pages);
  // The current page alone.
  preview->RunCommand(kPreviewPrintPage);
  const std::string pdf = AwaitPdf(title, {all});
  ASSERT_FALSE(pdf.empty());
  const std::string one = PdfText(pdf);
  EXPECT_EQ(Count(one, "\f"), 1);
  EXPECT_NE(one.find(kPageUtf8 + "2"), std::string::npos) << one;

  PressKeys({VK_ESCAPE});
  EXPECT_TRUE(PumpUntilTrue([&] { return !IsWindow(window); }));
  EXPECT_EQ(host.grid->TopRow, 0);
}

// The preview's Настройка: margins changed in the setup dialog paginate the
// table anew and show at once; Отмена changes nothing.
TEST_F(TablePrint, PreviewSetupRepaginatesWithTheNewMargins) {
  GridHost host(0, 150);
  ASSERT_TRUE(RunGridPrintCommand(host.grid, 65312));
  auto preview = dynamic_cast<TPrintPreview*>(ObjectFromHandle(FindWindowA(nullptr, "Просмотр"_ru)));
  ASSERT_NE(preview, nullptr);
  const int pages = preview->Area->PageCount;
  TModalRecorder script;
  int run = 0;
  script.onShow = [&](const TModalRequest& request) {
    auto dialog = static_cast<TUiTemplateDialog*>(request.dialog);
    ASSERT_TRUE(dialog->OpenForScript());
    HWND top = FindWindowExA(dialog->Window, nullptr, "Edit", nullptr);
    ASSERT_NE(top, nullptr);
    SetWindowTextA(top, "100");
    SendMessageA(dialog->Window, WM_COMMAND, ++run == 1 ? IDOK : IDCANCEL, 0);
  };
  preview->RunCommand(kPreviewSetup);
  EXPECT_EQ(DefaultPrintSettings.Top, 100);
  EXPECT_GT(preview->Area->PageCount, pages);
  const int taller = preview->Area->PageCount;
  DefaultPrintSettings.Top = 10;
  preview->RunCommand(kPreviewSetup);  // cancelled
  EXPECT_EQ(DefaultPrintSettings.Top, 10);
  EXPECT_EQ(preview->Area->PageCount, taller);
  preview->RunCommand(kPreviewClose);
  host.Settle();
}

// The print setup dialog writes the typed margins and the switches back on OK,
// and nothing on Cancel.
TEST_F(TablePrint, SetupDialogWritesMarginsAndSwitchesBackOnOkOnly) {
  std::vector<std::string> classes;
  TModalRecorder script;
  int run = 0;
  script.onShow = [&](const TModalRequest& request) {
    auto dialog = static_cast<TUiTemplateDialog*>(request.dialog);
    ASSERT_TRUE(dialog->OpenForScript());
    std::vector<HWND> edits;
    EnumChildWindows(
        dialog->Window,
        [](HWND w, LPARAM p) {
          char name[64] = {};
          GetClassNameA(w, name, sizeof name);
          if (_stricmp(name, "Edit") == 0) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
          return TRUE;
        },
        LPARAM(&edits));
    ASSERT_GE(edits.size(), 5u);
    SetWindowTextA(edits[0], "25");  // top
    SetWindowTextA(edits[4], "50");  // scale
    SendMessageA(dialog->Window, WM_COMMAND, ++run == 1 ? IDOK : IDCANCEL, 0);
  };
  DefaultPrintSettings.Flags |= kPageShowPages;
  EXPECT_TRUE(ShowPrintSetup(nullptr));
  EXPECT_EQ(DefaultPrintSettings.Top, 25);
  EXPECT_EQ(DefaultPrintSettings.Left, 10);
  EXPECT_EQ(DefaultPrintSettings.Scale, 50);
  EXPECT_TRUE(DefaultPrintSettings.Flags & kPageShowPages);
  DefaultPrintSettings.Top = 10;
  EXPECT_FALSE(ShowPrintSetup(nullptr));
  EXPECT_EQ(DefaultPrintSettings.Top, 10);
  ASSERT_EQ(script.Shown().size(), 2u);
}

// A layout whose user presses Stop while page 2 is drawn.
class StoppedAtPageTwo : public TTablePrinter {
 public:
  using TTablePrinter::TTablePrinter;
  void PrintPage(HDC out, int16_t page, uint32_t flags, const RECT& band) override {
    if (page == 2) SetAbortedDC(out);
    TTablePrinter::PrintPage(out, page, flags, band);
  }
};

// A job stopped half-way ends in the spooler (no job stays open, no PDF is
// made of it), the run answers false and the user is told.
TEST_F(TablePrint, StoppedJobIsAbortedAndSaysSo) {
  GridHost host(0, 150);
  TModalRecorder script;
  const std::string stopped = NameJob(host);
  {
    StoppedAtPageTwo layout(host.grid);
    TPrintJob job;
    EXPECT_FALSE(job.Print(host.frame, &layout, false));
  }
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Last().text, "Печать прервана"_ru);
  // The next job prints whole: the stop did not outlive its run.
  int pages = 0;
  std::string text = PrintNow(host, pages);
  EXPECT_EQ(Count(text, "\f"), pages);
  // The stopped job left no file; the next one's is there by now.
  for (const std::string& f : PdfFiles()) EXPECT_EQ(f.find(stopped), std::string::npos) << f;
}

// Paper sizes from a DEVMODE: its own width and length first, the paper
// number's table only for what they leave out; inches at 25 millimetres.
TEST(PrinterPaper, DevModeFieldsFirstThenThePaperTable) {
  struct Case {
    DWORD fields;
    short paper, width, length, orientation;
    int w, h;
    bool landscape;
  } cases[] = {
      {DM_PAPERSIZE, 9, 0, 0, 1, 210, 297, false},
      {DM_PAPERSIZE | DM_ORIENTATION, 9, 0, 0, 2, 210, 297, true},
      {DM_PAPERSIZE | DM_PAPERWIDTH, 1, 2100, 0, 1, 210, 275, false},
      {DM_PAPERSIZE, 1, 0, 0, 1, 213, 275, false},
      {DM_PAPERSIZE, 19, 0, 0, 1, 97, 222, false},
      {DM_PAPERSIZE, 8, 0, 0, 1, 297, 420, false},
      {DM_PAPERWIDTH | DM_PAPERLENGTH, 9, 1000, 1500, 1, 100, 150, false},
      {0, 9, 0, 0, 1, 0, 0, false},  // nothing given: the caller takes A4
  };
  for (const Case& c : cases) {
    DEVMODEA mode{};
    mode.dmFields = c.fields;
    mode.dmPaperSize = c.paper;
    mode.dmPaperWidth = c.width;
    mode.dmPaperLength = c.length;
    mode.dmOrientation = c.orientation;
    int w = -1, h = -1;
    bool landscape = false;
    DevModePaperSizeMM(mode, w, h, landscape);
    EXPECT_EQ(w, c.w) << c.paper << " " << c.fields;
    EXPECT_EQ(h, c.h) << c.paper << " " << c.fields;
    EXPECT_EQ(landscape, c.landscape) << c.paper;
  }
}

// The printer chosen by name through the environment library, a switch for
// one run and back, and copies carried by the printer's settings.
TEST_F(TablePrint, PrinterChosenByNameSwitchedForARunAndRestored) {
  ASSERT_TRUE(LoadEnvLibrary());
  const std::string queue = std::getenv("TRW_PRINTER") ? std::getenv("TRW_PRINTER") : "TRWPDF";
  EXPECT_EQ(GetSysDefaultPrinterName(), queue);
  EXPECT_EQ(PrinterChoice->GetAppDefaultPrinterName(), queue);
  ASSERT_TRUE(ListAllPrinterNames(502));
  bool listed = false;
  for (int i = 0; i < EnvStrListSize(502); ++i) listed = listed || queue == EnvStrListItem(502, i);
  EXPECT_TRUE(listed);
  EnvStrListClear(502);

  EXPECT_FALSE(PrinterChoice->SelectPrinterByName("no such printer"));
  PrinterChoice->Flags = 0;
  ASSERT_TRUE(PrinterChoice->SelectPrinterByName(queue));
  EXPECT_EQ(PrinterChoice->GetDeviceName(), queue);
  EXPECT_TRUE(PrinterChoice->Flags & PD_COLLATE);  // the options are reset
  EXPECT_EQ(PrinterChoice->GetPrinterTitle().rfind(queue + " " + "на"_ru + " ", 0), 0u);

  const HGLOBAL mode = PrinterChoice->DevMode;
  PrinterChoice->Copies = 4;
  ASSERT_TRUE(PrinterChoice->SwitchPrinter(queue));
  EXPECT_NE(PrinterChoice->DevMode, mode);
  EXPECT_EQ(PrinterChoice->Copies, 1);
  EXPECT_FALSE(PrinterChoice->SwitchPrinter(queue));  // not nested
  PrinterChoice->RestorePrinter();
  EXPECT_EQ(PrinterChoice->DevMode, mode);
  EXPECT_EQ(PrinterChoice->Copies, 4);
  // A switch to a printer that is not there leaves no printer until the restore.
  EXPECT_FALSE(PrinterChoice->SwitchPrinter("no such printer"));
  EXPECT_EQ(PrinterChoice->CreatePrinterDC(), nullptr);
  PrinterChoice->RestorePrinter();
  EXPECT_EQ(PrinterChoice->DevMode, mode);

  PrinterChoice->SetCopies(3);
  EXPECT_EQ(PrinterChoice->Copies, 3);
  EXPECT_EQ(GetDevModeCopies(PrinterChoice->DevMode), IsVistaOrLater() ? 3 : 1);
  int w = 0, h = 0;
  PrinterChoice->GetPaperSizeMM(w, h);  // A4, in whole millimetres as the printer gives it
  EXPECT_NEAR(w, 210, 1);
  EXPECT_NEAR(h, 297, 1);
  DefaultPrintSettings.Flags |= kPageLandscape;
  PrinterChoice->PutOrientation(&DefaultPrintSettings);
  PrinterChoice->GetPaperSizeMM(w, h);
  EXPECT_GT(w, h);
  DefaultPrintSettings.Flags &= ~kPageLandscape;
  PrinterChoice->PutOrientation(&DefaultPrintSettings);
  FreeEnvLibrary();
}

// The page numbers of a PDF's pages in their order, from their "стр.N".
std::vector<int> PrintedPageNumbers(const std::string& text) {
  std::vector<int> numbers;
  size_t start = 0;
  for (size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1) {
    const std::string page = text.substr(start, end - start);
    const size_t at = page.find(kPageUtf8);
    numbers.push_back(at == std::string::npos ? 0 : std::atoi(page.c_str() + at + kPageUtf8.size()));
  }
  return numbers;
}

// Three uncollated copies of pages 2-3 are 2, 2, 2, 3, 3, 3 in one document;
// collated, three documents of 2, 3. A range asked backwards prints its first page.
TEST_F(TablePrint, CopiesUncollatedRepeatPagesCollatedRepeatDocuments) {
  GridHost host(0, 150);
  const std::string title = NameJob(host);
  TTablePrinter layout(host.grid);
  HDC dc = PrinterChoice->CreateDCQuiet(layout.Setup);
  ASSERT_NE(dc, nullptr);
  layout.SetDC(dc);
  ASSERT_GE(layout.PageCount(), 3);
  PrinterChoice->Copies = 3;
  PrinterChoice->ClearFlags(PD_COLLATE);
  {
    TPrintJob job;
    EXPECT_TRUE(job.PrintPages(host.frame, &layout, 2, 3));
  }
  std::string pdf = AwaitPdf(title);
  ASSERT_FALSE(pdf.empty());
  std::set<std::string> seen{pdf};
  EXPECT_EQ(PrintedPageNumbers(PdfText(pdf)), (std::vector<int>{2, 2, 2, 3, 3, 3}));

  PrinterChoice->SetFlags(PD_COLLATE);
  {
    TPrintJob job;
    EXPECT_TRUE(job.PrintPages(host.frame, &layout, 2, 3));
  }
  for (int copy = 0; copy < 3; ++copy) {
    pdf = AwaitPdf(title, seen);
    ASSERT_FALSE(pdf.empty()) << "copy " << copy;
    seen.insert(pdf);
    EXPECT_EQ(PrintedPageNumbers(PdfText(pdf)), (std::vector<int>{2, 3}));
  }

  PrinterChoice->Copies = 1;
  {
    TPrintJob job;
    EXPECT_TRUE(job.PrintPages(host.frame, &layout, 3, 2));
  }
  pdf = AwaitPdf(title, seen);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(PrintedPageNumbers(PdfText(pdf)), (std::vector<int>{3}));
  layout.SetDC(nullptr);
  DeleteDC(dc);
}

// Options of a run: a spooler job name after "*", a page range and copies.
TEST_F(TablePrint, OptionsNameTheJobAndGiveRangeAndCopies) {
  GridHost host(0, 150);
  TTablePrinter layout(host.grid);
  const std::string spoolName = NewJobTitle();
  TPrintOptions options;
  options.OutputFile = "*" + spoolName;
  options.FirstPage = 3;
  options.LastPage = 3;
  options.Copies = 2;
  TPrintJob job;
  EXPECT_TRUE(job.PrintWithOptions(host.frame, &layout, false, -1, -1, -1, &options));
  // A second job behind it: once its PDF is there, the queue has written all of
  // the first one's.
  const std::string marker = NameJob(host);
  {
    TTablePrinter after(host.grid);
    TPrintJob next;
    EXPECT_TRUE(next.Print(host.frame, &after, false));
  }
  ASSERT_FALSE(AwaitPdf(marker).empty());
  std::vector<std::string> made;
  for (const std::string& pdf : PdfFiles())
    if (pdf.find(spoolName) != std::string::npos) made.push_back(pdf);
  // Two copies of page 3 in all (this queue's driver makes none itself).
  std::vector<int> printed;
  for (const std::string& pdf : made)
    for (int n : PrintedPageNumbers(PdfText(pdf))) printed.push_back(n);
  EXPECT_EQ(printed, (std::vector<int>{3, 3}));
}

// A spooler that fails the job as it closes it (its output cannot be written):
// the run answers false and tells the user, as for any other failure.
TEST_F(TablePrint, JobFailedAtItsEndIsReportedAsFailed) {
  GridHost host(0, 20);
  TModalRecorder script;
  struct Case {
    const char* output;
    bool ok;
  } cases[] = {{"Z:\\dev\\full", false}, {"Z:\\tmp\\trw-no-such-folder\\out.ps", false}, {"", true}};
  for (const Case& c : cases) {
    TTablePrinter layout(host.grid);
    TPrintOptions options;
    options.OutputFile = *c.output ? c.output : "*" + NewJobTitle();
    TPrintJob job;
    EXPECT_EQ(job.PrintWithOptions(host.frame, &layout, false, -1, -1, -1, &options), c.ok) << c.output;
  }
  ASSERT_EQ(script.Shown().size(), 2u);
  for (const TModalRequest& shown : script.Shown()) EXPECT_EQ(shown.text, "Ошибка печати: задание не выполнено"_ru);
}

// Only the selected block prints: its rows and columns, no others.
TEST_F(TablePrint, OnlyTheSelectedBlockIsPrinted) {
  GridHost host(kGridBlocks, 150);
  host.grid->BlockAnchorColumn = 1;
  host.grid->BlockAnchorRow = 10;
  host.grid->BlockEndColumn = 2;
  host.grid->BlockEndRow = 19;
  ASSERT_TRUE(host.grid->HasBlock());
  int pages = 0;
  const std::string text = PrintNow(host, pages);
  EXPECT_EQ(pages, 1);
  for (int row = 10; row <= 19; ++row) {
    EXPECT_NE(text.find("r" + std::to_string(row) + "c1"), std::string::npos) << row;
    EXPECT_NE(text.find("r" + std::to_string(row) + "c2"), std::string::npos) << row;
  }
  for (const char* absent : {"r9c1", "r20c1", "r10c0", "r10c3"}) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

// Right-aligned texts (page number, date and time) end inside the right
// margin on the paper, as the PDF's word boxes show.
TEST_F(TablePrint, RightAlignedTextsStayInsideTheMargins) {
  GridHost host(0, 60);
  for (int16_t margin : {10, 25}) {
    DefaultPrintSettings.Right = margin;
    HDC dc = PrinterChoice->CreateDCQuiet(&DefaultPrintSettings);
    ASSERT_NE(dc, nullptr);
    const double paper = GetDeviceCaps(dc, PHYSICALWIDTH), offset = GetDeviceCaps(dc, PHYSICALOFFSETX),
                 printable = GetDeviceCaps(dc, HORZRES), mm = GetDeviceCaps(dc, HORZSIZE);
    DeleteDC(dc);
    const std::string title = NameJob(host);
    ASSERT_TRUE(RunGridPrintCommand(host.grid, 65313));
    const std::string pdf = AwaitPdf(title);
    ASSERT_FALSE(pdf.empty());
    const std::string boxes = RunHost("pdftotext -bbox '" + UnixPath(pdf) + "' -", pdf + ".box");
    double pageWidth = 0;
    std::sscanf(boxes.c_str() + boxes.find("<page width=\""), "<page width=\"%lf\"", &pageWidth);
    ASSERT_GT(pageWidth, 0);
    // The margin is measured in from the printable edge.
    const double limit = (offset + printable - margin * printable / mm) / paper * pageWidth;
    int words = 0;
    double rightmost = 0;
    for (size_t at = boxes.find("xMax=\""); at != std::string::npos; at = boxes.find("xMax=\"", at + 1)) {
      rightmost = std::max(rightmost, std::atof(boxes.c_str() + at + 6));
      ++words;
    }
    EXPECT_GT(words, 20);
    EXPECT_LE(rightmost, limit + 0.2) << "margin " << margin;
    EXPECT_GT(rightmost, limit - 15) << "margin " << margin;  // the date and time stand at the right
  }
}

// A system without printers: the print commands and the preview say so in
// the program's words, print nothing and leave no window.
bool NoPrinters(PRINTDLGA*, DWORD& error) {
  error = PDERR_NODEFAULTPRN;
  return false;
}

TEST_F(TablePrint, WithoutPrintersTheCommandsSaySoAndPrintNothing) {
  GridHost host(0, 20);
  PrinterChoiceDone();
  SetPrintDlgCall(NoPrinters);
  PrinterChoiceInit();
  EXPECT_FALSE(PrinterChoice->HasPrinter());
  TModalRecorder script;
  const std::string title = NameJob(host);
  for (uint16_t command : {65313, 65310, 65312}) EXPECT_TRUE(RunGridPrintCommand(host.grid, command));
  ASSERT_EQ(script.Shown().size(), 3u);
  for (const TModalRequest& shown : script.Shown()) EXPECT_EQ(shown.text, "Принтер не установлен"_ru);
  EXPECT_EQ(FindWindowA(nullptr, "Просмотр"_ru), nullptr);
  EXPECT_TRUE(IsWindowEnabled(TestStage()->Window));
  SetPrintDlgCall(nullptr);
  host.Settle();
  for (const std::string& f : PdfFiles()) EXPECT_EQ(f.find(title), std::string::npos) << f;
}

// A picture of page 1 of a PDF in grey levels, its width and the pixels.
std::string PdfGreyPage(const std::string& pdf, int& width, int dpi = 50) {
  const std::string root = UnixPath(pdf) + ".grey";
  const std::string pgm = RunHost("pdftoppm -gray -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + UnixPath(pdf) + "' '" + root +
                                      "' && cat '" + root + ".pgm'",
                                  pdf + ".pgm");
  int w = 0, h = 0, max = 0, used = 0;
  width = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used) != 3 || w <= 0 || h <= 0) return "";
  const size_t start = size_t(used) + 1;
  if (pgm.size() < start + size_t(w) * size_t(h)) return "";
  width = w;
  return pgm.substr(start, size_t(w) * size_t(h));
}

TGreyPage PdfGrey(const std::string& pdf, int dpi) {
  TGreyPage page;
  page.pixels = PdfGreyPage(pdf, page.width, dpi);
  page.height = page.width > 0 ? int(page.pixels.size() / size_t(page.width)) : 0;
  return page;
}

// Rows of the picture with a run of 20 pixels of the light grey of a marked cell.
int GreyRuns(const std::string& pixels, int width) {
  int rows = 0;
  for (size_t row = 0; width > 0 && (row + 1) * size_t(width) <= pixels.size(); ++row) {
    int run = 0, longest = 0;
    for (int x = 0; x < width; ++x) {
      const int v = uint8_t(pixels[row * size_t(width) + size_t(x)]);
      run = (v >= 218 && v <= 230) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    rows += longest >= 20 ? 1 : 0;
  }
  return rows;
}

// Emphasised cells are marked in print as the setting says: a light grey
// ground with 1, nothing with 0.
TEST_F(TablePrint, EmphasisedCellsAreMarkedAsTheSettingSays) {
  struct EmphasisedGrid : SampleGrid {
    using SampleGrid::SampleGrid;
    TTaggedStrNode* GetRowCells(int32_t row) override {
      TTaggedStrNode* cells = SampleGrid::GetRowCells(row);
      if (row >= 0 && cells && cells->Next) static_cast<TTaggedStrNode*>(cells->Next)->Tag |= int32_t(kCellEmphasised);
      return cells;
    }
  };
  GridHost host(0, 30, 640, 400, [](TUiObject* parent, uint16_t options) -> SampleGrid* {
    return new EmphasisedGrid(parent, options);
  });
  int runs[2] = {};
  for (uint16_t mode : {0, 1}) {
    ConfigSettings.GridModes[0] = mode;
    const std::string title = NameJob(host);
    ASSERT_TRUE(RunGridPrintCommand(host.grid, 65313));
    const std::string pdf = AwaitPdf(title);
    ASSERT_FALSE(pdf.empty());
    int width = 0;
    const std::string pixels = PdfGreyPage(pdf, width);
    ASSERT_GT(width, 0);
    runs[mode] = GreyRuns(pixels, width);
  }
  ConfigSettings.GridModes[0] = 0;
  EXPECT_EQ(runs[0], 0);
  EXPECT_GT(runs[1], 100);  // the column's cells down the page
}

// The page titles from the titles' settings: the reporting period and a
// requisite put in, an unknown macro as blanks, an unclosed "#" as it
// stands, the logo picture beside the lines and a footer line.
class TablePrintTitles : public dbtest::UsersTest {
 protected:
  void SetUp() override {
    UsersTest::SetUp();
    DefaultPageSetup(DefaultPrintSettings, false);
    DefaultPrintSettings.Left = DefaultPrintSettings.Top = DefaultPrintSettings.Right =
        DefaultPrintSettings.Bottom = 10;
    PrinterChoiceInit();
    ASSERT_TRUE(PrinterChoice->HasPrinter());
    titles_ = DbIniPath(kIniPrintTitles);
    dir_ = dir;
    RekvDb = trw::ConstructObj<TRekvTable>([](TRekvTable&) { return true; }, db, tfQuietCreate);
    ASSERT_TRUE(RekvDb && GetMainCursor(RekvDb));
  }
  void TearDown() override {
    FreeObjNil(RekvDb);
    PrinterChoiceDone();
    UsersTest::TearDown();
  }
  // A 24-bit picture of 40 x 20 pixels, all of one colour.
  void WriteLogo(const std::string& file) {
    const int w = 40, h = 20, stride = w * 3;
    std::string bits(size_t(stride * h), '\0');
    for (size_t i = 0; i < bits.size(); i += 3) bits[i + 2] = char(200);  // red
    BITMAPFILEHEADER f{0x4D42, DWORD(54 + bits.size()), 0, 0, 54};
    BITMAPINFOHEADER i{sizeof i, w, h, 1, 24, BI_RGB, DWORD(bits.size()), 2835, 2835, 0, 0};
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&f), sizeof f);
    out.write(reinterpret_cast<const char*>(&i), sizeof i);
    out.write(bits.data(), std::streamsize(bits.size()));
  }
  std::string titles_, dir_;
};

std::string Utf8Of1251(std::string_view text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(size_t(MultiByteToWideChar(1251, 0, text.data(), int(text.size()), wide.data(), int(wide.size()))));
  std::string out(wide.size() * 3, '\0');
  out.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), int(out.size()), nullptr, nullptr)));
  return out;
}

TEST_F(TablePrintTitles, PeriodRequisiteUnknownMacroLogoAndFooter) {
  ASSERT_TRUE(PutRekv(PStr("ИНН"_ru), PStr("7701234567"), PStr("")));
  const DayNum first = EncodeDayNum(1, 1, 2026), afterLast = EncodeDayNum(1, 4, 2026);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, first);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, afterLast);
  WriteLogo(dir_ + "\\logo.bmp");
  IniWriteString(titles_, "Titles", "TopLine0", "Отчет за #Период#"_ru);
  IniWriteString(titles_, "Titles", "TopLine1", "ИНН #ИНН# с #ДатаНач# по #ДатаКон#"_ru);
  IniWriteString(titles_, "Titles", "TopLine2", "A#Нет такого#B и #открыт"_ru);
  IniWriteString(titles_, "Titles", "BottomLine0", "Подпись"_ru);
  IniWriteString(titles_, "Titles", "Logo", dir_ + "\\logo.bmp");

  std::string line = "#Период# и #ИНН#"_ru;
  size_t position = 0;
  EXPECT_TRUE(ExpandNextMacro(line, position));
  PStr period;
  PeriodText(first, afterLast, period);
  EXPECT_EQ(line.substr(0, position), std::string(period.View()));
  EXPECT_EQ(ExpandTitleMacros("A#Нет такого#B"_ru), "A" + std::string(10, ' ') + "B");

  GridHost host(0, 150);
  int pages = 0;
  std::string pdfText;
  const std::string title = NameJob(host);
  ASSERT_TRUE(RunGridPrintCommand(host.grid, 65313));
  const std::string pdf = AwaitPdf(title);
  ASSERT_FALSE(pdf.empty());
  pdfText = PdfText(pdf);
  pages = Count(pdfText, "\f");
  EXPECT_NE(pdfText.find("Отчет за " + Utf8Of1251(period.View())), std::string::npos) << pdfText.substr(0, 600);
  EXPECT_NE(pdfText.find("ИНН 7701234567 с 01.01.2026 по 31.03.2026"), std::string::npos) << pdfText.substr(0, 600);
  EXPECT_NE(pdfText.find("и #открыт"), std::string::npos);
  EXPECT_EQ(pdfText.find("такого"), std::string::npos);
  // Header and footer on every page, as the settings ask by default.
  EXPECT_EQ(Count(pdfText, "Подпись"), pages);
  const std::string images = RunHost("pdfimages -list '" + UnixPath(pdf) + "'", pdf + ".img");
  EXPECT_GE(Count(images, "image"), pages) << images;
}
