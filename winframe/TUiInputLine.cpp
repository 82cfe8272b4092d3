// The input line of the grid dialogs.
#include "winframe/TUiInputLine.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include "core/FileUtils.h"
#include "core/SmallHelpers.h"
#include "core/TListNode.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiThemedButton.h"

//--- construction

// A field built by `build`, or nil (and nothing left behind) when it fails.
template <class Build>
static TUiInputLine* MakeField(TUiDialog* parent, Build build) {
  if (!parent) return nullptr;
  auto field = new TUiInputLine(parent);
  if (!build(field)) {
    TUiObject::Free(field);
    return nullptr;
  }
  return field;
}

// Position and size are zero here; Place fills them in once the object is complete.
TUiInputLine::TUiInputLine(TUiDialog* parent) : TUiEdit(parent, -1, "", 0, 0, 0, 0, 1, false) {}

TUiInputLine* TUiInputLine::Construct(TUiDialog* parent, int column, int row, int width, uint16_t lines,
                                      uint16_t options) {
  return MakeField(parent, [&](TUiInputLine* f) { return f->Place(column, row, width, lines, options); });
}

TUiInputLine* TUiInputLine::ConstructText(TUiDialog* parent, int column, int row, uint16_t options) {
  // The low byte serves as both width and maximal length: options 0x020A give a field of 10
  // characters with a drop button.
  return Construct(parent, column, row, options & kInputMaxLength, 1, options);
}

TUiInputLine* TUiInputLine::ConstructPassword(TUiDialog* parent, int column, int row, uint16_t options) {
  TUiInputLine* f = ConstructText(parent, column, row, options);
  if (f) f->Style |= ES_PASSWORD;
  return f;
}

TUiInputLine* TUiInputLine::ConstructMultiLine(TUiDialog* parent, int column, int row, int width,
                                               uint16_t lines, uint16_t options) {
  TUiInputLine* f = Construct(parent, column, row, width, lines, options);
  if (f) f->MakeMultiLine();
  return f;
}

// The data buffer holds at most 255 characters; the control may be limited otherwise.
TUiInputLine* TUiInputLine::ConstructLongText(TUiDialog* parent, int column, int row, int width,
                                              uint16_t limit) {
  // Passing the bare mask as options means length 255 with no option bits set, so TextLimit
  // becomes 256.
  TUiInputLine* f = Construct(parent, column, row, width, 1, kInputMaxLength);
  if (f) f->LimitText = limit;
  return f;
}

TUiInputLine* TUiInputLine::ConstructSpin(TUiDialog* parent, int column, int row, uint16_t options) {
  TUiInputLine* f = ConstructText(parent, column, row, options);
  if (f && (options & kInputSpin)) f->AddSpin();
  return f;
}

bool TUiInputLine::Place(int column, int row, int width, uint16_t lines, uint16_t options) {
  auto dialog = dynamic_cast<TUiDialog*>(Parent);
  if (!dialog) return false;
  // For example 0x0301 is one text line in a field three grid lines high, while 0x0004 means four
  // for both.
  int count = lines & 0xFF;
  int height = (lines >> 8) ? (lines >> 8) : count;
  int maxLength = options & kInputMaxLength;
  RECT r = dialog->CellRect(column, row, width + 2, std::max(1, height), (options & kInputWideChars) != 0);
  // A derived field that knows its width in pixels replaces the grid width, plus two average
  // characters of margin.
  if (int pixels = PixelWidth(); pixels > 0) r.right = r.left + pixels + 2 * dialog->CharWidth;
  // Several lines are measured by the font instead of the grid: three lines at a CharHeight of 16
  // take 3 * 17 + 2 = 53 pixels.
  if (count > 1) r.bottom = r.top + count * (dialog->CharHeight + 1) + 2;
  bool sunken = WinVersionCode >= 6;  // Windows 95 and later draw a client edge
  if (sunken) InflateRect(&r, 1, 1);
  X = r.left;
  Y = r.top;
  W = r.right - r.left;
  H = r.bottom - r.top;
  // One more than the characters, for the length byte of the exchanged string or the closing zero
  // of the window text: 20 characters give 21. LimitText counts characters alone.
  TextLimit = uint16_t(maxLength + 1);
  LimitText = uint16_t(maxLength);
  EnableExchange();
  Style &= ~DWORD(WS_BORDER);
  if (count > 1) WrapLines();
  if (options & kInputReadOnly) Style |= ES_READONLY;
  if (sunken) ExStyle |= WS_EX_CLIENTEDGE;
  Accepted.reset();
  for (int c = 32; c < 256; ++c) Accepted.set(c);
  Options = options & ~kInputMaxLength;
  // The drop button wins when both bits are set. The field's rectangle is already final here, as
  // the button is built from this field.
  if (options & kInputDrop)
    Button = TUiThemedButton::ConstructDrop(dialog, this);
  else if (options & kInputAdd)
    Button = TUiThemedButton::ConstructAdd(dialog, this);
  if (Button) dialog->ExtendToFit(Button, true);
  return true;
}

void TUiInputLine::AddSpin() {
  auto dialog = static_cast<TUiDialog*>(Parent);
  Spin = new TUiSpinButton(dialog, this);
  dialog->ExtendToFit(Spin, true);
  // Place has already made the button, so it is moved: a spin at X 100, 16 wide, with a CharWidth
  // of 9 puts it at 119. The dialog is then extended again for the new place.
  if (Button) {
    Button->X = Spin->X + Spin->W + dialog->CharWidth / 3;
    dialog->ExtendToFit(Button, true);
  }
}

// A long text wraps at words onto the next lines, as the user sees it in the
// journal, instead of scrolling sideways out of sight.
void TUiInputLine::WrapLines() {
  // With ES_AUTOHSCROLL a multi-line edit would not wrap. ES_WANTRETURN makes Enter start a new
  // line instead of pressing the dialog's default button.
  Style &= ~DWORD(ES_AUTOHSCROLL);
  Style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
}

void TUiInputLine::MakeMultiLine() {
  WrapLines();
  // Place wraps a field of several lines too but leaves this flag off; Up and Down then stay
  // inside the field.
  MultiLineKeys = true;
}

//--- messages

bool TUiInputLine::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_SETFOCUS: HandleSetFocus(m); return true;
      case WM_ENABLE: HandleEnable(m); return true;
      case WM_SETFONT:  // the dialog's font sets the margins the text must fit in
        // The edit must have taken the new font before FitText measures with it.
        DefaultProc(m);
        FitText();
        return true;
    }
  }
  return TUiEdit::Dispatch(m);
}

uint16_t TUiInputLine::ExchangeData(void* buffer, uint16_t direction) {
  if (direction == UiExchangeRead) {
    GetData(buffer);
  } else if (direction == UiExchangeWrite) {
    SetData(buffer);
    FitText();
  }
  // The size is returned for any direction, so a value that is neither read nor write just asks
  // for it.
  return DataSize();
}

// A one-line field widens to show whole the text it is given: a width counted
// in average characters cuts wide capitals. Its side windows move along.
void TUiInputLine::FitText() {
  auto dialog = dynamic_cast<TUiDialog*>(Parent);
  // Multi-line fields wrap instead of widening, and a password field keeps its width.
  if (!dialog || !Window || (GetWindowLongA(Window, GWL_STYLE) & (ES_MULTILINE | ES_PASSWORD))) return;
  PStr text;
  GetText(text);
  int grow = dialog->WidenToHold(this, Window, std::string(text.View()));
  if (grow <= 0) return;
  for (TUiWindow* side : {static_cast<TUiWindow*>(Spin), static_cast<TUiWindow*>(Button)}) {
    if (!side) continue;
    // The stored position moves even before the side window exists; an existing window is moved to
    // match.
    side->X += grow;
    if (side->Window)
      SetWindowPos(side->Window, nullptr, side->X, side->Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    dialog->ExtendToFit(side, false);
  }
  if (dialog->Placed) dialog->CenterAndSize();
}

// The side button comes and goes with its field.
void TUiInputLine::HandleShowWindow(TUiMessage& m) {
  // LParam is 0 when the field itself is shown or hidden; other values report a change of the
  // parent, which takes the button along anyway.
  if (Button && Button->Window && m.LParam == 0) ShowWindow(Button->Window, m.WParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  TUiEdit::HandleShowWindow(m);
}

void TUiInputLine::MoveBy(int32_t dx, int32_t dy) {
  TUiEdit::MoveBy(dx, dy);
  if (Button) Button->MoveBy(dx, dy);
}

// Only the close with OK checks (the flag set); leaving the field never does.
bool TUiInputLine::CheckContents(bool showError) {
  if (!showError) return true;
  PStr text;
  GetText(text);
  PStr copy = text;
  bool ok = Validate(copy);
  // Validate may rewrite its copy or the field itself, so the field is read afresh and written
  // only if it differs from the copy. This happens even when the check fails.
  GetText(text);
  if (!(copy == text)) SetText(copy);
  return ok;
}

void TUiInputLine::HandleChar(TUiMessage& m) {
  // Control codes such as Backspace and Ctrl+C pass unchecked. The bound of 256 keeps the index
  // inside the set; refused characters beep and go no further.
  if (m.WParam < 32 || (m.WParam < 256 && Accepted.test(m.WParam))) {
    TUiEdit::HandleChar(m);
    return;
  }
  BeepSimple();
  m.Result = 0;
}

void TUiInputLine::KeyToParent(TUiMessage& m) {
  SendMessageA(GetParent(Window), WM_KEYDOWN, m.WParam, m.LParam);
  // The edit does not get the key as well, so its caret stays put.
  m.Result = 0;
}

bool TUiInputLine::MayLeaveUp() {
  if (!MultiLineKeys) return !IsMultiLine();
  int start, end;
  GetSelection(start, end);
  // EM_LINEFROMCHAR with -1 asks for the caret's line, counted from 0. With a selection the key
  // stays in the field.
  return start == end && SendMessageA(Window, EM_LINEFROMCHAR, WPARAM(-1), 0) == 0;
}

bool TUiInputLine::MayLeaveDown() {
  int lines = GetLineCount();
  if (!MultiLineKeys) return !IsMultiLine();
  if (lines <= 1) return true;
  int start, end;
  GetSelection(start, end);
  // Of four lines the last has index 3, hence lines - 1.
  return start == end && SendMessageA(Window, EM_LINEFROMCHAR, WPARAM(-1), 0) == lines - 1;
}

void TUiInputLine::HandleKeyDown(TUiMessage& m) {
  switch (m.WParam) {
    case VK_PRIOR:
    case VK_NEXT:  // record dialogs page with them
      KeyToParent(m);
      return;
    case VK_UP:
      if (MayLeaveUp()) {
        KeyToParent(m);
        return;
      }
      break;
    case VK_DOWN:
      if (MayLeaveDown()) {
        // Outside MultiLineKeys fields Down works the side button and reaches the dialog when
        // there is none. F2 works the button in either kind.
        if (!MultiLineKeys && HasButton()) {
          PressButton();
          m.Result = 0;
        } else {
          KeyToParent(m);
        }
        return;
      }
      break;
    case VK_F2:
      if (HasButton()) {
        PressButton();
        m.Result = 0;
        return;
      }
      break;
  }
  TUiEdit::HandleKeyDown(m);
}

// The dialog manager selects the text before it moves the focus, so the caret
// rule set here wins when the field is entered with Tab.
void TUiInputLine::HandleSetFocus(TUiMessage& m) {
  DefaultProc(m);
  if (Options & kInputCaretEnd) {
    // EM_LINELENGTH takes a character position, so 0 means the first line: for "abc" and "def" on
    // two lines the caret goes to 3.
    int firstLine = int(SendMessageA(Window, EM_LINELENGTH, 0, 0));
    SetCaret(firstLine);
  } else if (Options & kInputCaretStart) {
    SetCaret(0);
  }
}

void TUiInputLine::HandleEnable(TUiMessage& m) {
  if (Button && Button->Window) {
    EnableWindow(Button->Window, BOOL(m.WParam));
    ShowWindow(Button->Window, m.WParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  DefaultProc(m);
}

//--- hooks

uint16_t TUiInputLine::DataSize() { return TextLimit; }

void TUiInputLine::SetData(const void* buffer) {
  auto b = static_cast<const unsigned char*>(buffer);
  // The buffer starts with a length byte. With a TextLimit of 11, a length of 40 is cut to 10
  // characters.
  size_t length = std::min<size_t>(b[0], DataSize() - 1u);
  SetText(PStr(std::string_view(reinterpret_cast<const char*>(b + 1), length)));
}

void TUiInputLine::GetData(void* buffer) {
  PStr text;
  GetText(text);
  // Copies the length byte and the used characters; the rest of the caller's buffer keeps its old
  // contents.
  memcpy(buffer, text.b, size_t(text.Len()) + 1);
}

void TUiInputLine::SpareHook(void*) {}
bool TUiInputLine::Validate(PStr&) { return true; }
bool TUiInputLine::ButtonPressed(PStr&) { return false; }
bool TUiInputLine::HasButton() { return Button != nullptr; }
int TUiInputLine::PixelWidth() { return 0; }
// The default passes the text on to ButtonPressed, so a derived field can override either; false
// means the text stays as it was.
bool TUiInputLine::RunButton(PStr& text) { return ButtonPressed(text); }
bool TUiInputLine::StepValue(bool) { return false; }

TPtrNode* TUiInputLine::AttachedWindows() {
  TPtrNode* chain = nullptr;
  if (Button) chain = NewPtrNode(Button, chain);
  if (Spin) chain = NewPtrNode(Spin, chain);
  return chain;
}

//--- operations

void TUiInputLine::GetText(PStr& text) {
  char buffer[257] = "";
  // The count includes the closing zero, so at most TextLimit - 1 characters arrive. Trailing
  // blanks are cut below, and without a window the text is empty.
  if (Window) GetWindowTextA(Window, buffer, std::min<int>(TextLimit, sizeof buffer));
  CStrToPStr(buffer, text);
  PStrTrimRight(text, text);
}

void TUiInputLine::SetText(const PStr& text) {
  if (!Window) return;
  char wanted[256];
  CopyPStrToCStr(wanted, size_t(std::max(0, MaxLength())), text);  // cut to the maximal length
  char current[257] = "";
  GetWindowTextA(Window, current, sizeof current);
  // An equal text is left alone, because setting it again would reset the caret and the selection.
  if (strcmp(current, wanted) != 0) SetWindowTextA(Window, wanted);
}

void TUiInputLine::PutData(const void* buffer) {
  // Zero-filled because GetData leaves the tail untouched and the whole block is compared; the
  // caller's buffer must hold DataSize() bytes. If only the tails differ, SetData runs but SetText
  // finds nothing to change.
  std::vector<unsigned char> current(DataSize(), 0);
  GetData(current.data());
  if (memcmp(current.data(), buffer, current.size()) != 0) SetData(buffer);
}

void TUiInputLine::SetAllowedChars(const CharSet& chars, bool add) {
  if (add) Accepted |= chars; else Accepted &= ~chars;
}

bool TUiInputLine::IsEmpty() {
  PStr text;
  GetText(text);
  PStrTrim(text, text);
  return text.Len() == 0;
}

bool TUiInputLine::TakeModified() {
  if (!HasFocus() || !SendMessageA(Window, EM_GETMODIFY, 0, 0)) return false;
  // Reading the flag also clears it, so the next call answers false until the text is edited
  // again.
  SendMessageA(Window, EM_SETMODIFY, FALSE, 0);
  return true;
}

bool TUiInputLine::HasFocus() { return Window && GetFocus() == Window; }
bool TUiInputLine::IsMultiLine() { return Window && (GetWindowLongA(Window, GWL_STYLE) & ES_MULTILINE); }
void TUiInputLine::SelectAll() { if (Window) SetSelection(0, -1); }

int TUiInputLine::CaretPos() {
  if (!Window) return 0;
  int start, end;
  GetSelection(start, end);
  // The further end of a selection counts: 2 to 5 gives 5.
  return std::max(start, end);
}

void TUiInputLine::SetCaret(int position) { if (Window) SetSelection(position, position); }

// Posted, so the focus moves after the current message has been handled.
void TUiInputLine::TabToNext() { if (Window) PostMessageA(Window, WM_KEYDOWN, VK_TAB, 0); }

void TUiInputLine::NotifyChanged() {
  if (!Window) return;
  PostMessageA(GetParent(Window), WM_COMMAND, MAKEWPARAM(GetControlId(), EN_CHANGE),
               reinterpret_cast<LPARAM>(Window));
  // Setting the text from code clears the edit's modify flag; it is raised again so that
  // TakeModified sees the change.
  SendMessageA(Window, EM_SETMODIFY, TRUE, 0);
}

void TUiInputLine::PressButton() {
  PStr text;
  GetText(text);
  // False from the hook leaves text, focus and flag untouched. Otherwise the text is set before
  // the notice, so the parent reads the new one.
  if (!RunButton(text)) return;
  SetText(text);
  if (!(Options & kInputAdd)) TabToNext();
  NotifyChanged();
  if ((Options & kInputAdd) && Window) SetCaret(GetWindowTextLengthA(Window));
}

bool TUiInputLine::Step(bool up) {
  // StepValue makes the change itself and answers false when it cannot; the user then hears a beep
  // and no notice is sent.
  if (StepValue(up)) {
    NotifyChanged();
    return true;
  }
  BeepSimple();
  return false;
}
