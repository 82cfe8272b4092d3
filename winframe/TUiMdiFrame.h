#pragma once
// The multiple-document frame: menu commands that create, tile, cascade,
// arrange and close its MDI children.
#include "winframe/TUiWindow.h"
#include "winframe/TUiMdiClient.h"

class TUiMdiFrame : public TUiWindow {
 public:
  TUiMdiClient* Client = nullptr;
  int32_t WindowMenuPos = 0;  // position of the Window submenu in the menu bar

  TUiMdiFrame(const char* title, HMENU menu);

  void DefaultProc(TUiMessage& m) override;
  bool Dispatch(TUiMessage& m) override;
  bool CreateHandle() override;
  const char* ClassName() override;
  TUiObject* ClientWindow() override;
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;

  virtual void CreateClient();
  virtual void HandleEraseBackground(TUiMessage& m);
  virtual TUiWindow* CreateChild();
  virtual TUiWindow* OpenChild();
  virtual void TileChildren(bool flag);  // flag: MDITILE_HORIZONTAL, else MDITILE_VERTICAL
  virtual void CascadeChildren();
  virtual void ArrangeIcons();
  virtual void CloseChildren();
  virtual void CmOpenChild(TUiMessage& m);
  virtual void CmTileHorizontal(TUiMessage& m);
  virtual void CmTileVertical(TUiMessage& m);
  virtual void CmCascade(TUiMessage& m);
  virtual void CmArrangeIcons(TUiMessage& m);
  virtual void CmCloseChildren(TUiMessage& m);
};
