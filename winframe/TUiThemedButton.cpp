// Side buttons of the input fields.
#define OEMRESOURCE  // OBM_COMBO
#include "winframe/TUiThemedButton.h"

#include <algorithm>
#include "winframe/TUiInputLine.h"
#include "winframe/VisualStyles.h"

//--- TUiButtonHost

TUiButtonHost::TUiButtonHost(TUiObject* parent, TUiWindow* owner) : TUiWindow(parent, ""), Owner(owner) {
  Style |= WS_CHILD | WS_CLIPCHILDREN;
  Id = -1;
}

void TUiButtonHost::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // Without this class style, a quick second press on the host arrives as an ordinary press, not
  // as a double click.
  wc.style &= ~UINT(CS_DBLCLKS);
  wc.hbrBackground = nullptr;  // the button covers the host
}

bool TUiButtonHost::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_ERASEBKGND: EraseBackground(m); return true;
      case WM_MEASUREITEM: MeasureItem(m); return true;
      case WM_DRAWITEM: DrawItem(m); return true;
      case WM_ENABLE: HandleEnable(m); return true;
    }
  }
  return TUiWindow::Dispatch(m);
}

// A nonzero result tells the system that the background is done, which avoids a flash before the
// button is drawn.
void TUiButtonHost::EraseBackground(TUiMessage& m) { m.Result = 1; }

void TUiButtonHost::MeasureItem(TUiMessage& m) {
  auto item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  if (item->CtlType == ODT_BUTTON) {
    item->itemID = 0;
    // The button is reported as large as the host, so the two sizes must be kept equal or the host
    // larger.
    item->itemWidth = UINT(W);
    item->itemHeight = UINT(H);
  }
  m.Result = 1;
}

void TUiButtonHost::DrawItem(TUiMessage& m) {
  DrawOwnedButton(this, *reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam));
  m.Result = 1;
}

void TUiButtonHost::HandleCommand(TUiMessage& m) {
  unsigned code = HIWORD(m.WParam);
  HWND child = reinterpret_cast<HWND>(m.LParam);
  // LParam holds the control's handle and is 0 for menus and accelerators, which go to the base
  // class. A double click counts as another press, so fast clicking loses none.
  if (child && (code == BN_CLICKED || code == BN_DOUBLECLICKED)) {
    ButtonPressed(child);
    // The click moved the focus to the button, so it is given back once the action has run.
    if (Owner && Owner->Window) SetFocus(Owner->Window);
    m.Result = 0;
    return;
  }
  TUiWindow::HandleCommand(m);
}

void TUiButtonHost::HandleEnable(TUiMessage& m) {
  // Disabling a parent window does not change the state of its children, so the new state in
  // WParam is passed to each direct child; otherwise the button would still look enabled.
  for (HWND c = GetWindow(Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) EnableWindow(c, BOOL(m.WParam));
  DefaultProc(m);
}

void TUiButtonHost::ButtonPressed(HWND) {}

//--- TUiThemedButton

TUiThemedButton::TUiThemedButton(TUiObject* parent, TUiInputLine* owner) : TUiButtonHost(parent, owner) {
  // This assignment replaces the style set by the host's constructor, so WS_CLIPCHILDREN is
  // dropped here.
  Style = WS_CHILD | WS_VISIBLE;
}

TUiThemedButton* TUiThemedButton::Construct(TUiObject* parent, TUiInputLine* owner, HBITMAP bitmap,
                                            COLORREF transparent) {
  // Tested before anything is allocated, so a missing picture leaves nothing to free.
  if (!bitmap) return nullptr;
  auto host = new TUiThemedButton(parent, owner);
  int cw = parent->CharWidth;
  // With a CharWidth of 8, a field at X 10 and 100 wide puts the host at 10 + 100 + 2 = 112, with
  // a width of 72 / 4 = 18.
  host->X = owner->X + owner->W + cw / 3;
  host->Y = owner->Y;
  host->H = owner->H;
  host->W = (9 * cw) / 4;
  auto b = TUiBitmapButton::Construct(host, kButtonId, 0, 0, host->W, host->H, bitmap, transparent);
  host->Button = b;
  // The button may end up larger than the size it was asked for; the host grows with it so that it
  // is not cut off.
  host->W = std::max(host->W, b->W);
  host->H = std::max(host->H, b->H);
  return host;
}

TUiThemedButton* TUiThemedButton::ConstructDrop(TUiObject* parent, TUiInputLine* owner) {
  // A null instance makes LoadImageA take the system's own bitmap.
  auto arrow = static_cast<HBITMAP>(LoadImageA(nullptr, MAKEINTRESOURCEA(OBM_COMBO), IMAGE_BITMAP, 0, 0, 0));
  return Construct(parent, owner, arrow, GetSysColor(COLOR_BTNFACE));
}

TUiThemedButton* TUiThemedButton::ConstructCalc(TUiObject* parent, TUiInputLine* owner) {
  return Construct(parent, owner, LoadScaledBitmap("CALCCOMBO"), RGB(255, 255, 255));
}

TUiThemedButton* TUiThemedButton::ConstructAdd(TUiObject* parent, TUiInputLine* owner) {
  return Construct(parent, owner, LoadScaledBitmap("ADDCOMBO"), RGB(255, 255, 255));
}

// A field made disabled before its windows existed never saw WM_ENABLE: its
// button starts hidden as it would have become (after creation: a visible
// window is shown at its end).
bool TUiThemedButton::CreateHandle() {
  bool made = TUiButtonHost::CreateHandle();
  if (made && Owner && Owner->Window && !IsWindowEnabled(Owner->Window)) {
    // The host receives WM_ENABLE from this call, and HandleEnable passes the state on to the
    // button.
    EnableWindow(Window, FALSE);
    ShowWindow(Window, SW_HIDE);
  }
  return made;
}

void TUiThemedButton::ButtonPressed(HWND) {
  // The constructor accepts only a TUiInputLine as owner, which is what makes this downcast valid.
  if (Owner) static_cast<TUiInputLine*>(Owner)->PressButton();
}

//--- TUiSpinButton

TUiSpinButton::TUiSpinButton(TUiObject* parent, TUiInputLine* owner) : TUiWindow(parent, ""), Owner(owner) {
  Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL;
  Id = -1;
  X = owner->X + owner->W + MulDiv(parent->CharWidth, 3, 8);
  // Starting one pixel higher and being one pixel taller leaves the bottom edge level with the
  // field's.
  Y = owner->Y - 1;
  H = owner->H + 1;
  W = GetSystemMetrics(SM_CXVSCROLL);
}

void TUiSpinButton::AfterCreate() {
  TUiWindow::AfterCreate();
  // Three positions with the thumb on the middle one leave room to move both ways. The bar exists
  // only once the window does, so this cannot be done in the constructor.
  SetScrollRange(Window, SB_VERT, 0, 2, FALSE);
  SetScrollPos(Window, SB_VERT, 1, TRUE);
}

// The thumb always goes back to the middle, so every press is one step.
void TUiSpinButton::HandleVScroll(TUiMessage& m) {
  // Other codes, such as those of a thumb drag, step nothing and only put the thumb back.
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP:
    case SB_PAGEUP:
      if (Owner) Owner->Step(true);
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      if (Owner) Owner->Step(false);
      break;
  }
  SetScrollPos(Window, SB_VERT, 1, FALSE);
  m.Result = 0;
}

//--- TUiSideButton, TUiSideButtonBox

TUiSideButton* TUiSideButton::Construct(TUiObject* parent, int id, int x, int y, int w, int h, HBITMAP bitmap,
                                        COLORREF transparent) {
  if (!bitmap) return nullptr;
  auto b = new TUiSideButton(parent, id, x, y, w, h, bitmap, !ThemedControlsAllowed());
  b->Transparent = transparent;
  return b;
}

bool TUiSideButton::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_MOUSEACTIVATE) {
    // This answer discards the mouse press, so the button gets no click of its own. The box is
    // told by a posted message, which it handles after this activation request has been answered.
    m.Result = MA_NOACTIVATEANDEAT;
    if (HWND box = GetParent(Window)) PostMessageA(box, TUiSideButtonBox::kPressedMessage, 0, 0);
    return true;
  }
  return TUiBitmapButton::Dispatch(m);
}

TUiSideButtonBox::TUiSideButtonBox(TUiObject* parent, TUiWindow* owner) : TUiButtonHost(parent, owner) {
  // Children are not clipped here, unlike in the base host; the other base styles stay.
  Style = (Style & ~DWORD(WS_CLIPCHILDREN)) | WS_CLIPSIBLINGS;
  X = owner->X + owner->W;
  Y = owner->Y;
  H = owner->H;
  W = (9 * parent->CharWidth) / 4;
}

// Runs after the constructor because CreateButton is pure virtual and needs the finished derived
// object. On false, Construct frees the box.
bool TUiSideButtonBox::MakeButton() {
  Button = CreateButton();
  if (!Button) return false;
  W = std::max(W, Button->W);
  H = std::max(H, Button->H);
  return true;
}

bool TUiSideButtonBox::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == kPressedMessage) {
    PressedMessage(m);
    return true;
  }
  return TUiButtonHost::Dispatch(m);
}

void TUiSideButtonBox::PressedMessage(TUiMessage& m) {
  // The posted message carries no data, so the id comes from the box's own button.
  if (Button) ButtonPressed(Button->GetControlId());
  m.Result = 0;
}

// Only the position is renewed; the size stays as MakeButton left it. X and Y are updated even
// while there is no window. Owner must still be alive.
void TUiSideButtonBox::FollowOwner() {
  X = Owner->X + Owner->W;
  Y = Owner->Y;
  if (Window) SetWindowPos(Window, nullptr, X, Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
