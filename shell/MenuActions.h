#pragma once
// The actions that favourites, user menu items and toolbar file buttons run:
// open a blank or its archive, run a typical operation, a line of the blank
// language, a compiled program or a program file, raise a blank event. Also
// the routing of a command id to the item that carries it, and menu commands
// and built-in windows reached by name (the guide's links, the hooks).
#include <cstdint>
#include <string>

class TUiObject;

// The windows of blanks, their archives, events and typical operations come
// with the blank windows; until they install themselves here the actions say
// that they could not run.
struct TMenuActionHooks {
  // Opens the blank (or its archive); handled tells that the opener reported a failure itself.
  bool (*OpenBlankOrArchive)(const std::string& file, bool archive, bool recalculate, bool addToRecent,
                             bool& handled) = nullptr;
  bool (*RunTipOp)(TUiObject* owner, const std::string& name, bool addToRecent) = nullptr;
  void (*RaiseBlankEvent)(TUiObject* window, const std::string& event) = nullptr;
  bool (*BlankHasEvent)(TUiObject* window, const std::string& event) = nullptr;
  bool (*ShowBlankInChooser)(const std::string& name) = nullptr;
  void (*ChooseTipOp)(const std::string& name) = nullptr;
  // The recent sources' openers by kind: typical-operations files, source programs, other texts.
  void (*EditTipOpFile)(const std::string& path) = nullptr;
  void (*OpenSourceFile)(const std::string& path, const std::string& title) = nullptr;
  void (*OpenPlainTextFile)(const std::string& path) = nullptr;
};
void SetMenuActionHooks(const TMenuActionHooks& hooks);
const TMenuActionHooks& MenuActionHooks();

void RunMenuAction(TUiObject* window, uint8_t kind, const std::string& command, const std::string& extra);
bool OpenBlankFile(const std::string& file, bool archive, bool recalculate, bool addToRecent);
bool RunTypicalOperation(const std::string& name, bool addToRecent);

// True when the id belongs to a user action, which has then been run (ids of a
// user range that match no item are taken too).
bool HandleUserCommand(TUiObject* window, uint16_t id);
bool RunFavouriteCommand(uint16_t id);
bool RunUserMenuCommand(TUiObject* window, uint16_t id);
bool IsBlankEventCommand(uint16_t id);
bool BlankEventCommandEnabled(TUiObject* window, uint16_t id);

// "Menu:Item" captions from the bar down; true when an enabled command was posted.
bool PostMenuCommandByName(const std::string& path);
// The caption without its first '&', its first "..." and anything from a tab on.
std::string StripMenuCaption(const std::string& caption);
bool OpenBlankByName(const std::string& name);
bool ChooseTypicalOperationNamed(const std::string& name);
// The chart, initial balances, turnover and balance sheets, the cash movement
// card, by their titles; true when a window was opened.
bool OpenWindowByName(const std::string& windowName, const std::string& account);
