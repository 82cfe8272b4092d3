// Utilities on the entries of the main window's menu bar.
#include "shell/MenuUtils.h"

#include "shell/MainFrame.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiToolbar.h"

namespace {

// Null without an application, and also when the main window is absent or of another class, since
// the cast then fails; callers must test the result.
TMainFrame* Frame() { return UiApplication ? dynamic_cast<TMainFrame*>(UiApplication->MainWindow) : nullptr; }

// Looks at the menu's own entries only, both ends of the range included. A separator answers id 0,
// so a range starting at 0 would match one. A null menu has count -1 and gives false.
bool HoldsRange(HMENU menu, uint16_t firstId, uint16_t lastId) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (GetSubMenu(menu, i)) continue;
    UINT id = GetMenuItemID(menu, i);
    if (id >= firstId && id <= lastId) return true;
  }
  return false;
}

// Depth first: a menu's own entries are tried before its submenus, but an earlier submenu is
// searched to its full depth before the next one is looked at.
HMENU HoldingRangeBelow(HMENU menu, uint16_t firstId, uint16_t lastId) {
  if (HoldsRange(menu, firstId, lastId)) return menu;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (HMENU sub = GetSubMenu(menu, i))
      if (HMENU found = HoldingRangeBelow(sub, firstId, lastId)) return found;
  return nullptr;
}

// Windows does not repaint the bar when a top-level entry changes, so the grey state would show
// late without this.
void RedrawBar() {
  if (HWND main = MainWindowHandle()) DrawMenuBar(main);
}

std::string CutText(const std::string& text) { return text.substr(0, 127); }

}  // namespace

HMENU MainMenuHandle() {
  TMainFrame* frame = Frame();
  return frame ? frame->MenuBar : nullptr;
}

// The buffer starts empty, so a failed call gives an empty text; longer texts are cut at 511
// characters.
std::string MenuEntryText(HMENU menu, int position) {
  char text[512] = "";
  GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

std::string TopLevelCaption(HMENU bar, int position) { return MenuEntryText(bar, position); }

int MenuCommandPosition(HMENU menu, uint16_t command) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (!GetSubMenu(menu, i) && GetMenuItemID(menu, i) == command) return i;
  return -1;
}

// Popups have no command of their own, so the first entry's command serves as their name. A popup
// that is empty or begins with a submenu cannot be found this way.
HMENU FindPopupByFirstCommand(uint16_t command, int& position) {
  position = -1;
  HMENU bar = MainMenuHandle();
  for (int i = 0, n = bar ? GetMenuItemCount(bar) : 0; i < n; ++i) {
    HMENU sub = GetSubMenu(bar, i);
    if (sub && GetMenuItemCount(sub) > 0 && !GetSubMenu(sub, 0) && GetMenuItemID(sub, 0) == command) {
      position = i;
      return sub;
    }
  }
  return nullptr;
}

// A negative start counts as 0; passing the last result plus 1 continues the search.
int FindPopupHolding(uint16_t firstId, uint16_t lastId, int start) {
  HMENU bar = MainMenuHandle();
  for (int i = start < 0 ? 0 : start, n = bar ? GetMenuItemCount(bar) : 0; i < n; ++i)
    if (HMENU sub = GetSubMenu(bar, i); sub && HoldsRange(sub, firstId, lastId)) return i;
  return -1;
}

int FindTopLevelByCaption(const std::string& text) {
  HMENU bar = MainMenuHandle();
  for (int i = 0, n = bar ? GetMenuItemCount(bar) : 0; i < n; ++i) {
    std::string shown = TopLevelCaption(bar, i);
    // The bar's captions carry a no-break space of room for the ink.
    if (!shown.empty() && shown.back() == '\xA0') shown.pop_back();
    if (shown == text) return i;
  }
  return -1;
}

HMENU FindPopupHoldingRange(uint16_t firstId, uint16_t lastId) {
  HMENU bar = MainMenuHandle();
  for (int i = 0, n = bar ? GetMenuItemCount(bar) : 0; i < n; ++i)
    if (HMENU sub = GetSubMenu(bar, i))
      if (HMENU found = HoldingRangeBelow(sub, firstId, lastId)) return found;
  return nullptr;
}

// With entries 10, separator, 20, 21, 22, separator, 30 and the range 20 to 22, from is 2 and to
// is 4; the separator before goes too, leaving 10, separator, 30. When lastId is absent,
// everything from firstId to the end is deleted.
void RemoveItemRange(uint16_t anchor, uint16_t firstId, uint16_t lastId) {
  int top = -1;
  HMENU popup = FindPopupByFirstCommand(anchor, top);
  if (!popup) return;
  int from = MenuCommandPosition(popup, firstId);
  if (from < 0) return;
  int n = GetMenuItemCount(popup), to = n - 1;
  for (int i = from; i < n; ++i) {
    if (!GetSubMenu(popup, i) && GetMenuItemID(popup, i) == lastId) {
      to = i;
      break;
    }
  }
  // Backwards, because each deletion moves the later entries up; afterwards position from is the
  // entry that followed the range.
  for (int i = to; i >= from; --i) DeleteMenu(popup, UINT(i), MF_BYPOSITION);
  // With the range goes one entry without a command: the one before it, else the one after.
  auto commandless = [&](int at) {
    // A submenu counts as commandless like a separator, and DeleteMenu destroys it with its
    // contents.
    return at >= 0 && at < GetMenuItemCount(popup) && (GetSubMenu(popup, at) || GetMenuItemID(popup, at) == 0);
  };
  if (commandless(from - 1)) DeleteMenu(popup, UINT(from - 1), MF_BYPOSITION);
  else if (commandless(from)) DeleteMenu(popup, UINT(from), MF_BYPOSITION);
}

void AppendEntry(HMENU popup, uint16_t command, const std::string& text, bool enabled) {
  // Also covers a popup that was not found: AppendItemToPopup passes the search result on
  // unchecked.
  if (!IsMenu(popup)) return;
  if (!command) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  else AppendMenuA(popup, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, CutText(text).c_str());
}

void AppendItemToPopup(uint16_t anchor, uint16_t command, const std::string& text) {
  int top = -1;
  AppendEntry(FindPopupByFirstCommand(anchor, top), command, text, true);
}

void ClearPopup(HMENU popup) {
  if (!IsMenu(popup)) return;
  for (int i = GetMenuItemCount(popup) - 1; i >= 0; --i) DeleteMenu(popup, UINT(i), MF_BYPOSITION);
}

// Takes the first command of a popup and switches the whole top-level entry, by position.
void EnableMainMenuItem(uint16_t command, bool enable) {
  int top = -1;
  if (!FindPopupByFirstCommand(command, top)) return;
  EnableMenuItem(MainMenuHandle(), UINT(top), MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
  RedrawBar();
}

void EnableMenuBarItem(uint16_t command, bool enable) {
  HMENU bar = MainMenuHandle();
  if (!bar) return;
  // By command, Windows searches the submenus too, so the entry may lie at any depth.
  EnableMenuItem(bar, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  RedrawBar();
}

// Switches everything between the two ids, separators and submenus included. False with fromId
// present means toId was not met, yet all entries down to the end have been switched.
bool EnableMenuRange(uint16_t anchor, uint16_t fromId, uint16_t toId, bool includeFrom, bool enable) {
  int top = -1;
  HMENU popup = FindPopupByFirstCommand(anchor, top);
  int from = popup ? MenuCommandPosition(popup, fromId) : -1;
  if (from < 0) return false;
  for (int i = includeFrom ? from : from + 1, n = GetMenuItemCount(popup); i < n; ++i) {
    EnableMenuItem(popup, UINT(i), MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
    if (!GetSubMenu(popup, i) && GetMenuItemID(popup, i) == toId) return true;
  }
  return false;
}

void EnableToolbarCommand(uint16_t command, bool enable) {
  TMainFrame* frame = Frame();
  if (frame && frame->Toolbar) frame->Toolbar->EnableButton(command, enable);
}
