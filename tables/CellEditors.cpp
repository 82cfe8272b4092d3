// The in-place cell editors: the cover window that every editor is, the coloured
// and button bases, and the making of an editor by kind. The kinds live in
// TextCellEditors, NumberCellEditors, AccountCellEditor, ChoiceCellEditors and
// DateTimeCellEditors.
//
// An editor closes itself inside its own handlers (StoreValue ends with the
// controller closing it): after StoreValue, Post, Cancel or NextCell nothing of
// the editor is used but what was copied to locals first.
#include "tables/CellEditors.h"

#include <algorithm>
#include <cmath>

#include <commctrl.h>

#include "tables/CellEditorsShared.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableGrid.h"
#include "winframe/FieldServices.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiImageButton.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/UiTimer.h"

namespace {
constexpr WORD kComboArrowBitmap = 32738;  // OBM_COMBO
constexpr COLORREF kFrameColor = RGB(255, 0, 0);

// Registering the same string again gives the same number, so the static just saves repeated
// calls.
UINT CalculatorClosedMessage() {
  static UINT message = RegisterWindowMessageA("TRWM_CALCCLOSED");
  return message;
}
}  // namespace

//--- the cover window

TCellEditorWindow::TCellEditorWindow(TEditController* controller)
    : TUiWindow(controller->Grid(), ""), Controller(controller) {
  Style = WS_CHILD | WS_CLIPCHILDREN;  // shown by the controller once placed
  X = Y = 0;
  W = H = 10;
}

void TCellEditorWindow::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  wc.style |= CS_DBLCLKS;
  // Without a class brush, and with WM_ERASEBKGND answered as done, the background is not wiped
  // before painting, which would flicker.
  wc.hbrBackground = nullptr;
}

// Routed messages are taken first: an editing command the editor knows ends here, the others go to
// the base window. Plain window messages then go to the virtual handlers, so a derived editor
// changes a key or timer by overriding its handler, not by a switch of its own.
bool TCellEditorWindow::Dispatch(TUiMessage& m) {
  if (m.Route) {
    if (m.Route >= kRouteCommand && HandleEditCommand(unsigned(m.Route - kRouteCommand))) {
      m.Result = 0;
      return true;
    }
    return TUiWindow::Dispatch(m);
  }
  switch (m.Msg) {
    case WM_KEYDOWN: HandleKeyDown(m); return true;
    case WM_KILLFOCUS: HandleKillFocus(m); return true;
    case WM_SETFOCUS: HandleSetFocus(m); return true;
    case WM_ERASEBKGND: m.Result = 1; return true;
    case WM_GETDLGCODE: HandleGetDlgCode(m); return true;
    case WM_TIMER: HandleTimer(m); return true;
    case WmUiQueryCommandEnabled: m.Result = IsEditCommandEnabled(unsigned(m.WParam)) ? 1 : 0; return true;
    case WM_COMMAND:
      // A nonzero LParam means that a control sent the command; a menu or accelerator with the
      // same number passes on.
      if (LOWORD(m.WParam) == kButtonCommand && m.LParam) {
        ButtonPressed();
        return true;
      }
      break;
  }
  // The focus returns while Busy is still set, so the focus changes on the way do not store or
  // cancel the editor.
  if (m.Msg == CalculatorClosedMessage()) {
    if (FocusTarget()) SetFocus(FocusTarget());
    Busy = 0;
    return true;
  }
  return TUiWindow::Dispatch(m);
}

void TCellEditorWindow::AfterCreate() {
  TUiWindow::AfterCreate();
  // The first placing happens at once; later the 300 ms timer repeats it, and so the editor
  // follows a cell that scrolls or changes width.
  Reposition();
  IdleTimerRunning = UiSetTimer(Window, kIdleTimer, kIdleDelay);
  UiSetTimer(Window, kRepositionTimer, kRepositionDelay);
}

void TCellEditorWindow::Destruct() {
  if (Window) {
    UiKillTimer(Window, kIdleTimer);
    UiKillTimer(Window, kRepositionTimer);
    UiKillTimer(Window, kAutoOpenTimer);
  }
  // The controller may already hold another editor, whose pointer must stay.
  if (Controller && Controller->Editor == this) Controller->Editor = nullptr;
  TUiWindow::Destruct();
}

void TCellEditorWindow::Paint(HDC dc, PAINTSTRUCT&) {
  RECT r;
  GetClientRect(Window, &r);
  HBRUSH red = CreateSolidBrush(kFrameColor);
  FrameRect(dc, &r, red);
  DeleteObject(red);
}

// A negative width from the controller means that the cell is not visible. A cell at 100,40 of 80
// by 18 with a border of 1 gives the rectangle 99,39 to 181,59.
bool TCellEditorWindow::CellRect(RECT& rect) {
  POINT p;
  SIZE s;
  Controller->EditorRect(p, s);
  if (s.cx < 0) return false;
  rect = RECT{p.x - BorderWidth, p.y - BorderWidth, p.x + s.cx + BorderWidth, p.y + s.cy + BorderWidth};
  return true;
}

int TCellEditorWindow::GridRoom() {
  HWND grid = Controller->Grid()->Window;
  RECT r{};
  if (grid) GetClientRect(grid, &r);  // the client area leaves the scroll bar out already
  return r.right;
}

// At 120 dots per inch the width is 20 * 120 / 96 = 25; at 96 or fewer it stays 20.
int TCellEditorWindow::ScaledButtonWidth() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi <= 96 ? 20 : MulDiv(20, dpi, 96);
}

void TCellEditorWindow::PlaceButton(int x, int y, int width, int height) {
  if (!Button || !Button->Window) return;
  // The reposition timer leads here again and again, so an unmoved button is left alone and does
  // not flicker.
  if (Button->X == x && Button->Y == y && Button->W == width && Button->H == height) return;
  Button->X = x;
  Button->Y = y;
  Button->W = width;
  Button->H = height;
  Button->Reposition();
  InvalidateRect(Button->Window, nullptr, FALSE);
}

void TCellEditorWindow::MakeArrowButton() {
  if (!Button) Button = new TUiImageButton(this, LoadBitmapA(nullptr, MAKEINTRESOURCEA(kComboArrowBitmap)), kButtonCommand);
}

void TCellEditorWindow::Reposition() {
  RECT r;
  Unplaced = !CellRect(r);
  if (Unplaced || !Window) return;
  RECT now;
  GetWindowRect(Window, &now);
  // GetWindowRect answers in screen coordinates, while CellRect and MoveWindow use the parent's;
  // the two corners are mapped before they are compared.
  MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&now), 2);
  if (!EqualRect(&now, &r)) MoveWindow(Window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void TCellEditorWindow::StoreValue() { AfterStore(); }

// The order matters: IsModified needs the living editor, so the row is marked before CloseEditor.
// Afterwards the controller is reached through the local c alone, because the member Controller
// may have gone with the editor.
void TCellEditorWindow::AfterStore() {
  TEditController* c = Controller.Get();
  if (!c->IsRowChanged() && IsModified()) c->SetRowChanged(true);
  c->CloseEditor();
  if (c->RecordEditor) c->RecordEditor->RefreshControls();
}

void TCellEditorWindow::Close() { Controller->CloseEditor(); }

void TCellEditorWindow::FocusParts() {
  if (HWND target = FocusTarget()) SetFocus(target);
}

// Focus going to the grid keeps the data: the cell is stored, or with kAutoPost the whole row is
// posted when the grid has already moved to another row. Focus going elsewhere posts the row or
// drops it. In both cases Busy holds this back while a picker runs.
void TCellEditorWindow::FocusLeaving(HWND to) {
  TEditController* c = Controller.Get();
  TTableGrid* grid = c->Grid();
  if (to && to == grid->Window) {
    if (Busy) return;
    if ((c->Options & TEditController::kAutoPost) && grid->CurrentRow != c->Row()) {
      c->Post(false, true);
      return;
    }
    StoreValue();
    return;
  }
  if (grid->Window) {
    // The editor held the focus in the grid's place, so the grid is told of the loss by hand, even
    // while Busy.
    SendMessageA(grid->Window, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    UpdateWindow(grid->Window);
  }
  if (Busy) return;
  // A grid hidden on its way out (its window closed without the close query)
  // cannot store a row: its checks and messages would run while the windows go.
  // The row is dropped, as the close query drops it.
  if ((c->Options & TEditController::kAutoPost) && grid->Window && IsWindowVisible(grid->Window))
    c->Post(false, false);
  else
    c->Cancel();
}

bool TCellEditorWindow::RunPicker(bool& linesChanged) {
  linesChanged = false;
  return false;
}

void TCellEditorWindow::HandleKillFocus(TUiMessage& m) {
  DefaultProc(m);
  HWND to = reinterpret_cast<HWND>(m.WParam);
  // Focus passing to the editor's own child is not leaving. A null window, as when another program
  // takes the focus, is.
  if (!to || (to != Window && !IsChild(Window, to))) FocusLeaving(to);
}

void TCellEditorWindow::HandleSetFocus(TUiMessage& m) {
  DefaultProc(m);
  FocusParts();
}

void TCellEditorWindow::HandleKeyDown(TUiMessage& m) {
  TEditController* c = Controller.Get();
  // The modifier keys are read before StoreValue, which can run messages and end the editor.
  const bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL);
  m.Result = 0;
  switch (m.WParam) {
    case VK_TAB:
      if (shift)
        c->PrevCell();
      else
        c->NextCell(true, false, false);
      return;
    case VK_RETURN:
      // StoreValue closes the editor, so the rest of this case uses locals only. Plain Enter goes
      // to the next cell, Ctrl+Enter posts the row, and Shift with it turns the first argument of
      // Post to false.
      StoreValue();
      if (control)
        c->Post(!shift, true);
      else
        c->NextCell(false, true, true);
      return;
    case VK_ESCAPE: c->Cancel(); return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: {
      const uint32_t options = c->Options;
      // When the row is refused the key is dropped and the grid does not move.
      if ((options & TEditController::kPostOnPaging) && !c->Post(false, true)) return;
      // The grid's key handling may destroy it, so it is held and tested before BeginEdit. The
      // options were copied earlier because Post may close this editor.
      TUiHold grid(c->Grid());
      if (c->Grid()->Window) SendMessageA(c->Grid()->Window, WM_KEYDOWN, m.WParam, m.LParam);
      if (grid.Alive() && (options & TEditController::kPostOnPaging) && (options & TEditController::kReopenOnArrows) &&
          (m.WParam == VK_UP || m.WParam == VK_DOWN))
        c->BeginEdit(-1, -1, false, false);
      return;
    }
  }
  DefaultProc(m);
}

void TCellEditorWindow::HandleGetDlgCode(TUiMessage& m) {
  DefaultProc(m);
  // Inside a dialog these flags bring Tab, Enter, Escape and the arrows here as key-downs instead
  // of moving between the dialog's controls.
  m.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

void TCellEditorWindow::HandleTimer(TUiMessage& m) {
  switch (m.WParam) {
    case kIdleTimer:
      // The timer is stopped at its first tick, so an editor that was touched by then is not
      // closed for idleness later.
      StopIdleTimer();
      // An untouched editor on an unchanged row goes away by itself.
      if (!Controller->IsRowChanged() && !IsModified()) Controller->Cancel();
      return;
    case kRepositionTimer: Reposition(); return;
  }
  DefaultProc(m);
}

void TCellEditorWindow::StopIdleTimer() {
  if (Window) UiKillTimer(Window, kIdleTimer);
  IdleTimerRunning = 0;
}

bool TCellEditorWindow::HandleEditCommand(unsigned command) {
  if (!IsEditorGridCommand(command)) return false;
  uint16_t c = uint16_t(command);
  Controller->Grid()->DoCommand(c);
  return true;
}

bool TCellEditorWindow::IsEditCommandEnabled(unsigned command) {
  return IsEditorGridCommand(command) && Controller->Grid()->IsCommandEnabled(command);
}

void TCellEditorWindow::EnableParts() {
  if (HWND target = FocusTarget()) EnableWindow(target, TRUE);
}

void TCellEditorWindow::DisableParts() {
  if (HWND target = FocusTarget()) EnableWindow(target, FALSE);
}

// The sequence is: guard, disable, run the picker, enable, then advance if asked. RunPicker is
// virtual, so the kind of editor decides what is shown. The answer tells whether a choice was
// accepted, even when the editor did not survive it.
bool TCellEditorWindow::RunHookedPicker() {
  TEditController* c = Controller.Get();
  TTableGrid* grid = c->Grid();
  TUiHold self(this);
  TPickRun pick(Controller);
  StopIdleTimer();
  // Busy is set before the windows are disabled, since losing the focus would otherwise store or
  // cancel the cell.
  Busy = 1;
  if (grid->Window) EnableWindow(grid->Window, FALSE);
  EnableWindow(Window, FALSE);
  if (grid->Window) RedrawWindow(grid->Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  if (Button && Button->Window) RedrawWindow(Button->Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

  bool linesChanged = false;
  bool accepted = RunPicker(linesChanged);

  // Whatever survived is enabled before the early return below; otherwise the grid would stay dead
  // when just the editor has gone.
  if (self.Alive() && Window) EnableWindow(Window, TRUE);
  if (pick.GridAlive() && grid->Window) {
    EnableWindow(grid->Window, TRUE);
    InvalidateRect(grid->Window, nullptr, TRUE);
    UpdateWindow(grid->Window);
  }
  pick.End();
  if (!self.Alive() || !pick.ControllerAlive()) return accepted;
  Busy = 0;
  // AfterCreate disabled the parts of an editor that opens its picker on entry; this gives them
  // back.
  if (Value && Value->ActionOnEntry) EnableParts();
  // Disabling the editor took the focus away from it.
  if (!c->EditorHasFocus()) FocusParts();
  if (accepted && (c->Options & TEditController::kAdvanceAfterPick)) {
    // The row is read before the store, and the step and the bounds test below both start from it.
    const int32_t row = c->Row();
    c->StoreRowNow();
    if (!pick.ControllerAlive()) return accepted;  // the store's messages may close the window
    int32_t step = (c->Options & TEditController::kRowStepAfterPick) ? c->RowStep(row) : 1;
    if (linesChanged && (c->Options & TEditController::kNoSubLines)) c->RefreshRowTexts();
    if (step != 0 && grid->Window) {
      // With 5 rows, row 4 and step 1 give 5, which is past the end: Tab is posted and the editor
      // closes. A step of 2 from row 1 posts Down twice and then Enter to open the cell there. The
      // keys are posted, not sent, so the grid takes them after this handler has returned.
      if (row + step < 0 || row + step >= grid->Rows) {
        PostMessageA(grid->Window, WM_KEYDOWN, VK_TAB, 0);
        c->CloseEditor();
      } else {
        for (int32_t i = 0; i < std::abs(step); ++i)
          PostMessageA(grid->Window, WM_KEYDOWN, step > 0 ? VK_DOWN : VK_UP, 0);
        PostMessageA(grid->Window, WM_KEYDOWN, VK_RETURN, 0);
      }
    }
  }
  return accepted;
}

//--- colours

TColoredCellEditor::TColoredCellEditor(TEditController* controller)
    : TCellEditorWindow(controller),
      Font(controller->Grid()->GetGridFont(false)),
      TextColor(GetSysColor(COLOR_WINDOWTEXT)),
      BackColor(GetSysColor(COLOR_WINDOW)),
      ReadOnlyColor(GetSysColor(COLOR_BTNFACE)) {}

void TColoredCellEditor::Destruct() {
  TCellEditorWindow::Destruct();
  // The brushes go after the base part is torn down, as a child may still ask for its colours
  // until then. Clearing the handles keeps a second call from deleting them twice.
  if (BackBrush) DeleteObject(BackBrush);
  if (ReadOnlyBrush) DeleteObject(ReadOnlyBrush);
  BackBrush = ReadOnlyBrush = nullptr;
}

bool TColoredCellEditor::Dispatch(TUiMessage& m) {
  // An edit asks its parent for colours with the first message, or with the second when it is
  // read-only or disabled.
  if (!m.Route && (m.Msg == WM_CTLCOLOREDIT || m.Msg == WM_CTLCOLORSTATIC)) {
    m.Result = HandleCtlColor(reinterpret_cast<HDC>(m.WParam));
    return true;
  }
  return TCellEditorWindow::Dispatch(m);
}

bool TColoredCellEditor::IsReadOnly() const { return Value && Value->ReadOnly; }

HBRUSH TColoredCellEditor::BackgroundBrush() {
  if (IsReadOnly()) {
    if (!ReadOnlyBrush) ReadOnlyBrush = CreateSolidBrush(ReadOnlyColor);
    return ReadOnlyBrush;
  }
  if (!BackBrush) BackBrush = CreateSolidBrush(BackColor);
  return BackBrush;
}

LRESULT TColoredCellEditor::HandleCtlColor(HDC dc) {
  SetTextColor(dc, TextColor);
  // This colour lies behind the letters and the brush fills the rest, so both must follow the same
  // read-only test or the text would stand on a strip of another colour.
  SetBkColor(dc, IsReadOnly() ? ReadOnlyColor : BackColor);
  return reinterpret_cast<LRESULT>(BackgroundBrush());
}

void TColoredCellEditor::SetBackColor(COLORREF color) {
  if (color == BackColor) return;
  // The old brush is dropped and BackgroundBrush makes the new one when next asked. Nothing is
  // repainted here.
  if (BackBrush) DeleteObject(BackBrush);
  BackBrush = nullptr;
  BackColor = color;
}

bool TColoredCellEditor::CanPaste() { return IsClipboardFormatAvailable(CF_TEXT); }

bool TColoredCellEditor::HandleEditCommand(unsigned command) {
  switch (command) {
    case CmdCut: Cut(); return true;
    case CmdCopy: Copy(); return true;
    case CmdPaste: Paste(); return true;
  }
  return TCellEditorWindow::HandleEditCommand(command);
}

bool TColoredCellEditor::IsEditCommandEnabled(unsigned command) {
  switch (command) {
    case CmdCut:
    case CmdCopy: return HasSelection();
    case CmdPaste: return CanPaste();
  }
  return TCellEditorWindow::IsEditCommandEnabled(command);
}

//--- button editors

TButtonCellEditor::TButtonCellEditor(TEditController* controller)
    : TTextCellEditor(controller), ButtonWidth(ScaledButtonWidth()) {
  ButtonSpace = ButtonWidth;
}

void TButtonCellEditor::AfterCreate() {
  MakeArrowButton();
  TTextCellEditor::AfterCreate();
  if (!Value) return;
  // An editor that refuses to open by itself, such as an account cell with text, loses the flag
  // and then behaves like one entered normally.
  if (!AllowsAutoOpen()) Value->ActionOnEntry = 0;
  if (Value->ActionOnEntry) {
    // The picker waits 100 ms so that it does not run inside the window's creation; the disabled
    // parts take no typing meanwhile.
    UiSetTimer(Window, kAutoOpenTimer, kAutoOpenDelay);
    DisableParts();
  }
}

void TButtonCellEditor::HandleTimer(TUiMessage& m) {
  if (m.WParam == kAutoOpenTimer) {
    // Timers repeat, and the picker runs messages of its own, so this one is killed before
    // OpenPicker or it would open a second picker.
    UiKillTimer(Window, kAutoOpenTimer);
    if (Value && Value->ActionOnEntry) OpenPicker();
    return;
  }
  TTextCellEditor::HandleTimer(m);
}

void TButtonCellEditor::Reposition() {
  RECT r;
  Unplaced = !CellRect(r);
  if (Unplaced || !Window) return;
  // Wider than the cell by the button, unless that passes the grid's edge.
  if (r.right + ButtonWidth <= GridRoom()) r.right += ButtonWidth;
  RECT now;
  GetWindowRect(Window, &now);
  MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&now), 2);
  if (!EqualRect(&now, &r)) MoveWindow(Window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  PlaceEdit();
  const int width = r.right - r.left, height = r.bottom - r.top;
  // The button's place is relative to the editor: at 100 by 20 with a border of 1 and a 20 pixel
  // button, it stands at 79,1 and is 18 high.
  PlaceButton(width - ButtonWidth - BorderWidth, BorderWidth, ButtonWidth, std::max(0, height - 2 * BorderWidth));
}

void TButtonCellEditor::HandleKeyDown(TUiMessage& m) {
  // Ctrl+Enter is left to the base, which posts the row. WantsPickerOnEnter is asked last because
  // it may change the text, as the account editor does when it adds a slash.
  if (m.WParam == VK_F2 || (m.WParam == VK_RETURN && !KeyDown(VK_CONTROL) && WantsPickerOnEnter())) {
    m.Result = 0;
    OpenPicker();
    return;
  }
  TTextCellEditor::HandleKeyDown(m);
}

bool TButtonCellEditor::IsModified() {
  // The edit's own flag reports typing, while Modified covers text that a picker put in.
  return Modified || (Edit && Edit->Window && SendMessageA(Edit->Window, EM_GETMODIFY, 0, 0));
}

//--- by kind

TUiWindow* NewCellEditor(TEditController* controller, int kind) {
  // The object is made without its window, and an unknown kind gives nullptr, so the caller has to
  // test the answer.
  switch (kind) {
    case kEditText: return new TTextCellEditor(controller);
    case kEditNumber: return new TNumberCellEditor(controller);
    case kEditMoney: return new TMoneyCellEditor(controller);
    case kEditAccount: return new TAccountCellEditor(controller);
    case kEditDate: return new TDateCellEditor(controller);
    case kEditTime: return new TTimeCellEditor(controller);
    case kEditChoice: return new TChoiceCellEditor(controller);
    case kEditArrowChoice: return new TArrowChoiceCellEditor(controller);
    case kEditTextChoice: return new TTextChoiceCellEditor(controller);
  }
  return nullptr;
}
