#pragma once
// What ВЫБОР and БЛАНК ask of the window layer: the list choice window and the
// opening of a blank by its file name. The window layer installs both at
// start-up; without them ВЫБОР reports that its window cannot be made and
// БЛАНК that the blank is not found.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TModuleBase;
class TListObject;
class TNamedValueList;

// A handler of the window: a library function by names. Kinds: 1 before a new
// row is added, 2 before a changed row is stored, 3 before a row is deleted,
// 4 a new row begins, 5 editing of a row begins, 6 the insert command, 7 the
// edit command, 13 a user menu item or button.
struct TListChoiceHandler {
  uint8_t Kind = 0;
  std::string Library, Function;  // 1251
};

struct TListChoiceArgs {
  std::vector<std::string> Items;  // 1251, the list's strings
  std::string Title;               // "Выбор из списка" unless given
  std::string Text;                // the second text, shown over the list
  std::string Message, Help;       // the options "сообщение" and "справка"
  int32_t Rows = 10;               // 5 to 50
  int32_t Position = 0;            // the item first selected, from 0
  uint8_t FirstNumber = 0;
  uint32_t Options = 0x200;        // the four logicals in bits 0 to 3, the start command
  TListObject* List = nullptr;     // the program's list, edited in place; nil: Items alone
  std::vector<TListChoiceHandler> Handlers;
  std::shared_ptr<TNamedValueList> NamedValues;  // the handlers' edit record; nil: none
  std::vector<std::string> UserMenu, UserButtons;  // the texts of the options "меню" and "кнопки"

  const TListChoiceHandler* FindHandler(uint8_t kind) const;
};

struct TBlankWindows {
  // The chosen position (from 0) or -1 when cancelled; false when the window
  // cannot be made.
  bool (*RunListChoice)(TModuleBase* module, TListChoiceArgs& args, int32_t& chosen) = nullptr;
  // Opens the blank file (extension BLW), recalculated when asked; false when
  // it was not opened and the opener did not say why.
  bool (*OpenBlankFile)(TModuleBase* module, const std::string& file, bool recalculate) = nullptr;
};
void SetBlankWindows(const TBlankWindows& windows);
const TBlankWindows& BlankWindows();
// The name with the extension BLW in place of its own.
std::string BlankFileName(const std::string& file);
