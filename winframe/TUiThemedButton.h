#pragma once
// The buttons that stand beside an input field: a small host window holding
// one picture button (drop, calculator or add) that runs the field's button
// action and gives the focus back to the field, and the spin control that
// steps the field's value; and the side-button box of the in-place editors.
#include <utility>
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

  bool CreateHandle() override;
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

// A picture button that never takes activation: a click is swallowed and
// reported to its box, so the editor beside it keeps the focus.
class TUiSideButton : public TUiBitmapButton {
 public:
  // Nil when the bitmap is 0.
  static TUiSideButton* Construct(TUiObject* parent, int id, int x, int y, int w, int h, HBITMAP bitmap,
                                  COLORREF transparent);
  bool Dispatch(TUiMessage& m) override;

 private:
  using TUiBitmapButton::TUiBitmapButton;
};

// A box beside an in-place field editor; the derived type makes its button and
// handles its press by the button's window id.
class TUiSideButtonBox : public TUiButtonHost {
 public:
  static constexpr UINT kPressedMessage = WM_USER + 6;  // from the side button

  // A box of type B beside the owner; nil when the owner is not usable or B
  // made no button.
  template <class B, class... A>
  static B* Construct(TUiObject* parent, TUiWindow* owner, A&&... args) {
    if (!owner || !owner->IsValid()) return nullptr;
    auto box = new B(parent, owner, std::forward<A>(args)...);
    if (!box->MakeButton()) {
      TUiObject::Free(box);
      return nullptr;
    }
    return box;
  }

  TUiSideButtonBox(TUiObject* parent, TUiWindow* owner);
  bool Dispatch(TUiMessage& m) override;
  virtual void PressedMessage(TUiMessage& m);
  virtual TUiBitmapButton* CreateButton() = 0;  // a child of this box, or nil
  using TUiButtonHost::ButtonPressed;
  virtual void ButtonPressed(int id) = 0;
  // Places the box again beside its owner, after the owner moved or changed size.
  void FollowOwner();

 private:
  bool MakeButton();
};
