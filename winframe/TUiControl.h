#pragma once
// The standard controls: the system's "Button", "Static", "Edit" and
// "Scrollbar" classes as framework objects, placed by pixel rectangle, taking
// part in routing, data exchange and closing like any window.
#include "core/PStr.h"
#include "winframe/TUiWindow.h"

// Private messages of the field-check protocol between an edit and its dialog.
constexpr UINT WmUiFocusControl = 0x590;
constexpr UINT WmUiCloseOk = 0x591;

class TUiControl : public TUiWindow {
 public:
  TUiControl(TUiObject* parent, int id, const char* text, int x, int y, int w, int h);
  bool RegisterClassOnce() override;
  void HandlePaint(TUiMessage& m) override;
};

class TUiDialog;

class TUiButton : public TUiControl {
 public:
  uint16_t HotKey = 0;  // virtual key, 0 none
  uint16_t Command = 0;
  uint32_t InRow = 0;   // placed in a dialog's button row
  uint32_t IsDefault = 0;
  uint32_t EndsDialog = 0;

  // Flags: 1 default button, 2 pressing ends the dialog with Command, 4 multi-line caption.
  static constexpr uint32_t kDefault = 1, kEndsDialog = 2, kMultiLine = 4;

  TUiButton(TUiObject* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault);
  TUiButton(TUiObject* parent, const RECT& rect, const char* text, int windowId, uint16_t hotKey,
            uint16_t command, uint32_t flags);
  // On the dialog's grid: one line high, or as many as the caption has lines with kMultiLine.
  static TUiButton* ConstructGrid(TUiDialog* dialog, int column, int row, int widthChars, const char* text,
                                  int windowId, uint16_t command, uint32_t flags);
  const char* ClassName() override;
  bool Dispatch(TUiMessage& m) override;
  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleGetDlgCode(TUiMessage& m);
};

class TUiGroupBox;

class TUiCheckBox : public TUiControl {
 public:
  TUiGroupBox* Group = nullptr;  // told of changes
  TUiCheckBox(TUiObject* parent, int id, const char* text, int x, int y, int w, int h, TUiGroupBox* group);
  const char* ClassName() override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  bool Dispatch(TUiMessage& m) override;
  virtual void Clicked(TUiMessage& m);
  unsigned GetCheck();
  void SetCheck(unsigned state);
};

class TUiRadioButton : public TUiCheckBox {
 public:
  TUiRadioButton(TUiObject* parent, int id, const char* text, int x, int y, int w, int h, TUiGroupBox* group);
};

class TUiGroupBox : public TUiControl {
 public:
  bool NotifyParent = true;
  TUiGroupBox(TUiObject* parent, int id, const char* text, int x, int y, int w, int h);
  // A frame over a rectangle of the dialog's grid cells, window id 0.
  static TUiGroupBox* ConstructGrid(TUiDialog* parent, const char* title, int column, int row, int width,
                                    int lines);
  const char* ClassName() override;
  virtual void SelectionChanged(int checkId);
};

class TUiStatic : public TUiControl {
 public:
  uint16_t TextLimit;  // bytes of the exchanged text, its zero included
  TUiStatic(TUiObject* parent, int id, const char* text, int x, int y, int w, int h, uint16_t textLimit);
  const char* ClassName() override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  int GetText(char* buffer, int max);
  void SetText(const char* text);
  void Clear();
};

// What an edit asks before it takes typed or final text.
class TUiEditCheck {
 public:
  static constexpr uint16_t AppendOnly = 4;  // typing is checked strictly only at the end of the text
  uint16_t Options = 0;
  virtual ~TUiEditCheck() = default;
  virtual void ShowError() = 0;
  virtual bool CheckTyping(PStr& text, bool noFill) = 0;
  virtual bool CheckFinal(PStr& text) = 0;
  // Direction 2 reads the control into the buffer, 1 writes it, 0 asks the size;
  // 0 leaves the exchange to the edit.
  virtual uint16_t Exchange(PStr& text, void* buffer, uint16_t direction) = 0;
};

class TUiEdit : public TUiStatic {
 public:
  TUiEditCheck* Check = nullptr;  // owned
  uint16_t LimitText;

  TUiEdit(TUiObject* parent, int id, const char* text, int x, int y, int w, int h, uint16_t textLimit,
          bool multiLine);
  void Destruct() override;
  const char* ClassName() override;
  void AfterCreate() override;
  bool QueryClose() override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  bool Dispatch(TUiMessage& m) override;

  virtual bool CheckContents(bool showError);
  virtual void Cut(TUiMessage& m);
  virtual void Copy(TUiMessage& m);
  virtual void Paste(TUiMessage& m);
  virtual bool DeleteSelection(TUiMessage& m);
  virtual void ClearText(TUiMessage& m);
  virtual void Undo(TUiMessage& m);
  virtual void HandleChar(TUiMessage& m);
  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleGetDlgCode(TUiMessage& m);
  virtual void HandleKillFocus(TUiMessage& m);

  int GetLineCount();
  void SetSelection(int start, int end);
  void GetSelection(int& start, int& end);
  void SetCheck(TUiEditCheck* check);

 private:
  void ReadText(PStr& text);
};

// The field-check guard: armed while no refused field is waiting for its
// dialog to give it the focus back. Disarming names that dialog; only it arms
// the guard again, and the guard counts as armed once that dialog is gone.
bool IsFieldCheckArmed();
void DisarmFieldCheck(HWND dialog);
void ArmFieldCheck(HWND dialog);

class TUiScrollBar : public TUiControl {
 public:
  int32_t LineStep = 1;
  int32_t PageStep = 10;
  TUiScrollBar(TUiObject* parent, int id, int x, int y, int w, int h, bool horizontal);
  const char* ClassName() override;
  void AfterCreate() override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  bool Dispatch(TUiMessage& m) override;

  virtual void LineUp(TUiMessage& m);
  virtual void LineDown(TUiMessage& m);
  virtual void PageUp(TUiMessage& m);
  virtual void PageDown(TUiMessage& m);
  virtual void ThumbPosition(TUiMessage& m);
  virtual void ThumbTrack(TUiMessage& m);
  virtual void Top(TUiMessage& m);
  virtual void Bottom(TUiMessage& m);

  void GetRange(int32_t& min, int32_t& max, int32_t& page);
  int32_t GetPosition();
  void SetRange(int32_t min, int32_t max, int32_t page);
  void SetPosition(int32_t position);
  using TUiWindow::MoveBy;
  int32_t MoveBy(int32_t delta);
};
