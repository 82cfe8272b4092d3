#pragma once
// The buttons that stand beside an input field: a small host window holding
// one picture button (drop, calculator or add) that runs the field's button
// action and gives the focus back to the field, and the spin control that
// steps the field's value.
#include "winframe/TUiBitmapButton.h"

class TUiInputLine;

// A child window beside its owner holding one owner-drawn button.
class TUiButtonHost : public TUiWindow {
 public:
  TUiWindow* Owner;
  TUiBitmapButton* Button = nullptr;

  TUiButtonHost(TUiObject* parent, TUiWindow* owner);
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "TTrBtnWindow"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void HandleCommand(TUiMessage& m) override;
  virtual void EraseBackground(TUiMessage& m);
  virtual void MeasureItem(TUiMessage& m);
  virtual void DrawItem(TUiMessage& m);
  virtual void HandleEnable(TUiMessage& m);
  virtual void ButtonPressed(HWND button);
};

// The drop, calculator or add button of an input field, at its right.
class TUiThemedButton : public TUiButtonHost {
 public:
  static constexpr int kButtonId = 398;

  // Nil when the bitmap is 0 (the field then has no button).
  static TUiThemedButton* Construct(TUiObject* parent, TUiInputLine* owner, HBITMAP bitmap, COLORREF transparent);
  static TUiThemedButton* ConstructDrop(TUiObject* parent, TUiInputLine* owner);
  static TUiThemedButton* ConstructCalc(TUiObject* parent, TUiInputLine* owner);
  static TUiThemedButton* ConstructAdd(TUiObject* parent, TUiInputLine* owner);

  void ButtonPressed(HWND button) override;

 private:
  TUiThemedButton(TUiObject* parent, TUiInputLine* owner);
};

// A vertical scroll bar beside a field: up steps the value up, down steps it down.
class TUiSpinButton : public TUiWindow {
 public:
  TUiInputLine* Owner;
  TUiSpinButton(TUiObject* parent, TUiInputLine* owner);
  void AfterCreate() override;
  void HandleVScroll(TUiMessage& m) override;
};
