// The printout of an editor's text on the real print path: the default printer
// of the prefix is a CUPS queue that writes each job as a PDF into TRW_PDF_DIR,
// read back with the host's pdftotext.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "EditorFixture.h"
#include "HostCommand.h"
#include "PdfJobs.h"
#include "ModalScript.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/TTextPrintout.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"

namespace fs = std::filesystem;

namespace {
using trwtest::AwaitPdf;
using trwtest::Utf8;

// Builds a title from 28 bits of the performance counter and a count that grows with each call, so
// two titles of one process differ even on the same tick. The closing "x" keeps "j1x" from being
// the beginning of "j10x".
std::string JobTitle() {
  // Every run's prefix starts its processes with the same ids: the clock tells runs apart.
  static int jobs = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return "trwed" + std::to_string(now.QuadPart & 0xFFFFFFF) + "j" + std::to_string(++jobs) + "x";
}


class TextPrintout : public testing::Test {
 protected:
  // Runs before each test, since the tests below change the shared DefaultPrintSettings. When the
  // assertion fails, gtest skips the test's body but still calls TearDown.
  void SetUp() override {
    BindLangLibrary();  // the page number's text
    DefaultPageSetup(DefaultPrintSettings, true);
    PrinterChoiceInit();
    ASSERT_TRUE(PrinterChoice->HasPrinter()) << "the prefix has no default printer";
  }
  void TearDown() override { PrinterChoiceDone(); }

  // Pages of a printout of the editor's text on the printer, with the settings given.
  struct Laid {
    int16_t pages = 0;
    int32_t linesPerPage = 0, columnsPerPage = 0;
    std::vector<TTextPrintPage> list;
  };
  // Lays the text out without printing it. The flags replace those of a local copy, so
  // DefaultPrintSettings stays as it was. The results are copied into Laid because the printout is
  // destroyed on return.
  Laid Lay(TUniEditor* e, uint32_t flags) {
    TPageSetup setup = DefaultPrintSettings;
    setup.Flags = flags;
    std::unique_ptr<TTextPrintout> p(TTextPrintout::Create(e, -1, &setup, "t"));
    HDC dc = PrinterChoice->CreateDCQuiet(&setup);
    // The printout needs a device context before its pages are counted.
    p->SetDC(dc);
    Laid out;
    out.pages = p->PageCount();
    out.linesPerPage = p->LinesPerPage;
    out.columnsPerPage = p->ColumnsPerPage;
    if (p->PageList) out.list = p->PageList->Pages;
    // Detached before it is deleted, so the printout, which lives until the return, never holds a
    // dead context.
    p->SetDC(nullptr);
    DeleteDC(dc);
    return out;
  }
};

// Puts line breaks only between lines, so the text has exactly n lines and no empty one at the
// end.
std::string Numbered(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}
}  // namespace

TEST_F(TextPrintout, OneEmptyLineIsOnePage) {
  EditorHost h("");
  Laid l = Lay(h.e, 0);
  EXPECT_EQ(l.pages, 1);
  ASSERT_EQ(l.list.size(), 1u);
  EXPECT_EQ(l.list[0].FirstLine, 1);
  EXPECT_EQ(l.list[0].LastLine, 1);
}

TEST_F(TextPrintout, PagesHoldWholeLinesAndTheNumberLineTakesOne) {
  EditorHost h(Numbered(200));
  Laid plain = Lay(h.e, 0), numbered = Lay(h.e, kPageShowPages);
  ASSERT_GT(plain.linesPerPage, 10);
  // The page number's line comes off the text: one line less, or two at most.
  EXPECT_LT(numbered.linesPerPage, plain.linesPerPage);
  EXPECT_GE(numbered.linesPerPage, plain.linesPerPage - 2);
  for (const Laid& l : {plain, numbered}) {
    // Rounds 200 / linesPerPage up. With 60 lines a page, 260 / 60 gives 4; with 50, 250 / 50
    // gives 5 and the next line takes one off, as four full pages are enough.
    int32_t expect = (200 + l.linesPerPage) / l.linesPerPage;
    if (200 % l.linesPerPage == 0) --expect;
    EXPECT_EQ(l.pages, expect);
    int32_t next = 1;
    for (const TTextPrintPage& p : l.list) {
      EXPECT_EQ(p.FirstLine, next);
      EXPECT_EQ(p.FirstCol, 1);
      next = p.LastLine + 1;
    }
    EXPECT_EQ(next, 201);
  }
}

TEST_F(TextPrintout, AWideLinePrintsInColumnBandsLeftToRight) {
  EditorHost h("a");
  // The width depends on the printer, so it is measured first and the wide line is built from it.
  int32_t cols = Lay(h.e, 0).columnsPerPage;
  ASSERT_GT(cols, 20);
  ASSERT_LT(2 * cols + 10, 255);
  // Two full bands and ten characters more make three bands. At 80 columns the line has 170
  // characters and the bands start at columns 1, 81 and 161. The text has five lines in all.
  std::string text = std::string(size_t(2 * cols + 10), 'w') + "\nshort\n" + Numbered(3);
  h.e->SetText(text.data(), text.size());
  Laid l = Lay(h.e, 0);
  ASSERT_EQ(l.pages, 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(l.list[size_t(c)].FirstCol, c * cols + 1);
    // EndCol is the column after the band's last one, equal to the next band's FirstCol.
    EXPECT_EQ(l.list[size_t(c)].EndCol, (c + 1) * cols + 1);
    EXPECT_EQ(l.list[size_t(c)].LastLine, 5);
  }
}

TEST_F(TextPrintout, ThePrintedPdfHoldsTheTextTheBandsAndThePageNumbers) {
  EditorHost h("a");
  int32_t cols = Lay(h.e, 0).columnsPerPage;
  std::string wide;
  // Each band gets its own letter, so the text read back shows which bands were printed: cols
  // times A, cols times B, then ten times C.
  for (int32_t i = 0; i < 2 * cols + 10; ++i) wide += char('A' + (i / cols));  // A... B... C...
  std::string text = "Итог = Сумма // расчет"_ru + std::string("\n") + wide + "\n" + Numbered(150);
  h.e->SetText(text.data(), text.size());
  // Counted with the same flag the print below uses, so that every page number can be looked for
  // afterwards.
  int16_t pages = Lay(h.e, kPageShowPages).pages;
  ASSERT_GE(pages, 5);  // three bands, then the rest of the lines
  // Lay set the flag only in its own copy; here it goes into the shared defaults, ahead of the
  // print command.
  DefaultPrintSettings.Flags |= kPageShowPages;
  std::string title = JobTitle();
  // The window's title is what the finished PDF is awaited by, so it must be set before the
  // command is sent.
  SetWindowTextA(h.e->Window, title.c_str());
  SendMessageA(h.e->Window, WM_COMMAND, CmdEditorPrintNow, 0);
  h.Settle();
  std::string pdf = AwaitPdf(title);
  ASSERT_FALSE(pdf.empty()) << "no PDF came out of the queue";
  // The -layout option keeps the text placed as on the page, and the closing "-" sends it to
  // standard output.
  std::string printed = trwtest::RunHost("pdftotext -layout '" + trwtest::UnixPath(pdf) + "' -", pdf + ".txt");
  EXPECT_NE(printed.find(Utf8("Итог = Сумма // расчет"_ru)), std::string::npos) << printed.substr(0, 400);
  EXPECT_NE(printed.find(std::string(size_t(cols), 'A')), std::string::npos);
  EXPECT_NE(printed.find(std::string(size_t(cols), 'B')), std::string::npos);
  EXPECT_NE(printed.find(std::string(10, 'C')), std::string::npos);
  for (int p = 1; p <= pages; ++p)
    EXPECT_NE(printed.find(Utf8("стр."_ru) + std::to_string(p)), std::string::npos) << p;
  // The last line of the text shows that the printout went through to its end.
  EXPECT_NE(printed.find("line 150"), std::string::npos);
}

TEST_F(TextPrintout, ThePreviewShowsThePagesOfTheText) {
  EditorHost h(SampleLibrary(), [](TUniEditor* e) {
    e->TextOnly = 1;
    e->HighlightFlags = kHighlightProgram;
  });
  DefaultPrintSettings.Flags |= kPageShowPages;
  TTextPrintout* layout = TTextPrintout::Create(h.e, -1, &DefaultPrintSettings, "preview");
  TPrintPreview* preview = ShowPrintPreview(h.e, layout);
  ASSERT_NE(preview, nullptr);
  ShowWindow(preview->Window, SW_SHOWMAXIMIZED);
  h.Settle();
  SaveWindowShot("editor_preview", preview->Window);
  // The sample fits on one page. Both questions come before the preview is freed, and the test
  // frees nothing but the preview.
  EXPECT_TRUE(layout->HasPage(1));
  EXPECT_FALSE(layout->HasPage(2));
  TUiObject::Free(preview);
  h.Settle();
}
