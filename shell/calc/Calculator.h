#pragma once
// The program's calculator: a dialog whose expressions the blank language's
// interpreter evaluates, with a history of expressions and one memory, opened
// from the main menu or from a number field's calculator button (then its
// result can be put into the field). With the setting ExtrCalc the outside
// calculator program is started instead when it can be.
#include <string>
#include <vector>

#include <windows.h>

#include "core/PStr.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiEditCombo.h"

// 0 while a field's calculator runs; the table cell editors test it.
extern uint8_t CalculatorIdle;

// Command 12480.
void ShowCalculator();
// The calculator of a number field; true when a result was put into result.
bool RunFieldCalculator(HWND edit, const PStr& text, PStr& result, int maxLength);
// Runs the dialog on the text; with the return flag, insert puts the result,
// cut to maxLength, back into text and the answer is true.
bool RunCalculatorDialog(TUiObject* owner, std::string& text, int maxLength, bool returnFlag);
// The key ExtrCalc of section Options of "TRW.INI".
bool ExtrCalcEnabled();

// Most recent first, without repeats; kept for the run of the program.
void AddToHistory(const std::string& text);
const std::vector<std::string>& CalculatorHistory();
long double& CalculatorMemory();

// Puts the calculator into the number fields.
void InstallCalculator();

class TCalculatorDialog;

// The expression input: the combo's edit part gives Up and Down with the list
// closed to the dialog (Down inserts), and the keypad's decimal key writes the
// language's decimal point whatever the keyboard layout gives.
class TCalcInput : public TUiEditCombo {
 public:
  static constexpr int kLength = 256;  // a short string: 255 characters
  TCalculatorDialog* Dialog;
  TCalcInput(TCalculatorDialog* dialog, const RECT& r);
  bool FilterEditMessage(TUiMessage& m) override;

 private:
  bool decimalKey_ = false;
};

class TCalculatorDialog : public TUiDialog {
 public:
  enum : uint16_t {
    kDigit1 = 10001, kDigit0 = 10010, kDoubleZero = 10011, kPoint = 10012, kDivide = 10015, kMultiply,
    kMinus, kPlus, kOpen = 10020, kClose, kPercent, kEquals = 10025, kMemoryPlus = 10030, kMemoryMinus,
    kMemoryRecall, kMemoryClear, kBackspace = 10040, kClear, kInsert = 10050,
  };
  static constexpr uint16_t kHelpContext = 1001;

  TCalcInput* Input = nullptr;
  TUiButton* RecallButton = nullptr;
  TUiButton* ClearMemoryButton = nullptr;
  TUiButton* InsertButton = nullptr;
  bool ReturnFlag = false;
  std::string Result;      // the expression when insert ended the dialog
  std::string Initial;

  TCalculatorDialog(TUiObject* parent, const std::string& text, bool returnFlag);
  ~TCalculatorDialog() override;
  bool BuildControls() override;
  void AfterShow() override;
  void HandleButton(int command) override;
  void Ok(TUiMessage& m) override;

  // "=": the expression becomes its value; false (after the error box) when
  // the interpreter cannot evaluate it.
  bool ComputeExpression();
  void Insert();
  void FillHistory();
  void RefreshMemoryButtons();

 private:
  bool Evaluate(std::string& text, unsigned char* value, uint8_t& type);
  void SetExpression(const std::string& text);
  class TFormulaModule* module_ = nullptr;
};

inline TCalcInput::TCalcInput(TCalculatorDialog* dialog, const RECT& r)
    : TUiEditCombo(dialog, r, kLength), Dialog(dialog) {}
