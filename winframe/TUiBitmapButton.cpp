// The picture button, themed or classic.
#include "winframe/TUiBitmapButton.h"

#include <vsstyle.h>
#include <algorithm>
#include "core/DrawHelpers.h"
#include "winframe/TUiDialog.h"
#include "winframe/VisualStyles.h"

// Builds, draws and tracks an owner-drawn picture button. The two factories turn down a null
// bitmap and settle the look; drawing requests are resolved through the parent by control id and
// end in the themed or the classic painter. The hover flags, set by a mouse move and cleared on
// leaving, feed the themed painter's choice of state. A press notes which window had the focus and
// the release gives it back, so the down handler has to run before the up handler.
TUiBitmapButton::TUiBitmapButton(TUiObject* parent, int id, int x, int y, int w, int h, HBITMAP bitmap,
                                 bool classic)
    : TUiButton(parent, id, "", x, y, w, h, false), Classic(classic), Bitmap(bitmap) {
  Style = (Style & ~DWORD(WS_TABSTOP | BS_TYPEMASK)) | WS_CHILD | BS_OWNERDRAW;
  if (Classic) Style |= WS_BORDER;
  // Room for the picture and its margins, designed at 96 dots per inch.
  int dpi = ScreenDpiY();
  SIZE size;
  GetBitmapSize(bitmap, size);
  W = std::max<int32_t>(W, size.cx + ScaleDesignSize(6, dpi));
  H = std::max<int32_t>(H, size.cy + ScaleDesignSize(4, dpi));
}

// The look is settled here, once: a later change of theming does not alter Classic, though
// DrawThemed can still fall back at drawing time.
TUiBitmapButton* TUiBitmapButton::Construct(TUiObject* parent, int id, int x, int y, int w, int h,
                                            HBITMAP bitmap, COLORREF transparent) {
  if (!bitmap) return nullptr;
  auto b = new TUiBitmapButton(parent, id, x, y, w, h, bitmap, !ThemedControlsAllowed());
  b->Transparent = transparent;
  return b;
}

TUiBitmapButton* TUiBitmapButton::ConstructClassic(TUiObject* parent, int id, int x, int y, int w, int h,
                                                   HBITMAP bitmap, HBITMAP disabled) {
  if (!bitmap) {
    // The button would have owned this bitmap too, so it is freed on refusal; the caller has
    // nothing left to release in either case.
    if (disabled) DeleteObject(disabled);
    return nullptr;
  }
  auto b = new TUiBitmapButton(parent, id, x, y, w, h, bitmap, true);
  b->DisabledBitmap = disabled;
  b->Transparent = RGB(0, 0, 0);
  return b;
}

void TUiBitmapButton::Destruct() {
  for (HBITMAP* b : {&Bitmap, &DisabledBitmap}) {
    if (*b) DeleteObject(*b);
    *b = nullptr;
  }
  TUiButton::Destruct();
}

bool TUiBitmapButton::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_LBUTTONUP: HandleLButtonUp(m); return true;
      case WM_MOUSEMOVE: HandleMouseMove(m); return true;
      case WM_MOUSELEAVE: HandleMouseLeave(m); return true;
      case WM_LBUTTONDBLCLK: HandleDoubleClick(m); return true;
      case WmUiDrawItem:  // forwarded by a grid dialog
        // The button to draw is looked up by the CtlID in the structure, not taken to be this one.
        DrawOwnedButton(Parent, *reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam));
        m.Result = 1;
        return true;
    }
  }
  return TUiButton::Dispatch(m);
}

void TUiBitmapButton::HandleLButtonDown(TUiMessage& m) {
  // Must come before DefaultProc, because the standard button procedure moves the focus to the
  // button.
  FocusBefore = GetFocus();
  DefaultProc(m);
}

// The button takes the focus while pressed; the field it serves gets it back.
void TUiBitmapButton::HandleLButtonUp(TUiMessage& m) {
  DefaultProc(m);
  // DefaultProc has already sent the click to the parent, whose handler may have destroyed the
  // noted window; hence the IsWindow test.
  if (FocusBefore && IsWindow(FocusBefore) && FocusBefore != Window) SetFocus(FocusBefore);
}

void TUiBitmapButton::HandleDoubleClick(TUiMessage& m) { RepeatDoubleClick(Window, m); }

void RepeatDoubleClick(HWND window, TUiMessage& m) {
  // An owner-drawn button answers a double click with a notification instead of a press. Posting a
  // button-down sends the second click through the ordinary press path.
  PostMessageA(window, WM_LBUTTONDOWN, m.WParam, m.LParam);
  m.Result = 0;
}

// Without the default-push-button flags the dialog manager does not treat this as a candidate
// default button, whose restyling would replace BS_OWNERDRAW.
void TUiBitmapButton::HandleGetDlgCode(TUiMessage& m) { m.Result = DLGC_BUTTON; }

void TUiBitmapButton::HandleMouseMove(TUiMessage& m) {
  TrackHover(Window, Classic, Tracking, Hot);
  DefaultProc(m);
}

void TUiBitmapButton::HandleMouseLeave(TUiMessage& m) {
  EndHover(Window, Tracking, Hot);
  DefaultProc(m);
}

void TrackHover(HWND window, bool classic, bool& tracking, bool& hot) {
  if (classic || tracking) return;
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, window, 1};
  // The flags change only on success, so after a failure the next mouse move asks again.
  if (TrackMouseEvent(&tme)) {
    tracking = hot = true;
    InvalidateRect(window, nullptr, TRUE);
  }
}

void EndHover(HWND window, bool& tracking, bool& hot) {
  // Windows drops the tracking request once it has reported the leave; clearing the flag lets the
  // next move make a new one.
  tracking = hot = false;
  InvalidateRect(window, nullptr, TRUE);
}

void TUiBitmapButton::DrawItem(HDC dc, const RECT& rect, UINT itemState) {
  if (Classic) DrawClassic(dc, rect, itemState); else DrawThemed(dc, rect, itemState);
}

void TUiBitmapButton::DrawThemed(HDC dc, const RECT& rect, UINT itemState) {
  HTHEME theme = OpenThemeDataSafe(Window, L"BUTTON");
  if (!theme) {  // no theme at drawing time: the classic look
    DrawClassic(dc, rect, itemState);
    return;
  }
  bool pressed = itemState & ODS_SELECTED;
  // Disabled outranks pressed, and pressed outranks hot.
  int state = (itemState & ODS_DISABLED) ? PBS_DISABLED : pressed ? PBS_PRESSED : Hot ? PBS_HOT : PBS_NORMAL;
  if (IsThemeBackgroundPartiallyTransparentSafe(theme, BP_PUSHBUTTON, state))
    DrawThemeParentBackgroundSafe(Window, dc, &rect);
  DrawThemeBackgroundSafe(theme, dc, BP_PUSHBUTTON, state, &rect, nullptr);
  // Starts as the whole rectangle, so the picture has a place even if the theme call leaves it
  // unchanged.
  RECT content = rect;
  GetThemeBackgroundContentRectSafe(theme, dc, BP_PUSHBUTTON, state, &rect, &content);
  CloseThemeDataSafe(theme);
  if (pressed) OffsetRect(&content, 1, 1);
  DrawBitmapTransparent(dc, Bitmap, Transparent, content);
}

void TUiBitmapButton::DrawClassic(HDC dc, const RECT& rect, UINT itemState) {
  bool pressed = itemState & ODS_SELECTED;
  int right = rect.right - 1, bottom = rect.bottom - 1;
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
  HGDIOBJ oldPen = SelectObject(dc, light);
  MoveToEx(dc, right, rect.top, nullptr);
  LineTo(dc, rect.left, rect.top);
  LineTo(dc, rect.left, bottom);
  HPEN shadow = nullptr;
  if (!pressed) {
    shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    SelectObject(dc, shadow);
    MoveToEx(dc, rect.left, bottom, nullptr);
    LineTo(dc, right, bottom);
    // LineTo leaves out its end point, so stopping one above the top still paints the top right
    // corner.
    LineTo(dc, right, rect.top - 1);
  }
  // The pens must be out of the device context before they are deleted.
  SelectObject(dc, oldPen);
  DeleteObject(light);
  if (shadow) DeleteObject(shadow);

  // The area inside the one-pixel frame: a 24 by 22 button at 0,0 gives 1,1 to 23,21, and 2,2 to
  // 24,22 while pressed.
  RECT inner{rect.left + 1, rect.top + 1, right, bottom};
  if (pressed) OffsetRect(&inner, 1, 1);
  HBITMAP shown = (itemState & ODS_DISABLED) && DisabledBitmap ? DisabledBitmap : Bitmap;
  COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  DrawBitmapCentered(dc, shown, inner, Rop);
  SetBkColor(dc, oldBack);
}

void DrawOwnedButton(TUiObject* parent, const DRAWITEMSTRUCT& item) {
  if (!parent) return;
  // An unknown id or a child of another class fails the cast and is ignored.
  if (auto b = dynamic_cast<TUiBitmapButton*>(parent->ChildWithId(int(item.CtlID))))
    b->DrawItem(item.hDC, item.rcItem, item.itemState);
}
