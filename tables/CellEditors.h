#pragma once
// The in-place cell editors: small child windows of a grid that lie over the
// edited cell (the edit controller makes them by the cell's editor kind). The
// base follows the cell, watches the focus, takes the editing keys and closes
// an untouched editor after an idle time; the editors write their text and
// typed value into the cell value through the controller and close, and the
// controller stores the row.
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/Numbers.h"
#include "core/PStr.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "winframe/NumberTyping.h"
#include "winframe/TUiControl.h"

class TCellValue;
class TUiImageButton;
class TCellEdit;

class TCellEditorWindow : public TUiWindow, public TCellEditorLink {
 public:
  static constexpr UINT_PTR kIdleTimer = 7656, kRepositionTimer = 7657, kAutoOpenTimer = 7658;
  static constexpr UINT kIdleDelay = 20000, kRepositionDelay = 300, kAutoOpenDelay = 100;
  static constexpr int kButtonCommand = 865;

  TCellValue* Value = nullptr;  // not owned; nil when the cell has none
  int32_t BorderWidth = 1;
  uint8_t Busy = 0;      // a picker runs: focus changes are ignored
  uint8_t Unplaced = 0;  // the cell was not visible when the editor was placed
  int32_t ButtonSpace = 0;
  uint8_t IdleTimerRunning = 0;
  TUiImageButton* Button = nullptr;  // a child; nil when there is none
  TEditControllerRef Controller;  // the grid owns the controller and may free it first

  explicit TCellEditorWindow(TEditController* controller);

  const char* ClassName() override { return "PeiteIkkuna"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;
  void Destruct() override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;

  // What the controller asks.
  void SetValue(TCellValue* value) override { Value = value; }
  void Reposition() override;
  void StoreValue() override;
  bool IsUnplaced() override { return Unplaced; }
  bool IsBusy() override { return Busy; }

  virtual void Close();
  virtual void FocusParts();
  virtual void FocusLeaving(HWND to);
  virtual bool IsModified() { return false; }
  virtual void SetModified(bool) {}
  virtual bool RunPicker(bool& linesChanged);
  virtual void HandleKillFocus(TUiMessage& m);
  virtual void HandleSetFocus(TUiMessage& m);
  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleGetDlgCode(TUiMessage& m);
  virtual void HandleTimer(TUiMessage& m);
  virtual bool HandleEditCommand(unsigned command);
  virtual bool IsEditCommandEnabled(unsigned command);
  virtual void EnableParts();
  virtual void DisableParts();
  virtual void SetBackColor(COLORREF color) {}
  virtual void Paste() {}
  virtual void Copy() {}
  virtual void Cut() {}
  // The edit (or the current part) that takes the focus; nil when none.
  virtual HWND FocusTarget() { return nullptr; }
  virtual void ButtonPressed() {}

  void StopIdleTimer();
  // The end of every StoreValue: the row is marked changed and the editor closes.
  void AfterStore();
  // The controller's picker instead of the built-in one (requisites, definitions).
  bool RunHookedPicker();
  // The cell rectangle grown by the border; false when the cell is not visible.
  bool CellRect(RECT& rect);
  // The grid's client width less its vertical scroll bar.
  int GridRoom();
  // Buttons are 20 pixels wide at 96 dots per inch.
  static int ScaledButtonWidth();
  // A button of the system's combo arrow.
  void MakeArrowButton();
  // The button where it belongs; nothing when it is there already.
  void PlaceButton(int x, int y, int width, int height);
};

// Colours and brushes of the editors that show an edit or parts.
class TColoredCellEditor : public TCellEditorWindow {
 public:
  HFONT Font = nullptr;  // the grid's
  uint8_t Modified = 0;
  COLORREF TextColor, BackColor, ReadOnlyColor;
  HBRUSH BackBrush = nullptr, ReadOnlyBrush = nullptr;  // owned, made on first use

  explicit TColoredCellEditor(TEditController* controller);
  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  bool IsModified() override { return Modified; }
  void SetModified(bool on) override { Modified = on; }
  bool HandleEditCommand(unsigned command) override;
  bool IsEditCommandEnabled(unsigned command) override;
  void SetBackColor(COLORREF color) override;

  virtual bool CanPaste();
  virtual bool HasSelection() { return false; }
  virtual LRESULT HandleCtlColor(HDC dc);

  bool IsReadOnly() const;
  HBRUSH BackgroundBrush();
};

// Kind 0: an edit after a prefix that cannot be edited.
class TTextCellEditor : public TColoredCellEditor {
 public:
  int32_t PrefixLength = 0;
  TCellEdit* Edit = nullptr;  // a child
  std::string Prefix;
  int32_t PrefixWidth = 0;

  explicit TTextCellEditor(TEditController* controller);
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;
  void Reposition() override;
  void StoreValue() override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  HWND FocusTarget() override;
  bool HasSelection() override;
  void Paste() override;
  void Copy() override;
  void Cut() override;

  virtual void CreateParts();
  virtual std::string GetInitialText();
  virtual std::string GetEditText();

  std::string EditText();
  void ShowEditText(const std::string& text);
  void LoadText();
  // Where the edit stands inside the window.
  void PlaceEdit();
  void EditUpdated();
};

// A text editor with a button at its right edge.
class TButtonCellEditor : public TTextCellEditor {
 public:
  int32_t ButtonWidth;

  explicit TButtonCellEditor(TEditController* controller);
  void AfterCreate() override;
  void Reposition() override;
  void HandleKeyDown(TUiMessage& m) override;
  void HandleTimer(TUiMessage& m) override;
  bool IsModified() override;
  void ButtonPressed() override { OpenPicker(); }

  virtual void OpenPicker() {}
  virtual bool AllowsAutoOpen() { return true; }
  virtual bool WantsPickerOnEnter() { return false; }
  void OpenPickerIfWanted() {
    if (WantsPickerOnEnter()) OpenPicker();
  }
};

// Kind 1: numbers formatted as they are typed, the calculator on the button.
class TNumberCellEditor : public TButtonCellEditor {
 public:
  explicit TNumberCellEditor(TEditController* controller);
  void CreateParts() override;
  void AfterCreate() override;
  void StoreValue() override;
  std::string GetInitialText() override;
  bool RunPicker(bool& linesChanged) override;
  void OpenPicker() override;
  bool AllowsAutoOpen() override;
  bool WantsPickerOnEnter() override;

  virtual uint8_t Decimals();
  // The form of the edit's text.
  virtual TNumberTextForm TextForm();
  // A number in the editor's form.
  virtual std::string FormatValue(long double x);
  // The edit's text as a number; false when it does not parse.
  bool ReadNumber(long double& x);
  // A parsed number in the cell value's binary form.
  virtual void EncodeValue(long double x, TCellValueRecord& r);
};

// Kind 2: amounts of money, rounded to kopecks by the money rules.
class TMoneyCellEditor : public TNumberCellEditor {
 public:
  explicit TMoneyCellEditor(TEditController* controller);
  void EncodeValue(long double x, TCellValueRecord& r) override;
  std::string GetInitialText() override;
  bool RunPicker(bool& linesChanged) override;
  bool AllowsAutoOpen() override;
  uint8_t Decimals() override;
};

// The edit inside the text-type editors.
class TCellEdit : public TUiControl {
 public:
  static constexpr int kId = 3448;
  TCellEditorWindow* Owner;
  uint8_t ForwardFocus = 1;
  CharSet Allowed;
  int32_t MaxLength = 254, MaxChars = 254, LineCount = 1;
  uint8_t ContextMenuOn = 0;

  explicit TCellEdit(TCellEditorWindow* owner, int id = kId);
  const char* ClassName() override { return "Edit"; }
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;

  void SetLimits(int32_t maxLength, int32_t maxChars);
  void AllowChars(const CharSet& chars, bool add);
  void SetContextMenu(bool on) { ContextMenuOn = on; }

  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleChar(TUiMessage& m);
  virtual void HandleContextMenu(TUiMessage& m);
  virtual void HandleEditCommand(unsigned command, TUiMessage& m);

  std::string Text();
  // Hands a key to the owner editor as its own key-down.
  void KeyToOwner(TUiMessage& m);
};

// The number editors' edit: the text keeps its form at every keystroke.
class TNumberEdit : public TCellEdit {
 public:
  TNumberCellEditor* NumberOwner;
  explicit TNumberEdit(TNumberCellEditor* owner);
  bool Dispatch(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;
  void HandleChar(TUiMessage& m) override;
  void Reformat();
  void Put(const std::string& text, int caret);
  // A pasted text that the field's length takes whole.
  bool PasteFits(const std::string& text);
};

// The editor of a kind, without its window; nil for a kind without one.
TUiWindow* NewCellEditor(TEditController* controller, int kind);

// Kind 8: a text whose button runs the table window's own choice (the picker hook).
class TTextChoiceCellEditor : public TButtonCellEditor {
 public:
  explicit TTextChoiceCellEditor(TEditController* controller);
  void OpenPicker() override { RunHookedPicker(); }
  bool RunPicker(bool& linesChanged) override;
  bool AllowsAutoOpen() override { return EditText().empty(); }
  bool WantsPickerOnEnter() override { return EditText().empty(); }
};

// Kind 3: an account code, the chart of accounts on the button, F2 and Enter.
class TAccountCellEditor : public TButtonCellEditor {
 public:
  static constexpr size_t kCodeMax = 50;
  explicit TAccountCellEditor(TEditController* controller);
  void OpenPicker() override;
  bool RunPicker(bool& linesChanged) override;
  bool AllowsAutoOpen() override { return EditText().empty(); }
  // A code with sub-accounts gets "/" and opens the choice; an empty or open-ended unknown code too.
  bool WantsPickerOnEnter() override;
  // "Выберите счет дебета" in column 0, "Выберите счет кредита" elsewhere.
  std::string PickerCaption();
};

// Kind 6: one entry of a choice, switched by Space, a double click or its menu.
class TChoiceCellEditor : public TCellEditorWindow {
 public:
  static constexpr int kFirstEntryCommand = 2000;
  std::string ShownText;
  int32_t Selected = -1, AtOpening = -1;
  COLORREF TextColor, BackColor;
  HBRUSH BackBrush = nullptr;
  HFONT Font;

  explicit TChoiceCellEditor(TEditController* controller);
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;
  void Destruct() override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  void StoreValue() override;
  void HandleKeyDown(TUiMessage& m) override;
  bool IsModified() override { return Selected != AtOpening; }
  void SetBackColor(COLORREF color) override;
  bool RunPicker(bool& linesChanged) override;
  void EnableParts() override {}
  void DisableParts() override {}
  HWND FocusTarget() override { return Window; }
  void ButtonPressed() override { OpenMenuBelow(); }

  void Select(int32_t index);
  // The next enabled entry (the previous with back), round the ends; nothing when all are disabled.
  void SelectNext(bool back);
  TChoiceCellValue* Choice();
  // The entries' menu at a screen point; the picker hook instead for requisites and definitions.
  void OpenMenu(POINT screen, UINT align);
  // The menu at the editor's lower right corner.
  void OpenMenuBelow();
  virtual UINT MenuAlign() { return TPM_LEFTALIGN; }
};

// Kind 7: the choice with an arrow button inside its right edge.
class TArrowChoiceCellEditor : public TChoiceCellEditor {
 public:
  explicit TArrowChoiceCellEditor(TEditController* controller);
  void AfterCreate() override;
  void Reposition() override;
  UINT MenuAlign() override { return TPM_RIGHTALIGN; }
};

class TPartsCellEditor;

// One numeric part of the date and time editors.
class TCellPartEdit : public TCellEdit {
 public:
  static constexpr uint8_t kDatePart = 1, kTimePart = 2;
  TPartsCellEditor* PartsOwner;
  int Index;  // 0 day (hours), 1 month (minutes), 2 year (seconds)
  uint8_t PartKind;
  TCellPartEdit(TPartsCellEditor* owner, int id, int index, int maxChars, uint8_t kind);
  bool Dispatch(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;
  void HandleChar(TUiMessage& m) override;
};

// Three numeric parts between separators that fill in turn as digits are typed.
class TPartsCellEditor : public TColoredCellEditor {
 public:
  TCellPartEdit* Parts[3] = {};
  int Current = 0;
  char Separator;
  int SeparatorWidth = 0, PartWidth = 0, WidePartWidth = 0;
  int PartX[3] = {-1, -1, -1}, PartW[3] = {}, PartsHeight = -1;
  int PartsPlacedW[3] = {};  // the widths the part windows have

  // ids and widths in digits of the parts, left to right.
  TPartsCellEditor(TEditController* controller, char separator, const int ids[3], const int digits[3],
                   uint8_t kind);
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  HWND FocusTarget() override;
  void HandleKeyDown(TUiMessage& m) override;
  void EnableParts() override;
  void DisableParts() override;
  bool CanPaste() override { return false; }
  virtual void OpenCalendar() {}
  // The parts' texts from the cell value and its parse status.
  virtual void ShowValue(int32_t value, uint32_t status) = 0;

  void LoadParts();
  // The typed parts as the cell's text, the value and its parse status into the cell value; AfterStore.
  void StoreParts(const std::string typed[3], int32_t value, uint32_t status);

  // A part gets the focus, its text selected (the caret at its end with caretAtEnd); false outside 0-2.
  bool MoveTo(int index, bool caretAtEnd);
  std::string PartText(int index);
  // The parts laid out between left and right: from the right, or from left when asked or when short of room.
  void PlaceParts(int left, int right, bool atLeft);
  // The part a click beside the parts gives the focus to.
  int PartAt(int x) const;
  int PartsWidth() const { return PartW[0] + PartW[1] + PartW[2] + 2 * SeparatorWidth; }
};

// Kind 4: day, month and year, the calendar on the button and F2.
// An empty part or parts that form no date are kept as typed and refused when the row is checked.
class TDateCellEditor : public TPartsCellEditor {
 public:
  int32_t ButtonWidth = 0;
  explicit TDateCellEditor(TEditController* controller);
  void AfterCreate() override;
  void Reposition() override;
  void StoreValue() override;
  bool RunPicker(bool& linesChanged) override;
  void ButtonPressed() override { OpenCalendar(); }
  void OpenCalendar() override;
  void ShowValue(int32_t date, uint32_t status) override;

  // The typed date; false when a part is empty or the three form no date.
  bool ReadDate(DayNum& date);
  void ShowParts(int day, int month, int year);
  // After a picker chose a date.
  void TakePicked(DayNum date, DayNum before);
};

// Kind 5: hours, minutes and seconds. Hours over 23, minutes or seconds over 59
// and a part left empty are kept as typed and refused when the row is checked.
class TTimeCellEditor : public TPartsCellEditor {
 public:
  static constexpr int kEmptyTimePart = 0xFF;  // in the kept typed parts: a part left empty
  explicit TTimeCellEditor(TEditController* controller);
  void Reposition() override;
  void StoreValue() override;
  void ShowValue(int32_t time, uint32_t status) override;
  void ShowParts(int hours, int minutes, int seconds);
};
