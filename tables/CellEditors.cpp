// The in-place cell editors: the cover window, texts, numbers, accounts, choices, dates and times.
//
// An editor closes itself inside its own handlers (StoreValue ends with the
// controller closing it): after StoreValue, Post, Cancel or NextCell nothing of
// the editor is used but what was copied to locals first.
#include "tables/CellEditors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <commctrl.h>

#include "core/ModalSeam.h"
#include "core/SmallHelpers.h"
#include "core/Text1251.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableGrid.h"
#include "winframe/FieldServices.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiCalendar.h"
#include "winframe/TUiImageButton.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/UiTimer.h"
#include "winframe/VisualStyles.h"


namespace {
constexpr WORD kComboArrowBitmap = 32738;  // OBM_COMBO
constexpr COLORREF kFrameColor = RGB(255, 0, 0);

UINT CalculatorClosedMessage() {
  static UINT message = RegisterWindowMessageA("TRWM_CALCCLOSED");
  return message;
}

bool KeyDown(int key) { return GetKeyState(key) < 0; }

std::string WindowText(HWND window) {
  if (!window) return {};
  int n = GetWindowTextLengthA(window);
  std::string text(size_t(std::max(0, n)) + 1, '\0');
  GetWindowTextA(window, text.data(), n + 1);
  text.resize(strlen(text.c_str()));
  return text;
}

std::string Trimmed(const PStr& text) {
  std::string s(text.View());
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// A typed number text as a number: separators dropped, "," taken as the point.
bool ParseNumberText(std::string text, long double& x) {
  const char sep = GetThousandsSep();
  std::string s;
  for (char c : text) {
    if (c == sep || c == ' ' || c == char(0xA0)) continue;
    s += c == ',' ? '.' : c;
  }
  x = 0;
  if (s.empty()) return false;
  return PStrToFloat(PStr(s), x);
}

// Runs of line breaks keep their first character, and a 10 right after a kept 13.
std::string RegularLineBreaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      ++i;
      continue;
    }
    out += c;
    size_t j = i + 1;
    if (c == '\r' && j < text.size() && text[j] == '\n') out += text[j++];
    while (j < text.size() && (text[j] == '\r' || text[j] == '\n')) ++j;
    i = j;
  }
  return out;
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
  wc.hbrBackground = nullptr;
}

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
      if (LOWORD(m.WParam) == kButtonCommand && m.LParam) {
        ButtonPressed();
        return true;
      }
      break;
  }
  if (m.Msg == CalculatorClosedMessage()) {
    if (FocusTarget()) SetFocus(FocusTarget());
    Busy = 0;
    return true;
  }
  return TUiWindow::Dispatch(m);
}

void TCellEditorWindow::AfterCreate() {
  TUiWindow::AfterCreate();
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

int TCellEditorWindow::ScaledButtonWidth() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi <= 96 ? 20 : MulDiv(20, dpi, 96);
}

void TCellEditorWindow::PlaceButton(int x, int y, int width, int height) {
  if (!Button || !Button->Window) return;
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
  MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&now), 2);
  if (!EqualRect(&now, &r)) MoveWindow(Window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void TCellEditorWindow::StoreValue() { AfterStore(); }

void TCellEditorWindow::AfterStore() {
  TEditController* c = Controller;
  if (!c->IsRowChanged() && IsModified()) c->SetRowChanged(true);
  c->CloseEditor();
  if (c->RecordEditor) c->RecordEditor->RefreshControls();
}

void TCellEditorWindow::Close() { Controller->CloseEditor(); }

void TCellEditorWindow::FocusParts() {
  if (HWND target = FocusTarget()) SetFocus(target);
}

void TCellEditorWindow::FocusLeaving(HWND to) {
  TEditController* c = Controller;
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
  if (!to || (to != Window && !IsChild(Window, to))) FocusLeaving(to);
}

void TCellEditorWindow::HandleSetFocus(TUiMessage& m) {
  DefaultProc(m);
  FocusParts();
}

void TCellEditorWindow::HandleKeyDown(TUiMessage& m) {
  TEditController* c = Controller;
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
      if ((options & TEditController::kPostOnPaging) && !c->Post(false, true)) return;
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
  m.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

void TCellEditorWindow::HandleTimer(TUiMessage& m) {
  switch (m.WParam) {
    case kIdleTimer:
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

namespace {

// A picker's modal run from a cell editor: the pick is counted on the
// controller and the grid is held. A grid that goes meanwhile frees its
// controller (and the editor with it): the controller is touched afterwards
// only while its grid still holds it.
class TPickRun {
 public:
  explicit TPickRun(TEditController* c) : c_(c), grid_(c->Grid()), gridHold_(grid_) { c_->BeginPick(); }
  ~TPickRun() { End(); }
  TPickRun(const TPickRun&) = delete;
  TPickRun& operator=(const TPickRun&) = delete;
  bool GridAlive() const { return gridHold_.Alive(); }
  bool ControllerAlive() const { return GridAlive() && grid_->Controller == c_; }
  void End() {
    if (ended_) return;
    ended_ = true;
    if (ControllerAlive()) c_->EndPick();
  }

 private:
  TEditController* c_;
  TTableGrid* grid_;
  TUiHold gridHold_;
  bool ended_ = false;
};

}  // namespace

bool TCellEditorWindow::RunHookedPicker() {
  TEditController* c = Controller;
  TTableGrid* grid = c->Grid();
  TUiHold self(this);
  TPickRun pick(c);
  StopIdleTimer();
  Busy = 1;
  if (grid->Window) EnableWindow(grid->Window, FALSE);
  EnableWindow(Window, FALSE);
  if (grid->Window) RedrawWindow(grid->Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  if (Button && Button->Window) RedrawWindow(Button->Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

  bool linesChanged = false;
  bool accepted = RunPicker(linesChanged);

  if (self.Alive() && Window) EnableWindow(Window, TRUE);
  if (pick.GridAlive() && grid->Window) {
    EnableWindow(grid->Window, TRUE);
    InvalidateRect(grid->Window, nullptr, TRUE);
    UpdateWindow(grid->Window);
  }
  pick.End();
  if (!self.Alive() || !pick.ControllerAlive()) return accepted;
  Busy = 0;
  if (Value && Value->ActionOnEntry) EnableParts();
  // Disabling the editor took the focus away from it.
  if (!c->EditorHasFocus()) FocusParts();
  if (accepted && (c->Options & TEditController::kAdvanceAfterPick)) {
    const int32_t row = c->Row();
    c->StoreRowNow();
    if (!pick.ControllerAlive()) return accepted;  // the store's messages may close the window
    int32_t step = (c->Options & TEditController::kRowStepAfterPick) ? c->RowStep(row) : 1;
    if (linesChanged && (c->Options & TEditController::kNoSubLines)) c->RefreshRowTexts();
    if (step != 0 && grid->Window) {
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
  if (BackBrush) DeleteObject(BackBrush);
  if (ReadOnlyBrush) DeleteObject(ReadOnlyBrush);
  BackBrush = ReadOnlyBrush = nullptr;
}

bool TColoredCellEditor::Dispatch(TUiMessage& m) {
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
  SetBkColor(dc, IsReadOnly() ? ReadOnlyColor : BackColor);
  return reinterpret_cast<LRESULT>(BackgroundBrush());
}

void TColoredCellEditor::SetBackColor(COLORREF color) {
  if (color == BackColor) return;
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

//--- text

TTextCellEditor::TTextCellEditor(TEditController* controller) : TColoredCellEditor(controller) { ButtonSpace = 0; }

void TTextCellEditor::CreateParts() { Edit = new TCellEdit(this); }

HWND TTextCellEditor::FocusTarget() { return Edit ? Edit->Window : nullptr; }

bool TTextCellEditor::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_COMMAND && LOWORD(m.WParam) == TCellEdit::kId && HIWORD(m.WParam) == EN_UPDATE) {
    EditUpdated();
    return true;
  }
  return TColoredCellEditor::Dispatch(m);
}

void TTextCellEditor::AfterCreate() {
  if (!Edit) CreateParts();
  if (Value && Value->ReadOnly) Edit->Style |= ES_READONLY;
  if (Value && Value->Lines > 1) {
    Edit->Style |= ES_AUTOVSCROLL | ES_WANTRETURN;
    Edit->AllowChars(MakeCharSet("\r\n"), true);
    Edit->LineCount = int32_t(Value->Lines);
  }
  TColoredCellEditor::AfterCreate();
  LoadText();
  SetModified(false);
}

void TTextCellEditor::LoadText() {
  if (!Edit || !Edit->Window) return;
  std::string text = GetInitialText();
  PrefixLength = Value ? int32_t(Value->CheckPosition) : 0;
  PrefixLength = std::clamp<int32_t>(PrefixLength, 1, int32_t(text.size()) + 1);
  Prefix.clear();
  PrefixWidth = 0;
  std::string rest = text;
  if (PrefixLength > 1) {
    Prefix = text.substr(0, size_t(PrefixLength - 1));
    rest = text.substr(size_t(PrefixLength - 1));
    HDC dc = GetDC(Window);
    HGDIOBJ old = SelectObject(dc, Font);
    SIZE s{};
    GetTextExtentPoint32A(dc, Prefix.c_str(), int(Prefix.size()), &s);
    SelectObject(dc, old);
    ReleaseDC(Window, dc);
    PrefixWidth = s.cx;
    Reposition();
  }
  SendMessageA(Edit->Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  if (Value) Edit->SetLimits(int32_t(Value->Length), int32_t(Value->VisibleLength));
  ShowEditText(rest);
  SendMessageA(Edit->Window, EM_SETSEL, 0, -1);
  SetModified(true);
}

std::string TTextCellEditor::GetInitialText() { return Controller->GetCellText(); }

std::string TTextCellEditor::EditText() { return Edit ? WindowText(Edit->Window) : std::string(); }

void TTextCellEditor::ShowEditText(const std::string& text) {
  if (Edit && Edit->Window) SetWindowTextA(Edit->Window, text.c_str());
}

std::string TTextCellEditor::GetEditText() {
  std::string text = (PrefixLength >= 2 ? Prefix : std::string()) + EditText();
  if (text.size() > 255) text.resize(255);
  return text;
}

void TTextCellEditor::Reposition() {
  TColoredCellEditor::Reposition();
  PlaceEdit();
}

void TTextCellEditor::PlaceEdit() {
  if (!Window || !Edit || !Edit->Window) return;
  RECT r;
  GetClientRect(Window, &r);
  const int b = BorderWidth;
  MoveWindow(Edit->Window, PrefixWidth + b, b, std::max(0, int(r.right) - ButtonSpace - PrefixWidth - 2 * b),
             std::max(0, int(r.bottom) - 2 * b), TRUE);
}

void TTextCellEditor::Paint(HDC dc, PAINTSTRUCT& ps) {
  if (!Prefix.empty()) {
    RECT r;
    GetClientRect(Window, &r);
    RECT p{BorderWidth, BorderWidth, BorderWidth + PrefixWidth, r.bottom - BorderWidth};
    FillRect(dc, &p, BackgroundBrush());
    HGDIOBJ old = SelectObject(dc, Font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColor);
    DrawTextA(dc, Prefix.c_str(), int(Prefix.size()), &p, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  TColoredCellEditor::Paint(dc, ps);
}

void TTextCellEditor::StoreValue() {
  if (Value && (Value->GetKind() == kCellValueText || Value->GetKind() == kCellValueAccount))
    static_cast<TTextCellValue*>(Value)->Checked = PStr(EditText().substr(0, 255));
  std::string text = GetEditText();
  if (Edit && int(text.size()) > Edit->MaxLength) text.resize(size_t(std::max(0, Edit->MaxLength)));
  while (!text.empty() && uint8_t(text.back()) < 32) text.pop_back();
  Controller->SetCellText(RegularLineBreaks(text));
  AfterStore();
}

void TTextCellEditor::EditUpdated() {
  Controller->TextChanging();
  if (Edit && Edit->Window) {
    std::string text = EditText(), kept;
    for (char c : text)
      if (int(kept.size()) < Edit->MaxLength && (uint8_t(c) < 32 || Edit->Allowed[uint8_t(c)])) kept += c;
    if (kept != text) {
      DWORD start = 0;
      SendMessageA(Edit->Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
      SetWindowTextA(Edit->Window, kept.c_str());
      DWORD at = std::min<DWORD>(start, DWORD(kept.size()));
      SendMessageA(Edit->Window, EM_SETSEL, at, at);
    }
  }
  SetModified(true);
}

bool TTextCellEditor::HasSelection() {
  if (!Edit || !Edit->Window) return false;
  DWORD start = 0, end = 0;
  SendMessageA(Edit->Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start != end;
}

void TTextCellEditor::Paste() {
  if (Edit && Edit->Window) SendMessageA(Edit->Window, WM_PASTE, 0, 0);
}
void TTextCellEditor::Copy() {
  if (Edit && Edit->Window) SendMessageA(Edit->Window, WM_COPY, 0, 0);
}
void TTextCellEditor::Cut() {
  if (Edit && Edit->Window) SendMessageA(Edit->Window, WM_CUT, 0, 0);
}

//--- the edit

TCellEdit::TCellEdit(TCellEditorWindow* owner, int id) : TUiControl(owner, id, "", 0, 0, 10, 10), Owner(owner) {
  Style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_MULTILINE;
  for (int c = 32; c < 256; ++c) Allowed.set(size_t(c));
}

void TCellEdit::AfterCreate() {
  TUiControl::AfterCreate();
  SendMessageA(Window, EM_LIMITTEXT, WPARAM(std::max(1, MaxChars)), 0);
}

void TCellEdit::SetLimits(int32_t maxLength, int32_t maxChars) {
  MaxLength = maxLength;
  MaxChars = maxChars;
  if (maxLength < 0) return;
  if (MaxLength > 255) MaxLength = 255;
  if (MaxChars > MaxLength) MaxChars = MaxLength;
  if (Window) SendMessageA(Window, EM_LIMITTEXT, WPARAM(std::max(1, MaxChars)), 0);
}

void TCellEdit::AllowChars(const CharSet& chars, bool add) {
  if (add)
    Allowed |= chars;
  else
    Allowed &= ~chars;
}

std::string TCellEdit::Text() { return WindowText(Window); }

void TCellEdit::KeyToOwner(TUiMessage& m) {
  if (Owner->Window) m.Result = SendMessageA(Owner->Window, WM_KEYDOWN, m.WParam, m.LParam);
}

bool TCellEdit::Dispatch(TUiMessage& m) {
  if (m.Route) {
    if (m.Route >= kRouteCommand) {
      unsigned command = unsigned(m.Route - kRouteCommand);
      if ((command >= 3241 && command <= 3247) || command == CmdUndo || command == CmdCut || command == CmdCopy ||
          command == CmdPaste || command == CmdDeleteSelection) {
        if (command == 3247 && !ContextMenuOn) return false;
        HandleEditCommand(command, m);
        return true;
      }
    }
    return TUiControl::Dispatch(m);
  }
  switch (m.Msg) {
    case WM_KEYDOWN: HandleKeyDown(m); return true;
    case WM_CHAR: HandleChar(m); return true;
    case WM_SETTEXT: {
      std::string text = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
      if (MaxLength >= 0 && int(text.size()) > MaxLength) text.resize(size_t(MaxLength));
      m.LParam = reinterpret_cast<LPARAM>(text.c_str());
      DefaultProc(m);
      Owner->SetModified(true);
      return true;
    }
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(m.WParam);
      bool outside = !to || !Owner->Window || (to != Owner->Window && !IsChild(Owner->Window, to));
      if (outside && ForwardFocus) {
        Owner->FocusLeaving(to);
        m.Result = 0;
        return true;
      }
      break;
    }
    case WM_CONTEXTMENU: HandleContextMenu(m); return true;
    case WM_GETDLGCODE:
      DefaultProc(m);
      m.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return true;
  }
  return TUiControl::Dispatch(m);
}

void TCellEdit::HandleKeyDown(TUiMessage& m) {
  Owner->StopIdleTimer();
  switch (m.WParam) {
    case VK_RETURN:
      // Ctrl+Enter stores the row from any line.
      if (LineCount > 1 && !KeyDown(VK_CONTROL)) {
        std::string text = Text();
        int breaks = 0;
        for (size_t i = 0; i + 1 < text.size(); ++i)
          if (text[i] == '\r' && text[i + 1] == '\n') ++breaks;
        DWORD start = 0, end = 0;
        SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (breaks < LineCount - 1 && end > 0 && end <= text.size() && text[end - 1] != '\r' && text[end - 1] != '\n') {
          DefaultProc(m);
          Owner->Controller->EnsureCellLines(breaks + 2);
          return;
        }
      }
      KeyToOwner(m);
      return;
    case VK_UP:
    case VK_DOWN:
      if (LineCount > 1) {
        DWORD before = 0, after = 0;
        SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&before), 0);
        DefaultProc(m);
        SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&after), 0);
        if (after != before) return;
      }
      KeyToOwner(m);
      return;
    case VK_TAB:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_F2: KeyToOwner(m); return;
  }
  DefaultProc(m);
}

void TCellEdit::HandleChar(TUiMessage& m) {
  const uint8_t c = uint8_t(m.WParam);
  m.Result = 0;
  if (c == '\t') return;
  // Enter and Esc went to the owner as keys; their characters must not land in a one-line edit,
  // nor the line feed of Ctrl+Enter in any.
  if ((c == '\r' || c == '\n' || c == 27) && LineCount <= 1) return;
  if (c == '\n' && KeyDown(VK_CONTROL)) return;
  if (c >= 32 && !Allowed[c]) {
    BeepSimple();
    return;
  }
  DefaultProc(m);
}

void TCellEdit::HandleContextMenu(TUiMessage& m) {
  Owner->StopIdleTimer();
  if (!ContextMenuOn) {
    DefaultProc(m);
    return;
  }
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const UINT selected = start != end ? MF_ENABLED : MF_GRAYED;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, SendMessageA(Window, EM_CANUNDO, 0, 0) ? MF_ENABLED : MF_GRAYED, 3241, "&Отменить"_ru);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, selected, 3242, "&Вырезать"_ru);
  AppendMenuA(menu, selected, 3243, "&Копировать"_ru);
  AppendMenuA(menu, IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED, 3244, "Вс&тавить"_ru);
  AppendMenuA(menu, selected, 3245, "&Удалить"_ru);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_ENABLED, 3246, "Выделить в&се"_ru);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_ENABLED, 3247, "&Цена"_ru);
  POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
  if (m.LParam == -1) {
    p = POINT{0, 0};
    ClientToScreen(Window, &p);
  }
  UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, p.x, p.y, 0, Window, nullptr));
  DestroyMenu(menu);
  if (command) HandleEditCommand(command, m);
}

void TCellEdit::HandleEditCommand(unsigned command, TUiMessage& m) {
  switch (command) {
    case 3241:
    case CmdUndo: SendMessageA(Window, EM_UNDO, 0, 0); return;
    case 3242:
    case CmdCut: SendMessageA(Window, WM_CUT, 0, 0); return;
    case 3243:
    case CmdCopy: SendMessageA(Window, WM_COPY, 0, 0); return;
    case 3244:
    case CmdPaste: SendMessageA(Window, WM_PASTE, 0, 0); return;
    case 3245:
    case CmdDeleteSelection: SendMessageA(Window, WM_CLEAR, 0, 0); return;
    case 3246: SendMessageA(Window, EM_SETSEL, 0, -1); return;
    case 3247: {
      if (!ContextMenuOn) return;
      TUiHold self(this);
      ForwardFocus = 0;
      TEditController* c = Owner->Controller;
      if (auto editor = dynamic_cast<TRecordEditor*>(c->RecordEditor)) editor->HandleButton(3544);
      if (!self.Alive()) return;
      if (auto text = dynamic_cast<TTextCellEditor*>(Owner)) text->LoadText();
      if (Window) SetFocus(Window);
      ForwardFocus = 1;
      return;
    }
  }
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
  if (!AllowsAutoOpen()) Value->ActionOnEntry = 0;
  if (Value->ActionOnEntry) {
    UiSetTimer(Window, kAutoOpenTimer, kAutoOpenDelay);
    DisableParts();
  }
}

void TButtonCellEditor::HandleTimer(TUiMessage& m) {
  if (m.WParam == kAutoOpenTimer) {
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
  PlaceButton(width - ButtonWidth - BorderWidth, BorderWidth, ButtonWidth, std::max(0, height - 2 * BorderWidth));
}

void TButtonCellEditor::HandleKeyDown(TUiMessage& m) {
  if (m.WParam == VK_F2 || (m.WParam == VK_RETURN && !KeyDown(VK_CONTROL) && WantsPickerOnEnter())) {
    m.Result = 0;
    OpenPicker();
    return;
  }
  TTextCellEditor::HandleKeyDown(m);
}

bool TButtonCellEditor::IsModified() {
  return Modified || (Edit && Edit->Window && SendMessageA(Edit->Window, EM_GETMODIFY, 0, 0));
}

//--- numbers

TNumberCellEditor::TNumberCellEditor(TEditController* controller) : TButtonCellEditor(controller) {}

void TNumberCellEditor::CreateParts() {
  Edit = new TNumberEdit(this);
  Edit->Style |= ES_RIGHT;
  Edit->Allowed.reset();
  std::string allowed = "+-.,0123456789";
  if (Value && Value->GetKind() == kCellValueNumber) allowed += "Ee";
  allowed += GetThousandsSep();
  Edit->AllowChars(MakeCharSet(allowed), true);
}

void TNumberCellEditor::AfterCreate() {
  // The calculator, or the picker hook's arrow.
  if (!Button && !(Value && Value->RekvOrOpr))
    Button = new TUiImageButton(this, LoadScaledBitmap("CALCCOMBO"), kButtonCommand);
  TButtonCellEditor::AfterCreate();
}

uint8_t TNumberCellEditor::Decimals() {
  auto v = dynamic_cast<TNumericCellValue*>(Value);
  return v ? v->Decimals : 255;
}

TNumberTextForm TNumberCellEditor::TextForm() {
  auto v = dynamic_cast<TNumericCellValue*>(Value);
  TNumberTextForm form;
  form.Decimals = Decimals();
  form.Grouped = v && v->GroupThousands;
  // The edit's own limit holds for the texts put into it as well as for typed ones.
  form.MaxLength = std::min(kNumberTextMax - 1, Edit ? std::max(1, Edit->MaxChars) : kNumberTextMax - 1);
  form.JumpsToPoint = form.HasFixedDecimals() || (NumberFormatSettings.switches & kNfJumpToPoint);
  return form;
}

std::string TNumberCellEditor::FormatValue(long double x) {
  auto v = dynamic_cast<TNumericCellValue*>(Value);
  const int decimals = Decimals();
  PStr text;
  FormatNumber(255, decimals, decimals, text, v && v->GroupThousands, v ? v->Option : 0, x);
  std::string s = Trimmed(text);
  if (Edit && int(s.size()) > Edit->MaxLength) s.resize(size_t(std::max(0, Edit->MaxLength)));
  return s;
}

std::string TNumberCellEditor::GetInitialText() {
  TCellValueRecord r = Controller->GetCellValue();
  double x = 0;
  memcpy(&x, r.Bytes, 8);
  return FormatValue(Value ? x : 0);
}

bool TNumberCellEditor::ReadNumber(long double& x) { return ParseNumberText(EditText(), x); }

void TNumberCellEditor::StoreValue() {
  std::string text = GetEditText();
  if (Edit && int(text.size()) > Edit->MaxLength) text.resize(size_t(std::max(0, Edit->MaxLength)));
  Controller->SetCellText(text);
  long double x = 0;
  if (ParseNumberText(text, x)) {
    TCellValueRecord r;
    EncodeValue(x, r);
    Controller->SetCellValue(r);
  }
  AfterStore();
}

void TNumberCellEditor::EncodeValue(long double x, TCellValueRecord& r) {
  double d = double(x);
  memcpy(r.Bytes, &d, 8);
}

bool TNumberCellEditor::WantsPickerOnEnter() { return EditText().empty(); }

bool TNumberCellEditor::AllowsAutoOpen() {
  TCellValueRecord r = Controller->GetCellValue();
  double x = 0;
  memcpy(&x, r.Bytes, 8);
  return x == 0;
}

void TNumberCellEditor::OpenPicker() {
  if (Value && Value->RekvOrOpr) {
    RunHookedPicker();
    return;
  }
  StopIdleTimer();
  const char sep = GetThousandsSep();
  std::string text;
  for (char c : EditText())
    if (c != ',' && c != sep) text += c;
  TUiHold self(this);
  TEditController* c = Controller;
  Busy = 1;
  PStr result(text);
  bool accepted = RunCalculator(Edit ? Edit->Window : nullptr, PStr(text), result, 255);
  if (!self.Alive()) return;
  if (accepted) {
    std::string shown(result.View());
    if (shown != text) Modified = 1;
    long double x = 0;
    ShowEditText(ParseNumberText(shown, x) ? FormatValue(x) : shown);
  }
  FocusParts();
  Busy = 0;
  if (accepted && (c->Options & TEditController::kAdvanceAfterPick)) c->NextCell(false, true, false);
}

bool TNumberCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  long double x = 0;
  ReadNumber(x);
  double d = double(x);
  TUiHold self(this);
  bool accepted = Controller->PickNumber(Edit ? Edit->Window : Window, d);
  if (!self.Alive()) return accepted;
  if (accepted && Edit && Edit->Window) {
    if (d != double(x)) Modified = 1;
    ShowEditText(FormatValue(d));
  }
  FocusParts();
  return accepted;
}

//--- money

TMoneyCellEditor::TMoneyCellEditor(TEditController* controller) : TNumberCellEditor(controller) {}

// Never more decimals than kopecks: a third one is refused as it is typed.
uint8_t TMoneyCellEditor::Decimals() {
  uint8_t d = TNumberCellEditor::Decimals();
  return d > 2 ? 2 : d;
}

std::string TMoneyCellEditor::GetInitialText() {
  TCellValueRecord r = Controller->GetCellValue();
  Kopecks k = 0;
  memcpy(&k, r.Bytes, 8);
  std::string s = FormatValue(KopecksToAmount(k));
  return s == "NAN" ? "0" : s;
}

void TMoneyCellEditor::EncodeValue(long double x, TCellValueRecord& r) {
  // An amount beyond 64-bit hundredths keeps its sign at the end of the range,
  // so that the value refuses it, never as 0.
  Kopecks k = std::fabs(x) < 9e16L ? RoundKopecks(x) : x < 0 ? INT64_MIN : INT64_MAX;
  memcpy(r.Bytes, &k, 8);
}

bool TMoneyCellEditor::AllowsAutoOpen() {
  TCellValueRecord r = Controller->GetCellValue();
  Kopecks k = 0;
  memcpy(&k, r.Bytes, 8);
  return k == 0;
}

bool TMoneyCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  long double x = 0;
  ReadNumber(x);
  const Kopecks before = RoundKopecks(x);
  Kopecks k = before;
  TUiHold self(this);
  bool accepted = Controller->PickMoney(Edit ? Edit->Window : Window, k);
  if (!self.Alive()) return accepted;
  if (accepted && Edit && Edit->Window) {
    if (k != before) Modified = 1;
    ShowEditText(FormatValue(KopecksToAmount(k)));
  }
  FocusParts();
  return accepted;
}

//--- the number edit

TNumberEdit::TNumberEdit(TNumberCellEditor* owner) : TCellEdit(owner), NumberOwner(owner) {}

bool TNumberEdit::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_PASTE) {
    // Only number-like text is pasted: blanks, ",", "-", ".", digits and the no-break space.
    std::string clip;
    if (OpenClipboard(Window)) {
      if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (auto p = static_cast<const char*>(GlobalLock(h))) {
          clip = p;
          GlobalUnlock(h);
        }
      }
      CloseClipboard();
    }
    bool numeric = !clip.empty();
    for (size_t i = 0; i < clip.size() && i < 21; ++i) {
      char c = clip[i];
      if (!(c == ' ' || c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == char(0xA0))) numeric = false;
    }
    DWORD start = 0, end = 0;
    SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::string before = Text();
    if (numeric && !PasteFits(before.substr(0, std::min<size_t>(start, before.size())) + clip +
                              before.substr(std::min<size_t>(end, before.size())))) {
      BeepSimple();  // cut to the field, it would be another number
      numeric = false;
    }
    if (numeric) {
      DefaultProc(m);
      // Money never loses a kopeck digit unseen: such a paste is refused.
      if (NumberOwner->Value && NumberOwner->Value->GetKind() == kCellValueMoney &&
          DropsDecimals(NumberOwner->TextForm(), Text())) {
        SetWindowTextA(Window, before.c_str());
        SendMessageA(Window, EM_SETSEL, start, end);
        BeepSimple();
      } else {
        NumberOwner->SetModified(true);
        Reformat();
      }
    }
    m.Result = 0;
    return true;
  }
  return TCellEdit::Dispatch(m);
}

bool TNumberEdit::PasteFits(const std::string& text) {
  const char sep = GetThousandsSep();
  int kept = 0;
  for (char c : text) kept += c != sep && c != ' ' && c != char(0xA0);
  return int(text.size()) <= std::max(1, MaxChars) && kept <= NumberOwner->TextForm().MaxLength;
}

void TNumberEdit::Put(const std::string& text, int caret) {
  SetWindowTextA(Window, text.c_str());
  SendMessageA(Window, EM_SETSEL, WPARAM(caret), LPARAM(caret));
  SendMessageA(Window, EM_SETMODIFY, TRUE, 0);
}

void TNumberEdit::Reformat() {
  if (!Window) return;
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::string text = Text();
  int caret = int(std::max(start, end));
  std::string result = ReformatNumberText(NumberOwner->TextForm(), text, caret);
  if (result != text) SetWindowTextA(Window, result.c_str());
  SendMessageA(Window, EM_SETSEL, WPARAM(caret), LPARAM(caret));
  SendMessageA(Window, EM_SETMODIFY, TRUE, 0);
}

void TNumberEdit::HandleChar(TUiMessage& m) {
  const uint8_t c = uint8_t(m.WParam);
  m.Result = 0;
  if (c == '\t') return;
  if (c == 0x16) {  // Ctrl+V: the edit would paste by itself, past the check of a paste
    SendMessageA(Window, WM_PASTE, 0, 0);
    return;
  }
  if (c < 32 && c != '\b') {
    TCellEdit::HandleChar(m);
    return;
  }
  NumberOwner->SetModified(true);
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  TNumberCharAction a = TypeNumberChar(NumberOwner->TextForm(), char(c), Text(), int(start), int(end));
  switch (a.Kind) {
    case TNumberCharAction::kBeep: BeepSimple(); return;
    case TNumberCharAction::kNone: break;
    case TNumberCharAction::kCaret: SendMessageA(Window, EM_SETSEL, WPARAM(a.Caret), LPARAM(a.Caret)); break;
    case TNumberCharAction::kPut: Put(a.Text, a.Caret); break;
    case TNumberCharAction::kDefault:
      if (c >= 32) {  // nothing else belongs in a number
        BeepSimple();
        return;
      }
      DefaultProc(m);
      break;
  }
  if (a.Reformat) Reformat();
}

void TNumberEdit::HandleKeyDown(TUiMessage& m) {
  if (m.WParam != VK_DELETE) {
    TCellEdit::HandleKeyDown(m);
    return;
  }
  Owner->StopIdleTimer();
  NumberOwner->SetModified(true);
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  TNumberCharAction a = DeleteNumberChar(NumberOwner->TextForm(), Text(), int(start), int(end));
  m.Result = 0;
  if (a.Kind == TNumberCharAction::kBeep) BeepSimple();
  if (a.Kind == TNumberCharAction::kPut) Put(a.Text, a.Caret);
  if (a.Kind == TNumberCharAction::kDefault) DefaultProc(m);
  if (a.Reformat) Reformat();
}

//--- texts with a choice

TTextChoiceCellEditor::TTextChoiceCellEditor(TEditController* controller) : TButtonCellEditor(controller) {}

bool TTextChoiceCellEditor::RunPicker(bool& linesChanged) {
  auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\r') + 1; };
  const std::string before = EditText();
  std::string text = before;
  TUiHold self(this);
  bool accepted = Controller->PickText(Controller->Grid()->Window, text);
  linesChanged = false;
  if (!self.Alive()) return accepted;
  if (accepted) {
    linesChanged = lines(text) != lines(before);
    if (text != before) Modified = 1;
    ShowEditText(text);
  }
  return accepted;
}

//--- accounts

TAccountCellEditor::TAccountCellEditor(TEditController* controller) : TButtonCellEditor(controller) {}

std::string TAccountCellEditor::PickerCaption() {
  if (!Value) return {};
  return Value->Column == 0 ? "Выберите счет дебета"_ru : "Выберите счет кредита"_ru;
}

bool TAccountCellEditor::WantsPickerOnEnter() {
  std::string text = GetEditText();
  if (Edit && int(text.size()) > Edit->MaxLength) text.resize(size_t(std::max(0, Edit->MaxLength)));
  const TFieldServices& chart = FieldServices();
  switch (chart.FindScet ? chart.FindScet(PStr(text)) : TScetLookup::None) {
    case TScetLookup::Found: return false;
    case TScetLookup::HasSubScets:
      if (text.size() < kCodeMax && (text.empty() || text.back() != '/')) ShowEditText(EditText() + "/");
      return true;
    case TScetLookup::None: break;
  }
  return text.empty() || text.back() == '/';
}

void TAccountCellEditor::OpenPicker() {
  if (Value && Value->RekvOrOpr) {
    RunHookedPicker();
    return;
  }
  StopIdleTimer();
  const std::string caption = PickerCaption();
  const std::string before = EditText().substr(0, kCodeMax);
  PStr code(before);
  TUiHold self(this);
  TEditController* c = Controller;
  Busy = 1;
  TPickRun pick(c);
  bool chosen = SelectScet(c->Grid(), PStr(caption), code, 0);
  pick.End();
  if (!self.Alive() || !pick.ControllerAlive()) return;
  if (chosen) {
    std::string shown(code.View());
    if (shown != before) Modified = 1;
    ShowEditText(shown);
  }
  FocusParts();
  Busy = 0;
  if (chosen && (c->Options & TEditController::kAdvanceAfterPick)) c->NextCell(false, true, false);
}

bool TAccountCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  const std::string before = EditText().substr(0, kCodeMax);
  std::string code = before;
  TUiHold self(this);
  bool accepted = Controller->PickAccount(Controller->Grid()->Window, code);
  if (!self.Alive()) return accepted;
  if (accepted && Edit && Edit->Window) {
    if (code != before) Modified = 1;
    ShowEditText(code);
  }
  FocusParts();
  return accepted;
}

//--- choices

TChoiceCellEditor::TChoiceCellEditor(TEditController* controller)
    : TCellEditorWindow(controller),
      TextColor(GetSysColor(COLOR_WINDOWTEXT)),
      BackColor(GetSysColor(COLOR_WINDOW)),
      Font(controller->Grid()->GetGridFont(false)) {}

TChoiceCellValue* TChoiceCellEditor::Choice() {
  return Value && Value->GetKind() == kCellValueChoice ? static_cast<TChoiceCellValue*>(Value) : nullptr;
}

void TChoiceCellEditor::AfterCreate() {
  TCellEditorWindow::AfterCreate();
  TCellValueRecord r = Controller->GetCellValue();
  int32_t entry = 0;
  memcpy(&entry, r.Bytes, 4);
  Select(entry);
  AtOpening = Selected;
}

void TChoiceCellEditor::Destruct() {
  TCellEditorWindow::Destruct();
  if (BackBrush) DeleteObject(BackBrush);
  BackBrush = nullptr;
}

bool TChoiceCellEditor::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_LBUTTONDBLCLK:
        DefaultProc(m);
        SelectNext(false);
        return true;
      case WM_RBUTTONDOWN: {
        DefaultProc(m);
        POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
        ClientToScreen(Window, &p);
        OpenMenu(p, TPM_LEFTALIGN);
        return true;
      }
      case WM_CONTEXTMENU:
        // The menu key; a right click has opened the menu already.
        if (m.LParam == -1) OpenMenuBelow();
        m.Result = 0;
        return true;
    }
  }
  return TCellEditorWindow::Dispatch(m);
}

void TChoiceCellEditor::Select(int32_t index) {
  TChoiceCellValue* c = Choice();
  if (!c) return;
  Selected = std::min(index, c->EntriesAdded - 1);
  if (c->EntriesAdded <= 0 || Selected < 0) return;
  const unsigned char* text = c->ValueTexts[Selected];
  ShownText = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
  if (Window) InvalidateRect(Window, nullptr, FALSE);
}

void TChoiceCellEditor::SelectNext(bool back) {
  TChoiceCellValue* c = Choice();
  if (!c || c->EntriesAdded <= 0) return;
  const int32_t n = c->EntriesAdded;
  int32_t i = Selected < 0 ? 0 : Selected;
  for (int32_t tries = 0; tries < n; ++tries) {
    i = back ? (i + n - 1) % n : (i + 1) % n;
    if (c->EnabledMask & (1u << i)) {
      Select(i);
      return;
    }
  }
}

void TChoiceCellEditor::OpenMenu(POINT screen, UINT align) {
  TChoiceCellValue* c = Choice();
  if (!c || c->EntriesAdded <= 0) return;
  if (c->RekvOrOpr) {
    RunHookedPicker();
    return;
  }
  StopIdleTimer();
  const int32_t n = std::min<int32_t>(c->EntriesAdded, TChoiceCellValue::kMaxEntries);
  HMENU menu = CreatePopupMenu();
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char* text = c->DisplayTexts[i] ? c->DisplayTexts[i] : c->ValueTexts[i];
    std::string caption = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
    UINT flags = MF_STRING | ((c->EnabledMask & (1u << i)) ? MF_ENABLED : MF_GRAYED);
    if (i == Selected) flags |= MF_CHECKED;
    AppendMenuA(menu, flags, UINT_PTR(kFirstEntryCommand + i), caption.c_str());
  }
  TUiHold self(this);
  if (Button) Button->SetDown(true, true);
  TModalRequest request;
  request.kind = TModalKind::PopupMenu;
  request.owner = Window;
  request.dialog = menu;
  request.at = screen;
  const HWND window = Window;
  int command = RunModal(request, [&] {
    return int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | align, screen.x, screen.y, 0, window, nullptr));
  });
  DestroyMenu(menu);
  if (!self.Alive()) return;
  if (Button) Button->SetDown(false, true);
  if (command >= kFirstEntryCommand && command - kFirstEntryCommand < n)
    Select(command - kFirstEntryCommand);
  else if (command && Window)
    PostMessageA(Window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void TChoiceCellEditor::OpenMenuBelow() {
  if (!Window) return;
  RECT r;
  GetClientRect(Window, &r);
  POINT p{r.right - 2, r.bottom - 2};
  ClientToScreen(Window, &p);
  OpenMenu(p, MenuAlign());
}

bool TChoiceCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  int32_t entry = Selected;
  TUiHold self(this);
  bool accepted = Controller->PickChoice(Controller->Grid()->Window, entry);
  if (accepted && self.Alive()) Select(entry);
  return accepted;
}

void TChoiceCellEditor::HandleKeyDown(TUiMessage& m) {
  switch (m.WParam) {
    case VK_SPACE: SelectNext(KeyDown(VK_SHIFT)); m.Result = 0; return;
    case VK_F2: OpenMenuBelow(); m.Result = 0; return;
  }
  TCellEditorWindow::HandleKeyDown(m);
}

void TChoiceCellEditor::StoreValue() {
  Controller->SetCellText(ShownText);
  if (Selected >= 0) {
    TCellValueRecord r;
    memcpy(r.Bytes, &Selected, 4);
    Controller->SetCellValue(r);
  }
  AfterStore();
}

void TChoiceCellEditor::SetBackColor(COLORREF color) {
  if (color == BackColor) return;
  BackColor = color;
  if (BackBrush) DeleteObject(BackBrush);
  BackBrush = CreateSolidBrush(color);
}

void TChoiceCellEditor::Paint(HDC dc, PAINTSTRUCT& ps) {
  RECT r;
  GetClientRect(Window, &r);
  if (!BackBrush) BackBrush = CreateSolidBrush(BackColor);
  FillRect(dc, &r, BackBrush);
  RECT t{r.left + 2, r.top, r.right - 2, r.bottom};
  HGDIOBJ old = SelectObject(dc, Font);
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  SetBkMode(dc, OPAQUE);
  DrawTextA(dc, ShownText.c_str(), int(ShownText.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  TCellEditorWindow::Paint(dc, ps);
}

TArrowChoiceCellEditor::TArrowChoiceCellEditor(TEditController* controller) : TChoiceCellEditor(controller) {}

void TArrowChoiceCellEditor::AfterCreate() {
  MakeArrowButton();
  TChoiceCellEditor::AfterCreate();
}

void TArrowChoiceCellEditor::Reposition() {
  TChoiceCellEditor::Reposition();
  if (Unplaced || !Window || !Button || !Button->Window) return;
  RECT r;
  GetClientRect(Window, &r);
  const int width = std::min(ScaledButtonWidth(), int(r.right) / 2);
  PlaceButton(r.right - width, 0, width, r.bottom);
}

//--- the parts of dates and times

TCellPartEdit::TCellPartEdit(TPartsCellEditor* owner, int id, int index, int maxChars, uint8_t kind)
    : TCellEdit(owner, id), PartsOwner(owner), Index(index), PartKind(kind) {
  Style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_NUMBER;
  MaxLength = MaxChars = maxChars;
  Allowed.reset();
  AllowChars(MakeCharSet("0123456789"), true);
}

bool TCellPartEdit::Dispatch(TUiMessage& m) {
  if (m.Route) {
    if (m.Route >= kRouteCommand) {
      const unsigned command = unsigned(m.Route - kRouteCommand);
      if (command == CmdEditRow || command == CmdAddRow || (command >= CmdCut && command <= CmdDeleteSelection) ||
          command == 65310 || command == 65312 || command == 65313) {
        Owner->HandleEditCommand(command);
        m.Result = 0;
        return true;
      }
    }
    return TCellEdit::Dispatch(m);
  }
  switch (m.Msg) {
    case WM_SETFOCUS:
      DefaultProc(m);
      PartsOwner->Current = Index;
      SendMessageA(Window, EM_SETSEL, 0, -1);
      return true;
    case WM_NOTIFY:
      // A closing tool tip (the edit's balloon) leaves its shadow on the grid.
      if (m.LParam && reinterpret_cast<NMHDR*>(m.LParam)->code == UINT(TTN_POP)) {
        if (HWND grid = Owner->Controller->Grid()->Window)
          RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        m.Result = 0;
        return true;
      }
      break;
  }
  return TCellEdit::Dispatch(m);
}

void TCellPartEdit::HandleKeyDown(TUiMessage& m) {
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const DWORD length = DWORD(GetWindowTextLengthA(Window));
  if ((m.WParam == VK_LEFT && start == 0 && end == 0) || (m.WParam == VK_RIGHT && end == length)) {
    Owner->StopIdleTimer();
    KeyToOwner(m);
    return;
  }
  TCellEdit::HandleKeyDown(m);
}

void TCellPartEdit::HandleChar(TUiMessage& m) {
  const char c = char(m.WParam);
  m.Result = 0;
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const int length = GetWindowTextLengthA(Window);
  TPartsCellEditor* owner = PartsOwner;
  if (c == '.' || c == ',' || (c == ':' && PartKind == kTimePart)) {
    owner->MoveTo(Index + 1, false);
    return;
  }
  // Backspace at the start of a part deletes the last digit of the one before.
  if (c == '\b' && start == 0 && end == 0 && Index > 0) {
    if (owner->MoveTo(Index - 1, true)) SendMessageA(GetFocus(), WM_CHAR, m.WParam, m.LParam);
    return;
  }
  // A digit past a full part starts the next one.
  if (c >= '0' && c <= '9' && start == end && int(end) >= MaxChars && length >= MaxChars) {
    if (owner->MoveTo(Index + 1, false))
      SendMessageA(GetFocus(), WM_CHAR, m.WParam, m.LParam);
    else
      BeepSimple();
    return;
  }
  TCellEdit::HandleChar(m);
}

TPartsCellEditor::TPartsCellEditor(TEditController* controller, char separator, const int ids[3],
                                   const int digits[3], uint8_t kind)
    : TColoredCellEditor(controller), Separator(separator) {
  for (int i = 0; i < 3; ++i) Parts[i] = new TCellPartEdit(this, ids[i], i, digits[i], kind);
}

HWND TPartsCellEditor::FocusTarget() { return Parts[Current] ? Parts[Current]->Window : nullptr; }

std::string TPartsCellEditor::PartText(int index) { return Parts[index] ? WindowText(Parts[index]->Window) : std::string(); }

bool TPartsCellEditor::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    if (m.Msg == WM_COMMAND && HIWORD(m.WParam) == EN_UPDATE) {
      for (TCellPartEdit* p : Parts)
        if (p && p->Window && reinterpret_cast<HWND>(m.LParam) == p->Window) {
          Controller->TextChanging();
          Modified = 1;
          return true;
        }
    }
    if (m.Msg == WM_LBUTTONDOWN) {
      DefaultProc(m);
      MoveTo(PartAt(short(LOWORD(m.LParam))), false);
      return true;
    }
  }
  return TColoredCellEditor::Dispatch(m);
}

void TPartsCellEditor::AfterCreate() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font);
  SIZE s{};
  GetTextExtentPoint32A(dc, &Separator, 1, &s);
  SeparatorWidth = s.cx + 2;
  int digit = 0;
  for (char c = '0'; c <= '9'; ++c) {
    GetTextExtentPoint32A(dc, &c, 1, &s);
    digit = std::max(digit, int(s.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  PartWidth = 2 * digit + 2;
  WidePartWidth = 4 * digit + 2;
  TColoredCellEditor::AfterCreate();
  // No margins: the digits sit close to the separators, as in the cell's text.
  for (TCellPartEdit* p : Parts)
    if (p && p->Window) {
      SendMessageA(p->Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
      SendMessageA(p->Window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
  for (int i = 0; i < 3; ++i) PartW[i] = Parts[i] && Parts[i]->MaxChars > 2 ? WidePartWidth : PartWidth;
  Reposition();
  LoadParts();
  Current = 0;
  Modified = 0;
}

void TPartsCellEditor::PlaceParts(int left, int right, bool atLeft) {
  int x = right - PartsWidth();
  if ((atLeft && x > left) || x < left) x = left;
  bool moved = false;
  for (int i = 0; i < 3; ++i) {
    moved = moved || PartX[i] != x || PartsPlacedW[i] != PartW[i];
    PartsPlacedW[i] = PartW[i];
    PartX[i] = x;
    x += PartW[i] + SeparatorWidth;
  }
  if (!Window) return;
  RECT r;
  GetClientRect(Window, &r);
  const int b = BorderWidth, height = std::max(0, int(r.bottom) - 2 * b);
  moved = moved || height != PartsHeight;
  PartsHeight = height;
  if (!moved) return;  // the reposition timer comes every 300 ms
  for (int i = 0; i < 3; ++i)
    if (Parts[i] && Parts[i]->Window) MoveWindow(Parts[i]->Window, PartX[i], b, PartW[i], height, TRUE);
  InvalidateRect(Window, nullptr, FALSE);
}

int TPartsCellEditor::PartAt(int x) const {
  if (x < PartX[1]) return 0;
  if (x < PartX[2]) return 1;
  return 2;
}

void TPartsCellEditor::Paint(HDC dc, PAINTSTRUCT& ps) {
  RECT r;
  GetClientRect(Window, &r);
  FillRect(dc, &r, BackgroundBrush());
  HGDIOBJ old = SelectObject(dc, Font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TextColor);
  for (int i = 0; i < 2; ++i) {
    const int x = PartX[i] + PartW[i];
    RECT s{x, r.top, x + SeparatorWidth, r.bottom - BorderWidth - 1};
    DrawTextA(dc, &Separator, 1, &s, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  TColoredCellEditor::Paint(dc, ps);
}

bool TPartsCellEditor::MoveTo(int index, bool caretAtEnd) {
  if (index < 0 || index > 2 || !Parts[index] || !Parts[index]->Window) return false;
  Current = index;
  SetFocus(Parts[index]->Window);
  if (caretAtEnd) {
    int n = GetWindowTextLengthA(Parts[index]->Window);
    SendMessageA(Parts[index]->Window, EM_SETSEL, WPARAM(n), LPARAM(n));
  } else {
    SendMessageA(Parts[index]->Window, EM_SETSEL, 0, -1);
  }
  return true;
}

void TPartsCellEditor::HandleKeyDown(TUiMessage& m) {
  switch (m.WParam) {
    case VK_LEFT: MoveTo(Current - 1, false); m.Result = 0; return;
    case VK_RIGHT:
    case VK_DECIMAL: MoveTo(Current + 1, false); m.Result = 0; return;
    case VK_F2: OpenCalendar(); m.Result = 0; return;
  }
  TColoredCellEditor::HandleKeyDown(m);
}

void TPartsCellEditor::LoadParts() {
  TCellValueRecord r = Controller->GetCellValue();
  int32_t value = 0;
  uint32_t status = 0;
  memcpy(&value, r.Bytes, 4);
  memcpy(&status, r.Bytes + 4, 4);
  ShowValue(value, status);
}

void TPartsCellEditor::StoreParts(const std::string typed[3], int32_t value, uint32_t status) {
  Controller->SetCellText(typed[0] + Separator + typed[1] + Separator + typed[2]);
  TCellValueRecord r;
  memcpy(r.Bytes, &value, 4);
  memcpy(r.Bytes + 4, &status, 4);
  Controller->SetCellValue(r);
  AfterStore();
}

void TPartsCellEditor::EnableParts() {
  for (TCellPartEdit* p : Parts)
    if (p && p->Window) EnableWindow(p->Window, TRUE);
}

void TPartsCellEditor::DisableParts() {
  for (TCellPartEdit* p : Parts)
    if (p && p->Window) EnableWindow(p->Window, FALSE);
}

//--- dates

namespace {
constexpr int kDateIds[3] = {3242, 3241, 3240}, kDateDigits[3] = {2, 2, 4};
constexpr int kTimeIds[3] = {3243, 3244, 3245}, kTimeDigits[3] = {2, 2, 2};

std::string TwoDigits(int n) {
  char text[16];
  snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}
}  // namespace

TDateCellEditor::TDateCellEditor(TEditController* controller)
    : TPartsCellEditor(controller, '.', kDateIds, kDateDigits, TCellPartEdit::kDatePart) {
  ButtonWidth = ScaledButtonWidth();
}

void TDateCellEditor::AfterCreate() {
  MakeArrowButton();
  TPartsCellEditor::AfterCreate();
}

void TDateCellEditor::ShowValue(int32_t date, uint32_t status) {
  int day = 0, month = 0, year = 0;
  if (!UnpackPickerDate(status, day, month, year)) DecodeDayNum(DayNum(date), day, month, year);
  ShowParts(day, month, year);
}

void TDateCellEditor::ShowParts(int day, int month, int year) {
  // Day 0 (no date) shows empty parts.
  if (Parts[0]->Window) SetWindowTextA(Parts[0]->Window, day ? TwoDigits(day).c_str() : "");
  if (Parts[1]->Window) SetWindowTextA(Parts[1]->Window, month ? TwoDigits(month).c_str() : "");
  if (Parts[2]->Window) SetWindowTextA(Parts[2]->Window, year ? std::to_string(year).c_str() : "");
}

void TDateCellEditor::Reposition() {
  RECT r;
  Unplaced = !CellRect(r);
  if (Unplaced || !Window) return;
  const int b = BorderWidth;
  int button = ButtonWidth;
  if (r.right + button <= GridRoom()) {
    r.right += button;
  } else {
    // The cell only: the button gets what the parts leave.
    button = (r.right - r.left - 2 * b) - PartsWidth();
    if (button < 10) button = 0;
    button = std::min(button, ButtonWidth);
  }
  RECT now;
  GetWindowRect(Window, &now);
  MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&now), 2);
  if (!EqualRect(&now, &r)) MoveWindow(Window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  const int width = r.right - r.left, height = r.bottom - r.top;
  PlaceParts(b, width - b - button, Value && Value->PartsAtLeft);
  if (Button && Button->Window) {
    ShowWindow(Button->Window, button ? SW_SHOWNA : SW_HIDE);
    if (button) PlaceButton(width - button - b, b, button, std::max(0, height - 2 * b));
  }
}

bool TDateCellEditor::ReadDate(DayNum& date) {
  int n[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::string t = PartText(i);
    if (t.empty()) return false;
    n[i] = std::atoi(t.c_str());
  }
  date = EncodeDayNum(n[0], n[1], n[2]);
  return date != kNoDate;
}

void TDateCellEditor::StoreValue() {
  std::string typed[3];
  bool empty = true;
  for (int i = 0; i < 3; ++i) {
    typed[i] = PartText(i);
    empty = empty && typed[i].empty();
  }
  DayNum date = kNoDate;  // all parts empty: no date
  uint32_t status = 0;
  if (!empty && !ReadDate(date)) {
    // Kept as typed, never wrapped or taken as today unseen: the row's check refuses it.
    date = TodayDayNum();
    status = PackPickerDate(std::atoi(typed[0].c_str()), std::atoi(typed[1].c_str()), std::atoi(typed[2].c_str()));
  }
  StoreParts(typed, date, status);
}

void TDateCellEditor::TakePicked(DayNum date, DayNum before) {
  if (date != before) Modified = 1;
  int day, month, year;
  DecodeDayNum(date, day, month, year);
  ShowParts(day, month, year);
}

void TDateCellEditor::OpenCalendar() {
  if (Value && Value->RekvOrOpr) {
    RunHookedPicker();
    return;
  }
  StopIdleTimer();
  DayNum date;
  if (!ReadDate(date)) date = TodayDayNum();
  const DayNum before = date;
  TUiHold self(this);
  TEditController* c = Controller;
  Busy = 1;
  bool chosen = RunCalendarDialog(c->Grid(), date, "");
  if (!self.Alive()) return;
  if (chosen) TakePicked(date, before);
  FocusParts();
  Busy = 0;
  if (chosen && (c->Options & TEditController::kAdvanceAfterPick)) c->NextCell(false, true, false);
}

bool TDateCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  DayNum date;
  if (!ReadDate(date)) date = TodayDayNum();
  const DayNum before = date;
  TUiHold self(this);
  bool accepted = Controller->PickDate(Controller->Grid()->Window, date);
  if (!self.Alive()) return accepted;
  if (accepted) TakePicked(date, before);
  FocusParts();
  return accepted;
}

//--- times

TTimeCellEditor::TTimeCellEditor(TEditController* controller)
    : TPartsCellEditor(controller, ':', kTimeIds, kTimeDigits, TCellPartEdit::kTimePart) {}

void TTimeCellEditor::ShowValue(int32_t time, uint32_t status) {
  int hours = 0, minutes = 0, seconds = 0;
  if (!UnpackPickerTime(status, hours, minutes, seconds)) SecondsToHMS(time, hours, minutes, seconds);
  ShowParts(hours, minutes, seconds);
}

void TTimeCellEditor::ShowParts(int hours, int minutes, int seconds) {
  const int n[3] = {hours, minutes, seconds};
  for (int i = 0; i < 3; ++i)
    if (Parts[i]->Window) SetWindowTextA(Parts[i]->Window, n[i] == kEmptyTimePart ? "" : TwoDigits(n[i]).c_str());
}

void TTimeCellEditor::Reposition() {
  TPartsCellEditor::Reposition();
  if (Unplaced || !Window) return;
  RECT r;
  GetClientRect(Window, &r);
  PlaceParts(BorderWidth, int(r.right) - BorderWidth, Value && Value->PartsAtLeft);
}

void TTimeCellEditor::StoreValue() {
  std::string typed[3];
  int n[3] = {};
  int filled = 0;
  for (int i = 0; i < 3; ++i) {
    typed[i] = PartText(i);
    n[i] = typed[i].empty() ? kEmptyTimePart : std::atoi(typed[i].c_str());
    if (!typed[i].empty()) ++filled;
  }
  TimeSecs time = 0;  // all parts empty: midnight
  uint32_t status = 0;
  if (filled == 3 && n[0] <= 23 && n[1] <= 59 && n[2] <= 59) {
    time = HMSToSeconds(n[0], n[1], n[2]);
  } else if (filled > 0) {
    // Never wrapped: the typed parts are kept and the row's check refuses them.
    status = 0x80000000u | PackPickerTime(n[0], n[1], n[2]);
  }
  StoreParts(typed, time, status);
}

//--- by kind

TUiWindow* NewCellEditor(TEditController* controller, int kind) {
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
