#pragma once
// The generic window: its attribute record, its kind chosen from the parent
// (top-level, MDI child or child), painting, size and position kept in step
// with the window, dropped files and an optional scroller.
#include <windows.h>
#include <string>
#include "core/PStr.h"
#include "winframe/TUiObject.h"

class TUiScroller;

class TUiWindow : public TUiObject {
 public:
  std::string Title;  // window text at creation
  DWORD Style = 0, ExStyle = 0;
  int32_t X = CW_USEDEFAULT, Y = 0, W = CW_USEDEFAULT, H = 0;
  void* Param = nullptr;   // creation parameter
  INT_PTR Id = 0;          // control id of a child; the menu handle of a top-level window
  WNDPROC SavedProc = nullptr;
  TUiScroller* Scroller = nullptr;
  HWND FocusChild = nullptr;
  TUiWindow* Label = nullptr;  // label attached to a control
  bool AcceptingDrops = false;

  TUiWindow(TUiObject* parent, const char* title);

  void Destruct() override;
  void DefaultProc(TUiMessage& m) override;
  bool Dispatch(TUiMessage& m) override;
  bool CreateHandle() override;
  int GetControlId() override;
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  void HandleVScroll(TUiMessage& m) override;
  void HandleHScroll(TUiMessage& m) override;
  void HandleDestroy(TUiMessage& m) override;
  void HandleActivate(TUiMessage& m) override;

  virtual void HandleMdiActivate(TUiMessage& m);
  virtual void HandleCreate(TUiMessage& m);
  virtual void HandlePaint(TUiMessage& m);
  virtual void Paint(HDC dc, PAINTSTRUCT& ps);
  virtual void HandleSize(TUiMessage& m);
  virtual void HandleMove(TUiMessage& m);
  virtual void HandleLButtonDown(TUiMessage& m);
  virtual void HandleSysCommand(TUiMessage& m);
  virtual void HandleNotify(TUiMessage& m);
  virtual void HandleShowWindow(TUiMessage& m);
  virtual void HandleDropFiles(TUiMessage& m);
  virtual void MoveBy(int32_t dx, int32_t dy);
  virtual bool AcceptsFiles();
  virtual bool FileDropped(const PStr& name);

  void SaveFocus();
  void RestoreFocus();
  void SetCaption(const char* text);
  void GetCaptionFromWindow();
  void UpdateAttrFromWindow();

 private:
  void ScrollMessage(TUiMessage& m, bool horizontal);
};
