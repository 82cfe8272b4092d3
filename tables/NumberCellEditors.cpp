// The number and money cell editors and their number edit.
// Editors close themselves inside their own handlers: see CellEditors.cpp.
#include "tables/CellEditors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/SmallHelpers.h"
#include "tables/CellEditorsShared.h"
#include "tables/TCellValue.h"
#include "tables/TTableGrid.h"
#include "winframe/FieldServices.h"
#include "winframe/TUiImageButton.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/VisualStyles.h"

namespace {
// Cuts blanks at both ends only; a text of nothing but blanks becomes empty.
std::string Trimmed(const PStr& text) {
  std::string s(text.View());
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// A typed number text as a number: separators dropped, "," taken as the point.
bool ParseNumberText(std::string text, long double& x) {
  // With a blank as separator "1 234,5" becomes "1234.5". The separator is tested before the comma
  // is turned into a point, so where the separator is itself a comma, "1,234" is read as 1234.
  // Text with nothing left gives false and x = 0.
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
}  // namespace

//--- numbers

TNumberCellEditor::TNumberCellEditor(TEditController* controller) : TButtonCellEditor(controller) {}

void TNumberCellEditor::CreateParts() {
  Edit = new TNumberEdit(this);
  Edit->Style |= ES_RIGHT;
  Edit->Allowed.reset();
  std::string allowed = "+-.,0123456789";
  // The exponent letters are let in for plain numbers only; other kinds, such as money, get
  // digits, signs, points and the separator.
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

// 255 is the answer when there is no value or it is not a numeric one; the cast of a null Value
// gives null.
uint8_t TNumberCellEditor::Decimals() {
  auto v = dynamic_cast<TNumericCellValue*>(Value);
  return v ? v->Decimals : 255;
}

// Collects the rules for typing, deleting, pasting and reformatting, and is built anew at each
// use. The length is kept between 1 and kNumberTextMax - 1: an edit with MaxChars 0 still gives 1,
// and with no edit the upper bound holds.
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
  // Blanks around the formatted number are cut before its length is compared with the edit's
  // limit.
  std::string s = Trimmed(text);
  if (Edit && int(s.size()) > Edit->MaxLength) s.resize(size_t(std::max(0, Edit->MaxLength)));
  return s;
}

// The first 8 bytes of the cell record are a double here and whole kopecks in the money editor, so
// each editor needs its own reading. Without a Value the text is that of 0.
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
  // The text goes to the controller even when it is no number; the value follows only when the
  // text can be read, so otherwise SetCellValue is not called.
  Controller->SetCellText(text);
  long double x = 0;
  if (ParseNumberText(text, x)) {
    TCellValueRecord r;
    // EncodeValue settles the 8 bytes: a double here, 64-bit kopecks for money. That is how the
    // money editor can use this same storing routine.
    EncodeValue(x, r);
    Controller->SetCellValue(r);
  }
  // Storing may end with the editor closing, so this call comes last and nothing of the editor is
  // touched after it.
  AfterStore();
}

void TNumberCellEditor::EncodeValue(long double x, TCellValueRecord& r) {
  double d = double(x);
  memcpy(r.Bytes, &d, 8);
}

bool TNumberCellEditor::WantsPickerOnEnter() { return EditText().empty(); }

// Only a cell whose stored value is zero lets the picker open by itself.
bool TNumberCellEditor::AllowsAutoOpen() {
  TCellValueRecord r = Controller->GetCellValue();
  double x = 0;
  memcpy(&x, r.Bytes, 8);
  return x == 0;
}

// A value with RekvOrOpr uses the hooked picker. Otherwise the calculator runs on the text of the
// edit, and its result comes back as text, which is formatted when it reads as a number and shown
// as it is when not.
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
  // The calculator lets other code run and the editor may be destroyed meanwhile. After it
  // returns, Alive must be asked before any member is touched, Busy included.
  TUiHold self(this);
  // Kept in a local variable for the step to the next cell at the end.
  TEditController* c = Controller.Get();
  Busy = 1;
  PStr result(text);
  bool accepted = RunCalculator(Edit ? Edit->Window : nullptr, PStr(text), result, 255);
  if (!self.Alive()) return;
  if (accepted) {
    std::string shown(result.View());
    // Accepting the same text again does not count as a change.
    if (shown != text) Modified = 1;
    long double x = 0;
    ShowEditText(ParseNumberText(shown, x) ? FormatValue(x) : shown);
  }
  FocusParts();
  Busy = 0;
  // Comes last, after Busy is cleared, because moving to another cell can close this editor.
  if (accepted && (c->Options & TEditController::kAdvanceAfterPick)) c->NextCell(false, true, false);
}

// Gives the picker the number now in the edit, and an empty edit gives 0. An accepted number is
// shown in the usual format even when it is unchanged.
bool TNumberCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  long double x = 0;
  ReadNumber(x);
  double d = double(x);
  TUiHold self(this);
  bool accepted = Controller->PickNumber(Edit ? Edit->Window : Window, d);
  if (!self.Alive()) return accepted;
  if (accepted && Edit && Edit->Window) {
    // Both sides are compared as doubles. A typed 0.1 read as a long double differs slightly from
    // its double, and comparing with x itself would report a change nobody made.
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
  // 0, 1 and 2 stay; 3 and more become 2, and so does the 255 of a value without its own setting.
  uint8_t d = TNumberCellEditor::Decimals();
  return d > 2 ? 2 : d;
}

// The record holds whole kopecks: 12345 is shown as the amount 123.45. An amount that formats as
// "NAN" is shown as "0".
std::string TMoneyCellEditor::GetInitialText() {
  TCellValueRecord r = Controller->GetCellValue();
  Kopecks k = 0;
  memcpy(&k, r.Bytes, 8);
  std::string s = FormatValue(KopecksToAmount(k));
  return s == "NAN" ? "0" : s;
}

// Below 9e16 the hundredths stay under 9e18 and fit a 64-bit integer, whose limit is about
// 9.22e18. So 1e17 gives INT64_MAX and -1e17 gives INT64_MIN. A NaN fails both comparisons and
// gives INT64_MAX.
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
  // The comparison after the pick is made in whole kopecks, so digits beyond the hundredths do not
  // count as a change.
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

// Takes the whole of WM_PASTE: the message is reported as handled even when the paste is refused,
// so the edit control cannot insert the text by itself afterwards.
bool TNumberEdit::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_PASTE) {
    // Only number-like text is pasted: blanks, ",", "-", ".", digits and the no-break space.
    std::string clip;
    // A clipboard that cannot be opened or holds no text leaves clip empty, which then counts as
    // not numeric: the field and its selection stay as they are.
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
    // The selection and text are read before pasting, both to work out the text that would result
    // and to put everything back if money refuses it.
    SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::string before = Text();
    // Tests the text as it would stand: "1234" with "23" selected and "99" pasted is "1" + "99" +
    // "4" = "1994". The bounds are cut to the text's length so that substr cannot throw.
    if (numeric && !PasteFits(before.substr(0, std::min<size_t>(start, before.size())) + clip +
                              before.substr(std::min<size_t>(end, before.size())))) {
      BeepSimple();  // cut to the field, it would be another number
      numeric = false;
    }
    if (numeric) {
      // The control does the insertion itself; lost decimals can be judged only on the complete
      // text it leaves, so that check follows.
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

// Two limits hold together. The whole text, separators included, must fit MaxChars, and the
// characters without separators and blanks must fit the form's length: "1 234" counts 5 for the
// first and 4 for the second.
bool TNumberEdit::PasteFits(const std::string& text) {
  const char sep = GetThousandsSep();
  int kept = 0;
  for (char c : text) kept += c != sep && c != ' ' && c != char(0xA0);
  return int(text.size()) <= std::max(1, MaxChars) && kept <= NumberOwner->TextForm().MaxLength;
}

// Setting a window's text clears the edit control's modify flag, so it is raised again; the caret
// is placed with nothing selected.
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
  // The caret is taken at the right end of the selection, and the selection is gone afterwards.
  int caret = int(std::max(start, end));
  std::string result = ReformatNumberText(NumberOwner->TextForm(), text, caret);
  // An unchanged text is not written again, which spares the control a needless repaint.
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
  // Other control characters, Enter and Escape among them, go to the common cell edit; backspace
  // changes the number and stays here.
  if (c < 32 && c != '\b') {
    TCellEdit::HandleChar(m);
    return;
  }
  NumberOwner->SetModified(true);
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // TypeNumberChar judges the character by the form, the text and the selection; the switch only
  // carries its decision out. A beep leaves at once, so a refused character causes no
  // reformatting.
  TNumberCharAction a = TypeNumberChar(NumberOwner->TextForm(), char(c), Text(), int(start), int(end));
  switch (a.Kind) {
    case TNumberCharAction::kBeep: BeepSimple(); return;
    case TNumberCharAction::kNone: break;
    case TNumberCharAction::kCaret: SendMessageA(Window, EM_SETSEL, WPARAM(a.Caret), LPARAM(a.Caret)); break;
    case TNumberCharAction::kPut: Put(a.Text, a.Caret); break;
    case TNumberCharAction::kDefault:
      // In effect only backspace gets through to the control's own handling.
      if (c >= 32) {  // nothing else belongs in a number
        BeepSimple();
        return;
      }
      DefaultProc(m);
      break;
  }
  if (a.Reformat) Reformat();
}

// Delete produces no WM_CHAR, so HandleChar cannot see it and it is handled as a key. Other keys
// go to the common cell edit.
void TNumberEdit::HandleKeyDown(TUiMessage& m) {
  if (m.WParam != VK_DELETE) {
    TCellEdit::HandleKeyDown(m);
    return;
  }
  Owner->StopIdleTimer();
  NumberOwner->SetModified(true);
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Works as with typed characters: the decision comes back as an action, and the text is
  // regrouped afterwards if asked.
  TNumberCharAction a = DeleteNumberChar(NumberOwner->TextForm(), Text(), int(start), int(end));
  m.Result = 0;
  if (a.Kind == TNumberCharAction::kBeep) BeepSimple();
  if (a.Kind == TNumberCharAction::kPut) Put(a.Text, a.Caret);
  if (a.Kind == TNumberCharAction::kDefault) DefaultProc(m);
  if (a.Reformat) Reformat();
}
