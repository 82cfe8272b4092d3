#pragma once
// A framed box that displays a value text on the dialog grid. Writing the
// exchange buffer (a short string) sets the value; reading gives an empty
// text, since the box is display only.
#include "winframe/TUiControl.h"

class TUiDialog;
class TUiValueBox;

// The text inside the box; it may pass its context menu to the box.
class TUiValueText : public TUiStatic {
 public:
  TUiValueBox* Box;
  bool ContextMenu;
  TUiValueText(TUiDialog* parent, TUiValueBox* box, const char* text, const RECT& r, uint16_t textLimit,
               bool contextMenu);
  void AfterCreate() override;
  bool Dispatch(TUiMessage& m) override;
};

class TUiValueBox : public TUiStatic {
 public:
  TUiValueText* Inner = nullptr;

  // Nil without a parent dialog. Box types that answer HasContextMenu build
  // through Make<T> so the answer is known when the inner text is made.
  static TUiValueBox* Construct(TUiDialog* parent, const char* text, int column, int row, int width);
  template <class T>
  static T* Make(TUiDialog* parent, const char* text, int column, int row, int width) {
    if (!parent) return nullptr;
    auto box = new T(parent);
    box->Place(text, column, row, width);
    return box;
  }

  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  virtual bool HasContextMenu() { return false; }
  virtual void ShowContextMenu(HWND window, int x, int y) {}

  void UpdateText(const unsigned char* text);  // short string; changes only what differs
  void SetText(const unsigned char* text) { UpdateText(text); }

  explicit TUiValueBox(TUiDialog* parent);

 protected:
  void Place(const char* text, int column, int row, int width);
};
