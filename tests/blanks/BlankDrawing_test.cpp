// Frames, pictures and page breaks drawn on a real editor page and printed on
// the real print path (the prefix's default printer writes PDF files into
// TRW_PDF_DIR). The screen is read back pixel by pixel; the printed page is
// read back with pdftotext and pdftoppm. With TRW_SHOT_DIR set, both are kept
// as pictures for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BlankFixture.h"
#include "HostCommand.h"
#include "PdfJobs.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "core/TPageLayout.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "tables/PrintJob.h"

namespace {
using trwtest::AwaitPdf;
using trwtest::Utf8;

// The client area as 0xRRGGBB values, row by row.
struct TPixels {
  int w = 0, h = 0;
  std::vector<uint32_t> p;
  uint32_t At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? p[size_t(y * w + x)] : 0xFFFFFF; }
  bool Dark(int x, int y) const {
    uint32_t c = At(x, y);
    return ((c >> 16) & 255) < 80 && ((c >> 8) & 255) < 80 && (c & 255) < 80;
  }
  bool Red(int x, int y) const { return At(x, y) == 0xFF0000; }
  bool Blue(int x, int y) const { return At(x, y) == 0x0000FF; }
};

TPixels Grab(HWND w) {
  TPixels px;
  RECT r;
  GetClientRect(w, &r);
  px.w = r.right, px.h = r.bottom;
  HDC dc = GetDC(w), mem = CreateCompatibleDC(dc);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), px.w, -px.h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, b);
  BitBlt(mem, 0, 0, px.w, px.h, dc, 0, 0, SRCCOPY);
  px.p.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(px.w) * size_t(px.h));
  for (uint32_t& c : px.p) c &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(b);
  DeleteDC(mem);
  ReleaseDC(w, dc);
  return px;
}

std::string Page(int lines) {
  std::string t;
  for (int i = 1; i <= lines; ++i) t += "   text of line " + std::to_string(i) + "\n";
  return t;
}

// A page with the objects of every kind: frames of widths 1 to 3, a turned, a
// stretched and a missing picture, and a page break.
struct ObjectPage {
  BlankHost h{Page(24)};
  TFrameObject* frames[3];
  TImageObject *turned, *stretched, *missing;
  TPageBreakObject* pageBreak;
  std::string bitmap = WriteTestBitmap("trwblank.bmp", 40, 20);
  ObjectPage() {
    for (int i = 0; i < 3; ++i) {
      frames[i] = h.Add(new TFrameObject(h.e, 2 + 14 * i, 2, 12, 3));
      frames[i]->SetLineWidth(i + 1);
    }
    turned = Picture(2, 7, 1, false);
    stretched = Picture(20, 7, 0, true);
    missing = h.Add(new TImageObject(h.e, 38, 7));
    missing->Width = 14, missing->Height = 4;
    missing->StoredFile->Assign("нет такого.bmp"_ru);
    missing->ShownFile->Assign("нет такого.bmp"_ru);
    missing->Framed = 1;
    missing->LoadPicture();
    pageBreak = h.Add(new TPageBreakObject(h.e, 14));
    InvalidateRect(h.e->Window, nullptr, TRUE);
    h.Settle();
  }
  TImageObject* Picture(int32_t col, int32_t row, uint8_t rotation, bool stretch) {
    auto* p = new TImageObject(h.e, col, row);
    p->Width = 14, p->Height = 5;
    p->StoredFile->Assign(bitmap.c_str());
    p->ShownFile->Assign(bitmap.c_str());
    p->Rotation = rotation, p->Stretched = stretch, p->Framed = 1;
    p->LoadPicture();
    return h.Add(p);
  }
  RECT Cells(TBlankObject* o) {
    int32_t x = o->X, y = o->Y, w = o->Width, ht = o->Height;
    h.e->TextToClient(x, y);
    h.e->TextToClientNoMargin(w, ht);
    return {x, y, x + w, y + ht};
  }
};
}  // namespace

TEST(BlankDrawing, ObjectsOnTheEditorPage) {
  BindLangLibrary();
  ObjectPage page;
  ASSERT_TRUE(page.turned->Picture) << page.bitmap;
  EXPECT_EQ(page.missing->Picture, nullptr);
  EXPECT_TRUE(BlankImageExists(page.bitmap.c_str()));
  EXPECT_FALSE(BlankImageExists("нет такого.bmp"_ru));
  page.h.Shot("blank-objects");
  TPixels px = Grab(page.h.e->Window);

  // The left line of each frame, crossed in the middle of its rows, is as many pixels thick as the width.
  for (int i = 0; i < 3; ++i) {
    RECT r = page.Cells(page.frames[i]);
    int y = (r.top + r.bottom) / 2, thick = 0, best = 0;
    for (int x = r.left - 4; x < r.left + page.h.e->CellWidth() + 4; ++x) {
      thick = px.Dark(x, y) ? thick + 1 : 0;
      best = std::max(best, thick);
    }
    EXPECT_EQ(best, i + 1) << "frame " << i;
    // The top line runs in the gap above the first row, the whole width through.
    int dark = 0;
    for (int x = r.left + 8; x < r.right - 8; ++x)
      for (int dy = -4; dy <= 0; ++dy)
        if (px.Dark(x, r.top + dy)) {
          ++dark;
          break;
        }
    EXPECT_EQ(dark, r.right - r.left - 16) << "frame " << i;
  }

  // Turned a quarter: the red half of the bitmap comes above the blue one.
  {
    RECT r = page.Cells(page.turned);
    long redY = 0, blueY = 0, reds = 0, blues = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        if (px.Red(x, y)) redY += y, ++reds;
        if (px.Blue(x, y)) blueY += y, ++blues;
      }
    ASSERT_GT(reds, 300);
    ASSERT_GT(blues, 300);
    EXPECT_LT(redY / reds + 5, blueY / blues);
  }
  // Stretched: red fills the left half of the inner rectangle, blue the right.
  {
    RECT r = page.Cells(page.stretched);
    int y = (r.top + r.bottom) / 2, redRun = 0, blueRun = 0;
    for (int x = r.left; x < r.right; ++x) redRun += px.Red(x, y), blueRun += px.Blue(x, y);
    EXPECT_GT(redRun, (r.right - r.left) / 2 - 6);
    EXPECT_GT(blueRun, (r.right - r.left) / 2 - 6);
  }
  // The page break: a dashed line across the page in the gap above its row.
  {
    RECT r = page.Cells(page.pageBreak);
    int best = 0;
    for (int y = r.top - 6; y <= r.top; ++y) {
      int dark = 0;
      for (int x = r.left + 8; x < std::min<int>(px.w, r.right); ++x) dark += px.Dark(x, y);
      best = std::max(best, dark);
    }
    EXPECT_GT(best, (std::min<int>(px.w, r.right) - r.left) / 3);
    EXPECT_LT(best, std::min<int>(px.w, r.right) - r.left - 8);  // dashed, not solid
  }
  // The frames are hit on their lines only.
  {
    RECT r = page.Cells(page.frames[1]);
    int cw = page.h.e->CellWidth();
    EXPECT_TRUE(page.frames[1]->HitTest(r.left + cw / 2, (r.top + r.bottom) / 2));
    EXPECT_TRUE(page.frames[1]->HitTest((r.left + r.right) / 2, r.top - 1));
    EXPECT_FALSE(page.frames[1]->HitTest((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_FALSE(page.frames[1]->HitTest(r.right + cw, (r.top + r.bottom) / 2));
    RECT b = page.Cells(page.pageBreak);
    EXPECT_TRUE(page.pageBreak->HitTest(500, b.top - page.h.e->LineSpacingPx / 2 - 1));
    EXPECT_FALSE(page.pageBreak->HitTest(500, b.top + 6));
  }
}

// A picture painted once and then turned, stretched, sized or read again
// paints as a new one made with its last settings: what is kept of the last
// painting never shows an old picture.
TEST(BlankDrawing, AChangedPicturePaintsAsANewOne) {
  BindLangLibrary();
  ObjectPage page;
  const int w = 400, hgt = 300;
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -hgt, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, b);
  auto paint = [&](TImageObject* o) {
    PatBlt(mem, 0, 0, w, hgt, WHITENESS);
    o->Paint(mem, 0);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    return std::vector<uint32_t>(p, p + size_t(w) * size_t(hgt));
  };
  std::string other = WriteTestBitmap("trwblank2.bmp", 24, 36);
  struct Change {
    const char* what;
    void (*apply)(TImageObject*, const std::string&);
  } changes[] = {
      {"turned", [](TImageObject* o, const std::string&) { o->Rotation = 3; }},
      {"stretched", [](TImageObject* o, const std::string&) { o->Stretched = 1; }},
      {"sized", [](TImageObject* o, const std::string&) { o->Width = 9, o->Height = 2; }},
      {"read again", [](TImageObject* o, const std::string& f) { o->ShownFile->Assign(f.c_str()), o->LoadPicture(); }},
  };
  TImageObject* fresh = page.Picture(2, 16, 0, false);
  TImageObject* changed = page.Picture(2, 16, 0, false);
  for (const Change& c : changes) {
    std::vector<uint32_t> before = paint(changed);
    c.apply(changed, other);
    c.apply(fresh, other);
    EXPECT_NE(paint(changed), before) << c.what;
    EXPECT_EQ(paint(changed), paint(fresh)) << c.what;
    fresh->LoadPicture();  // the fresh one keeps nothing of an earlier painting
    EXPECT_EQ(paint(changed), paint(fresh)) << c.what;
  }
  SelectObject(mem, old);
  DeleteObject(b);
  DeleteDC(mem);
}

TEST(BlankDrawing, ThePrintedPageShowsTheObjectsButNotThePageBreak) {
  BindLangLibrary();
  DefaultPageSetup(DefaultPrintSettings, true);
  PrinterChoiceInit();
  ASSERT_TRUE(PrinterChoice->HasPrinter()) << "the prefix has no default printer";
  {
    ObjectPage page;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::string title = "trwblank" + std::to_string(now.QuadPart & 0xFFFFFFF) + "x";
    SetWindowTextA(page.h.e->Window, title.c_str());
    SendMessageA(page.h.e->Window, WM_COMMAND, CmdEditorPrintNow, 0);
    page.h.Settle();
    std::string pdf = AwaitPdf(title);
    ASSERT_FALSE(pdf.empty()) << "no PDF came out of the queue";
    std::string unix = trwtest::UnixPath(pdf);
    std::string text = trwtest::RunHost("pdftotext -layout '" + unix + "' -", pdf + ".txt");
    // The missing picture names its file; the text before the break is on page 1, after it on page 2.
    // Word-wrapped in its cells.
    EXPECT_NE(text.find(Utf8("Идентификатор"_ru)), std::string::npos) << text.substr(0, 600);
    EXPECT_NE(text.find(Utf8("такого.bmp"_ru)), std::string::npos) << text.substr(0, 600);
    size_t breakAt = text.find('\f');
    ASSERT_NE(breakAt, std::string::npos);
    EXPECT_LT(text.find("text of line 13"), breakAt);
    EXPECT_GT(text.find("text of line 14"), breakAt);
    // The page rendered: the frames' lines and the pictures' colours are on it.
    std::string ppm = trwtest::RunHost("pdftoppm -r 60 -f 1 -l 1 -singlefile '" + unix + "' '" + unix + ".p' && cat '" +
                                           unix + ".p.ppm'",
                                       pdf + ".ppm");
    int w = 0, hgt = 0, max = 0, used = 0;
    ASSERT_EQ(sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &hgt, &max, &used), 3) << ppm.substr(0, 40);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ppm.data()) + used + 1;
    ASSERT_GE(ppm.size(), size_t(used + 1) + size_t(w) * size_t(hgt) * 3);
    long red = 0, blue = 0, dark = 0;
    for (size_t k = 0; k < size_t(w) * size_t(hgt) * 3; k += 3) {
      red += p[k] > 200 && p[k + 1] < 60 && p[k + 2] < 60;
      blue += p[k] < 60 && p[k + 1] < 60 && p[k + 2] > 200;
      dark += p[k] < 60 && p[k + 1] < 60 && p[k + 2] < 60;
    }
    EXPECT_GT(red, 200);
    EXPECT_GT(blue, 200);
    EXPECT_GT(dark, 500);
    if (const char* dir = std::getenv("TRW_SHOT_DIR"); dir && *dir)
      trwtest::RunHost("pdftoppm -png -r 80 -f 1 -l 1 -singlefile '" + unix + "' '" +
                           (dir[0] == '/' ? std::string(dir) : trwtest::UnixPath(dir)) + "/blank-printed' && echo done",
                       pdf + ".png.done");
  }
  PrinterChoiceDone();
}
