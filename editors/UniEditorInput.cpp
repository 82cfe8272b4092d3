// The universal editor's input: which message reaches which operation, the
// keys and the mouse in each mode, the context menu, the commands and the
// answers to the main window's command-state and help queries.
#include <algorithm>

#include "editmenus/EditorMenus.h"
#include "editors/FindInFiles.h"
#include "editors/LangCommands.h"
#include "editors/NameAtCaret.h"
#include "editors/RecentPlaces.h"
#include "editors/TEditorBlock.h"
#include "editors/TUniEditor.h"
#include "winframe/TCommandWindow.h"
#include "winframe/OutputPanes.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TUiApp.h"

namespace {
// GetKeyState sets the high bit while a key is down, which makes the short negative; the low
// toggle bit plays no part in this test.
bool Held(int key) { return GetKeyState(key) < 0; }
// The short casts keep the sign: during a capture the mouse can be left of or above the client
// area, and a low word of 65531 must read as -5.
POINT PointOf(LPARAM lp) { return {short(LOWORD(lp)), short(HIWORD(lp))}; }
}  // namespace

// Routed commands are tried first through RunCommand. A routed message it declines goes to the
// base class and never reaches the switch, which serves plain window messages with Route equal to
// 0.
bool TUniEditor::Dispatch(TUiMessage& m) {
  // A command routed here from the frame: what the editor does not carry out goes on up.
  if (m.Route >= kRouteCommand && RunCommand(m.Route - kRouteCommand)) return true;
  if (m.Route) return TUiWindow::Dispatch(m);
  switch (m.Msg) {
    case WM_SETFOCUS: HandleSetFocus(m); return true;
    case WM_KILLFOCUS: HandleKillFocus(m); return true;
    case WM_SETCURSOR: HandleSetCursor(m); return true;
    case WM_MOUSEACTIVATE: HandleMouseActivate(m); return true;
    case WM_GETMINMAXINFO: HandleGetMinMaxInfo(m); return true;
    case WM_CONTEXTMENU: HandleContextMenu(m); return true;
    case WM_KEYDOWN: HandleKeyDown(m); return true;
    case WM_CHAR: HandleChar(m); return true;
    case WM_SYSKEYDOWN: HandleSysKeyDown(m); return true;
    case WM_MOUSEMOVE: HandleMouseMove(m); return true;
    case WM_LBUTTONUP: HandleLButtonUp(m); return true;
    case WM_LBUTTONDBLCLK: HandleLButtonDblClk(m); return true;
    case WM_RBUTTONDOWN: HandleRButtonDown(m); return true;
    case WM_MOUSEWHEEL: HandleMouseWheel(m); return true;
    case WM_MOUSEHWHEEL: HandleMouseHWheel(m); return true;
    case WmUiQueryCommandEnabled: AnswerCommandQuery(m); return true;
    case WmUiGetHelpContext: AnswerHelpContext(m); return true;
    case WmEditorReattachMenu: HandleUserMessage(m); return true;
    case WmEditorTracker: HandleTrackerCommand(m); return true;
    case WmUiViewGoto: HandleGotoRequest(m); return true;
  }
  return TUiWindow::Dispatch(m);
}

void TUniEditor::DefaultProc(TUiMessage& m) {
  // FindMessage is tested for zero first, because a message number of 0 would otherwise match
  // before the find dialog's message is known.
  if (FindMessage && m.Msg == FindMessage) {
    OnFindMessage(reinterpret_cast<FINDREPLACEA*>(m.LParam));
    return;
  }
  TUiWindow::DefaultProc(m);
}

//--- keys

void TUniEditor::HandleKeyDown(TUiMessage& m) {
  WPARAM key = m.WParam;
  // While the mouse button is held the keyboard is dead except for Escape in an object drag.
  // ObjectMouseButton recognises the WM_KEYDOWN and ends the drag with the object's own rectangle.
  if (ButtonDown) {
    if (key == VK_ESCAPE && ObjectDragging && Mode == kModeTracking) ObjectMouseButton(m);  // back to where it was
    return;
  }
  // SkipChar tells HandleChar to drop the next WM_CHAR, since TranslateMessage posts a character
  // for Escape as well.
  if (key == VK_ESCAPE) SkipChar = 1;
  if (key == VK_MULTIPLY && RecentPlaceKey(Held(VK_CONTROL), Held(VK_SHIFT), Held(VK_MENU), CaretPlace())) {
    SkipChar = 1;  // the "*" the key also types
    return;
  }
  if (key == VK_F1) {
    ShowHelp(Held(VK_CONTROL));
    return;
  }
  // EnterObject reads LastKey later to decide on which side of an object the caret comes out, so
  // it has to be set before the mode handlers move the caret.
  LastKey = uint16_t(key);
  // For the lock keys it is the low bit that counts: it holds the toggle state, not whether the
  // key is down.
  NumLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  CapsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
  switch (Mode) {
    case kModeTracking: ObjectMoveKeyDown(m); break;
    case kModeObject: ObjectKeyDown(m); break;
    case kModeBlock: BlockKeyDown(m); break;
    default: TextKeyDown(m); break;
  }
}

// Returning false claims no key, so TextKeyDown carries on with the page keys and then its own
// switch.
bool TUniEditor::HandleEditKeys(WPARAM) { return false; }

bool TUniEditor::HandlePageKeys(WPARAM key) {
  if (key != VK_PRIOR && key != VK_NEXT) return false;
  // A selected object is left first, because ObjectKeyDown and ObjectMoveKeyDown also pass their
  // keys through here.
  LeaveCurrentObject();
  int32_t page = Scroller ? Scroller->YPage : 1;
  if (key == VK_PRIOR) Held(VK_CONTROL) ? GotoPos(1, 1, 0, false) : GotoPos(CaretCol, CaretLine - page - 1, 0, false);
  else Held(VK_CONTROL) ? GotoPos(1, LineCount(), 0, false) : GotoPos(CaretCol, CaretLine + page + 1, 0, false);
  return true;
}

void TUniEditor::TextKeyDown(TUiMessage& m) {
  WPARAM key = m.WParam;
  bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT), alt = Held(VK_MENU);
  // DeletionConsumed means this Backspace or Delete has already removed a block; going on would
  // take a character of the remaining text too.
  if (Block->DeletionConsumed && (key == VK_BACK || key == VK_DELETE)) {  // the block went instead
    Block->DeletionConsumed = 0;
    SkipChar = 1;
    return;
  }
  // A different key makes the flag stale, so it is cleared before it could swallow a later
  // deletion.
  Block->DeletionConsumed = 0;
  // The order matters: the first handler that returns true ends the chain, so a key used for
  // extending a selection does not also move the caret as a plain key.
  if (HandleShiftSelect(key) || HandleEditKeys(key) || HandlePageKeys(key)) {
    UpdateScroller();
    return;
  }
  switch (key) {
    case VK_CONTROL: break;
    case VK_END: KeyEnd(); break;
    case VK_HOME: GotoPos(1, CaretLine, 0, false); break;
    case VK_LEFT: ctrl ? WordMove(false) : GotoPos(CaretCol - 1, CaretLine, 0, false); break;
    case VK_RIGHT: ctrl ? WordMove(true) : GotoPos(CaretCol + 1, CaretLine, 0, false); break;
    case VK_UP: GotoPos(CaretCol, CaretLine - 1, 0, false); break;
    case VK_DOWN: GotoPos(CaretCol, CaretLine + 1, 0, false); break;
    case VK_BACK: Backspace(), SkipChar = 1; break;
    case VK_TAB: InsertTab(), SkipChar = 1; break;
    case VK_RETURN:
      // Shift+Enter creates an object, which needs a writable editor that is not text-only; plain
      // Enter splits the line.
      if (shift) {
        if (!ReadOnly && !TextOnly) NewObjectAtCaret();
      } else {
        SplitLine();
      }
      SkipChar = 1;
      break;
    case VK_DELETE: DeleteAtCaret(), SkipChar = 1; break;
    case VK_INSERT:
      // Only the bare key toggles insert mode. Ctrl+Insert copies and Shift+Insert pastes through
      // RunCommand, so they obey the same checks as the menu commands.
      if (!shift && !ctrl && !alt) {
        InsertMode = !InsertMode;
        // Handing Modified back leaves the document's changed state as it was; switching the
        // typing mode is no edit.
        SetModified(Modified, true);
      } else if (ctrl && !shift) {
        RunCommand(CmdCopy);
      } else if (shift && !ctrl) {
        RunCommand(CmdPaste);
      }
      break;
    case 'Y':
    case 217:
      if (ctrl) {
        DeleteCaretLine();
        // Without Ctrl in a writable editor nothing happens here, and the letter arrives through
        // HandleChar.
        SkipChar = 1;  // Ctrl+Y's character would land in the text
      } else if (ReadOnly) {
        SkipChar = 1;
      }
      break;
    case VK_OEM_COMMA:
      if (ctrl && !ReadOnly) {
        if (!shift) ColumnBlocks = !ColumnBlocks;
        SetModified(Modified, true);
      } else if (ReadOnly) {
        SkipChar = 1;
      }
      break;
    default:
      // The character that belongs to this key is dropped, so typing leaves a read-only text
      // unchanged.
      if (ReadOnly) SkipChar = 1;
      break;
  }
  UpdateScroller();
}

void TUniEditor::HandleSysKeyDown(TUiMessage& m) {
  // Bit 29 of LParam is set while Alt is down. F10 alone also arrives as a system key but without
  // that bit, and must reach the default handling that activates the menu bar.
  if (m.WParam == VK_F10 && (m.LParam & (1 << 29))) {
    if (ButtonDown) return;
    // TextToClient converts in place, so it works on copies; passing the members would turn the
    // caret's cell into pixels.
    int32_t x = CaretCol, y = CaretLine;
    TextToClient(x, y);
    POINT p{x, y};
    ClientToScreen(Window, &p);
    PopupEditMenu(Window, p);
    return;
  }
  DefaultProc(m);
}

void TUniEditor::HandleChar(TUiMessage& m) {
  // One flag swallows one character: it is cleared here so that the following keystroke types
  // normally.
  if (SkipChar) {
    SkipChar = 0;
    return;
  }
  uint8_t c = uint8_t(m.WParam);
  if (!ButtonDown && (GetKeyState(VK_CONTROL) & 0x8000)) {
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Ctrl with a letter arrives as the letter's code minus 64, so Ctrl+D is 4. These commands are
    // looked up before the read-only test below and therefore also work in a read-only editor.
    unsigned command = c == 'D' - '@'   ? (shift ? kCmdGotoVariable : kCmdGotoFunction)
                       : c == 'E' - '@' ? (shift ? kCmdOpenInExplorer : kCmdShowFileInExplorer)
                       : c == 'O' - '@' ? kCmdOpenNamedFile
                                        : 0;
    if (command) {
      RunCommand(command);
      return;
    }
  }
  // Control characters (Ctrl with a letter without a command of its own) never
  // enter the text: a line would hold what nobody can see.
  if (ButtonDown || ReadOnly || c < 32) return;
  TypeChar(c);
}

void TUniEditor::ShowHelp(bool) {}

//--- the mouse

void TUniEditor::HandleMouseWheel(TUiMessage& m) {
  // Ctrl turns the wheel into horizontal scrolling. Otherwise just the sign of the delta counts,
  // so one message scrolls one line whether it carries 120 or 240.
  if (LOWORD(m.WParam) & MK_CONTROL) {
    HandleMouseHWheel(m);
    return;
  }
  short delta = short(HIWORD(m.WParam));
  TUiMessage s{Window, WM_VSCROLL, WPARAM(delta > 0 ? SB_LINEUP : SB_LINEDOWN), 0};
  HandleVScroll(s);
}

void TUniEditor::HandleMouseHWheel(TUiMessage& m) {
  short delta = short(HIWORD(m.WParam));
  // One wheel notch is 120. A single notch scrolls by a line, while a larger delta such as 240
  // scrolls by a page.
  bool page = std::abs(int(delta)) > 120;
  unsigned code = delta > 0 ? (page ? SB_PAGELEFT : SB_LINELEFT) : (page ? SB_PAGERIGHT : SB_LINERIGHT);
  TUiMessage s{Window, WM_HSCROLL, WPARAM(code), 0};
  HandleHScroll(s);
}

// Starts the press in the current mode, then may stay here in a message loop until the button is
// released. Callers must expect other messages to have been handled, and even the editor to be
// gone, when it returns.
void TUniEditor::HandleLButtonDown(TUiMessage& m) {
  if (ButtonDown) return;
  // Dispatching messages below can destroy the editor; hold.Alive() tells whether members may
  // still be touched.
  TUiHold hold(this);
  ButtonDown = 1;
  switch (Mode) {
    case kModeTracking: ObjectMouseButton(m); break;
    case kModeBlock: BlockMouseButton(m); break;
    default: TextMouseButton(m); break;
  }
  // Without automatic scrolling no loop is run: ButtonDown stays set and the release arrives
  // through the normal message loop.
  if (StopAtLineEnd || !Scroller || !Scroller->AutoMode || !Window) return;
  // With the capture the window also receives moves and the release outside its borders; a lost
  // release would keep the loop running.
  SetCapture(Window);
  // The editor's own loop while the button is held: the view follows the mouse
  // out of the window.
  while (ButtonDown && hold.Alive()) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // PeekMessageA has removed the quit message, so it is posted again for the application's
        // outer loop to find.
        PostQuitMessage(int(msg.wParam));
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      // HandleLButtonUp has normally cleared ButtonDown during the dispatch; the break also ends
      // the loop when the release went to another window.
      if (msg.message == WM_LBUTTONUP) break;
    }
    if (!hold.Alive()) return;
    int32_t dx, dy;
    auto* s = static_cast<TEditorScroller*>(Scroller);
    // Mode is read afresh on each turn, because the press itself may have changed it from text to
    // tracking or block mode.
    if (Mode == kModeTracking) {
      if (s->AutoScrollDelta(dx, dy)) s->ScrollBy(dx, dy);
    } else {
      s->AutoScroll();
    }
    // Waits for input but at most 25 ms, so the view keeps scrolling under a motionless mouse
    // without using the processor all the time.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
  }
  if (hold.Alive()) {
    ButtonDown = 0;
    // The check avoids taking the capture away from another window that has acquired it meanwhile.
    if (GetCapture() == Window) ReleaseCapture();
  }
}

// The mode here can differ from the one at the press: a press on the tracker in text mode has
// switched to kModeTracking, so its release ends the drag in ObjectMouseButton.
void TUniEditor::HandleLButtonUp(TUiMessage& m) {
  ButtonDown = 0;
  switch (Mode) {
    case kModeTracking: ObjectMouseButton(m); break;
    case kModeBlock: BlockMouseButton(m); break;
    default: TextMouseButton(m); break;
  }
}

void TUniEditor::HandleLButtonDblClk(TUiMessage& m) {
  if (Mode == kModeBlock) BlockDblClick(m);
  else if (Mode != kModeTracking) TextDblClick(m);
}

void TUniEditor::HandleMouseMove(TUiMessage& m) {
  switch (Mode) {
    case kModeTracking: ObjectMouseMove(m); break;
    case kModeBlock: BlockMouseMove(m); break;
    default: TextMouseMove(m); break;
  }
}

void TUniEditor::TextMouseButton(TUiMessage& m) {
  // 256 lies beyond the virtual key codes, so EnterObject does not take the click for a typed
  // character or an arrow key.
  LastKey = 256;
  if (m.Msg == WM_LBUTTONUP) {
    ObjectDragging = 0;
    return;
  }
  POINT p = PointOf(m.LParam);
  int32_t col = p.x, line = p.y;
  ClientToText(col, line);
  // The tracker is asked before the cell's object, since a press on a handle must start a drag
  // instead of selecting the object again.
  if (PressOnTracker(p)) return;
  TBlankObject* o = TextOnly ? nullptr : ObjectAtCell(col, line);
  if (!o) {
    LeaveCurrentObject();
    GotoPos(col, line, 2, false);
    if (BlocksEnabled) {
      SetMode(kModeBlock);
      Block->Shown = 1;
      Block->MouseSelecting = 1;
      // The block starts at the caret as GotoPos left it, which need not be the clicked cell.
      Block->StartAt(CaretCol, CaretLine, true);
    }
    ShowCaret(Window);
    return;
  }
  if (o != CurrentObject) LeaveCurrentObject();
  CaretCol = col;
  CaretLine = line;
  EnterObject(col, line, o, 2, false);
}

void TUniEditor::TextMouseMove(TUiMessage& m) {
  POINT p = PointOf(m.LParam);
  if (CurrentObject && Tracker && Tracker->SetCursorAt(p.x, p.y)) return;  // over a handle or the move zone
  int32_t col = p.x, line = p.y;
  ClientToText(col, line);
  bool overObject = !TextOnly && ObjectAtCell(col, line);
  // The cursor has to be set on each move, because HandleSetCursor keeps the default handling from
  // doing it in the client area.
  SetCursor(overObject && ObjectCursor ? ObjectCursor : LoadCursor(nullptr, IDC_IBEAM));
}

void TUniEditor::TextDblClick(TUiMessage&) {
  if (ReadOnly || TextOnly) return;
  if (!CurrentObject) NewObjectAtCaret();
}

void TUniEditor::HandleRButtonDown(TUiMessage& m) {
  if (ButtonDown) return;
  POINT p = PointOf(m.LParam);
  ClientToScreen(Window, &p);
  PopupEditMenu(Window, p);
}

void TUniEditor::HandleContextMenu(TUiMessage&) {
  if (ButtonDown) return;
  POINT p{0, 0};
  ClientToScreen(Window, &p);
  PopupEditMenu(Window, p);
}

void TUniEditor::HandleSetCursor(TUiMessage& m) {
  if (LOWORD(m.LParam) != HTCLIENT) DefaultProc(m);
  else m.Result = TRUE;
}

void TUniEditor::HandleMouseActivate(TUiMessage& m) {
  if (GetFocus() != Window) SetFocus(Window);
  // MA_ACTIVATE keeps the click, so the same press that activates the window also places the
  // caret.
  m.Result = MA_ACTIVATE;
}

//--- private messages

void TUniEditor::HandleUserMessage(TUiMessage&) {
  if (MenuExt) MenuExt->Reattach();
}

void TUniEditor::AnswerHelpContext(TUiMessage& m) { m.Result = HelpContext; }
void TUniEditor::HandleTrackerCommand(TUiMessage&) {}

void TUniEditor::HandleGotoRequest(TUiMessage& m) {
  if (m.WParam & 1) {
    GotoPos(1, LineCount(), 0, false);
  } else {
    int32_t col = LOWORD(m.LParam), line = HIWORD(m.LParam);
    if (col == 0 && line != 0) col = 1;
    if (col != 0 && line != 0) GotoPos(col, line, 0, false);
  }
  // Posted and not called, so the command runs after this request has been answered and the caret
  // has moved. It comes back through HandleCommand.
  if (m.WParam & 2) PostMessageA(Window, WM_COMMAND, CmdPaste, 0);
  if (m.WParam & 4) PostMessageA(Window, WM_COMMAND, 1040, 0);
}

//--- commands

TCaretText TUniEditor::CaretText() {
  TCaretText at;
  const char* file = GetFileName();
  at.Document = file ? file : "";
  if (TCStrObj* t = Lines ? CaretLineText() : nullptr) at.Line = t->Text;
  // Text columns count from 1, but this one from 0: with the caret in column 5 it is 4.
  at.Column = TextCaretCol - 1;
  return at;
}

bool TUniEditor::IsCommandEnabled(unsigned id) {
  if (IsNameCommand(id)) {
    std::string item;
    bool enabled = NameCommandState(id, CaretText(), item);
    // The query has a side effect: an enabled command also gets its menu text rewritten from the
    // state just computed.
    if (enabled && MenuExt) MenuExt->SetItemText(id, item);
    return enabled;
  }
  if (IsRecentPlaceCommand(id)) return RecentPlaceCommandState(id, CaretPlace(), MenuExt);
  bool object = CurrentObject != nullptr, writable = !ReadOnly;
  switch (id) {
    case CmdEditorObjectOptions: return object && writable;
    case CmdEditorNewObject: return !object && writable;
    case CmdEditorSelectAll:
    case kCmdOpenInExplorer: return true;
    case kCmdFindInFiles: return IsOutputPaneReady();
    case CmdCut: return (object || (Mode == kModeBlock && !Block->Empty())) && writable;
    case CmdCopy: return object || (Mode == kModeBlock && !Block->Empty());
    case CmdPaste:
      // Either the editor's own block format or plain text on the clipboard is enough.
      return (IsClipboardFormatAvailable(Block->Format) || IsClipboardFormatAvailable(CF_TEXT)) && !object &&
             writable;
    case CmdDeleteSelection: return (object || (Mode == kModeBlock && !Block->Empty())) && writable;
    case CmdFind: return !object;
    case CmdReplace: return !object && writable;
    case 24330: return writable;
    case 24333: return Modified && writable;
    case 24334: return writable;
    case CmdEditorPrintDialog:
    case CmdEditorPreview:
    case CmdEditorPrintNow: return true;
  }
  return false;
}

TEditorPlace TUniEditor::CaretPlace() {
  TEditorPlace place;
  if (const char* file = GetFileName()) place.File = file;
  place.Line = TextCaretLine, place.Column = TextCaretCol;
  return place;
}

void TUniEditor::AnswerCommandQuery(TUiMessage& m) { m.Result = IsCommandEnabled(unsigned(m.WParam)) ? 1 : 0; }

// True means the id belongs to the editor, even when nothing was done, for example a cut in a
// read-only text. Keys arrive here without a prior IsCommandEnabled query, so the editing cases
// repeat the checks themselves.
bool TUniEditor::RunCommand(unsigned id) {
  if (IsNameCommand(id)) {
    RunNameCommand(id, CaretText());
    return true;
  }
  if (IsRecentPlaceCommand(id)) {
    RunRecentPlaceCommand(id, CaretPlace());
    return true;
  }
  switch (id) {
    case kCmdFindInFiles: {
      TCaretText at = CaretText();
      FindInFiles(MainWindowHandle(), WordAtPos(at.Line, at.Column));
      return true;
    }
    case kCmdOpenInExplorer:
      if (GetFileName() && EditorServiceHooks().ShowFileInExplorer) EditorServiceHooks().ShowFileInExplorer(GetFileName());
      return true;
    case CmdEditorNewObject:
      if (!ReadOnly && !CurrentObject) {
        SetMode(kModeText);
        NewObjectAtCaret();
      }
      return true;
    case CmdEditorSelectAll: SelectAll(); return true;
    case CmdFind:
      if (!CurrentObject) OpenFindDialog(true);
      return true;
    case CmdReplace:
      if (!CurrentObject && !ReadOnly) OpenFindDialog(false);
      return true;
    case CmdCut:
      if (ReadOnly) return true;
      if (TBlankObject* o = CurrentObject) {
        // The caret moves to the object's origin and the tracker is hidden while the object still
        // exists; DeleteBlock takes it afterwards.
        CaretCol = o->X, CaretLine = o->Y;
        if (Tracker) Tracker->SetState(nullptr, TUiTracker::kHide);
        DeleteBlock(true, o);
      } else {
        DeleteBlock(true, nullptr);
      }
      PumpMessages();
      // Tested after the messages have been pumped, since handling them may already have changed
      // the mode or the selection.
      if (Mode == kModeObject || CurrentObject) LeaveCurrentObject();
      return true;
    case CmdCopy: CopyBlock(CurrentObject); return true;
    case CmdDeleteSelection:
      if (ReadOnly) return true;
      if (CurrentObject) DeleteEditorObject(CurrentObject);
      else if (Mode == kModeBlock) DeleteBlock(false, nullptr);
      return true;
    case CmdPaste:
      if (ReadOnly) return true;
      // Pasting replaces a visible block: it is deleted first, and the new content goes in where
      // the caret then stands.
      if (Mode == kModeBlock && Block->Shown && !Block->Empty()) {
        if (CurrentObject) LeaveCurrentObject();
        DeleteBlock(false, nullptr);
      }
      if (!CurrentObject) PasteBlock();
      return true;
    case CmdEditorDefaultFont:
      if (GetFocus() == Window && !ReadOnly) ApplyFont(false, true);
      return true;
    case CmdEditorRepaint: InvalidateRect(Window, nullptr, TRUE); return true;
    case CmdEditorPrintDialog: Print(true); return true;
    case CmdEditorPreview: PrintPreview(); return true;
    case CmdEditorPrintNow: Print(false); return true;
  }
  return false;
}

void TUniEditor::HandleCommand(TUiMessage& m) {
  // LParam is 0 for menu items and accelerators; a control's notification carries its window
  // handle and goes to the base class even if its id matches a command.
  if (m.LParam == 0 && RunCommand(LOWORD(m.WParam))) return;
  TUiWindow::HandleCommand(m);
}
