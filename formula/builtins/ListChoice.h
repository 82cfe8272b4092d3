#pragma once
// What ВЫБОР and БЛАНК ask of the window layer: the list choice window and the
// opening of a blank by its file name. The window layer installs both at
// start-up; without them ВЫБОР reports that its window cannot be made and
// БЛАНК that the blank is not found.
#include <cstdint>
#include <string>
#include <vector>

class TModuleBase;

struct TListChoiceArgs {
  std::vector<std::string> Items;  // 1251, the list's strings
  std::string Title;               // "Выбор из списка" unless given
  std::string Text;                // the second text, shown over the list
  std::string Message, Help;       // the options "сообщение" and "справка"
  int32_t Rows = 10;               // 5 to 50
  int32_t Position = 0;            // the item first selected, from 0
  uint8_t FirstNumber = 0;
  uint32_t Options = 0x200;        // the four logicals in bits 0 to 3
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
