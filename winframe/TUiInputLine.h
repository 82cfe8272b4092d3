#pragma once
// The text field of the grid dialogs: an edit placed by grid column and row
// with a maximal length, a set of accepted characters, an optional side button
// (drop, add, calculator) or spin, exchange of a short string through the
// dialog's buffer, a check of its text only when the dialog closes with OK, and
// the keys it hands to the dialog. Typed fields derive from it and override
// Validate and ButtonPressed.
#include "core/PStr.h"
#include "winframe/TUiControl.h"

class TUiDialog;
class TUiSpinButton;
class TPtrNode;

// The option word: the low byte is the maximal length (1-255).
enum : uint16_t {
  kInputMaxLength = 0x00FF,
  kInputSpin = 0x0100,
  kInputDrop = 0x0200,
  kInputWideChars = 0x0400,  // the visible width counts widest characters
  kInputCaretEnd = 0x0800,   // on focus the caret goes to the end of the first line
  kInputCaretStart = 0x1000, // on focus the caret goes to the start
  kInputAdd = 0x2000,        // add button; after its action the focus stays, caret at the end
  kInputReadOnly = 0x4000,
};

class TUiInputLine : public TUiEdit {
 public:
  CharSet Accepted;            // by character code, 1251
  uint16_t Options = 0;        // the option word without its length byte
  TUiWindow* Button = nullptr; // a sibling in the dialog; nil when none
  void* Link = nullptr;        // the owner's; the field never uses it
  TUiSpinButton* Spin = nullptr;
  bool MultiLineKeys = false;  // Up and Down leave only from the first and last line

  // Every constructor answers nil (and frees what it made) without a parent dialog.
  // lines: low byte the text lines, high byte the height in grid lines (0: as many as lines).
  static TUiInputLine* Construct(TUiDialog* parent, int column, int row, int width, uint16_t lines,
                                 uint16_t options);
  static TUiInputLine* ConstructText(TUiDialog* parent, int column, int row, uint16_t options);
  static TUiInputLine* ConstructPassword(TUiDialog* parent, int column, int row, uint16_t options);
  static TUiInputLine* ConstructMultiLine(TUiDialog* parent, int column, int row, int width, uint16_t lines,
                                          uint16_t options);
  static TUiInputLine* ConstructLongText(TUiDialog* parent, int column, int row, int width, uint16_t limit);
  static TUiInputLine* ConstructSpin(TUiDialog* parent, int column, int row, uint16_t options);

  explicit TUiInputLine(TUiDialog* parent);
  // Places and styles the field and makes its button; the constructors' common
  // step, kept out of the C++ constructor so derived fields' PixelWidth counts.
  bool Place(int column, int row, int width, uint16_t lines, uint16_t options);
  // The spin at the right of the field (option kInputSpin); a button moves past it.
  void AddSpin();
  // Several lines that Up and Down leave only from the first and the last.
  void MakeMultiLine();
  void WrapLines();

  bool Dispatch(TUiMessage& m) override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  void FitText();
  void HandleShowWindow(TUiMessage& m) override;
  void MoveBy(int32_t dx, int32_t dy) override;
  bool CheckContents(bool showError) override;
  void HandleChar(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;

  virtual uint16_t DataSize();
  virtual void SetData(const void* buffer);
  virtual void GetData(void* buffer);
  virtual void SpareHook(void* argument);
  virtual bool Validate(PStr& text);
  virtual bool ButtonPressed(PStr& text);
  virtual bool HasButton();
  virtual void HandleSetFocus(TUiMessage& m);
  virtual void HandleEnable(TUiMessage& m);
  virtual TPtrNode* AttachedWindows();
  virtual int PixelWidth();
  virtual bool RunButton(PStr& text);
  virtual bool StepValue(bool up);

  int MaxLength() const { return TextLimit - 1; }
  void GetText(PStr& text);
  void SetText(const PStr& text);
  void PutData(const void* buffer);
  void SetAllowedChars(const CharSet& chars, bool add);
  bool IsEmpty();
  bool TakeModified();
  bool HasFocus();
  bool IsMultiLine();
  void SelectAll();
  int CaretPos();
  void SetCaret(int position);
  void TabToNext();
  void NotifyChanged();
  void PressButton();
  bool Step(bool up);
  uint16_t GetOptions() const { return Options; }
  void* GetLink() const { return Link; }
  void SetLink(void* link) { Link = link; }

 private:
  void KeyToParent(TUiMessage& m);
  bool MayLeaveUp();
  bool MayLeaveDown();
};
