// The typed number fields.
#include "winframe/TUiNumberInput.h"

#include <algorithm>
#include <cstring>
#include <string>
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/SmallHelpers.h"
#include "core/Text1251.h"
#include "winframe/FieldServices.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiThemedButton.h"

namespace {
// Money, quantity and price fields read the separator switch once, when made; JumpsToPoint reads
// its switch when it is called.
bool SwitchOn(uint16_t bit) { return (NumberFormatSettings.switches & bit) != 0; }

template <class Field, class... A>
Field* Make(TUiDialog* parent, A... args) {
  if (!parent) return nullptr;
  auto f = new Field(parent);
  // A field that fails its setup goes through Free, not delete: it is already in the parent's
  // child ring and has to be taken out.
  if (!f->Setup(args...)) {
    TUiObject::Free(f);
    return nullptr;
  }
  return f;
}
}  // namespace

//--- fields with a spin

void TUiSpinInput::HandleShowWindow(TUiMessage& m) {
  // The spin is a separate window and has to follow the field. LParam is 0 when the call was made
  // for this very window, and SW_SHOWNOACTIVATE shows the spin without activating it.
  if (Spin && Spin->Window && m.LParam == 0) ShowWindow(Spin->Window, m.WParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  TUiInputLine::HandleShowWindow(m);
}

void TUiSpinInput::MoveBy(int32_t dx, int32_t dy) {
  TUiInputLine::MoveBy(dx, dy);
  if (Spin) Spin->MoveBy(dx, dy);
}

void TUiSpinInput::HandleEnable(TUiMessage& m) {
  if (Spin && Spin->Window) EnableWindow(Spin->Window, BOOL(m.WParam));
  TUiInputLine::HandleEnable(m);
}

bool TUiSpinInput::SpinOrButtonKey(TUiMessage& m) {
  bool spinKey = (m.WParam == VK_UP || m.WParam == VK_DOWN) && (Options & kInputSpin);
  if (spinKey) {
    Step(m.WParam == VK_UP);
  } else if (m.WParam == VK_F2 && Button) {
    PressButton();
  } else {
    return false;
  }
  m.Result = 0;
  return true;
}

void TUiSpinInput::HandleKeyDown(TUiMessage& m) {
  if (!SpinOrButtonKey(m)) TUiInputLine::HandleKeyDown(m);
}

//--- construction

TUiNumberInput* TUiNumberInput::Construct(TUiDialog* parent, int column, int row, uint16_t options,
                                          uint8_t decimals, long double minimum, long double maximum, bool grouped,
                                          bool calculator) {
  return Make<TUiNumberInput>(parent, column, row, options, decimals, minimum, maximum, grouped, calculator);
}

TUiNumberInput* TUiNumberInput::ConstructRange(TUiDialog* parent, int column, int row, int width, int32_t minimum,
                                               int32_t maximum, bool grouped) {
  // One word carries both the width and the option bits; Setup takes the width out again with
  // kInputMaxLength.
  return Make<TUiNumberInput>(parent, column, row, uint16_t(width | kInputSpin), uint8_t(0), (long double)minimum,
                              (long double)maximum, grouped, false);
}

bool TUiNumberInput::Setup(int column, int row, uint16_t options, uint8_t decimals, long double minimum,
                           long double maximum, bool grouped, bool calculator) {
  if (!Place(column, row, options & kInputMaxLength, 1, options)) return false;
  if (options & kInputSpin) AddSpin();
  Minimum = minimum;
  Maximum = maximum;
  Grouped = grouped;
  Decimals = decimals;
  calculator_ = calculator;
  SetAllowedChars(Accepted, false);
  SetAllowedChars(MakeCharSet("-.0123456789"), true);
  if (calculator) {
    auto dialog = static_cast<TUiDialog*>(Parent);
    Button = TUiThemedButton::ConstructCalc(dialog, this);
    // The button goes to the right of the spin, which must exist by now: with the spin at 100, 12
    // wide, and CharWidth 9 it lands at 115. The dialog is extended only once that place is final.
    if (Button && Spin) Button->X = Spin->X + Spin->W + dialog->CharWidth / 3;
    if (Button) dialog->ExtendToFit(Button, true);
  }
  return true;
}

TUiWordInput* TUiWordInput::ConstructRange(TUiDialog* parent, int column, int row, int width, int32_t minimum,
                                           int32_t maximum, bool grouped) {
  return Make<TUiWordInput>(parent, column, row, uint16_t(width | kInputSpin), uint8_t(0), (long double)minimum,
                            (long double)maximum, grouped, false);
}

TUiByteInput* TUiByteInput::Construct(TUiDialog* parent, int column, int row) {
  // The range starts at 1, so a stored 0 is shown but refused by Validate.
  return Make<TUiByteInput>(parent, column, row, uint16_t(3 | kInputSpin), uint8_t(0), 1.0L, 255.0L, false, false);
}

TUiCountInput* TUiCountInput::Construct(TUiDialog* parent, int column, int row) {
  return Make<TUiCountInput>(parent, column, row, uint16_t(2 | kInputSpin), uint8_t(0), 1.0L, 10.0L, false, false);
}

TUiCalcNumberInput* TUiCalcNumberInput::Construct(TUiDialog* parent, int column, int row, uint16_t options,
                                                  uint8_t decimals, long double minimum, long double maximum,
                                                  bool grouped) {
  return Make<TUiCalcNumberInput>(parent, column, row, options, decimals, minimum, maximum, grouped, true);
}

TUiMoneyInput* TUiMoneyInput::Construct(TUiDialog* parent, int column, int row) {
  // Decimals and separators are fixed here, so a change of the settings reaches only fields made
  // later.
  return Make<TUiMoneyInput>(parent, column, row, uint16_t(23), uint8_t(AmountDecimals()), -kMaxMoneyInput,
                             kMaxMoneyInput, SwitchOn(kNfSepInSums), true);
}

TUiQuantityInput* TUiQuantityInput::Construct(TUiDialog* parent, int column, int row) {
  return Make<TUiQuantityInput>(parent, column, row, uint16_t(18), kFreeDecimals, -kMaxQuantityInput,
                                kMaxQuantityInput, SwitchOn(kNfSepInSums), true);
}

TUiPriceInput* TUiPriceInput::Construct(TUiDialog* parent, int column, int row) {
  return Make<TUiPriceInput>(parent, column, row, uint16_t(23), kFreeDecimals, -kMaxMoneyInput, kMaxMoneyInput,
                             SwitchOn(kNfSepInSums), true);
}

//--- values

bool TUiNumberInput::ReadValue(const PStr& text, long double& value) {
  PStr t;
  PStrTrim(text, t);
  // The first byte of the text is its length, so this cuts it. Separators are still in it and
  // count towards the limit.
  if (t.Len() > kNumberTextMax) t.b[0] = kNumberTextMax;
  RemoveGroupingChars(t);
  value = 0;
  if (PStrToFloat(t, value)) return true;
  // The value is 0 after a failure; the GetData methods that ignore the result depend on it.
  value = 0;
  return false;
}

bool TUiNumberInput::ReadValue(long double& value) {
  PStr text;
  GetText(text);
  return ReadValue(text, value);
}

void TUiNumberInput::ValueText(long double value, PStr& text) {
  // Zero decimals are asked for as 255, the same as free ones; a field with 2 passes 2.
  int decimals = (Decimals == 0 || Decimals == kFreeDecimals) ? 255 : Decimals;
  FormatNumber(std::max(1, MaxLength()), decimals, decimals, text, Grouped, 0, value);
  // Only the padding goes: a blank may be the thousands separator.
  std::string s(text.View());
  size_t first = s.find_first_not_of(' ');
  s = first == std::string::npos ? std::string() : s.substr(first);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (int(s.size()) > MaxLength()) s.resize(size_t(std::max(0, MaxLength())));
  if (s == "NAN") s = "0";
  text = PStr(s);
}

void TUiNumberInput::SetValue(long double value) {
  PStr text;
  ValueText(value, text);
  SetText(text);
}

uint16_t TUiNumberInput::DataSize() { return 4; }

void TUiNumberInput::SetData(const void* buffer) {
  int32_t n;
  // The exchange buffer packs the fields one after another, so the number may be unaligned and is
  // copied as bytes. DataSize, SetData and GetData of a type must agree on its length.
  memcpy(&n, buffer, 4);
  SetValue(n);
}

// The value rounded to a whole number; a text that does not parse gives 0.
static int64_t RoundedValue(TUiNumberInput* f) {
  long double v = 0;
  if (!f->ReadValue(v)) return 0;
  long double r = RoundDecimals(0, v);
  // The bounds stay inside the range of int64_t, where the cast is defined; a value beyond them,
  // or one that is not a number, gives 0.
  return (r > -9.2e18L && r < 9.2e18L) ? int64_t(r) : 0;
}

void TUiNumberInput::GetData(void* buffer) {
  // Only the low 32 bits are kept: 4294967297 is stored as 1.
  int32_t n = int32_t(uint32_t(uint64_t(RoundedValue(this))));
  memcpy(buffer, &n, 4);
}

void TUiWordInput::SetData(const void* buffer) {
  uint16_t n;
  memcpy(&n, buffer, 2);
  SetValue(n);
}

void TUiWordInput::GetData(void* buffer) {
  // 65537 becomes 1 and -1 becomes 65535.
  uint16_t n = uint16_t(uint64_t(RoundedValue(this)));
  memcpy(buffer, &n, 2);
}

void TUiByteInput::SetData(const void* buffer) { SetValue(*static_cast<const uint8_t*>(buffer)); }

void TUiByteInput::GetData(void* buffer) { *static_cast<uint8_t*>(buffer) = uint8_t(uint64_t(RoundedValue(this))); }

// The 10 bytes of the x87 extended format; long double takes 16 bytes in memory here.
void TUiCalcNumberInput::SetData(const void* buffer) {
  long double v = 0;
  memcpy(&v, buffer, 10);
  SetValue(v);
}

void TUiCalcNumberInput::GetData(void* buffer) {
  long double v = 0;
  // The stored number is the one parsed from the text, so digits the formatting dropped are gone;
  // a text that does not parse stores 0.
  ReadValue(v);
  memcpy(buffer, &v, 10);
}

void TUiMoneyInput::SetData(const void* buffer) {
  Kopecks k;
  memcpy(&k, buffer, 8);
  SetValue(KopecksToAmount(k));
}

void TUiMoneyInput::GetData(void* buffer) {
  long double v = 0;
  ReadValue(v);
  // The text holds an amount and the buffer Kopecks; the rounding is done on the way out,
  // KopecksToAmount on the way in.
  Kopecks k = RoundKopecks(v);
  memcpy(buffer, &k, 8);
}

void TUiQuantityInput::SetData(const void* buffer) {
  double d;
  memcpy(&d, buffer, 8);
  SetValue(d);
}

void TUiQuantityInput::GetData(void* buffer) {
  long double v = 0;
  ReadValue(v);
  double d = double(v);
  memcpy(buffer, &d, 8);
}

//--- checks, steps and the calculator

bool TUiNumberInput::Validate(PStr& text) {
  long double v = 0;
  if (!ReadValue(text, v)) {
    ShowErrorBox(Parent, "Неправильно введено число"_ru);
    return false;
  }
  // Both limits are themselves allowed values. With equal limits, or both at 0, RangeInForce is
  // false and the number is not compared.
  if (RangeInForce() && (v < Minimum || v > Maximum)) {
    ShowErrorBox(Parent, NumberRangeText(Minimum, Maximum));
    return false;
  }
  return true;
}

bool TUiNumberInput::StepValue(bool up) {
  long double v = 0;
  if (!ReadValue(v)) return false;
  if (up) {
    // Only the limit ahead stops a step: in a range of 1 to 10, a value of 15 steps down to 14 but
    // not up.
    if (RangeInForce() && v >= Maximum) return false;
    v += 1;
  } else {
    if (RangeInForce() && v <= Minimum) return false;
    v -= 1;
  }
  SetValue(v);
  return true;
}

// The calculator types open it with F2 or their button, never with Down.
bool TUiNumberInput::HasButton() { return calculator_ ? false : TUiSpinInput::HasButton(); }

bool TUiNumberInput::ButtonPressed(PStr& text) {
  if (!calculator_) return TUiSpinInput::ButtonPressed(text);
  std::string s(text.View());
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  // The calculator writes to a copy, so this method changes the caller's text only when
  // RunCalculator returns true.
  PStr result = text;
  if (!RunCalculator(Window, PStr(s), result, 255)) return false;
  text = result;
  return true;
}

bool TUiNumberInput::RunButton(PStr& text) {
  // The separators go even when the button then yields nothing. A result that parses is put into
  // the field's format, one that does not is left as it is.
  RemoveGroupingChars(text);
  if (!ButtonPressed(text)) return false;
  long double v = 0;
  if (ReadValue(text, v)) ValueText(v, text);
  return true;
}

// A field with 0 decimals counts as fixed too, so the switch matters only with free decimals.
bool TUiNumberInput::JumpsToPoint() { return HasFixedDecimals() || SwitchOn(kNfJumpToPoint); }

//--- typing

bool TUiNumberInput::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_PASTE: HandlePaste(m); return true;
      case WM_CLEAR: HandleClear(m); return true;
    }
  }
  return TUiSpinInput::Dispatch(m);
}

std::string TUiNumberInput::WindowString() {
  char buffer[260] = "";
  if (Window) GetWindowTextA(Window, buffer, sizeof buffer);
  return buffer;
}

void TUiNumberInput::PutString(const std::string& text, int caret) {
  if (!Window) return;
  // Setting the text clears the control's modified flag and moves the caret to the start, so both
  // are set again afterwards.
  SetWindowTextA(Window, text.c_str());
  SetCaret(caret);
  SendMessageA(Window, EM_SETMODIFY, TRUE, 0);
}

TNumberTextForm TUiNumberInput::TextForm() {
  TNumberTextForm form;
  form.Decimals = Decimals;
  form.Grouped = Grouped;
  form.MaxLength = MaxLength();
  form.JumpsToPoint = JumpsToPoint();
  return form;
}

void TUiNumberInput::Reformat() {
  if (!Window) return;
  std::string text = WindowString();
  int caret = CaretPos();
  // The caret is read before the text is replaced and adjusted along with it, since added
  // separators shift the characters.
  std::string result = ReformatNumberText(TextForm(), text, caret);
  if (result != WindowString()) SetWindowTextA(Window, result.c_str());
  SetCaret(caret);
}

void TUiNumberInput::HandleChar(TUiMessage& m) {
  // The edit control pastes Ctrl+V by itself, past the check of a paste.
  if (m.WParam == 0x16) {
    // The message comes back through Dispatch into HandlePaste; returning here keeps the control
    // from pasting a second time.
    SendMessageA(Window, WM_PASTE, 0, 0);
    m.Result = 0;
    return;
  }
  int start, end;
  GetSelection(start, end);
  // The typing rules only decide; the window is changed below. A beep leaves the text alone and
  // skips the reformatting.
  TNumberCharAction a = TypeNumberChar(TextForm(), char(m.WParam), WindowString(), start, end);
  m.Result = 0;
  switch (a.Kind) {
    case TNumberCharAction::kBeep: BeepSimple(); return;
    case TNumberCharAction::kNone: break;
    case TNumberCharAction::kCaret: SetCaret(a.Caret); break;
    case TNumberCharAction::kPut: PutString(a.Text, a.Caret); break;
    case TNumberCharAction::kDefault: TUiSpinInput::HandleChar(m); break;
  }
  // Runs after the default case too, once the input line has dealt with the character.
  if (a.Reformat) Reformat();
}

void TUiNumberInput::HandleKeyDown(TUiMessage& m) {
  if (m.WParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
    SendMessageA(Window, WM_PASTE, 0, 0);
    m.Result = 0;
    return;
  }
  if (m.WParam == VK_DELETE) {
    int start, end;
    GetSelection(start, end);
    // Only Delete is dealt with here; Backspace reaches HandleChar as a character.
    TNumberCharAction a = DeleteNumberChar(TextForm(), WindowString(), start, end);
    if (a.Kind == TNumberCharAction::kBeep) BeepSimple();
    if (a.Kind == TNumberCharAction::kPut) PutString(a.Text, a.Caret);
    if (a.Kind == TNumberCharAction::kDefault) DefaultProc(m);
    else m.Result = 0;
    if (a.Reformat) Reformat();
    return;
  }
  TUiSpinInput::HandleKeyDown(m);
}

// A money field never drops kopecks unseen: a paste that would is refused.
void TUiNumberInput::HandlePaste(TUiMessage& m) {
  std::string before = WindowString();
  int start, end;
  GetSelection(start, end);
  // The paste is done first and judged by its outcome, because the resulting text shows what would
  // be dropped. The saved text and selection undo it.
  DefaultProc(m);
  if (RefusesDroppedDecimals() && DropsDecimals(TextForm(), WindowString())) {
    SetWindowTextA(Window, before.c_str());
    SetSelection(start, end);
    BeepSimple();
    return;
  }
  Reformat();
}

void TUiNumberInput::HandleClear(TUiMessage& m) {
  DefaultProc(m);
  // The control removes the selection itself, which can leave the separators in the wrong places.
  Reformat();
}
