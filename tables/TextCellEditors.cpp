// The text cell editors and the edit that the text and number editors type into.
// Editors close themselves inside their own handlers: see CellEditors.cpp.
#include "tables/CellEditors.h"

#include <algorithm>

#include "core/SmallHelpers.h"
#include "core/Text1251.h"
#include "tables/CellEditorsShared.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableGrid.h"

namespace {
// Runs of line breaks keep their first character, and a 10 right after a kept 13.
std::string RegularLineBreaks(const std::string& text) {
  // "a\r\n\r\nb" becomes "a\r\nb": the pair is kept and the breaks after it are skipped, so empty
  // lines do not survive storing.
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

//--- text

TTextCellEditor::TTextCellEditor(TEditController* controller) : TColoredCellEditor(controller) { ButtonSpace = 0; }

void TTextCellEditor::CreateParts() { Edit = new TCellEdit(this); }

HWND TTextCellEditor::FocusTarget() { return Edit ? Edit->Window : nullptr; }

// EN_UPDATE comes before the edit draws its changed text, so EditUpdated can take characters out
// before they are seen.
bool TTextCellEditor::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_COMMAND && LOWORD(m.WParam) == TCellEdit::kId && HIWORD(m.WParam) == EN_UPDATE) {
    EditUpdated();
    return true;
  }
  return TColoredCellEditor::Dispatch(m);
}

void TTextCellEditor::AfterCreate() {
  if (!Edit) CreateParts();
  // The styles are set before the base AfterCreate, and LoadText comes after it, because LoadText
  // does nothing while the edit has no window.
  if (Value && Value->ReadOnly) Edit->Style |= ES_READONLY;
  if (Value && Value->Lines > 1) {
    Edit->Style |= ES_AUTOVSCROLL | ES_WANTRETURN;
    Edit->AllowChars(MakeCharSet("\r\n"), true);
    Edit->LineCount = int32_t(Value->Lines);
  }
  TColoredCellEditor::AfterCreate();
  LoadText();
  // LoadText ends by marking the editor modified, so a newly opened one has to be reset here.
  SetModified(false);
}

void TTextCellEditor::LoadText() {
  if (!Edit || !Edit->Window) return;
  std::string text = GetInitialText();
  // CheckPosition counts from 1 and names the first character the user may edit. For "ABC-12" and
  // position 5, "ABC-" becomes the painted prefix and "12" goes into the edit. Position 0 or no
  // Value gives 1, meaning no prefix; position 20 is cut to 7, which leaves the edit empty.
  PrefixLength = Value ? int32_t(Value->CheckPosition) : 0;
  PrefixLength = std::clamp<int32_t>(PrefixLength, 1, int32_t(text.size()) + 1);
  Prefix.clear();
  PrefixWidth = 0;
  std::string rest = text;
  if (PrefixLength > 1) {
    Prefix = text.substr(0, size_t(PrefixLength - 1));
    rest = text.substr(size_t(PrefixLength - 1));
    // The width is measured with the font that Paint draws the prefix in, since PlaceEdit starts
    // the edit right after it.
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
  // The limits must be in place before the text is shown, because the edit cuts a text set into it
  // at MaxLength.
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
  // PrefixLength is one more than the number of prefix characters, so 2 is the first value with
  // something to put in front.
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
  // With a client area of 100 by 20, a border of 1, a prefix of 30 and a ButtonSpace of 16, the
  // edit starts at 31 and is 100 - 16 - 30 - 2 = 52 wide and 18 high. A cell too small for this
  // gives 0, not a negative size.
  MoveWindow(Edit->Window, PrefixWidth + b, b, std::max(0, int(r.right) - ButtonSpace - PrefixWidth - 2 * b),
             std::max(0, int(r.bottom) - 2 * b), TRUE);
}

void TTextCellEditor::Paint(HDC dc, PAINTSTRUCT& ps) {
  // The prefix is no part of the edit: it is drawn on the strip that PlaceEdit leaves free.
  // DT_NOPREFIX keeps an "&" in it as a plain character.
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
  // Checked gets only what stands in the edit, without the prefix, while the cell below gets both.
  // The cast relies on the kind tested here.
  if (Value && (Value->GetKind() == kCellValueText || Value->GetKind() == kCellValueAccount))
    static_cast<TTextCellValue*>(Value)->Checked = PStr(EditText().substr(0, 255));
  std::string text = GetEditText();
  // The limit counts the prefix too. Cutting comes before the trimming of trailing control
  // characters, as it can split a line break: "abcd\r\nx" cut to 5 leaves "abcd\r", which is then
  // stored as "abcd".
  if (Edit && int(text.size()) > Edit->MaxLength) text.resize(size_t(std::max(0, Edit->MaxLength)));
  while (!text.empty() && uint8_t(text.back()) < 32) text.pop_back();
  Controller->SetCellText(RegularLineBreaks(text));
  AfterStore();
}

void TTextCellEditor::EditUpdated() {
  Controller->TextChanging();
  if (Edit && Edit->Window) {
    // HandleChar stops single typed characters; this pass also catches pasted ones. Characters
    // below 32 pass without a look at Allowed, but they count towards MaxLength like the others.
    std::string text = EditText(), kept;
    for (char c : text)
      if (int(kept.size()) < Edit->MaxLength && (uint8_t(c) < 32 || Edit->Allowed[uint8_t(c)])) kept += c;
    // The text is set again only when something was dropped. The kept text passes the same test
    // unchanged, so a further update does not loop.
    if (kept != text) {
      DWORD start = 0;
      SendMessageA(Edit->Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
      SetWindowTextA(Edit->Window, kept.c_str());
      // Setting the text loses the caret, so it is put back, at most at the end: with letters not
      // allowed, "12a" and the caret at 3 become "12" and 2.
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
  // The edit is multiline even for a single line of text, which is why HandleChar has to hold back
  // Enter when LineCount is 1.
  Style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_MULTILINE;
  for (int c = 32; c < 256; ++c) Allowed.set(size_t(c));
}

void TCellEdit::AfterCreate() {
  TUiControl::AfterCreate();
  // EM_LIMITTEXT takes 0 as "no limit of its own", so the smallest value sent is 1.
  SendMessageA(Window, EM_LIMITTEXT, WPARAM(std::max(1, MaxChars)), 0);
}

// MaxLength bounds the whole text and MaxChars what can be entered, which is never more: 300 and
// 400 become 255 and 255, while 20 and 8 stay. Before the window exists the values are only kept,
// and AfterCreate sends them.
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
  // The owner may close the editor while it handles the key, so callers return at once and touch
  // no member afterwards.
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
      // EM_LIMITTEXT does not hold for WM_SETTEXT, so the text is cut here. The copy has to live
      // until DefaultProc has read it through LParam.
      if (MaxLength >= 0 && int(text.size()) > MaxLength) text.resize(size_t(MaxLength));
      m.LParam = reinterpret_cast<LPARAM>(text.c_str());
      DefaultProc(m);
      Owner->SetModified(true);
      return true;
    }
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(m.WParam);
      // Focus going to the owner or to one of its child windows stays within the editor and does
      // not count as leaving.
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
      // Without these flags a dialog manager would take arrows, Tab and Enter for itself, and
      // HandleKeyDown would not see them.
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
        // Enter starts a new line only while lines are left and the caret is neither at the start
        // nor right after a break, which would make an empty line. With LineCount 3, "ab\r\ncd"
        // and the caret at its end, one break is below 2, so the edit takes the key and the cell
        // is asked for 1 + 2 = 3 lines. With two breaks the key goes to the owner.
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
        // A caret that did not move was already on the first or last line, so the arrow is passed
        // on to the owner.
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
  // Only characters from 32 on are tested, so that Backspace and other control characters still
  // reach the edit.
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
  // The casts to short keep the sign: screen coordinates are negative on a monitor left of or
  // above the main one.
  POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
  // An LParam of -1 means the menu was called from the keyboard, so it opens at the edit's top
  // left corner.
  if (m.LParam == -1) {
    p = POINT{0, 0};
    ClientToScreen(Window, &p);
  }
  // TPM_RETURNCMD hands the choice back here instead of posting WM_COMMAND; 0 means the menu was
  // closed without one.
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
      // The button's handler can destroy this edit, so after it no member may be used until the
      // hold says that the edit is alive.
      TUiHold self(this);
      // While this is 0, a window that takes the focus during the command does not make the edit
      // report FocusLeaving. It is set back only after the focus has returned.
      ForwardFocus = 0;
      TEditController* c = Owner->Controller.Get();
      if (auto editor = dynamic_cast<TRecordEditor*>(c->RecordEditor)) editor->HandleButton(3544);
      if (!self.Alive()) return;
      // The text is read again from the cell, which the command may have changed; what was typed
      // but not stored is replaced.
      if (auto text = dynamic_cast<TTextCellEditor*>(Owner)) text->LoadText();
      if (Window) SetFocus(Window);
      ForwardFocus = 1;
      return;
    }
  }
}

//--- texts with a choice

TTextChoiceCellEditor::TTextChoiceCellEditor(TEditController* controller) : TButtonCellEditor(controller) {}

bool TTextChoiceCellEditor::RunPicker(bool& linesChanged) {
  // Lines are counted by their 13s: "a\r\nb" has one and so gives 2, and an empty text gives 1.
  auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\r') + 1; };
  const std::string before = EditText();
  std::string text = before;
  TUiHold self(this);
  bool accepted = Controller->PickText(Controller->Grid()->Window, text);
  linesChanged = false;
  // The picker can outlive the editor. The caller then still gets the answer, with linesChanged
  // false, and no member is touched.
  if (!self.Alive()) return accepted;
  if (accepted) {
    linesChanged = lines(text) != lines(before);
    if (text != before) Modified = 1;
    ShowEditText(text);
  }
  return accepted;
}
