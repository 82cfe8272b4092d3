// A printed page written as a BMP picture.
#include "editors/PageBmpExport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/PStr.h"
#include "core/TBufferedFile.h"
#include "core/TDataStream.h"
#include "core/TMemBlockStream.h"
#include "editors/TUniEditor.h"
#include "tables/PrintJob.h"
#include "winframe/TWaitProgress.h"

namespace {
// Prints one page of an editor into memory and writes it as an uncompressed BMP, in 24-bit colour
// or black and white. RenderPage fixes the page's pixel size and makes the memory device before
// counting or drawing, because the GetDevice methods answer the print code from that size.
// WritePicture prints the page once for each horizontal band, shifted so that the wanted part
// lands in a small bitmap; memory then depends on the band, not on the page.
constexpr int kA4WidthMm = 210, kA4HeightMm = 297;  // when no printer tells its paper

// BMP numbers are stored low byte first: 0x1234 is written as 34 12.
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Writes in pieces the stream's 16-bit counts can carry.
void WriteAll(TDataStream& s, const uint8_t* data, size_t size) {
  for (size_t done = 0; done < size && s.Status == 0;) {
    // A piece of 0x8000 bytes fits the 16-bit count; 70000 bytes go out as 32768, 32768 and 4464.
    uint16_t n = uint16_t(std::min<size_t>(size - done, 0x8000));
    s.Write(data + done, n);
    done += n;
  }
}

// A band's bitmap as the screen draws, and its pixels read back as 32-bit
// rows from the top (blue, green, red, unused).
HBITMAP BandBitmap(int width, int rows) {
  HDC screen = GetDC(nullptr);
  // Made from the screen's DC, because a bitmap compatible with a fresh memory DC would be
  // monochrome.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, rows);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

bool ReadBand(HDC dc, HBITMAP band, int width, int rows, std::vector<uint8_t>& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks for the rows from the top down.
  info.bmiHeader.biHeight = -rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows of 32-bit pixels need no padding, so pixels must hold width * rows * 4 bytes. A partial
  // copy counts as a failure.
  return GetDIBits(dc, band, 0, UINT(rows), pixels.data(), &info, DIB_RGB_COLORS) == rows;
}
}  // namespace

TPageBmpExport* TPageBmpExport::Construct(TUniEditor* editor, const char* name, TPageSetup* settings) {
  if (!editor || !editor->Window || !IsWindow(editor->Window)) return nullptr;
  PStr n(name ? name : "");
  return new TPageBmpExport(editor, -1, settings ? settings : &DefaultPrintSettings, n.b);
}

SIZE TPageBmpExport::PixelSize(int widthMm, int heightMm, int resolution, bool blackWhite) {
  // BMP rows must fill whole groups of 4 bytes. Widths in steps of 32 one-bit pixels, or 4 pixels
  // of 3 bytes, do so without padding. A4 at 300 dpi is 2480 x 3508 in colour and 2496 x 3520 in
  // black and white.
  const int step = blackWhite ? 32 : 4;
  auto up = [&](int v) { return (v + step - 1) / step * step; };
  return {up(MulDiv(widthMm, resolution * 10, 254)), up(MulDiv(heightMm, resolution * 10, 254))};
}

bool TPageBmpExport::IsWhite(uint8_t red, uint8_t green, uint8_t blue) {
  // The limit equals a grey of 128: 3 * 128 * 128 is 0xC000. A pure red of 255 gives 65025 and so
  // counts as white too.
  return red * red + green * green + blue * blue >= 0xC000;
}

void TPageBmpExport::PaperMm(int& width, int& height) {
  width = height = 0;
  if (PrinterChoice) PrinterChoice->GetPaperSizeMM(width, height);
  // One missing side is enough to drop both, so the two never come from different papers.
  if (width <= 0 || height <= 0) width = kA4WidthMm, height = kA4HeightMm;
}

void TPageBmpExport::GetDeviceRes(int& width, int& height) { width = PagePixels.cx, height = PagePixels.cy; }

void TPageBmpExport::GetDeviceSizeMm(int& width, int& height) { PaperMm(width, height); }

void TPageBmpExport::GetDeviceDpi(int& x, int& y) {
  int w, h;
  PaperMm(w, h);
  // Worked back from the rounded pixels, so it can differ a little from the resolution asked for:
  // 2496 pixels over 210 mm give 302, not 300. It is at least 1.
  x = std::max(1, MulDiv(PagePixels.cx, 254, w * 10));
  y = std::max(1, MulDiv(PagePixels.cy, 254, h * 10));
}

bool TPageBmpExport::RenderPage(TDataStream* stream, int16_t page, int16_t* pageCount, bool blackWhite,
                                int resolution) {
  if (!stream || stream->Status != 0 || resolution <= 0) return false;
  int w, h;
  PaperMm(w, h);
  SIZE size = PixelSize(w, h, resolution, blackWhite);
  MemoryDC = CreateCompatibleDC(nullptr);
  if (!MemoryDC) return false;
  PagePixels = size;
  SetDC(MemoryDC);
  bool ok = false;
  // With pageCount given the pages are only counted: page is ignored and nothing is written to the
  // stream.
  if (pageCount) {
    *pageCount = PageCount();
    ok = true;
  } else {
    ok = WritePicture(*stream, blackWhite, page);
  }
  // The print code lets go of the device context before it is deleted.
  SetDC(nullptr);
  DeleteDC(MemoryDC);
  MemoryDC = nullptr;
  return ok;
}

bool TPageBmpExport::WritePicture(TDataStream& s, bool blackWhite, int16_t page) {
  const int width = PagePixels.cx, height = PagePixels.cy;
  if (width <= 0 || height <= 0) return false;
  // The largest band memory allows, down to one row.
  int rows = std::clamp(int(BandBytes / (int64_t(width) * 4)), 1, height);
  HBITMAP band = nullptr;
  std::vector<uint8_t> pixels;
  // Each failure, of the buffer or of the bitmap, halves the band; after a failure at one row,
  // rows becomes 0 and the loop ends.
  for (; rows >= 1 && !band; rows /= 2) {
    try {
      pixels.assign(size_t(width) * size_t(rows) * 4, 0);
    } catch (const std::bad_alloc&) {
      continue;
    }
    band = BandBitmap(width, rows);
  }
  if (!band) return false;
  // The loop's step has halved rows once more after the success, so the true count is taken from
  // the buffer: a band of 400 rows leaves the loop with rows at 200.
  rows = int(pixels.size() / (size_t(width) * 4));
  HGDIOBJ old = SelectObject(MemoryDC, band);

  // The file header takes 14 bytes and the info header 40; two palette entries of 4 bytes make 62,
  // a single one 58.
  const uint32_t offset = blackWhite ? 62 : 58;
  uint8_t header[62] = {'B', 'M'};
  Put32(header + 10, offset);
  Put32(header + 14, 40);
  Put32(header + 18, uint32_t(width));
  Put32(header + 22, uint32_t(height));
  Put16(header + 26, 1);
  Put16(header + 28, blackWhite ? 1 : 24);
  HDC screen = GetDC(nullptr);
  // Dots per inch become dots per metre: 96 gives 3780.
  Put32(header + 38, uint32_t(MulDiv(GetDeviceCaps(screen, LOGPIXELSX), 3937, 100)));
  Put32(header + 42, uint32_t(MulDiv(GetDeviceCaps(screen, LOGPIXELSY), 3937, 100)));
  ReleaseDC(nullptr, screen);
  Put32(header + 46, blackWhite ? 0 : 1);
  if (blackWhite) std::memset(header + 54, 255, 3);  // colour 0 white, colour 1 black
  s.Seek(0);
  WriteAll(s, header, offset);

  const int16_t count = PageCount();
  BeginPrint(1, count, 0);
  std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(height, 0, 0));
  // Black and white widths are multiples of 32, so the division by 8 leaves no remainder.
  std::vector<uint8_t> line(blackWhite ? size_t(width / 8) : size_t(width) * 3);
  // Bands from the bottom of the page up: the file's rows go bottom-up.
  for (int bottom = height; bottom > 0 && s.Status == 0;) {
    // The last band may be shorter: 3508 rows in bands of 1000 start at 2508, 1508, 508 and 0, the
    // last with 508 rows.
    const int top = std::max(0, bottom - rows), n = bottom - top;
    // Wipes the previous band; drawn one pixel beyond the edges, so that the outline stays out of
    // the picture.
    Rectangle(MemoryDC, -1, -1, width + 1, n + 1);
    BeginMapping(MemoryDC, SIZE{width, height});
    POINT org;
    GetViewportOrgEx(MemoryDC, &org);
    // Moves the page up so that its row top becomes the bitmap's row 0. This must follow
    // BeginMapping, whose origin it starts from.
    SetViewportOrgEx(MemoryDC, org.x, org.y - top, nullptr);
    PrintPage(MemoryDC, page, 0, RECT{0, 0, width, height});
    EndMapping(MemoryDC);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // for the reading and put back.
    SelectObject(MemoryDC, old);
    bool read = ReadBand(MemoryDC, band, width, n, pixels);
    SelectObject(MemoryDC, band);
    if (!read) break;
    for (int r = n - 1; r >= 0 && s.Status == 0; --r) {
      const uint8_t* px = pixels.data() + size_t(r) * size_t(width) * 4;
      if (blackWhite) {
        // The line is reused and black pixels are only added to it, so the bits of the row before
        // must go. The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1.
        std::fill(line.begin(), line.end(), 0);
        for (int x = 0; x < width; ++x, px += 4)
          if (!IsWhite(px[2], px[1], px[0])) line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      } else {
        // The first three bytes are already blue, green, red, the order a 24-bit BMP wants.
        for (int x = 0; x < width; ++x, px += 4) std::memcpy(&line[size_t(x) * 3], px, 3);
      }
      WriteAll(s, line.data(), line.size());
    }
    bottom = top;
    if (wait) wait->Step(height - bottom);
  }
  wait.reset();
  EndPrint();
  // A bitmap still selected into a device context cannot be deleted.
  SelectObject(MemoryDC, old);
  DeleteObject(band);
  // A band that could not be read ends the loop without a stream error; the short length shows it
  // here.
  if (s.Status != 0 || s.GetPos() != int32_t(offset + line.size() * size_t(height))) return false;
  // Cuts off what a longer earlier content of the stream would leave behind, so that the size put
  // at offset 2 is the picture's own.
  s.Truncate();
  uint8_t size[4];
  Put32(size, uint32_t(s.GetSize()));
  s.Seek(2);
  s.Write(size, 4);
  return s.Status == 0;
}

int16_t PageBmpCount(TUniEditor* editor, TPageSetup* settings) {
  std::unique_ptr<TPageBmpExport> picture(TPageBmpExport::Construct(editor, "", settings));
  // Counting writes nothing; the stream is there only because RenderPage refuses a null one.
  std::unique_ptr<TMemBlockStream> none(TMemBlockStream::Create(0, 1));
  int16_t count = 0;
  return picture && none && picture->RenderPage(none.get(), 0, &count, true, 72) ? count : int16_t(0);
}

bool SavePageBmp(TUniEditor* editor, const std::string& file, int16_t page, bool blackWhite, int resolution,
                 TPageSetup* settings) {
  std::unique_ptr<TPageBmpExport> picture(TPageBmpExport::Construct(editor, file.c_str(), settings));
  if (!picture) return false;
  std::unique_ptr<TBufferedFile> out(TBufferedFile::Create(file, fmCreate));
  if (!out) return false;
  // A picture not written whole never replaces the file: the new one is discarded.
  if (!picture->RenderPage(out.get(), page, nullptr, blackWhite, resolution)) return false;
  // Success also depends on Close, not on the drawing alone.
  return out->Close();
}
