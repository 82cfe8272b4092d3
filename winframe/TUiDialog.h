#pragma once
// Dialogs: TUiTemplateDialog runs a dialog from a template, modal or modeless,
// with OK/Cancel and the field-check protocol; TUiDialog lays its controls out
// on a character grid of the dialog font with a centred button row, grows as
// controls are added, centres itself over its parent and handles the keyboard.
#include <string>
#include <vector>
#include "winframe/TCommandWindow.h"
#include "winframe/TUiControl.h"

// Messages the main window and owner-drawn controls exchange with a dialog
// (the help context is asked with the document windows' WmUiGetHelpContext).
constexpr UINT WmUiMeasureItem = 1532;
constexpr UINT WmUiDrawItem = 1533;

// Whether Enter moves to the next field; the program's settings set it.
extern bool EnterMovesFocusOption;

class TUiTemplateDialog : public TUiObject {
 public:
  std::string TemplateName;
  LPARAM CreateParam = 0;
  bool Modal = false;
  bool Spare = false;
  bool EnterAdvances = true;

  TUiTemplateDialog(TUiObject* parent, const char* templateName);

  void Destruct() override;
  void DefaultProc(TUiMessage& m) override;
  bool Dispatch(TUiMessage& m) override;
  bool CreateHandle() override;
  void HandleClose(TUiMessage& m) override;
  void HandleQueryEndSession(TUiMessage& m) override;

  virtual int ExecuteModal();
  virtual void EndModal(int code);
  virtual void Ok(TUiMessage& m);
  virtual void Cancel(TUiMessage& m);
  virtual void HandleInitDialog(TUiMessage& m);
  virtual void FocusControl(TUiMessage& m);
  virtual void DeferredOk(TUiMessage& m);

  void DisableEnterAdvance() { EnterAdvances = false; }
  void PostClose(bool accept);
  void CloseWithOk();

  // For a script of the modal seam: makes the window of a modal dialog that a
  // script answers, so the script can fill its fields and press its buttons as
  // a user would; the code of the button it presses is the dialog's answer.
  bool OpenForScript();

 protected:
  HWND Create(bool modal);
  // The caption a script of the modal seam is told.
  virtual std::string ModalCaption();

 private:
  bool scripted_ = false;
  int scriptedEnd_ = -1;
  int modalResult_ = 0;
};

class TUiDialog : public TUiTemplateDialog {
 public:
  uint16_t HelpContext = 0;
  int32_t ExtentX = 0, ExtentY = 0;
  std::vector<TUiButton*> Buttons;  // row and listed buttons; the child list owns them
  std::string Title;
  int32_t FrameX, FrameY;
  int32_t RefreshLock = 0;
  int32_t CaptionHeight;
  int32_t FirstControlId = -1;
  int32_t NextControlId = 301;
  uint8_t ButtonRowSide;  // 0 none, 1 bottom, 2 right
  bool RefreshPending = false;
  bool Placed = false;
  COLORREF BackColor = RGB(220, 220, 220);
  HBRUSH BackBrush;
  bool IsEmbedded = false;
  bool KeyCuesShown = false;
  bool FitCaption = true;

  TUiDialog(TUiObject* parent, const char* templateName, int columns, int lines, const char* title,
            uint8_t buttonRowSide);
  // The empty template, or the empty one with 30 columns and 5 lines.
  TUiDialog(TUiObject* parent, int columns, int lines, const char* title, uint8_t buttonRowSide);
  TUiDialog(TUiObject* parent, const char* title, uint8_t buttonRowSide);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;
  std::string ModalCaption() override;
  void HandleCommand(TUiMessage& m) override;
  HFONT GetFont() override;
  void ExtendToFit(TUiObject* control, bool withButtonRow) override;
  void AssignControlId(TUiObject* control) override;
  void Cancel(TUiMessage& m) override;
  void HandleInitDialog(TUiMessage& m) override;

  virtual bool BuildControls();
  virtual void AfterShow();
  virtual void RefreshControls();
  virtual void HandleButton(int command);
  virtual bool QueryCancel();
  virtual void ShowHelp();
  virtual void HandleSysKeyDown(TUiMessage& m);
  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleSetFont(TUiMessage& m);
  virtual void HandleMeasureItem(TUiMessage& m);
  virtual void HandleDrawItem(TUiMessage& m);
  virtual void HandleCtlColor(TUiMessage& m);
  virtual void AnswerHelpContext(TUiMessage& m);
  virtual void LoadFromBuffer(void* buffer);
  virtual void StoreToBuffer(void* buffer);
  virtual uint16_t BufferSize();
  virtual void EnableButton(int command, bool enable);
  virtual bool ValidateInput();

  // Grid.
  RECT CellRect(int column, int row, int widthChars, int heightLines, bool useMaxWidth) const;
  int LineHeight() const { return (12 * CharHeight) / 8; }
  int ButtonWidth() const { return 12 * CharWidth; }
  int ButtonHeight() const { return (15 * CharHeight) / 8; }

  bool AddControl(TUiWindow* control, const char* labelText);
  bool AddControlEx(TUiWindow* control, const char* labelText, bool labelLeft, int labelOffset,
                    bool withButtonRow);
  void ExtendGrid(int right, int bottom, bool withButtonRow);
  bool AddListedControl(TUiButton* control);
  void EnableControl(TUiWindow* control, bool enable);
  bool PlaceInButtonRow(TUiButton* button);
  TUiButton* AddButton(const char* text, uint16_t command, uint32_t flags);
  bool AddStdButtons(uint32_t flags);
  TUiButton* MakeStdButton(int x, int y, int index);
  TUiButton* AddTextButton(int column, int row, uint16_t command, const char* text);
  TUiButton* AddGridButton(int column, int row, int widthChars, int heightLines, const char* text,
                           uint16_t command);

  // Widens a control until `text` shows whole in its text window (the
  // control or its edit part) in the dialog font; the dialog grows with it.
  // Fields are laid out in average characters, which wide capitals exceed.
  // Answers the pixels it added.
  int WidenToHold(TUiWindow* control, HWND textWindow, const std::string& text);

  void SetTitle(const char* text);
  std::string GetTitle();
  void SetFitCaption(bool flag) { FitCaption = flag; }
  bool CreateAsChild();
  void ClampToWorkArea(TUiWindow* child);
  void BeginRefreshLock();
  void EndRefreshLock();
  void Refresh();
  void FocusFirst();
  void SetButtonPressed(int command, bool pressed);
  void EndWithNo() { EndModal(IDNO); }
  void CenterAndSize();

  TUiButton* ButtonOfWindow(HWND window);
  TUiButton* ButtonOfCommand(int command);
  TUiButton* ButtonOfHotKey(int key);
  TUiButton* DefaultButton();

 private:
  void Init(int columns, int lines, const char* title, uint8_t side);
  bool MoveBetweenTabStops(bool forward);
  bool TakeKey(WPARAM key);
};

// The label of a dialog control, kept just before it in tab order.
class TUiLabel : public TUiStatic {
 public:
  int32_t ControlId;
  TUiWindow* Control;
  TUiLabel(TUiDialog* dialog, const char* text, TUiWindow* control, int labelOffset, bool labelLeft);
  void AfterCreate() override;
};

// Standard buttons by flag, in the order they are added.
struct TStdButton {
  uint32_t flag;
  uint16_t textId;
  uint16_t command;
  bool isDefault;
};
extern const TStdButton StdButtonTable[10];

// Construct, then BuildControls; a dialog that cannot build its controls is freed and nil answered.
template <class D, class... A>
D* NewUiDialog(A&&... args) {
  D* d = new D(std::forward<A>(args)...);
  if (!d->BuildControls()) {
    TUiObject::Free(d);
    return nullptr;
  }
  return d;
}

// Runs a dialog modally with an exchange buffer; 2 for any failure, and when
// the run freed the dialog (its owner closed). A caller that uses the dialog
// afterwards holds it across the run (TUiHold).
int RunDialog(TUiTemplateDialog* dialog, void* buffer);
// RunDialog, then frees the dialog; true for OK and Yes.
bool RunDialogAndFree(TUiTemplateDialog* dialog, void* buffer);
// Runs a dialog made by NewUiDialog (nil: false); after OK take(dialog) reads
// the answer while the dialog still lives; then frees it. True for OK.
template <class D, class Take>
bool RunDialogTaking(D* dialog, Take&& take) {
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (ok) take(dialog);
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}
