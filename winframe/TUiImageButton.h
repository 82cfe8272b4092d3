#pragma once
// The small self-drawn button of the in-place cell editors ("Dargen"): a 3-D
// frame around a picture, the normal and pressed looks drawn once into one
// double-width bitmap, a greyed look when disabled, the mouse captured while
// pressed, and a down state its owner can hold.
#include "winframe/TUiCustomButton.h"

class TUiImageButton : public TUiCustomButton {
 public:
  HBITMAP Image = nullptr;  // owned: the picture shown on the button

  // The owner sizes and places the window, then calls Reposition: the looks
  // exist only from then on.
  TUiImageButton(TUiObject* parent, HBITMAP image, int32_t id);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "Dargen"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  void HandleLButtonDown(TUiMessage& m) override;
  void HandleLButtonUp(TUiMessage& m) override;
  void HandleMouseMove(TUiMessage& m) override;
  void HandleEnable(TUiMessage& m) override;
  virtual void Reposition();
  virtual void DrawImage(HBITMAP target, int width, int height);
  virtual void HandleKeyDown(TUiMessage& m);

  void SetDown(bool down, bool force);
  // The look that should show now: pressed when the down state differs from the pressed look.
  bool ShowsPressed() const { return (Latched == 1) != (ShownDown != 0); }

 private:
  void BuildFaces();
  void ShowFace(bool force);
};

// Greys a rectangle of a memory context along its down-right diagonals: dark
// pixels (red + green + blue / 3 below 100) become grey, the pixel after a dark
// one white and the rest light grey, so outlines keep a white edge.
void GreyRect(HDC dc, int left, int top, int width, int height);
