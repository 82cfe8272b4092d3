// MDI frame and client.
#include "winframe/TUiMdiFrame.h"

#include "winframe/TUiApp.h"

//--- TUiMdiClient

TUiMdiClient::TUiMdiClient(TUiWindow* frame) : TUiWindow(frame, nullptr) {
  // MDIS_ALLCHILDSTYLES lets children be created with styles of their own choice. The scroll
  // styles give the client bars that AfterCreate hides.
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | 0x30000 | MDIS_ALLCHILDSTYLES;
}

bool TUiMdiClient::RegisterClassOnce() { return true; }  // a system class
const char* TUiMdiClient::ClassName() { return "MDIClient"; }
bool TUiMdiClient::IsMdiClient() { return true; }
void TUiMdiClient::HandlePaint(TUiMessage& m) { DefaultProc(m); }

bool TUiMdiClient::CreateHandle() {
  // The system reads this structure while it creates the window, so the menu must be known by now.
  // Children get menu ids counting up from FirstChildId: 3841, 3842 and so on.
  createStruct_.hWindowMenu = WindowMenu;
  createStruct_.idFirstChild = FirstChildId;
  Param = &createStruct_;
  return TUiWindow::CreateHandle();
}

void TUiMdiClient::AfterCreate() {
  TUiWindow::AfterCreate();
  // Both bars start hidden; a recount shows one when a child sticks out of the client.
  ShowScrollBar(Window, SB_BOTH, FALSE);
}

bool TUiMdiClient::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WmMdiCalcChildScroll && m.Window == Window) {
    RecalcScrollBars();
    m.Result = 0;
    return true;
  }
  bool handled = TUiWindow::Dispatch(m);
  // Posted rather than sent, so the recount runs after the present resizing is done. Showing or
  // hiding a bar resizes the client area too and so brings another recount.
  if (!m.Route && m.Msg == WM_SIZE && m.Window == Window) PostMessageA(Window, WmMdiCalcChildScroll, 0, 0);
  return handled;
}

// Measures the union of the client area and its visible children, in client coordinates. With a
// client 800 wide and a child from -50 to 300, the horizontal range becomes -50 to 799 with a page
// of 800, so the bar can go back 50 from position 0.
void TUiMdiClient::RecalcScrollBars() {
  if (!Window) return;
  RECT client, all;
  GetClientRect(Window, &client);
  all = client;
  for (HWND c = GetWindow(Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LONG style = GetWindowLongA(c, GWL_STYLE);
    if (!(style & WS_VISIBLE)) continue;
    if (style & WS_MAXIMIZE) {
      ShowScrollBar(Window, SB_BOTH, FALSE);
      return;
    }
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&r), 2);
    UnionRect(&all, &all, &r);
  }
  // Position 0 is the view as it stands: the children move when it scrolls.
  auto set = [this](int bar, LONG from, LONG to, LONG page) {
    bool need = from < 0 || to > page;
    ShowScrollBar(Window, bar, need);
    if (!need) return;
    SCROLLINFO si{sizeof si, SIF_POS | SIF_RANGE | SIF_PAGE, int(from), int(to - 1), UINT(page), 0, 0};
    SetScrollInfo(Window, bar, &si, TRUE);
  };
  set(SB_HORZ, all.left, all.right, client.right);
  set(SB_VERT, all.top, all.bottom, client.bottom);
}

void TUiMdiClient::ArrangeIcons() { SendMessageA(Window, WM_MDIICONARRANGE, 0, 0); }
void TUiMdiClient::Cascade() { SendMessageA(Window, WM_MDICASCADE, 0, 0); }
// True stacks the children one above the other, false sets them side by side.
void TUiMdiClient::Tile(bool flag) { SendMessageA(Window, WM_MDITILE, flag ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0); }

static bool IsMdiChildObject(TUiObject* c) { return c->HasFlag(UiFlagMdiChild); }

// The first pass frees nothing and stops at a refusal. The second looks up a child afresh each
// time, because Free takes it out of the ring.
bool TUiMdiClient::CloseAll() {
  if (FirstChildThat([](TUiObject* c) { return IsMdiChildObject(c) && !c->QueryClose(); })) return false;
  while (TUiObject* c = FirstChildThat(IsMdiChildObject)) Free(c);
  return true;
}

int TUiMdiClient::CountMdiChildren() {
  int n = 0;
  ForEachChild([&](TUiObject* c) { n += IsMdiChildObject(c) && c->Window; });
  return n;
}

void TUiMdiClient::MinimizeAll() {
  ForEachChild([](TUiObject* c) {
    if (IsMdiChildObject(c)) c->Show(SW_MINIMIZE);
  });
}

//--- TUiMdiFrame

TUiMdiFrame::TUiMdiFrame(const char* title, HMENU menu) : TUiWindow(nullptr, title) {
  Style |= WS_CLIPCHILDREN;
  // A top-level window takes its menu handle in the argument where a child window takes its id.
  Id = reinterpret_cast<INT_PTR>(menu);
}

// The client is made here rather than in the constructor, so that a derived
// frame's CreateClient is the one that runs.
bool TUiMdiFrame::CreateHandle() {
  // A frame whose window is made a second time keeps the client it has, and one that already
  // failed gets none.
  if (!Client && Status == 0) CreateClient();
  return TUiWindow::CreateHandle();
}

void TUiMdiFrame::CreateClient() { Client = new TUiMdiClient(this); }

void TUiMdiFrame::DefaultProc(TUiMessage& m) {
  if (!Client) {
    TUiWindow::DefaultProc(m);
    return;
  }
  // DefFrameProcA needs the client's handle for its MDI work, such as activating the child picked
  // from the window menu. A command rerouted from another window keeps its result.
  if (Window && m.Window == Window) m.Result = DefFrameProcA(Window, Client->Window, m.Msg, m.WParam, m.LParam);
}

// A class of its own: a class is registered once per name, and sharing the
// name of plain windows would leave them without a background brush too.
const char* TUiMdiFrame::ClassName() { return "UiMdiFrame32"; }

TUiObject* TUiMdiFrame::ClientWindow() { return Client; }

void TUiMdiFrame::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // Goes with HandleEraseBackground: the frame leaves its background unpainted, as the client
  // normally covers it.
  wc.hbrBackground = nullptr;
}

void TUiMdiFrame::AfterCreate() {
  if (Client) {
    // Must come before the base call, which creates the child windows: the client takes its menu
    // and position at its own creation.
    Client->WindowMenu = GetSubMenu(GetMenu(Window), WindowMenuPos);
    RECT r;
    GetClientRect(Window, &r);
    if (Client->X == CW_USEDEFAULT) {
      Client->X = r.left;
      Client->Y = r.top;
    }
    if (Client->W == CW_USEDEFAULT) {
      Client->W = r.right - r.left;
      Client->H = r.bottom - r.top;
    }
  }
  TUiWindow::AfterCreate();
}

bool TUiMdiFrame::Dispatch(TUiMessage& m) {
  // Menu ids arrive shifted by CommandRoute: CmdTile, 24336 or 0x5F10, comes as 0xFF10.
  switch (m.Route) {
    case 0:
      if (m.Msg == WM_ERASEBKGND) {
        HandleEraseBackground(m);
        return true;
      }
      break;
    case CommandRoute(CmdArrangeIcons): CmArrangeIcons(m); return true;
    case CommandRoute(CmdTile): CmTileHorizontal(m); return true;
    case CommandRoute(CmdTileVertical): CmTileVertical(m); return true;
    case CommandRoute(CmdCascade): CmCascade(m); return true;
    case CommandRoute(CmdCloseAll): CmCloseChildren(m); return true;
    case CommandRoute(CmdNewChild): CmOpenChild(m); return true;
  }
  return TUiWindow::Dispatch(m);
}

void TUiMdiFrame::HandleEraseBackground(TUiMessage& m) { m.Result = 0; }

TUiWindow* TUiMdiFrame::CreateChild() { return new TUiWindow(Client, "MDI Child"); }

TUiWindow* TUiMdiFrame::OpenChild() {
  TUiWindow* child = CreateChild();
  // Without an application nothing can create the window, so the new object is freed at once
  // rather than left behind.
  if (!UiApplication) {
    Free(child);
    return nullptr;
  }
  bool refused = false;
  return static_cast<TUiWindow*>(UiApplication->CreateChecked(child, refused));
}

void TUiMdiFrame::TileChildren(bool flag) { if (Client) Client->Tile(flag); }
void TUiMdiFrame::CascadeChildren() { if (Client) Client->Cascade(); }
void TUiMdiFrame::ArrangeIcons() { if (Client) Client->ArrangeIcons(); }
// A refusal is not reported: the children simply stay open.
void TUiMdiFrame::CloseChildren() { if (Client) Client->CloseAll(); }

void TUiMdiFrame::CmOpenChild(TUiMessage&) { OpenChild(); }
// "Tile" stacks the windows one above the other; "tile vertically" sets them side by side.
// "Tile" sets the windows side by side; "tile horizontally" stacks them.
void TUiMdiFrame::CmTileHorizontal(TUiMessage&) { TileChildren(false); }
void TUiMdiFrame::CmTileVertical(TUiMessage&) { TileChildren(true); }
void TUiMdiFrame::CmCascade(TUiMessage&) { CascadeChildren(); }
void TUiMdiFrame::CmArrangeIcons(TUiMessage&) { ArrangeIcons(); }
void TUiMdiFrame::CmCloseChildren(TUiMessage&) { CloseChildren(); }
