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
