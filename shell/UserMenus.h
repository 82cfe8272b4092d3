#pragma once
// The site's small menu files: favourite blanks (TRFAVOR.INI) at the end of
// the documents menu, user items (TRUSRMNU.INI) at the end of the operations
// menu, help (TRHLPMNU.INI) and setup (TRDEVMNU.INI) items, and the custom
// menus' item files. Lines are read by the blank language's reader; their
// strings are taken as literals, never evaluated, so reading a file runs
// nothing.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TMenuNode;

// Action kinds of items and toolbar buttons.
enum : uint8_t {
  kActBlank = 0, kActArchive = 1, kActTipOp = 2, kActSubmenu = 3, kActCodeLine = 4, kActProgram = 5,
  kActRunFile = 6, kActBlankEvent = 7, kActSeparator = 8
};

struct TUserMenuItem {
  std::string Text;     // may end in '|' and a hotkey text
  std::string Command;  // none for a submenu
  uint8_t Kind = kActSeparator;
  uint16_t Id = 0;
  std::vector<TUserMenuItem> Items;  // a submenu's
};
using TUserMenuList = std::vector<TUserMenuItem>;

struct TFavouriteBlank {
  std::string Name, File;  // the file upper-cased
  bool Archive = false;
};
using TFavouriteList = std::vector<TFavouriteBlank>;

constexpr uint16_t kFavouriteFirst = 37101, kFavouriteLast = 37600, kUserMenuFirst = 37701, kUserMenuLast = 38200,
                   kHelpMenuFirst = 40101, kHelpMenuLast = 40600, kSetupMenuFirst = 40601, kSetupMenuLast = 41100;

// The kind of a letter ("Б", "Ф" ... as the language library gives them); -1 for none.
int ActionKindOfLetter(const std::string& upperLetter, bool toolbar);

// Reads the items of an item file after id firstId - 1; answers the last id used.
uint16_t ReadUserMenuFile(const std::string& file, TUserMenuList& list, uint16_t firstId);
void ReadFavouritesFile(const std::string& file, TFavouriteList& list);
// Writers: true when the whole file was written (the old one kept as .BAK).
bool WriteUserMenuFile(const std::string& file, const TUserMenuList& list);
bool WriteFavouritesFile(const std::string& file, const TFavouriteList& list);

// The program-wide lists; nil before they are read.
TFavouriteList* Favourites();
TUserMenuList* UserMenuItems();
TUserMenuList* HelpMenuItems();
TUserMenuList* SetupMenuItems();

void LoadUserMenus();
void FreeUserMenus();
bool SaveUserMenus();
void FreeAllUserMenus();
const TUserMenuItem* FindUserMenuItem(uint16_t id);

TMenuNode* FavouritesTree();
TMenuNode* UserMenuTree(const TUserMenuList& list);
TMenuNode* UserItemsTree(bool withSeparator);
TMenuNode* HelpItemsTree(bool withSeparator);
TMenuNode* SetupItemsTree(bool withSeparator);
// Rebuilds the user parts of the live menu bar; with reload the files and
// TRMENU.INI are read again.
void RebuildUserMenus(bool reload);
