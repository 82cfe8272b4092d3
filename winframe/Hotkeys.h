#pragma once
// Hotkeys of menu items and user-defined actions: a key with the Ctrl, Shift
// and Alt it needs, and the command it runs. Their texts are words joined by
// '+': any of "CTRL", "SHIFT", "ALT" and one key name, case ignored.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct THotkey {
  bool Ctrl = false, Shift = false, Alt = false;
  uint16_t Key = 0;
  uint16_t Command = 0;
};
using THotkeyList = std::vector<THotkey>;

uint16_t ParseHotkey(const std::string& upperName);
// A text naming modifiers but no key parses, with key 0: such a hotkey never fires.
bool ParseHotkeyText(const std::string& text, uint16_t command, THotkey& hotkey);
bool HotkeysEqual(const THotkey& a, const THotkey& b);
ACCEL HotkeyToAccel(const THotkey& hotkey);

// The command of the first hotkey of the list that a key press matches: the
// same key (with Ctrl also the key 128 above it) and exactly these modifiers.
bool MatchHotkey(const THotkeyList& list, uint16_t key, bool ctrl, bool shift, bool alt, uint16_t& command);

// A hotkey's command goes to the main window as this message (wParam the
// command, lParam the virtual key), which handles it as WM_COMMAND while the
// key is known: a window tells its own key (F9) from the menu item of the same
// command.
constexpr UINT WmUiHotkeyCommand = 1536;

// For its lifetime the command being handled came from that key (0: not from a key).
class THotkeyCommandScope {
 public:
  THotkeyCommandScope(uint16_t command, uint16_t key);
  ~THotkeyCommandScope();
  THotkeyCommandScope(const THotkeyCommandScope&) = delete;
  THotkeyCommandScope& operator=(const THotkeyCommandScope&) = delete;

 private:
  uint16_t outerCommand_, outerKey_;
};
// The virtual key whose hotkey produced the command while it is handled; 0 otherwise.
uint16_t HotkeyOfCommand(uint16_t command);
