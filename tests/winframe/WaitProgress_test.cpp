// The wait window: levels, the bar that never goes back, the stop question,
// WM_QUIT taken while pumping, and the downloads' hooks.
#include <string>
#include "../ModalScript.h"
#include "FreedMemory.h"
#include "WinframeTest.h"
#include "core/DrawHelpers.h"
#include "core/EnvLib.h"
#include "outside/trw8evp/trw8evp.h"
#include "winframe/TWaitProgress.h"

namespace {
// Exercises the wait window against a real main window, which SetUp opens and TearDown frees. A
// test constructs a TWaitProgress, reports through Step and SetText, and checks their answer, the
// panel's fields and the message boxes that TModalRecorder answers from its list. Reports normally
// pump the message queue, so a test posts a key, click, close or quit first and lets the next
// report find it. Nesting is global state: TearDown demands that it is back at 0, so each test
// must end its waits itself.
class WaitProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    app.Start();
    ASSERT_TRUE(MainWindowHandle());
  }
  void TearDown() override {
    EXPECT_EQ(WaitNesting, 0);
    EXPECT_EQ(CurrentWait(), nullptr);
    FreeMainWindow(app);
  }
  // Queues Escape for the panel, as if pressed during the operation.
  static void PressEscape(TWaitProgress* w) { PostMessageA(w->Panel->Window, WM_KEYDOWN, VK_ESCAPE, 0); }
  PlainApp app{"wait"};
};
}  // namespace

TEST_F(WaitProgress, OpensOnlyAboveTheCurrentLevelAndNests) {
  TWaitProgress* outer = TWaitProgress::Construct(10, "outer", 2);
  ASSERT_NE(outer, nullptr);
  // WaitNesting holds the level of the innermost wait, not a count: one window opened at level 2
  // makes it 2. A new wait must be strictly above it, so both 1 and 2 are refused.
  EXPECT_EQ(WaitNesting, 2);
  EXPECT_EQ(TWaitProgress::Construct(10, "low", 1), nullptr);
  EXPECT_EQ(TWaitProgress::Construct(10, "same", 2), nullptr);
  TWaitProgress* inner = TWaitProgress::Construct(10, "inner", 3);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(WaitNesting, 3);
  EXPECT_EQ(CurrentWait(), inner);
  EXPECT_EQ(inner->Outer, outer);
  EXPECT_EQ(outer->Inner, inner);
  // Inner waits end first; that hands the current wait and the level back to the outer one and
  // clears its Inner link.
  FreeObjNil(inner);
  EXPECT_EQ(WaitNesting, 2);
  EXPECT_EQ(CurrentWait(), outer);
  EXPECT_EQ(outer->Inner, nullptr);
  FreeObjNil(outer);
}

TEST_F(WaitProgress, NothingOpensWithoutAMainWindow) {
  TUiObject* main = app.MainWindow;
  app.MainWindow = nullptr;
  EXPECT_EQ(TWaitProgress::Construct(10, "x", 1), nullptr);
  // A step on a null wait answers true, meaning go on, so an operation runs normally when no
  // window could be opened.
  EXPECT_TRUE(WaitProgressStep(nullptr, 5));
  // Put back because TearDown frees the main window through this field.
  app.MainWindow = static_cast<TUiWindow*>(main);
}

TEST_F(WaitProgress, TheBarFollowsTheHighestStep) {
  // Shown is step * 100 / total, rounded down: 2 of 3 gives 66. A step of 500 out of 200 would be
  // 250 and stops at 100.
  struct Case { int32_t total; std::vector<int32_t> steps; int32_t shown; } cases[] = {
      {200, {50}, 25},
      {200, {50, 40}, 25},   // never goes back
      {200, {500}, 100},     // capped
      {0, {1}, 100},         // a total of 0 counts as 1
      {3, {1, 2}, 66},
  };
  for (const Case& c : cases) {
    TWaitProgress* w = TWaitProgress::Construct(c.total, "work", 1);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Panel, nullptr);
    for (int32_t s : c.steps) EXPECT_TRUE(w->Step(s));
    EXPECT_EQ(w->Shown, c.shown) << c.total;
    EXPECT_EQ(w->Panel->Percent, c.shown) << c.total;
    FreeObjNil(w);
  }
}

TEST_F(WaitProgress, WithoutBarStepsMoveNothingAndTheStopButtonStays) {
  TWaitProgress* w = TWaitProgress::Construct(10, "work", 1 | kWaitNoBar | kWaitStop);
  ASSERT_NE(w, nullptr);
  // With a bar, 5 of 10 would show 50; without one, Shown stays at 0 while the step still answers
  // true.
  EXPECT_TRUE(w->Step(5));
  EXPECT_EQ(w->Shown, 0);
  EXPECT_FALSE(w->Panel->HasBar);
  ASSERT_NE(w->Panel->StopButton, nullptr);
  EXPECT_TRUE(IsWindowVisible(w->Panel->StopButton->Window));
  FreeObjNil(w);
  // Without a panel there is nothing to draw on, yet SetText must accept the call and let the
  // operation go on.
  TWaitProgress* cursorOnly = TWaitProgress::Construct(10, "work", 1 | kWaitNoPanel);
  ASSERT_NE(cursorOnly, nullptr);
  EXPECT_EQ(cursorOnly->Panel, nullptr);
  EXPECT_TRUE(cursorOnly->SetText("other"));
  FreeObjNil(cursorOnly);
}

TEST_F(WaitProgress, TextGetsDotsAndIsCutTo63Characters) {
  // Three dots are added first and the result is then cut to 63. 62 letters plus dots make 65, so
  // one dot survives; 63 letters leave room for none.
  struct Case { std::string text, shown; } cases[] = {
      {"abc", "abc..."},
      {std::string(62, 'a'), std::string(62, 'a') + "."},
      {std::string(63, 'b'), std::string(63, 'b')},
      {std::string(80, 'c'), std::string(63, 'c')},
  };
  TWaitProgress* w = TWaitProgress::Construct(10, cases[0].text.c_str(), 1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::string(w->Panel->Text), cases[0].shown);
  for (const Case& c : cases) {
    EXPECT_TRUE(w->SetText(c.text.c_str()));
    EXPECT_EQ(std::string(w->Panel->Text), c.shown) << c.text.size();
  }
  FreeObjNil(w);
}

TEST_F(WaitProgress, EscapeAsksOnlyWithAStopButtonAndYesStops) {
  // The answers are used in order: No for the first question, Yes for the second.
  TModalRecorder boxes{IDNO, IDYES};
  TWaitProgress* plain = TWaitProgress::Construct(100, "plain", 1);
  ASSERT_NE(plain, nullptr);
  PressEscape(plain);
  EXPECT_TRUE(plain->Step(10));  // swallowed, nothing asked
  EXPECT_TRUE(boxes.Shown().empty());
  FreeObjNil(plain);

  TWaitProgress* w = TWaitProgress::Construct(100, "copy", 1 | kWaitStop);
  ASSERT_NE(w, nullptr);
  PressEscape(w);
  EXPECT_TRUE(w->Step(10));  // No: goes on
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // Searching backwards from position 0 is a prefix test: the question begins with the wait's
  // text, dots included, followed by a line break.
  EXPECT_EQ(boxes.Last().text.rfind("copy...\r", 0), 0u) << boxes.Last().text;
  EXPECT_EQ(boxes.Last().style & MB_TYPEMASK, unsigned(MB_YESNO));
  PressEscape(w);
  w->Step(20);                // Yes: the next report stops
  EXPECT_FALSE(w->Step(30));
  // The stop is remembered, so every later report answers false, whether it is a step or a new
  // text.
  EXPECT_FALSE(w->SetText("more"));
  PressEscape(w);
  w->Step(40);
  EXPECT_EQ(boxes.Shown().size(), 2u);  // asked no more once stopped
  FreeObjNil(w);
}

TEST_F(WaitProgress, TheStopButtonAsksThroughItsClick) {
  TModalRecorder boxes{IDYES};
  TWaitProgress* w = TWaitProgress::Construct(100, "copy", 1 | kWaitStop);
  ASSERT_NE(w, nullptr);
  // Sent, not posted, so the question is asked inside this call, before any report has pumped. The
  // stop shows in the answer of the next Step.
  SendMessageA(w->Panel->Window, WM_COMMAND, MAKEWPARAM(TWaitPanel::kStopId, BN_CLICKED),
               LPARAM(w->Panel->StopButton->Window));
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_FALSE(w->Step(1));
  FreeObjNil(w);
}

TEST_F(WaitProgress, NoPumpingSeesNoStopRequest) {
  TModalRecorder boxes{IDYES};
  TWaitProgress* w = TWaitProgress::Construct(100, "quiet", 1 | kWaitStop | kWaitNoPump);
  ASSERT_NE(w, nullptr);
  PressEscape(w);
  EXPECT_TRUE(w->Step(50));
  EXPECT_TRUE(boxes.Shown().empty());
  MSG msg;
  // The key is still queued because nothing pumped it; it is removed so that a later pump on this
  // thread does not find it.
  while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {}
  FreeObjNil(w);
}

TEST_F(WaitProgress, QuitWhilePumpingEndsTheOperationAndKeepsItsCode) {
  TWaitProgress* w = TWaitProgress::Construct(100, "work", 1);
  ASSERT_NE(w, nullptr);
  PostQuitMessage(9);
  EXPECT_FALSE(w->Step(1));
  FreeObjNil(w);  // closing pumps again: the quit stays queued
  // The loop can end only if the pump put WM_QUIT back with its code; had it been swallowed, the
  // loop would keep waiting for messages.
  app.MessageLoop();
  EXPECT_EQ(app.Status, 9);
}

// A close request that reaches the main window during a wait (posted, or the
// taskbar's SC_CLOSE) waits until the operation ends; a main window that the
// operation frees itself takes the panel with it, and the wait touches it no more.
TEST_F(WaitProgress, TheMainWindowClosesOnlyAfterTheWaitAndNothingFreedIsTouched) {
  enum class How { PostedClose, TaskbarClose, FreedByTheOperation };
  for (How how : {How::PostedClose, How::TaskbarClose, How::FreedByTheOperation}) {
    SCOPED_TRACE(int(how));
    // Each pass ends with the main window gone, so the next one needs a new one.
    if (!app.MainWindow) app.StartInstance();
    // Kept in a local, since the handle can still be tested with IsWindow after the object is
    // freed.
    HWND main = MainWindowHandle();
    ASSERT_TRUE(main);
    // Starts before the wait is made, so that writes into memory freed during this pass are
    // counted at the end.
    TFreedMemoryWatch watch;
    TWaitProgress* w = TWaitProgress::Construct(100, "work", 1 | kWaitStop);  // every move pumps
    ASSERT_NE(w, nullptr);
    switch (how) {
      case How::PostedClose: PostMessageA(main, WM_CLOSE, 0, 0); break;
      case How::TaskbarClose: PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0); break;
      case How::FreedByTheOperation: FreeMainWindow(app); break;
    }
    EXPECT_TRUE(w->Step(10));
    // A close request must leave the window standing while the wait is open, though the step has
    // already pumped that request.
    EXPECT_EQ(IsWindow(main) != FALSE, how != How::FreedByTheOperation);
    EXPECT_TRUE(w->SetText("more"));
    EXPECT_TRUE(w->Step(20));
    // Both must cope with a panel that was freed together with the main window.
    w->Relayout();
    w->Repaint();
    FreeObjNil(w);
    Drain();
    EXPECT_FALSE(IsWindow(main));  // closed now
    EXPECT_EQ(app.MainWindow, nullptr);
    EXPECT_EQ(watch.Written(), 0u);
    MSG quit;
    // Left in the queue, this quit would make the first step of the next pass answer false.
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // posted by the main window's end
  }
}

TEST_F(WaitProgress, DownloadsShowTheWaitWindow) {
  PStr title("file");
  TDownloadProgress download(title);
  // 10 of 40 kilobytes gives 25 percent. The download object opens the wait by itself on progress
  // and closes it at the end state.
  EXPECT_EQ(download.HandleState(kEnvDownloadProgress, 10 * 1024, 40 * 1024, true), 0);
  ASSERT_NE(CurrentWait(), nullptr);
  EXPECT_EQ(CurrentWait()->Shown, 25);
  EXPECT_EQ(std::string(CurrentWait()->Panel->Text), "file...");
  download.HandleState(kEnvDownloadEnd, 0, 0, true);
  EXPECT_EQ(CurrentWait(), nullptr);
}

TEST_F(WaitProgress, TheStopButtonIsTheClassicPictureAtTheRightAndAPressOnItAsks) {
  TModalRecorder boxes{IDNO};
  TWaitProgress* w = TWaitProgress::Construct(100, "copy", 1 | kWaitStop);
  ASSERT_NE(w, nullptr);
  TUiBitmapButton* stop = w->Panel->StopButton;
  ASSERT_NE(stop, nullptr);
  EXPECT_TRUE(stop->Classic);
  EXPECT_TRUE(GetWindowLongA(stop->Window, GWL_STYLE) & WS_BORDER);
  SIZE picture;
  GetBitmapSize(stop->Bitmap, picture);
  RECT b, panel;
  GetWindowRect(stop->Window, &b);
  GetClientRect(w->Panel->Window, &panel);
  EXPECT_GE(b.right - b.left, picture.cx);
  // The button's right edge is 7 pixels from the panel's. Only differences of the window rectangle
  // are used, because its corners are in screen coordinates.
  EXPECT_EQ(w->Panel->StopX, panel.right - (b.right - b.left) - 7);
  EXPECT_GE(w->Panel->StopY, 0);  // the panel is tall enough for it
  EXPECT_LE(w->Panel->StopY + (b.bottom - b.top), panel.bottom);

  // A press on the button while the operation pumps is a stop key.
  LPARAM at = MAKELPARAM(w->Panel->StopX + 2, w->Panel->StopY + 2);
  // The click goes to the panel in the panel's coordinates, 2 pixels inside the button, so it has
  // to be recognised by its position.
  PostMessageA(w->Panel->Window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_TRUE(w->Step(10));  // answered No
  EXPECT_EQ(boxes.Shown().size(), 1u);
  FreeObjNil(w);
}

TEST_F(WaitProgress, TheBarIsFilledToItsPercentage) {
  TWaitProgress* w = TWaitProgress::Construct(200, "work", 1);
  ASSERT_NE(w, nullptr);
  w->Repaint();
  // An empty bar ends at left + 3, one pixel beyond what the formula below would give for 0
  // percent.
  EXPECT_EQ(w->Panel->FillEnd, w->Panel->BarRect.left + 3);  // empty
  w->Step(50);
  const RECT& bar = w->Panel->BarRect;
  EXPECT_GT(bar.right, bar.left);
  // The fill runs inside a margin of 2 pixels on each side. A bar 204 wide has 200 to fill, so 25
  // percent is 50 and the fill ends at left + 52.
  EXPECT_EQ(w->Panel->FillEnd, bar.left + 2 + MulDiv(bar.right - bar.left - 4, 25, 100));
  w->Step(40);  // never goes back, nor does the fill
  EXPECT_EQ(w->Panel->FillEnd, bar.left + 2 + MulDiv(bar.right - bar.left - 4, 25, 100));
  FreeObjNil(w);
}
