// The calculator dialog, its history and memory, and the outside calculator.
#include "shell/calc/Calculator.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/compiler/Interp.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "winframe/FieldServices.h"

using trw::UiText;

// Evaluates typed expressions in a dialog through a formula module, or starts an outside
// calculator program instead when the setting asks for it. Buttons, Enter and the Down key all end
// in the same few dialog methods, and both "=" and Insert go through ComputeExpression and
// Evaluate. History and memory live outside the dialog, so they last from one opening to the next
// while the program runs. Edit fields reach the calculator through the service that
// InstallCalculator registers, and this flag is 0 while such a call is running.
uint8_t CalculatorIdle = 1;

namespace {

// Newest first and without duplicates; AddToHistory keeps both rules.
std::vector<std::string> gHistory;
long double gMemory = 0;
// Set after the first message about the outside program, so the user is not told again at each
// opening.
bool gOutsideWarned = false;

constexpr uint16_t kTitle = 14606, kCloseText = 14608, kInsertText = 14609, kCannotStart = 14610;
constexpr char kOutsideProgram[] = "TRCALC32.EXE";
constexpr char kCleared[] = "0.";

struct TKey {
  uint16_t id;
  const char* caption;
  int column, row;
};
// The id is also the button's command, and column and row are cells for CellRect. For digits,
// operators and brackets the caption is the very text put into the expression, so changing a
// caption changes what the key types.
constexpr TKey kKeys[] = {
    {10007, "7", 2, 4},   {10008, "8", 8, 4},   {10009, "9", 14, 4},  {10004, "4", 2, 5},   {10005, "5", 8, 5},
    {10006, "6", 14, 5},  {10001, "1", 2, 6},   {10002, "2", 8, 6},   {10003, "3", 14, 6},  {10010, "0", 2, 7},
    {10011, "00", 8, 7},  {10012, ".", 14, 7},  {10015, "/", 20, 4},  {10016, "*", 20, 5},  {10017, "-", 20, 6},
    {10018, "+", 20, 7},  {10020, "(", 26, 4},  {10021, ")", 26, 5},  {10022, "%", 26, 6},  {10025, "=", 26, 7},
    {10030, "M+", 32, 4}, {10031, "M-", 32, 5}, {10032, "MR", 32, 6}, {10033, "MC", 32, 7}, {10040, "<-", 38, 4},
    {10041, "&C", 45, 4},
};

const char* CaptionOf(int id) {
  for (const TKey& k : kKeys)
    if (k.id == id) return k.caption;
  return "";
}

std::string ValueText(const unsigned char* value, uint8_t type) {
  // A result without a type shows as empty text.
  if (type == kTypeNone) return {};
  PStr text;
  TypedValueToText(value, type, text);
  return std::string(text.View());
}

// The outside calculator for the owner window with the text; true when it started.
bool StartCalculator(HWND owner, const std::string& text) {
  std::string path = ProgramFolder() + "\\" + kOutsideProgram;
  // Tested first, so a missing program is reported as false without trying to start it.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::string command = "\"" + path + "\"";
  // The window handle is passed as a decimal number. For handle 1234 and the text 2+3 the
  // arguments are /W:1234 "2+3".
  if (owner) command += " /W:" + std::to_string(reinterpret_cast<uintptr_t>(owner));
  if (!text.empty()) command += " \"" + text + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  // Closing the handles does not end the program. Nobody waits for it, so true means that it
  // started and says nothing about a result.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

}  // namespace

//--- the expression input

bool TCalcInput::FilterEditMessage(TUiMessage& m) {
  if (m.Msg == WM_KEYDOWN) {
    // Remembers whether the last key pressed was the decimal key of the number pad, for the
    // WM_CHAR that follows it.
    decimalKey_ = m.WParam == VK_DECIMAL;
    bool plain = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0;
    bool dropped = Window && SendMessageA(Window, CB_GETDROPPEDSTATE, 0, 0);
    // With the list closed, plain Up and Down are swallowed, or the combo box would replace the
    // expression with a history entry. Down inserts the result as well. With the list open, or
    // with Shift or Ctrl, the keys keep their usual work.
    if ((m.WParam == VK_UP || m.WParam == VK_DOWN) && plain && !dropped) {
      if (m.WParam == VK_DOWN) Dialog->Insert();
      m.Result = 0;
      return true;
    }
  } else if (m.Msg == WM_CHAR && decimalKey_ && (m.WParam == '.' || m.WParam == ',')) {
    decimalKey_ = false;
    // The number pad may give a comma, depending on the keyboard layout, and it is turned into a
    // point here. A comma typed on the main keys is left alone.
    m.Result = DefSubclassProc(m.Window, m.Msg, '.', m.LParam);
    return true;
  }
  return false;
}

//--- history and memory

void AddToHistory(const std::string& text) {
  // An expression used again moves to the front: adding b to a, b, c gives b, a, c.
  gHistory.erase(std::remove(gHistory.begin(), gHistory.end(), text), gHistory.end());
  gHistory.insert(gHistory.begin(), text);
}

const std::vector<std::string>& CalculatorHistory() { return gHistory; }
long double& CalculatorMemory() { return gMemory; }

bool ExtrCalcEnabled() { return SysIniReadBool("Options", "ExtrCalc", false); }

//--- the dialog

TCalculatorDialog::TCalculatorDialog(TUiObject* parent, const std::string& text, bool returnFlag)
    : TUiDialog(parent, UiText(kTitle).c_str(), 0), ReturnFlag(returnFlag), Initial(text) {
  HelpContext = kHelpContext;
}

// The module is made at the first evaluation, so it may still be null here, which delete accepts.
TCalculatorDialog::~TCalculatorDialog() { delete module_; }

bool TCalculatorDialog::BuildControls() {
  Input = new TCalcInput(this, [&] {
    RECT r = CellRect(2, 2, 46, 1, false);
    r.right += GetSystemMetrics(SM_CXVSCROLL);
    r.bottom += 10 * LineHeight();  // the drop-down list
    return r;
  }());
  if (!AddControl(Input, nullptr)) return false;
  RECT lr = CellRect(1, 1, 50, 1, false);
  auto* label = new TUiStatic(this, -1, "Выражение:"_ru, lr.left, lr.top, lr.right - lr.left, lr.bottom - lr.top, 0);
  ExtendToFit(label, false);
  // Makes a button, adds it to the dialog and records it in Buttons; the keys and the two wide
  // buttons all go through here.
  auto grid = [&](const RECT& r, const char* text, int id, uint32_t flags) {
    auto* b = new TUiButton(this, r, text, id, 0, uint16_t(id), flags);
    AddControl(b, "");
    Buttons.push_back(b);
    return b;
  };
  for (const TKey& k : kKeys) {
    TUiButton* b = grid(CellRect(k.column, k.row, 5, 1, false), k.caption, k.id,
                        k.id == kEquals ? TUiButton::kDefault : 0);
    if (k.id == kMemoryRecall) RecallButton = b;
    if (k.id == kMemoryClear) ClearMemoryButton = b;
  }
  grid(CellRect(38, 6, 12, 1, false), UiText(kCloseText).c_str(), IDCANCEL, TUiButton::kEndsDialog);
  InsertButton = grid(CellRect(38, 7, 12, 1, false), UiText(kInsertText).c_str(), kInsert, 0);
  return InsertButton != nullptr;
}

void TCalculatorDialog::AfterShow() {
  // Enter presses "=".
  SendMessageA(Window, DM_SETDEFID, kEquals, 0);
  // Filling the list clears the input, so the starting expression has to be set after it.
  FillHistory();
  SetExpression(Initial);
  RefreshMemoryButtons();
  // Insert makes sense just for a caller that takes a value back.
  EnableControl(InsertButton, ReturnFlag);
  if (Input->EditWindow) SetFocus(Input->EditWindow);
}

void TCalculatorDialog::RefreshMemoryButtons() {
  // A memory of zero counts as empty, so MR and MC are disabled then.
  EnableControl(RecallButton, gMemory != 0);
  EnableControl(ClearMemoryButton, gMemory != 0);
}

void TCalculatorDialog::FillHistory() {
  Input->Clear();
  if (gHistory.empty()) {
    Input->AddString(PStr("").b);
    return;
  }
  for (const std::string& h : gHistory) Input->AddString(PStr(h).b);
}

// The list's texts must not take the edit's place: the expression is put back.
void TCalculatorDialog::SetExpression(const std::string& text) {
  Input->SetData(text);
  if (Input->EditWindow) SetFocus(Input->EditWindow);
  // The caret goes behind the last character, after the focus is set, so that typing continues the
  // expression.
  Input->SetCaret(int(text.size()));
}

bool TCalculatorDialog::Evaluate(std::string& text, unsigned char* value, uint8_t& type) {
  text = Input->GetData();
  // An empty input fails quietly, without an error box.
  if (text.empty()) return false;
  if (!module_) module_ = TFormulaModule::Create(this, PStr(UiText(kTitle)).b, 0, nullptr);
  type = 0;
  bool ok = module_ != nullptr;
  if (ok) {
    // The module is kept between evaluations, so errors of the previous expression are cleared
    // before the next one runs.
    ClearModuleErrors(module_);
    ok = EvalExprText(module_, text.c_str(), value, type);
  }
  // A module that could not be made and an expression that failed end the same way: the error is
  // shown and the focus returns to the input for correction.
  if (!ok) {
    PStr title;
    GetErrorTitle(title);
    ShowErrorBox(this, title.View());
    if (Input->EditWindow) SetFocus(Input->EditWindow);
  }
  return ok;
}

bool TCalculatorDialog::ComputeExpression() {
  std::string text;
  unsigned char value[256] = {};
  uint8_t type = 0;
  if (!Evaluate(text, value, type)) return false;
  // The history gets the expression as typed, while the input then shows its result. After 2+3 the
  // list begins with 2+3 and the next calculation can go on from the value. A failed expression
  // never gets this far.
  AddToHistory(text);
  FillHistory();
  SetExpression(ValueText(value, type));
  return true;
}

void TCalculatorDialog::Insert() {
  // A failed calculation leaves the dialog open with the expression in place.
  if (!ReturnFlag || !ComputeExpression()) return;
  // ComputeExpression has replaced the expression with its value, so the input now holds the text
  // to return.
  Result = Input->GetData();
  EndModal(IDOK);
}

// The dialog's OK calculates and does not close it; closing with IDOK is done by Insert.
void TCalculatorDialog::Ok(TUiMessage&) { ComputeExpression(); }

void TCalculatorDialog::HandleButton(int command) {
  switch (command) {
    case kEquals: ComputeExpression(); return;
    case kInsert: Insert(); return;
    case kBackspace: {
      std::string text = Input->GetData();
      // Takes the last character of the text, wherever the caret stands.
      if (!text.empty()) text.pop_back();
      SetExpression(text);
      return;
    }
    case kClear:
      SetExpression(kCleared);
      return;
    case kMemoryPlus:
    case kMemoryMinus: {
      std::string text;
      unsigned char value[256] = {};
      uint8_t type = 0;
      // Results that are not numbers leave the memory unchanged. The expression stays in the input
      // and is not added to the history.
      if (Evaluate(text, value, type) && type == kTypeNumber) {
        long double x = 0;
        // The number occupies the first ten bytes of the value buffer; memory recall writes it in
        // the same layout.
        std::memcpy(&x, value, 10);
        gMemory += command == kMemoryPlus ? x : -x;
      }
      RefreshMemoryButtons();
      if (Input->EditWindow) SetFocus(Input->EditWindow);
      return;
    }
    case kMemoryRecall: {
      unsigned char value[256] = {};
      std::memcpy(value, &gMemory, 10);
      // The value is appended at the end: with 5 in memory, 2+ becomes 2+5.
      SetExpression(Input->GetData() + ValueText(value, kTypeNumber));
      return;
    }
    case kMemoryClear:
      gMemory = 0;
      RefreshMemoryButtons();
      if (Input->EditWindow) SetFocus(Input->EditWindow);
      return;
  }
  if (command >= kDigit1 && command <= kPercent) {
    Input->InsertText(PStr(CaptionOf(command)).b);
    // Read before SetFocus, since gaining the focus can change the selection. It is set again
    // afterwards, with the start in the low word and the end in the high word.
    uint32_t sel = Input->RememberedSel;
    if (Input->EditWindow) SetFocus(Input->EditWindow);
    Input->SetEditSel(LOWORD(sel), HIWORD(sel));
  }
}

bool RunCalculatorDialog(TUiObject* owner, std::string& text, int maxLength, bool returnFlag) {
  auto* dialog = NewUiDialog<TCalculatorDialog>(owner, text, returnFlag);
  if (!dialog) return false;
  TUiHold hold(dialog);
  // The dialog may be destroyed while it runs, so the hold is asked before its Result is read, and
  // again before it is freed.
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  // A negative length gives an empty text. When the dialog was not confirmed, the caller's text
  // stays as it was.
  if (ok) text = dialog->Result.substr(0, size_t(std::max(maxLength, 0)));
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}

void ShowCalculator() {
  if (ExtrCalcEnabled()) {
    // The outside program is tried first; if it does not start, the built-in dialog opens after
    // the warning.
    if (StartCalculator(nullptr, {})) return;
    if (!gOutsideWarned) {
      gOutsideWarned = true;
      ShowErrorBox(nullptr, UiText(kCannotStart) + " " + kOutsideProgram);
    }
  }
  std::string text = kCleared;
  // Called without the return flag, so Insert is disabled and the text is not used afterwards.
  RunCalculatorDialog(nullptr, text, 255, false);
}

bool RunFieldCalculator(HWND edit, const PStr& text, PStr& result, int maxLength) {
  CalculatorIdle = 0;
  bool put = false;
  std::string expression(text.View());
  // When the outside program starts, this returns false at once and result is untouched; the
  // program has the field's window handle from its command line. Otherwise the dialog runs and its
  // text is cut to at most 255 characters, the most a PStr length byte can count.
  if (!(ExtrCalcEnabled() && StartCalculator(edit, expression))) {
    put = RunCalculatorDialog(ObjectFromHandle(edit), expression, std::min(maxLength, 255), true);
    if (put) result = PStr(expression);
  }
  CalculatorIdle = 1;
  return put;
}

void InstallCalculator() {
  // Starts from a copy of the present services and changes one entry, so the other services stay
  // registered.
  TFieldServices services = FieldServices();
  services.RunCalculator = RunFieldCalculator;
  SetFieldServices(services);
}
