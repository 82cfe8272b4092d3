#pragma once
// The items a window kind adds to the main window's Edit menu while it is
// active. A descendant says which items (AddItems); this base keeps count of
// what it inserted where, so that detaching removes exactly those entries.
#include <windows.h>

#include <string>
#include <utility>

class TUiObject;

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

 private:
  bool Bind(TUiObject* owner);
  int ZonePosition(int zone) const;
  void Insert(int zone, UINT flags, UINT_PTR id, const char* text);

  TUiObject* owner_ = nullptr;
  HMENU menu_ = nullptr;
  bool attached_ = false;
  int counts_[3] = {};
};
