// The standard controls.
#include "winframe/TUiControl.h"

#include <algorithm>
#include <cstring>
#include "winframe/TUiDialog.h"

//--- TUiControl

TUiControl::TUiControl(TUiObject* parent, int id, const char* text, int x, int y, int w, int h)
    : TUiWindow(parent, text) {
  Id = id;
  X = x;
  Y = y;
  W = w;
  H = h;
  // The default style makes a control a tab stop that starts its own group. Constructors below
  // either add bits to it, as buttons and scroll bars do, or replace it whole, which drops any bit
  // they don't name again.
  Style = WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP;
}

bool TUiControl::RegisterClassOnce() { return true; }  // system classes
// The system class draws the control, so painting goes straight to the default procedure.
void TUiControl::HandlePaint(TUiMessage& m) { DefaultProc(m); }

//--- TUiButton

TUiButton::TUiButton(TUiObject* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault)
    : TUiControl(parent, id, text, x, y, w, h) {
  if (isDefault) Style |= BS_DEFPUSHBUTTON;
}

// The rectangle's edges become a position and a size: left 10 and right 85 give X 10 and W 75. The
// flags are unpacked here into style bits and into the fields that describe the button's role.
TUiButton::TUiButton(TUiObject* parent, const RECT& rect, const char* text, int windowId, uint16_t hotKey,
                     uint16_t command, uint32_t flags)
    : TUiButton(parent, windowId, text, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                (flags & kDefault) != 0) {
  if (flags & kMultiLine) Style |= BS_MULTILINE;
  HotKey = hotKey;
  Command = command;
  IsDefault = (flags & kDefault) != 0;
  EndsDialog = (flags & kEndsDialog) != 0;
}

const char* TUiButton::ClassName() { return "Button"; }

bool TUiButton::Dispatch(TUiMessage& m) {
  // Only messages without a route are taken here; routed commands and notifications go on to the
  // base class.
  if (!m.Route) {
    if (m.Msg == WM_GETDLGCODE) {
      HandleGetDlgCode(m);
      return true;
    }
    if (m.Msg == WM_KEYDOWN) {
      HandleKeyDown(m);
      return true;
    }
  }
  return TUiControl::Dispatch(m);
}

// The dialog sees the key first (hot keys, arrows between buttons).
void TUiButton::HandleKeyDown(TUiMessage& m) {
  HWND parent = GetParent(Window);
  // The parent's answer decides. Nonzero means it had no use for the key, so the button handles it
  // in the default way; zero means the key is used up and the button does nothing more.
  if (parent && SendMessageA(parent, WM_KEYDOWN, m.WParam, m.LParam))
    DefaultProc(m);
  else
    m.Result = 0;
}

void TUiButton::HandleGetDlgCode(TUiMessage& m) {
  DefaultProc(m);
  // Without this bit the system's dialog handling would use the arrow keys itself and
  // HandleKeyDown would not see them. It is added after DefaultProc so that the codes the button
  // reports on its own are kept.
  m.Result |= DLGC_WANTARROWS;
}

//--- TUiCheckBox, TUiRadioButton, TUiGroupBox

TUiCheckBox::TUiCheckBox(TUiObject* parent, int id, const char* text, int x, int y, int w, int h,
                         TUiGroupBox* group)
    : TUiControl(parent, id, text, x, y, w, h), Group(group) {
  // The base style is replaced to leave out WS_GROUP, so check boxes created one after another
  // stay in one group. BS_AUTOCHECKBOX lets the system flip the mark on a click.
  Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
}

const char* TUiCheckBox::ClassName() { return "Button"; }

bool TUiCheckBox::Dispatch(TUiMessage& m) {
  if (m.Route == NotifyRoute(BN_CLICKED)) {
    Clicked(m);
    return true;
  }
  return TUiControl::Dispatch(m);
}

// The group box hears of the change before the parent gets the check box's own notification.
void TUiCheckBox::Clicked(TUiMessage& m) {
  DefaultProc(m);
  if (Group) Group->SelectionChanged(GetControlId());
  DefaultNotify(m);
}

unsigned TUiCheckBox::GetCheck() { return unsigned(SendMessageA(Window, BM_GETCHECK, 0, 0)); }

void TUiCheckBox::SetCheck(unsigned state) {
  SendMessageA(Window, BM_SETCHECK, state, 0);
  // BM_SETCHECK raises no BN_CLICKED, so a change made by the program has to be reported to the
  // group here. The report goes out even when the state stays the same.
  if (Group) Group->SelectionChanged(GetControlId());
}

// The record is two bytes holding the BM_GETCHECK state: 0 clear, 1 checked, 2 indeterminate. A
// direction other than read or write only returns the size. Writing goes through SetCheck, so
// loading data also notifies the group.
uint16_t TUiCheckBox::ExchangeData(void* buffer, uint16_t direction) {
  uint16_t state;
  if (direction == UiExchangeRead) {
    state = uint16_t(GetCheck());
    memcpy(buffer, &state, 2);
  } else if (direction == UiExchangeWrite) {
    memcpy(&state, buffer, 2);
    SetCheck(state);
  }
  return 2;
}

TUiRadioButton::TUiRadioButton(TUiObject* parent, int id, const char* text, int x, int y, int w, int h,
                               TUiGroupBox* group)
    : TUiCheckBox(parent, id, text, x, y, w, h, group) {
  // Pressing an automatic radio button clears the others of its group. With no WS_GROUP here, that
  // group begins at the nearest earlier control that has the bit, such as a TUiGroupBox, and ends
  // before the next one that has it.
  Style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
}

TUiGroupBox::TUiGroupBox(TUiObject* parent, int id, const char* text, int x, int y, int w, int h)
    : TUiControl(parent, id, text, x, y, w, h) {
  Style = WS_CHILD | WS_VISIBLE | WS_GROUP | BS_GROUPBOX;
}

const char* TUiGroupBox::ClassName() { return "Button"; }

// The parent sees a notification of the group box and, through the routing, the
// group's child command.
void TUiGroupBox::SelectionChanged(int checkId) {
  // Before the group box has a window there is no parent to tell, and the change passes silently.
  HWND parent = Window ? GetParent(Window) : nullptr;
  if (!NotifyParent || !parent) return;
  // The low word carries the low 16 bits of the group box's handle and the high word the id of the
  // changed button. With group id 100 and button id 101, the parent gets 100 in wParam and 101 in
  // the high word of lParam.
  LPARAM lp = MAKELPARAM(LOWORD(reinterpret_cast<UINT_PTR>(Window)), checkId);
  SendMessageA(parent, WM_COMMAND, WPARAM(GetControlId() & 0xFFFF), lp);
}

//--- TUiStatic

TUiStatic::TUiStatic(TUiObject* parent, int id, const char* text, int x, int y, int w, int h,
                     uint16_t textLimit)
    : TUiControl(parent, id, text, x, y, w, h), TextLimit(textLimit) {
  Style = WS_CHILD | WS_VISIBLE | WS_GROUP;
}

const char* TUiStatic::ClassName() { return "Static"; }

uint16_t TUiStatic::ExchangeData(void* buffer, uint16_t direction) {
  // A limit of zero keeps the text out of the exchange: no bytes are touched and none are counted.
  if (TextLimit == 0) return 0;
  auto text = static_cast<char*>(buffer);
  if (direction == UiExchangeRead) {
    text[0] = 0;
    GetText(text, TextLimit);
  } else if (direction == UiExchangeWrite) {
    // The buffer may be filled to the last byte without a zero. With TextLimit 5, strnlen stops
    // after five characters, and the temporary string supplies the terminator.
    SetText(std::string(text, strnlen(text, TextLimit)).c_str());
  }
  return TextLimit;
}

// At most max - 1 characters and the zero.
int TUiStatic::GetText(char* buffer, int max) {
  if (max <= 0) return 0;
  // The caller gets a valid empty string even when there is no window yet.
  buffer[0] = 0;
  return Window ? GetWindowTextA(Window, buffer, max) : 0;
}

void TUiStatic::SetText(const char* text) {
  if (Window) SetWindowTextA(Window, text);
}

void TUiStatic::Clear() { SetText(""); }

//--- TUiEdit

// The dialog a refused field's WmUiFocusControl is on its way to, nil while
// the guard is armed. A dialog that closes before the message arrives takes
// the disarming with it.
static HWND gFieldCheckDialog = nullptr;

bool IsFieldCheckArmed() {
  // Window handles of closed dialogs are noticed only here, when someone asks, so the guard can't
  // stay disarmed for a dialog that is gone.
  if (gFieldCheckDialog && !IsWindow(gFieldCheckDialog)) gFieldCheckDialog = nullptr;
  return gFieldCheckDialog == nullptr;
}

void DisarmFieldCheck(HWND dialog) { gFieldCheckDialog = dialog; }

void ArmFieldCheck(HWND dialog) {
  // A dialog other than the one waiting leaves the guard as it is.
  if (gFieldCheckDialog == dialog) gFieldCheckDialog = nullptr;
}

TUiEdit::TUiEdit(TUiObject* parent, int id, const char* text, int x, int y, int w, int h, uint16_t textLimit,
                 bool multiLine)
    : TUiStatic(parent, id, text, x, y, w, h, textLimit), LimitText(textLimit ? textLimit - 1 : 0) {
  // These bits are added to the static's style, so an edit also starts a group. LimitText leaves
  // room for the zero: a textLimit of 11 allows 10 typed characters.
  Style |= WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  if (multiLine) Style |= WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
}

void TUiEdit::Destruct() {
  // The check is owned, so it is deleted here before the base class tears down the rest.
  SetCheck(nullptr);
  TUiStatic::Destruct();
}

const char* TUiEdit::ClassName() { return "Edit"; }

void TUiEdit::AfterCreate() {
  TUiStatic::AfterCreate();
  // The limit is a message to the control and so has to wait until the window exists. It restrains
  // typing and pasting, not text set by the program. With LimitText 0 the system's own limit
  // stays.
  if (LimitText) SendMessageA(Window, EM_LIMITTEXT, LimitText, 0);
}

// Takes ownership of the new check and deletes the old one first, so pass a fresh object, or null
// to remove checking.
void TUiEdit::SetCheck(TUiEditCheck* check) {
  delete Check;
  Check = check;
}

// The text the check sees: at most TextLimit - 1 characters, never more than 254.
void TUiEdit::ReadText(PStr& text) {
  // A TextLimit of 11 gives 10 characters, while 0 or 300 gives 254. The call below adds one for
  // the zero, so at most 255 bytes go into the 256-byte buffer.
  int max = std::min<int>(TextLimit ? TextLimit - 1 : 254, 254);
  char buffer[256] = "";
  if (Window) GetWindowTextA(Window, buffer, max + 1);
  CStrToPStr(buffer, text);
}

bool TUiEdit::CheckContents(bool showError) {
  // Text of more than one line is never checked. Before the window exists the line count is 0, so
  // the check then judges an empty string.
  if (!Check || GetLineCount() > 1) return true;
  PStr text;
  ReadText(text);
  // CheckFinal works on a local copy; whatever it changes in the text does not reach the control.
  bool ok = Check->CheckFinal(text);
  if (!ok && showError) Check->ShowError();
  return ok;
}

bool TUiEdit::QueryClose() {
  if (!TUiStatic::QueryClose()) return false;
  // A disabled field can't be corrected by the user, so it doesn't hold up closing. Otherwise the
  // error is shown first and the focus then returns to the field.
  if (Window && IsWindowEnabled(Window) && !CheckContents(true)) {
    SetFocus(Window);
    return false;
  }
  return true;
}

uint16_t TUiEdit::ExchangeData(void* buffer, uint16_t direction) {
  if (Check && GetLineCount() <= 1) {
    // The check speaks the other way round: 2 reads the control, 1 writes it.
    static const uint16_t kCheckDirection[] = {0, 2, 1};
    PStr text;
    if (direction == UiExchangeRead) ReadText(text);
    // Directions outside the table count as 0, a request for the size. A result of 0 means the
    // check declines, and the plain text exchange below takes over.
    uint16_t size = Check->Exchange(text, buffer, kCheckDirection[direction < 3 ? direction : 0]);
    if (size) {
      // On a write the check has turned the buffer into text, which still has to be put into the
      // control.
      if (direction == UiExchangeWrite) {
        char ctext[256];
        SetText(PStrToCStr(ctext, text));
      }
      return size;
    }
  }
  return TUiStatic::ExchangeData(buffer, direction);
}

int TUiEdit::GetLineCount() { return Window ? int(SendMessageA(Window, EM_GETLINECOUNT, 0, 0)) : 0; }
void TUiEdit::SetSelection(int start, int end) { SendMessageA(Window, EM_SETSEL, start, end); }

void TUiEdit::GetSelection(int& start, int& end) {
  // The result packs both positions into 16-bit halves, so this suits only texts whose positions
  // fit in 65535.
  LRESULT r = SendMessageA(Window, EM_GETSEL, 0, 0);
  start = LOWORD(r);
  end = HIWORD(r);
}

bool TUiEdit::Dispatch(TUiMessage& m) {
  if (m.Route) {
    switch (m.Route) {
      case CommandRoute(CmdCut): Cut(m); return true;
      case CommandRoute(CmdCopy): Copy(m); return true;
      case CommandRoute(CmdPaste): Paste(m); return true;
      case CommandRoute(CmdDeleteSelection): DeleteSelection(m); return true;
      case CommandRoute(CmdClearText): ClearText(m); return true;
      case CommandRoute(CmdUndo): Undo(m); return true;
    }
  } else {
    switch (m.Msg) {
      case WM_KILLFOCUS: HandleKillFocus(m); return true;
      case WM_GETDLGCODE: HandleGetDlgCode(m); return true;
      case WM_KEYDOWN: HandleKeyDown(m); return true;
      case WM_CHAR: HandleChar(m); return true;
    }
  }
  return TUiStatic::Dispatch(m);
}

void TUiEdit::Cut(TUiMessage&) { SendMessageA(Window, WM_CUT, 0, 0); }
void TUiEdit::Copy(TUiMessage&) { SendMessageA(Window, WM_COPY, 0, 0); }
void TUiEdit::Paste(TUiMessage&) { SendMessageA(Window, WM_PASTE, 0, 0); }
void TUiEdit::Undo(TUiMessage&) { SendMessageA(Window, WM_UNDO, 0, 0); }
void TUiEdit::ClearText(TUiMessage&) { SetText(""); }

bool TUiEdit::DeleteSelection(TUiMessage&) {
  int start, end;
  GetSelection(start, end);
  // With nothing selected there is nothing to delete, and false tells the caller so.
  if (start == end) return false;
  SendMessageA(Window, WM_CLEAR, 0, 0);
  return true;
}

static int TextLength(HWND w) { return GetWindowTextLengthA(w); }

// The control inserts the character first and the check then judges the resulting text. The old
// text and selection are kept so that a refused character can be undone. Backspace, multi-line
// text and edits without a check skip all this.
void TUiEdit::HandleChar(TUiMessage& m) {
  if (!Check || GetLineCount() > 1 || m.WParam == 8) {
    DefaultProc(m);
    return;
  }
  PStr oldText;
  ReadText(oldText);
  int oldStart, oldEnd;
  GetSelection(oldStart, oldEnd);
  bool wasAtEnd = oldEnd >= oldText.Len();
  DefaultProc(m);
  PStr text;
  ReadText(text);
  int start, end;
  GetSelection(start, end);
  bool atEnd = end >= TextLength(Window);
  // With AppendOnly, strict checking applies only if the caret was at the end before the key and
  // still is after it. Without that option each character is checked strictly.
  bool strict = !(Check->Options & TUiEditCheck::AppendOnly) || (wasAtEnd && atEnd);
  char ctext[256];
  if (strict) {
    if (Check->CheckTyping(text, false)) {
      SetText(PStrToCStr(ctext, text));
      // The check may have added characters of its own, and the caret then has to follow them. If
      // "1" became "12" and the check made it "12.", the caret at 2 is not below the old length 1
      // and moves to 3. A caret inside the old text stays put.
      if (text.Len() > oldText.Len()) {
        if (start >= oldText.Len()) start = text.Len();
        if (end >= oldText.Len()) end = text.Len();
      }
    } else {
      SetText(PStrToCStr(ctext, oldText));
      start = oldStart;
      end = oldEnd;
    }
    // Setting the text resets the selection, so it is put back last in both cases.
    SetSelection(start, end);
  } else if (atEnd && !Check->CheckTyping(text, false)) {
    Check->ShowError();
  }
}

void TUiEdit::HandleKeyDown(TUiMessage& m) {
  // Tab arrives here when HandleGetDlgCode has asked for it, which it does while the contents are
  // bad. The key is then swallowed and the focus stays.
  if (m.WParam == VK_TAB && !CheckContents(true)) {
    m.Result = 0;
    return;
  }
  if (Check && (Check->Options & TUiEditCheck::AppendOnly) && GetLineCount() <= 1) {
    int start, end;
    GetSelection(start, end);
    bool wasAtEnd = end >= TextLength(Window);
    DefaultProc(m);
    GetSelection(start, end);
    // A key such as End has brought the caret to the end, where AppendOnly checking begins, so
    // text edited freely until now is examined at this point.
    if (!wasAtEnd && end >= TextLength(Window)) {
      PStr text;
      ReadText(text);
      if (!Check->CheckTyping(text, false)) Check->ShowError();
    }
    return;
  }
  DefaultProc(m);
}

void TUiEdit::HandleGetDlgCode(TUiMessage& m) {
  DefaultProc(m);
  // The contents are checked silently, since this is only a query. With good contents Tab is left
  // to the dialog, which moves the focus as usual.
  if (!CheckContents(false)) m.Result |= DLGC_WANTTAB;
}

// A window of the program: one with an object, or inside one.
static bool IsProgramWindow(HWND w) {
  // GetParent returns the owner of an owned popup, so the walk also reaches the program from its
  // popups.
  for (; w; w = GetParent(w))
    if (ObjectFromHandle(w)) return true;
  return false;
}

// Only a dialog gives a refused field the focus back, so only a field of a
// dialog takes part in the protocol.
void TUiEdit::HandleKillFocus(TUiMessage& m) {
  // For this message wParam is the window gaining the focus, null when there is none.
  HWND next = reinterpret_cast<HWND>(m.WParam);
  int nextId = next ? GetDlgCtrlID(next) : 0;
  auto dialog = dynamic_cast<TUiTemplateDialog*>(Parent);
  HWND dialogWindow = GetParent(Window);
  // The contents are checked last, once all else holds. OK and Cancel are exempt so that they can
  // be pressed from a bad field, and so is a move to another program.
  if (dialog && dialogWindow && dialog->Window == dialogWindow && IsFieldCheckArmed() && next &&
      IsProgramWindow(next) && nextId != IDOK && nextId != IDCANCEL && !CheckContents(false)) {
    DefaultProc(m);
    // Disarming before posting keeps other fields that lose the focus meanwhile from starting a
    // second round.
    DisarmFieldCheck(dialogWindow);
    // The message is posted because the focus change is still under way; the dialog acts on it
    // afterwards.
    PostMessageA(dialogWindow, WmUiFocusControl, reinterpret_cast<WPARAM>(Window), 0);
    m.Result = 0;
    return;
  }
  DefaultProc(m);
}

//--- TUiScrollBar

TUiScrollBar::TUiScrollBar(TUiObject* parent, int id, int x, int y, int w, int h, bool horizontal)
    : TUiControl(parent, id, nullptr, x, y, w, h) {
  // SBS_HORZ is zero, so a horizontal bar needs no extra bit. A thickness of 0 is replaced by the
  // system's standard one.
  if (!horizontal) Style |= SBS_VERT;
  if (horizontal && H == 0) H = GetSystemMetrics(SM_CYHSCROLL);
  if (!horizontal && W == 0) W = GetSystemMetrics(SM_CXVSCROLL);
}

const char* TUiScrollBar::ClassName() { return "Scrollbar"; }

void TUiScrollBar::AfterCreate() {
  TUiControl::AfterCreate();
  SetRange(0, 100, 1);
}

bool TUiScrollBar::Dispatch(TUiMessage& m) {
  switch (m.Route) {
    case NotifyRoute(SB_LINEUP): LineUp(m); return true;
    case NotifyRoute(SB_LINEDOWN): LineDown(m); return true;
    case NotifyRoute(SB_PAGEUP): PageUp(m); return true;
    case NotifyRoute(SB_PAGEDOWN): PageDown(m); return true;
    case NotifyRoute(SB_THUMBPOSITION): ThumbPosition(m); return true;
    case NotifyRoute(SB_THUMBTRACK): ThumbTrack(m); return true;
    case NotifyRoute(SB_TOP): Top(m); return true;
    case NotifyRoute(SB_BOTTOM): Bottom(m); return true;
  }
  return TUiControl::Dispatch(m);
}

// Each scroll code moves the bar, then the parent hears the bar's child command.
void TUiScrollBar::LineUp(TUiMessage& m) { MoveBy(-LineStep); DefaultNotify(m); }
void TUiScrollBar::LineDown(TUiMessage& m) { MoveBy(LineStep); DefaultNotify(m); }
void TUiScrollBar::PageUp(TUiMessage& m) { MoveBy(-PageStep); DefaultNotify(m); }
void TUiScrollBar::PageDown(TUiMessage& m) { MoveBy(PageStep); DefaultNotify(m); }
void TUiScrollBar::ThumbPosition(TUiMessage& m) { SetPosition(HIWORD(m.WParam)); DefaultNotify(m); }
void TUiScrollBar::ThumbTrack(TUiMessage& m) { SetPosition(HIWORD(m.WParam)); DefaultNotify(m); }

void TUiScrollBar::Top(TUiMessage& m) {
  // GetRange leaves its arguments alone when it fails, so they need starting values.
  int32_t min = 0, max = 0, page = 0;
  GetRange(min, max, page);
  SetPosition(min);
  DefaultNotify(m);
}

void TUiScrollBar::Bottom(TUiMessage& m) {
  int32_t min = 0, max = 0, page = 0;
  GetRange(min, max, page);
  // The system holds the position to max - page + 1: with a range of 0 to 100 and a page of 11,
  // the bar stops at 90.
  SetPosition(max);
  DefaultNotify(m);
}

void TUiScrollBar::GetRange(int32_t& min, int32_t& max, int32_t& page) {
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!Window || !GetScrollInfo(Window, SB_CTL, &si)) return;
  min = si.nMin;
  max = si.nMax;
  page = int32_t(si.nPage);
}

int32_t TUiScrollBar::GetPosition() {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // Without a window, or if the query fails, the answer is -1.
  if (!Window || !GetScrollInfo(Window, SB_CTL, &si)) return -1;
  return si.nPos;
}

void TUiScrollBar::SetRange(int32_t min, int32_t max, int32_t page) {
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, min, max, UINT(page), 0, 0};
  // The bar is not redrawn here; SetPosition does redraw it.
  if (Window) SetScrollInfo(Window, SB_CTL, &si, FALSE);
}

void TUiScrollBar::SetPosition(int32_t position) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, position, 0};
  if (Window) SetScrollInfo(Window, SB_CTL, &si, TRUE);
}

// Returns the position the system accepted. In a range from 0, moving by -10 from 5 ends at 0. A
// delta of 0 only reads.
int32_t TUiScrollBar::MoveBy(int32_t delta) {
  if (delta) SetPosition(GetPosition() + delta);
  return GetPosition();
}

uint16_t TUiScrollBar::ExchangeData(void* buffer, uint16_t direction) {
  int32_t v[3] = {0, 0, 0};  // minimum, maximum, position
  if (direction == UiExchangeRead) {
    int32_t page = 0;
    GetRange(v[0], v[1], page);
    v[2] = GetPosition();
    memcpy(buffer, v, 12);
  } else if (direction == UiExchangeWrite) {
    memcpy(v, buffer, 12);
    int32_t min = 0, max = 0, page = 0;
    GetRange(min, max, page);
    // The page size is not part of the 12-byte record, so the current one is carried over. The
    // range goes in before the position, which would otherwise be held to the old limits.
    SetRange(v[0], v[1], page);
    SetPosition(v[2]);
  }
  return 12;
}
