// The application object: start, message loop, close request, filters and pumps.
#include "WinframeTest.h"
#include "core/UiHooks.h"

// Counts the WM_CLOSE messages that reach main windows.
static int gCloses = 0;
class MainProbe : public TUiWindow {
 public:
  MainProbe() : TUiWindow(nullptr, "main") {}
  bool Dispatch(TUiMessage& m) override {
    // A message with a Route is passed on uncounted, so the count covers only WM_CLOSE as the
    // window itself receives it.
    if (!m.Route && m.Msg == WM_CLOSE) ++gCloses;
    return TUiWindow::Dispatch(m);
  }
};

class LoopApp : public TUiApp {
 public:
  explicit LoopApp(bool failMain = false) : TUiApp("loop"), failMain_(failMain) {}
  void CreateMainWindow() override {
    auto w = new MainProbe;
    // Marks the window as failed before the application sees it, which stands for a window that
    // could not be made.
    if (failMain_) w->Status = UiStatusNotCreated;
    MainWindow = w;
  }
  std::vector<int32_t> reported;
  // Collects the statuses in order instead of showing them, so a test can compare the whole
  // sequence.
  void ReportError(int32_t status) override { reported.push_back(status); }

 private:
  bool failMain_;
};

TEST(App, LoopEndsWithThePostedExitCode) {
  LoopApp app;
  app.Start();
  ASSERT_EQ(app.Status, 0);
  ASSERT_TRUE(MainWindowHandle());
  // The quit is already waiting when the loop begins, so Execute ends at once and takes 42 as the
  // status.
  PostQuitMessage(42);
  app.Execute();
  EXPECT_EQ(app.Status, 42);
  // The loop ended by a quit and not by closing the window, so the window is still there and has
  // to be freed.
  FreeMainWindow(app);
}

TEST(App, PumpsKeepTheExitCodeForTheLoop) {
  struct Case { const char* name; void (*pump)(); } cases[] = {
      {"PumpOneMessage", PumpOneMessage},
      {"PumpMessages", PumpMessages},
      {"PumpMessagesBusy", PumpMessagesBusy},
      {"WaitWithMessages", [] { WaitWithMessages(5000); }},  // ends at the quit, long before
  };
  LoopApp app;
  app.Start();
  // Each pump gets its own code, 11 to 14, so a status left over from the case before cannot pass
  // for the right one.
  int code = 10;
  for (const Case& c : cases) {
    PostQuitMessage(++code);
    // The pump meets the quit message first and has to pass it on; if it swallowed it, MessageLoop
    // below would wait for a quit that does not come.
    c.pump();
    app.MessageLoop();
    EXPECT_EQ(app.Status, code) << c.name;
  }
  FreeMainWindow(app);
}

TEST(App, CloseRequestedTwicePostsOneCloseAndKeepsTheLastReason) {
  LoopApp app;
  app.Start();
  gCloses = 0;
  app.RequestClose(1);
  app.RequestClose(2);
  EXPECT_EQ(gCloses, 0);  // nothing happens in the caller's stack
  // The close frees the main window, whose destruction ends the loop.
  app.Execute();
  EXPECT_EQ(gCloses, 1);
  EXPECT_EQ(app.Status, 0);
  EXPECT_EQ(app.MainWindow, nullptr);
  // Taking the reason also resets it, so the next line reads 0.
  EXPECT_EQ(app.TakeCloseReason(), 2);
  EXPECT_EQ(app.GetCloseReason(), 0);
}

TEST(App, MainWindowThatCannotBeMadeIsReportedAsNoMainWindow) {
  LoopApp app(true);
  app.Start();
  EXPECT_EQ(app.Status, UiStatusNoMainWindow);
  EXPECT_EQ(app.MainWindow, nullptr);
  app.Execute();  // reports instead of looping
  EXPECT_EQ(app.reported, (std::vector<int32_t>{UiStatusNotCreated, UiStatusNoMainWindow}));
}

// Records which messages were dispatched to it.
class Sink : public TUiWindow {
 public:
  Sink() : TUiWindow(nullptr, "sink") {}
  std::vector<UINT> got;
  bool Dispatch(TUiMessage& m) override {
    // Only the messages that the tests post are recorded; others that Windows sends to a window
    // would make the lists unpredictable.
    if (!m.Route && (m.Msg >= WM_USER || m.Msg == WM_KEYDOWN || m.Msg == WM_TIMER || m.Msg == WM_LBUTTONDOWN ||
                     m.Msg == WM_NCLBUTTONDOWN || m.Msg == WM_CHAR))
      got.push_back(m.Msg);
    return TUiWindow::Dispatch(m);
  }
};

TEST(App, BusyPumpDropsInputButDispatchesTheRest) {
  auto sink = new Sink;
  ASSERT_TRUE(sink->CreateHandle());
  for (UINT m : {UINT(WM_KEYDOWN), UINT(WM_USER + 1), UINT(WM_TIMER), UINT(WM_LBUTTONDOWN),
                 UINT(WM_NCLBUTTONDOWN), UINT(WM_CHAR), UINT(WM_USER + 2)})
    PostMessageA(sink->Window, m, 0, 0);
  PumpMessagesBusy();
  // Keys, characters, mouse buttons and the timer are gone, and the two user messages arrive in
  // the order they were posted.
  EXPECT_EQ(sink->got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));

  sink->got.clear();
  PostMessageA(sink->Window, WM_KEYDOWN, 0, 0);
  PostMessageA(sink->Window, WM_USER + 3, 0, 0);
  // The ordinary pump is the contrast: here the key message gets through.
  PumpMessages();
  EXPECT_EQ(sink->got, (std::vector<UINT>{WM_KEYDOWN, WM_USER + 3}));
  TUiObject::Free(sink);
}

// Takes the copy command and counts it.
class CopyTarget : public TUiWindow {
 public:
  CopyTarget() : TUiWindow(nullptr, "target") {}
  int copies = 0;
  bool Dispatch(TUiMessage& m) override {
    // The accelerator arrives as a routed command, and returning true marks it as handled.
    if (m.Route == CommandRoute(CmdCopy)) {
      ++copies;
      return true;
    }
    return TUiWindow::Dispatch(m);
  }
};

TEST(App, StandardAcceleratorsFireOnControlKeysOnly) {
  CreateStdAccelerators();
  auto target = new CopyTarget;
  ASSERT_TRUE(target->CreateHandle());
  SetFocus(target->Window);
  BYTE keys[256];
  GetKeyboardState(keys);
  struct Case { const char* what; bool ctrl; UINT msg; WPARAM key; bool fires; } cases[] = {
      {"Ctrl+C", true, WM_KEYDOWN, 'C', true},
      {"bare c", false, WM_KEYDOWN, 'C', false},
      {"typed C", false, WM_CHAR, 'C', false},
      {"typed C with Ctrl", true, WM_CHAR, 'C', false},
  };
  for (const Case& c : cases) {
    // The key state is set for this thread, with the high bit 0x80 meaning held down. Both the
    // general and the left Ctrl entries are set so that they agree.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = c.ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG msg{target->Window, c.msg, c.key, 1, 0, {}};
    int before = target->copies;
    // The message is built by hand and passed in directly, so nothing depends on the queue or on a
    // real keyboard.
    bool taken = TranslateAppAccelerator(target->Window, msg);
    EXPECT_EQ(taken, c.fires) << c.what;
    EXPECT_EQ(target->copies - before, c.fires ? 1 : 0) << c.what;
  }
  // Ctrl is released again, since the key state outlives this test and would reach the following
  // ones.
  keys[VK_CONTROL] = keys[VK_LCONTROL] = 0;
  SetKeyboardState(keys);
  TUiObject::Free(target);
}

TEST(App, MainWindowHandleIsNeverStale) {
  EXPECT_EQ(MainWindowHandle(), nullptr);  // no application
  LoopApp app;
  app.Start();
  HWND w = MainWindowHandle();
  ASSERT_TRUE(w);
  DestroyWindow(w);  // behind the object's back
  EXPECT_EQ(MainWindowHandle(), nullptr);
  Drain();
  MSG quit;
  // Destroying the main window asks the loop to end. No loop runs here, so the quit is taken out
  // of the queue before it can end the loop of a later test.
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  FreeMainWindow(app);
}

// The inner block ends the application's life, so the checks after it see the core with no
// application to ask.
TEST(App, CoreReachesTheApplicationWhileItLives) {
  {
    LoopApp app;
    app.Start();
    EXPECT_EQ(trw::UiMainWindow(), MainWindowHandle());
    EXPECT_EQ(trw::UiMainWindowObject(), app.MainWindow);
    HWND w = nullptr;
    EXPECT_TRUE(trw::UiObjectWindow(app.MainWindow, &w));
    EXPECT_EQ(w, app.MainWindow->Window);
    std::string title;
    EXPECT_TRUE(trw::UiAppTitle(&title));
    EXPECT_EQ(title, "loop");
    // Ties the test to the name of its executable; renaming the target means changing this text.
    EXPECT_TRUE(app.GetExePath().View().ends_with("winframe_tests.exe"));
    FreeMainWindow(app);
  }
  std::string title;
  EXPECT_FALSE(trw::UiAppTitle(&title));
  EXPECT_EQ(trw::UiMainWindowObject(), nullptr);
}
