#pragma once
// The user-defined actions of the journal (list kind 0) and of its entries
// (list kind 1): the shell's action lists give the command of an id, and the
// blank language runs it as one line with the row's arguments appended. Both
// halves are installed by the application; until they are, the commands run
// nothing.
#include <windows.h>

#include <functional>
#include <string>

class TUiObject;

constexpr unsigned CmdUserActionFirst = 47450, CmdUserActionLast = 47500;
constexpr int kUserActionsJournal = 0, kUserActionsEntries = 1;

inline bool IsUserActionCommand(unsigned command) {
  return command >= CmdUserActionFirst && command <= CmdUserActionLast;
}

struct TUserActionHooks {
  // The command of the list kind's item with this id; false for none.
  std::function<bool(int kind, unsigned command, std::string& text)> CommandOf;
  // Runs one line of the blank language for an owner window.
  std::function<bool(TUiObject* owner, const std::string& line)> RunLine;
};
void SetUserActionHooks(TUserActionHooks hooks);

// Runs the action's command with the arguments appended, while the owner
// window and the main window are disabled; then both are enabled again and
// the focus goes to focusAfter. False when nothing ran.
bool RunUserAction(TUiObject* owner, int kind, unsigned command, const std::string& arguments, HWND focusAfter);
