#pragma once
// Base of a button window that draws itself: the faces bitmap, the latch, the
// group of buttons that release one another and the state of a mouse press.
// Its descendant supplies the three mouse and enable operations.
#include "winframe/TUiWindow.h"

class TUiCustomButton : public TUiWindow {
 public:
  HBITMAP Faces = nullptr;  // up face, then the down face from column FaceWidth + 1
  int32_t FaceWidth = 0;
  int32_t FaceHeight = 0;
  uint8_t Latched = 0;
  uint8_t Enabled = 0;
  TUiCustomButton* NextInGroup = nullptr;
  uint8_t LastFaceDown = 0;
  uint8_t ShownDown = 0;
  uint8_t Tracking = 0;
  uint8_t PointerOutside = 0;
  uint8_t InGroupWalk = 0;

  TUiCustomButton(TUiObject* parent, int32_t id);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;

  virtual void HandleLButtonUp(TUiMessage& m) = 0;
  virtual void HandleMouseMove(TUiMessage& m) = 0;
  virtual void HandleEnable(TUiMessage& m) = 0;

  void FreeFaces();
};
