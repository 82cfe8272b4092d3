// The Edit-menu items of the language's list windows: the select-mode toggle
// (checked while Enter edits), "select none", and the program's own menu.
#include "core/UiText.h"
#include "tables/UserCommands.h"
#include "winframe/TMenuExtension.h"

namespace {

class TListMenuItems : public TMenuExtension {
 public:
  TListMenuItems(bool mark, TExtActionList* user, bool toggle) : mark_(mark), toggle_(toggle), user_(user) {}

 protected:
  void AddItems() override {
    // Each item of zone 2 goes right after "select all": the last one first.
    if (mark_) AddItem(2, CmdListMark, true, trw::UiText(15366));
    if (toggle_) {
      AddSeparator(2);
      AddItem(2, CmdListChooseMode, true, trw::UiText(15367));
    }
    // The program's items stand apart from the window's own, in their submenus.
    AddExtActionList(1, user_);
  }

 private:
  bool mark_, toggle_;
  TExtActionList* user_;
};

class TListMenu : public TListMenuExtension {
 public:
  TListMenu(TUiObject* owner, bool mark, TExtActionList* user, bool toggle)
      : owner_(owner), mark_(mark), toggle_(toggle), user_(user) {}
  // Made on first use: the main window's Edit popup may come later than the grid.
  void Attach(HWND) override {
    if (!items_) items_.reset(TMenuExtension::Create<TListMenuItems>(owner_, mark_, user_, toggle_));
    if (items_) items_->Attach();
  }
  void Detach() override {
    if (items_) items_->Detach();
  }
  void CheckItem(unsigned id, bool on) override {
    if (items_) items_->CheckItem(id, on);
  }

 private:
  TUiObject* owner_;
  bool mark_, toggle_;
  TExtActionList* user_;
  std::unique_ptr<TListMenuItems> items_;
};

}  // namespace

std::unique_ptr<TListMenuExtension> NewListMenuExtension(TUiObject* owner, bool mark, TExtActionList* user,
                                                         bool toggle) {
  return std::make_unique<TListMenu>(owner, mark, user, toggle);
}
