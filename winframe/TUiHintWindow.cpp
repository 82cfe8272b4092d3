// The hint pop-up and the delayed hint.
#include "winframe/TUiHintWindow.h"

#include <algorithm>
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "winframe/UiTimer.h"

// The hints' font of the program's font table, scaled to the screen.
static HFONT MakeHintFont() {
  // Works on a copy, so the scaling does not change the font table.
  LOGFONTA f = AppFonts[kFontHints];
  ScaleLogFontToScreen(f);
  return CreateFontIndirectA(&f);
}

// Newer systems draw hints in the system's tooltip colours.
static bool UsesInfoColours() { return WinVersionCode > 5; }

TUiHintWindow::TUiHintWindow(TUiObject* parent, const char* text) : TUiWindow(parent, text) {
  // Being disabled, the pop-up takes no mouse or keyboard input from the window below it.
  Style = WS_POPUP | WS_DISABLED | WS_BORDER;
  ExStyle = 0;
  Flags = 0;  // not made with the parent, no dialog keys, no exchange
}

TUiHintWindow* TUiHintWindow::Construct(TUiObject* parent, const char* text, int32_t x, int32_t y) {
  std::string title(text ? text : "");
  if (title.size() > 255) title.resize(255);
  if (title.empty()) return nullptr;
  HDC dc = GetDC(nullptr);
  if (!dc) return nullptr;
  HFONT font = MakeHintFont();
  // Measured in the font that GetFont gives Paint, with the same fallback; another font would wrap
  // differently and not fit the window.
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 640, 0};
  // DT_CALCRECT draws nothing; it sets the rectangle to the size of the text wrapped at 640
  // pixels.
  DrawTextA(dc, title.c_str(), int(title.size()), &r, DT_CALCRECT | DT_WORDBREAK);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);

  auto hint = new TUiHintWindow(parent, title.c_str());
  hint->font_ = font;
  RECT desk{};
  GetWindowRect(GetDesktopWindow(), &desk);
  // Paint insets the text by a pixel on each side, and the 3 covers this with one to spare: with
  // borders of 1 pixel, a text 200 wide gives a window of 205 and 201 pixels to draw in.
  hint->W = 2 * GetSystemMetrics(SM_CXBORDER) + (r.right - r.left) + 3;
  hint->H = 2 * GetSystemMetrics(SM_CYBORDER) + (r.bottom - r.top) + 1;
  // Pulled back from the right and bottom edges: on a desktop 1920 wide, a window of 205 starts at
  // 1714 at most.
  hint->X = std::min<int32_t>(x, (desk.right - desk.left) - hint->W - 1);
  hint->Y = std::min<int32_t>(y, (desk.bottom - desk.top) - hint->H - 1);
  return hint;
}

void TUiHintWindow::Destruct() {
  TUiWindow::Destruct();
  // The font goes last, since Paint draws with it while the window exists.
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

HFONT TUiHintWindow::GetFont() {
  return font_ ? font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void TUiHintWindow::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // The class is registered once; its brush lives as long as the program.
  static HBRUSH pale = CreateSolidBrush(RGB(255, 255, 128));
  // A class brush may be a system colour number plus one instead of a real brush.
  wc.hbrBackground = UsesInfoColours() ? reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1) : pale;
}

void TUiHintWindow::Paint(HDC dc, PAINTSTRUCT&) {
  RECT r;
  GetClientRect(Window, &r);
  InflateRect(&r, -1, 0);
  int saved = SaveDC(dc);
  SelectObject(dc, GetFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, UsesInfoColours() ? GetSysColor(COLOR_INFOTEXT) : RGB(0, 0, 0));
  DrawTextA(dc, Title.c_str(), int(Title.size()), &r, DT_WORDBREAK);
  // Takes the hint font out of the device context again, so that Destruct can delete it.
  RestoreDC(dc, saved);
}

bool TUiHintWindow::Open() {
  if (!Window && !CreateHandle()) return false;
  ShowWindow(Window, SW_SHOWNOACTIVATE);
  UpdateWindow(Window);
  return true;
}

TUiHintWindow* TUiHintWindow::Show(TUiObject* parent, const char* text, int32_t x, int32_t y) {
  TUiHintWindow* hint = Construct(parent, text, x, y);
  if (hint && !hint->Open()) {
    TUiObject::Free(hint);
    hint = nullptr;
  }
  return hint;
}

//--- TUiDelayedHint

void TUiDelayedHint::Arm(const char* text, const RECT& rect) {
  // Comes before the test of the text, so arming with an empty text just ends the present hint.
  // The text must not be this object's own Text(), which Drop clears before it could be copied.
  Drop();
  if (!text || !*text || !owner_ || !owner_->Window) return;
  text_ = text;
  rect_ = rect;
  timerRuns_ = UiSetTimer(owner_->Window, timerId_, kDelay);
}

bool TUiDelayedHint::Tick(UINT_PTR timerId, const RECT& rectNow) {
  if (timerId != timerId_) return false;
  POINT cursor{};
  // The rectangle is in client coordinates, so the cursor is converted before it is tested. A
  // rectangle that has moved, for instance by scrolling, counts as left.
  bool inside = IsArmed() && EqualRect(&rectNow, &rect_) && owner_ && owner_->Window && GetCursorPos(&cursor) &&
                ScreenToClient(owner_->Window, &cursor) && PtInRect(&rect_, cursor);
  if (!inside) {
    Drop();
    return true;
  }
  if (window_) return true;  // open, and the cursor stays
  // A rectangle with left 100 and bottom 70 puts the hint at 110, 75 of the client area, which is
  // then turned into screen coordinates.
  POINT at{rect_.left + 10, rect_.bottom + 5};
  ClientToScreen(owner_->Window, &at);
  window_ = TUiHintWindow::Show(owner_, text_.c_str(), at.x, at.y);
  hold_.Reset(window_);
  // From now on the ticks check whether the cursor is still there. If the hint could not be
  // opened, window_ is nil and the next tick tries again.
  timerRuns_ = UiSetTimer(owner_->Window, timerId_, kRecheck);
  return true;
}

void TUiDelayedHint::Drop() {
  // Must come before hold_ is reset: the hold keeps the memory valid when the owner has already
  // freed the hint.
  if (window_) TUiObject::Free(window_);  // nothing when the owner freed it already
  window_ = nullptr;
  hold_.Reset();
  if (timerRuns_ && owner_) UiKillTimer(owner_->Window, timerId_);
  timerRuns_ = false;
  // With the text gone IsArmed is false, so a tick that still arrives opens nothing.
  text_.clear();
  rect_ = RECT{};
}
