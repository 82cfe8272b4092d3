#pragma once
// Typed number fields: whole numbers, amounts of money, quantities and prices.
// They keep their text formatted while the user types (decimal point, sign,
// thousands separators, a fixed number of decimals), step with the spin and
// the Up and Down keys, check a range on OK and exchange binary values.
#include "winframe/NumberTyping.h"
#include "winframe/TUiInputLine.h"

// The base of the fields with a spin: the spin goes with the field, and Up
// and Down step the value when the field has one.
class TUiSpinInput : public TUiInputLine {
 public:
  using TUiInputLine::TUiInputLine;
  void HandleShowWindow(TUiMessage& m) override;
  void MoveBy(int32_t dx, int32_t dy) override;
  void HandleEnable(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;

 protected:
  // Spin keys and F2 for a button; false when the key is not one of them.
  bool SpinOrButtonKey(TUiMessage& m);
};

// Number-format switches of the settings that the fields read.
constexpr uint16_t kNfJumpToPoint = 0x0020;

class TUiNumberInput : public TUiSpinInput {
 public:
  long double Minimum = 0, Maximum = 0;  // a range is in force when one is not 0 and Minimum < Maximum
  bool Grouped = false;                  // thousands separators in the text
  uint8_t Decimals = 0;                  // 0-254 fixed, 255 free
  static constexpr uint8_t kFreeDecimals = 255;

  // Nil without a parent dialog. The calculator button is made with the dialog as parent.
  static TUiNumberInput* Construct(TUiDialog* parent, int column, int row, uint16_t options, uint8_t decimals,
                                   long double minimum, long double maximum, bool grouped, bool calculator);
  static TUiNumberInput* ConstructRange(TUiDialog* parent, int column, int row, int width, int32_t minimum,
                                        int32_t maximum, bool grouped);

  explicit TUiNumberInput(TUiDialog* parent) : TUiSpinInput(parent) {}
  bool Setup(int column, int row, uint16_t options, uint8_t decimals, long double minimum, long double maximum,
             bool grouped, bool calculator);

  bool Dispatch(TUiMessage& m) override;
  void HandleChar(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;
  uint16_t DataSize() override;
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  bool Validate(PStr& text) override;
  bool ButtonPressed(PStr& text) override;
  bool HasButton() override;
  bool RunButton(PStr& text) override;
  bool StepValue(bool up) override;
  virtual bool JumpsToPoint();
  virtual void HandlePaste(TUiMessage& m);
  virtual void HandleClear(TUiMessage& m);

  bool HasFixedDecimals() const { return Decimals != kFreeDecimals; }
  bool RangeInForce() const { return (Minimum != 0 || Maximum != 0) && Minimum < Maximum; }
  // The text as a number; false when it does not parse.
  bool ReadValue(const PStr& text, long double& value);
  bool ReadValue(long double& value);
  void ValueText(long double value, PStr& text);
  void SetValue(long double value);
  // Brings the text into the field's form, keeping the caret by the decimal point.
  void Reformat();
  // The form of the text as the typing rules see it.
  TNumberTextForm TextForm();

 protected:
  bool IsCalculatorType() const { return calculator_; }
  // Money fields refuse a paste whose decimals would be dropped.
  virtual bool RefusesDroppedDecimals() { return false; }

 private:
  bool calculator_ = false;
  std::string WindowString();
  void PutString(const std::string& text, int caret);
};

// 16-bit unsigned: the low 16 bits of the rounded value.
class TUiWordInput : public TUiNumberInput {
 public:
  using TUiNumberInput::TUiNumberInput;
  static TUiWordInput* ConstructRange(TUiDialog* parent, int column, int row, int width, int32_t minimum,
                                      int32_t maximum, bool grouped);
  uint16_t DataSize() override { return 2; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
};

// 8-bit unsigned, width 3, range 1-255.
class TUiByteInput : public TUiNumberInput {
 public:
  using TUiNumberInput::TUiNumberInput;
  static TUiByteInput* Construct(TUiDialog* parent, int column, int row);
  uint16_t DataSize() override { return 1; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
};

// 16-bit count, width 2, range 1-10.
class TUiCountInput : public TUiWordInput {
 public:
  using TUiWordInput::TUiWordInput;
  static TUiCountInput* Construct(TUiDialog* parent, int column, int row);
};

// A 10-byte extended value with the calculator button; it does not step.
class TUiCalcNumberInput : public TUiNumberInput {
 public:
  using TUiNumberInput::TUiNumberInput;
  static TUiCalcNumberInput* Construct(TUiDialog* parent, int column, int row, uint16_t options, uint8_t decimals,
                                       long double minimum, long double maximum, bool grouped);
  uint16_t DataSize() override { return 10; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  bool StepValue(bool) override { return false; }
};

// Kopecks: the value rounded by the money rules; decimals by the kopecks switch.
class TUiMoneyInput : public TUiCalcNumberInput {
 public:
  using TUiCalcNumberInput::TUiCalcNumberInput;
  static TUiMoneyInput* Construct(TUiDialog* parent, int column, int row);
  uint16_t DataSize() override { return 8; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;

 protected:
  bool RefusesDroppedDecimals() override { return true; }
};

// An 8-byte double with free decimals.
class TUiQuantityInput : public TUiCalcNumberInput {
 public:
  using TUiCalcNumberInput::TUiCalcNumberInput;
  static TUiQuantityInput* Construct(TUiDialog* parent, int column, int row);
  uint16_t DataSize() override { return 8; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
};

class TUiPriceInput : public TUiQuantityInput {
 public:
  using TUiQuantityInput::TUiQuantityInput;
  static TUiPriceInput* Construct(TUiDialog* parent, int column, int row);
};

// The limits of money and price fields: the extended reals nearest to these.
constexpr long double kMaxMoneyInput = 999999999999999.99L;
constexpr long double kMaxQuantityInput = 99999999999999.0L;
