#pragma once
// The base of every document window. The main window does not know the windows
// it hosts and asks them through private messages which commands are enabled,
// what they are called, which help context and window kind they have and
// whether they take commands themselves; the answers are virtual operations
// with neutral defaults. The Edit submenu of the main menu serves as the
// window's context menu.
#include <windows.h>
#include <cstdint>
#include "winframe/TUiWindow.h"

// Private messages of the document windows.
constexpr UINT WmUiQueryCommandEnabled = 1525;  // wParam command; 1 when enabled
constexpr UINT WmUiBroadcast = 1526;            // to the main window: wParam command, lParam data
constexpr UINT WmUiGetHelpContext = 1527;       // the help context, 0 for none
constexpr UINT WmUiGetWindowKind = 1529;        // the window kind, 0 for none
constexpr UINT WmUiGetCommandText = 1530;       // wParam command, lParam buffer; the text's length
constexpr UINT WmUiIsCommandTarget = 1531;      // nonzero: the window takes commands itself
constexpr UINT WmUiQueryFile = 2033;            // wParam 1, lParam a file name; 666 when shown
constexpr UINT WmUiFocusView = 2040;            // a view frame to itself
constexpr UINT WmUiGotoPosition = 2051;         // wParam flags, lParam column | line << 16
constexpr UINT WmUiViewGoto = 2052;             // a frame to its view, as WmUiGotoPosition

constexpr LRESULT kFileQueryShown = 666;
// Bytes of the buffer that WmUiGetCommandText carries: a short text and its zero.
constexpr size_t kCommandTextSize = 256;

class TCommandWindow : public TUiWindow {
 public:
  uint16_t HelpContext = 0;
  uint16_t WindowKind = 0;  // the shell's number of the window's type

  TCommandWindow(TUiObject* parent, const char* title);

  void DefaultProc(TUiMessage& m) override;
  bool Dispatch(TUiMessage& m) override;

  virtual void AnswerEnabledQuery(TUiMessage& m);
  virtual void AnswerHelpContext(TUiMessage& m);
  virtual void AnswerWindowKind(TUiMessage& m);
  virtual void AnswerCommandText(TUiMessage& m);
  virtual void AnswerCommandTarget(TUiMessage& m);
  // Screen point of a context menu opened from the keyboard.
  virtual POINT ContextMenuPoint();
  // lParam: a client point, x in the low word, y in the high word.
  virtual void ShowContextMenu(LPARAM clientPoint);
  // Writes the command's text (at most kCommandTextSize bytes with its zero).
  virtual bool GetCommandText(unsigned command, char* buffer);
  virtual bool IsCommandEnabled(unsigned command);

  void OpenContextMenuAtKeyboard();
};

// Shows the main menu's submenu that holds CmdCut as the window's context menu
// at a screen point, its items enabled as the window (or the main window)
// answers WmUiQueryCommandEnabled; the chosen command is posted to the window
// as WM_COMMAND. Answers the chosen command; 0 when none was chosen or the menu
// could not be shown. The menu is tracked through the modal seam.
using TEditMenuPopup = int (*)(HWND window, POINT screen);
int PopupEditMenu(HWND window, POINT screen);
// The shell installs its own form (activation of the owning MDI child, its list
// of command states); nil puts the framework's form back. Answers the one replaced.
TEditMenuPopup SetEditMenuPopup(TEditMenuPopup popup);
// The submenu of the main window's menu bar that directly holds the command; nil when none.
HMENU FindMainMenuPopup(unsigned command);

// Sends WmUiBroadcast with the command and its data to the main window; nothing
// before the main window exists.
void BroadcastCommand(uint16_t command, LPARAM data);

// A position to go to in a text: 1-based column and line; flags bit 0 goes to the last line.
struct TGotoPosition {
  int32_t Column = 0;
  int32_t Line = 0;
  uint32_t Flags = 0;
};
constexpr uint32_t kGotoLastLine = 1;

// WmUiGotoPosition packed from the record (0 and 0 without one).
void PostGotoPosition(HWND window, const TGotoPosition* position);
void SendGotoPosition(HWND window, const TGotoPosition* position);
void PostGotoPositionRaw(HWND window, WPARAM wParam, LPARAM lParam);
void SendViewGoto(HWND window, WPARAM wParam, LPARAM lParam);
