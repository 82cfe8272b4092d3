#pragma once
// The items a window kind adds to the main window's Edit menu while it is
// active. A descendant says which items (AddItems); this base keeps count of
// what it inserted where, so that detaching removes exactly those entries.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class TUiObject;
class TExtActionList;

// An entry of a list given to ReplaceItemRange.
struct TMenuListEntry {
  std::string Text;
  bool Enabled = true, Checked = false;
};

class TMenuExtension {
 public:
  virtual ~TMenuExtension();
  // Made for the owner once the Edit popup is found; nil without one (the
  // window then works without Edit items).
  template <class T, class... A>
  static T* Create(TUiObject* owner, A&&... args) {
    T* ext = new T(std::forward<A>(args)...);
    if (!ext->Bind(owner)) {
      delete ext;
      return nullptr;
    }
    return ext;
  }

  void Attach();
  void Detach();
  void SetAttached(bool on) { on ? Attach() : Detach(); }
  void Reattach() {
    Detach();
    Attach();
  }
  bool IsAttached() const { return attached_; }
  void SetItemText(unsigned command, const std::string& text);
  void CheckItem(unsigned command, bool checked);
  HMENU Menu() const { return menu_; }
  TUiObject* Owner() const { return owner_; }

  // Work directly on the popup; not counted.
  int FindItemPosition(unsigned command) const;
  void DeleteItemsAt(unsigned command, int offset, int count);
  void DeleteItemByCommand(unsigned command);
  void InsertSeparatorAt(int position);
  void InsertItemAt(int position, unsigned command, bool enabled, const std::string& text);
  // The entries with emptyId or an id in [firstId, lastId] (in the popup or a
  // direct submenu) replaced by the list's, with ids firstId on; an empty list
  // gives one greyed "<нет>" with emptyId.
  void ReplaceItemRange(unsigned emptyId, unsigned firstId, const std::vector<TMenuListEntry>* list, unsigned lastId);

 protected:
  TMenuExtension() = default;
  virtual void AddItems() {}
  // The command that tells the Edit popup: "Вырезать".
  virtual unsigned AnchorCommand();
  virtual void HideStandardItems() {}
  virtual void RestoreStandardItems() {}

  // Zones: 0 the top of the popup, 1 its end, 2 after "select all" (170; the
  // top without it).
  void AddSeparator(int zone = 1);
  void AddItem(int zone, unsigned command, bool enabled, const std::string& text);
  // A nested popup inserted in the zone, unless one is still open.
  void AddSubmenu(int zone, const std::string& text);
  void CloseSubmenu() { submenu_ = nullptr; }
  // Into the open nested popup (its top for zone 0, else its end); nothing without one.
  void AddSubmenuSeparator(int zone);
  void AddSubmenuItem(int zone, unsigned command, bool enabled, const std::string& text);
  // The user-defined actions of a window kind (0-7), after a separator.
  void AddExtActions(int zone, int kind);
  void AddExtActionList(int zone, const TExtActionList* list);
  // For HideStandardItems: count entries from the position of command plus
  // offset taken out and kept (nothing when the command is absent); every
  // detach puts them back where they were, with their text and state.
  void HideItemsAt(unsigned command, int offset, int count);

 private:
  bool Bind(TUiObject* owner);
  int ZonePosition(int zone) const;
  void Insert(int zone, UINT flags, UINT_PTR id, const char* text);
  void RestoreHiddenItems();  // the last taken first

  TUiObject* owner_ = nullptr;
  HMENU menu_ = nullptr;
  HMENU submenu_ = nullptr;
  bool attached_ = false;
  int counts_[3] = {};
  struct THiddenItem {
    int Position;
    UINT Id, State;
    HMENU Submenu;
    std::string Text;
  };
  std::vector<THiddenItem> hidden_;
};
