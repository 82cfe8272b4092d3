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

// Texts (1251, the first 255 characters of each) "[sub-menu :] menu text |
// command | hotkey", "-" for a separator (id 0); nil for no texts or no
// memory. The caller owns it.
TExtActionList* BuildUserMenu(const std::vector<std::string>& texts);
// Texts "button text | handler"; ids 47610 on, the seventh and later dropped.
// Nil for no texts or no memory. The caller owns it.
TListCommandList* BuildUserButtons(const std::vector<std::string>& texts);

struct TSelectButton;
// A selection dialog's user menu and buttons from the program's texts (the
// forms above); the buttons also join the dialog's own, by caption and id.
void BuildUserCommands(const std::vector<std::string>& menuTexts, const std::vector<std::string>& buttonTexts,
                       std::unique_ptr<TExtActionList>& menu, std::unique_ptr<TListCommandList>& buttons,
                       std::vector<TSelectButton>& dialogButtons);
