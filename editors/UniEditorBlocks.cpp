// The universal editor's block operations: keys and the mouse in block mode,
// select all, and copy, cut, delete and paste of the block.
#include <algorithm>

#include "editors/TEditorBlock.h"
#include "editors/TUniEditor.h"

namespace {
// Handles the editor's block mode: selecting by keys or mouse, select all, and copying, deleting
// and pasting the block. A shifted navigation key anchors a block at the caret and goes on to
// BlockKeyDown; keys that end the selection pass through LeaveBlock, which drops the block and
// hands the same message to the text handler. The mode and the block's state have to change
// together, so deleting and pasting both finish in text mode with the block restarted at the new
// caret.
bool Held(int key) { return GetKeyState(key) < 0; }

bool IsNavigationKey(WPARAM key) {
  return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_UP ||
         key == VK_RIGHT || key == VK_DOWN;
}
}  // namespace

// Works on virtual key codes, so it holds before any character is known. VK_SEPARATOR lies inside
// the keypad range and is taken out; VK_PACKET stands for characters injected as Unicode.
bool IsCharacterKey(WPARAM key) {
  return key == VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
         (key >= VK_NUMPAD0 && key <= VK_DIVIDE && key != VK_SEPARATOR) || (key >= VK_OEM_1 && key <= VK_OEM_3) ||
         (key >= VK_OEM_4 && key <= VK_OEM_8) || key == VK_OEM_102 || key == VK_PACKET;
}

bool TUniEditor::HandleShiftSelect(WPARAM key) {
  if (!Held(VK_SHIFT) || !IsNavigationKey(key) || Mode != kModeText || !BlocksEnabled) return false;
  SetMode(kModeBlock);
  Block->Shown = 1;
  // Anchored before BlockKeyDown moves the caret, so the selection starts at the cell the caret is
  // leaving.
  Block->StartAt(CaretCol, CaretLine, true);
  TUiMessage m{Window, WM_KEYDOWN, key, 0};
  BlockKeyDown(m);
  return true;
}

void TUniEditor::LeaveBlock(TUiMessage& m) {
  SwapMode();
  // If the swap still leaves block mode, text mode is forced, because the key is about to be
  // handled as text.
  if (Mode == kModeBlock) Mode = kModeText;
  SetCursor(LoadCursor(nullptr, IDC_IBEAM));
  Block->Drop();
  // Undoes the 1 set by BlockKeyDown before the text handler takes the key.
  SkipChar = 0;
  TextKeyDown(m);
}

void TUniEditor::BlockKeyDown(TUiMessage& m) {
  WPARAM key = m.WParam;
  bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
  SkipChar = 1;
  // Keys are ignored while the mouse is selecting. Shift alone must not end the block, since it is
  // pressed in order to extend it.
  if (Block->MouseSelecting || key == VK_SHIFT) return;
  if (shift) {
    switch (key) {
      case VK_RETURN:
      case VK_INSERT:
      case VK_DELETE: LeaveBlock(m); return;
      case VK_END:
      case VK_HOME:
        if (!HandleEditKeys(key)) key == VK_END ? KeyEnd() : GotoPos(1, CaretLine, 0, false);
        return;
      case VK_LEFT:
      case VK_RIGHT:
        if (!HandleEditKeys(key)) {
          if (ctrl) WordMove(key == VK_RIGHT);
          else GotoPos(CaretCol + (key == VK_RIGHT ? 1 : -1), CaretLine, 0, false);
        }
        return;
      case VK_UP:
      case VK_DOWN: GotoPos(CaretCol, CaretLine + (key == VK_DOWN ? 1 : -1), 0, false); return;
      case VK_PRIOR:
      case VK_NEXT: HandlePageKeys(key); return;
    }
    if (IsCharacterKey(key)) {
      // Typing replaces the block. It has to be deleted before LeaveBlock drops it; with Ctrl or
      // in a read-only text it is left without deleting.
      if (!ctrl && !ReadOnly) DeleteBlock(false, nullptr);
      LeaveBlock(m);
    }
    return;
  }
  switch (key) {
    case VK_BACK:
    case VK_DELETE:
      if (!ctrl && !ReadOnly) {
        // The flag records that this key has already removed the block, because LeaveBlock passes
        // the same key on to TextKeyDown.
        if (DeleteBlock(false, nullptr)) Block->DeletionConsumed = 1;
      } else if (!Block->Empty()) {
        return;
      }
      LeaveBlock(m);
      return;
    // The block isn't dropped first, so the text handler still finds it.
    case VK_INSERT: TextKeyDown(m); return;
  }
  // The range covers the space bar and the page, End, Home and arrow keys. It is tested before
  // IsCharacterKey, so these leave the block without deleting it.
  if (key == VK_TAB || key == VK_RETURN || (key >= VK_SPACE && key <= VK_DOWN)) {
    LeaveBlock(m);
    return;
  }
  if (IsCharacterKey(key)) {
    if (!ctrl && !ReadOnly) DeleteBlock(false, nullptr);
    LeaveBlock(m);
  }
}

void TUniEditor::BlockMouseMove(TUiMessage& m) {
  if (!Block->MouseSelecting) {
    TextMouseMove(m);
    return;
  }
  // The casts keep the sign: a mouse dragged 5 pixels left of the window gives -5, which LOWORD
  // alone would make 65531.
  int32_t col = short(LOWORD(m.LParam)), line = short(HIWORD(m.LParam));
  ClientToText(col, line);
  // The block may end one column past the last one, as its right edge is exclusive; the caret is
  // held to the last column below.
  col = std::clamp(col, 1, kEditorMaxColumn + 1);
  line = std::clamp(line, 1, LineCount());
  Block->ExtendTo(col, line);
  if (!ObjectAtCell(col, line)) {
    uint8_t beeps = BeepOnRefusal;
    BeepOnRefusal = 0;
    MoveCaret(std::min(col, kEditorMaxColumn), line, 0, false, true);
    BeepOnRefusal = beeps;
  }
}

void TUniEditor::BlockMouseButton(TUiMessage& m) {
  if (m.Msg == WM_LBUTTONUP) {
    Block->MouseSelecting = 0;
    if (GetCapture() == Window) ReleaseCapture();
    // Mode and PreviousMode are both reset, so a later swap can't bring block mode back.
    if (Block->Empty()) {  // a click selected nothing: the keys go on as text
      Block->Shown = 0;
      Mode = PreviousMode = kModeText;
    }
    return;
  }
  Block->Drop();
  SwapMode();
  if (Mode == kModeBlock) Mode = kModeText;
  TextMouseButton(m);
}

void TUniEditor::BlockDblClick(TUiMessage& m) {
  Block->Drop();
  SwapMode();
  if (Mode == kModeBlock) Mode = kModeText;
  TextDblClick(m);
}

void TUniEditor::SelectAll() {
  uint8_t beeps = BeepOnRefusal;
  // Silenced for both caret moves and restored at the end; a return added in between would have to
  // restore it too.
  BeepOnRefusal = 0;
  if (Mode == kModeBlock) {
    Block->Drop();
    SwapMode();
  }
  if (CurrentObject) LeaveCurrentObject();
  Block->Shown = 0;
  int32_t longest = 1;
  for (int32_t i = 1; i <= LineCount(); ++i) longest = std::max(longest, LineDisplayLength(i, nullptr));
  int32_t last = LineCount();
  MoveCaret(std::min(longest, kEditorMaxColumn), last, 0, false, false);
  Mode = kModeText;
  SetMode(kModeBlock);
  // The anchor is the end of the text and the caret then goes to its start, so everything lies
  // between them and the view stays at the top.
  Block->StartAt(longest, last, true);
  Block->Shown = 1;
  MoveCaret(1, 1, 0, false, false);
  if (Scroller) Scroller->ScrollTo(0, 0);
  BeepOnRefusal = beeps;
}

void TUniEditor::CopyBlock(TBlankObject* object) {
  if (!BlocksEnabled) return;
  if (!Block->CopyToData(nullptr, nullptr, object)) Block->CopyToClipboard(nullptr);
}

bool TUniEditor::DeleteBlock(bool copyFirst, TBlankObject* object) {
  if (!BlocksEnabled) return false;
  if (copyFirst) CopyBlock(object);
  // Copied before the deletion, because the repaint and the caret still need the old area
  // afterwards.
  RECT area = Block->Rect;
  bool wasColumn = Block->IsColumn();
  if (Block->Shown && !Block->Empty()) Block->Invert(nullptr, nullptr);
  Block->Data.Clear();
  // True means refusal here, as with the other block calls in this file, where a nonzero answer
  // stops the operation.
  if (Block->DeleteArea(&Block->Data, object ? nullptr : &area, false, object, false)) return false;
  int32_t col = object ? object->X : area.left, line = object ? object->Y : area.top;
  if (object && object == CurrentObject) CurrentObject = nullptr;
  if (Window) {
    int32_t last = wasColumn ? area.bottom + 2 : 0;
    RepaintLine(std::min(line, LineCount()), last ? std::min(last, LineCount()) : 0, -1);
    InvalidateRect(Window, nullptr, TRUE);
  }
  SetModified(true, false);
  Block->Shown = 0;
  Mode = PreviousMode = kModeText;
  UpdateScroller();
  // The line count is read after the deletion, so a block cut from the end of the text puts the
  // caret on the last remaining line.
  MoveCaret(std::max(1, col), std::clamp(line, 1, LineCount()), 0, false, true);
  Block->StartAt(CaretCol, CaretLine, true);
  return true;
}

void TUniEditor::PasteBlock() {
  if (!BlocksEnabled) return;
  if (Block->PasteFromClipboard(nullptr)) return;
  RECT out{};
  Block->PasteAt(nullptr, CaretCol, CaretLine, &out);
  Block->Shown = 0;
  Mode = PreviousMode = kModeText;
  ExtendLinesToObjects(nullptr);
  RecountMaxLineLen();
  if (Window) {
    InvalidateRect(Window, nullptr, TRUE);
  }
  UpdateScroller();
  int32_t line = std::clamp<int32_t>(out.bottom, 1, LineCount());
  if (Block->Data.Column || Block->Data.Lines.Count <= 1) {
    MoveCaret(std::min<int32_t>(int32_t(out.right), kEditorMaxColumn), line, 0, false, true);
  } else {
    TCStrObj* lastPiece = Block->Data.Lines.Line(std::min<int32_t>(Block->Data.Lines.Count, line - int32_t(out.top) + 1));
    GotoTextPos((lastPiece ? lastPiece->Length : 0) + 1, line, 0, false);
  }
  Block->StartAt(CaretCol, CaretLine, true);
}
