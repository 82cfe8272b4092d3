// The drawing canvas over one device context.
#include "winframe/TUiCanvas.h"

#include <cstdint>
#include "winframe/TUiObject.h"

// Draws through one device context, got with GetDC from a window, or from the screen when the
// window is null, or lent by its owner. SaveState remembers one SaveDC number; the destructor
// restores that state first and then releases the context unless it is borrowed. Font measuring
// and framing put back the objects they select.
static HWND UsableWindow(TUiObject* object) {
  return object && object->IsValid() ? object->Window : nullptr;
}

TUiCanvas::TUiCanvas(TUiObject* window) : TUiCanvas(UsableWindow(window)) {}

TUiCanvas::TUiCanvas(HWND window) : DcHandle(GetDC(window)), FromWindow(window) {}

TUiCanvas TUiCanvas::ForDc(HDC dc) {
  TUiCanvas canvas;
  canvas.DcHandle = dc;
  canvas.Borrowed = true;
  return canvas;
}

TUiCanvas::TUiCanvas(TUiCanvas&& other) noexcept
    : DcHandle(other.DcHandle), FromWindow(other.FromWindow), SavedState(other.SavedState),
      Borrowed(other.Borrowed) {
  // With a null handle the moved-from canvas's destructor returns at once, so the context is
  // restored and released by the new holder alone.
  other.DcHandle = nullptr;
  other.SavedState = 0;
}

// A borrowed context goes back as it came: its saved state restored, not released.
TUiCanvas::~TUiCanvas() {
  if (!DcHandle) return;
  RestoreState();
  if (!Borrowed) ReleaseDC(FromWindow, DcHandle);
}

// Swaps the handle alone: FromWindow, Borrowed and SavedState still describe the previous context,
// which is the caller's to keep and put back.
HDC TUiCanvas::SetDc(HDC dc) {
  HDC previous = DcHandle;
  DcHandle = dc;
  return previous;
}

int TUiCanvas::SaveDcState() { return DcHandle ? SaveDC(DcHandle) : 0; }

bool TUiCanvas::RestoreDcState(int state) {
  if (!DcHandle || state == 0) return false;
  return RestoreDC(DcHandle, state) != 0;
}

// One state per drawing pass: a second save is refused and changes nothing.
bool TUiCanvas::SaveState() {
  if (SavedState != 0) return false;
  int state = SaveDcState();
  if (state == 0) return false;
  SavedState = state;
  return true;
}

bool TUiCanvas::RestoreState() {
  // A failed restore keeps the number, so SaveState goes on refusing.
  if (SavedState == 0 || !RestoreDcState(SavedState)) return false;
  SavedState = 0;
  return true;
}

bool TUiCanvas::GetFontMetrics(HFONT font, TEXTMETRICA& metrics) {
  if (!DcHandle) return false;
  int state = SaveDcState();
  // A null font is measured as the system font.
  HGDIOBJ previous = SelectObject(DcHandle, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  bool ok = GetTextMetricsA(DcHandle, &metrics) != 0;
  SelectObject(DcHandle, previous);
  RestoreDcState(state);
  return ok;
}

bool TUiCanvas::TextExtentPoint(const char* text, int length, SIZE& size) {
  if (!text || length < 0) return false;
  return GetTextExtentPoint32A(DcHandle, text, length, &size) != 0;
}

uint32_t TUiCanvas::TextExtent(const char* text, int length) {
  SIZE size;
  if (!TextExtentPoint(text, length, size)) return 0;
  // A text 120 wide and 16 high gives 0x00100078.
  return (uint32_t(size.cy & 0xFFFF) << 16) | uint32_t(size.cx & 0xFFFF);
}

bool TUiCanvas::FrameRect(int left, int top, int right, int bottom) {
  // LineTo leaves out its end point, but the next side starts there, so the corners are drawn.
  return MoveTo(left, top) && LineTo(right, top) && LineTo(right, bottom) && LineTo(left, bottom) &&
         LineTo(left, top);
}

bool TUiCanvas::DrawFrame(int left, int top, int right, int bottom, HPEN pen, COLORREF color) {
  HPEN made = pen ? nullptr : CreatePen(PS_SOLID, 1, color);
  HGDIOBJ previous = SelectObject(DcHandle, pen ? pen : made);
  FrameRect(left, top, right, bottom);
  // The pen must be out of the context before DeleteObject can free it.
  SelectObject(DcHandle, previous);
  if (made) DeleteObject(made);
  return true;
}
