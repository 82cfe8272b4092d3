// The image button of the in-place cell editors.
#include "winframe/TUiImageButton.h"

#include "core/DrawHelpers.h"

// Draws a button from two prepared pictures: BuildFaces renders the normal and the pressed look
// into one bitmap, and ShowFace copies the half that ShowsPressed chooses to the window. The mouse
// handlers and SetDown change flags and then call ShowFace, which skips the copy while the look
// stays the same. Reposition has to run before anything can appear, because ShowFace does nothing
// without the bitmap. Clicks and key presses go on to the parent window as messages.
TUiImageButton::TUiImageButton(TUiObject* parent, HBITMAP image, int32_t id) : TUiCustomButton(parent, id) {
  Image = image;
}

void TUiImageButton::Destruct() {
  if (Image) DeleteObject(Image);
  Image = nullptr;
  TUiCustomButton::Destruct();
}

bool TUiImageButton::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_KEYDOWN) {
    HandleKeyDown(m);
    return true;
  }
  return TUiCustomButton::Dispatch(m);
}

// It paints every pixel itself.
void TUiImageButton::FillClassInfo(WNDCLASSEXA& wc) {
  TUiCustomButton::FillClassInfo(wc);
  // Without a class brush the system erases nothing first, so no background flashes up before the
  // face is copied.
  wc.hbrBackground = nullptr;
}

void TUiImageButton::AfterCreate() {
  TUiCustomButton::AfterCreate();
  ShowFace(true);
  ShowWindow(Window, SW_SHOW);
}

// Forced, because exposed pixels must come back even though the look has not changed.
void TUiImageButton::Paint(HDC, PAINTSTRUCT&) { ShowFace(true); }

// Copies the look that should show; without force only when it changed.
void TUiImageButton::ShowFace(bool force) {
  bool pressed = ShowsPressed();
  if (!Window || !Faces || (!force && pressed == (LastFaceDown != 0))) return;
  HDC dc = GetDC(Window);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, Faces);
  BitBlt(dc, 0, 0, FaceWidth, FaceHeight, memory, pressed ? FaceWidth + 1 : 0, 0, SRCCOPY);
  // A bitmap can be selected into one context at a time, so Faces is released here for the next
  // user.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(Window, dc);
  LastFaceDown = pressed;
}

void TUiImageButton::SetDown(bool down, bool force) {
  // The latch and the mouse press cancel each other in ShowsPressed: pressing a held button shows
  // it raised.
  Latched = down ? 1 : 0;
  ShowFace(force);
}

void TUiImageButton::Reposition() {
  // The looks come first, since the repaint caused by MoveWindow ends in Paint, which copies them.
  BuildFaces();
  if (Window) MoveWindow(Window, X, Y, W, H, TRUE);
}

void TUiImageButton::HandleEnable(TUiMessage&) {
  // WM_ENABLE arrives after WS_DISABLED has changed, so the rebuild reads the new state.
  BuildFaces();
  ShowFace(true);
}

void TUiImageButton::DrawImage(HBITMAP target, int width, int height) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, target);
  RECT all{0, 0, width, height};
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  FillRectColor(memory, all, face);
  SetBkColor(memory, face);
  if (Image) DrawBitmapCentered(memory, Image, all, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

static void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  // LineTo leaves out its end point, so callers pass one past the last pixel: from 0 to w - 1 with
  // w = 20 paints columns 0 to 18.
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Both looks side by side: normal in columns 0..W-1, pressed from W+1, the
// picture one pixel lower and further right and one pixel smaller when pressed.
void TUiImageButton::BuildFaces() {
  FreeFaces();
  FaceWidth = W;
  FaceHeight = H;
  Enabled = !(Window ? (GetWindowLongA(Window, GWL_STYLE) & WS_DISABLED) : (Style & WS_DISABLED));
  const int w = FaceWidth, h = FaceHeight;
  // At a width of 5 the pressed picture (w - 5) would have no columns left; Faces stays nil and
  // ShowFace draws nothing.
  if (w < 6 || h < 6) return;
  HDC screen = GetDC(nullptr);
  Faces = CreateCompatibleBitmap(screen, 2 * w + 1, h);
  HBITMAP picture = CreateCompatibleBitmap(screen, w - 4, h - 4);
  HDC dc = CreateCompatibleDC(screen);
  HDC from = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  // Must precede selecting the picture into `from`, because DrawImage selects it into a context of
  // its own.
  DrawImage(picture, w - 4, h - 4);
  HGDIOBJ oldFaces = SelectObject(dc, Faces);
  HGDIOBJ oldPicture = SelectObject(from, picture);
  RECT all{0, 0, 2 * w + 1, h};
  FillRectColor(dc, all, GetSysColor(COLOR_BTNFACE));
  BitBlt(dc, 2, 2, w - 4, h - 4, from, 0, 0, SRCCOPY);
  // With w = 20 the pressed half starts at column 21 and its picture fills columns 24 to 38,
  // between the three-pixel and two-pixel edges.
  BitBlt(dc, w + 4, 3, w - 5, h - 5, from, 0, 0, SRCCOPY);
  // Greying comes before the frame lines, which therefore keep their colours.
  if (!Enabled) {
    GreyRect(dc, 2, 2, w - 4, h - 4);
    GreyRect(dc, w + 4, 3, w - 5, h - 5);
  }
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), light = RGB(223, 223, 223),
                 dark = RGB(128, 128, 128), mid = RGB(192, 192, 192);
  // Normal: raised.
  Line(dc, w - 1, 0, w - 1, h, black);
  Line(dc, 0, h - 1, w, h - 1, black);
  Line(dc, 0, 0, w - 1, 0, white);
  Line(dc, 0, 0, 0, h - 1, white);
  Line(dc, 1, 1, w - 2, 1, light);
  Line(dc, 1, 1, 1, h - 2, light);
  Line(dc, 1, h - 2, w - 1, h - 2, dark);
  Line(dc, w - 2, 1, w - 2, h - 1, dark);
  // Pressed: sunken, x counted from W + 1.
  const int p = w + 1;
  Line(dc, p, 0, p + w, 0, dark);
  Line(dc, p, 0, p, h, dark);
  Line(dc, p + 1, 1, p + w - 1, 1, black);
  Line(dc, p + 1, 1, p + 1, h - 1, black);
  Line(dc, p + 2, 2, p + w - 2, 2, mid);
  Line(dc, p + 2, 2, p + 2, h - 2, mid);
  Line(dc, p + w - 1, 0, p + w - 1, h, white);
  Line(dc, p, h - 1, p + w, h - 1, white);
  Line(dc, p + w - 2, 1, p + w - 2, h - 1, light);
  Line(dc, p + 1, h - 2, p + w - 1, h - 2, light);
  SelectObject(from, oldPicture);
  SelectObject(dc, oldFaces);
  DeleteDC(from);
  DeleteDC(dc);
  DeleteObject(picture);
}

void GreyRect(HDC dc, int left, int top, int width, int height) {
  auto walk = [&](int x, int y) {
    bool afterDark = false;
    for (; x < width && y < height; ++x, ++y) {
      COLORREF c = GetPixel(dc, left + x, top + y);
      int brightness = GetRValue(c) + GetGValue(c) + GetBValue(c) / 3;
      COLORREF to;
      if (brightness < 100) {
        to = RGB(128, 128, 128);
        afterDark = true;
      } else {
        to = afterDark ? RGB(255, 255, 255) : RGB(192, 192, 192);
        afterDark = false;
      }
      SetPixel(dc, left + x, top + y, to);
    }
  };
  for (int x = 0; x < width; ++x) walk(x, 0);
  // Starts at 1 because the corner diagonal is already done; a second walk would read the new
  // greys as not dark and flatten them to light grey.
  for (int y = 1; y < height; ++y) walk(0, y);
}

//--- mouse and keys

void TUiImageButton::HandleLButtonDown(TUiMessage&) {
  if (Tracking) return;
  PointerOutside = 0;
  Tracking = 1;
  // With the capture, moves and the release arrive even when the pointer is outside the window.
  SetCapture(Window);
  ShownDown = 1;
  ShowFace(false);
}

void TUiImageButton::HandleMouseMove(TUiMessage& m) {
  if (!Tracking) return;
  // Left of or above the button the coordinates are negative: as unsigned they count as outside.
  unsigned x = LOWORD(m.LParam), y = HIWORD(m.LParam);
  uint8_t outside = (x >= unsigned(FaceWidth) || y >= unsigned(FaceHeight)) ? 1 : 0;
  if (outside == PointerOutside) return;
  PointerOutside = outside;
  // Toggling is enough: the press starts with ShownDown 1 and PointerOutside 0, and both flip
  // together at each crossing of the edge.
  ShownDown = !ShownDown;
  ShowFace(false);
}

void TUiImageButton::HandleLButtonUp(TUiMessage&) {
  if (!Tracking) return;
  Tracking = 0;
  ReleaseCapture();
  ShownDown = 0;
  HWND self = Window;
  if (!PointerOutside && self)
    SendMessageA(GetParent(self), WM_COMMAND, MAKEWPARAM(GetControlId(), 0), reinterpret_cast<LPARAM>(self));
  // The command is handled before SendMessageA returns and can free this button, hence the test
  // before drawing again.
  if (!IsFreed()) ShowFace(false);
}

void TUiImageButton::HandleKeyDown(TUiMessage& m) {
  if (Window) SendMessageA(GetParent(Window), WM_KEYDOWN, m.WParam, m.LParam);
  m.Result = 0;
}
