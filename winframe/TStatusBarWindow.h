#pragma once
// Panel strips along a frame's edges and the status line at a frame's bottom.
// The status line keeps no pane state: every paint asks its owner for the panes.
#include <cstdint>
#include <vector>
#include "core/TListNode.h"
#include "winframe/TUiWindow.h"

// Pane tag: the width in average characters in bits 0-15, flags in bits 16-23.
constexpr int32_t kPaneRight = 0x020000;   // placed from the right end
constexpr int32_t kPaneBitmap = 0x400000;  // the text names a bitmap resource
constexpr int32_t kPaneFill = 0x010000;    // the filling pane; carried for owners, drawn as any other

class TPanelWindow : public TUiWindow {
 public:
  explicit TPanelWindow(TUiObject* parent);
};

class TStatusBarWindow : public TPanelWindow {
 public:
  bool Flat = false;  // the owner has an MDI client (the main frame)

  explicit TStatusBarWindow(TUiObject* owner);

  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "TrStatusBar"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;

  virtual void HandleEraseBackground(TUiMessage& m);
  // The panes to show, in list order; the status line frees them after painting.
  virtual TTaggedStrNode* GetPanes();

  int32_t GetHeight();
};

// Invalidates without erasing and repaints at once; nothing without a window.
void UpdateWindowNow(TUiObject* window);

namespace trw {
// A pane to place: the pixel width of its text or bitmap (-1: a bitmap that
// could not be loaded) and its tag.
struct TPaneSize {
  int32_t contentWidth;
  int32_t tag;
};
// A placed pane's box edges; drawn is false for a pane that takes no place.
struct TPaneSpan {
  int32_t left = 0, right = 0;
  bool drawn = false;
};
// Places the panes in list order in the free space [freeLeft, freeRight):
// left panes from the left end, right panes from the right end. The free
// space left over is given back.
std::vector<TPaneSpan> LayoutStatusPanes(const std::vector<TPaneSize>& panes, int32_t avgCharWidth,
                                         int32_t& freeLeft, int32_t& freeRight);
}  // namespace trw
