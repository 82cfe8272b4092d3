#pragma once
// Small GDI helpers shared by the windows: bitmaps drawn centred, transparent,
// recoloured or scaled; text drawn off-screen or greyed; frames, fills, text and
// icon sizes. Each restores what it selects and deletes what it makes.
#include <windows.h>
#include <cstdint>

void GetBitmapSize(HBITMAP bitmap, SIZE& size);  // 0, 0 for none or an invalid one
bool DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, SIZE size, DWORD rop);
void DrawBitmapCentered(HDC dc, HBITMAP bitmap, const RECT& rect, DWORD rop);
void DrawBitmapCenteredCopy(HDC dc, HBITMAP bitmap, const RECT& rect);
void DrawBitmapTransparent(HDC dc, HBITMAP bitmap, COLORREF transparent, const RECT& rect);
void ReplaceBitmapColor(HBITMAP& bitmap, COLORREF from, COLORREF to);
HBITMAP ScaleBitmap(HBITMAP bitmap, int dpi);  // the old one is deleted
void GetTextSize(HDC dc, const char* text, int length, SIZE& size);
void PointFromLParam(LPARAM value, POINT& point);
void Draw3DFrame(HDC dc, const RECT& rect, HPEN bottomRight, HPEN topLeft);
void DrawTextBuffered(HDC dc, int x, int y, int length, const char* text, const RECT& rect, UINT options);
void DrawDisabledText(HDC dc, const char* text, UINT format, const RECT& rect);
void FillRectColor(HDC dc, const RECT& rect, COLORREF color);
bool IsStandardIconSize(SIZE size);
int NearestIconSize(int n);
