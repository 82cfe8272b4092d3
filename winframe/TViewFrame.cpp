// The frame of a text view.
#include "winframe/TViewFrame.h"

#include <algorithm>
#include <string>
#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/WinframeInternal.h"

// Holds a text view above a status line and passes commands, focus, help queries and position
// requests on to the view. MakeParts creates both parts, the view through a maker that can be
// replaced for the whole program, and Destruct frees them. Status panes are built anew from the
// view's state at each request.
static TViewMaker gDefaultViewMaker = nullptr;

// Returns the former maker so that a caller can put it back. With none set, CreateView gives no
// view and MakeParts fails.
TViewMaker SetDefaultViewMaker(TViewMaker maker) {
  TViewMaker old = gDefaultViewMaker;
  gDefaultViewMaker = maker;
  return old;
}

namespace {
// The frame's status line: the panes come from the frame.
class TViewStatusBar : public TStatusBarWindow {
 public:
  explicit TViewStatusBar(TViewFrame* frame) : TStatusBarWindow(frame), frame_(frame) {}
  TTaggedStrNode* GetPanes() override { return frame_->GetStatusPanes(); }

 private:
  // Not owned; the frame frees this bar in its own Destruct.
  TViewFrame* frame_;
};
}  // namespace

TViewFrame::TViewFrame(TUiObject* parent) : TCommandWindow(parent, "Универсальный редактор"_ru) {
  Style = WS_CLIPCHILDREN | WS_CAPTION | WS_THICKFRAME;
}

bool TViewFrame::MakeParts(void* viewArgument) {
  StatusBar = CreateStatusBar();
  View = CreateView(viewArgument);
  // A part that was made stays in its field after a failure, and Destruct frees it.
  if (!StatusBar || !View) return false;
  // A view of another kind is accepted, but it supplies no file name and no status panes.
  if (TFrameView* v = FrameView()) v->SetFrameStatus(true);
  return true;
}

void TViewFrame::Destruct() {
  TUiObject::Free(View);
  // Cleared at once, because the handlers test these pointers and messages can still arrive during
  // the teardown.
  View = nullptr;
  TUiObject::Free(StatusBar);
  StatusBar = nullptr;
  TCommandWindow::Destruct();
}

bool TViewFrame::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_SIZE: HandleSize(m); return true;
      case WM_SETFOCUS: HandleSetFocus(m); return true;
      case WM_KILLFOCUS: HandleKillFocus(m); return true;
      case WM_GETMINMAXINFO: HandleGetMinMaxInfo(m); return true;
      case WM_COMMAND: HandleCommand(m); return true;
      case WmUiQueryFile: AnswerFileQuery(m); return true;
      case WmUiFocusView: HandleFocusView(m); return true;
      case WmUiGotoPosition: HandleGotoPosition(m); return true;
    }
  }
  return TCommandWindow::Dispatch(m);
}

void TViewFrame::FillClassInfo(WNDCLASSEXA& wc) {
  TCommandWindow::FillClassInfo(wc);
  std::string icon = trw::UiText(10001);
  // Without the program's icon the class keeps the system one.
  if (HICON h = LoadIconA(GetModuleHandleA(nullptr), icon.c_str())) wc.hIcon = h;
  // Replaces the whole style set by the base, so this must follow the base call.
  wc.style = CS_DBLCLKS;
}

void TViewFrame::AfterCreate() {
  TCommandWindow::AfterCreate();
  if (View) View->Show(SW_SHOW);
  if (StatusBar) StatusBar->Show(SW_SHOW);
}

TStatusBarWindow* TViewFrame::CreateStatusBar() { return new TViewStatusBar(this); }

TUiWindow* TViewFrame::CreateView(void* viewArgument) {
  return gDefaultViewMaker ? gDefaultViewMaker(this, viewArgument) : nullptr;
}

TFrameView* TViewFrame::FrameView() { return dynamic_cast<TFrameView*>(View); }

void TViewFrame::HandleCommand(TUiMessage& m) {
  // The view gets the command first; the frame then handles it as well, whatever the view
  // answered.
  if (View && View->Window) SendMessageA(View->Window, WM_COMMAND, m.WParam, m.LParam);
  TCommandWindow::HandleCommand(m);
}

void TViewFrame::HandleMdiActivate(TUiMessage& m) {
  HandleActivate(m);
  SendMessageA(Window, WmUiFocusView, 0, 0);
}

void TViewFrame::HandleSize(TUiMessage& m) {
  if (StatusBar) {
    int h = StatusBar->GetHeight();
    int w = LOWORD(m.LParam);
    int height = HIWORD(m.LParam);
    // A client area 400 high with a bar of 20 gives the view 380 and puts the bar at 380. In an
    // area lower than the bar the view shrinks to 0, never to a negative height.
    int viewHeight = std::max(height - h, 0);
    if (View && View->Window) MoveWindow(View->Window, 0, 0, w, viewHeight, TRUE);
    if (StatusBar->Window) MoveWindow(StatusBar->Window, 0, height - h, w, h, TRUE);
  }
  TCommandWindow::HandleSize(m);
}

void TViewFrame::AnswerHelpContext(TUiMessage& m) {
  m.Result = View && View->Window ? SendMessageA(View->Window, WmUiGetHelpContext, 0, 0) : 0;
}

void TViewFrame::HandleGetMinMaxInfo(TUiMessage& m) {
  DefaultProc(m);
  // Written after the default procedure, so its values cannot replace the frame's minimum.
  if (auto info = reinterpret_cast<MINMAXINFO*>(m.LParam)) info->ptMinTrackSize = POINT{400, 200};
  m.Result = 0;
}

void TViewFrame::HandleSetFocus(TUiMessage&) { SendMessageA(Window, WmUiFocusView, 0, 0); }
void TViewFrame::HandleKillFocus(TUiMessage& m) { DefaultProc(m); }

const char* TViewFrame::GetFileName() {
  TFrameView* v = FrameView();
  return v ? v->GetFileName() : nullptr;
}

static bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast keeps letters above 127 from becoming negative numbers where char is signed.
           return CharUpper1251(uint8_t(x)) == CharUpper1251(uint8_t(y));
         });
}

void TViewFrame::AnswerFileQuery(TUiMessage& m) {
  m.Result = 0;
  auto name = reinterpret_cast<const char*>(m.LParam);
  // The pointer arrives in a message, so it is checked for readability before its first character
  // is looked at.
  if (m.WParam != 1 || !trw::IsUsableMemory(name, 1) || !name[0]) return;
  const char* shown = GetFileName();
  if (!shown || !shown[0]) return;
  std::string asked = name, own = shown;
  // The names are compared as given first, then as expanded paths, so a relative name can match
  // the full path of the same file.
  if (SameTextIgnoringCase(asked, own) || SameTextIgnoringCase(ExpandPath(asked), ExpandPath(own)))
    m.Result = kFileQueryShown;
}

void TViewFrame::HandleFocusView(TUiMessage&) {
  if (View && View->Window) SetFocus(View->Window);
}

void TViewFrame::HandleGotoPosition(TUiMessage& m) {
  if (!View || !View->Window) return;
  BringWindowForward(Window);
  // The frame's WM_SETFOCUS handler passes the focus on to the view, so the view has it before the
  // jump.
  SetFocus(Window);
  SendMessageA(View->Window, WmUiViewGoto, m.WParam, m.LParam);
}

//--- status line

static std::string Padded(const std::string& text) { return " " + text + " "; }

TTaggedStrNode* TViewFrame::GetStatusPanes() {
  TFrameView* v = FrameView();
  if (!View || !v) return nullptr;
  TViewStatus s = v->GetViewStatus();
  struct Pane {
    std::string text;
    int32_t tag;
  };
  const Pane panes[] = {
      s.hasObject ? Pane{Padded(s.objectText ? s.objectText : ""), 0}
                  : Pane{Padded(std::to_string(s.line) + ":" + std::to_string(s.column)), 8},
      {s.readOnly ? trw::UiText(10234) : s.modified ? trw::UiText(10235) : " ", 11},
      {s.insertMode ? "  " : trw::UiText(10236), 6},
      {trw::UiText(s.columnBlocks ? 10237 : 10238), 6},
      {trw::UiText(s.partialObjects ? 10239 : 10240), 6},
      {s.numLock ? trw::UiText(10241) : "     ", 7},
      {s.capsLock ? trw::UiText(10242) : "      ", 7},
      {" ", 200 | kPaneFill},
  };
  TTaggedStrNode* list = nullptr;
  for (const Pane& p : panes) {
    PStr text(p.text);
    // Each node is put in front of the list, which therefore grows backwards and is reversed at
    // the end.
    TTaggedStrNode* node = NewTaggedStrNode(text, p.tag, list);
    if (!node) {
      // A failed node gives up the whole list, so the caller gets all panes or none.
      ListFreeAll(list);
      return nullptr;
    }
    list = node;
  }
  return ListReverse(list);
}

//--- helpers

bool BringWindowForward(HWND window) {
  if (!window || !IsWindow(window)) return false;
  // Restores an icon without activating it; the caller sets the focus itself.
  if (IsIconic(window)) ShowWindow(window, SW_SHOWNOACTIVATE);
  BringWindowToTop(window);
  return true;
}
