// The editable combo box with a remembered edit selection.
#include "winframe/TUiEditCombo.h"

#include <commctrl.h>

#include <algorithm>

#include "winframe/GridInternal.h"
#include "winframe/TUiDialog.h"

// textLength counts the length byte of a short string, hence the ceiling of 256 for 255
// characters.
TUiEditCombo::TUiEditCombo(TUiDialog* parent, const RECT& r, int textLength)
    : TUiControl(parent, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top),
      TextLength(std::clamp(textLength, 1, 256)) {
  Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL;
  EnableExchange();
}

TUiEditCombo* TUiEditCombo::Construct(TUiDialog* parent, int column, int row, int widthChars, int textLength) {
  if (!parent) return nullptr;
  RECT r = parent->CellRect(column, row, widthChars, 1, false);
  // The arrow button takes its width from the control, so it is added to keep widthChars for the
  // text.
  r.right += GetSystemMetrics(SM_CXVSCROLL);
  r.bottom += 15 * parent->LineHeight();  // the drop-down list
  return new TUiEditCombo(parent, r, textLength);
}

const char* TUiEditCombo::ClassName() { return "COMBOBOX"; }

// The edit child exists only once the combo has its window, so it is looked up and hooked here. If
// the lookup fails, EditWindow stays null and EditFocused answers false, which leaves InsertText
// with RememberedSel.
void TUiEditCombo::AfterCreate() {
  TUiControl::AfterCreate();
  SendMessageA(Window, CB_SETEXTENDEDUI, TRUE, 0);
  // One less for the length byte: a TextLength of 21 allows 20 typed characters.
  SendMessageA(Window, CB_LIMITTEXT, TextLength - 1, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (GetComboBoxInfo(Window, &info)) EditWindow = info.hwndItem;
  if (EditWindow) SetWindowSubclass(EditWindow, EditHook, 1, reinterpret_cast<DWORD_PTR>(this));
}

// The hook holds a bare pointer to this object, so it must come off before the object goes.
void TUiEditCombo::Destruct() {
  if (EditWindow && IsWindow(EditWindow)) RemoveWindowSubclass(EditWindow, EditHook, 1);
  EditWindow = nullptr;
  TUiControl::Destruct();
}

// Sees the edit part's messages before the edit part does. FilterEditMessage comes first, and a
// message it consumes also skips the bookkeeping of the selection below.
LRESULT CALLBACK TUiEditCombo::EditHook(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  auto self = reinterpret_cast<TUiEditCombo*>(ref);
  TUiMessage m;
  m.Window = w;
  m.Msg = msg;
  m.WParam = wp;
  m.LParam = lp;
  if (self->FilterEditMessage(m)) return m.Result;
  if (msg == WM_SETFOCUS) self->RememberedSel = 0;
  // Asked before the loss of focus is passed on, and kept for InsertText, which a button elsewhere
  // calls when the focus has already moved.
  if (msg == WM_KILLFOCUS && self->Window)
    self->RememberedSel = uint32_t(SendMessageA(self->Window, CB_GETEDITSEL, 0, 0));
  // The edit window can go before Destruct runs; clearing EditWindow then keeps Destruct from
  // touching it.
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(w, EditHook, 1);
    self->EditWindow = nullptr;
  }
  return DefSubclassProc(w, msg, wp, lp);
}

bool TUiEditCombo::FilterEditMessage(TUiMessage&) { return false; }

uint16_t TUiEditCombo::DataSize() { return uint16_t(TextLength); }

std::string TUiEditCombo::GetData() {
  std::string text(TextLength, '\0');
  // The count given to GetWindowTextA includes the terminating zero, so at most TextLength - 1
  // characters come back.
  int n = Window ? GetWindowTextA(Window, text.data(), TextLength) : 0;
  text.resize(std::max(n, 0));
  return text;
}

void TUiEditCombo::SetData(const std::string& text) {
  if (!Window) return;
  // CB_LIMITTEXT restrains typing only, not text set by the program, so the cut is made here.
  SetWindowTextA(Window, text.substr(0, TextLength - 1).c_str());
  FitTexts();
}

// Wide enough to show whole its text and every item: a width counted in
// average characters cuts wide capitals. Measured again when the dialog's
// font arrives, as the edit part's margins follow it.
void TUiEditCombo::FitTexts() {
  TUiDialog* d = trw::GridDialog(Parent);
  if (!d || !Window) return;
  d->WidenToHold(this, EditWindow, GetData());
  int n = int(SendMessageA(Window, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    int length = int(SendMessageA(Window, CB_GETLBTEXTLEN, i, 0));
    // Skips empty items and the negative answer of a failed call.
    if (length <= 0) continue;
    std::string item(length + 1, '\0');
    SendMessageA(Window, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
    // An item longer than the field can hold is measured only as far as it would fit there.
    item.resize(std::min(length, TextLength - 1));
    d->WidenToHold(this, EditWindow, item);
  }
}

bool TUiEditCombo::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_SETFONT) {
    // The font must be in place before the texts are measured with it.
    DefaultProc(m);
    FitTexts();
    return true;
  }
  return TUiControl::Dispatch(m);
}

// Answers the size whatever the direction, so a call that neither reads nor writes just asks for
// it.
uint16_t TUiEditCombo::ExchangeData(void* buffer, uint16_t direction) {
  if (direction == UiExchangeRead) trw::TextToBuffer(GetData(), buffer, DataSize());
  if (direction == UiExchangeWrite) SetData(trw::TextFromBuffer(buffer, DataSize()));
  return DataSize();
}

// Without the focus the selection is only noted, and the next InsertText uses it. SelectAll's end
// of -1 becomes 0xFFFF in the high word.
void TUiEditCombo::SetEditSel(int start, int end) {
  if (EditFocused())
    SendMessageA(Window, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  else
    RememberedSel = uint32_t(MAKELONG(start, end));
}

// Into the place the user left: the current selection while the edit part has
// the focus, else the one remembered when it lost it.
void TUiEditCombo::InsertText(const unsigned char* text) {
  if (!Window) return;
  uint32_t sel = EditFocused() ? uint32_t(SendMessageA(Window, CB_GETEDITSEL, 0, 0)) : RememberedSel;
  std::string current = GetData();
  size_t length = current.size();
  size_t start = std::min<size_t>(LOWORD(sel), length);
  // 0xFFFF stands for the end of the text, as SelectAll leaves it. Both ends are held within the
  // present text, which may have become shorter since the selection was remembered.
  size_t end = HIWORD(sel) == 0xFFFF ? length : std::min<size_t>(HIWORD(sel), length);
  if (end < start) std::swap(start, end);
  PStr inserted;
  if (text) PStrFromHeap(text, inserted);
  // With "ABCDEF", a selection from 2 to 4 and "xy" inserted, the result is "ABxyEF" and the caret
  // lands at 4.
  std::string result = current.substr(0, start) + std::string(inserted.View()) + current.substr(end);
  SetData(result);
  int caret = int(std::min<size_t>(start + inserted.Len(), size_t(TextLength - 1)));
  // Without the focus this moves RememberedSel behind the insertion, so a second insertion follows
  // the first instead of replacing the old selection.
  SetCaret(caret);
}

void TUiEditCombo::Clear() {
  // CB_RESETCONTENT empties the edit part as well as the list.
  if (Window) SendMessageA(Window, CB_RESETCONTENT, 0, 0);
}

void TUiEditCombo::AddString(const unsigned char* text) {
  if (!Window) return;
  PStr s;
  if (text) PStrFromHeap(text, s);
  std::string c(s.View());
  SendMessageA(Window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.c_str()));
  // Only the new item is measured here; FitTexts goes over the whole list.
  if (TUiDialog* d = trw::GridDialog(Parent)) d->WidenToHold(this, EditWindow, c.substr(0, TextLength - 1));
}
