// Table frames: placement kept in the settings, layout of grid and status
// line, command relay to the grids, the splitter and the selection dialog.
#include "tables/TTableFrame.h"

#include <algorithm>
#include <cstdio>

#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiGridStatic.h"

namespace {
// The MDI client of the main window; nil without one.
TUiObject* MainClient() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  // A main window that answers itself as its client counts as having no MDI client, so a frame
  // without a given parent is then made with a nil one.
  return client && client != main ? client : nullptr;
}

// Stays nil until SetHelpByTopic is called; until then a selection dialog with a help topic shows
// no help.
THelpByTopic helpByTopic = nullptr;

// A missing line counts as height 0, so the layout sums need no case for it.
int32_t HeightOf(TTableStatusBar* line) { return line ? line->GetHeight() : 0; }

// Stores the place in the object even before its window exists. Negative sizes become 0: a 10
// pixel high client area with a 20 pixel status line would otherwise give the grid a height of
// -10.
void PlaceChild(TUiWindow* w, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  if (!w) return;
  w->X = x;
  w->Y = y;
  w->W = std::max(0, width);
  w->H = std::max(0, height);
  if (w->Window) MoveWindow(w->Window, x, y, w->W, w->H, repaint ? TRUE : FALSE);
}
}  // namespace

void SetHelpByTopic(THelpByTopic show) { helpByTopic = show; }

// TFilterSelectDialog::HandleButton asks this before it passes a button's command on to the table.
bool IsDialogEndCommand(int command) {
  return command == IDOK || command == IDCANCEL || command == IDYES || command == IDNO;
}

bool ParseFrameCoords(const std::string& text, RECT& rect) {
  if (text.empty()) return false;
  int32_t v[4];
  PStr pattern("%i,%i,%i,%i"), t(text.substr(0, 255));
  if (!ScanFormat(pattern.b, t.b, v)) return false;
  if (v[2] <= 0 || v[3] <= 0) return false;  // a window nobody could see or reach
  // The text holds width and height, the rectangle wants edges: "10,20,300,200" becomes left 10,
  // top 20, right 310, bottom 220. A refused text leaves rect untouched.
  rect = RECT{v[0], v[1], v[0] + v[2], v[1] + v[3]};
  return true;
}

//--- TTableFrame

TTableFrame::TTableFrame(TUiObject* parent, const char* caption, uint8_t kind)
    : TCommandWindow(parent ? parent : MainClient(), caption), EmbeddingKind(kind) {
  Style |= WS_VISIBLE | WS_CLIPCHILDREN;
}

TTableFrame::TTableFrame(TUiDialog* dialog) : TCommandWindow(dialog, ""), EmbeddingKind(2) {
  Id = -1;  // the dialog gives it an id
  // Assigned, not added to, so whatever style the base constructor set is replaced by that of a
  // plain dialog control.
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | WS_TABSTOP;
  ExStyle |= WS_EX_CLIENTEDGE;
  EnableExchange();
}

// Kept out of the constructor because CreateGrid is pure virtual there and could not reach the
// concrete frame. The grid comes first since the status line is built on it; on false, Construct
// frees the frame.
bool TTableFrame::MakeParts(void* gridParameter) {
  Grid = CreateGrid(gridParameter);
  if (!Grid) return false;
  // Asks the first activation to point the focus at the grid; HandleActivate or HandleMdiActivate
  // clears it once the grid has a window.
  FocusPending = 1;
  if (EmbeddingKind == 2) Grid->EmbeddingKind = 2;
  StatusLine = new TTableStatusBar(this, Grid);
  return true;
}

void TTableFrame::DefaultProc(TUiMessage& m) { TCommandWindow::DefaultProc(m); }

bool TTableFrame::Dispatch(TUiMessage& m) {
  // Messages that carry a route skip the frame's own handlers and go straight to the base class.
  if (!m.Route) {
    if (EmbeddingKind == 2) {
      switch (m.Msg) {
        case WM_ENABLE: HandleEnable(m); return true;
        case WM_KEYDOWN: HandleTabKey(m); return true;
      }
    }
    switch (m.Msg) {
      case WM_DESTROY: HandleDestroy(m); return true;
      case WM_SIZE: HandleSize(m); return true;
      case WM_ACTIVATE: HandleActivate(m); return true;
      case WM_SETFOCUS: HandleSetFocus(m); return true;
      case WM_ERASEBKGND: HandleEraseBkgnd(m); return true;
      case WM_NCACTIVATE: HandleNcActivate(m); return true;
      case WM_COMMAND: HandleCommand(m); return true;
    }
  }
  return TCommandWindow::Dispatch(m);
}

bool TTableFrame::CreateHandle() {
  if (Status != 0) return false;
  // Reached when the window is created without Construct having made the grid.
  if (!Grid) {
    Status = UiStatusNotCreated;
    return false;
  }
  // Must come before the base creates the window: it sets the position, size and maximised style
  // the window is to be created with.
  LoadPlacement();
  // The option counts for embedded frames alone. Elsewhere the rows are read before any window
  // exists, so a refused refresh leaves no empty window behind.
  bool withoutRefresh = EmbeddingKind == 2 && (Grid->Options & kGridNoFirstRefresh);
  if (!withoutRefresh && !Grid->Refresh()) {
    Status = UiStatusRefused;  // the grid has told the user why
    return false;
  }
  return TCommandWindow::CreateHandle();
}

void TTableFrame::FillClassInfo(WNDCLASSEXA& wc) {
  TCommandWindow::FillClassInfo(wc);
  wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), "TABLE");
  // No class brush, in line with HandleEraseBkgnd: the grid and status line are laid out over the
  // whole client area, and erasing beneath them would only flicker.
  wc.hbrBackground = nullptr;
}

void TTableFrame::AfterCreate() {
  TCommandWindow::AfterCreate();
  RECT r;
  // The layout needs the client area, which is smaller than the window's W and H by its border and
  // caption.
  GetClientRect(Window, &r);
  Layout(r.right, r.bottom);
  if (Grid && Grid->Window) FocusChild = Grid->Window;
}

uint16_t TTableFrame::ExchangeData(void* buffer, uint16_t direction) {
  return Grid ? Grid->ExchangeData(buffer, direction) : 0;
}

void TTableFrame::HandleActivate(TUiMessage& m) {
  TCommandWindow::HandleActivate(m);
  // Done once, so later activations return to whichever child had the focus. While the grid has no
  // window the request stays pending.
  if (FocusPending && Grid && Grid->Window) {
    FocusChild = Grid->Window;
    FocusPending = 0;
  }
}

// An MDI child is activated through WM_MDIACTIVATE, not WM_ACTIVATE.
void TTableFrame::HandleMdiActivate(TUiMessage& m) {
  TCommandWindow::HandleMdiActivate(m);
  // WM_MDIACTIVATE reaches both the child losing activation and the one gaining it; LParam names
  // the one gaining it.
  if (FocusPending && Grid && Grid->Window && HWND(m.LParam) == Window) {
    FocusChild = Grid->Window;
    FocusPending = 0;
  }
}

void TTableFrame::HandleSetFocus(TUiMessage& m) {
  DefaultProc(m);
  // The frame takes no input itself, so focus given to it is handed on to its remembered child.
  RestoreFocus();
  m.Result = 0;
}

void TTableFrame::HandleNcActivate(TUiMessage& m) {
  DefaultProc(m);
  // WParam tells whether the caption turns active: the focused child is remembered on leaving and
  // focused again on return.
  if (m.WParam) RestoreFocus(); else SaveFocus();
  // When a caption turns inactive, a result of 0 would stop the change, so 1 is answered in both
  // cases.
  m.Result = 1;
}

void TTableFrame::HandleEraseBkgnd(TUiMessage& m) { m.Result = 0; }

void TTableFrame::HandleSize(TUiMessage& m) {
  TCommandWindow::HandleSize(m);
  // A minimised window reports almost no client area. Laying it out would squeeze the panes, and a
  // split frame would also lose its splitter position, as LayoutPanes stores the clamped
  // LowerHeight.
  if (m.WParam != SIZE_MINIMIZED) Layout(LOWORD(m.LParam), HIWORD(m.LParam));
}

void TTableFrame::Layout(int32_t width, int32_t height) {
  if (!Grid) return;
  // The status line sits at the bottom and the grid gets the rest: with height 400 and a line of
  // 20, the line is at y 380 and the grid 380 high.
  int32_t h = HeightOf(StatusLine);
  PlaceChild(StatusLine, 0, height - h, width, h, false);
  PlaceChild(Grid, 0, 0, width, height - h, true);
}

// The MDI client restores a maximised child before it destroys it: the
// placement is saved while the window is still as the user left it.
void TTableFrame::DestroyHandle() {
  // The flag keeps HandleDestroy, which runs while the window is being destroyed, from overwriting
  // this placement with the restored one.
  if (Window && !placementSaved_) {
    SavePlacement();
    placementSaved_ = true;
  }
  TCommandWindow::DestroyHandle();
}

void TTableFrame::HandleDestroy(TUiMessage& m) {
  // Covers a window destroyed without passing through DestroyHandle, for instance along with its
  // parent.
  if (!placementSaved_) SavePlacement();
  placementSaved_ = true;
  TCommandWindow::HandleDestroy(m);
}

void TTableFrame::AnswerHelpContext(TUiMessage& m) {
  TCommandWindow::AnswerHelpContext(m);
  // The grid is asked when the frame has no help context of its own.
  if (m.Result == 0 && Grid && Grid->Window) m.Result = SendMessageA(Grid->Window, WmUiGetHelpContext, m.WParam, m.LParam);
}

// A grid answers 0 to WM_COMMAND when it has taken the command. Without toAll the walk ends at the
// first taker; with it the remaining grids are asked too.
bool TTableFrame::RelayCommand(unsigned id, bool toAll) {
  bool taken = false;
  // Children in z-order; only grids take commands (the status lines answer anything).
  for (HWND c = GetWindow(Window, GW_CHILD); c;) {
    // Fetched before the send, since the command may destroy the child and with it its place in
    // the chain.
    HWND next = GetWindow(c, GW_HWNDNEXT);
    if (dynamic_cast<TTableGrid*>(ObjectFromHandle(c)) && SendMessageA(c, WM_COMMAND, id, 0) == 0) {
      taken = true;
      if (!toAll) break;
    }
    // The command may have closed the frame, which leaves no children to walk.
    if (!IsWindow(Window)) break;
    c = next;
  }
  return taken;
}

void TTableFrame::HandleCommand(TUiMessage& m) {
  // LParam 0 marks a menu, accelerator or forwarded button command. Notifications from controls
  // carry a window handle and go to the base class.
  if (m.LParam == 0 && Window) {
    unsigned id = LOWORD(m.WParam);
    TUiHold hold(this);
    bool taken;
    if (id == CmdTableFontsChanged || id == CmdDialogFontsChanged) {
      // A font change concerns every grid, so it is turned into a refresh and sent to all of them
      // instead of stopping at the first taker.
      taken = RelayCommand(CmdGridRefresh, true);
    } else {
      // The status line's height may change with its font, so the panes are placed anew before the
      // command is relayed like any other.
      if (id == CmdStatusFontChanged) {
        RECT r;
        GetClientRect(Window, &r);
        Layout(r.right, r.bottom);
      }
      taken = RelayCommand(id, false);
    }
    if (taken) {
      m.Result = 0;
      return;
    }
    // An untaken command goes on to the base class, unless the frame was freed while it was being
    // relayed.
    if (!hold.Alive()) return;
  }
  TCommandWindow::HandleCommand(m);
}

void TTableFrame::EndDialog(bool accept) {
  if (EmbeddingKind != 2 || !Parent || !Parent->Window) return;
  // The dialog receives the command as if its OK or Cancel button had been pressed, with the
  // frame's handle as the sending control.
  SendMessageA(Parent->Window, WM_COMMAND, accept ? IDOK : IDCANCEL, reinterpret_cast<LPARAM>(Window));
}

// Without a grid there is nothing to refuse, so the answer is true.
bool TTableFrame::ActivateCurrentRow() { return !Grid || Grid->ActivateRow(); }

void TTableFrame::PrepareChildGrid(TTableGrid* grid) {
  if (!grid) return;
  grid->Style |= WS_BORDER | WS_TABSTOP;
  grid->ChildOptions |= kGridChildPane;
}

// Adds borders and status line to the grid's own size. If the grid prefers 300 by 200, borders are
// 1 and the line is 20, the result is 305 by 225 from WinVersionCode 6 on, 301 by 221 below it.
// Without a valid grid only the additions remain.
SIZE TTableFrame::GetEmbeddedSize(int32_t rows) {
  SIZE s{0, 0};
  if (Grid && Grid->IsValid()) {
    Grid->EmbeddingKind = 2;
    s = Grid->PreferredSize(rows);
  }
  s.cx += GetSystemMetrics(SM_CXBORDER);
  s.cy += GetSystemMetrics(SM_CYBORDER);
  if (WinVersionCode >= 6) {
    s.cx += 4;
    s.cy += 4;
  }
  s.cy += HeightOf(StatusLine);
  return s;
}

void TTableFrame::HandleEnable(TUiMessage& m) {
  // Disabling a parent leaves the child's own enabled state as it was, so the grid is told
  // separately.
  if (Grid && Grid->Window) EnableWindow(Grid->Window, m.WParam ? TRUE : FALSE);
  DefaultProc(m);
}

void TTableFrame::HandleTabKey(TUiMessage& m) {
  if (m.WParam != VK_TAB || !Parent || !Parent->Window) {
    DefaultProc(m);
    return;
  }
  // Moves among the dialog's tab stops, backwards while Shift is held (a negative key state). Tab
  // counts as handled even when no other control is found.
  if (HWND next = GetNextDlgTabItem(Parent->Window, Window, GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
  m.Result = 0;
}

//--- placement

std::string TTableFrame::SettingsSection(TTableGrid* grid) {
  // Stays empty without a grid, and the callers then neither load nor save anything.
  PStr name;
  if (grid) grid->SettingsSectionName(name);
  return std::string(name.View().substr(0, 127));
}

void TTableFrame::SavePlacement() {
  if (!Window || !Grid || !Grid->IsValid()) return;
  std::string section = SettingsSection(Grid);
  if (section.empty()) return;
  // An embedded frame is placed by its dialog, so it keeps just its column settings.
  if (EmbeddingKind != 2) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (GetWindowPlacement(Window, &wp)) {
      // The normal position is the restored one even while the window is maximised, so Coords
      // keeps a usable size and the maximised state is stored apart.
      const RECT& r = wp.rcNormalPosition;
      char coords[64];
      snprintf(coords, sizeof coords, "%d,%d,%d,%d", int(r.left), int(r.top), int(r.right - r.left),
               int(r.bottom - r.top));
      SysIniWriteString(section, "Coords", coords);
      SysIniWriteBool(section, "Maximized", wp.showCmd == SW_SHOWMAXIMIZED);
    }
  }
  Grid->SaveColumnSettings(PStr(section));
}

void TTableFrame::KeepOnScreen(RECT& r) {
  RECT area, common;
  if (Parent && Parent->IsMdiClient() && Parent->Window) {
    GetClientRect(Parent->Window, &area);
    // Any overlap with the visible area is enough; a window partly outside stays where the user
    // left it. MDI children are measured in the client coordinates of their parent, other frames
    // in screen coordinates.
    if (IntersectRect(&common, &r, &area)) return;
  } else {
    if (MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) return;
    area = GetWorkArea();
  }
  // The size is cut to the area first, which keeps the lower clamp bound from exceeding the upper.
  // In an area of 1000 by 700 at 0,0, a window at 1200,50 sized 300 by 200 moves to 700,50 and
  // keeps its size.
  int32_t w = std::min<int32_t>(r.right - r.left, area.right - area.left);
  int32_t h = std::min<int32_t>(r.bottom - r.top, area.bottom - area.top);
  int32_t x = std::clamp<int32_t>(r.left, area.left, area.right - w);
  int32_t y = std::clamp<int32_t>(r.top, area.top, area.bottom - h);
  r = RECT{x, y, x + w, y + h};
}

void TTableFrame::LoadPlacement() {
  if (!Grid) return;
  std::string section = SettingsSection(Grid);
  if (section.empty()) return;
  if (EmbeddingKind != 2) {
    RECT r;
    // Missing or unusable coordinates leave the frame's default place as it is.
    if (ParseFrameCoords(SysIniReadString(section, "Coords", ""), r)) {
      KeepOnScreen(r);
      X = r.left;
      Y = r.top;
      W = r.right - r.left;
      H = r.bottom - r.top;
    }
    // The maximised state is brought back only when no other MDI child is active.
    if (SysIniReadBool(section, "Maximized", false) && Parent && Parent->IsMdiClient() && Parent->Window &&
        SendMessageA(Parent->Window, WM_MDIGETACTIVE, 0, 0) == 0)
      Style |= WS_MAXIMIZE;
  }
  Grid->LoadColumnSettings(PStr(section));
}

//--- TSplitTableFrame

TSplitTableFrame::TSplitTableFrame(const char* caption, int32_t lowerRows)
    : TTableFrame(nullptr, caption, 1), lowerRows_(lowerRows) {
  Style &= ~DWORD(WS_CLIPCHILDREN);  // the drag line is drawn over the children
}

bool TSplitTableFrame::MakeParts(void* gridParameter) {
  if (!TTableFrame::MakeParts(gridParameter)) return false;
  PrepareChildGrid(Grid);
  // A negative row count leaves LowerHeight 0 and SecondGrid nil, and the frame then behaves as a
  // single pane.
  if (lowerRows_ < 0) return true;
  SecondGrid = CreateSecondGrid(gridParameter);
  // A second grid that cannot be made is no failure: the frame opens with the upper grid alone.
  if (!SecondGrid) return true;
  PrepareChildGrid(SecondGrid);
  SecondGrid->EmbeddingKind = 1;
  SecondStatusLine = new TTableStatusBar(this, SecondGrid);
  LowerHeight = SecondStatusLine->GetHeight();
  // With a status line of 20, rows needing 100 and a border of 1 the lower pane starts at 121;
  // with 0 rows it is just the 20 of the status line.
  if (lowerRows_ > 0) LowerHeight += SecondGrid->PreferredSize(lowerRows_).cy + GetSystemMetrics(SM_CYBORDER);
  SplitCursor = LoadCursorA(GetModuleHandleA(nullptr), "IDC_VSPLIT");
  return true;
}

void TSplitTableFrame::Destruct() {
  Drag.End();
  SplitCursor = nullptr;
  TTableFrame::Destruct();
}

bool TSplitTableFrame::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_SETCURSOR: HandleSetCursor(m); return true;
      case WM_KEYDOWN: HandleKeyDown(m); return true;
      case WM_MOUSEMOVE: HandleMouseMove(m); return true;
      case WM_LBUTTONUP: HandleLButtonUp(m); return true;
      case WM_CAPTURECHANGED:
        Drag.End();  // lost: the panes stay as they were
        DefaultProc(m);
        return true;
    }
  }
  return TTableFrame::Dispatch(m);
}

void TSplitTableFrame::Layout(int32_t width, int32_t height) { LayoutPanes(width, height, true); }

// From the top come the grid, its status line, the second grid and its status line. With height
// 400, lines of 20 and LowerHeight 121, the grid takes 259, its line sits at 259, the second grid
// at 279 with height 101, and the last line at 380.
void TSplitTableFrame::LayoutPanes(int32_t width, int32_t height, bool repaint) {
  int32_t hu = HeightOf(StatusLine), hl = HeightOf(SecondStatusLine);
  // The lower pane keeps at least its status line and leaves room for the upper one; when the
  // window is too low for both, the upper limit wins.
  int32_t lower = std::min(std::max(LowerHeight, hl), std::max(height - hu, 0));
  // Stored back so that SplitterY matches the line as drawn, also after a drag beyond the limits.
  LowerHeight = lower;
  if (Grid) {
    PlaceChild(StatusLine, 0, height - lower - hu, width, hu, true);
    PlaceChild(Grid, 0, 0, width, height - lower - hu, repaint);
  }
  if (SecondGrid) {
    PlaceChild(SecondStatusLine, 0, height - hl, width, hl, true);
    PlaceChild(SecondGrid, 0, height - lower, width, lower - hl, repaint);
  }
}

int32_t TSplitTableFrame::SplitterY() {
  RECT r{};
  if (Window) GetClientRect(Window, &r);
  return r.bottom - LowerHeight;
}

// Windows offers WM_SETCURSOR to the parent before the child under the mouse, so the frame notices
// the splitter even where the grids cover it.
void TSplitTableFrame::HandleSetCursor(TUiMessage& m) {
  if (!SecondGrid) {
    DefaultProc(m);
    return;
  }
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(Window, &p);
  // The line itself is too thin to hit, so the double-click height serves as the tolerance above
  // and below it.
  int32_t band = std::max(GetSystemMetrics(SM_CYDOUBLECLK), 1);
  if (std::abs(p.y - SplitterY()) > band) {
    DefaultProc(m);
    return;
  }
  SetCursor(SplitCursor ? SplitCursor : LoadCursorA(nullptr, IDC_SIZENS));
  // Result 1 ends the processing, which keeps the child from setting its own cursor over this one.
  m.Result = 1;
  // The high word of LParam is the mouse message behind this one. A press is caught here because
  // WM_LBUTTONDOWN itself would go to the child window.
  if (HIWORD(m.LParam) == WM_LBUTTONDOWN && !Drag.Active()) Drag.Begin(Window, false, p.y);
}

void TSplitTableFrame::HandleMouseMove(TUiMessage& m) {
  if (Drag.Active() && (m.WParam & MK_LBUTTON)) {
    // Signed, because a captured mouse above the client area reports negative positions.
    int32_t y = short(HIWORD(m.LParam));
    RECT r;
    GetClientRect(Window, &r);
    // Outside the client area the line stays at its last position inside.
    if (r.top < y && y < r.bottom) Drag.MoveTo(y);
  }
  m.Result = 0;
}

void TSplitTableFrame::HandleLButtonUp(TUiMessage& m) {
  if (!Drag.Active()) {
    DefaultProc(m);
    return;
  }
  RECT r;
  GetClientRect(Window, &r);
  // Read before the drag is ended. Dropping at 250 in a client area of 400 gives a LowerHeight of
  // 150, which LayoutPanes then clamps.
  int32_t y = Drag.Position();
  Drag.End();
  LowerHeight = r.bottom - y;
  LayoutPanes(r.right, r.bottom, true);
  m.Result = 0;
}

void TSplitTableFrame::HandleKeyDown(TUiMessage& m) {
  if (!SecondGrid || m.WParam != VK_TAB) {
    DefaultProc(m);
    return;
  }
  // Moves between the frame's own tab stops; PrepareChildGrid gave both grids that style.
  if (HWND next = GetNextDlgTabItem(Window, GetFocus(), GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
  m.Result = 0;
}

// The base saves the frame and the upper grid; the second grid's columns go under the section that
// grid names.
void TSplitTableFrame::SavePlacement() {
  TTableFrame::SavePlacement();
  if (!Window || !SecondGrid || !SecondGrid->IsValid()) return;
  std::string section = SettingsSection(SecondGrid);
  if (!section.empty()) SecondGrid->SaveColumnSettings(PStr(section));
}

// Called through the virtual call in CreateHandle, so both grids have their columns before the
// window exists.
void TSplitTableFrame::LoadPlacement() {
  TTableFrame::LoadPlacement();
  if (!SecondGrid || !SecondGrid->IsValid()) return;
  std::string section = SettingsSection(SecondGrid);
  if (!section.empty()) SecondGrid->LoadColumnSettings(PStr(section));
}

//--- TSelectTableFrame

TSelectTableFrame::TSelectTableFrame(TFilterSelectDialog* dialog, const char* title, uint32_t options)
    : TTableFrame(dialog), SelectOptions(options), dialog_(dialog) {
  if ((options & 0x200) && title) TitleCopy = title;
}

TTableGrid* TSelectTableFrame::CreateGrid(void* gridParameter) {
  // Reached from MakeParts: the concrete dialog decides which grid is made, with this frame passed
  // along.
  return dialog_ ? dialog_->CreateGrid(this, SelectOptions, gridParameter) : nullptr;
}

//--- TFilterSelectDialog

TFilterSelectDialog::TFilterSelectDialog(TUiObject* parent, const char* title)
    : TUiDialog(parent, "TRSELDIALOG", 30, 5, title, 1) {}

// Works from top to bottom: label, table, buttons. The dialog is extended to fit as parts are
// added, so their order matters; on false, Construct frees the dialog with what was built so far.
bool TFilterSelectDialog::Build(const TArgs& args) {
  int32_t labelHeight = 0;
  if (args.label && *args.label) {
    TUiGridStatic* label = TUiGridStatic::Construct(this, args.label, 1, 1);
    if (!label) return false;
    AssignControlId(label);
    ExtendToFit(label, false);
    labelHeight = label->H;
  }
  Frame = TTableFrame::Construct(new TSelectTableFrame(this, args.label, args.options), args.gridParameter);
  if (!Frame || !Frame->IsValid()) return false;
  // A value below 1 leaves the grid's own current column.
  if (args.initialColumn >= 1) Frame->Grid->CurrentColumn = args.initialColumn;
  VisibleRows = args.visibleRows;
  SIZE size = Frame->GetEmbeddedSize(VisibleRows);
  RECT cell = CellRect(1, 1, 1, 1, false);
  Frame->X = cell.left;
  Frame->Y = cell.top + labelHeight;
  Frame->W = size.cx;
  Frame->H = size.cy;
  // Clamped before ExtendToFit, so the dialog grows around the frame's final size and not the
  // wished one.
  ClampToWorkArea(Frame);
  // Replaces the id of -1 set by the frame's constructor.
  AssignControlId(Frame);
  ExtendToFit(Frame, true);
  if (!AddButtons(args.buttonFlags)) return false;
  struct Optional {
    uint32_t option;
    const char* caption;
    uint16_t command;
  };
  static const Optional kOptional[] = {
      {0x80, "&Фильтр"_ru, 175}, {0x100, "&Сортировка"_ru, 176}, {0x4000, "&Настройка"_ru, 177}};
  // Each option bit adds its button. The commands travel through HandleButton to the frame, whose
  // RelayCommand hands them to the grid.
  for (const Optional& o : kOptional)
    if ((args.options & o.option) && !AddButton(o.caption, o.command, 0)) return false;
  for (const TSelectButton& b : args.userButtons)
    if (!AddButton(b.caption.c_str(), b.command, 0)) return false;
  // Just the pointer is kept, so the source must outlive its use by the dialog; the topic text is
  // copied.
  HelpSource = args.helpSource;
  if (args.helpTopic && *args.helpTopic) HelpTopic = args.helpTopic;
  return true;
}

bool TFilterSelectDialog::AddButtons(uint32_t flags) { return AddStdButtons(flags); }

void TFilterSelectDialog::HandleButton(int command) {
  // Sent with LParam 0, which the frame's HandleCommand requires before it relays a command to its
  // grid.
  if (command != 0 && !IsDialogEndCommand(command) && Frame && Frame->Window) SendMessageA(Frame->Window, WM_COMMAND, WPARAM(command), 0);
}

void TFilterSelectDialog::ShowHelp() {
  // A topic takes precedence and ends the search even when no topic help is installed. Otherwise
  // the help source is tried, then the dialog's standard help.
  if (!HelpTopic.empty()) {
    if (helpByTopic) helpByTopic(HelpTopic.c_str(), HelpContext);
    return;
  }
  if (!HelpSource || !HelpSource->ShowHelp(HelpContext)) TUiDialog::ShowHelp();
}

TUiObject* FindMdiChildOfKind(uint16_t kind, const std::function<bool(TUiObject*)>& take) {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  if (!client || !client->Window) return nullptr;
  // Walks the children in z-order, topmost first, so with several matches the one nearest the top
  // is offered to take first.
  for (HWND child = GetWindow(client->Window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // The kind is asked by message before the window's object is looked up, so take sees objects
    // of the wanted kind only.
    if (SendMessageA(child, WmUiGetWindowKind, 0, 0) != kind) continue;
    if (TUiObject* o = ObjectFromHandle(child); o && take(o)) return o;
  }
  return nullptr;
}

bool TTableFrame::ShowInMain() {
  bool refused = false;
  // False makes Open answer nil.
  if (!UiApplication || !UiApplication->CreateChecked(this, refused)) return false;
  if (Grid && Grid->Window) SetFocus(Grid->Window);
  return true;
}
