#pragma once
// User-defined actions of a window kind: menu texts, optional submenus and
// hotkeys, and a line of the blank language each item runs. The shell reads
// eight such lists from the settings files (one per window kind); a table
// window makes one of its own from a program's texts.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "winframe/Hotkeys.h"

struct TExtActionItem {
  uint16_t Id = 0;
  std::string MenuText;    // empty: a separator
  std::string Command;
  std::string HotkeyText;  // "Ctrl+F5"; empty: none
  std::string SubMenu;     // empty: the menu's top level
};

class TExtActionList {
 public:
  TExtActionList(uint16_t firstId, uint16_t lastId) : FirstId(firstId), LastId(lastId) {}
  virtual ~TExtActionList() = default;
  // The section's items ("MaxCount", "MenuText<n>", "SubMenu<n>", "Command<n>",
  // "Accel<n>") with their hotkeys; nil without memory.
  static TExtActionList* FromSection(const std::string& iniFile, const std::string& section, uint16_t firstId,
                                     uint16_t lastId);

  int32_t Count = 3;
  uint16_t FirstId, LastId;
  std::vector<TExtActionItem> Items;
  THotkeyList Hotkeys;

  // One hotkey per item whose hotkey text parses; the first of equal ones wins.
  void BuildHotkeys();
  // The command of the item with exactly that id.
  bool CommandOf(unsigned id, std::string& command) const;
  // The id of the item whose hotkey is the key with the modifiers held now; 0 for none.
  uint16_t FindHotkey(WPARAM key) const;
  // Posts WM_COMMAND with the matching item's id to the window; false when none matched.
  bool PostHotkey(HWND window, WPARAM key) const;
};

// The program-wide lists of the eight window kinds (0-7); nil for a kind without one.
constexpr int kExtActionKinds = 8;
enum : int { kExtActionsJournal = 0, kExtActionsEntries = 1, kExtActionsChart = 2, kExtActionsBlankList = 3,
             kExtActionsBlankView = 4, kExtActionsBlankEdit = 5, kExtActionsSource = 6, kExtActionsLogView = 7 };
TExtActionList* GetExtActionList(int kind);
// Takes the list and frees the one it replaces.
void SetExtActionList(int kind, TExtActionList* list);
// The command of the kind's item with the id, when the id lies in the list's
// range and the item has both a menu text and a command.
bool GetExtActionCommand(int kind, unsigned id, std::string& command);
