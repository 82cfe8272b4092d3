// Hotkey texts ("Ctrl+Shift+F5") and matching key presses against hotkey lists.
#include "winframe/Hotkeys.h"

// Expects upper case, as ParseHotkeyText supplies it; 0 means an unknown name. A letter's virtual
// key equals its character code.
uint16_t ParseHotkey(const std::string& name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return uint16_t(name[0]);
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return 0;
      n = n * 10 + (name[i] - '0');
    }
    // F1 is 0x70, so F5 gives 0x6F + 5 = 0x74. A leading zero ("F05") and numbers above 12 are
    // refused.
    if (name[1] != '0' && n >= 1 && n <= 12) return uint16_t(0x6F + n);
    return 0;
  }
  // The plus key needs a word for its name, because ParseHotkeyText splits the text at '+'.
  static const struct {
    const char* name;
    uint16_t key;
  } kKeys[] = {{"INS", 0x2D},   {"DEL", 0x2E},  {"ESC", 0x1B},  {"ENTER", 0x0D}, {"TAB", 0x09},
               {"BKSP", 0x08},  {"PGDN", 0x22}, {"PGUP", 0x21}, {"HOME", 0x24},  {"END", 0x23},
               {"LEFT", 0x25},  {"RIGHT", 0x27}, {"UP", 0x26},  {"DOWN", 0x28},  {"PLUS", 0x6B},
               {"MINUS", 0x6D}, {"*", 0x6A},    {"/", 0x6F}};
  for (const auto& k : kKeys)
    if (name == k.name) return k.key;
  return 0;
}

// "Ctrl+Shift+F5" is cut into three words: two set modifier flags and the last sets Key to 0x74.
// On failure the hotkey may be partly filled, so use it only after true.
bool ParseHotkeyText(const std::string& text, uint16_t command, THotkey& hotkey) {
  hotkey = THotkey{};
  hotkey.Command = command;
  size_t at = 0;
  while (at < text.size()) {
    size_t plus = text.find('+', at);
    std::string word = text.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
    at = plus == std::string::npos ? text.size() : plus + 1;
    size_t b = word.find_first_not_of(' '), e = word.find_last_not_of(' ');
    if (b == std::string::npos) continue;  // a run of '+' separates like one
    word = word.substr(b, e - b + 1);
    CharUpperBuffA(word.data(), DWORD(word.size()));
    if (word == "CTRL") {
      hotkey.Ctrl = true;
    } else if (word == "SHIFT") {
      hotkey.Shift = true;
    } else if (word == "ALT") {
      hotkey.Alt = true;
    } else {
      uint16_t key = ParseHotkey(word);
      // A second key ("A+B") or an unknown word fails the whole text.
      if (hotkey.Key || !key) return false;
      hotkey.Key = key;
    }
  }
  return true;
}

// Command is not compared: two items with the same keys count as equal.
bool HotkeysEqual(const THotkey& a, const THotkey& b) {
  return a.Key == b.Key && a.Ctrl == b.Ctrl && a.Shift == b.Shift && a.Alt == b.Alt;
}

ACCEL HotkeyToAccel(const THotkey& h) {
  ACCEL a{};
  // 3 is FVIRTKEY with FNOINVERT; 8, 4 and 0x10 are FCONTROL, FSHIFT and FALT. Ctrl+Shift gives
  // 15.
  a.fVirt = BYTE(3 | (h.Ctrl ? 8 : 0) | (h.Shift ? 4 : 0) | (h.Alt ? 0x10 : 0));
  a.key = h.Key;
  a.cmd = h.Command;
  return a;
}

bool MatchHotkey(const THotkeyList& list, uint16_t key, bool ctrl, bool shift, bool alt, uint16_t& command) {
  for (const THotkey& h : list) {
    // Modifier-only hotkeys keep key 0 and must not match.
    if (!h.Key) continue;
    // With Ctrl held, a hotkey on 0x74 also accepts 0xF4.
    bool keyMatches = h.Key == key || (ctrl && h.Key + 128 == key);
    if (keyMatches && h.Ctrl == ctrl && h.Shift == shift && h.Alt == alt) {
      command = h.Command;
      return true;
    }
  }
  return false;
}

namespace {
uint16_t gHotkeyCommand = 0, gHotkeyKey = 0;
}

// Keeps the outer pair, so a command handled inside another one gives back the outer command's key
// when it ends.
THotkeyCommandScope::THotkeyCommandScope(uint16_t command, uint16_t key)
    : outerCommand_(gHotkeyCommand), outerKey_(gHotkeyKey) {
  gHotkeyCommand = command;
  gHotkeyKey = key;
}

THotkeyCommandScope::~THotkeyCommandScope() {
  gHotkeyCommand = outerCommand_;
  gHotkeyKey = outerKey_;
}

// Command 0 gives 0 whatever scope is open.
uint16_t HotkeyOfCommand(uint16_t command) { return command && command == gHotkeyCommand ? gHotkeyKey : 0; }
