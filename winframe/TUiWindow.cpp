// The generic window of the framework.
#include "winframe/TUiWindow.h"

#include <shellapi.h>
#include <commctrl.h>
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiClient.h"
#include "winframe/TUiScroller.h"

// Takes a window from its attribute record to a live handle and answers its messages. CreateHandle
// creates or adopts the window, and AfterCreate then builds the children, reached through
// WM_CREATE or, for a system class, directly after subclassing. Dispatch hands messages without a
// Route to virtual handlers, many of which end in DefaultProc, where the saved procedure or the
// subclass chain answers. X, Y, W and H are requests before creation and follow the window's
// normal placement afterwards.
TUiWindow::TUiWindow(TUiObject* parent, const char* title) : TUiObject(parent), Title(title ? title : "") {
  if (!parent) {
    Style = WS_OVERLAPPEDWINDOW;
    SavedProc = DefWindowProcA;
  } else if (parent->IsMdiClient()) {
    Style = WS_CLIPSIBLINGS;
    SavedProc = DefMDIChildProcA;
    SetFlag(UiFlagMdiChild, true);
  } else {
    Style = WS_VISIBLE;
    SavedProc = DefWindowProcA;
  }
}

void TUiWindow::Destruct() {
  Title.clear();
  // The window owns its scroller and frees it ahead of the base's teardown.
  if (Scroller) TUiScroller::Free(Scroller);
  TUiObject::Destruct();
}

void TUiWindow::DefaultProc(TUiMessage& m) {
  // Only the object's own window gets its procedure; a route that ends on
  // another object's record leaves the answer as it is.
  if (!Window || m.Window != Window) return;
  // A subclassed window continues along the subclass chain, which leads to the original procedure
  // by itself.
  if (IsSubclassed())
    m.Result = DefSubclassProc(m.Window, m.Msg, m.WParam, m.LParam);
  else if (SavedProc)
    m.Result = CallWindowProcA(SavedProc, m.Window, m.Msg, m.WParam, m.LParam);
}

bool TUiWindow::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    // The client's scroll bars follow where its windows stand; the system's
    // MDI client of Wine recounts them only when the client itself resizes.
    if (HasFlag(UiFlagMdiChild) && Parent && Parent->Window && m.Window == Window &&
        (m.Msg == WM_WINDOWPOSCHANGED || m.Msg == WM_DESTROY))
      PostMessageA(Parent->Window, WmMdiCalcChildScroll, 0, 0);
    switch (m.Msg) {
      case WM_CREATE: HandleCreate(m); return true;
      case WM_MOVE: HandleMove(m); return true;
      case WM_SIZE: HandleSize(m); return true;
      case WM_ACTIVATE: HandleActivate(m); return true;
      case WM_PAINT: HandlePaint(m); return true;
      case WM_SHOWWINDOW: HandleShowWindow(m); return true;
      case WM_NOTIFY: HandleNotify(m); return true;
      case WM_SYSCOMMAND: HandleSysCommand(m); return true;
      case WM_HSCROLL: HandleHScroll(m); return true;
      case WM_VSCROLL: HandleVScroll(m); return true;
      case WM_LBUTTONDOWN: HandleLButtonDown(m); return true;
      case WM_MDIACTIVATE: HandleMdiActivate(m); return true;
      case WM_DROPFILES: HandleDropFiles(m); return true;
    }
  }
  return TUiObject::Dispatch(m);
}

int TUiWindow::GetControlId() { return int(Id); }

void TUiWindow::FillClassInfo(WNDCLASSEXA& wc) { TUiObject::FillClassInfo(wc); }

bool TUiWindow::CreateHandle() {
  // A nonzero Status marks an earlier failure and blocks creation.
  if (Status != 0) return false;
  SetFlag(UiFlagCreateWithParent, false);
  HWND parentWindow = Parent ? Parent->Window : nullptr;
  // A bound item already exists in the parent, so it is looked up by its id instead of created.
  if (HasFlag(UiFlagBoundItem)) {
    Window = GetDlgItem(parentWindow, GetControlId());
  } else if (RegisterClassOnce()) {
    // Creations nest, since AfterCreate makes children while the outer call still runs; each level
    // therefore puts the previous object back.
    TUiObject* saved = UiCreatingObject;
    UiCreatingObject = this;
    HWND made = nullptr;
    if (HasFlag(UiFlagMdiChild)) {
      MDICREATESTRUCTA mcs{};
      mcs.szClass = ClassName();
      mcs.szTitle = Title.c_str();
      mcs.hOwner = GetModuleHandleA(nullptr);
      mcs.x = X;
      mcs.y = Y;
      mcs.cx = W;
      mcs.cy = H;
      mcs.style = Style | 0x40CF0000;
      // A child created hidden must not start maximized.
      if (!(Style & WS_VISIBLE)) mcs.style &= ~DWORD(WS_MAXIMIZE);
      if (Parent && Parent->IsMdiClient() && parentWindow)
        made = reinterpret_cast<HWND>(SendMessageA(parentWindow, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    } else {
      made = CreateWindowExA(ExStyle, ClassName(), Title.c_str(), Style, X, Y, W, H, parentWindow,
                             reinterpret_cast<HMENU>(Id), GetModuleHandleA(nullptr), Param);
    }
    // A creation that failed before any message must not leave this object to the next window.
    UiCreatingObject = saved;
    // The window may already have been destroyed by its own creation messages.
    if (made && IsWindow(made)) Window = made;
  }
  if (Window && !ObjectFromHandle(Window)) {
    // A window of a system class ("Button", "Edit"...): bound after the fact.
    SavedProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Window, GWLP_WNDPROC));
    // The procedure is read before this call, while it is still the system's own.
    SubclassControl();
    AfterCreate();
  }
  // A refusal keeps its own status, so the caller can tell it from a plain failure.
  if (!Window && Status != UiStatusRefused) Status = UiStatusNotCreated;
  return Status == 0;
}

void TUiWindow::AfterCreate() {
  CreateChildren();
  if (HasFlag(UiFlagMdiChild)) SetFocus(Window);
  if (Scroller) Scroller->SetBarRange();
  // Replaces CW_USEDEFAULT and other requests with the values the system chose.
  UpdateAttrFromWindow();
  if (AcceptsFiles()) {
    DragAcceptFiles(Window, TRUE);
    AcceptingDrops = true;
  }
}

void TUiWindow::HandleVScroll(TUiMessage& m) { ScrollMessage(m, false); }
void TUiWindow::HandleHScroll(TUiMessage& m) { ScrollMessage(m, true); }

// The window's own bar goes to the scroller; a control's bar is routed.
void TUiWindow::ScrollMessage(TUiMessage& m, bool horizontal) {
  // A window without a bar of its own receives these messages from scroll bar controls.
  if (!(GetWindowLongA(Window, GWL_STYLE) & (horizontal ? WS_HSCROLL : WS_VSCROLL)))
    RouteScroll(m);
  else if (!Scroller)
    DefaultProc(m);
  else if (horizontal)
    Scroller->HScroll(LOWORD(m.WParam), HIWORD(m.WParam));
  else
    Scroller->VScroll(LOWORD(m.WParam), HIWORD(m.WParam));
}

void TUiWindow::HandleDestroy(TUiMessage& m) {
  // The registration is undone while the handle still exists.
  if (AcceptingDrops) {
    DragAcceptFiles(Window, FALSE);
    AcceptingDrops = false;
  }
  TUiObject::HandleDestroy(m);
}

void TUiWindow::HandleActivate(TUiMessage& m) {
  TUiObject::HandleActivate(m);
  if (!HasFlag(UiFlagDialogKeys)) return;
  // The focused child is remembered on the way out and focused again on the way in.
  if (IsActivationMessage(m)) RestoreFocus(); else SaveFocus();
}

void TUiWindow::HandleMdiActivate(TUiMessage& m) { HandleActivate(m); }

void TUiWindow::HandleCreate(TUiMessage& m) {
  AfterCreate();
  // An answer of -1 makes the system destroy the window, and CreateHandle then gets no handle.
  if (Status == UiStatusRefused) m.Result = -1; else DefaultProc(m);
}

void TUiWindow::HandlePaint(TUiMessage&) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Window, &ps);
  // The scroller brackets Paint, so painting code runs between BeginView and EndView on the same
  // context.
  if (Scroller) Scroller->BeginView(dc, ps);
  Paint(dc, ps);
  if (Scroller) Scroller->EndView();
  EndPaint(Window, &ps);
}

void TUiWindow::Paint(HDC, PAINTSTRUCT&) {}

void TUiWindow::HandleSize(TUiMessage& m) {
  if (Scroller && m.WParam != SIZE_MINIMIZED) Scroller->SetPageSize();
  // A maximized or minimized size is not recorded, so W and H keep the normal size.
  if (m.WParam == SIZE_RESTORED) {
    RECT r;
    GetWindowRect(Window, &r);
    W = r.right - r.left;
    H = r.bottom - r.top;
  }
  DefaultProc(m);
}

void TUiWindow::HandleMove(TUiMessage& m) {
  UpdateAttrFromWindow();
  DefaultProc(m);
}

// Notes the button's release; the message is still dispatched.
static bool NoteButtonUp(const MSG& msg, void* released) {
  if (msg.message == WM_LBUTTONUP) *static_cast<bool*>(released) = true;
  return false;
}

// Holding the button scrolls in a loop inside this handler. Each round drains the waiting
// messages, scrolls one step and pauses. Any of those messages may free the scroller or the
// window, so both are tested again before use.
void TUiWindow::HandleLButtonDown(TUiMessage& m) {
  if (Scroller && Scroller->AutoMode) {
    SetCapture(Window);
    bool released = false;
    // Ends on the button's release, or when the capture was taken away (also
    // when a message freed this window).
    while (!released && Window && GetCapture() == Window) {
      TPumped p;
      do {
        p = PumpMessage(0, NoteButtonUp, &released);
      } while (p == TPumped::Taken && !released);
      if (p == TPumped::Quit || released || !Scroller) break;
      Scroller->AutoScroll();
      WaitForMessage(20);
    }
    // Capture that has passed to another window is left to it.
    if (Window && GetCapture() == Window) ReleaseCapture();
  }
  DefaultProc(m);
}

void TUiWindow::HandleSysCommand(TUiMessage& m) {
  if (HasFlag(UiFlagDialogKeys)) {
    // The system uses the low four bits of the command itself: 0xF022 still counts as 0xF020,
    // SC_MINIMIZE.
    if ((m.WParam & 0xFFF0) == SC_MINIMIZE)
      SaveFocus();
    else if (m.WParam >= 0xF120 && m.WParam <= 0xF12F)
      RestoreFocus();
  }
  DefaultProc(m);
}

void TUiWindow::HandleNotify(TUiMessage& m) { DefaultProc(m); }

void TUiWindow::HandleShowWindow(TUiMessage& m) {
  // LParam is 0 when the change comes from a direct ShowWindow call and not from the parent's
  // state; only then does the label follow, without taking the activation.
  if (Label && Label->Window && m.LParam == 0) ShowWindow(Label->Window, m.WParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  DefaultProc(m);
}

void TUiWindow::HandleDropFiles(TUiMessage& m) {
  if (!AcceptingDrops) {
    DefaultProc(m);
    return;
  }
  HDROP drop = reinterpret_cast<HDROP>(m.WParam);
  char name[256] = "";
  // Only the first dropped file is taken, its name cut to 255 characters.
  DragQueryFileA(drop, 0, name, sizeof name);
  if (name[0]) {
    SetForegroundWindow(Window);
    PStr dropped;
    CStrToPStr(name, dropped);
    FileDropped(dropped);
  }
  // Frees the drop's memory, so the name must have been copied out before.
  DragFinish(drop);
  m.Result = 0;
}

// Changes only the records of this window and its label; existing windows stay where they are.
void TUiWindow::MoveBy(int32_t dx, int32_t dy) {
  X += dx;
  Y += dy;
  if (Label) Label->MoveBy(dx, dy);
}

bool TUiWindow::AcceptsFiles() { return false; }
bool TUiWindow::FileDropped(const PStr&) { return false; }

void TUiWindow::SaveFocus() {
  HWND focus = GetFocus();
  // Focus outside this window leaves the last remembered child in place.
  if (focus && Window && IsChild(Window, focus)) FocusChild = focus;
}

void TUiWindow::RestoreFocus() {
  // The remembered child may have been destroyed since, and an icon has no visible child to focus.
  if (FocusChild && IsWindow(FocusChild) && !IsIconic(Window)) SetFocus(FocusChild);
}

void TUiWindow::SetCaption(const char* text) {
  Title = text ? text : "";
  if (Window) SetWindowTextA(Window, Title.c_str());
}

void TUiWindow::GetCaptionFromWindow() {
  if (!Window) return;
  int n = GetWindowTextLengthA(Window);
  std::string text(size_t(n) + 1, '\0');
  GetWindowTextA(Window, text.data(), n + 1);
  // The reported length can exceed the real text, so the string is cut at its terminator.
  text.resize(strlen(text.c_str()));
  Title = text;
}

void TUiWindow::UpdateAttrFromWindow() {
  // Keeps the normal placement in the record while the window is an icon or maximized.
  if (!Window || IsIconic(Window) || IsZoomed(Window)) return;
  RECT r;
  GetWindowRect(Window, &r);
  W = r.right - r.left;
  H = r.bottom - r.top;
  bool inParent = (HasFlag(UiFlagMdiChild) && Parent && Parent->IsMdiClient()) ||
                  (GetWindowLongA(Window, GWL_STYLE) & WS_CHILD);
  if (inParent) {
    HWND p = GetParent(Window);
    // Only the corner is converted, the size being taken already. A window at 300, 200 on the
    // screen, in a parent whose client area starts at 250, 150, gets X = 50 and Y = 50.
    MapWindowPoints(nullptr, p, reinterpret_cast<POINT*>(&r), 1);
  }
  X = r.left;
  Y = r.top;
}
