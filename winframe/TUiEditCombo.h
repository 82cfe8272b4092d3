#pragma once
// An editable combo box whose edit part is watched: it remembers where the
// user left the caret, so a button elsewhere in the window can insert text
// there. Descendants filter the edit part's messages.
#include <string>

#include "winframe/TUiControl.h"

class TUiDialog;

class TUiEditCombo : public TUiControl {
 public:
  int32_t TextLength;           // the data size: a short string, length byte included
  HWND EditWindow = nullptr;    // the combo's edit child
  uint32_t RememberedSel = 0;   // start in the low word, end in the high word (CB_GETEDITSEL)

  // Nil without a parent dialog.
  static TUiEditCombo* Construct(TUiDialog* parent, int column, int row, int widthChars, int textLength);

  void Destruct() override;
  const char* ClassName() override;
  void AfterCreate() override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  bool Dispatch(TUiMessage& m) override;

  virtual uint16_t DataSize();
  virtual void SetData(const std::string& text);
  virtual std::string GetData();
  // True when the edit part's message is consumed.
  virtual bool FilterEditMessage(TUiMessage& m);

  void SetEditSel(int start, int end);
  void SetCaret(int position) { SetEditSel(position, position); }
  void SelectAll() { SetEditSel(0, -1); }
  void InsertText(const unsigned char* text);  // short string
  void Clear();
  void AddString(const unsigned char* text);  // short string
  void FitTexts();

 protected:
  TUiEditCombo(TUiDialog* parent, const RECT& r, int textLength);

 private:
  static LRESULT CALLBACK EditHook(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  bool EditFocused() const { return EditWindow && GetFocus() == EditWindow; }
};
