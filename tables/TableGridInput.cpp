// The table grid's navigation, block, keys, mouse, wheel, column resize and
// cell hints. Every move ends in SetCurrentCell; keys and clicks that act on
// a row end in commands, which the descendants carry out.
#include <algorithm>

#include "core/EnvLib.h"
#include "tables/TEditController.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiApp.h"

//--- current cell and block

bool TTableGrid::SetCurrentCell(int32_t column, int32_t row, bool updateBars) {
  // Both coordinates are clamped, so callers may pass one step too far: column -1 becomes 0, and
  // row 50 of 50 navigable rows becomes 49.
  const int32_t navigable = NavigableRows();
  column = Columns > 0 ? std::clamp(column, 0, Columns - 1) : 0;
  row = navigable > 0 ? std::clamp(row, 0, navigable - 1) : 0;
  // A row edited in place is stored before the cell leaves it.
  if (Controller && !Controller->IsIdle() && !Controller->IsInsertingRow() && Controller->IsRowChanged() &&
      Controller->Row() != row) {
    // Storing a row may run code that frees the grid; the hold shows whether the members may still
    // be touched.
    TUiHold hold(this);
    bool posted = Controller->Post(false, true);
    if (!hold.Alive()) return false;
    // Refused: the controller went back to the row and its refused cell; the row stays.
    if (!posted && Controller->IsRowChanged()) return false;
  }
  ClickRow = row;
  const bool cellChanged = column != CurrentColumn || row != CurrentRow;
  CurrentColumn = column;
  CurrentRow = row;
  ScrollToCurrent();
  // In row mode the current column just follows the scroll position, so it is set after
  // ScrollToCurrent has settled LeftColumn.
  if (Options & kGridRowMode) CurrentColumn = LeftColumn;
  // A scroll counts as a change even when the cell is the same: the position is compared with the
  // one last painted, not with the one before this call.
  bool changed = cellChanged || LeftColumn != PaintLeft || TopRow != PaintTop;
  if (changed && updateBars) UpdateScrollBars(false);
  if (Controller) Controller->SetRow(CurrentRow);
  return changed;
}

bool TTableGrid::MoveTo(int32_t column, int32_t row) {
  // When nothing moved, or the move was refused, the block stays. A click on the current cell
  // therefore leaves it standing, and HandleLButtonDown clears it itself.
  if (!SetCurrentCell(column, row, true)) return false;
  if (HasBlock()) {
    BlockAnchorColumn = BlockAnchorRow = BlockEndColumn = BlockEndRow = -1;
    LayoutDirty = 1;  // the old block's colours go with a full repaint
  }
  if (Window) InvalidateRect(Window, nullptr, FALSE);
  AfterRefresh(CurrentColumn, CurrentRow);
  return true;
}

bool TTableGrid::MoveCellBy(int32_t columns, int32_t rows) {
  if (Options & kGridRowMode) {
    // In row mode a sideways step scrolls the view by a column instead of moving a cell.
    LeftColumn = std::clamp(LeftColumn + columns, 0, std::max(0, Columns - 1));
    return MoveTo(LeftColumn, std::max(0, CurrentRow + rows));
  }
  return MoveTo(std::max(0, CurrentColumn + columns), std::max(0, CurrentRow + rows));
}

// Rows differ in height, so a page is a screenful, not a count: down, the
// first row not shown whole comes to the top; up, the rows above fill the
// screen. The cell keeps its place on the screen; at either end it goes to
// the first or the last row.
bool TTableGrid::MovePage(bool down) {
  const int32_t last = NavigableRows() - 1;
  // With no rows or no window there is no screen to measure, so the step is a plain row count.
  if (last < 0 || !Window) return MoveCellBy(0, down ? PageRows() : -PageRows());
  const int32_t height = ClientSize().cy;
  const int32_t page = PageRows();
  int32_t top, step;
  if (down) {
    // With TopRow 10, a page of 8 and last 40, the new top is row 18, the first one not shown
    // whole before.
    top = std::min(TopRow + page, last);
    // The screen from there would pass the end: the last screen instead.
    if (top + RowsFittingFrom(top, height) > last + 1) top = std::max(TopRow, TopRowShowing(last, height));
    step = page;
  } else {
    top = TopRow > 0 ? TopRowShowing(TopRow - 1, height) : 0;
    step = TopRow - top;
    // Near the start the screen scrolls less than a page, so the cell moves by at least a page.
    // With TopRow 3, page 10 and the cell on row 8, the step is 10 instead of 3 and the cell
    // reaches row 0.
    if (top == 0) step = std::max(step, page);
  }
  int32_t row = std::clamp(CurrentRow + (down ? step : -step), 0, last);
  const int32_t shown = RowsFittingFrom(top, height);
  // Keeps the row among those shown whole from the new top, so that ScrollToCurrent has no reason
  // to move the screen again. The inner max covers a row too tall to fit, when shown may be 0.
  row = std::clamp(row, top, std::max(top, std::min(last, top + shown - 1)));
  const int32_t oldTop = TopRow, oldLastFull = LastFullRow;
  // Set before MoveTo, because SetCurrentCell scrolls from these values and sees the page turn by
  // comparing TopRow with PaintTop.
  TopRow = top;
  LastFullRow = top + shown - 1;
  if (MoveTo(CurrentColumn, row)) return true;
  if (TopRow == top) {  // refused, or nothing moved: the screen stays
    TopRow = oldTop;
    LastFullRow = oldLastFull;
  }
  return false;
}

bool TTableGrid::HasBlock() const {
  // One complete pair, columns or rows, is enough for a block; -1 marks an unset end.
  return (BlockAnchorColumn >= 0 && BlockEndColumn >= 0) || (BlockAnchorRow >= 0 && BlockEndRow >= 0);
}

bool TTableGrid::GetBlockRect(RECT& rect) const {
  if (!HasBlock()) {
    // Without a block the rectangle is still usable: it names the current cell. Unlike a usual
    // RECT, right and bottom are included, so a single cell has left equal to right.
    rect = RECT{CurrentColumn, CurrentRow, CurrentColumn, CurrentRow};
    return false;
  }
  // The table may have shrunk since the block was made, so both ends are clamped to the present
  // size. The anchor may also lie beyond the end, hence min and max.
  const int32_t lastColumn = std::max(0, Columns - 1), lastRow = std::max(0, NavigableRows() - 1);
  rect.left = std::clamp(std::min(BlockAnchorColumn, BlockEndColumn), 0, lastColumn);
  rect.right = std::clamp(std::max(BlockAnchorColumn, BlockEndColumn), 0, lastColumn);
  rect.top = std::clamp(std::min(BlockAnchorRow, BlockEndRow), 0, lastRow);
  rect.bottom = std::clamp(std::max(BlockAnchorRow, BlockEndRow), 0, lastRow);
  if (Options & kGridRowMode) {
    rect.left = 0;
    rect.right = lastColumn;
  }
  return true;
}

void TTableGrid::ClearBlock() {
  BlockAnchorColumn = BlockAnchorRow = BlockEndColumn = BlockEndRow = -1;
  LayoutDirty = 1;
  if (Window) InvalidateRect(Window, nullptr, TRUE);
}

void TTableGrid::SelectAll() {
  if (!(Options & kGridBlocks)) return;
  // Moving comes first because MoveTo drops an old block. The end is then taken from where the
  // cell really landed, which differs from the last cell if a changed row refused to be stored.
  MoveTo(Columns - 1, NavigableRows() - 1);
  BlockAnchorColumn = BlockAnchorRow = 0;
  BlockEndColumn = CurrentColumn;
  BlockEndRow = CurrentRow;
  LayoutDirty = 1;
  if (Window) InvalidateRect(Window, nullptr, TRUE);
}

// Shift with an arrow: the cell moves, the block's end follows it.
void TTableGrid::StepKey(int32_t dc, int32_t dr, bool shift, bool ctrl) {
  // Ctrl with Left or Right moves the search column and not the cell; with Up or Down it does
  // nothing.
  if (ctrl) {
    if (dc == 0) return;
    int32_t column = std::clamp(SearchColumn + dc, 0, std::max(0, Columns - 1));
    if (column != SearchColumn) {
      SearchColumn = column;
      RenewFindTitle();
      LayoutDirty = 1;
      if (Window) InvalidateRect(Window, nullptr, FALSE);
    }
    return;
  }
  if (!shift || !(Options & kGridBlocks)) {
    MoveCellBy(dc, dr);
    return;
  }
  // The anchor is the cell being left, so it must be taken before the move; further steps keep it.
  if (!HasBlock()) {
    BlockAnchorColumn = CurrentColumn;
    BlockAnchorRow = CurrentRow;
  }
  int32_t column = CurrentColumn + dc;
  if (Options & kGridRowMode) {
    LeftColumn = std::clamp(LeftColumn + dc, 0, std::max(0, Columns - 1));
    column = LeftColumn;
  }
  // SetCurrentCell and not MoveTo, which would drop the block being extended.
  bool changed = SetCurrentCell(std::max(0, column), std::max(0, CurrentRow + dr), true);
  KeyHook();
  // At the table's edge the cell can't move, yet the first Shift step there still makes a block of
  // one cell, which must be painted.
  changed = changed || BlockEndColumn != CurrentColumn || BlockEndRow != CurrentRow;
  BlockEndColumn = CurrentColumn;
  BlockEndRow = CurrentRow;
  if (changed && Window) InvalidateRect(Window, nullptr, TRUE);
}

//--- keyboard

// Only the combination fires: Ctrl held, Shift and Alt not.
static bool CtrlOnly() {
  return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_MENU) >= 0;
}

void TTableGrid::HandleKeyDown(TUiMessage& m) {
  if (!IsEditingAllowed() || Refreshing) {
    DefaultProc(m);
    return;
  }
  // Commands may close the table and free the grid, so the hold is checked before the members are
  // used again below.
  TUiHold hold(this);
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  const unsigned key = unsigned(m.WParam);
  // Stays true for keys handled here; false sends the key to DefaultProc at the end.
  bool carried = true;
  auto run = [&](unsigned command) { carried = ExecuteCommand(command, false); };
  switch (key) {
    case VK_BACK:
      IncrementalSearch(1);
      // Returns at once, because the end of this method would call IncrementalSearch(0) on the
      // text just shortened.
      return;
    case VK_TAB:
      // An embedded grid offers Tab to its parent first; a result other than 0 means the parent
      // left it, and the default handling runs here.
      if (Parent && Parent->Window && SendMessageA(Parent->Window, WM_KEYDOWN, m.WParam, m.LParam) != 0)
        DefaultProc(m);
      break;
    case VK_RETURN:
      // The order decides: Ctrl wins over everything, then the last row adds a new one where the
      // grid allows it, then a row with a level beneath is entered, and only then is the row
      // opened.
      if (ctrl) run(CmdOpenRowAlt);
      else if ((Options & kGridNewRow) && CurrentRow == NavigableRows() - 1) run(CmdAddRow);
      else if ((Options & kGridLevels) && RowOpensLevel(CurrentRow)) EnterLevel(CurrentRow);
      else run(CmdOpenRow);
      break;
    case VK_ESCAPE:
      // Escape undoes one thing at a time, the innermost first: a running resize, the search text,
      // a level, then the dialog.
      if (resize_.Active()) EndColumnResize(false);
      else if (SearchText.Len() > 0) IncrementalSearch(0);
      else if ((Options & kGridLevels) && LevelDepth > 0) LeaveLevel();
      else if (IsEmbedded()) CancelInDialog();
      else carried = false;
      break;
    case VK_PRIOR:
      if (ctrl) MoveTo(CurrentColumn, 0);
      else MovePage(false);
      break;
    case VK_NEXT:
      if (ctrl) MoveTo(CurrentColumn, NavigableRows() - 1);
      else MovePage(true);
      break;
    case VK_HOME: MoveTo(0, CurrentRow); break;
    case VK_END: MoveTo(Columns - 1, CurrentRow); break;
    case VK_LEFT: StepKey(-1, 0, shift, ctrl); break;
    case VK_RIGHT: StepKey(1, 0, shift, ctrl); break;
    case VK_UP: StepKey(0, -1, shift, ctrl); break;
    case VK_DOWN: StepKey(0, 1, shift, ctrl); break;
    case VK_INSERT: run(ctrl ? CmdCopy : shift ? CmdPaste : CmdInsertRow); break;
    case VK_DELETE: run(shift ? CmdCut : CmdDeleteSelection); break;
    case 'C':
      // Ctrl+C is taken only with AltAccelSwitch set or in an embedded grid; otherwise it goes on
      // to DefaultProc.
      if (CtrlOnly() && (AltAccelSwitch || IsEmbedded())) run(CmdCopy);
      else carried = false;
      break;
    case 'F': if (CtrlOnly()) run(CmdFind); else carried = false; break;
    case 'H': if (CtrlOnly()) run(CmdReplace); else carried = false; break;
    case 'V': if (CtrlOnly()) run(CmdPaste); else carried = false; break;
    case 'X': if (CtrlOnly()) run(CmdCut); else carried = false; break;
    case VK_F4: run(CmdEditRow); break;
    case VK_F7: run(CmdAddRow); break;
    case VK_F8: run(CmdDeleteSelection); break;
    default: carried = false; break;
  }
  if (!hold.Alive()) return;
  // A key carried out here also calls IncrementalSearch(0) on a search text, as Escape does. A key
  // left over, such as a letter, must not, since its character reaches HandleChar next and extends
  // that text.
  if (!carried) DefaultProc(m);
  else if (SearchText.Len() > 0) IncrementalSearch(0);
}

void TTableGrid::HandleChar(TUiMessage& m) {
  // Control characters are left out: Backspace, Tab, Enter and Escape have been dealt with as keys
  // in HandleKeyDown.
  if (m.WParam >= 32) {
    IncrementalSearch(uint8_t(m.WParam));
    m.Result = 0;
    return;
  }
  DefaultProc(m);
}

//--- mouse

void TTableGrid::HandleLButtonDown(TUiMessage& m) {
  DropCellHint();
  if (Refreshing) {
    DefaultProc(m);
    return;
  }
  if (GetCapture() == Window) return;  // a drag loop or a column resize runs
  POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))}, offset{};
  int32_t cs, rs;
  if (!HitTest(p, cs, rs, offset)) {
    DefaultProc(m);
    return;
  }
  int32_t column, row;
  bool data = VisibleToDataCell(cs, rs, column, row);
  // A marker cell belongs to a row but to no column, so the current column is kept.
  if (cs < MarkerCount && rs > 0) {
    data = false;
    column = CurrentColumn;
  }
  ClickColumn = column;
  int32_t line = offset.y;
  if (line > 5 && RowPixels[rs] - line < 5) line -= 5;
  ClickLine = line / std::max<LONG>(1, charSize_.cy);
  ClickRow = rs > 0 ? row : CurrentRow;
  // Must be found out before MoveTo, which sets the controller to the clicked row and would make
  // the two equal.
  if (Controller) Controller->SameRowClick = Controller->Row() == ClickRow ? 1 : 0;
  TUiHold hold(this);
  if (GetFocus() != Window) {
    if (Controller && Controller->EditorHasFocus()) {
      // A click on the header moves no cell, so SetCurrentCell won't store the changed row; it is
      // done here.
      if (rs == 0 && !Controller->IsIdle() && Controller->IsRowChanged()) Controller->Post(false, true);
      if (!hold.Alive()) return;
      SetFocus(Window);
    } else {
      // A click that brings the focus from elsewhere does only that: neither cell nor block
      // changes.
      SetFocus(Window);
      DefaultProc(m);
      return;
    }
  }
  if (rs == 0) {
    if (cs >= MarkerCount) {
      // A click on a column header picks the column for the search; sorting is left to the header
      // menu.
      SearchColumn = column;
      RenewFindTitle();
      LayoutDirty = 1;
      InvalidateRect(Window, nullptr, FALSE);
      return;
    }
    row = CurrentRow;  // a marker header: a click that opens nothing
  }
  // A row still changed and not stored by now holds the cell, so a click on another row ends here.
  if (Controller && !Controller->IsIdle() && Controller->IsRowChanged() && Controller->Row() != row) return;
  const bool rowMode = (Options & kGridRowMode) != 0;
  // The line at index Rows, behind the last row, holds no data. Its first marker may activate all
  // the same, and that adds a row.
  const bool newRowMarker = cs == 0 && rs > 0 && (Options & kGridNewRow) && row == Rows;
  // Noted before MoveTo, which would make it true each time. The first click on a cell thus only
  // selects it, and the next one opens it.
  const bool wasCurrent = row == CurrentRow && (rowMode || column == CurrentColumn);
  const bool hadBlock = HasBlock();
  RECT oldBlock{};
  GetBlockRect(oldBlock);
  if (rs > 0) MoveTo(rowMode ? CurrentColumn : column, row);
  if (!hold.Alive()) return;
  bool activate = rs > 0 && (data || newRowMarker) && wasCurrent && !hadBlock;
  bool moved = false;
  // Runs its own message loop until the button is released, so the code below acts on the release
  // and not on the press.
  DragLoop(column, row, moved);
  if (!hold.Alive()) return;
  if (moved) activate = false;
  if (hadBlock && HasBlock()) {
    RECT now;
    GetBlockRect(now);
    // The block is the same as before the click, so the click fell on the current cell without a
    // drag and MoveTo left the block alone; such a click removes it.
    if (EqualRect(&now, &oldBlock)) {
      ClearBlock();
      return;
    }
  }
  // In a grid with levels the second marker column is for moving between them: its header leaves
  // the level, a row enters the one beneath or, having none, runs the other open command.
  if ((Options & kGridLevels) && cs == 1) {
    if (rs == 0) {
      LeaveLevel();
    } else if (!HasBlock()) {
      if (RowOpensLevel(CurrentRow)) {
        EnterLevel(CurrentRow);
      } else {
        ExecuteCommand(CmdOpenRowAlt, true);
      }
    }
    return;
  }
  if (!activate) return;
  ClickActivating = 1;
  if (HasCurrentRow() || (Controller && Controller->IsInsertingRow())) {
    // In an embedded grid an open command that nothing carried out confirms the dialog. The hold
    // is asked first, since the command may have freed the grid.
    if (!ExecuteCommand(CmdOpenRow, true) && hold.Alive() && IsEmbedded()) ConfirmInDialog();
  } else if ((Options & kGridNewRow) && CurrentRow == Rows) {
    ExecuteCommand(CmdAddRow, true);
  }
  if (hold.Alive()) ClickActivating = 0;
}

namespace {
struct DragState {
  bool released = false;
};
}  // namespace

// Keeps the button's release from the windows: the loop ends on it.
static bool TakeRelease(const MSG& msg, void* context) {
  auto s = static_cast<DragState*>(context);
  // A move without the left button means that the release went unseen, so it ends the drag too.
  if (msg.message == WM_LBUTTONUP || (msg.message == WM_MOUSEMOVE && !(msg.wParam & MK_LBUTTON))) {
    s->released = true;
    return true;
  }
  return false;
}

void TTableGrid::DragLoop(int32_t startColumn, int32_t startRow, bool& moved) {
  moved = false;
  TUiHold hold(this);
  // With the capture the grid gets the mouse outside its window as well; losing it to another
  // window ends the loop.
  SetCapture(Window);
  DragState state;
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  while (hold.Alive() && Window && GetCapture() == Window && !state.released) {
    TPumped p;
    // Empties the queue before the pointer is looked at, so a burst of moves makes one step and
    // the block doesn't lag behind the mouse.
    do {
      p = PumpMessage(0, TakeRelease, &state);
    } while (p != TPumped::None && p != TPumped::Quit && !state.released && hold.Alive());
    if (p == TPumped::Quit || !hold.Alive() || GetCapture() != Window) break;
    // The place of the release counts too: a quick drag may bring all its input at once.
    POINT c;
    GetCursorPos(&c);
    ScreenToClient(Window, &c);
    SIZE client = ClientSize();
    int32_t dx = 0, dy = 0, distance = 0;
    // Outside the window dx and dy give the direction to scroll, one cell a turn, and distance
    // says how far out the pointer is.
    if (c.x < 0) dx = -1, distance = std::max<int32_t>(distance, -c.x);
    if (c.x >= client.cx) dx = 1, distance = std::max<int32_t>(distance, c.x - client.cx + 1);
    if (c.y < 0) dy = -1, distance = std::max<int32_t>(distance, -c.y);
    if (c.y >= client.cy) dy = 1, distance = std::max<int32_t>(distance, c.y - client.cy + 1);
    bool outside = dx || dy;
    int32_t cs, rs, column = CurrentColumn, row = CurrentRow;
    POINT offset;
    if (!outside && HitTest(c, cs, rs, offset)) {
      if (rs == 0) {
        dy = -1;  // over the header: upwards
        outside = true;
      } else {
        VisibleToDataCell(cs, rs, column, row);
        if (cs < MarkerCount) column = CurrentColumn;
      }
    }
    // Until the pointer leaves the pressed cell this is a click, and moved stays false so that the
    // caller may open the row. After that, coming back to the first cell still counts as dragging.
    if (!moved && !outside && column == startColumn && row == startRow) {
      if (!state.released) WaitForMessage(20);
      continue;
    }
    if (state.released && outside) break;  // released outside: no further steps
    moved = true;
    // MoveTo has put the cell where the button went down, so the block is anchored there before
    // the first step moves it.
    if ((Options & kGridBlocks) && !HasBlock()) {
      BlockAnchorColumn = CurrentColumn;
      BlockAnchorRow = CurrentRow;
    }
    // SetCurrentCell keeps the block that MoveTo would clear; past the table's end it clamps, and
    // the step changes nothing.
    bool changed = outside ? SetCurrentCell(CurrentColumn + dx, CurrentRow + dy, true)
                           : SetCurrentCell(column, row, true);
    KeyHook();
    if (Options & kGridBlocks) {
      changed = changed || BlockEndColumn != CurrentColumn || BlockEndRow != CurrentRow;
      BlockEndColumn = CurrentColumn;
      BlockEndRow = CurrentRow;
    }
    if (changed) RepaintNow(false);
    // Scrolling outside is slower close to the window: less than a caption's height away the wait
    // is 100, farther out 20.
    if (!state.released) WaitForMessage(outside && distance < caption ? 100 : 20);
  }
  if (hold.Alive() && Window && GetCapture() == Window) ReleaseCapture();
}

void TTableGrid::HandleRButtonDown(TUiMessage& m) {
  DropCellHint();
  POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))}, offset{};
  int32_t cs, rs, column, row;
  // The cell goes to the one under the pointer before the default handling, so what follows acts
  // on that cell. If it really moves, a block is dropped.
  if (HitTest(p, cs, rs, offset) && VisibleToDataCell(cs, rs, column, row)) MoveTo(column, row);
  DefaultProc(m);
}

void TTableGrid::HandleMButtonDown(TUiMessage& m) {
  if (Window) SetFocus(Window);
  // The middle button is a switch: the first press opens the panning window, the next one closes
  // it. The handle may outlive its window, hence IsWindow.
  if (PanScroll) {
    if (IsWindow(PanScroll)) DestroyWindow(PanScroll);
    PanScroll = nullptr;
  } else {
    PanScroll = PanScrollCreate(Window, short(LOWORD(m.LParam)), short(HIWORD(m.LParam)), 0, 64, 1);
  }
  m.Result = 0;
}

// One message scrolls one line, whatever the size of the turn.
static void ScrollOneLine(TTableGrid* grid, TUiMessage& m, bool horizontal) {
  // Works on a copy that poses as a scroll bar message, so the wheel follows the same path as the
  // bars and the caller's message keeps its parameters.
  TUiMessage s = m;
  bool back = short(HIWORD(m.WParam)) > 0;  // up, or left
  s.Msg = horizontal ? WM_HSCROLL : WM_VSCROLL;
  s.WParam = horizontal ? (back ? SB_LINELEFT : SB_LINERIGHT) : (back ? SB_LINEUP : SB_LINEDOWN);
  s.LParam = 0;
  if (horizontal) grid->HandleHScroll(s); else grid->HandleVScroll(s);
  m.Result = 0;
}

void TTableGrid::HandleMouseWheel(TUiMessage& m) {
  ScrollOneLine(this, m, (GET_KEYSTATE_WPARAM(m.WParam) & MK_CONTROL) != 0);
}

void TTableGrid::HandleMouseHWheel(TUiMessage& m) { ScrollOneLine(this, m, true); }

//--- column resize

// The nearest right border of a data column's header cell within the
// double-click width; a later border wins only when strictly nearer.
bool TTableGrid::BorderUnder(POINT p, int32_t& columnSlot) const {
  // Before the first paint there are no row heights to compare with.
  if (PaintedRowSlots < 1 || p.y < 0 || p.y > RowPixels[0]) return false;
  const int32_t reach = std::max(1, GetSystemMetrics(SM_CXDOUBLECLK));
  int32_t best = -1, bestDistance = 0, x = 0;
  for (int32_t i = 0; i < PaintedColumnSlots; ++i) {
    // Each column is followed by one pixel of grid line: slots of 20 and 100 pixels have their
    // borders at 20 and 121. A slot of 0 pixels after them has its border at 122, and the pointer
    // must be nearer to it than to 121 to catch it.
    int32_t right = x + std::max(0, ColumnPixels[i]);
    x = right + 1;
    if (i < MarkerCount) continue;
    int32_t d = std::abs(p.x - right);
    if (d <= reach && (best < 0 || d < bestDistance)) {
      best = i;
      bestDistance = d;
    }
  }
  columnSlot = best;
  return best >= 0;
}

void TTableGrid::HandleSetCursor(TUiMessage& m) {
  if (reinterpret_cast<HWND>(m.WParam) == Window && LOWORD(m.LParam) == HTCLIENT) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(Window, &p);
    int32_t slot;
    // While a resize runs BorderUnder isn't called and slot stays unset, which is why it is used
    // below only when none is active.
    if (resize_.Active() || BorderUnder(p, slot)) {
      SetCursor(splitCursor_ ? splitCursor_ : LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEWE)));
      // WM_SETCURSOR comes before the button message it names, so the resize has begun by the time
      // HandleLButtonDown is called.
      if (!resize_.Active() && HIWORD(m.LParam) == WM_LBUTTONDOWN) {
        DropCellHint();
        resizeSlot_ = slot;
        resize_.Begin(Window, true, p.x);
      }
      m.Result = TRUE;
      return;
    }
  }
  DefaultProc(m);
}

void TTableGrid::EndColumnResize(bool store) {
  // Makes the call harmless when no resize runs, as when a drag loop gives up the capture and
  // HandleCaptureChanged comes here.
  if (!resize_.Active()) return;
  const int32_t x = resize_.Position();
  resize_.End();
  if (store) {
    int32_t column, row;
    VisibleToDataCell(resizeSlot_, 1, column, row);
    RECT cell = VisibleCellRect(resizeSlot_, 0);
    // The width is measured from the column's left edge: from 121 to 201 gives 80. Dragged to the
    // left of that edge it becomes 0, which hides the column.
    if (column >= 0 && column < kStoredWidths) StoredWidths[column] = std::max<int32_t>(0, x - cell.left);
  }
  resizeSlot_ = -1;
  LayoutDirty = 1;
  InvalidateRect(Window, nullptr, TRUE);
  if (Controller) Controller->RepositionEditor();
}

void TTableGrid::HandleCaptureChanged(TUiMessage& m) {
  // A resize that loses the capture before its release is given up, and the old width stays.
  EndColumnResize(false);
  DefaultProc(m);
}

void TTableGrid::HandleMouseMove(TUiMessage& m) {
  POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
  if (resize_.Active()) {
    // Positions outside the client area are passed over, so the border stays at the last place
    // inside.
    if ((m.WParam & MK_LBUTTON) && p.x >= 0 && p.x < ClientSize().cx) resize_.MoveTo(p.x);
    m.Result = 0;
    return;
  }
  if (WantsCellHints() && TableHintsOffSetting == 0) {
    int32_t cs, rs, column, row;
    POINT offset;
    if (HitTest(p, cs, rs, offset) && rs > 0 && cs >= MarkerCount && VisibleToDataCell(cs, rs, column, row)) {
      int32_t line = offset.y / std::max<LONG>(1, charSize_.cy);
      PStr text;
      GetCellHint(row, column, text, line);
      // The mouse sends many moves within one text line; an unchanged hint is left alone instead
      // of being armed again each time. The text is compared too, since the cell's contents may
      // change under a resting pointer.
      bool same = row == hintRow_ && column == hintColumn_ && line == hintLine_ && hint_.Text() == text.View();
      RECT rect;
      if (!same) {
        DropCellHint();
        if (text.Len() > 0 && CellLineRect(column, row, line, rect)) {
          hint_.Arm(std::string(text.View()).c_str(), rect);
          hintRow_ = row;
          hintColumn_ = column;
          hintLine_ = line;
        }
      }
    }
  }
  DefaultProc(m);
}

void TTableGrid::HandleLButtonUp(TUiMessage& m) {
  if (resize_.Active()) {
    EndColumnResize(true);
    m.Result = 0;
    return;
  }
  // Giving up the capture also ends a DragLoop, which runs only while the grid holds it.
  if (GetCapture() == Window) {
    ReleaseCapture();
    m.Result = 0;
    return;
  }
  DefaultProc(m);
}
