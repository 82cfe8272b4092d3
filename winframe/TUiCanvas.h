#pragma once
// A device context for one drawing pass: taken from a window (and given back)
// or borrowed from its owner, with one saved drawing state and the few drawing
// calls the editors, blank objects and print code use.
#include <windows.h>
#include <cstdint>

class TUiObject;

class TUiCanvas {
 public:
  HDC DcHandle = nullptr;
  HWND FromWindow = nullptr;  // the context is released to it
  int SavedState = 0;         // SaveDC's number for the one saved state
  bool Borrowed = false;      // the context is its owner's

  // The object's window when it is usable, else the screen.
  explicit TUiCanvas(TUiObject* window);
  explicit TUiCanvas(HWND window);
  // A context that stays its owner's: it is only restored, never released.
  static TUiCanvas ForDc(HDC dc);
  TUiCanvas(TUiCanvas&& other) noexcept;
  TUiCanvas(const TUiCanvas&) = delete;
  TUiCanvas& operator=(const TUiCanvas&) = delete;
  virtual ~TUiCanvas();

  HDC Dc() const { return DcHandle; }
  bool HasDc() const { return DcHandle != nullptr; }
  HDC SetDc(HDC dc);
  int SaveDcState();
  bool RestoreDcState(int state);
  bool SaveState();
  bool RestoreState();
  bool GetFontMetrics(HFONT font, TEXTMETRICA& metrics);

  HGDIOBJ SelectGdiObject(HGDIOBJ object) { return SelectObject(DcHandle, object); }
  bool DeleteGdiObject(HGDIOBJ object) { return DeleteObject(object) != 0; }
  bool MoveTo(int x, int y, POINT* previous = nullptr) { return MoveToEx(DcHandle, x, y, previous) != 0; }
  bool LineTo(int x, int y) { return ::LineTo(DcHandle, x, y) != 0; }
  bool Rectangle(int left, int top, int right, int bottom) {
    return ::Rectangle(DcHandle, left, top, right, bottom) != 0;
  }
  static HPEN MakePen(int style, int width, COLORREF color) { return CreatePen(style, width, color); }
  static HBRUSH MakeSolidBrush(COLORREF color) { return CreateSolidBrush(color); }
  static HGDIOBJ StockObject(int index) { return GetStockObject(index); }
  int SetClipRegion(HRGN region) { return SelectClipRgn(DcHandle, region); }
  bool TextExtentPoint(const char* text, int length, SIZE& size);
  // Width in the low and height in the high 16 bits; 0 on failure.
  uint32_t TextExtent(const char* text, int length);
  int SetBackgroundMode(int mode) { return SetBkMode(DcHandle, mode); }
  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(DcHandle, color); }
  bool LogicalToDevice(POINT* points, int count) { return LPtoDP(DcHandle, points, count) != 0; }
  bool DeviceToLogical(POINT* points, int count) { return DPtoLP(DcHandle, points, count) != 0; }
  bool TextOut(int x, int y, UINT options, const RECT* clip, const char* text, int length,
               const INT* spacing = nullptr) {
    return ExtTextOutA(DcHandle, x, y, options & 0xFFFF, clip, text, UINT(length), spacing) != 0;
  }
  bool FrameRect(int left, int top, int right, int bottom);
  // With no pen a solid pen of width 1 in the colour is made for the outline.
  bool DrawFrame(int left, int top, int right, int bottom, HPEN pen, COLORREF color);
  static HICON LoadIcon(HINSTANCE module, const char* name) { return LoadIconA(module, name); }
  bool DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(DcHandle, x, y, icon) != 0; }

 private:
  TUiCanvas() = default;
};
