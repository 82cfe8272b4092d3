// Command windows: the answers to the main window's queries and the context menu.
#include "winframe/TCommandWindow.h"

#include <cstring>
#include "core/ModalSeam.h"
#include "winframe/TUiApp.h"

// Answers the main window's private queries for a document window and opens the Edit popup as its
// context menu. Dispatch turns each query into a virtual operation that descendants override, and
// DefaultProc catches the right button and the menu keys. Both menu paths end in PopupEditMenu,
// which runs the installed form or the framework's. The framework's form asks the window and the
// main window, through the same enabled query, which items to enable. The free functions at the
// end wrap messages to the main window and to frames.
TCommandWindow::TCommandWindow(TUiObject* parent, const char* title) : TUiWindow(parent, title) {}

void TCommandWindow::DefaultProc(TUiMessage& m) {
  if (Window && m.Window == Window && !m.Route) {
    bool appsKey = m.Msg == WM_KEYDOWN && m.WParam == VK_APPS;
    // Bit 29 of lParam tells that Alt is down. F10 alone also arrives as WM_SYSKEYDOWN but with
    // the bit clear, so it goes on to the default handling.
    bool altF10 = m.Msg == WM_SYSKEYDOWN && m.WParam == VK_F10 && (m.LParam & (LPARAM(1) << 29));
    if (appsKey || altF10) {
      OpenContextMenuAtKeyboard();
      m.Result = 0;
      return;
    }
    if (m.Msg == WM_RBUTTONUP) {
      ShowContextMenu(m.LParam);
      m.Result = 0;
      return;
    }
  }
  TUiWindow::DefaultProc(m);
}

bool TCommandWindow::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WmUiQueryCommandEnabled: AnswerEnabledQuery(m); return true;
      case WmUiGetHelpContext: AnswerHelpContext(m); return true;
      case WmUiGetWindowKind: AnswerWindowKind(m); return true;
      case WmUiGetCommandText: AnswerCommandText(m); return true;
      case WmUiIsCommandTarget: AnswerCommandTarget(m); return true;
    }
  }
  return TUiWindow::Dispatch(m);
}

void TCommandWindow::AnswerEnabledQuery(TUiMessage& m) { m.Result = IsCommandEnabled(unsigned(m.WParam)) ? 1 : 0; }
void TCommandWindow::AnswerHelpContext(TUiMessage& m) { m.Result = HelpContext; }
void TCommandWindow::AnswerWindowKind(TUiMessage& m) { m.Result = WindowKind; }

void TCommandWindow::AnswerCommandText(TUiMessage& m) {
  auto buffer = reinterpret_cast<char*>(m.LParam);
  m.Result = 0;
  // The length stops at 255 even if an override leaves out the zero. A null buffer or a refused
  // command answers 0.
  if (buffer && GetCommandText(LOWORD(m.WParam), buffer)) m.Result = LRESULT(strnlen(buffer, kCommandTextSize - 1));
}

void TCommandWindow::AnswerCommandTarget(TUiMessage& m) { m.Result = 0; }

POINT TCommandWindow::ContextMenuPoint() {
  // One pixel inside the client area's top left corner, turned into screen coordinates.
  POINT p{1, 1};
  if (Window) ClientToScreen(Window, &p);
  return p;
}

void TCommandWindow::ShowContextMenu(LPARAM clientPoint) {
  if (!Window) return;
  // Coordinates are signed: a point left of or above the client area is negative.
  POINT p{short(LOWORD(clientPoint)), short(HIWORD(clientPoint))};
  ClientToScreen(Window, &p);
  PopupEditMenu(Window, p);
}

bool TCommandWindow::GetCommandText(unsigned, char*) { return false; }
bool TCommandWindow::IsCommandEnabled(unsigned) { return false; }

void TCommandWindow::OpenContextMenuAtKeyboard() {
  if (Window) PopupEditMenu(Window, ContextMenuPoint());
}

//--- the Edit menu as a context menu

HMENU FindMainMenuPopup(unsigned command) {
  HWND main = MainWindowHandle();
  HMENU bar = main ? GetMenu(main) : nullptr;
  if (!bar) return nullptr;
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
    HMENU popup = GetSubMenu(bar, i);
    if (!popup) continue;
    // Items of popups nested deeper are not searched, so the result is a direct submenu of the
    // bar.
    for (int j = 0, k = GetMenuItemCount(popup); j < k; ++j)
      if (GetMenuItemID(popup, j) == command) return popup;
  }
  return nullptr;
}

static bool AnswersEnabled(HWND window, unsigned command) {
  return window && SendMessageA(window, WmUiQueryCommandEnabled, command, 0) != 0;
}

// Every command item, in nested popups too, enabled exactly when the window or
// the main window reports it enabled.
static void UpdateItemStates(HMENU menu, HWND window, HWND main) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    // Popups are entered rather than enabled or greyed themselves.
    if (HMENU sub = GetSubMenu(menu, i)) {
      UpdateItemStates(sub, window, main);
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    if (id == 0 || id == UINT(-1)) continue;  // separator
    // The main window is asked only when the window says no, and not twice when both are the same.
    bool on = AnswersEnabled(window, id) || (main != window && AnswersEnabled(main, id));
    EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
}

static int FrameworkEditMenuPopup(HWND window, POINT screen) {
  HMENU popup = FindMainMenuPopup(CmdCut);
  if (!popup || !IsWindow(window)) return 0;
  // States are refreshed on each opening, because the popup is the main menu's own and may still
  // show another window's answers.
  UpdateItemStates(popup, window, MainWindowHandle());
  TModalRequest request;
  request.kind = TModalKind::PopupMenu;
  request.owner = window;
  request.dialog = popup;
  request.at = screen;
  int command = RunModal(request, [&] {
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND itself; 0
    // stands for a cancelled or failed menu.
    return int(TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, window, nullptr));
  });
  // Posted as the menu itself would post it, so the command runs after the menu closed.
  if (command) PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return command;
}

static TEditMenuPopup gEditMenuPopup = nullptr;

// The returned pointer lets the caller put the earlier form back; null means the framework's form
// was in use.
TEditMenuPopup SetEditMenuPopup(TEditMenuPopup popup) {
  TEditMenuPopup old = gEditMenuPopup;
  gEditMenuPopup = popup;
  return old;
}

int PopupEditMenu(HWND window, POINT screen) {
  return (gEditMenuPopup ? gEditMenuPopup : FrameworkEditMenuPopup)(window, screen);
}

//--- messages to the main window and to frames

void BroadcastCommand(uint16_t command, LPARAM data) {
  HWND main = MainWindowHandle();
  // Sent rather than posted, so a pointer in data need stay valid only until the call returns.
  if (main) SendMessageA(main, WmUiBroadcast, WPARAM(command), data);
}

static WPARAM PositionFlags(const TGotoPosition* p) { return p ? p->Flags : 0; }
static LPARAM PositionPoint(const TGotoPosition* p) { return p ? MAKELPARAM(p->Column, p->Line) : 0; }

// The position is packed by value, so the record may go away before the posted message is handled.
void PostGotoPosition(HWND window, const TGotoPosition* position) {
  PostMessageA(window, WmUiGotoPosition, PositionFlags(position), PositionPoint(position));
}

void SendGotoPosition(HWND window, const TGotoPosition* position) {
  SendMessageA(window, WmUiGotoPosition, PositionFlags(position), PositionPoint(position));
}

void PostGotoPositionRaw(HWND window, WPARAM wParam, LPARAM lParam) {
  PostMessageA(window, WmUiGotoPosition, wParam, lParam);
}

void SendViewGoto(HWND window, WPARAM wParam, LPARAM lParam) { SendMessageA(window, WmUiViewGoto, wParam, lParam); }
