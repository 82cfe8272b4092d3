// The table grid driven by real keys, clicks and wheel turns (SendInput): the
// messages, the key states and the cursor are the system's own.
#include <algorithm>

#include "GridFixture.h"
#include "tables/EditLock.h"
#include "winframe/UiTimer.h"

namespace {
void MoveMouseTo(HWND window, POINT client) {
  POINT s = client;
  ClientToScreen(window, &s);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, MulDiv(s.x, 65535, w - 1), MulDiv(s.y, 65535, h - 1));
}

void Click(GridHost& h, POINT client) {
  MoveMouseTo(h.grid->Window, client);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
  h.Settle();
}

void Keys(GridHost& h, std::initializer_list<WORD> keys) {
  PressKeys(keys);
  h.Settle();
}

RECT BlockOf(TTableGrid* g) {
  RECT r{};
  g->GetBlockRect(r);
  return r;
}
}  // namespace

TEST(GridInput, ShiftDownExtendsTheBlockFromTheCurrentCell) {
  struct Case {
    uint16_t options;
    RECT block;
  } cases[] = {{kGridBlocks, {1, 2, 1, 5}}, {kGridBlocks | kGridRowMode, {0, 2, 4, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    GridHost h(c.options, 20);
    h.grid->MoveTo(1, 2);
    h.Settle();
    for (int i = 0; i < 3; ++i) Keys(h, {VK_SHIFT, VK_DOWN});
    ASSERT_TRUE(h.grid->HasBlock());
    RECT b = BlockOf(h.grid);
    EXPECT_TRUE(EqualRect(&b, &c.block)) << b.left << "," << b.top << "," << b.right << "," << b.bottom;
    Keys(h, {VK_DOWN});  // a plain step drops the block
    EXPECT_FALSE(h.grid->HasBlock());
    EXPECT_EQ(h.grid->CurrentRow, 6);
  }
  GridHost noBlocks(0, 20);
  Keys(noBlocks, {VK_SHIFT, VK_DOWN});
  EXPECT_FALSE(noBlocks.grid->HasBlock());
  EXPECT_EQ(noBlocks.grid->CurrentRow, 1);
}

TEST(GridInput, KeysRunTheirCommandsAndControlKeysOnlyTheirCombination) {
  GridHost h(0, 20);
  h.grid->MoveTo(0, 3);
  h.Settle();
  struct Case {
    std::initializer_list<WORD> keys;
    std::vector<unsigned> commands;
  } cases[] = {
      {{'F'}, {}},
      {{VK_CONTROL, VK_SHIFT, 'F'}, {}},
      {{VK_CONTROL, VK_MENU, 'V'}, {}},
      {{VK_CONTROL, 'V'}, {CmdPaste}},
      {{VK_CONTROL, 'X'}, {CmdCut}},
      {{VK_CONTROL, 'C'}, {}},  // outside dialogs only with "ALTACCEL"
      {{VK_RETURN}, {CmdOpenRow}},
      {{VK_CONTROL, VK_RETURN}, {CmdOpenRowAlt}},
      {{VK_F4}, {CmdEditRow}},
      {{VK_F7}, {CmdAddRow}},
      {{VK_F8}, {CmdDeleteSelection}},
      {{VK_INSERT}, {CmdInsertRow}},
      {{VK_CONTROL, VK_INSERT}, {CmdCopy}},
      {{VK_SHIFT, VK_INSERT}, {CmdPaste}},
      {{VK_DELETE}, {CmdDeleteSelection}},
      {{VK_SHIFT, VK_DELETE}, {CmdCut}},
  };
  for (const Case& c : cases) {
    h.grid->commands.clear();
    Keys(h, c.keys);
    std::string keys;
    for (WORD k : c.keys) keys += std::to_string(k) + " ";
    EXPECT_EQ(h.grid->commands, c.commands) << keys;
  }
  EXPECT_FALSE(h.grid->FindDialogWindow());
  // Find and replace are the grid's own: they open the find dialog.
  for (WORD key : {'F', 'H'}) {
    SetFocus(h.grid->Window);
    Keys(h, {VK_CONTROL, key});
    HWND dialog = h.grid->FindDialogWindow();
    EXPECT_TRUE(dialog) << key;
    if (dialog) SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    h.Settle();
  }
  SetFocus(h.grid->Window);
  AltAccelSwitch = true;
  h.grid->commands.clear();
  Keys(h, {VK_CONTROL, 'C'});
  EXPECT_EQ(h.grid->commands, (std::vector<unsigned>{CmdCopy}));
  AltAccelSwitch = false;
  // While the edit lock is held the grid takes no key.
  ModalBegin();
  Keys(h, {VK_DOWN});
  EXPECT_EQ(h.grid->CurrentRow, 3);
  ModalEnd();
  Keys(h, {VK_DOWN});
  EXPECT_EQ(h.grid->CurrentRow, 4);
}

TEST(GridInput, ASecondClickOnTheCurrentCellRunsCommand134) {
  GridHost h(0, 20);
  Click(h, h.CellCentre(2, 3));
  EXPECT_EQ(h.grid->CurrentColumn, 2);
  EXPECT_EQ(h.grid->CurrentRow, 3);
  EXPECT_TRUE(h.grid->commands.empty());  // the first click only moves
  Click(h, h.CellCentre(2, 3));
  EXPECT_EQ(h.grid->commands, (std::vector<unsigned>{CmdOpenRow}));
  // A grid without the focus is only focused by a click.
  SetFocus(nullptr);
  Click(h, h.CellCentre(4, 5));
  EXPECT_EQ(GetFocus(), h.grid->Window);
  EXPECT_EQ(h.grid->CurrentRow, 3);
  // A click on a column header makes it the search column.
  int32_t m = h.grid->MarkerCount;
  RECT header = h.grid->VisibleCellRect(m + 4, 0);
  Click(h, POINT{(header.left + header.right) / 2, (header.top + header.bottom) / 2});
  EXPECT_EQ(h.grid->SearchColumn, 4);
}

TEST(GridInput, ABorderDraggedLeftPastTheColumnsEdgeHidesIt) {
  GridHost h(0, 20);
  const int32_t m = h.grid->MarkerCount;
  RECT cell = h.grid->VisibleCellRect(m + 1, 0);
  const int y = (cell.top + cell.bottom) / 2;
  MoveMouseTo(h.grid->Window, POINT{cell.right, y});
  h.Settle();
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  h.Settle();
  MoveMouseTo(h.grid->Window, POINT{cell.left + 30, y});
  h.Settle();
  MoveMouseTo(h.grid->Window, POINT{cell.left - 8, y});
  h.Settle();
  SendMouse(MOUSEEVENTF_LEFTUP);
  h.Settle();
  EXPECT_EQ(h.grid->StoredWidths[1], 0);
  EXPECT_EQ(h.grid->ColumnPixels[m + 1], 0);
  EXPECT_NE(GetCapture(), h.grid->Window);
  // A border dragged to the right stores the new width.
  cell = h.grid->VisibleCellRect(m + 2, 0);
  MoveMouseTo(h.grid->Window, POINT{cell.right, y});
  h.Settle();
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  h.Settle();
  MoveMouseTo(h.grid->Window, POINT{cell.left + 150, y});
  h.Settle();
  SendMouse(MOUSEEVENTF_LEFTUP);
  h.Settle();
  EXPECT_EQ(h.grid->StoredWidths[2], 150);
}

// A border drag that loses the mouse to another window ends unchanged, and
// the next click is a click, not the end of a resize.
TEST(GridInput, AColumnResizeThatLosesTheMouseEndsUnchanged) {
  GridHost h(0, 20);
  const int32_t m = h.grid->MarkerCount;
  RECT cell = h.grid->VisibleCellRect(m + 1, 0), other = h.grid->VisibleCellRect(m + 3, 2);
  const int y = (cell.top + cell.bottom) / 2;
  const int32_t width = h.grid->ColumnPixels[m + 1], stored = h.grid->StoredWidths[1];
  MoveMouseTo(h.grid->Window, POINT{cell.right, y});
  h.Settle();
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  h.Settle();
  ASSERT_TRUE(h.grid->IsResizingColumn());
  MoveMouseTo(h.grid->Window, POINT{cell.left + 40, y});
  h.Settle();
  SetCapture(TestStage()->Window);
  ReleaseCapture();
  h.Settle();
  EXPECT_FALSE(h.grid->IsResizingColumn());
  SendMouse(MOUSEEVENTF_LEFTUP);
  h.Settle();
  ClickAt(h.grid->Window, POINT{(other.left + other.right) / 2, (other.top + other.bottom) / 2});
  h.Settle();
  EXPECT_EQ(h.grid->StoredWidths[1], stored);
  EXPECT_EQ(h.grid->ColumnPixels[m + 1], width);
  EXPECT_EQ(h.grid->CurrentRow, 1) << "the click went to its cell";
  EXPECT_NE(GetCapture(), h.grid->Window);
}

TEST(GridInput, AWheelTurnScrollsOneRowWhateverItsSize) {
  GridHost h(0, 100);
  MoveMouseTo(h.grid->Window, h.CellCentre(1, 1));
  h.Settle();
  SendMouse(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-240));
  h.Settle();
  EXPECT_EQ(h.grid->TopRow, 1);
  SendMouse(MOUSEEVENTF_WHEEL, 0, 0, DWORD(-120));
  h.Settle();
  EXPECT_EQ(h.grid->TopRow, 2);
  SendMouse(MOUSEEVENTF_WHEEL, 0, 0, DWORD(360));
  h.Settle();
  EXPECT_EQ(h.grid->TopRow, 1);
  EXPECT_EQ(h.grid->CurrentRow, 0);  // the wheel scrolls; the cell stays
}

TEST(GridInput, PageKeysFetchTheSameRowsAtAnySize) {
  auto fetched = [](int rows) {
    GridHost h(0, rows);
    std::vector<uint64_t> counts;
    for (auto keys : {std::initializer_list<WORD>{VK_NEXT}, {VK_CONTROL, VK_NEXT}, {VK_CONTROL, VK_PRIOR}}) {
      uint64_t before = h.grid->RowsFetched;
      Keys(h, keys);
      counts.push_back(h.grid->RowsFetched - before);
    }
    EXPECT_EQ(h.grid->CurrentRow, 0);
    return counts;
  };
  std::vector<uint64_t> small = fetched(10000), large = fetched(250000);
  EXPECT_EQ(small, large);
  for (uint64_t n : large) EXPECT_LT(n, 80u);
}

// Rows of one to three lines: each row is as tall as its text, a page key
// brings the next screenful (no row is passed unseen) and asks each row it
// shows once, and the bar's page is the rows the screen holds.
TEST(GridInput, PageKeysMoveAScreenfulOfRowsOfVaryingHeight) {
  GridHost h(0, 0);
  h.grid->layout = 0x0301;
  const int pattern[] = {1, 3, 2, 1, 1, 3, 3, 2, 1, 4};  // four lines show three
  std::vector<int> lines;
  for (int r = 0; r < 200; ++r) {
    int n = pattern[r % 10];
    lines.push_back(std::min(n, 3));
    std::string text = "a";
    for (int i = 1; i < n; ++i) text += "\rline" + std::to_string(i);
    h.grid->lines.push_back(text);
  }
  h.grid->rows = 200;
  h.grid->Refresh();
  h.Settle();
  const SIZE ch = h.grid->CharSize();
  auto shown = [&](const char* what) {
    SCOPED_TRACE(what);
    for (int32_t slot = 1; slot < h.grid->PaintedRowSlots; ++slot)
      EXPECT_EQ(h.grid->RowPixels[slot], lines[size_t(h.grid->TopRow + slot - 1)] * ch.cy + 3) << slot;
    // Each shown row asked once, nothing else.
    std::vector<int32_t> asked;
    for (int32_t r : h.grid->asked)
      if (r >= 0) asked.push_back(r);
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end());
    // Placing a row at the bottom asks, in their order, the rows that one-line
    // rows would fill the screen with (a few above the top besides), and the
    // paint at most the three lines' room left below them.
    EXPECT_LE(asked.size(), size_t((h.grid->ClientSize().cy - h.grid->HeaderHeight() - 1) / (ch.cy + 4) + 4));
    std::vector<int32_t> inOrder;
    for (int32_t r : h.grid->asked)
      if (r >= 0) inOrder.push_back(r);
    EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end()));  // the data reads ahead forwards
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(h.grid->Window, SB_VERT, &bar);
    EXPECT_EQ(int32_t(bar.nPage), h.grid->LastFullRow - h.grid->TopRow + 1);
    EXPECT_EQ(bar.nPos, h.grid->TopRow + 1);
  };
  int32_t oldTop = h.grid->TopRow, oldLast = h.grid->LastFullRow;
  ASSERT_GT(oldLast, 3);
  for (int i = 0; i < 3; ++i) {
    h.grid->asked.clear();
    Keys(h, {VK_NEXT});
    shown("PageDown");
    EXPECT_EQ(h.grid->TopRow, oldLast + 1);  // the first row not seen whole is on top
    EXPECT_EQ(h.grid->CurrentRow - h.grid->TopRow, 0);  // the cell keeps its place on the screen
    oldTop = h.grid->TopRow;
    oldLast = h.grid->LastFullRow;
  }
  Keys(h, {VK_DOWN});
  h.grid->asked.clear();
  Keys(h, {VK_PRIOR});
  shown("PageUp");
  EXPECT_LT(h.grid->TopRow, oldTop);
  EXPECT_GE(h.grid->LastFullRow, oldTop - 1);  // nothing passed over
  EXPECT_EQ(h.grid->CurrentRow, h.grid->TopRow + 1);
  // At the end the last screen is full and the cell goes to the last row.
  Keys(h, {VK_CONTROL, VK_NEXT});
  const int32_t endTop = h.grid->TopRow;
  h.grid->asked.clear();
  Keys(h, {VK_PRIOR});
  shown("PageUp from the end");
  EXPECT_GE(h.grid->LastFullRow, endTop - 1);
  for (int i = 0; i < 2; ++i) Keys(h, {VK_NEXT});
  EXPECT_EQ(h.grid->CurrentRow, 199);
  EXPECT_EQ(h.grid->LastFullRow, 199);
  EXPECT_EQ(h.grid->TopRow, h.grid->TopRowShowing(199, h.grid->ClientSize().cy));
  // At the start PageUp goes to the first row.
  Keys(h, {VK_CONTROL, VK_PRIOR});
  Keys(h, {VK_DOWN});
  Keys(h, {VK_PRIOR});
  EXPECT_EQ(h.grid->CurrentRow, 0);
  EXPECT_EQ(h.grid->TopRow, 0);
  // A move that measures rows to place the cell asks them once with the paint.
  h.grid->asked.clear();
  h.grid->MoveTo(0, 150);
  UpdateWindow(h.grid->Window);
  shown("MoveTo");
  EXPECT_EQ(h.grid->LastFullRow, 150);
}

namespace {
std::vector<std::pair<UINT_PTR, UINT>> gTimers;
bool RecordTimer(HWND, UINT_PTR id, UINT milliseconds) {
  gTimers.emplace_back(id, milliseconds);
  return true;
}
}  // namespace

TEST(GridInput, ACellHintOpensWhenItsTimerTicksAndGoesWithTheCursor) {
  GridHost h(0, 20);
  h.grid->hint = "hint";
  TUiTimerHook old = SetUiTimerHook(RecordTimer);
  gTimers.clear();
  MoveMouseTo(h.grid->Window, h.CellCentre(1, 2));
  h.Settle();
  ASSERT_EQ(gTimers, (std::vector<std::pair<UINT_PTR, UINT>>{{kHintTimer, 700}}));
  EXPECT_EQ(h.grid->CellHint().Text(), "hint 1");
  EXPECT_EQ(h.grid->CellHint().Window(), nullptr);  // not before the clock ticks
  SendMessageA(h.grid->Window, WM_TIMER, kHintTimer, 0);
  TUiHintWindow* shown = h.grid->CellHint().Window();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(IsWindowVisible(shown->Window));
  RECT hint, line;
  GetWindowRect(shown->Window, &hint);
  ASSERT_TRUE(h.grid->CellLineRect(1, 2, 0, line));
  POINT at{line.left + 10, line.bottom + 5};
  ClientToScreen(h.grid->Window, &at);
  EXPECT_EQ(hint.left, at.x);
  EXPECT_EQ(hint.top, at.y);
  EXPECT_EQ(gTimers.back(), (std::pair<UINT_PTR, UINT>{kHintTimer, 600}));
  // Another cell of the same row has its own hint; a cell without one drops it.
  MoveMouseTo(h.grid->Window, h.CellCentre(3, 2));
  h.Settle();
  EXPECT_EQ(h.grid->CellHint().Text(), "hint 3");
  EXPECT_EQ(h.grid->CellHint().Window(), nullptr);
  MoveMouseTo(h.grid->Window, h.CellCentre(3, 6));
  h.Settle();
  EXPECT_FALSE(h.grid->CellHint().IsArmed());
  // No hints while the setting turns them off.
  TableHintsOffSetting = 1;
  MoveMouseTo(h.grid->Window, h.CellCentre(2, 2));
  h.Settle();
  EXPECT_FALSE(h.grid->CellHint().IsArmed());
  TableHintsOffSetting = 0;
  SetUiTimerHook(old);
}

TEST(GridInput, ADragSelectsABlockAndAClickInsideItDropsIt) {
  GridHost h(kGridBlocks, 20);
  const POINT from = h.CellCentre(1, 2), to = h.CellCentre(2, 5);
  MoveMouseTo(h.grid->Window, from);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  MoveMouseTo(h.grid->Window, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
  MoveMouseTo(h.grid->Window, to);
  SendMouse(MOUSEEVENTF_LEFTUP);
  h.Settle();
  ASSERT_TRUE(h.grid->HasBlock());
  RECT b = BlockOf(h.grid), expected{1, 2, 2, 5};
  EXPECT_TRUE(EqualRect(&b, &expected)) << b.left << "," << b.top << "," << b.right << "," << b.bottom;
  EXPECT_EQ(h.grid->CurrentRow, 5);
  EXPECT_TRUE(h.grid->commands.empty());  // a drag opens nothing
  EXPECT_NE(GetCapture(), h.grid->Window);
  Click(h, h.CellCentre(2, 5));
  EXPECT_FALSE(h.grid->HasBlock());
  EXPECT_TRUE(h.grid->commands.empty());
  // Ctrl with Left and Right moves only the search column.
  Keys(h, {VK_CONTROL, VK_RIGHT});
  EXPECT_EQ(h.grid->SearchColumn, 1);
  EXPECT_EQ(h.grid->CurrentColumn, 2);
}
