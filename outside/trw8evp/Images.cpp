// Image files (bitmaps and icons) loaded, measured and drawn.
#include <windows.h>
#include "outside/trw8evp/EnvInternal.h"

// Loads a bitmap or icon from a file, measures it and draws it. The handle does not tell its kind
// here, so the caller passes the same asIcon to each of the three calls. Drawing turns to the size
// call when it is given no usable size. The loaded image belongs to the caller; nothing here frees
// it.
TRW8EVP_API HANDLE TRW8EVP_CALL envImgLoadFile(const char* file, int asIcon, int width, int height) {
  return evp::Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    if (!file || !*file) return nullptr;
    // Size 0: the image's own.
    UINT flags = LR_LOADFROMFILE | (asIcon ? 0 : LR_CREATEDIBSECTION);
    return LoadImageW(nullptr, evp::Widen(file).c_str(), asIcon ? IMAGE_ICON : IMAGE_BITMAP, width,
                      height, flags);
  });
}

TRW8EVP_API void TRW8EVP_CALL envImgGetSize(HANDLE image, int asIcon, int* width, int* height) {
  evp::Guarded([&] {
    int w = 0, h = 0;
    if (image && !asIcon) {
      BITMAP bm;
      if (GetObjectW(image, sizeof bm, &bm)) w = bm.bmWidth, h = bm.bmHeight;
    } else if (image) {
      ICONINFO ii;
      if (GetIconInfo((HICON)image, &ii)) {
        BITMAP bm;
        // A monochrome icon comes without a colour bitmap, so its mask is measured: 32 by 64 there
        // means 32 by 32.
        HBITMAP measured = ii.hbmColor ? ii.hbmColor : ii.hbmMask;
        if (GetObjectW(measured, sizeof bm, &bm)) {
          w = bm.bmWidth;
          h = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;  // a mono icon stacks AND and XOR masks
        }
        // GetIconInfo hands out copies of both bitmaps; without these deletes each call would leak
        // them.
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        if (ii.hbmMask) DeleteObject(ii.hbmMask);
      }
    }
    if (width) *width = w;
    if (height) *height = h;
  });
}

TRW8EVP_API void TRW8EVP_CALL envImgDraw(HANDLE image, HDC dc, int asIcon, int x, int y, int width,
                                         int height, int mode) {
  evp::Guarded([&] {
    if (!image || !dc) return;
    int w = width, h = height;
    // One missing side replaces both: width 50 with height 0 draws at the image's own size.
    if (w <= 0 || h <= 0) envImgGetSize(image, asIcon, &w, &h);
    if (mode == 1 || mode == 2) {
      UINT kind = (asIcon ? DST_ICON : DST_BITMAP) | (mode == 1 ? DSS_DISABLED : DSS_UNION);
      DrawStateW(dc, nullptr, nullptr, (LPARAM)image, 0, x, y, w, h, kind);
    } else if (asIcon) {
      DrawIconEx(dc, x, y, (HICON)image, w, h, 0, nullptr, DI_NORMAL);
    } else {
      int iw, ih;
      // StretchBlt needs the source's own size, as w and h may be the caller's.
      envImgGetSize(image, 0, &iw, &ih);
      HDC mem = CreateCompatibleDC(dc);
      if (!mem) return;
      HGDIOBJ old = SelectObject(mem, image);
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, x, y, w, h, mem, 0, 0, iw, ih, SRCCOPY);
      // The image must leave the memory DC before the DC goes, or it stays selected and cannot be
      // used elsewhere.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  });
}
