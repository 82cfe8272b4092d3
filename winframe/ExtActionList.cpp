// The user-defined action lists.
#include "winframe/ExtActionList.h"

#include <memory>
#include <new>

#include "core/IniFile.h"

namespace {
// Indexed by window kind. Each slot owns its list, so a pointer handed out by GetExtActionList
// dangles once SetExtActionList replaces that kind's list.
std::unique_ptr<TExtActionList> gLists[kExtActionKinds];
}  // namespace

TExtActionList* TExtActionList::FromSection(const std::string& iniFile, const std::string& section, uint16_t firstId,
                                            uint16_t lastId) {
  auto* list = new (std::nothrow) TExtActionList(firstId, lastId);
  if (!list) return nullptr;
  // With the default of 3 the loop below reads keys 1 to 4.
  list->Count = IniReadInt(iniFile, section, "MaxCount", 3);
  // One key more than the count is read: the count is the last key's number less one.
  for (int32_t n = 1; n <= list->Count + 1; ++n) {
    const std::string number = std::to_string(n);
    TExtActionItem item;
    item.MenuText = IniReadString(iniFile, section, "MenuText" + number, "");
    // A gap in the numbering drops only that item; later numbers are still tried.
    if (item.MenuText.empty()) continue;
    // A dash marks a separator, stored as an empty text. This has to follow the empty test above,
    // which would otherwise skip it.
    if (item.MenuText == "-") item.MenuText.clear();
    item.SubMenu = IniReadString(iniFile, section, "SubMenu" + number, "");
    // The id follows the key number, not the position in Items: with firstId 100, keys 1 and 3 get
    // 100 and 102 even when key 2 is absent.
    item.Id = uint16_t(firstId + n - 1);
    if (!item.MenuText.empty()) {
      item.Command = IniReadString(iniFile, section, "Command" + number, "");
      if (item.Command.empty()) continue;
      item.HotkeyText = IniReadString(iniFile, section, "Accel" + number, "");
    }
    list->Items.push_back(std::move(item));
  }
  // Runs last because the hotkeys take their ids and texts from the finished Items.
  list->BuildHotkeys();
  return list;
}

void TExtActionList::BuildHotkeys() {
  Hotkeys.clear();
  for (const TExtActionItem& item : Items) {
    THotkey hotkey;
    if (!item.HotkeyText.empty() && ParseHotkeyText(item.HotkeyText, item.Id, hotkey)) Hotkeys.push_back(hotkey);
  }
}

// Separators carry no command and are passed over; command is left untouched when nothing matches.
bool TExtActionList::CommandOf(unsigned id, std::string& command) const {
  for (const TExtActionItem& item : Items) {
    if (item.Id == id && !item.Command.empty()) {
      command = item.Command;
      return true;
    }
  }
  return false;
}

uint16_t TExtActionList::FindHotkey(WPARAM key) const {
  THotkey pressed;
  pressed.Key = uint16_t(key);
  // A negative GetKeyState result means the key is down.
  pressed.Ctrl = GetKeyState(VK_CONTROL) < 0;
  pressed.Alt = GetKeyState(VK_MENU) < 0;
  pressed.Shift = GetKeyState(VK_SHIFT) < 0;
  for (const THotkey& h : Hotkeys)
    if (h.Key && HotkeysEqual(h, pressed)) return h.Command;
  return 0;
}

bool TExtActionList::PostHotkey(HWND window, WPARAM key) const {
  uint16_t id = FindHotkey(key);
  // Id 0 doubles as "no match", so an item with id 0 cannot be fired by a hotkey.
  if (!id || !window) return false;
  PostMessageA(window, WM_COMMAND, id, 0);
  return true;
}

TExtActionList* GetExtActionList(int kind) {
  return kind >= 0 && kind < kExtActionKinds ? gLists[kind].get() : nullptr;
}

void SetExtActionList(int kind, TExtActionList* list) {
  // The list is owned from the call on, so a kind out of range frees it instead of storing it.
  if (kind >= 0 && kind < kExtActionKinds) gLists[kind].reset(list);
  else delete list;
}

bool GetExtActionCommand(int kind, unsigned id, std::string& command) {
  const TExtActionList* list = GetExtActionList(kind);
  if (!list || id < list->FirstId || id > list->LastId) return false;
  for (const TExtActionItem& item : list->Items) {
    if (item.Id != id) continue;
    // The first item with the id decides; later ones with the same id are not tried.
    if (item.MenuText.empty() || item.Command.empty()) return false;
    command = item.Command;
    return true;
  }
  return false;
}
