// The wait window of long operations.
#include "winframe/TWaitProgress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "core/AppFonts.h"
#include "core/DrawHelpers.h"
#include "core/EnvLib.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"
#include "winframe/VisualStyles.h"
#include "winframe/WinframeInternal.h"

// Shows a panel along the bottom of the main window while a long operation runs and keeps messages
// moving meanwhile. Construct checks the level and builds the object; Step turns progress into a
// percentage, has the panel paint it at once and pumps messages; deleting the object removes the
// panel and restores the cursor, the level and the taskbar. Open objects are chained through Outer
// and Inner, with gCurrentWait at the inner end. The main window may free the panel first, so the
// object reaches it through LivePanel. The hooks at the end lend this life cycle to the
// environment library.
int WaitNesting = 0;

static TWaitProgress* gCurrentWait = nullptr;

TWaitProgress* CurrentWait() { return gCurrentWait; }

//--- the panel

TWaitPanel::TWaitPanel(TUiObject* owner, const char* text, bool showStop, bool showBar)
    : TUiWindow(owner, "") {
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  HasStop = showStop;
  HasBar = showBar;
  // The button starts at 1, 1; PlaceAtBottom moves it once both windows exist.
  if (showStop)
    StopButton = TUiBitmapButton::ConstructClassic(this, kStopId, 1, 1, 0, 0, LoadScaledBitmap("WAITER_STOP"), nullptr);
  if (showBar) BarBrush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  SetPanelText(text);
  // Scaling works on a local copy, so the shared AppFonts entry keeps its size. An entry without a
  // face name gives way to the system's GUI font.
  LOGFONTA lf = AppFonts[1];
  if (!lf.lfFaceName[0]) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  ScaleLogFontToScreen(lf);
  Font = CreateFontIndirectA(&lf);
}

void TWaitPanel::Destruct() {
  if (Font) DeleteObject(Font);
  if (BarBrush) DeleteObject(BarBrush);
  Font = nullptr;
  BarBrush = nullptr;
  TUiWindow::Destruct();
}

void TWaitPanel::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

void TWaitPanel::AfterCreate() {
  TUiWindow::AfterCreate();
  // Placement needs the handles of the panel and its parent, so it waits until the window exists.
  PlaceAtBottom(false);
}

// The text with "..." appended, cut to the 63 characters the panel holds.
void TWaitPanel::SetPanelText(const char* text) {
  // The dots count towards the limit: a text of 60 characters keeps all three, one of 61 keeps
  // two, and one of 63 or more keeps none.
  std::string s = std::string(text ? text : "") + "...";
  s.resize(std::min<size_t>(s.size(), sizeof Text - 1));
  memcpy(Text, s.c_str(), s.size() + 1);
}

// The percentage never falls: a lower or equal value repaints nothing and just answers whether the
// user has stopped the operation.
bool TWaitPanel::SetPercent(int32_t percent) {
  if (HasBar && percent > Percent) {
    Percent = std::min(percent, 100);
    if (Window) {
      // Invalidating exactly BarRect, without erasing, is what lets Paint take its short path and
      // draw just the growth. UpdateWindow paints before it returns, since the busy thread may not
      // get back to its message loop soon.
      InvalidateRect(Window, &BarRect, FALSE);
      UpdateWindow(Window);
    }
  }
  return !Stopped;
}

bool TWaitPanel::SetText(const char* text) {
  SetPanelText(text);
  if (Window) {
    // A new text has another width and so moves the bar; the whole panel is erased and Paint lays
    // it out afresh.
    InvalidateRect(Window, nullptr, TRUE);
    UpdateWindow(Window);
  }
  return !Stopped;
}

// A yes is final: Stopped is not cleared here and the question is not put again. After a no, the
// next request asks once more.
void TWaitPanel::AskStop() {
  if (!HasStop || Stopped) return;
  std::string question = std::string(Text) + '\r' + trw::UiText(12052);
  if (AskYesNo(this, question, kMbConfirm)) Stopped = true;
}

// The height of a status line in the panel's font.
static int LineHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return tm.tmHeight + 8;
}

// Sets the panel's place and also StopX, from which Paint derives the right end of the bar; it
// must therefore run before the first painting and after each change of the parent's size.
void TWaitPanel::PlaceAtBottom(bool repaint) {
  if (!Window || !Parent || !Parent->Window) return;
  RECT client;
  GetClientRect(Parent->Window, &client);
  int height = LineHeight(Window, Font);
  if (StopButton) height = std::max<int>(height, StopButton->H + 4);  // the button's picture fits
  int width = client.right - client.left;
  MoveWindow(Window, client.left, client.bottom - height, width, height, repaint);
  if (StopButton && StopButton->Window) {
    RECT b;
    GetWindowRect(StopButton->Window, &b);
    int bw = b.right - b.left, bh = b.bottom - b.top;
    // In a panel 800 wide, a button 60 wide goes to 733, and Paint ends the bar at 728 at the
    // latest.
    StopX = width - bw - 7;
    StopY = (height - bh + 1) / 2;
    MoveWindow(StopButton->Window, StopX, StopY, bw, bh, repaint);
  } else {
    StopX = client.right - 10;
    StopY = client.top;
  }
}

void TWaitPanel::Paint(HDC dc, PAINTSTRUCT& ps) {
  RECT client;
  GetClientRect(Window, &client);
  int oldMode = SetBkMode(dc, OPAQUE);
  COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, Font ? Font : GetStockObject(DEFAULT_GUI_FONT));
  // A repaint of anything but exactly the bar redraws text and frame and measures BarRect again.
  // Otherwise the earlier picture still stands, and BarRect and FillEnd describe it.
  if (ps.fErase || !EqualRect(&ps.rcPaint, &BarRect)) {
    SIZE size{};
    int len = int(strlen(Text));
    GetTextExtentPoint32A(dc, Text, len, &size);
    TextOutA(dc, 5, (client.top + client.bottom - size.cy) / 2, Text, len);
    if (HasBar) {
      BarRect.left = size.cx + 10;
      // The bar is at most 300 wide and stops short of the button; the outer max keeps its width
      // from going negative when a long text leaves no room.
      BarRect.right = std::max<LONG>(BarRect.left, std::min<LONG>(BarRect.left + 300, StopX - 5));
      BarRect.top = client.top + 1;
      BarRect.bottom = client.bottom - 2;
      RECT frame = BarRect;
      frame.right++;
      frame.bottom++;
      HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      Draw3DFrame(dc, frame, light, shadow);
      DeleteObject(light);
      DeleteObject(shadow);
      // Setting FillEnd back to the start makes the code below fill the bar again up to the
      // current percentage.
      FillEnd = BarRect.left + 3;
    }
  }
  if (HasBar) {
    // For a bar from 100 to 400, 50% gives 100 + 2 + 148 = 250, so the first fill runs from 103 to
    // 250. At 51% the end is 253 and just 250 to 253 is added.
    int right = BarRect.left + 2 + MulDiv(BarRect.right - BarRect.left - 4, Percent, 100);
    if (right > FillEnd) {
      RECT fill{FillEnd, BarRect.top + 2, right, BarRect.bottom - 1};
      FillRect(dc, &fill, BarBrush);
      FillEnd = right;
    }
    char number[16];
    int len = snprintf(number, sizeof number, "%d%%", int(Percent));
    SIZE size{};
    GetTextExtentPoint32A(dc, number, len, &size);
    RECT inner{BarRect.left + 2, BarRect.top + 1, BarRect.right - 2, BarRect.bottom - 1};
    int x = inner.left + (inner.right - inner.left) / 2 - size.cx / 2;
    int y = BarRect.top + 2;
    // The number is drawn twice at the same place, clipped to the filled part and to the rest, so
    // a digit crossing the edge changes colour in the middle. The opaque background mode covers
    // the previous number.
    RECT done{inner.left, inner.top, std::min<LONG>(FillEnd, inner.right), inner.bottom};
    RECT rest{std::max<LONG>(FillEnd, inner.left), inner.top, inner.right, inner.bottom};
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &done, number, len, nullptr);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &rest, number, len, nullptr);
  }
  SelectObject(dc, oldFont);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  SetBkMode(dc, oldMode);
}

void TWaitPanel::HandleCommand(TUiMessage& m) {
  if (LOWORD(m.WParam) == kStopId && HIWORD(m.WParam) == BN_CLICKED) {
    AskStop();
    m.Result = 0;
    return;
  }
  TUiWindow::HandleCommand(m);
}

bool TWaitPanel::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_SETCURSOR: HandleSetCursor(m); return true;
      case WM_MEASUREITEM: HandleMeasureItem(m); return true;
      case WM_DRAWITEM: HandleDrawItem(m); return true;
    }
  }
  return TUiWindow::Dispatch(m);
}

// Result 1 ends the cursor processing, so the class cursor set here stays.
void TWaitPanel::HandleSetCursor(TUiMessage& m) {
  HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(Window, GCLP_HCURSOR));
  if (cursor) SetCursor(cursor);
  m.Result = 1;
}

void TWaitPanel::HandleMeasureItem(TUiMessage& m) {
  auto item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  item->CtlType = ODT_BUTTON;
  item->CtlID = kStopId;
  item->itemID = 0;
  item->itemWidth = StopButton ? UINT(StopButton->W) : 0;
  item->itemHeight = StopButton ? UINT(StopButton->H) : 0;
  item->itemData = 0;
  m.Result = 1;
}

void TWaitPanel::HandleDrawItem(TUiMessage& m) {
  DrawOwnedButton(this, *reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam));
  m.Result = 1;
}

// Escape, or a click on the stop button, asks whether to stop. The context
// is the hold of the panel, which a message may have freed meanwhile.
static bool TakeStopKey(const MSG& msg, void* context) {
  // The hold is asked before the pointer is used. With the panel gone, Escape is still taken but
  // asks nothing.
  auto hold = static_cast<const TUiHold*>(context);
  auto panel = hold->Alive() ? static_cast<TWaitPanel*>(hold->Get()) : nullptr;
  bool stopKey = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
  // PumpInput captures the mouse for the panel, so a click on the button arrives addressed to the
  // panel. The button's screen rectangle is therefore mapped to panel coordinates and the hit
  // tested by hand.
  if (!stopKey && msg.message == WM_LBUTTONDOWN && panel && panel->StopButton && panel->StopButton->Window &&
      msg.hwnd == panel->Window) {
    RECT b;
    GetWindowRect(panel->StopButton->Window, &b);
    MapWindowPoints(nullptr, panel->Window, reinterpret_cast<POINT*>(&b), 2);
    POINT p;
    PointFromLParam(msg.lParam, p);
    stopKey = PtInRect(&b, p);
  }
  if (stopKey && panel) panel->AskStop();
  return stopKey;
}

bool TWaitPanel::PumpInput(TWaitPanel* panel) {
  // The panel goes with the main window; the pump must not meet it freed.
  TUiHold hold(panel);
  HWND window = panel ? panel->Window : nullptr;
  if (window) SetCapture(window);
  TPumped p;
  do {
    // A message taken by TakeStopKey does not end the pumping; the loop goes on until PumpMessage
    // answers something else.
    p = PumpMessage(kPumpDropInput, TakeStopKey, &hold);
  } while (p == TPumped::Taken);
  // Handling a message may have moved the capture elsewhere; then it is left alone.
  if (window && GetCapture() == window) ReleaseCapture();
  return p != TPumped::Quit;
}

//--- the wait object

TWaitProgress* TWaitProgress::Construct(int32_t total, const char* text, uint16_t flags) {
  // The level must exceed the current one: with level 2 open, 2 is refused and 3 is accepted.
  // Level 0 is refused even when nothing is open.
  if ((flags & kWaitLevelMask) <= WaitNesting) return nullptr;
  if (!MainWindowHandle()) return nullptr;
  if (!LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT))) return nullptr;
  return new TWaitProgress(total, text, flags);
}

TWaitProgress::TWaitProgress(int32_t total, const char* text, uint16_t flags) {
  // Step divides by Total, so zero becomes 1.
  Total = total == 0 ? 1 : total;
  WaitCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
  SavedCursor = SetCursor(WaitCursor);
  Outer = gCurrentWait;
  gCurrentWait = this;
  if (Outer) Outer->Inner = this;
  SavedNesting = WaitNesting;
  WaitNesting = flags & kWaitLevelMask;
  Flags = flags;
  PrevActive = GetActiveWindow();
  TUiWindow* main = UiApplication ? UiApplication->MainWindow : nullptr;
  // The panel is optional: if its window cannot be made, it is freed and the operation goes on
  // with the cursor and perhaps the taskbar.
  if (!(flags & kWaitNoPanel) && main) {
    Panel = new TWaitPanel(main, text, flags & kWaitStop, !(flags & kWaitNoBar));
    if (Panel->CreateHandle() && Panel->Window) {
      panelHold_.Reset(Panel);
      SetWindowPos(Panel->Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
      TUiObject::Free(Panel);
      Panel = nullptr;
    }
  }
  MainHandle = MainWindowHandle();
  if (MainHandle) {
    TUiObject* client = main ? main->ClientWindow() : nullptr;
    ClientHandle = client ? client->Window : nullptr;
    // A taskbar progress that is already active is left to its owner. TaskbarActive records that
    // this object started it, and the destructor ends it on that condition alone.
    if (!(flags & (kWaitNoPanel | kWaitNoTaskbar)) && IsWin7OrLater() && !EnvTBProgressIsActive())
      TaskbarActive = EnvTBProgressActivate(MainHandle, !(flags & kWaitNoBar)) != 0;
  }
  Pump();
}

TWaitProgress::~TWaitProgress() {
  if (MainHandle && ClientHandle && LivePanel() && PrevActive && GetActiveWindow() != PrevActive)
    SetActiveWindow(PrevActive);
  // This last pump comes while the panel still exists, as it captures the mouse for it.
  Pump();
  TUiObject::Free(LivePanel());
  Panel = nullptr;
  panelHold_.Reset();
  if (TaskbarActive) EnvTBProgressDeactivate();
  // Both neighbours are joined, so the chain stays whole even if this object is not the innermost
  // one; gCurrentWait moves just when it pointed here.
  if (Outer) Outer->Inner = Inner;
  if (Inner) Inner->Outer = Outer;
  if (gCurrentWait == this) gCurrentWait = Outer;
  WaitNesting = SavedNesting;
  SetCursor(SavedCursor);
  // Both panels lie at the bottom of the main window, so the outer one was covered and needs
  // drawing again.
  if (Outer) Outer->Repaint();
}

TWaitPanel* TWaitProgress::LivePanel() const { return panelHold_.Alive() ? Panel : nullptr; }

bool TWaitProgress::Pump() {
  if (Flags & kWaitNoPump) return true;
  return TWaitPanel::PumpInput(LivePanel());
}

bool TWaitProgress::Step(int32_t done) {
  bool moved = false;
  if (TWaitPanel* panel = LivePanel(); panel && !(Flags & kWaitNoBar)) {
    // The product is taken in 64 bits: 30,000,000 * 100 would overflow 32. Division rounds down,
    // so with a total of 2000, 19 gives 0% and 20 gives 1%.
    int32_t p = int32_t(std::min<int64_t>(int64_t(done) * 100 / Total, 100));
    if (p > Shown) {
      Shown = p;
      if (!panel->SetPercent(p)) return false;
      if (TaskbarActive) EnvTBProgressUpdate(Shown, 100);
      moved = true;
    }
  }
  DWORD now = GetTickCount();
  // The signed difference survives the wrap of the tick count: from 0xFFFFFF00 to 0x00000010 it is
  // 272. With a stop button, each rise of the percentage pumps at once, so the button answers
  // sooner.
  if (int32_t(now - NextPump) > 0 || (moved && (Flags & kWaitStop))) {
    NextPump = now + 500;
    return Pump();
  }
  return true;
}

bool TWaitProgress::SetText(const char* text) {
  TWaitPanel* panel = LivePanel();
  // Without a panel nobody can have asked to stop, so the answer is to go on.
  return panel ? panel->SetText(text) : true;
}

void TWaitProgress::Relayout() {
  if (TWaitPanel* panel = LivePanel()) panel->PlaceAtBottom(true);
}

void TWaitProgress::RestoreCursor() { SetCursor(WaitCursor); }

void TWaitProgress::Repaint() {
  TWaitPanel* panel = LivePanel();
  if (panel && panel->Window) {
    InvalidateRect(panel->Window, nullptr, TRUE);
    UpdateWindow(panel->Window);
  }
}

TWaitProgress* WaitProgressOpen(int32_t total, uint16_t textId, uint16_t flags) {
  return TWaitProgress::Construct(total, trw::UiText(textId).c_str(), flags);
}

bool WaitProgressStep(TWaitProgress* progress, int32_t done) {
  // Construct may refuse, and callers need not check: a nil object lets the operation continue.
  return progress ? progress->Step(done) : true;
}

//--- the environment library's downloads

static std::string FromPStr(const unsigned char* s) {
  // The first byte is the length and the characters follow without a terminator: 3, 'a', 'b', 'c'
  // gives "abc".
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

static void* HookOpen(int32_t total, uint32_t flags, const unsigned char* title) {
  // The flags are cut to their low 16 bits, where the level and all the option bits lie.
  return TWaitProgress::Construct(total, FromPStr(title).c_str(), uint16_t(flags));
}
static void HookClose(void* window) { delete static_cast<TWaitProgress*>(window); }
static bool HookStep(void* window, int32_t position) {
  return static_cast<TWaitProgress*>(window)->Step(position);
}
static bool HookSetText(void* window, const unsigned char* text) {
  return static_cast<TWaitProgress*>(window)->SetText(FromPStr(text).c_str());
}

void InstallWaitHooks() {
  TEnvWaitHooks hooks;
  hooks.Open = HookOpen;
  hooks.Close = HookClose;
  hooks.Step = HookStep;
  hooks.SetText = HookSetText;
  SetEnvWaitHooks(hooks);
}
