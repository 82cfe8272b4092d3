#pragma once
// Pictures of what a test shows, for a person to look at: when TRW_SHOT_DIR is
// set, a rectangle of the screen is saved there as a BMP file. Nothing is asserted.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline void SaveScreenShot(const char* name, RECT r) {
  const char* dir = getenv("TRW_SHOT_DIR");
  if (!dir || !*dir) return;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  DWORD row = DWORD((w * 3 + 3) & ~3), size = row * DWORD(h);
  BITMAPFILEHEADER fh{0x4D42, DWORD(sizeof fh + sizeof bi.bmiHeader + size), 0, 0,
                      DWORD(sizeof fh + sizeof bi.bmiHeader)};
  std::string path = std::string(dir) + "\\" + name + ".bmp";
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
    fwrite(bits, size, 1, f);
    fclose(f);
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// The window with whatever lies over it (tooltips), grown by `margin` pixels.
inline void SaveWindowShot(const char* name, HWND window, int margin = 0) {
  RECT r;
  GetWindowRect(window, &r);
  InflateRect(&r, margin, margin);
  SaveScreenShot(name, r);
}
