// The live buttons and options of a filled blank: their controls' messages,
// keys and drawing, and the options' exchange with the archive.
#include "blanks/LiveControls.h"

#include <windowsx.h>
#include <uxtheme.h>
#include <vssym32.h>

#include "blanks/BlankArchive.h"
#include "blanks/BlankDevice.h"
#include "core/PStr.h"
#include "core/TByteBlock.h"
#include "core/TTypedValue.h"
#include "editors/TUniEditor.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TStatusBarWindow.h"
#include "winframe/TViewFrame.h"
#include "winframe/VisualStyles.h"

namespace {
// Gives the buttons and options of a filled blank real Windows controls, each tied to its blank
// object through OwnerObject. The objects create, refresh and free the controls; the controls turn
// keys, focus, mouse moves and clicks into messages to the view's window or into calls on the
// object, which fires the events. gLive holds the hooks that both sides share, and each hook is
// tested before it is called. An option's Checked can lag behind its check box, so AcceptInput
// runs before the value is handed out.
TLiveViewHooks gLive;

int32_t NextNumber(TUniEditor* view) { return gLive.NextControlNumber ? gLive.NextControlNumber(view) : 0; }

// The control's window made, or the control freed; the object keeps its window handle.
template <class Control>
bool MadeWindow(TBlankObject& object, Control*& control) {
  // On failure the caller's pointer is cleared along with the control, so a later CreateControl
  // can try again instead of using a freed object.
  if (!control->CreateHandle() || !control->Window) {
    TUiObject::Free(control);
    control = nullptr;
    return false;
  }
  // Through the base reference this is the window handle of the blank object, not the control
  // pointer of the same name in the derived classes.
  object.Control = control->Window;
  return true;
}

// The pixel rectangle of the object as a control's place in the view.
RECT ObjectRect(TBlankObject* o) {
  // An object that is neither a button nor an option gives an empty rectangle at 0, 0.
  RECT r{};
  if (auto* b = dynamic_cast<TButtonObject*>(o)) b->GetPixelRect(r);
  else if (auto* p = dynamic_cast<TOptionObject*>(o)) p->GetPixelRect(r);
  return r;
}
}  // namespace

void SetLiveViewHooks(const TLiveViewHooks& hooks) { gLive = hooks; }
const TLiveViewHooks& LiveViewHooks() { return gLive; }

bool IsLiveObject(const TBlankObject* o) {
  return dynamic_cast<const TButtonViewObject*>(o) || dynamic_cast<const TOptionViewObject*>(o);
}

// Null for a window that has no object or whose object is not a live control.
TBlankObject* LiveObjectOfWindow(HWND window) {
  auto* c = dynamic_cast<TLiveControl*>(ObjectFromHandle(window));
  return c ? c->OwnerObject : nullptr;
}

//--- the control base

TLiveControl::TLiveControl(TUiObject* parent, TBlankObject* owner, const std::string& caption, int32_t number)
    : TUiControl(parent, number, caption.c_str(), 0, 0, 10, 10), OwnerObject(owner) {
  RECT r = ObjectRect(owner);
  // The 10 by 10 size given to the base is only a placeholder; the window is made later, with the
  // object's own rectangle.
  X = r.left, Y = r.top, W = r.right - r.left, H = r.bottom - r.top;
  // Assigned, not added, so derived constructors may add their button styles only after this one
  // has run.
  Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
}

// Moves without drawing and then repaints frame and background at once, so the control appears in
// its new place in one step.
void TLiveControl::Place() {
  if (!Window) return;
  RECT r = ObjectRect(OwnerObject);
  SetWindowPos(Window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

// Does nothing when the view is not inside a TViewFrame or the frame has no status bar.
void TLiveControl::RepaintStatus() {
  TUniEditor* view = View();
  auto* frame = view ? dynamic_cast<TViewFrame*>(view->Parent) : nullptr;
  if (frame && frame->StatusBar) UpdateWindowNow(frame->StatusBar);
}

// The control claims all keys, so moving between inputs has to be done here. Keys that move go to
// the view as previous or next input, and Escape and the page keys are passed on as if pressed in
// the view. Everything else is offered to the event handler first and reaches the standard control
// only if that declines.
void TLiveControl::HandleKey(TUiMessage& m) {
  HWND view = View() ? View()->Window : nullptr;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  m.Result = 0;
  switch (m.WParam) {
    case VK_TAB:
      if (view) SendMessageA(view, shift ? WmLivePrevInput : WmLiveNextInput, m.WParam, 0);
      return;
    case VK_RETURN:
      // Enter alone moves to the next input; with Ctrl or Shift it falls through and reaches the
      // view as a key press.
      if (!ctrl && !shift) {
        if (view) SendMessageA(view, WmLiveNextInput, 0, 0);
        return;
      }
      [[fallthrough]];
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
      if (view) SendMessageA(view, WM_KEYDOWN, m.WParam, m.LParam);
      return;
    case VK_LEFT:
    case VK_UP:
      if (view) SendMessageA(view, WmLivePrevInput, m.WParam, 0);
      return;
    case VK_RIGHT:
    case VK_DOWN:
      if (view) SendMessageA(view, WmLiveNextInput, m.WParam, 0);
      return;
    case VK_F5:
      if (gLive.SaveToArchive && View()) gLive.SaveToArchive(View(), true);
      // F5 is used up even when no save hook is set.
      return;
  }
  if (!FireKey(m.WParam)) DefaultProc(m);
}

bool TLiveControl::Dispatch(TUiMessage& m) {
  // Messages with Route set skip all the handling below and go straight to the base class.
  if (m.Route) return TUiControl::Dispatch(m);
  TUniEditor* view = View();
  HWND viewWindow = view ? view->Window : nullptr;
  switch (m.Msg) {
    case WM_GETDLGCODE:
      DefaultProc(m);
      // Added after the default answer, which sets Result. Without these flags a dialog-style
      // message loop would keep Tab and the arrows, and HandleKey would not see them.
      m.Result |= DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB;
      return true;
    case WM_SETFOCUS: {
      // Windows can hide focus rectangles and accelerator underlines until the keyboard is used;
      // clearing that state shows the focus also after a mouse click.
      const LRESULT ui = SendMessageA(Window, WM_QUERYUISTATE, 0, 0);
      if (ui & (UISF_HIDEFOCUS | UISF_HIDEACCEL))
        SendMessageA(Window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
      DefaultProc(m);
      // The edit menu is attached while the control has the focus and detached again in
      // WM_KILLFOCUS, so the two calls must stay paired.
      if (gLive.AttachEditMenu && view) gLive.AttachEditMenu(view, true);
      UpdateWindowNow(this);
      RepaintStatus();
      if (viewWindow) SendMessageA(viewWindow, WmLiveFocused, 0, LPARAM(OwnerObject));
      return true;
    }
    case WM_KILLFOCUS:
      DefaultProc(m);
      if (gLive.AttachEditMenu && view) gLive.AttachEditMenu(view, false);
      UpdateWindowNow(this);
      return true;
    case WM_MOUSEMOVE:
      if (viewWindow) SendMessageA(viewWindow, WmLiveMouseOver, 0, LPARAM(OwnerObject));
      DefaultProc(m);
      return true;
    case WM_KEYDOWN: HandleKey(m); return true;
    case WM_CONTEXTMENU: {
      // The macros keep the sign of the coordinates, which can be negative on a monitor to the
      // left of or above the main one.
      POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      if (viewWindow) PopupEditMenu(viewWindow, p);
      m.Result = 0;
      return true;
    }
    case WM_COMMAND:
      m.Result = viewWindow ? SendMessageA(viewWindow, WM_COMMAND, m.WParam, m.LParam) : 0;
      return true;
    case WM_MOVE: {
      RECT r = ObjectRect(OwnerObject);
      RECT now;
      GetWindowRect(Window, &now);
      // Only the first point, left and top, is converted to the parent's coordinates; right and
      // bottom remain screen values and must not be used.
      MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&now), 1);
      // Puts the control back when something other than its object moved it, for example scrolling
      // of the parent. The correction is posted so that the current move can finish first. Place
      // causes another WM_MOVE, but by then the position matches and nothing more is posted.
      if (now.left != r.left || now.top != r.top) PostMessageA(Window, WmLivePlace, 0, MAKELPARAM(r.left, r.top));
      DefaultProc(m);
      return true;
    }
    case WmLivePlace: Place(); m.Result = 0; return true;
    case WmLivePass1525:
    case WmLivePass1527:
    case WmLiveQuery:
      m.Result = viewWindow ? SendMessageA(viewWindow, m.Msg, m.WParam, m.LParam) : 0;
      return true;
  }
  // Compared outside the switch because the message number comes from a call and cannot be a case
  // label. The status bar is painted before and after, since the event may run for a while and
  // change it.
  if (m.Msg == FireMessage()) {
    RepaintStatus();
    Fire(LOWORD(m.WParam));
    RepaintStatus();
    m.Result = 0;
    return true;
  }
  return TUiControl::Dispatch(m);
}

//--- button

TButtonControl::TButtonControl(TUiObject* parent, uint32_t flags, TButtonViewObject* owner, const std::string& caption,
                               int32_t number)
    : TLiveControl(parent, owner, caption, number) {
  // Bit 1 of the flags forces own drawing, and a picture needs it, as the standard button would
  // not lay out picture and caption.
  OwnerDrawn = (flags & 1) || owner->HasPicture() ? 1 : 0;
  ClassicLook = !ThemedControlsAllowed() || !(GetThemeAppPropertiesSafe() & STAP_ALLOW_CONTROLS) ? 1 : 0;
  if (OwnerDrawn) Style |= BS_OWNERDRAW;
  else if ((flags & 2) || caption.find('\r') != std::string::npos) Style |= BS_MULTILINE;
}

bool TButtonControl::FireKey(WPARAM key) {
  auto* o = static_cast<TButtonViewObject*>(OwnerObject);
  return o->FireKeyEvent(key);
}

void TButtonControl::Fire(uint16_t number) { static_cast<TButtonViewObject*>(OwnerObject)->FireClick(number); }

bool TButtonControl::Dispatch(TUiMessage& m) {
  if (!m.Route && OwnerDrawn) {
    switch (m.Msg) {
      case WM_LBUTTONDBLCLK:  // a quick second click presses the button again
        PostMessageA(Window, WM_LBUTTONDOWN, m.WParam, m.LParam);
        m.Result = 0;
        return true;
      case WM_MOUSEMOVE:
        // Tracking keeps the request from being repeated at every mouse move. Windows ends the
        // tracking when it reports the leave, so WM_MOUSELEAVE clears the flag and the next entry
        // asks again.
        if (!ClassicLook && !Tracking) {
          TRACKMOUSEEVENT t{sizeof t, TME_LEAVE | TME_HOVER, Window, 1};
          if (TrackMouseEvent(&t)) {
            Tracking = Hot = 1;
            InvalidateRect(Window, nullptr, FALSE);
          }
        }
        // Leaves the switch without returning, so the base class still tells the view which object
        // the mouse is over.
        break;
      case WM_MOUSELEAVE:
        DefaultProc(m);
        if (!ClassicLook) {
          Tracking = Hot = 0;
          InvalidateRect(Window, nullptr, FALSE);
        }
        return true;
    }
  }
  if (!m.Route && m.Msg == WmLiveDrawItem) {  // the view passes its WM_DRAWITEM on
    if (OwnerDrawn) Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam));
    else DefaultProc(m);
    return true;
  }
  return TLiveControl::Dispatch(m);
}

// Paints the button face, themed or classic, and then the picture and caption in the rectangles
// LayoutPicture makes from the whole button. If no theme can be opened, the classic look is used
// even when ClassicLook is 0.
void TButtonControl::Draw(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool selected = item.itemState & ODS_SELECTED, focused = item.itemState & ODS_FOCUS;
  HTHEME theme = ClassicLook ? nullptr : OpenThemeDataSafe(Window, L"BUTTON");
  if (!theme) {
    RECT content = r;
    if (focused) InflateRect(&content, -1, -1);
    DrawFrameControl(dc, &content, DFC_BUTTON, DFCS_BUTTONPUSH | (selected ? DFCS_FLAT | DFCS_PUSHED : 0));
    InflateRect(&content, -2, -2);
    if (focused) {
      RECT f = content;
      InflateRect(&f, -1, -1);
      DrawFocusRect(dc, &f);
    }
  } else {
    // The first match wins: a disabled button never looks pressed, and a pressed one does not look
    // hot although the mouse is over it.
    int state = (item.itemState & ODS_DISABLED) ? PBS_DISABLED
                : selected                      ? PBS_PRESSED
                : Hot                           ? PBS_HOT
                : focused                       ? PBS_DEFAULTED
                                                : PBS_NORMAL;
    // Themed buttons can have see-through corners, so the background is filled first or old pixels
    // would show there.
    if (IsThemeBackgroundPartiallyTransparentSafe(theme, BP_PUSHBUTTON, state))
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawThemeBackgroundSafe(theme, dc, BP_PUSHBUTTON, state, &r, nullptr);
    RECT content = r;
    GetThemeBackgroundContentRectSafe(theme, dc, BP_PUSHBUTTON, state, &r, &content);
    if (focused) DrawFocusRect(dc, &content);
    CloseThemeDataSafe(theme);
  }
  auto* o = static_cast<TButtonViewObject*>(OwnerObject);
  RECT picture, caption;
  o->LayoutPicture(r, picture, caption);
  // theme is already closed here and serves only as a flag. The classic pressed look shifts the
  // content by one pixel; the themed one shows it by its background.
  if (!theme && selected) OffsetRect(&picture, 1, 1), OffsetRect(&caption, 1, 1);
  if (o->HasPicture()) o->Image.Draw(dc, picture);
  HFONT font = HFONT(SendMessageA(Window, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  std::string text = o->HasMultiLineCaption() ? o->MultiLineCaption() : o->Caption;
  DrawTextA(dc, text.c_str(), int(text.size()), &caption,
            DT_CENTER | DT_NOPREFIX | (o->HasMultiLineCaption() ? DT_WORDBREAK : DT_VCENTER | DT_SINGLELINE));
  // The font belongs to the control, so it must not stay selected in a device context that was
  // only lent for this drawing.
  SelectObject(dc, old);
}

// The control goes first, since its window may still use BoldFont.
TButtonViewObject::~TButtonViewObject() {
  if (Control) TUiObject::Free(Control);
  Control = nullptr;
  if (BoldFont) DeleteObject(BoldFont);
}

bool TButtonViewObject::CreateControl(TUniEditor* owner, uint32_t flags) {
  // An existing control counts as success, so repeated calls are harmless; without an owner window
  // the answer is false.
  if (Control || !owner || !owner->Window) return Control != nullptr;
  CreatedX = X, CreatedY = Y;
  // Kept so that RefreshControl can make the control later with the same flags.
  CreationFlags = flags;
  ControlId = NextNumber(owner);
  Control = new TButtonControl(owner, flags, this, HasMultiLineCaption() ? MultiLineCaption() : Caption, ControlId);
  if (!MadeWindow(*this, Control)) return false;
  RefreshControl();
  return true;
}

// Makes the control if it is missing and then brings font, caption and place in line with the
// object. CreateControl calls back here only after Control is set, so the two do not call each
// other without end.
void TButtonViewObject::RefreshControl() {
  if (!Control && Owner && Owner->Window) CreateControl(Owner, CreationFlags);
  if (!Control || !Control->Window) return;
  // The page's bold font is made once and only for a button without a font of its own; the object
  // keeps it for later refreshes and deletes it in its destructor.
  if (!Font.HasFont() && !BoldFont && Owner) {
    LOGFONTA f;
    PageFontDesc(Owner, true, f);
    BoldFont = MakeScreenFont(f);
  }
  Font.ApplyTo(Control->Window, BoldFont);
  std::string text = HasMultiLineCaption() ? MultiLineCaption() : Caption;
  SetWindowTextA(Control->Window, text.c_str());
  RECT r;
  GetPixelRect(r);
  MoveWindow(Control->Window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

bool TButtonViewObject::Focus() {
  if (!Control || !Control->Window) return false;
  SetFocus(Control->Window);
  return true;
}

bool TButtonViewObject::FireKeyEvent(WPARAM key) {
  // GetKeyState is negative while a key is down, so only keys pressed with Ctrl or Shift become
  // events. False sends the key on to the standard control.
  if (GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) return false;
  return gLive.FireKeyEvent && Owner && gLive.FireKeyEvent(Owner, key, Name, Caption);
}

void TButtonViewObject::FireClick(uint16_t number) {
  // The message carries only 16 bits of the number, so the id is cut the same way: 70000 arrives
  // as 4464.
  if (number != uint16_t(ControlId) || !gLive.FireEvent || !Owner) return;
  gLive.FireEvent(Owner, EventName, Name, Caption);
}

//--- option

TOptionControl::TOptionControl(TUiObject* parent, TOptionViewObject* owner, const std::string& caption, int32_t number)
    : TLiveControl(parent, owner, caption, number) {
  // An automatic check box changes its own state before it reports the click, so FireChange
  // already reads the new value.
  Style |= BS_AUTOCHECKBOX;
}

bool TOptionControl::FireKey(WPARAM key) { return static_cast<TOptionViewObject*>(OwnerObject)->FireKeyEvent(key); }

void TOptionControl::Fire(uint16_t number) { static_cast<TOptionViewObject*>(OwnerObject)->FireChange(number); }

TOptionViewObject::~TOptionViewObject() {
  AssignByteBlock(ValueBlock, nullptr);
  if (Control) TUiObject::Free(Control);
  Control = nullptr;
}

bool TOptionViewObject::CreateControl(TUniEditor* owner) {
  if (Control || !owner || !owner->Window) return Control != nullptr;
  CreatedX = X, CreatedY = Y;
  ControlId = NextNumber(owner);
  Control = new TOptionControl(owner, this, Caption, ControlId);
  if (!MadeWindow(*this, Control)) return false;
  RefreshControl();
  return true;
}

// Without a window only Checked changes; RefreshControl carries it into the check box once there
// is one.
void TOptionViewObject::SetChecked(bool on) {
  Checked = on ? 1 : 0;
  if (Control && Control->Window) SendMessageA(Control->Window, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Without a window Checked stays as it was, and the answer is still true.
bool TOptionViewObject::AcceptInput() {
  if (Control && Control->Window) Checked = SendMessageA(Control->Window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  return true;
}

// Takes the state from the check box first, so the text is right even if nothing has been accepted
// since the last click.
std::string TOptionViewObject::GetValueText() {
  AcceptInput();
  PStr t;
  LogicalText(Checked != 0, t);
  return std::string(t.View());
}

void TOptionViewObject::SetValueBlock(TByteBlock* block) { AssignByteBlock(ValueBlock, block); }

bool TOptionViewObject::FireKeyEvent(WPARAM key) {
  if (GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) return false;
  return gLive.FireKeyEvent && Owner && gLive.FireKeyEvent(Owner, key, Variable, GetValueText());
}

void TOptionViewObject::FireChange(uint16_t number) {
  if (number != uint16_t(ControlId)) return;
  // Set before the event fires and also when no hook is present, so the change is recorded either
  // way.
  Modified = 1;
  if (gLive.FireEvent && Owner) gLive.FireEvent(Owner, EventName, Variable, GetValueText());
}

void TOptionViewObject::RefreshControl() {
  if (!Control && Owner && Owner->Window) CreateControl(Owner);
  if (!Control || !Control->Window) return;
  // Writes the stored state into the check box, which a newly made window needs because it starts
  // unchecked.
  SetChecked(Checked != 0);
  Font.ApplyTo(Control->Window, Owner ? Owner->Font : nullptr);
  SetWindowTextA(Control->Window, Caption.c_str());
  RECT r;
  GetPixelRect(r);
  MoveWindow(Control->Window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// Only direction 1, giving the value out, is handled; any other returns false and leaves value
// alone. The new TFieldValue passes to the caller, with type 6 for a logical value and 1 or 0 as
// its content.
bool TOptionViewObject::ExchangeValue(int direction, TFieldValue*& value) {
  if (direction != 1) return false;
  AcceptInput();
  value = new TFieldValue;
  value->Type = 6;
  value->Name = Variable;
  value->Value = Checked;
  return true;
}

// The last logical value of the option's name sets it; without one it is cleared.
bool TOptionViewObject::TakeArchiveValue(const TArchiveRecord& record) {
  bool on = false;
  for (const TFieldValue& v : record.Values)
    if (v.Type == 6 && v.Name == Variable) on = v.Value != 0;
  // Applied even when the record holds no value of this name, so a tick from an earlier record
  // does not remain.
  SetChecked(on);
  return true;
}

bool TOptionViewObject::Focus() {
  if (!Control || !Control->Window) return false;
  SetFocus(Control->Window);
  return true;
}
