#pragma once
// Pieces of the application's dispatcher that stand on their own: the notices
// of changed data and the panes of the main status line.
#include <windows.h>

#include <cstdint>

#include "core/TListNode.h"
#include "winframe/Hotkeys.h"

// The commands the shell runs itself (the journal, the database commands,
// the notices, "О программе" ...); false for a command it does not run.
bool DispatchShellCommand(uint16_t command);
// Acts on a notice of changed data (50001, 50003, 50004, 50006, 50009, 50053,
// 50057, 50058, 50060, 50061); false for any other id.
bool HandleDataNotice(uint16_t id);
// With report flag 0x4000 posts 50010: open windows recalculate.
void RequestAutoRecalc();
// "Отч.пер.: " and the reporting period, "Только чтение" on a read-only
// database, the database's name and the user; all placed from the right.
TTaggedStrNode* MainStatusPanes();

class TMainFrame;
// The shell's own command states: the window commands, and the commands whose
// windows or services the program lacks yet (greyed through the frame).
void RegisterShellCommands(TMainFrame* frame);
// The frame's answer to message 1525 for the shell's commands.
bool ShellCommandEnabled(uint16_t command);

// A key press (WM_KEYDOWN, WM_SYSKEYDOWN) looked up in the menu's and the user
// menus' hotkeys: each list that holds it posts its command to the main
// window; true when one did.
bool PostMatchingHotkeys(const MSG& msg, HWND main, const THotkeyList& menu, const THotkeyList& user);
