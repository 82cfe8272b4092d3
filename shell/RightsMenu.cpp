/*
 * Keeps which commands the user's rights close and answers whether a given command is closed. The
 * hooks filled by InstallRightsMenu record each verdict in one of four stores: single entries,
 * whole top-level menus, toolbar buttons and popup ranges. RightsBarCommand then checks entries
 * and buttons directly, and resolves menus and ranges against the menu bar as it stands at that
 * moment. The stores are shared by the whole program and keep their verdicts until these are
 * lifted or ClearRightsMenu is called.
 */
#include "shell/RightsMenu.h"

#include <map>
#include <vector>

#include "database/Users.h"
#include "shell/MainFrame.h"
#include "shell/MenuUtils.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiToolbar.h"

namespace {

// Anchor is the first command of the popup that holds the range. From and To bound it in menu
// order, not by number; with IncludeFrom false the From entry itself stays open.
struct TRange {
  uint16_t Anchor, From, To;
  bool IncludeFrom;
  uint32_t Right;
};

std::map<uint16_t, uint32_t> gItems;    // single entries closed, with the right they lack
std::map<uint16_t, uint32_t> gMenus;    // top-level menus closed, by their first command
std::map<uint16_t, uint32_t> gButtons;  // toolbar buttons closed
std::vector<TRange> gRanges;            // ranges closed

// Null while there is no application or its main window isn't a TMainFrame; callers have to test
// it.
TMainFrame* Frame() { return UiApplication ? dynamic_cast<TMainFrame*>(UiApplication->MainWindow) : nullptr; }

// Only closed commands are stored, so absence means open. Closing a command again replaces the
// right it lacks.
void Keep(std::map<uint16_t, uint32_t>& kept, uint16_t command, bool on, uint32_t right) {
  if (on)
    kept.erase(command);
  else
    kept[command] = right;
}

// The command of the first entry of a popup, looking into its first submenu.
UINT FirstCommand(HMENU menu) {
  if (!menu || GetMenuItemCount(menu) <= 0) return 0;
  if (HMENU sub = GetSubMenu(menu, 0)) return FirstCommand(sub);
  return GetMenuItemID(menu, 0);
}

bool Contains(HMENU menu, UINT command) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    // A submenu is searched for the command but has no command of its own to compare.
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (Contains(sub, command)) return true;
    } else if (GetMenuItemID(menu, i) == command) {
      return true;
    }
  }
  return false;
}

// The popup anywhere in the bar whose first entry has the command.
HMENU PopupOf(HMENU menu, UINT anchor) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    // The first entry has to be a plain command: a popup that starts with a submenu never matches
    // itself, though its submenus are still searched.
    if (GetMenuItemCount(sub) > 0 && !GetSubMenu(sub, 0) && GetMenuItemID(sub, 0) == anchor) return sub;
    if (HMENU found = PopupOf(sub, anchor)) return found;
  }
  return nullptr;
}

bool InRange(HMENU bar, const TRange& r, UINT command) {
  HMENU popup = PopupOf(bar, r.Anchor);
  if (!popup) return false;
  bool inside = false;
  for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
    HMENU sub = GetSubMenu(popup, i);
    UINT id = sub ? 0 : GetMenuItemID(popup, i);
    if (!inside) {
      if (id == r.From) {
        inside = true;
        if (r.IncludeFrom && id == command) return true;
      }
      continue;
    }
    // Tested before the end check, so To belongs to the range. In a popup 10, 11, 12, 13 with From
    // 11, To 13 and IncludeFrom false, 12 and 13 are closed. A submenu inside the range closes
    // everything in it.
    if (sub ? Contains(sub, command) : id == command) return true;
    if (id == r.To) break;
  }
  return false;
}

void RefreshToolbar() {
  if (TMainFrame* frame = Frame()) frame->UpdateToolbarStates();
}

}  // namespace

void InstallRightsMenu(TRightsHooks& hooks) {
  hooks.EnableMenuBarItem = [](uint16_t command, bool on, uint32_t right) { Keep(gItems, command, on, right); };
  hooks.EnableMainMenuItem = [](uint16_t command, bool on, uint32_t right) {
    Keep(gMenus, command, on, right);
    EnableMainMenuItem(command, on);
  };
  hooks.EnableMenuRange = [](uint16_t anchor, uint16_t from, uint16_t to, bool includeFrom, bool on, uint32_t right) {
    // Anchor, From and To identify a range. Removing the old record first keeps repeated closings
    // from piling up, and is all that opening needs.
    std::erase_if(gRanges, [&](const TRange& r) { return r.Anchor == anchor && r.From == from && r.To == to; });
    if (!on) gRanges.push_back({anchor, from, to, includeFrom, right});
    return true;
  };
  hooks.EnableToolbarCommand = [](uint16_t command, bool on, uint32_t right) {
    Keep(gButtons, command, on, right);
    RefreshToolbar();
  };
}

bool RightsBarCommand(HMENU bar, uint16_t command, uint32_t& right) {
  right = 0;
  // The first match decides which right is reported: entries, then buttons, menus and ranges.
  // Without a bar only the first two can answer.
  for (const auto* kept : {&gItems, &gButtons}) {
    auto i = kept->find(command);
    if (i != kept->end()) {
      right = i->second;
      return true;
    }
  }
  if (!bar) return false;
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
    HMENU top = GetSubMenu(bar, i);
    // A closed menu is found by its present first command, so the command given to the hook must
    // still lead that menu.
    auto closed = gMenus.find(uint16_t(FirstCommand(top)));
    if (top && closed != gMenus.end() && Contains(top, command)) {
      right = closed->second;
      return true;
    }
  }
  for (const TRange& r : gRanges) {
    if (InRange(bar, r, command)) {
      right = r.Right;
      return true;
    }
  }
  return false;
}

// Only the records go: menu entries already greyed aren't enabled again here.
void ClearRightsMenu() {
  gItems.clear();
  gMenus.clear();
  gButtons.clear();
  gRanges.clear();
}
