// A printed page saved as a BMP picture: the sizes at each resolution, the
// black and white rule, the file's header, and a page drawn in bands equal
// to the page drawn whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "EditorFixture.h"
#include "core/TempFolder.h"
#include "editors/PageBmpExport.h"
#include "core/TBufferedFile.h"
#include "tables/PrintJob.h"
#include "winframe/TUiDib.h"

namespace {
// Pages of a real editor are saved into a temporary folder, read back as raw bytes and checked at
// fixed offsets of the BMP header, then loaded again as a picture. The same page is also rendered
// through a small band buffer and must give the identical file. Print settings are program-wide,
// so the fixture puts defaults in place for the page tests and restores the earlier values.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Reads four little-endian bytes; the caller makes sure they exist. The uint8_t casts stop bytes
// above 127 from sign-extending into the higher ones.
uint32_t U32(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(PageBmpExport, PageSizesFillWholeWords) {
  const struct {
    int w, h, dpi;
    bool bw;
    LONG cx, cy;
  } cases[] = {{210, 297, 72, true, 608, 864},   {210, 297, 72, false, 596, 844},
               {297, 210, 72, false, 844, 596},  {210, 297, 300, false, 2480, 3508},
               {210, 297, 600, false, 4964, 7016}, {210, 297, 36, true, 320, 448}};
  for (auto& c : cases) {
    // The expected sizes fit rounding to a whole pixel, then up to a multiple of 32 for black and
    // white or 4 for colour. At 72 dpi 210 mm is 595.3, so 595 becomes 608 or 596.
    SIZE s = TPageBmpExport::PixelSize(c.w, c.h, c.dpi, c.bw);
    EXPECT_EQ(s.cx, c.cx) << c.w << "x" << c.h << " at " << c.dpi;
    EXPECT_EQ(s.cy, c.cy) << c.w << "x" << c.h << " at " << c.dpi;
  }
}

TEST(PageBmpExport, BrightnessDecidesBlackOrWhite) {
  // Pure red is white although its channel mean is 85, while a grey of 127 is black, so the mean
  // is not what decides.
  EXPECT_TRUE(TPageBmpExport::IsWhite(255, 0, 0));
  EXPECT_TRUE(TPageBmpExport::IsWhite(128, 128, 128));
  EXPECT_FALSE(TPageBmpExport::IsWhite(127, 127, 127));
  EXPECT_FALSE(TPageBmpExport::IsWhite(0, 0, 255 / 2));
}

// The program's print settings as a fresh installation has them.
class PageBmp : public ::testing::Test {
 protected:
  void SetUp() override { DefaultPageSetup(DefaultPrintSettings, true); }
  void TearDown() override { DefaultPrintSettings = saved; }
  // Copied when the fixture is constructed, which is before SetUp overwrites the settings.
  TPageSetup saved = DefaultPrintSettings;
};

TEST_F(PageBmp, PageIsWrittenReadBackAndEqualInBands) {
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "Line " + std::to_string(i) + " of the page WWWWWWWWWW\r\n";
  EditorHost host(text);
  TTempFolder dir;
  for (bool bw : {true, false}) {
    std::string whole = dir / (bw ? "bw.bmp" : "colour.bmp"), banded = dir / "banded.bmp";
    ASSERT_TRUE(SavePageBmp(host.e, whole, 1, bw, 72));
    std::string b = ReadAll(whole);
    SIZE size = TPageBmpExport::PixelSize(210, 297, 72, bw);
    ASSERT_GE(b.size(), 62u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(U32(b, 2), b.size());
    // The headers take 14 + 40 bytes. Two palette entries of 4 bytes make 62, and the single entry
    // of the colour file makes 58.
    EXPECT_EQ(U32(b, 10), bw ? 62u : 58u);
    EXPECT_EQ(U32(b, 18), uint32_t(size.cx));
    EXPECT_EQ(U32(b, 22), uint32_t(size.cy));
    EXPECT_EQ(uint8_t(b[28]), bw ? 1 : 24);
    EXPECT_EQ(U32(b, 46), bw ? 0u : 1u);
    // BMP rows are padded to 4 bytes, but these widths need no padding: 608 / 8 = 76 and 596 * 3 =
    // 1788.
    size_t row = bw ? size_t(size.cx / 8) : size_t(size.cx) * 3;
    EXPECT_EQ(b.size(), (bw ? 62u : 58u) + row * size_t(size.cy));
    // Some ink and mostly paper.
    size_t ink = 0;
    for (size_t i = U32(b, 10); i < b.size(); ++i) ink += bw ? b[i] != 0 : uint8_t(b[i]) != 255;
    EXPECT_GT(ink, 100u);
    EXPECT_LT(ink, (b.size() - 62) / 4);
    std::unique_ptr<TUiDib> dib(TUiDib::Construct(whole));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Width(), size.cx);
    EXPECT_EQ(dib->Height(), size.cy);
    // The same page drawn seven rows at a time.
    std::unique_ptr<TPageBmpExport> x(TPageBmpExport::Construct(host.e, "banded"));
    ASSERT_TRUE(x);
    // Seven rows at 4 bytes a pixel. Neither height divides by 7 (864 leaves 3 rows, 844 leaves
    // 4), so a short last band is covered too.
    x->BandBytes = size.cx * 4 * 7;
    {
      std::unique_ptr<TBufferedFile> f(TBufferedFile::Create(banded, fmCreate));
      ASSERT_TRUE(f);
      ASSERT_TRUE(x->RenderPage(f.get(), 1, nullptr, bw, 72));
      ASSERT_TRUE(f->Close());
    }
    EXPECT_TRUE(ReadAll(banded) == b) << (bw ? "black and white" : "colour");
  }
  // 300 dots per inch read back; with TRW_SHOT_DIR set every picture is left there to be looked at.
  for (bool bw : {true, false}) {
    std::string file = dir / (bw ? "bw300.bmp" : "colour300.bmp");
    ASSERT_TRUE(SavePageBmp(host.e, file, 1, bw, 300));
    std::unique_ptr<TUiDib> dib(TUiDib::Construct(file));
    ASSERT_TRUE(dib);
    SIZE size = TPageBmpExport::PixelSize(210, 297, 300, bw);
    EXPECT_EQ(dib->Width(), size.cx);
    EXPECT_EQ(dib->Height(), size.cy);
  }
  if (const char* shots = std::getenv("TRW_SHOT_DIR"))
    for (const char* name : {"bw.bmp", "colour.bmp", "bw300.bmp", "colour300.bmp"})
      CopyFileA((dir / name).c_str(), (std::string(shots) + "\\page-" + name).c_str(), FALSE);
  // Only the count: nothing written.
  std::unique_ptr<TPageBmpExport> x(TPageBmpExport::Construct(host.e, "count"));
  std::string counted = dir / "count.bmp";
  std::unique_ptr<TBufferedFile> f(TBufferedFile::Create(counted, fmCreate));
  int16_t pages = 0;
  // A non-null page counter asks for counting instead of drawing. The 150 lines need more than one
  // page, and the result is not limited by the page number passed in.
  ASSERT_TRUE(x->RenderPage(f.get(), 1, &pages, false, 72));
  EXPECT_GE(pages, 2);
  EXPECT_EQ(f->GetSize(), 0);
}

TEST(PageBmpExport, AFailedPictureLeavesTheOldFile) {
  EditorHost host("text");
  TTempFolder dir;
  std::string file = dir / "old.bmp";
  std::ofstream(file, std::ios::binary) << "old";
  EXPECT_FALSE(SavePageBmp(host.e, file, 1, false, 0));  // no resolution
  EXPECT_EQ(ReadAll(file), "old");
  EXPECT_EQ(TPageBmpExport::Construct(nullptr, "x"), nullptr);
}
}  // namespace
