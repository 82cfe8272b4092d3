#pragma once
// The client window of an MDI frame: the system's "MDIClient" class, bound to
// its object like any system control.
#include "winframe/TUiWindow.h"

class TUiMdiClient : public TUiWindow {
 public:
  HMENU WindowMenu = nullptr;  // submenu that lists the children
  UINT FirstChildId = 3841;

  explicit TUiMdiClient(TUiWindow* frame);

  bool RegisterClassOnce() override;
  const char* ClassName() override;
  bool CreateHandle() override;
  void AfterCreate() override;
  bool IsMdiClient() override;
  void HandlePaint(TUiMessage& m) override;

  void ArrangeIcons();
  void Cascade();
  void Tile(bool flag);
  // Closes every MDI child when none refuses; closes none otherwise.
  bool CloseAll();
  int CountMdiChildren();
  void MinimizeAll();

 private:
  CLIENTCREATESTRUCT createStruct_{};  // the creation parameter of the client window
};
