// Command windows answering the main window's queries, the Edit menu as their
// context menu, and the view frame with its view and status line.
#include "WinframeTest.h"
#include "ModalScript.h"
#include <string>
#include <vector>
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TCursorZones.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TUiMdiFrame.h"
#include "winframe/TViewFrame.h"

namespace {

class CmdApp : public TUiApp {
 public:
  CmdApp() : TUiApp("test") {}
  void CreateMainWindow() override {}
};

// Main window that records the broadcasts it receives.
class MainProbe : public TUiMdiFrame {
 public:
  using TUiMdiFrame::TUiMdiFrame;
  std::vector<std::pair<WPARAM, LPARAM>> broadcasts;
  bool Dispatch(TUiMessage& m) override {
    // A nonzero Route marks a routed pass through this same method, so just the plain message is
    // counted. A broadcast ends here; everything else goes on to the base frame.
    if (!m.Route && m.Msg == WmUiBroadcast) {
      broadcasts.push_back({m.WParam, m.LParam});
      return true;
    }
    return TUiMdiFrame::Dispatch(m);
  }
};

// A document window that answers for itself.
class CopyWindow : public Probe<TCommandWindow> {
 public:
  // Both values differ from the 0 that a plain command window answers, so the query test can tell
  // an override from a default.
  explicit CopyWindow(TUiObject* parent) : Probe<TCommandWindow>("copy", parent, "copy") {
    HelpContext = 77;
    WindowKind = 5;
  }
  // Undo is enabled because it sits in the nested popup, which lets the context menu test see that
  // item states are set below the top level too.
  bool IsCommandEnabled(unsigned id) override { return id == CmdCopy || id == CmdUndo; }
  // Returns before touching the buffer for other commands. For Copy it writes ten letters, one
  // byte each in code page 1251, which is the 10 the query is expected to answer.
  bool GetCommandText(unsigned id, char* buffer) override {
    if (id != CmdCopy) return false;
    strcpy(buffer, "Копировать"_ru);
    return true;
  }
  void AnswerCommandTarget(TUiMessage& m) override { m.Result = 1; }
};

// A view that tells its frame what to show and logs what the frame passes on.
class FakeView : public TUiWindow, public TFrameView {
 public:
  explicit FakeView(TUiObject* frame) : TUiWindow(frame, "") { Style = WS_CHILD | WS_VISIBLE; }
  TViewStatus status;
  std::string file;
  bool frameStatus = false;
  std::vector<std::string> log;
  const char* ClassName() override { return "TestFakeView"; }
  // An empty name becomes null, which is how this view reports that it has no file.
  const char* GetFileName() override { return file.empty() ? nullptr : file.c_str(); }
  void SetFrameStatus(bool on) override { frameStatus = on; }
  TViewStatus GetViewStatus() override { return status; }
  // Routes are logged and still go on to the base class, while the plain command, go-to and help
  // messages stop here. One command can therefore leave two log entries, and their order shows who
  // was asked first.
  bool Dispatch(TUiMessage& m) override {
    if (m.Route) {
      log.push_back("route " + Hex(m.Route));
    } else if (m.Msg == WM_COMMAND) {  // takes its commands as they come, as the editor does
      log.push_back("command " + Hex(LOWORD(m.WParam)));
      return true;
    } else if (m.Msg == WmUiViewGoto) {
      log.push_back("goto " + Hex(unsigned(m.WParam)) + " " + Hex(unsigned(m.LParam)));
      return true;
    } else if (m.Msg == WmUiGetHelpContext) {
      // A value of the view's own, so that the frame's answer to the same query can be traced back
      // to its view.
      m.Result = 1008;
      return true;
    }
    return TUiWindow::Dispatch(m);
  }
};

// The file argument arrives untyped and is read as a C string; null leaves the view untitled. The
// view is created with the frame as its parent, so it goes away with the frame.
TUiWindow* MakeFakeView(TViewFrame* frame, void* file) {
  auto v = new FakeView(frame);
  if (file) v->file = static_cast<const char*>(file);
  return v;
}

// One main window for the whole suite (showing and destroying a top-level
// window costs seconds under Xvfb); each test frees the children it opened.
class CommandWindows : public testing::Test {
 protected:
  // Edit must stay the second entry of the bar: tests remove and reinsert it by position 1. The
  // handles of Edit and its nested popup are kept in statics so that tests can read item states
  // directly.
  static void SetUpTestSuite() {
    HMENU bar = CreateMenu();
    edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, CmdCut, "Cut");
    AppendMenuA(edit, MF_STRING, CmdCopy, "Copy");
    AppendMenuA(edit, MF_STRING, CmdPaste, "Paste");
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    more = CreatePopupMenu();
    AppendMenuA(more, MF_STRING, CmdUndo, "Undo");
    AppendMenuA(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");
    HMENU window = CreatePopupMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "Window");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "Edit");
    app = new CmdApp;
    main = new MainProbe("main", bar);
    main->X = main->Y = 0;
    main->W = 900;
    main->H = 700;
    bool refused;
    ASSERT_TRUE(app->CreateChecked(main, refused));
    app->MainWindow = main;
    ShowWindow(main->Window, SW_SHOW);
  }
  static void TearDownTestSuite() {
    FreeMainWindow(*app);
    delete app;
    app = nullptr;
  }
  // The view maker is a global setting, so the previous one is saved here and put back in
  // TearDown, also for tests that replace it themselves.
  void SetUp() override { previousMaker = SetDefaultViewMaker(MakeFakeView); }
  // The loop reads LastChild afresh each time and relies on Free unlinking the child from its
  // parent. Logs are cleared last, so anything recorded while the children close does not leak
  // into the next test.
  void TearDown() override {
    SetDefaultViewMaker(previousMaker);
    while (TUiObject* c = main->Client->LastChild) TUiObject::Free(c);
    main->broadcasts.clear();
    gSeen.clear();
  }
  template <class W>
  W* Open(W* w) {
    // Construct returns null for a frame that could not be built; passing that on leaves the
    // decision to the test's own assertion.
    if (!w) return nullptr;
    w->Style |= WS_VISIBLE;
    bool refused;
    EXPECT_TRUE(app->CreateChecked(w, refused));
    return w;
  }
  TViewFrame* OpenFrame(const char* file = nullptr) {
    return Open(TViewFrame::Construct(new TViewFrame(main->Client), const_cast<char*>(file)));
  }
  // RECT has no equality operator, and a vector also prints its four numbers when a comparison
  // fails.
  static std::vector<LONG> Edges(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
  static FakeView* ViewOf(TViewFrame* f) { return static_cast<FakeView*>(f->View); }
  // For a command that is not in the menu GetMenuState returns all bits set, so a missing item
  // counts as disabled. Lookup by command also searches nested popups.
  static bool Enabled(HMENU menu, unsigned id) {
    return !(GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
  }

  static inline CmdApp* app = nullptr;
  static inline MainProbe* main = nullptr;
  static inline HMENU edit = nullptr, more = nullptr;
  TViewMaker previousMaker = nullptr;
};

}  // namespace

//--- queries

TEST_F(CommandWindows, QueriesAnswerDefaultsAndOverrides) {
  auto plain = Open(new TCommandWindow(main->Client, "plain"));
  auto copy = Open(new CopyWindow(main->Client));
  struct Case {
    UINT msg;
    WPARAM wp;
    LRESULT plain, copy;
  } cases[] = {
      {WmUiQueryCommandEnabled, CmdCopy, 0, 1},
      {WmUiQueryCommandEnabled, CmdCut, 0, 0},
      {WmUiGetHelpContext, 0, 0, 77},
      {WmUiGetWindowKind, 0, 0, 5},
      {WmUiGetCommandText, CmdCopy, 0, 10},
      {WmUiGetCommandText, 0x10000 | CmdCopy, 0, 10},  // only the low word names the command
      {WmUiGetCommandText, CmdPaste, 0, 0},
      {WmUiIsCommandTarget, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    // The buffer is filled anew for each case and the plain window is asked first, so a stray
    // write by it shows before the copying window fills the same buffer.
    char buffer[kCommandTextSize] = "untouched";
    LPARAM lp = reinterpret_cast<LPARAM>(buffer);
    EXPECT_EQ(SendMessageA(plain->Window, c.msg, c.wp, lp), c.plain);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(SendMessageA(copy->Window, c.msg, c.wp, lp), c.copy);
    if (c.msg == WmUiGetCommandText && c.copy) {
      EXPECT_STREQ(buffer, "Копировать"_ru);
    }
  }
  // A command text query without a buffer writes nothing.
  EXPECT_EQ(SendMessageA(copy->Window, WmUiGetCommandText, CmdCopy, 0), 0);
}

// The count is checked without draining the queue, so the broadcast has to be delivered before the
// call returns.
TEST_F(CommandWindows, BroadcastReachesTheMainWindowOnlyWhenItExists) {
  BroadcastCommand(50666, 1234);
  ASSERT_EQ(main->broadcasts.size(), 1u);
  EXPECT_EQ(main->broadcasts[0], (std::pair<WPARAM, LPARAM>{50666, 1234}));
  TUiWindow* kept = app->MainWindow;
  // With no main window the call must do nothing. The pointer is restored before the check,
  // because later tests share this application.
  app->MainWindow = nullptr;
  BroadcastCommand(50666, 1);
  app->MainWindow = kept;
  EXPECT_EQ(main->broadcasts.size(), 1u);
}

//--- context menu

TEST_F(CommandWindows, ContextMenuOpensTheEditMenuWhereAsked) {
  auto copy = Open(new CopyWindow(main->Client));
  // A click opens the menu at the mouse position, the keys at client point (1, 1). Both are
  // converted to screen coordinates, which is what the recorder reports.
  POINT at{10, 20}, corner{1, 1};
  ClientToScreen(copy->Window, &at);
  ClientToScreen(copy->Window, &corner);
  // In the Alt+F10 case bit 29 of lParam says that Alt is held, and the low 1 is the repeat count.
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    POINT expected;
  } cases[] = {
      {"right button", WM_RBUTTONUP, 0, MAKELPARAM(10, 20), at},
      {"menu key", WM_KEYDOWN, VK_APPS, 1, corner},
      {"Alt+F10", WM_SYSKEYDOWN, VK_F10, LPARAM(1) << 29 | 1, corner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder stands in for the popup menu and answers as if Copy had been chosen.
    TModalRecorder menus{CmdCopy};
    // Each flag starts at the opposite of its expected value, so the test also fails if the
    // callback never runs.
    bool copyOnWhenShown = false, cutOnWhenShown = true, undoOnWhenShown = false;
    // States are sampled at the moment the menu would appear; reading them after the call could
    // not show that they were set in time.
    menus.onShow = [&](const TModalRequest&) {
      copyOnWhenShown = Enabled(edit, CmdCopy);
      cutOnWhenShown = Enabled(edit, CmdCut);
      undoOnWhenShown = Enabled(more, CmdUndo);
    };
    gSeen.clear();
    SendMessageA(copy->Window, c.msg, c.wp, c.lp);
    ASSERT_EQ(menus.Shown().size(), 1u);
    const TModalRequest& r = menus.Last();
    EXPECT_EQ(r.kind, TModalKind::PopupMenu);
    EXPECT_EQ(r.dialog, edit);
    EXPECT_EQ(r.owner, copy->Window);
    EXPECT_EQ(r.at.x, c.expected.x);
    EXPECT_EQ(r.at.y, c.expected.y);
    // Item states were set for this window before the menu opened, in nested popups too.
    EXPECT_TRUE(copyOnWhenShown);
    EXPECT_FALSE(cutOnWhenShown);
    EXPECT_TRUE(undoOnWhenShown);
    // The chosen command reaches the window once the menu has closed.
    EXPECT_TRUE(gSeen.empty());
    // The log is empty before this and filled after it, so the chosen command has to be posted,
    // not sent from inside the menu call.
    Drain();
    EXPECT_EQ(gSeen, (std::vector<Seen>{{"copy", Hex(CommandRoute(CmdCopy))}}));
  }
}

TEST_F(CommandWindows, ContextMenuNeedsTheEditMenuAndItsKeys) {
  auto plain = Open(new TCommandWindow(main->Client, "plain"));
  TModalRecorder menus;
  // Bit 29 of lParam is clear here. Windows reports F10 as a system key even without Alt, so the
  // message alone is not enough to open the menu.
  SendMessageA(plain->Window, WM_SYSKEYDOWN, VK_F10, 1);  // F10 without Alt
  SendMessageA(plain->Window, WM_KEYDOWN, VK_F10, 1);
  EXPECT_TRUE(menus.Shown().empty());
  SendMessageA(plain->Window, WM_RBUTTONUP, 0, 0);
  ASSERT_EQ(menus.Shown().size(), 1u);
  EXPECT_FALSE(Enabled(edit, CmdCopy));  // a window that answers nothing disables every command
  // Without an Edit submenu in the menu bar nothing opens.
  HMENU bar = GetMenu(main->Window);
  // RemoveMenu detaches the popup without destroying it, so the same handle can be inserted again
  // at the end of the test.
  RemoveMenu(bar, 1, MF_BYPOSITION);
  SendMessageA(plain->Window, WM_RBUTTONUP, 0, 0);
  EXPECT_EQ(menus.Shown().size(), 1u);
  InsertMenuA(bar, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "Edit");
}

//--- view frame

TEST_F(CommandWindows, ViewFrameNeedsItsViewAndStatusLine) {
  // Without a maker the frame gets no view, and Construct must both return null and free the frame
  // it was given.
  SetDefaultViewMaker(nullptr);
  EXPECT_EQ(TViewFrame::Construct(new TViewFrame(main->Client), nullptr), nullptr);
  EXPECT_EQ(main->Client->LastChild, nullptr);  // the failed frame was freed
  SetDefaultViewMaker(MakeFakeView);
  TViewFrame* f = OpenFrame("x.txt");
  ASSERT_TRUE(f && f->View && f->StatusBar);
  EXPECT_TRUE(ViewOf(f)->frameStatus);
  char title[64];
  GetWindowTextA(f->Window, title, sizeof title);
  EXPECT_STREQ(title, "Универсальный редактор"_ru);
  EXPECT_EQ(SendMessageA(f->Window, WmUiGetHelpContext, 0, 0), 1008);  // the view's answer
  EXPECT_EQ(GetFocus(), f->View->Window);
}

TEST_F(CommandWindows, ViewFrameLaysOutViewAboveStatusLineAndKeepsItsMinimum) {
  TViewFrame* f = OpenFrame();
  ASSERT_TRUE(f);
  // The size is set explicitly because the layout has to follow a resize, not just the size at
  // creation.
  SetWindowPos(f->Window, nullptr, 0, 0, 600, 400, SWP_NOZORDER);
  RECT client, view, bar;
  GetClientRect(f->Window, &client);
  GetWindowRect(f->View->Window, &view);
  GetWindowRect(f->StatusBar->Window, &bar);
  // Window rectangles come in screen coordinates; a RECT is mapped as two points into the frame's
  // client area, where the layout is checked.
  MapWindowPoints(nullptr, f->Window, reinterpret_cast<POINT*>(&view), 2);
  MapWindowPoints(nullptr, f->Window, reinterpret_cast<POINT*>(&bar), 2);
  int h = f->StatusBar->GetHeight();
  EXPECT_GE(h, 16);
  // With a client height of 360 and a bar of 20, the view covers rows 0 to 340 and the bar 340 to
  // 360, with no gap or overlap.
  EXPECT_EQ(Edges(view), Edges({0, 0, client.right, client.bottom - h}));
  EXPECT_EQ(Edges(bar), Edges({0, client.bottom - h, client.right, client.bottom}));
  // A request for 100 by 50 is raised to 400 by 200, measured on the whole window with its
  // borders.
  SetWindowPos(f->Window, nullptr, 0, 0, 100, 50, SWP_NOZORDER);
  RECT frame;
  GetWindowRect(f->Window, &frame);
  EXPECT_EQ(frame.right - frame.left, 400);
  EXPECT_EQ(frame.bottom - frame.top, 200);
}

TEST_F(CommandWindows, ViewFrameStatusPanes) {
  TViewFrame* f = OpenFrame();
  ASSERT_TRUE(f);
  using Panes = std::vector<std::pair<std::string, int32_t>>;
  TViewStatus object;
  // With an object the first pane shows its text instead of the line and column, and its tag is 0
  // instead of 8.
  object.hasObject = true;
  object.objectText = "Поле"_ru;
  TViewStatus flagsOn;
  flagsOn.line = 12;
  flagsOn.column = 3;
  // Both flags are set on purpose: read-only wins the second pane, and the modified text shows
  // there only in the case that sets modified alone.
  flagsOn.readOnly = flagsOn.modified = true;
  flagsOn.insertMode = false;
  flagsOn.columnBlocks = flagsOn.partialObjects = flagsOn.numLock = flagsOn.capsLock = true;
  TViewStatus modified;
  modified.modified = true;
  // Each expected pair is a pane's text and tag. The list has eight panes in every case; a flag
  // that is off leaves blanks or another text, not a missing pane.
  struct Case {
    TViewStatus status;
    Panes expected;
  } cases[] = {
      {TViewStatus{},
       {{" 1:1 ", 8}, {" ", 11}, {"  ", 6}, {" СТР "_ru, 6}, {" ПЛН "_ru, 6}, {"     ", 7}, {"      ", 7}, {" ", 65736}}},
      {flagsOn,
       {{" 12:3 ", 8}, {" Только для чтения "_ru, 11}, {" ЗАБ "_ru, 6}, {" БЛК "_ru, 6}, {" ЧСТ "_ru, 6},
        {" NUM ", 7}, {" CAPS ", 7}, {" ", 65736}}},
      {modified,
       {{" 1:1 ", 8}, {" Изменен "_ru, 11}, {"  ", 6}, {" СТР "_ru, 6}, {" ПЛН "_ru, 6}, {"     ", 7}, {"      ", 7}, {" ", 65736}}},
      {object,
       {{" Поле "_ru, 0}, {" ", 11}, {"  ", 6}, {" СТР "_ru, 6}, {" ПЛН "_ru, 6}, {"     ", 7}, {"      ", 7}, {" ", 65736}}},
  };
  for (const Case& c : cases) {
    ViewOf(f)->status = c.status;
    // The caller owns the returned list. Its texts carry their length in the first byte, so the
    // characters start at the second.
    TTaggedStrNode* list = f->GetStatusPanes();
    Panes got;
    for (auto p = list; p; p = static_cast<TTaggedStrNode*>(p->Next))
      got.push_back({std::string(reinterpret_cast<char*>(p->Text + 1), p->Text[0]), p->Tag});
    // Safe before the comparison because the texts were copied into strings above.
    ListFreeAll(list);
    EXPECT_EQ(got, c.expected);
  }
  // The status line asks for the panes whenever it paints.
  UpdateWindowNow(f->StatusBar);
}

TEST_F(CommandWindows, ViewFrameAnswersFileQueries) {
  std::string shown = ExpandPath("ViewFile.txt");
  TViewFrame* f = OpenFrame(shown.c_str());
  ASSERT_TRUE(f);
  std::string upper = shown;
  // The cast to an unsigned byte matters: toupper is undefined for negative values, and a path may
  // hold letters above 127.
  for (char& ch : upper) ch = char(toupper(uint8_t(ch)));
  // Only wParam 1 with a name that expands to the view's file, in any letter case, gives 666. The
  // case that goes up and back down needs the tests to run in a directory called winframe.
  struct Case {
    WPARAM wp;
    const char* name;
    LRESULT expected;
  } cases[] = {
      {1, shown.c_str(), 666},
      {1, upper.c_str(), 666},
      {1, "viewfile.TXT", 666},                   // relative, expands to the same file
      {1, "..\\winframe\\ViewFile.txt", 666},
      {1, "Other.txt", 0},
      {0, shown.c_str(), 0},
      {2, shown.c_str(), 0},
      {1, "", 0},
      {1, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "nil");
    EXPECT_EQ(SendMessageA(f->Window, WmUiQueryFile, c.wp, reinterpret_cast<LPARAM>(c.name)), c.expected);
  }
  // An untitled frame has no name to compare and must answer 0 rather than fail on the null.
  TViewFrame* untitled = OpenFrame();
  EXPECT_EQ(SendMessageA(untitled->Window, WmUiQueryFile, 1, reinterpret_cast<LPARAM>(shown.c_str())), 0);
}

TEST_F(CommandWindows, ViewFramePassesCommandsToTheViewFirst) {
  TViewFrame* f = OpenFrame();
  ASSERT_TRUE(f);
  ASSERT_EQ(GetFocus(), f->View->Window);
  // Command 130 is 0x82. The view first gets the plain WM_COMMAND and then the routed form,
  // although it had already taken the first.
  SendMessageA(f->Window, WM_COMMAND, 130, 0);
  EXPECT_EQ(ViewOf(f)->log, (std::vector<std::string>{"command 0x82", "route " + Hex(CommandRoute(130))}));
}

TEST_F(CommandWindows, GotoPositionBringsTheFrameForwardOnlyWithAView) {
  TViewFrame* a = OpenFrame();
  TViewFrame* b = OpenFrame();
  ASSERT_TRUE(a && b);
  // Column and line values travel packed in one lParam: 5 in the low word and 7 in the high word,
  // 0x70005, with wParam 1 as the view logs it.
  TGotoPosition at{5, 7, kGotoLastLine};
  ShowWindow(a->Window, SW_MINIMIZE);
  SendGotoPosition(a->Window, &at);
  EXPECT_FALSE(IsIconic(a->Window));
  EXPECT_EQ(GetFocus(), a->View->Window);
  EXPECT_EQ(ViewOf(a)->log, (std::vector<std::string>{"goto 0x1 " + Hex(MAKELPARAM(5, 7))}));
  // A null position reaches the view as two zeros. This one is posted, so the queue has to be
  // drained before the log is read.
  PostGotoPosition(a->Window, nullptr);
  Drain();
  EXPECT_EQ(ViewOf(a)->log.back(), "goto 0x0 0x0");

  // A frame whose view has no window does nothing and is not activated.
  DestroyWindow(b->View->Window);
  ShowWindow(b->Window, SW_MINIMIZE);
  // Makes the other frame active first, so that a wrong activation by the next call would be
  // noticed.
  SendMessageA(main->Client->Window, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a->Window), 0);
  SendGotoPosition(b->Window, &at);
  EXPECT_TRUE(IsIconic(b->Window));
  EXPECT_EQ(SendMessageA(main->Client->Window, WM_MDIGETACTIVE, 0, 0), LRESULT(a->Window));
}

TEST_F(CommandWindows, ActivatedViewFrameFocusesItsView) {
  TViewFrame* a = OpenFrame();
  TViewFrame* b = OpenFrame();
  ASSERT_TRUE(a && b);
  // The second frame was opened last, so going to the first and back makes two real changes of
  // activation.
  SendMessageA(main->Client->Window, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a->Window), 0);
  EXPECT_EQ(GetFocus(), a->View->Window);
  SendMessageA(main->Client->Window, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b->Window), 0);
  EXPECT_EQ(GetFocus(), b->View->Window);
}

//--- cursor zones

TEST(CursorZones, FirstZoneWinsAndFrozenZonesDoNotHit) {
  TCursorZones zones;
  auto first = new TCursorZone(nullptr, nullptr);
  auto second = new TCursorZone(nullptr, nullptr);
  first->SetRect({0, 0, 10, 10});
  second->SetRect({5, 5, 20, 20});
  zones.AddZone(first);
  zones.AddZone(second);
  EXPECT_FALSE(zones.HitZone(6, 6));  // frozen at construction
  EXPECT_EQ(zones.HitIndex, -1);
  zones.Frozen = false;
  // Right and bottom edges lie outside a zone: (6, 6) is in both and gives the first, (10, 10) has
  // left the first and gives 1, and (20, 5) is on the second's edge and gives -1. Misses after
  // hits also show that HitIndex is reset.
  struct Case {
    int x, y, index;
  } cases[] = {{6, 6, 0}, {10, 10, 1}, {19, 19, 1}, {20, 5, -1}, {-1, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(zones.HitZone(c.x, c.y), c.index >= 0);
    EXPECT_EQ(zones.HitIndex, c.index);
  }
}

//--- the Edit menu's items of a window kind

namespace {
// Zone 0 is the top of the menu, 1 its end and 2 the place after "select all", which falls back to
// the top here. Item 902 is added after 901 and so lands above it.
class ZonedItems : public TMenuExtension {
 protected:
  void AddItems() override {
    AddItem(0, 901, true, "top");
    AddItem(2, 902, false, "after all");  // no "select all" here: the top
    AddSeparator(1);
    AddItem(1, 903, true, "end");
  }
};
// GetMenuItemID gives 0 for a separator and -1 for an item that opens a popup, so both keep their
// place in the list.
std::vector<UINT> Ids(HMENU menu) {
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
  return ids;
}
}  // namespace

TEST_F(CommandWindows, MenuExtensionPutsItsItemsInTheirZonesAndTakesExactlyThemOut) {
  const std::vector<UINT> before = Ids(edit);
  ZonedItems* ext = TMenuExtension::Create<ZonedItems>(main);
  ASSERT_NE(ext, nullptr);
  ext->Attach();
  ext->Attach();  // once only
  std::vector<UINT> attached = {902, 901};
  attached.insert(attached.end(), before.begin(), before.end());
  attached.insert(attached.end(), {0u, 903u});
  EXPECT_EQ(Ids(edit), attached);
  EXPECT_FALSE(Enabled(edit, 902));
  // Undo is not one of the extension's own items, and this test puts its text back by hand at the
  // end since the menu is shared.
  ext->SetItemText(CmdUndo, "Back");  // in a direct submenu too
  char text[32] = {};
  GetMenuStringA(more, CmdUndo, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Back");
  ext->CheckItem(903, true);
  EXPECT_TRUE(GetMenuState(edit, 903, MF_BYCOMMAND) & MF_CHECKED);
  // Taking the items out and putting them in again must give the same order, with no duplicates.
  ext->Reattach();
  EXPECT_EQ(Ids(edit), attached);
  ext->Detach();
  EXPECT_EQ(Ids(edit), before);
  ext->Attach();
  delete ext;  // detaches
  EXPECT_EQ(Ids(edit), before);
  ModifyMenuA(more, CmdUndo, MF_BYCOMMAND | MF_STRING, CmdUndo, "Undo");

  // Without an Edit popup there is no extension.
  HMENU bar = GetMenu(main->Window);
  RemoveMenu(bar, 1, MF_BYPOSITION);
  EXPECT_EQ(TMenuExtension::Create<ZonedItems>(main), nullptr);
  InsertMenuA(bar, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "Edit");
}
