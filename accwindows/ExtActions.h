#pragma once
// User-defined actions of the accounting windows (commands 47450 to 47500):
// the shell's action lists give an item's command text and its hotkey (their
// menu items come from the lists themselves, TMenuExtension::AddExtActions),
// and the blank language runs the line made of the command and the window's
// arguments. The shell installs both at start-up; until then the commands and
// keys of the range do nothing. The journal, its entries and the chart all
// run their actions through this one routine.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "winframe/ExtActionList.h"
#include "winframe/TMenuExtension.h"

class TUiObject;

constexpr unsigned kExtActionFirst = 47450, kExtActionLast = 47500;

struct TExtActionServices {
  // The command of the kind's item with that id; false when there is none.
  std::function<bool(int kind, unsigned command, std::string& text)> GetCommand;
  // Posts the command of the kind's item whose hotkey is the key (with the
  // modifiers held now) to the window; false when none matches.
  bool (*RunByKey)(HWND window, int kind, WPARAM key) = nullptr;
  // Runs one line of the blank language for the owner window; false when it could not.
  std::function<bool(TUiObject* owner, const std::string& line)> RunCodeLine;
};
void SetExtActionServices(const TExtActionServices& services);
const TExtActionServices& GetExtActionServices();

inline bool IsExtActionCommand(unsigned command) { return command >= kExtActionFirst && command <= kExtActionLast; }
// The item's command, "(", argument, ")" run for the owner; false when the
// item or the services are missing.
bool RunExtAction(TUiObject* owner, int kind, unsigned command, const std::string& argument);
// The item's command with the arguments appended, run while the owner window
// and the main window are disabled; then both are enabled again and the focus
// goes to focusAfter (nil: back where it was). False when nothing ran.
bool RunExtActionLine(TUiObject* owner, int kind, unsigned command, const std::string& arguments,
                      HWND focusAfter);
// The key given to the kind's hotkeys first; true when one took it.
bool RunExtActionByKey(HWND window, int kind, WPARAM key);

// The Edit-menu items of the journal and of its entries: their user actions.
class TJournalMenuExt : public TMenuExtension {
 protected:
  void AddItems() override { AddExtActions(1, kExtActionsJournal); }
};
class TEntriesMenuExt : public TMenuExtension {
 protected:
  void AddItems() override { AddExtActions(1, kExtActionsEntries); }
};
