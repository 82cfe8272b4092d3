// Indicators on the main frame on the display: toolbar windows placed right
// of the buttons, status panes, changes that touch only what they name, and
// the refresh timers, which stop for an indicator whose handler failed.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MainFrameFixture.h"
#include "core/Text1251.h"
#include "shell/IdleWork.h"
#include "shell/Indicators.h"
#include "winframe/TStatusBarWindow.h"
#include "winframe/TUiToolbar.h"

namespace {

using namespace frametest;

TMainFrame* gFrame = nullptr;
TMainFrame* TestFrame() { return gFrame; }
TIndicatorRegistry* gRegistry = nullptr;

std::vector<std::string> gRuns;
bool gHandlerFails = false;
bool RunHandler(const std::string& name) {
  gRuns.push_back(name);
  return !gHandlerFails;
}

// A slow handler under the idle work's hook guard, as the application runs
// it: the first run pumps messages for a while, the timer's ticks among them,
// and an idle pass in the middle finds its IdleFunc due.
uint32_t gNow = 0;
uint32_t FakeTick() { return gNow; }
TIdleWork gWork(FakeTick);
int gDepth = 0, gMaxDepth = 0, gIdleFuncs = 0;
bool SlowHandler(const std::string& name) {
  gWork.RunGuarded([&] {
    gMaxDepth = std::max(gMaxDepth, ++gDepth);
    gRuns.push_back(name);
    if (gRuns.size() == 1) {
      Pump(15);
      gNow += 20000;
      gWork.Run(true, false, 15000);
    }
    --gDepth;
  });
  return true;
}

bool (*gRunner)(const std::string&) = RunHandler;

// The shell's side with the registry's panes and refresh timers.
class IndicatorCommands : public ShellCommands {
 public:
  TTaggedStrNode* GetStatusPanes() override { return gRegistry->AddStatusPanes(MainStatusPanes()); }
  void RefreshIndicator(int kind) override { gRegistry->Refresh(uint8_t(kind), gRunner); }
};

TIndicatorSettings Settings(uint32_t mask) {
  TIndicatorSettings s;
  s.Mask = mask;
  return s;
}

RECT RectIn(HWND window, HWND parent) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string PaneText(const TTaggedStrNode* p) { return std::string(reinterpret_cast<const char*>(p->Text + 1), p->Text[0]); }

class IndicatorsTest : public testing::Test {
 protected:
  void SetUp() override {
    gRegistry = &registry;
    frame = gFrame = OpenMainFrame(app, &commands, &hotkeys, 800, 600);
    ASSERT_TRUE(frame);
    gRuns.clear();
    gHandlerFails = false;
    gRunner = RunHandler;
    Pump(1);
  }
  void TearDown() override {
    registry.Clear();
    CloseMainFrame(app);
    gFrame = nullptr;
  }
  TIndicator* Add(const char* name, uint8_t kind, TIndicatorSettings s) {
    auto* i = new TIndicator(name, kind, s);
    registry.Add(i);
    return i;
  }
  TToolBarIndicator* WindowOf(const TIndicator* i) {
    for (auto& w : frame->IndicatorWindows)
      if (w.Owner == i) return w.Window;
    return nullptr;
  }
  // Runs the message loop until the handler ran count times, at most a few seconds.
  void PumpUntilRuns(size_t count) {
    for (int i = 0; i < 150 && gRuns.size() < count; ++i) Pump(1);
  }

  FrameApp app;
  IndicatorCommands commands;
  THotkeyList hotkeys;
  TIndicatorRegistry registry{TestFrame};
  TMainFrame* frame = nullptr;
};

TEST_F(IndicatorsTest, ToolbarIndicatorsShareTheSpaceRightOfTheButtons) {
  TIndicatorSettings s = Settings(kIndicatorText);
  s.Text = "first";
  TIndicator* a = Add("A", kIndicatorToolbar, s);
  TToolBarIndicator* wa = WindowOf(a);
  ASSERT_TRUE(wa && wa->Window);
  char cls[64] = "";
  GetClassNameA(wa->Window, cls, sizeof cls);
  EXPECT_STREQ(cls, "trToolBarIndicator");
  char text[64] = "";
  GetWindowTextA(wa->Window, text, sizeof text);
  EXPECT_STREQ(text, "first");
  // A toolbar without buttons shows for its indicator, and the client moves below it.
  HWND bar = frame->Toolbar->Window;
  EXPECT_TRUE(IsWindowVisible(bar));
  RECT barClient, client = RectIn(frame->Client->Window, frame->Window);
  GetClientRect(bar, &barClient);
  EXPECT_EQ(client.top, frame->Toolbar->Height());
  SIZE buttons{};
  SendMessageA(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&buttons));
  RECT ra = RectIn(wa->Window, bar);
  EXPECT_EQ(ra.left, barClient.left + buttons.cx);
  EXPECT_EQ(ra.right, barClient.right);
  EXPECT_EQ(ra.top, barClient.top);
  EXPECT_EQ(ra.bottom, barClient.bottom);

  TIndicator* b = Add("B", kIndicatorToolbar, s);
  ra = RectIn(wa->Window, bar);
  RECT rb = RectIn(WindowOf(b)->Window, bar);
  EXPECT_EQ(ra.right, rb.left);
  EXPECT_EQ(rb.right, barClient.right);
  EXPECT_LE(std::abs((ra.right - ra.left) - (rb.right - rb.left)), 1);

  // The frame grows: message 1535 from the toolbar places them again.
  MoveWindow(frame->Window, 0, 0, 900, 600, TRUE);
  Pump(2);
  GetClientRect(bar, &barClient);
  EXPECT_EQ(RectIn(WindowOf(b)->Window, bar).right, barClient.right);

  registry.Remove(a);
  EXPECT_EQ(frame->IndicatorWindows.size(), 1u);
  EXPECT_EQ(RectIn(WindowOf(b)->Window, bar).left, barClient.left + buttons.cx);
  registry.Remove(b);
  EXPECT_TRUE(frame->IndicatorWindows.empty());
  // Without buttons the toolbar goes again.
  EXPECT_EQ(IsWindowVisible(bar) != FALSE, frame->ToolbarButtons != 0);
  EXPECT_EQ(RectIn(frame->Client->Window, frame->Window).top, frame->ToolbarButtons ? frame->Toolbar->Height() : 0);
  EXPECT_EQ(registry.Count(), 0u);
}

TEST_F(IndicatorsTest, AChangeTouchesOnlyWhatItNames) {
  TIndicatorSettings s = Settings(kIndicatorText | kIndicatorFont | kIndicatorAlignment | kIndicatorColour);
  s.Text = "Склад"_ru;
  s.Alignment = 3;
  s.Colour = RGB(0, 0, 255);
  ASSERT_TRUE(ParseIndicatorFont("Arial,12,I", s.Font));
  TIndicator* i = Add("A", kIndicatorToolbar, s);
  TToolBarIndicator* w = WindowOf(i);
  ASSERT_TRUE(w);
  HFONT font = w->Font;
  ASSERT_TRUE(font);
  EXPECT_EQ(w->Alignment, 3);

  TIndicatorSettings colour = Settings(kIndicatorColour);
  colour.Colour = RGB(255, 0, 0);
  i->Change(colour);
  registry.Update(i);
  EXPECT_EQ(w->Colour, RGB(255, 0, 0));
  EXPECT_EQ(w->Font, font);
  EXPECT_EQ(w->Alignment, 3);
  char text[64] = "";
  GetWindowTextA(w->Window, text, sizeof text);
  EXPECT_EQ(std::string(text), "Склад"_ru);

  // A new text alone; a font given anew is made anew.
  TIndicatorSettings t = Settings(kIndicatorText);
  t.Text = "Касса"_ru;
  i->Change(t);
  registry.Update(i);
  GetWindowTextA(w->Window, text, sizeof text);
  EXPECT_EQ(std::string(text), "Касса"_ru);
  EXPECT_EQ(w->Colour, RGB(255, 0, 0));
  EXPECT_EQ(w->Font, font);
}

TEST_F(IndicatorsTest, StatusPanesOfTheFirstIndicatorOfEachKind) {
  TIndicatorSettings s = Settings(kIndicatorText | kIndicatorWidth);
  s.Text = "ABC";
  s.Width = 0;
  Add("A", kIndicatorStatus1, s);
  TIndicatorSettings s2 = Settings(kIndicatorText | kIndicatorWidth | kIndicatorStretch);
  s2.Text = "второй"_ru;
  s2.Width = 12;
  s2.Stretch = 1;
  Add("B", kIndicatorStatus2, s2);
  Add("C", kIndicatorStatus1, s2);  // not the first of its kind: no pane
  Add("T", kIndicatorToolbar, s);   // no pane
  TTaggedStrNode* panes = frame->StatusBar->GetPanes();
  ASSERT_TRUE(panes && panes->Next);
  EXPECT_EQ(PaneText(panes), "ABC");
  EXPECT_EQ(panes->Tag, 3 | kPaneRight);
  auto* second = static_cast<TTaggedStrNode*>(panes->Next);
  EXPECT_EQ(PaneText(second), "второй"_ru);
  EXPECT_EQ(second->Tag, 12 | kPaneRight | kPaneFill);
  ASSERT_TRUE(second->Next);
  EXPECT_NE(PaneText(static_cast<TTaggedStrNode*>(second->Next)).find("Отч.пер."_ru), std::string::npos);
  // Width 0: three average characters and the five pixels of every pane.
  int32_t left = 0, right = 800;
  std::vector<trw::TPaneSpan> spans = trw::LayoutStatusPanes({{10, panes->Tag}}, 7, left, right);
  EXPECT_EQ(spans[0].right - spans[0].left, 3 * 7 + 5);
  ListFreeAll(panes);

  registry.Remove(registry.Find("A"));
  panes = frame->StatusBar->GetPanes();
  ASSERT_TRUE(panes);
  EXPECT_EQ(PaneText(panes), "второй"_ru);  // "C" is the first of its kind now, and follows "B"
  ListFreeAll(panes);
}

TEST_F(IndicatorsTest, TimersRefreshTheFirstOfTheKindAndStopForAFailingHandler) {
  TIndicatorSettings s = Settings(kIndicatorPeriod);
  s.Period = 30;
  TIndicator* a = Add("A", kIndicatorToolbar, s);
  Add("B", kIndicatorToolbar, s);
  PumpUntilRuns(3);
  ASSERT_GE(gRuns.size(), 3u);
  for (const std::string& n : gRuns) EXPECT_EQ(n, "A");

  // A failing handler runs once; its indicator is not refreshed again.
  gHandlerFails = true;
  gRuns.clear();
  PumpUntilRuns(1);
  ASSERT_EQ(gRuns.size(), 1u);
  Pump(10);
  EXPECT_EQ(gRuns.size(), 1u);
  EXPECT_TRUE(a->RefreshStopped);

  // Another change without a period leaves it stopped; a new period starts it again.
  TIndicatorSettings t = Settings(kIndicatorText);
  t.Text = "x";
  a->Change(t);
  registry.Update(a);
  Pump(10);
  EXPECT_EQ(gRuns.size(), 1u);
  gHandlerFails = false;
  a->Change(s);
  registry.Update(a);
  PumpUntilRuns(3);
  EXPECT_GE(gRuns.size(), 3u);

  // Removal kills the kind's timer.
  registry.Remove(a);
  Pump(2);
  gRuns.clear();
  Pump(10);
  EXPECT_TRUE(gRuns.empty());
}

TEST_F(IndicatorsTest, ASlowHandlerIsNotEnteredAgainAndHoldsTheIdleHookOff) {
  gRunner = SlowHandler;
  gWork.IdleFunc = [] { ++gIdleFuncs; };
  gNow = 1000;
  gWork.NextIdleFunc = gNow;
  gDepth = gMaxDepth = gIdleFuncs = 0;
  TIndicatorSettings s = Settings(kIndicatorPeriod);
  s.Period = 20;
  Add("A", kIndicatorToolbar, s);
  PumpUntilRuns(3);
  EXPECT_GE(gRuns.size(), 3u);
  EXPECT_EQ(gMaxDepth, 1);     // the ticks during the first run did not enter it again
  EXPECT_EQ(gIdleFuncs, 0);    // nor did the idle hook run inside it
  gWork.Run(true, false, 15000);
  EXPECT_EQ(gIdleFuncs, 1);    // once the handler is done, it does
  gWork.IdleFunc = nullptr;
}

}  // namespace
