// The MDI frame, its client and children; window kinds chosen from the parent.
#include "WinframeTest.h"
#include <algorithm>
#include "winframe/TUiMdiFrame.h"

// The tests create a real MDI frame and drive it with the messages a user's actions would send.
// SetUp gives the frame a menu bar whose "Window" popup goes on to the MDI client, then registers
// the frame as the application's main window, through which TearDown frees it. Tests add children
// under frame->Client and read the outcome back from window rectangles, styles, the client's child
// list and the active window. The two child classes answer the questions the client and the key
// filter put to a window: whether it may close, and whether it wants a key itself.
class TestApp : public TUiApp {
 public:
  TestApp() : TUiApp("test") {}
  // Empty because SetUp makes the frame itself and assigns MainWindow.
  void CreateMainWindow() override {}
};

// A child that may refuse to close.
class MdiKid : public TUiWindow {
 public:
  // An MDI child gets only WS_CLIPSIBLINGS from its parent's kind, so it has to ask for visibility
  // before its handle is made.
  MdiKid(TUiObject* client, bool refuse) : TUiWindow(client, "kid"), refuse_(refuse) { Style |= WS_VISIBLE; }
  bool QueryClose() override { return !refuse_; }

 private:
  bool refuse_;
};

// A child that asks for Ctrl+Tab and F9 itself.
class TabKid : public MdiKid {
 public:
  explicit TabKid(TUiObject* client) : MdiKid(client, false) {}
  bool Dispatch(TUiMessage& m) override {
    // WParam carries the virtual key. The question counts as handled for every key, with the
    // answer in Result: F6 gives true from Dispatch but 0 in Result, so the filter may use that
    // key.
    if (!m.Route && m.Msg == WmUiWantsKey()) {
      m.Result = m.WParam == VK_TAB || m.WParam == VK_F9;
      return true;
    }
    return MdiKid::Dispatch(m);
  }
};

class Mdi : public testing::Test {
 protected:
  void SetUp() override {
    HMENU bar = CreateMenu();
    windowMenu = CreatePopupMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), "Window");
    frame = new TUiMdiFrame("frame", bar);
    frame->X = frame->Y = 0;
    frame->W = 800;
    frame->H = 600;
    bool refused;
    ASSERT_TRUE(app.CreateChecked(frame, refused));
    // TearDown passes only the application, so the frame must be reachable from it.
    app.MainWindow = frame;
    ShowWindow(frame->Window, SW_SHOW);
  }
  void TearDown() override {
    FreeMainWindow(app);
  }
  // A zero lParam and a zero high word are what a menu choice looks like; a control would send its
  // handle.
  void Command(unsigned id) { SendMessageA(frame->Window, WM_COMMAND, id, 0); }
  // Screen coordinates, in the order ForEachChild visits the children, which need not be the order
  // they have on the screen.
  std::vector<RECT> ChildRects() {
    std::vector<RECT> rects;
    frame->Client->ForEachChild([&](TUiObject* c) {
      RECT r;
      GetWindowRect(c->Window, &r);
      rects.push_back(r);
    });
    return rects;
  }
  TestApp app;
  TUiMdiFrame* frame = nullptr;
  HMENU windowMenu = nullptr;
};

TEST_F(Mdi, FrameMakesItsClientWithTheWindowMenu) {
  ASSERT_TRUE(frame->Client && frame->Client->Window);
  EXPECT_EQ(ObjectFromHandle(frame->Client->Window), frame->Client);
  EXPECT_EQ(frame->ClientWindow(), frame->Client);
  EXPECT_EQ(frame->Client->WindowMenu, windowMenu);
  RECT client, area;
  GetClientRect(frame->Window, &area);
  GetClientRect(frame->Client->Window, &client);
  EXPECT_EQ(client.right, area.right);  // fills the frame when no size was given
}

TEST_F(Mdi, WindowKindFollowsTheParent) {
  // The three windows differ only in the parent, and flags and style are checked before a handle
  // exists, so they come from the constructor.
  auto mdi = new TUiWindow(frame->Client, "mdi");
  auto plain = new TUiWindow(frame, "plain");
  auto top = new TUiWindow(nullptr, "top");
  EXPECT_TRUE(mdi->HasFlag(UiFlagMdiChild));
  EXPECT_EQ(mdi->Style, DWORD(WS_CLIPSIBLINGS));
  EXPECT_EQ(mdi->SavedProc, DefMDIChildProcA);
  EXPECT_FALSE(plain->HasFlag(UiFlagMdiChild));
  EXPECT_EQ(plain->Style, DWORD(WS_VISIBLE));
  EXPECT_EQ(top->Style, DWORD(WS_OVERLAPPEDWINDOW));
  ASSERT_TRUE(mdi->CreateHandle());
  EXPECT_EQ(GetParent(mdi->Window), frame->Client->Window);
  EXPECT_EQ(SendMessageA(frame->Client->Window, WM_MDIGETACTIVE, 0, 0), LRESULT(mdi->Window));
  // The frame's class has no background; plain windows keep theirs.
  ASSERT_TRUE(top->CreateHandle());
  EXPECT_EQ(GetClassLongPtrA(frame->Window, GCLP_HBRBACKGROUND), 0);
  EXPECT_NE(GetClassLongPtrA(top->Window, GCLP_HBRBACKGROUND), 0);
  TUiObject::Free(mdi);  // an MDI child leaves through its client
  EXPECT_EQ(frame->Client->CountMdiChildren(), 0);
  TUiObject::Free(plain);
  TUiObject::Free(top);
}

TEST_F(Mdi, WindowMenuCommandsCreateTileAndCascade) {
  for (int i = 0; i < 3; ++i) Command(CmdNewChild);
  ASSERT_EQ(frame->Client->CountMdiChildren(), 3);
  frame->Client->ForEachChild([](TUiObject* c) { c->Show(SW_SHOW); });

  Command(CmdTile);
  std::vector<RECT> tiled = ChildRects();
  for (size_t i = 0; i < tiled.size(); ++i)
    for (size_t j = i + 1; j < tiled.size(); ++j) {
      // Each pair is compared once. IntersectRect succeeds only for a common area, so tiles that
      // merely share an edge pass.
      RECT both;
      EXPECT_FALSE(IntersectRect(&both, &tiled[i], &tiled[j])) << i << " and " << j << " overlap";
    }

  Command(CmdCascade);
  std::vector<RECT> cascaded = ChildRects();
  // Sorted because the child order need not run from left to right; what matters is that no two
  // left edges coincide.
  std::vector<LONG> lefts;
  for (const RECT& r : cascaded) lefts.push_back(r.left);
  std::sort(lefts.begin(), lefts.end());
  EXPECT_LT(lefts[0], lefts[1]);
  EXPECT_LT(lefts[1], lefts[2]);

  Command(CmdCloseAll);
  EXPECT_EQ(frame->Client->CountMdiChildren(), 0);
}

// Two windows: "tile" sets them side by side, the other tile command stacks them.
TEST_F(Mdi, TileSetsSideBySideAndTheOtherTileStacks) {
  for (int i = 0; i < 2; ++i) Command(CmdNewChild);
  frame->Client->ForEachChild([](TUiObject* c) { c->Show(SW_SHOW); });
  // CmdTileVertical is the one that stacks: it expects equal left edges and different tops, and
  // CmdTile the reverse.
  struct Case { unsigned command; bool sideBySide; } cases[] = {{CmdTile, true}, {CmdTileVertical, false}};
  for (const Case& c : cases) {
    Command(c.command);
    std::vector<RECT> r = ChildRects();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].top == r[1].top, c.sideBySide) << c.command;
    EXPECT_EQ(r[0].left == r[1].left, !c.sideBySide) << c.command;
  }
  Command(CmdCloseAll);
}

TEST_F(Mdi, CloseAllClosesNoneWhenOneRefuses) {
  auto a = new MdiKid(frame->Client, false);
  auto b = new MdiKid(frame->Client, true);
  ASSERT_TRUE(a->CreateHandle());
  ASSERT_TRUE(b->CreateHandle());
  // Both children are still there although the first was willing, so every answer has to be known
  // before any window is closed.
  EXPECT_FALSE(frame->Client->CloseAll());
  EXPECT_EQ(frame->Client->CountMdiChildren(), 2);
  EXPECT_TRUE(IsWindow(a->Window));
  // Freeing does not depend on QueryClose: this child would still refuse, yet it goes, and
  // CloseAll then succeeds.
  TUiObject::Free(b);
  EXPECT_TRUE(frame->Client->CloseAll());
  EXPECT_EQ(frame->Client->LastChild, nullptr);
}

TEST_F(Mdi, OnlyRestoredSizesAreKept) {
  auto kid = new MdiKid(frame->Client, false);
  kid->W = 300;
  kid->H = 200;
  kid->X = kid->Y = 10;
  ASSERT_TRUE(kid->CreateHandle());
  EXPECT_EQ(kid->W, 300);
  // The window now covers the client, but W and H must keep 300 by 200, the size to return to.
  ShowWindow(kid->Window, SW_MAXIMIZE);
  EXPECT_EQ(kid->W, 300);
  EXPECT_EQ(kid->H, 200);
  ShowWindow(kid->Window, SW_MINIMIZE);
  EXPECT_EQ(kid->W, 300);
  ShowWindow(kid->Window, SW_RESTORE);  // back to maximised
  ShowWindow(kid->Window, SW_RESTORE);
  // Positions are relative to the MDI client, so X and Y become 20 and 30 wherever the frame
  // stands.
  SetWindowPos(kid->Window, nullptr, 20, 30, 250, 150, SWP_NOZORDER);
  EXPECT_EQ(kid->W, 250);
  EXPECT_EQ(kid->H, 150);
  EXPECT_EQ(kid->X, 20);
  EXPECT_EQ(kid->Y, 30);
}

// A window standing partly outside the client brings the client's scroll bars,
// which stay through the frame's resizing and go when every window is inside.
TEST_F(Mdi, ScrollBarsShowWhileAWindowStandsOutsideTheClient) {
  auto kid = new MdiKid(frame->Client, false);
  kid->X = kid->Y = 10;
  kid->W = 300;
  kid->H = 200;
  ASSERT_TRUE(kid->CreateHandle());
  HWND client = frame->Client->Window;
  auto bars = [client] {
    // Pending messages are handled first, so the style is read after any posted update of the
    // bars. The pair is horizontal, then vertical.
    Drain();
    LONG style = GetWindowLongA(client, GWL_STYLE);
    return std::make_pair((style & WS_HSCROLL) != 0, (style & WS_VSCROLL) != 0);
  };
  EXPECT_EQ(bars(), std::make_pair(false, false));
  RECT area;
  GetClientRect(client, &area);
  // The left edge is 100 pixels before the client's right edge and the width is 300, so 200 pixels
  // stand outside.
  SetWindowPos(kid->Window, nullptr, area.right - 100, 10, 300, 200, SWP_NOZORDER);
  EXPECT_EQ(bars(), std::make_pair(true, false));
  SCROLLINFO si{sizeof si, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &si));
  EXPECT_EQ(si.nPos, 0);
  // nMax is inclusive, hence the + 1; the range less one page is the distance that can be
  // scrolled, with one pixel of tolerance.
  EXPECT_GE(si.nMax + 1 - si.nMin - int(si.nPage), 200 - 1);  // the part beyond the edge can be scrolled to

  SetWindowPos(frame->Window, nullptr, 0, 0, 780, 500, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(bars(), std::make_pair(true, false)) << "kept through the client's resize";
  // The bottom is now at 650, below a frame 500 high, while the right edge at 310 is inside: only
  // the vertical bar is due.
  SetWindowPos(kid->Window, nullptr, 10, 250, 300, 400, SWP_NOZORDER);
  EXPECT_EQ(bars(), std::make_pair(false, true));
  // A maximised window needs no bars even though the place it returns to is partly outside.
  ShowWindow(kid->Window, SW_MAXIMIZE);
  EXPECT_EQ(bars(), std::make_pair(false, false));
  ShowWindow(kid->Window, SW_RESTORE);
  SetWindowPos(kid->Window, nullptr, 10, 10, 100, 100, SWP_NOZORDER);
  EXPECT_EQ(bars(), std::make_pair(false, false));
}

// Ctrl+Tab goes to the next window and Ctrl+F9 to the menu's command unless
// the window the key goes to asks for it.
TEST_F(Mdi, KeysReachAWindowThatAsksForThem) {
  auto plain = new MdiKid(frame->Client, false);
  auto asking = new TabKid(frame->Client);
  ASSERT_TRUE(plain->CreateHandle());
  ASSERT_TRUE(asking->CreateHandle());
  BYTE keys[256];
  GetKeyboardState(keys);
  // The messages below are made by hand, so Ctrl has to be set down in the thread's key state;
  // 0x80 is the "down" bit.
  keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
  SetKeyboardState(keys);
  auto active = [&] { return HWND(SendMessageA(frame->Client->Window, WM_MDIGETACTIVE, 0, 0)); };
  ACCEL f9{FVIRTKEY | FCONTROL, VK_F9, 500};
  app.Accelerators = CreateAcceleratorTableA(&f9, 1);
  // "taken" is what FilterMessage returns, "switches" whether another child becomes active. F9 in
  // the plain child is taken as an accelerator without switching; F6 switches even from the asking
  // child, which does not claim it.
  struct Case { TUiObject* kid; WPARAM key; bool taken, switches; } cases[] = {
      {asking, VK_TAB, false, false},
      {asking, VK_F9, false, false},
      {asking, VK_F6, true, true},
      {plain, VK_TAB, true, true},
      {plain, VK_F9, true, false},
  };
  for (const Case& c : cases) {
    // An earlier case may have switched windows, so each one activates its own child first.
    SendMessageA(frame->Client->Window, WM_MDIACTIVATE, WPARAM(c.kid->Window), 0);
    ASSERT_EQ(active(), c.kid->Window);
    MSG msg{c.kid->Window, WM_KEYDOWN, c.key, 1, 0, {}};
    EXPECT_EQ(app.FilterMessage(msg), c.taken) << (c.kid == asking ? "asking " : "plain ") << c.key;
    Drain();
    EXPECT_EQ(active() != c.kid->Window, c.switches) << (c.kid == asking ? "asking " : "plain ") << c.key;
  }
  DestroyAcceleratorTable(app.Accelerators);
  // The table is destroyed, so the application must not keep its handle into TearDown.
  app.Accelerators = nullptr;
  keys[VK_CONTROL] = keys[VK_LCONTROL] = 0;
  SetKeyboardState(keys);
}
