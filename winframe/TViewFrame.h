#pragma once
// The frame of a text view: a command window holding a view above a status
// line. Commands go to the view first; the view gets the focus; the frame
// answers whether it shows a file and moves the view to a position on request.
// The text editor is the usual view; it lives above the framework and tells
// the frame how to make it (SetDefaultViewMaker) and what to show (TFrameView).
#include <cstdint>
#include "core/TListNode.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TStatusBarWindow.h"

// What the status line of a view frame shows of the view.
struct TViewStatus {
  bool hasObject = false;       // an embedded object is current
  const char* objectText = "";  // its status text
  int32_t line = 1, column = 1; // the caret's display line and column
  bool readOnly = false;
  bool modified = false;
  bool insertMode = true;
  bool columnBlocks = false;    // blocks are columns, else lines
  bool partialObjects = false;  // a block counts objects partly inside it
  bool numLock = false, capsLock = false;
};

// Implemented by a view that lives in a view frame.
class TFrameView {
 public:
  virtual ~TFrameView() = default;
  // The shown file's name; nil when none.
  virtual const char* GetFileName() { return nullptr; }
  // Set while the view sits in a frame: it then repaints the frame's status line on changes.
  virtual void SetFrameStatus(bool on) = 0;
  virtual TViewStatus GetViewStatus() = 0;
};

class TViewFrame;
// Makes the default view of a frame (a child of the frame); nil when it cannot.
using TViewMaker = TUiWindow* (*)(TViewFrame* frame, void* viewArgument);
// Installed by the text editors; answers the maker it replaces.
TViewMaker SetDefaultViewMaker(TViewMaker maker);

class TViewFrame : public TCommandWindow {
 public:
  TUiWindow* View = nullptr;              // owned
  TStatusBarWindow* StatusBar = nullptr;  // owned

  explicit TViewFrame(TUiObject* parent);

  // The second step of construction, once the descendant's operations are in
  // place: makes the status line and the view. Both must exist; otherwise the
  // frame is freed and the answer is nil.
  template <class Frame>
  static Frame* Construct(Frame* frame, void* viewArgument) {
    if (frame && static_cast<TViewFrame*>(frame)->MakeParts(viewArgument)) return frame;
    if (frame) TUiObject::Free(frame);
    return nullptr;
  }

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "TrViewFrame"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  void HandleCommand(TUiMessage& m) override;
  void HandleMdiActivate(TUiMessage& m) override;
  void HandleSize(TUiMessage& m) override;
  void AnswerHelpContext(TUiMessage& m) override;

  virtual TStatusBarWindow* CreateStatusBar();
  virtual TUiWindow* CreateView(void* viewArgument);
  virtual void HandleGetMinMaxInfo(TUiMessage& m);
  virtual void HandleSetFocus(TUiMessage& m);
  virtual void HandleKillFocus(TUiMessage& m);
  virtual void AnswerFileQuery(TUiMessage& m);
  virtual void HandleFocusView(TUiMessage& m);
  virtual void HandleGotoPosition(TUiMessage& m);

  // The panes of the status line; nil without a view.
  TTaggedStrNode* GetStatusPanes();
  // The view's file name; nil without a view or file.
  const char* GetFileName();
  // The view as the frame's partner; nil when it is none.
  TFrameView* FrameView();

 private:
  bool MakeParts(void* viewArgument);
};

// Restores an iconic window without activating it and brings it to the top;
// false when the handle is no window.
bool BringWindowForward(HWND window);
