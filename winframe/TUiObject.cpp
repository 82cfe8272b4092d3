// Window objects: binding of handles to objects, message routing, the child
// ring, data exchange, closing and font metrics.
//
// Binding: one static procedure per kind of window (framework class, system
// control, dialog) finds the object without searching: in the window's extra
// bytes, in the subclass reference data or in DWLP_USER. The object is taken
// from UiCreatingObject at the window's first message, so it sees every
// message from WM_NCCREATE on. Each message holds its object (TUiHold), so a
// handler may free its own object; the memory goes when the last hold ends,
// and no hook touches the object after that.
#include "winframe/TUiObject.h"

#include <commctrl.h>
#include <cmath>
#include <algorithm>
#include "winframe/TUiApp.h"
#include "winframe/WinframeInternal.h"

thread_local TUiObject* UiCreatingObject = nullptr;

static const char kObjectProp[] = "OW32";

void TUiHold::Reset(TUiObject* object) {
  if (object) ++object->holds_;
  TUiObject* old = object_;
  object_ = object;
  if (old && --old->holds_ == 0 && old->freed_) delete old;
}

namespace trw {
bool IsUsableMemory(const void* p, size_t size) {
  if (!p) return false;
  MEMORY_BASIC_INFORMATION mbi;
  auto at = static_cast<const char*>(p);
  while (size > 0) {
    if (VirtualQuery(at, &mbi, sizeof mbi) != sizeof mbi) return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (mbi.State != MEM_COMMIT || !(mbi.Protect & readable) || (mbi.Protect & PAGE_GUARD)) return false;
    size_t inRegion = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize - at;
    if (inRegion >= size) break;
    at += inRegion;
    size -= inRegion;
  }
  return true;
}
}  // namespace trw

//--- binding

void AttachObject(HWND window, TUiObject* object) {
  if (window) SetPropA(window, kObjectProp, object);
}

TUiObject* ObjectFromHandle(HWND window) {
  if (!window) return nullptr;
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(window, &pid) || pid != GetCurrentProcessId()) return nullptr;
  auto o = static_cast<TUiObject*>(GetPropA(window, kObjectProp));
  // The property is only trusted when it points at an object bound to this very window.
  if (!trw::IsUsableMemory(o, sizeof(TUiObject)) || o->Window != window) return nullptr;
  return o;
}

LRESULT TUiObject::RunMessage(TUiObject* o, HWND window, UINT msg, WPARAM wp, LPARAM lp, bool* handled) {
  TUiMessage m;
  m.Window = window;
  m.Msg = msg;
  m.WParam = wp;
  m.LParam = lp;
  TUiHold scope(o);
  o->Window = window;
  try {
    HandleMessage(o, m);
  } catch (...) {
    // Nothing may unwind through the system's frames; the message counts as answered 0.
  }
  if (handled) *handled = !m.Defaulted || m.Result != 0;
  return m.Result;
}

LRESULT CALLBACK TUiObject::CreationHook(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  auto o = reinterpret_cast<TUiObject*>(GetWindowLongPtrA(window, 0));
  if (!o) {
    o = UiCreatingObject;
    if (!o) return DefWindowProcA(window, msg, wp, lp);
    UiCreatingObject = nullptr;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(o));
    o->Window = window;
    if ((GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && GetWindowLongPtrA(window, GWLP_ID) == 0)
      SetWindowLongPtrA(window, GWLP_ID, reinterpret_cast<LONG_PTR>(window));
    AttachObject(window, o);
  }
  LRESULT r = RunMessage(o, window, msg, wp, lp);
  if (msg == WM_NCDESTROY) SetWindowLongPtrA(window, 0, 0);
  return r;
}

LRESULT CALLBACK TUiObject::SubclassHook(HWND window, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                         DWORD_PTR ref) {
  LRESULT r = RunMessage(reinterpret_cast<TUiObject*>(ref), window, msg, wp, lp);
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(window, SubclassHook, id);
  return r;
}

// The messages whose answer a dialog procedure returns itself.
static bool AnswersDirectly(UINT msg) {
  switch (msg) {
    case WM_INITDIALOG:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
    case WM_COMPAREITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return true;
  }
  return false;
}

// Dialog windows are never given the property: they reach their object only
// through this procedure, and ObjectFromHandle answers nil for them.
INT_PTR CALLBACK TUiObject::DialogHook(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  auto o = reinterpret_cast<TUiObject*>(GetWindowLongPtrA(window, DWLP_USER));
  if (!o) {
    o = UiCreatingObject;
    if (!o) return FALSE;
    UiCreatingObject = nullptr;
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(o));
    o->Window = window;
  }
  bool handled = true;
  LRESULT r = RunMessage(o, window, msg, wp, lp, &handled);
  if (msg == WM_NCDESTROY) SetWindowLongPtrA(window, DWLP_USER, 0);
  if (AnswersDirectly(msg)) return r;
  // Any other answer travels in DWLP_MSGRESULT; the return value only says "handled".
  if (!handled) return FALSE;
  SetWindowLongPtrA(window, DWLP_MSGRESULT, r);
  return TRUE;
}

bool TUiObject::SubclassControl() {
  if (!Window) return false;
  AttachObject(Window, this);
  subclassed_ = SetWindowSubclass(Window, SubclassHook, 0, reinterpret_cast<DWORD_PTR>(this));
  return subclassed_;
}

void HandleMessage(TUiObject* object, TUiMessage& m) {
  if (!object->Dispatch(m)) object->DefaultProc(m);
}

void DispatchAs(TUiObject* target, TUiMessage& m, uint16_t number, UiRouteKind kind) {
  TUiHold scope(target);
  uint16_t saved = m.Route;
  m.Route = number;
  bool taken = target->Dispatch(m);
  m.Route = saved;
  if (taken) return;
  switch (kind) {
    case UiRouteKind::Command: target->DefaultCommand(m); break;
    case UiRouteKind::ChildCommand: target->DefaultChildCommand(m); break;
    case UiRouteKind::Notify: target->DefaultNotify(m); break;
  }
}

//--- life

TUiObject::TUiObject(TUiObject* parent) {
  if (parent) parent->AddChild(this);
  Flags = UiFlagCreateWithParent;
  MeasureFont();
}

TUiObject::~TUiObject() = default;

void TUiObject::Free(TUiObject* object) {
  if (!object || object->freed_) return;
  TUiHold hold(object);
  object->freed_ = true;
  object->Destruct();
}

void TUiObject::Destruct() {
  DestroyHandle();
  ForEachChild([](TUiObject* c) { Free(c); });
  if (Parent) Parent->RemoveChild(this);
  // The application must not keep a freed window as its main or dialog-keys window.
  if (UiApplication) {
    if (UiApplication->DialogKeysWindow == this) UiApplication->SetModelessDialog(nullptr);
    if (UiApplication->MainWindow == this) UiApplication->MainWindow = nullptr;
  }
}

void TUiObject::DestroyHandle() {
  if (!Window) return;
  ForEachChild([](TUiObject* c) {
    if (c->Window) c->SetFlag(UiFlagCreateWithParent, true);
  });
  if (HasFlag(UiFlagMdiChild) && Parent && Parent->IsMdiClient() && Parent->Window)
    SendMessageA(Parent->Window, WM_MDIDESTROY, reinterpret_cast<WPARAM>(Window), 0);
  else
    DestroyWindow(Window);
}

//--- routing

void TUiObject::DefaultProc(TUiMessage& m) { m.Defaulted = true; }  // no procedure of its own

void TUiObject::DefaultCommand(TUiMessage& m) {
  if (m.Window == Window) {
    DefaultProc(m);
    return;
  }
  TUiObject* next = Parent ? Parent : ObjectFromHandle(m.Window);
  if (next)
    DispatchAs(next, m, CommandRoute(LOWORD(m.WParam)), UiRouteKind::Command);
  else
    DefaultProc(m);
}

void TUiObject::DefaultChildCommand(TUiMessage& m) {
  SendMessageA(Window, WM_ACTIVATE, WA_INACTIVE, 0);
  DefaultProc(m);
}

void TUiObject::DefaultNotify(TUiMessage& m) {
  if (!Parent) return;
  unsigned id = m.Msg == WM_COMMAND ? LOWORD(m.WParam) : unsigned(GetDlgCtrlID(Window));
  // Ids from 0x1000 up would land among the private numbers of other kinds.
  if (id >= 0x1000) {
    TUiHold scope(Parent);
    Parent->DefaultChildCommand(m);
  } else {
    DispatchAs(Parent, m, ChildCommandRoute(id), UiRouteKind::ChildCommand);
  }
}

bool TUiObject::Dispatch(TUiMessage& m) {
  if (m.Route) {
    if (m.Route == CommandRoute(CmdExit)) {
      HandleExitCommand(m);
      return true;
    }
    return false;
  }
  switch (m.Msg) {
    case WM_DESTROY: HandleDestroy(m); return true;
    case WM_ACTIVATE: HandleActivate(m); return true;
    case WM_CLOSE: HandleClose(m); return true;
    case WM_QUERYENDSESSION: HandleQueryEndSession(m); return true;
    case WM_NCDESTROY: HandleNcDestroy(m); return true;
    case WM_COMMAND: HandleCommand(m); return true;
    case WM_HSCROLL: HandleHScroll(m); return true;
    case WM_VSCROLL: HandleVScroll(m); return true;
  }
  return false;
}

void TUiObject::HandleCommand(TUiMessage& m) {
  unsigned id = LOWORD(m.WParam);
  unsigned code = HIWORD(m.WParam);
  if (HasFlag(UiFlagDialogKeys) && m.LParam == 0) {
    // A menu command or accelerator with a push button's id clicks that button.
    HWND button = GetDlgItem(Window, int(id));
    if (button && (SendMessageA(button, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
      m.LParam = reinterpret_cast<LPARAM>(button);
      m.WParam = MAKEWPARAM(id, BN_CLICKED);
      code = BN_CLICKED;
    }
  }
  if (m.LParam != 0) {
    TUiObject* control = ObjectFromHandle(GetDlgItem(Window, int(id)));
    if (control && code < 0x1000)
      DispatchAs(control, m, NotifyRoute(code), UiRouteKind::Notify);
    else if (id >= 0x1000)
      DefaultChildCommand(m);
    else
      DispatchAs(this, m, ChildCommandRoute(id), UiRouteKind::ChildCommand);
    return;
  }
  if (id >= 0x6000) {
    DefaultProc(m);
    return;
  }
  TUiObject* target = nullptr;
  for (HWND w = GetFocus(); w && !target; w = GetParent(w)) {
    if (w == Window) break;
    target = ObjectFromHandle(w);
  }
  DispatchAs(target ? target : this, m, CommandRoute(id), UiRouteKind::Command);
}

void TUiObject::RouteScroll(TUiMessage& m) {
  HWND bar = reinterpret_cast<HWND>(m.LParam);
  if (!bar) {
    DefaultProc(m);
    return;
  }
  if (TUiObject* b = ObjectFromHandle(bar)) {
    DispatchAs(b, m, NotifyRoute(LOWORD(m.WParam)), UiRouteKind::Notify);
    return;
  }
  unsigned id = unsigned(GetDlgCtrlID(bar));
  if (id >= 0x1000)
    DefaultChildCommand(m);
  else
    DispatchAs(this, m, ChildCommandRoute(id), UiRouteKind::ChildCommand);
}

static bool HasStyle(HWND w, LONG style) { return w && (GetWindowLongA(w, GWL_STYLE) & style); }

void TUiObject::HandleVScroll(TUiMessage& m) {
  if (HasStyle(Window, WS_VSCROLL)) DefaultProc(m); else RouteScroll(m);
}

void TUiObject::HandleHScroll(TUiMessage& m) {
  if (HasStyle(Window, WS_HSCROLL)) DefaultProc(m); else RouteScroll(m);
}

static bool IsMainWindowObject(const TUiObject* o) {
  return UiApplication && UiApplication->MainWindow == o;
}

void TUiObject::HandleClose(TUiMessage& m) {
  m.Result = 0;
  if (!TLongOperation::HoldClose(Window)) CloseWindow();
}

void TUiObject::HandleDestroy(TUiMessage& m) {
  if (IsMainWindowObject(this)) PostQuitMessage(0);
  DefaultProc(m);
}

void TUiObject::HandleNcDestroy(TUiMessage& m) {
  RemovePropA(Window, kObjectProp);
  DefaultProc(m);
  Window = nullptr;
}

// WM_ACTIVATE carries the state in its low word (the high word marks a minimised
// window); an MDI child is the one activated when it is named in lParam.
bool IsActivationMessage(const TUiMessage& m) {
  if (m.Msg == WM_MDIACTIVATE) return reinterpret_cast<HWND>(m.LParam) == m.Window;
  return LOWORD(m.WParam) != WA_INACTIVE;
}

void TUiObject::HandleActivate(TUiMessage& m) {
  DefaultProc(m);
  if (IsActivationMessage(m) && UiApplication)
    UiApplication->SetModelessDialog(HasFlag(UiFlagDialogKeys) ? this : nullptr);
}

void TUiObject::HandleQueryEndSession(TUiMessage& m) {
  bool may = IsMainWindowObject(this) ? UiApplication->QueryCloseApp() : QueryClose();
  m.Result = may ? TRUE : FALSE;
}

void TUiObject::HandleExitCommand(TUiMessage& m) {
  if (IsMainWindowObject(this)) CloseWindow(); else DefaultCommand(m);
}

//--- classes and creation

bool TUiObject::RegisterClassOnce() {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  if (GetClassInfoExA(inst, ClassName(), &existing)) return true;
  WNDCLASSEXA wc{};
  FillClassInfo(wc);
  wc.cbWndExtra = std::max<int>(wc.cbWndExtra, sizeof(TUiObject*));  // the binding lives there
  return RegisterClassExA(&wc) != 0;
}

int TUiObject::GetControlId() { return -1; }
const char* TUiObject::ClassName() { return "UiWindow32"; }
TUiObject* TUiObject::ClientWindow() { return nullptr; }

void TUiObject::FillClassInfo(WNDCLASSEXA& wc) {
  wc = WNDCLASSEXA{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CreationHook;
  wc.cbWndExtra = sizeof(TUiObject*);
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = ClassName();
}

void TUiObject::AfterCreate() { CreateChildren(); }

bool TUiObject::CreateChildren() {
  bool ok = true;
  ForEachChild([&](TUiObject* c) {
    if (!ok || !c->HasFlag(UiFlagCreateWithParent)) return;
    if (!c->CreateHandle()) {
      ok = false;
      return;
    }
    if (c->Window && IsIconic(c->Window)) {  // makes the icon title draw
      char text[81];
      GetWindowTextA(c->Window, text, sizeof text);
      SetWindowTextA(c->Window, text);
    }
  });
  if (!ok) {
    if (Status >= 0) Status = UiStatusChildFailed;
    return false;
  }
  ExchangeChildren(UiExchangeWrite);
  return true;
}

bool TUiObject::QueryClose() {
  return FirstChildThat([](TUiObject* c) { return c->Window && !c->QueryClose(); }) == nullptr;
}

uint16_t TUiObject::ExchangeData(void*, uint16_t) { return 0; }

void TUiObject::ExchangeChildren(uint16_t direction) {
  if (!ExchangeBuffer) return;
  auto at = static_cast<uint8_t*>(ExchangeBuffer);
  ForEachChild([&](TUiObject* c) {
    if (c->HasFlag(UiFlagExchange)) at += c->ExchangeData(at, direction);
  });
}

bool TUiObject::IsValid() { return Status >= 0; }
HFONT TUiObject::GetFont() { return static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }
void TUiObject::ExtendToFit(TUiObject*, bool) {}
void TUiObject::AssignControlId(TUiObject*) {}
bool TUiObject::IsMdiClient() { return false; }

//--- child ring

void TUiObject::AddChild(TUiObject* child) {
  if (!child) return;
  child->Parent = this;
  if (LastChild) {
    child->Next = LastChild->Next;
    LastChild->Next = child;
  } else {
    child->Next = child;
  }
  LastChild = child;
}

void TUiObject::RemoveChild(TUiObject* child) {
  if (!child || !LastChild) return;
  TUiObject* prev = LastChild;
  while (prev->Next != child) {
    prev = prev->Next;
    if (prev == LastChild) return;  // not a child
  }
  if (child == prev) {
    LastChild = nullptr;  // the only child
  } else {
    prev->Next = child->Next;
    if (LastChild == child) LastChild = prev;
  }
  child->Next = nullptr;
  child->Parent = nullptr;
}

TUiObject* TUiObject::ChildWithId(int id) {
  return FirstChildThat([id](TUiObject* c) { return c->GetControlId() == id; });
}

TUiObject* TUiObject::ChildAt(int index) {
  if (!LastChild || index < 0) return nullptr;
  TUiObject* c = LastChild;
  while (index-- > 0) c = c->Next;
  return c;
}

void TUiObject::SetFlag(uint8_t bits, bool on) {
  if (on) Flags |= bits; else Flags &= uint8_t(~bits);
}

//--- window helpers

void TUiObject::Show(int cmd) { if (Window) ShowWindow(Window, cmd); }
void TUiObject::Focus() { if (Window) SetFocus(Window); }
void TUiObject::Enable() { if (Window) EnableWindow(Window, TRUE); }
void TUiObject::Disable() { if (Window) EnableWindow(Window, FALSE); }

void TUiObject::CloseWindow() {
  bool may = IsMainWindowObject(this) ? UiApplication->QueryCloseApp() : QueryClose();
  if (may) Free(this);
}

//--- font metrics

static int32_t RoundEven(double v) { return int32_t(std::lrint(v)); }  // default mode: ties to even

void TUiObject::MeasureFont() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont());
  SIZE ex{};
  GetTextExtentPoint32A(dc, "0123456789", 10, &ex);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  DpiX = GetDeviceCaps(dc, LOGPIXELSX);
  DpiY = GetDeviceCaps(dc, LOGPIXELSY);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  CharWidth = std::max<int32_t>(ex.cx / 10, RoundEven(DpiX / 96.0) + tm.tmAveCharWidth);
  CharHeight = RoundEven(DpiY / 96.0) + tm.tmHeight;
  MaxCharWidth = tm.tmMaxCharWidth;
  MarginX = RoundEven(2.0 * GetSystemMetrics(SM_CXBORDER) * DpiX / 96.0);
  MarginY = RoundEven(double(GetSystemMetrics(SM_CYBORDER)) * DpiY / 96.0);
  LineSpacing = RoundEven(2.0 * DpiY / 96.0);
}

void TUiObject::CharSize(int32_t& width, int32_t& height) const {
  width = CharWidth;
  height = CharHeight;
}

SIZE TUiObject::TextExtent(const char* text) {
  SIZE size{};
  HDC dc = GetDC(Window);
  HGDIOBJ old = SelectObject(dc, GetFont());
  int length = int(lstrlenA(text));
  GetTextExtentPoint32A(dc, text, length, &size);
  size.cx = DrawnTextWidth(dc, text, length);
  SelectObject(dc, old);
  ReleaseDC(Window, dc);
  return size;
}

int DrawnTextWidth(HDC dc, const char* text, int length) {
  SIZE size{};
  if (length <= 0 || !GetTextExtentPoint32A(dc, text, length, &size)) return 0;
  // Hinted letters reach past their advance: Wine's stand-in for Tahoma
  // draws "Установка" 2 px and "60 ?" 3 px wider than it measures them, and
  // what a control cuts there is the end of its text. Half an average letter
  // covers it at every size; the rounding of the letters' widths adds up over
  // a long text, a pixel in about sixteen letters.
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return int(size.cx) + int(tm.tmOverhang) + int(tm.tmAveCharWidth + 1) / 2 + length / 16;
}
