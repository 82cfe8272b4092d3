#pragma once
// The client window of an MDI frame: the system's "MDIClient" class, bound to
// its object like any system control.
#include "winframe/TUiWindow.h"

// The system's own request to an MDI client to recount its scroll bars.
constexpr UINT WmMdiCalcChildScroll = 0x003F;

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
  bool Dispatch(TUiMessage& m) override;
  // Shows a bar where a window stands partly outside the client, with the
  // range the system's scrolling of the children reads; none while one is maximised.
  void RecalcScrollBars();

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
