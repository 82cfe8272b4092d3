// The Edit-menu items of window kinds: insertion and removal bookkeeping.
#include "winframe/TMenuExtension.h"

#include "winframe/TCommandWindow.h"
#include "winframe/TUiMessage.h"

namespace {
constexpr unsigned kCmdSelectAll = 170;

int PositionOf(HMENU menu, unsigned command) {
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
  switch (zone) {
    case 0: return 0;
    case 2: return PositionOf(menu_, kCmdSelectAll) + 1;  // the top without it
    default: return GetMenuItemCount(menu_);
  }
}

void TMenuExtension::Insert(int zone, UINT flags, UINT_PTR id, const char* text) {
  if (!IsMenu(menu_) || zone < 0 || zone > 2) return;
  if (InsertMenuA(menu_, UINT(ZonePosition(zone)), MF_BYPOSITION | flags, id, text)) ++counts_[zone];
}

void TMenuExtension::AddSeparator(int zone) { Insert(zone, MF_SEPARATOR, 0, nullptr); }

void TMenuExtension::AddItem(int zone, unsigned command, bool enabled, const std::string& text) {
  Insert(zone, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, text.c_str());
}

void TMenuExtension::Attach() {
  if (attached_) return;
  attached_ = true;
  HideStandardItems();
  AddItems();
}

void TMenuExtension::Detach() {
  if (!attached_) return;
  attached_ = false;
  if (IsMenu(menu_)) {
    for (int zone = 0; zone < 3; ++zone) {
      for (int i = 0; i < counts_[zone]; ++i) {
        int at = zone == 1 ? GetMenuItemCount(menu_) - 1 : ZonePosition(zone);
        if (at >= 0) DeleteMenu(menu_, UINT(at), MF_BYPOSITION);
      }
    }
  }
  counts_[0] = counts_[1] = counts_[2] = 0;
  RestoreStandardItems();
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
