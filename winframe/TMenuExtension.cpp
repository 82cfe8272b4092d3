// The Edit-menu items of window kinds: insertion and removal bookkeeping.
#include "winframe/TMenuExtension.h"

#include "core/UiText.h"
#include "winframe/ExtActionList.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiMessage.h"

namespace {
// Adds a window kind's own items to the main menu's Edit popup and takes them out again. Bind
// finds the popup, Attach hides standard items and adds new ones, and Detach undoes both.
// Insertions are counted per zone, and removal works from those counts and positions alone, so the
// items of two extensions must not be mixed in one popup. Hidden items are kept in a list with
// their positions and put back in reverse order.
constexpr unsigned kCmdSelectAll = 170;

int PositionOf(HMENU menu, unsigned command) {
  // GetMenuItemID answers UINT(-1) for an item that opens a popup, so a search for an ordinary
  // command passes over popups.
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (GetMenuItemID(menu, i) == command) return i;
  return -1;
}
}  // namespace

TMenuExtension::~TMenuExtension() { Detach(); }

unsigned TMenuExtension::AnchorCommand() { return CmdCut; }

bool TMenuExtension::Bind(TUiObject* owner) {
  owner_ = owner;
  menu_ = FindMainMenuPopup(AnchorCommand());
  return menu_ != nullptr;
}

int TMenuExtension::ZonePosition(int zone) const {
  // Zone 0 is the top, zone 2 the place right after kCmdSelectAll, and zone 1 the end. Zones 0 and
  // 2 therefore put a new entry above their earlier ones, while zone 1 appends.
  switch (zone) {
    case 0: return 0;
    case 2: return PositionOf(menu_, kCmdSelectAll) + 1;  // the top without it
    default: return GetMenuItemCount(menu_);
  }
}

void TMenuExtension::Insert(int zone, UINT flags, UINT_PTR id, const char* text) {
  if (!IsMenu(menu_) || zone < 0 || zone > 2) return;
  // Counted only on success, because Detach deletes exactly as many entries as were counted.
  if (InsertMenuA(menu_, UINT(ZonePosition(zone)), MF_BYPOSITION | flags, id, text)) ++counts_[zone];
}

void TMenuExtension::AddSeparator(int zone) { Insert(zone, MF_SEPARATOR, 0, nullptr); }

void TMenuExtension::AddItem(int zone, unsigned command, bool enabled, const std::string& text) {
  Insert(zone, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, text.c_str());
}

namespace {
// The one extension whose items the Edit popup holds.
TMenuExtension* gAttached = nullptr;
}  // namespace

// Whatever window had the items before gives them up first: their removal
// counts positions, which only holds while one extension is in the popup.
void TMenuExtension::Attach() {
  if (attached_) return;
  if (gAttached && gAttached != this && gAttached->menu_ == menu_) gAttached->Detach();
  // Set before the hooks run, so a nested Attach returns at once.
  attached_ = true;
  gAttached = this;
  HideStandardItems();
  AddItems();
}

void TMenuExtension::Detach() {
  if (!attached_) return;
  attached_ = false;
  if (gAttached == this) gAttached = nullptr;
  // The popup may already be gone with the main window's menu; then only the bookkeeping is reset.
  if (IsMenu(menu_)) {
    for (int zone = 0; zone < 3; ++zone) {
      for (int i = 0; i < counts_[zone]; ++i) {
        // Removes the entry at the zone's own edge: the first for zone 0, the one after
        // kCmdSelectAll for zone 2, the last for zone 1. Our entries must go before the hidden
        // ones return, since those would shift these positions.
        int at = zone == 1 ? GetMenuItemCount(menu_) - 1 : ZonePosition(zone);
        if (at >= 0) DeleteMenu(menu_, UINT(at), MF_BYPOSITION);
      }
    }
  }
  counts_[0] = counts_[1] = counts_[2] = 0;
  RestoreStandardItems();
  // Also from the destructor, where no descendant's operation runs any more.
  RestoreHiddenItems();
}

// The popup and its direct submenus.
template <class F>
static void ForPopupAndSubmenus(HMENU menu, F&& f) {
  if (!IsMenu(menu)) return;
  f(menu);
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (HMENU sub = GetSubMenu(menu, i)) f(sub);
}

void TMenuExtension::SetItemText(unsigned command, const std::string& text) {
  ForPopupAndSubmenus(menu_, [&](HMENU m) {
    int at = PositionOf(m, command);
    if (at < 0) return;
    // ModifyMenuA replaces the item's flags as a whole, so the greyed, disabled and checked bits
    // are read first and passed back in.
    UINT state = GetMenuState(m, UINT(at), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ModifyMenuA(m, UINT(at), MF_BYPOSITION | MF_STRING | state, command, text.c_str());
  });
}

void TMenuExtension::CheckItem(unsigned command, bool checked) {
  ForPopupAndSubmenus(menu_, [&](HMENU m) {
    int at = PositionOf(m, command);
    if (at >= 0) CheckMenuItem(m, UINT(at), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
  });
}

void TMenuExtension::AddSubmenu(int zone, const std::string& text) {
  if (submenu_) return;
  HMENU sub = CreatePopupMenu();
  if (!sub) return;
  // Insert reports nothing, so the zone's count before and after shows whether the popup went in.
  // An invalid zone is read as 1 just to keep the index in range; Insert refuses it and the count
  // stays equal.
  int before = counts_[zone < 0 || zone > 2 ? 1 : zone];
  Insert(zone, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text.c_str());
  if (counts_[zone < 0 || zone > 2 ? 1 : zone] == before) {
    // A popup that was not attached has no menu to destroy it, so it is freed here. Once attached,
    // it is destroyed along with its entry by DeleteMenu in Detach.
    DestroyMenu(sub);
    return;
  }
  submenu_ = sub;
}

void TMenuExtension::AddSubmenuSeparator(int zone) {
  if (!submenu_) return;
  // Position UINT(-1) appends; zone 0 inserts at the top to match its reversed walk.
  InsertMenuA(submenu_, zone == 0 ? 0 : UINT(-1), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

void TMenuExtension::AddSubmenuItem(int zone, unsigned command, bool enabled, const std::string& text) {
  if (!submenu_) return;
  InsertMenuA(submenu_, zone == 0 ? 0 : UINT(-1), MF_BYPOSITION | MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command,
              text.c_str());
}

void TMenuExtension::AddExtActions(int zone, int kind) { AddExtActionList(zone, GetExtActionList(kind)); }

void TMenuExtension::AddExtActionList(int zone, const TExtActionList* list) {
  if (!list || list->Items.empty()) return;
  // Zone 0 takes each entry at the top: the items go in from the last.
  auto put = [&](const TExtActionItem& item, std::string& current) {
    if (item.SubMenu != current) {
      // The open popup is closed first because AddSubmenu does nothing while submenu_ is set.
      // Neighbouring items with the same SubMenu share one popup; a later run of that name starts
      // another.
      CloseSubmenu();
      if (!item.SubMenu.empty()) AddSubmenu(zone, item.SubMenu);
      current = item.SubMenu;
    }
    std::string text = item.MenuText;
    if (!text.empty() && !item.HotkeyText.empty()) text += "\t" + item.HotkeyText;
    if (submenu_) {
      if (text.empty()) AddSubmenuSeparator(zone);
      else AddSubmenuItem(zone, item.Id, true, text);
    } else if (!current.empty()) {
      // The nested popup could not be made: its entries are dropped.
    } else if (text.empty()) {
      AddSeparator(zone);
    } else {
      AddItem(zone, item.Id, true, text);
    }
  };
  std::string current;
  // Sets the group apart from the standard items. In zone 0 the entries are then inserted above
  // it, so it ends up below them; in zone 1 it stands before them.
  AddSeparator(zone);
  if (zone == 0) {
    for (auto i = list->Items.rbegin(); i != list->Items.rend(); ++i) put(*i, current);
  } else {
    for (const TExtActionItem& item : list->Items) put(item, current);
  }
  CloseSubmenu();
}

void TMenuExtension::HideItemsAt(unsigned command, int offset, int count) {
  const int at = FindItemPosition(command) + offset;
  if (FindItemPosition(command) < 0 || at < 0) return;
  // The position stays fixed, because each removal moves the next item into it.
  for (int i = 0; i < count && at < GetMenuItemCount(menu_); ++i) {
    char text[256] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text - 1;
    if (!GetMenuItemInfoA(menu_, UINT(at), TRUE, &info)) break;
    // Two neighbours hidden at position 2 are both recorded as 2. Restoring the second first and
    // then the first, also at 2, brings back their order.
    hidden_.push_back({at, info.wID, info.fState, info.hSubMenu, (info.fType & MFT_SEPARATOR) ? "" : text});
    // UINT(-1) marks a separator for RestoreHiddenItems.
    if (info.fType & MFT_SEPARATOR) hidden_.back().Id = UINT(-1);
    RemoveMenu(menu_, UINT(at), MF_BYPOSITION);  // a nested popup is kept for its return
  }
}

void TMenuExtension::RestoreHiddenItems() {
  for (auto i = hidden_.rbegin(); i != hidden_.rend(); ++i) {
    if (!IsMenu(menu_)) break;
    if (i->Id == UINT(-1)) {
      InsertMenuA(menu_, UINT(i->Position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_BYPOSITION | MF_STRING | (i->State & (MFS_GRAYED | MFS_CHECKED));
    UINT_PTR id = i->Id;
    if (i->Submenu) {
      flags |= MF_POPUP;
      // With MF_POPUP the id argument carries the popup's handle, so the kept submenu is attached
      // again.
      id = reinterpret_cast<UINT_PTR>(i->Submenu);
    }
    InsertMenuA(menu_, UINT(i->Position), flags, id, i->Text.c_str());
  }
  hidden_.clear();
}

int TMenuExtension::FindItemPosition(unsigned command) const { return IsMenu(menu_) ? PositionOf(menu_, command) : -1; }

void TMenuExtension::DeleteItemsAt(unsigned command, int offset, int count) {
  int at = FindItemPosition(command);
  if (at < 0) return;
  // Later items move up after each deletion, so one position serves for the whole run. These items
  // are not recorded in hidden_, and RestoreHiddenItems does not bring them back.
  for (int i = 0; i < count; ++i) DeleteMenu(menu_, UINT(at + offset), MF_BYPOSITION);
}

void TMenuExtension::DeleteItemByCommand(unsigned command) { DeleteItemsAt(command, 0, 1); }

void TMenuExtension::InsertSeparatorAt(int position) {
  // Goes past the zone counts, as InsertItemAt does, so the loop in Detach does not remove the
  // entry.
  if (IsMenu(menu_)) InsertMenuA(menu_, UINT(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

void TMenuExtension::InsertItemAt(int position, unsigned command, bool enabled, const std::string& text) {
  if (IsMenu(menu_))
    InsertMenuA(menu_, UINT(position), MF_BYPOSITION | MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command,
                text.c_str());
}

void TMenuExtension::ReplaceItemRange(unsigned emptyId, unsigned firstId, const std::vector<TMenuListEntry>* list,
                                      unsigned lastId) {
  auto ours = [&](HMENU m, int i) {
    if (GetSubMenu(m, i)) return false;
    UINT id = GetMenuItemID(m, i);
    return id == emptyId || (id >= firstId && id <= lastId);
  };
  HMENU target = nullptr;
  int at = -1;
  ForPopupAndSubmenus(menu_, [&](HMENU m) {
    // Stops at the first match, looking through the popup itself before its submenus. The run
    // around that match is then deleted up to the first item that is not ours.
    for (int i = 0, n = GetMenuItemCount(m); !target && i < n; ++i)
      if (ours(m, i)) {
        target = m;
        at = i;
      }
  });
  if (!target) return;
  while (at < GetMenuItemCount(target) && ours(target, at)) DeleteMenu(target, UINT(at), MF_BYPOSITION);
  if (!list || list->empty()) {
    // The greyed entry also keeps the place: the next call finds where to insert by looking for
    // emptyId or an id of the range.
    InsertMenuA(target, UINT(at), MF_BYPOSITION | MF_STRING | MF_GRAYED, emptyId, trw::UiText(15391).c_str());
    return;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const TMenuListEntry& e = (*list)[i];
    // Ids count up from firstId: with 900, three entries get 900, 901 and 902. The list has to fit
    // up to lastId, or the surplus is not recognised as ours on the next call.
    InsertMenuA(target, UINT(at + int(i)),
                MF_BYPOSITION | MF_STRING | (e.Enabled ? MF_ENABLED : MF_GRAYED) | (e.Checked ? MF_CHECKED : 0),
                firstId + unsigned(i), e.Text.c_str());
  }
}
