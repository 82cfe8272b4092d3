#pragma once
// The user commands that a program gives a table window it opens: the user
// menu (commands 47552 to 47600, with sub-menus and accelerator keys) and
// the user buttons of the selection dialog (commands 47610 to 47615), built
// from the texts of the program's list value.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tables/TCollectionGrid.h"

// One item of a user menu; id 0 and an empty menu text make a separator line.
struct TUserMenuItem {
  uint16_t Id = 0;
  std::string MenuText;     // 1251
  std::string Command;      // the name of the program's handler
  std::string Accelerator;  // as the program wrote it ("Ctrl+P")
  std::string SubMenu;      // empty: the window's menu itself
};

class TUserActionMenu : public TListActionMenu {
 public:
  uint16_t FirstId = kFirstUserActionCommand, LastId = kLastUserActionCommand;
  std::vector<TUserMenuItem> Items;
  std::vector<ACCEL> Accelerators;  // one per item whose accelerator text parses

  bool GetCommandText(unsigned id, std::string& text) override;
  bool HandleAccelerator(HWND window, WPARAM key, bool alt) override;
  // Remakes the accelerators from the items' texts.
  void BuildAccelerators();
};

// The accelerator text of a user menu item ("Ctrl+Shift+F5") as a key for
// command; the program installs the menus' own hotkey reader. Without it the
// items get no keys.
using TAcceleratorParser = bool (*)(const std::string& text, uint16_t command, ACCEL& accel);
void SetUserMenuAcceleratorParser(TAcceleratorParser parser);

// Texts (1251, the first 255 characters of each) "[sub-menu :] menu text |
// command | accelerator", "-" for a separator; nil for no texts or no memory.
// The caller owns it.
TUserActionMenu* BuildUserMenu(const std::vector<std::string>& texts);
// Texts "button text | handler"; ids 47610 on, the seventh and later dropped.
// Nil for no texts or no memory. The caller owns it.
TListCommandList* BuildUserButtons(const std::vector<std::string>& texts);

struct TSelectButton;
// A selection dialog's user menu and buttons from the program's texts (the
// forms above); the buttons also join the dialog's own, by caption and id.
void BuildUserCommands(const std::vector<std::string>& menuTexts, const std::vector<std::string>& buttonTexts,
                       std::unique_ptr<TUserActionMenu>& menu, std::unique_ptr<TListCommandList>& buttons,
                       std::vector<TSelectButton>& dialogButtons);

class TUiObject;
// The Edit-menu items of a list window while it has the focus: "select none"
// with mark, the select mode toggle (command 174) with toggle, and the user
// menu's items (nil: none).
std::unique_ptr<TListMenuExtension> NewListMenuExtension(TUiObject* owner, bool mark, TListActionMenu* user,
                                                         bool toggle);
