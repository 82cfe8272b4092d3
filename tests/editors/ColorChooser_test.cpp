// The colour chooser on a test window, driven by real keys and clicks; its
// placing of colours, its data exchange; the syntax preview's sample; the
// in-place field editor's settings.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "KeyDrive.h"
#include "ModalScript.h"
#include "core/UiText.h"
#include "editors/ColorChooser.h"
#include "editors/InPlaceEditorBase.h"
#include "winframe/Shot.h"
#include "winframe/TUiApp.h"

namespace {
// Drives a grid of four by four colour cells through the system's input queue and checks the cell
// fields it changes and the notices its parent collects. ChooserHost builds both windows and gives
// the chooser the focus, without which the keys would go elsewhere. Input arrives asynchronously,
// so Key and Click pump messages before a test reads any state. The remaining tests call the
// colour functions directly or build other editor windows under the same kind of parent.
class ChooserApp : public TUiApp {
 public:
  ChooserApp() : TUiApp("chooser") {}
  void CreateMainWindow() override {}
};

// The chooser's parent: keeps every change notice.
class NoticeWindow : public TUiWindow {
 public:
  // The first value carries the default flags, 0x100 standing for a background still at its
  // default; the second is the chooser's window handle.
  std::vector<std::pair<WPARAM, LPARAM>> notices;
  NoticeWindow() : TUiWindow(nullptr, "colours") {}
  bool Dispatch(TUiMessage& m) override {
    // A message that carries a route goes on to the base class even if its number matches.
    if (!m.Route && m.Msg == WmColorChosen) {
      notices.emplace_back(m.WParam, m.LParam);
      return true;
    }
    return TUiWindow::Dispatch(m);
  }
};

// The destructor body frees the parent while app, a member, is still alive. The chooser is the
// parent's child and is not freed separately.
class ChooserHost {
 public:
  ChooserApp app;
  NoticeWindow* parent = new NoticeWindow;
  TColorChooser* c = nullptr;
  ChooserHost() {
    parent->X = parent->Y = 0, parent->W = 300, parent->H = 300;
    c = TColorChooser::Construct(parent, 0, 0, 0, 0);
    // Places and sizes are set before CreateChecked, which makes the windows from them.
    c->X = c->Y = 20, c->W = c->H = 160;
    bool refused = false;
    app.CreateChecked(parent, refused);
    ShowWindow(parent->Window, SW_SHOW);
    // Simulated keys go to the focused window of the foreground thread, so both this call and
    // SetFocus are needed.
    SetForegroundWindow(parent->Window);
    SetFocus(c->Window);
    PumpUntilQuiet(c->Window);
  }
  ~ChooserHost() { TUiObject::Free(parent); }
  void Key(WORD vk, bool shift = false) {
    Press(vk, shift);
    PumpUntilQuiet(c->Window);
  }
  POINT Cell(int32_t col, int32_t row) const { return {col, row}; }
  void Click(int32_t col, int32_t row, bool right) {
    // Aims at the middle of the cell, away from its borders; CellBox gives client coordinates,
    // while the cursor is placed in screen ones.
    RECT r = c->CellBox(col, row);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(c->Window, &p);
    SetCursorPos(p.x, p.y);
    PumpUntilQuiet(c->Window);
    // The events carry no position and no move flag, so the button acts where the cursor already
    // stands.
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    // Press and release go in one call, so no other input can come between them.
    SendInput(2, in, sizeof in[0]);
    PumpUntilQuiet(c->Window);
  }
  POINT Current() const { return {c->CurCol, c->CurRow}; }
};

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
}  // namespace

// Columns and rows count from 1. Up and Down walk the cells column by column, Left, Right and
// Space row by row, and both walks wrap at the ends.
TEST(ColorChooser, KeysWalkRowsAndColumnsWrappingAroundAllSixteenCells) {
  ChooserHost h;
  ASSERT_EQ(GetFocus(), h.c->Window);
  h.Key(VK_UP);  // column 1, row 1 back to column 4, row 4
  EXPECT_TRUE(Same(h.Current(), {4, 4}));
  h.Key(VK_SPACE);  // the last cell on to the first
  EXPECT_TRUE(Same(h.Current(), {1, 1}));
  h.Key(VK_RIGHT);
  EXPECT_TRUE(Same(h.Current(), {2, 1}));
  h.Key(VK_DOWN);
  EXPECT_TRUE(Same(h.Current(), {2, 2}));
  h.Key(VK_SPACE, true);  // Shift+Space steps back row-wise
  EXPECT_TRUE(Same(h.Current(), {1, 2}));
  h.Key(VK_LEFT);  // row 2's first cell back to row 1's last
  EXPECT_TRUE(Same(h.Current(), {4, 1}));
  // From column 4, row 1 the steps reach rows 2, 3 and 4, then pass the last cell to column 1, row
  // 1.
  for (int i = 0; i < 4; ++i) h.Key(VK_DOWN);  // a whole column on to the next one
  EXPECT_TRUE(Same(h.Current(), {1, 1}));
}

TEST(ColorChooser, TheLettersKeysAndTheMouseButtonsMarkTextAndBackgroundAndTellTheParent) {
  ChooserHost h;
  // Both flags start set, so the test can see that marking a colour clears its own flag only.
  h.c->TextDefault = h.c->BackDefault = 1;
  h.Key(VK_RIGHT);
  h.Key('N');  // "Т"
  EXPECT_EQ(h.c->TextCol, 2);
  EXPECT_EQ(h.c->TextRow, 1);
  EXPECT_EQ(h.c->TextDefault, 0);
  // Only the letter sent a notice; moving with the arrow sent none.
  ASSERT_EQ(h.parent->notices.size(), 1u);
  EXPECT_EQ(h.parent->notices[0].first, WPARAM(0x100));  // the background is still the default
  EXPECT_EQ(h.parent->notices[0].second, LPARAM(h.c->Window));
  h.Key('A');  // "Ф"
  EXPECT_EQ(h.c->BackCol, 2);
  // Both flags are clear now, so the 0x100 of the first notice is gone.
  EXPECT_EQ(h.parent->notices.back().first, WPARAM(0));
  // The focus is taken away so that the click has to bring it back.
  SetFocus(h.parent->Window);
  PumpUntilQuiet(h.c->Window);
  h.Click(3, 4, false);
  EXPECT_EQ(GetFocus(), h.c->Window);
  EXPECT_EQ(h.c->TextCol, 3);
  EXPECT_EQ(h.c->TextRow, 4);
  h.Click(4, 2, true);
  EXPECT_EQ(h.c->BackCol, 4);
  EXPECT_EQ(h.c->BackRow, 2);
  EXPECT_TRUE(Same(h.Current(), {4, 2}));
  // Two letters and two clicks make four notices.
  EXPECT_EQ(h.parent->notices.size(), 4u);
  SaveWindowShot("color_chooser", h.parent->Window);
}

TEST(ColorChooser, AColourGoesToTheNearestCellTheFirstInRowOrderOnATie) {
  struct Case {
    COLORREF color;
    int32_t col, row;
  };
  // The ties are exact: 64 is 64 away from both 0 and 128, and 160 is 32 away from both 128 and
  // 192.
  const Case cases[] = {
      {RGB(255, 255, 255), 4, 4}, {RGB(250, 10, 5), 2, 3},
      {RGB(64, 0, 0), 1, 1},        // between black and dark red: black comes first in row 1
      {RGB(160, 160, 160), 4, 2},   // between grey (row 3) and silver (row 2): row 2 first
  };
  for (const Case& c : cases) {
    // Zero is no cell number, so a call that left the results unset would fail the checks.
    int32_t col = 0, row = 0;
    TColorChooser::NearestCell(c.color, col, row);
    EXPECT_EQ(col, c.col) << std::hex << c.color;
    EXPECT_EQ(row, c.row) << std::hex << c.color;
  }
}

TEST(ColorChooser, ExchangePlacesBothColoursAndReadingLeavesTheFlagBytes) {
  ChooserHost h;
  // Neither colour is in the grid: 250 goes to the cell with 255 and 120 to the one with 128, and
  // reading returns the cells' colours, not those written.
  TColorChoice in{RGB(0, 250, 0), RGB(0, 0, 120), 1, 0};
  // Two colours of four bytes and two flag bytes make 10; asking for the size needs no record.
  EXPECT_EQ(h.c->ExchangeData(nullptr, UiExchangeSize), 10);
  h.c->ExchangeData(&in, UiExchangeWrite);
  EXPECT_EQ(h.c->TextCol, 3);
  EXPECT_EQ(h.c->TextRow, 3);
  EXPECT_EQ(h.c->BackCol, 1);
  EXPECT_EQ(h.c->BackRow, 2);
  EXPECT_EQ(h.c->TextDefault, 1);
  // 7 and 9 are marks that reading must leave in place.
  TColorChoice out{0, 0, 7, 9};
  h.c->ExchangeData(&out, UiExchangeRead);
  EXPECT_EQ(out.Text, RGB(0, 255, 0));
  EXPECT_EQ(out.Back, RGB(0, 0, 128));
  EXPECT_EQ(out.TextDefault, 7);
  EXPECT_EQ(out.BackDefault, 9);
}

TEST(ColorChooser, TheBrightnessDecidesTheLettersColour) {
  // Both figures equal the sum of the squared channels: 3 * 128 * 128 = 49152 and 3 * 192 * 192 =
  // 110592.
  EXPECT_EQ(ColorBrightness(RGB(128, 128, 128)), 49152u);  // white letters
  EXPECT_EQ(ColorBrightness(RGB(192, 192, 192)), 110592u);
}

TEST(SyntaxPreview, ShowsTheSampleProgramWithoutAnyFileAndAlwaysAgreesToClose) {
  ChooserApp app;
  auto* parent = new NoticeWindow;
  TSyntaxPreview* p = TSyntaxPreview::Construct(parent, 0, 0, 0, 0, nullptr);
  ASSERT_TRUE(p);
  p->W = 280, p->H = 250;
  // The recorder stands ready before the windows are created, so a message box shown while the
  // sample loads would be caught.
  TModalRecorder modal;
  bool refused = false;
  app.CreateChecked(parent, refused);
  EXPECT_TRUE(modal.Shown().empty());
  ASSERT_EQ(p->LineCount(), 14);
  EXPECT_EQ(std::string(p->Lines->Line(1)->Text), trw::UiText(10171));
  EXPECT_EQ(p->HighlightFlags, 887);
  // This answer keeps a dialog from taking Tab, Enter and the arrows for itself.
  EXPECT_EQ(SendMessageA(p->Window, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
  // A changed text would be a reason to ask before closing; the preview must agree even so.
  p->Modified = 1;
  EXPECT_TRUE(p->QueryClose());
  TUiObject::Free(parent);
}

TEST(InPlaceEditorBase, IsReducedToTheFieldsText) {
  ChooserApp app;
  auto* parent = new NoticeWindow;
  TUiInPlaceEditorBase* e = TUiInPlaceEditorBase::Construct(parent);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Style & (WS_VSCROLL | WS_HSCROLL), 0u);
  EXPECT_EQ(e->LineSpacing96, 2);
  EXPECT_EQ(e->MarginLeft + e->MarginTop + e->MarginRight + e->MarginBottom, 0);
  EXPECT_TRUE(e->StopAtLineEnd && e->PageLimit && e->NoLinesBeyondPage && e->TextOnly);
  TUniEditor* source = TUniEditor::Construct(parent);
  source->PrintMetrics->tmAveCharWidth = 11;
  source->PrintMetrics->tmHeight = 20;
  source->PrintLineSpacing = 3;
  // The source's values are set by hand, so finding 11 and 3 in the field editor proves they were
  // taken over.
  e->TakePrintMetrics(*source);
  EXPECT_EQ(e->PrintMetrics->tmAveCharWidth, 11);
  EXPECT_EQ(e->PrintLineSpacing, 3);
  // The horizontal scrolling step follows the average character width as well.
  EXPECT_EQ(e->PageScroller->XUnit, 11);
  TUiObject::Free(parent);
}
