// The user menu and the user buttons of a program's table window.
#include "tables/UserCommands.h"

#include <algorithm>
#include <string_view>

#include "core/SmallText.h"
#include "tables/TTableFrame.h"

namespace {

using trw::Trim;

// Up to count fields of the text split at "|", each trimmed; missing ones empty.
// Only a text's first 255 characters count: a list's item is a short string.
std::vector<std::string> SplitFields(std::string_view whole, size_t count) {
  const std::string_view text = whole.substr(0, 255);
  std::vector<std::string> fields;
  size_t at = 0;
  // The loop stops one field early, so the last field takes the whole rest, bars included: "a | b
  // | c | d" with a count of 3 gives "a", "b" and "c | d".
  while (fields.size() + 1 < count) {
    size_t bar = text.find('|', at);
    if (bar == std::string::npos) break;
    fields.push_back(Trim(text.substr(at, bar - at)));
    at = bar + 1;
  }
  fields.push_back(Trim(text.substr(std::min(at, text.size()))));
  // A text with too few bars is filled up with empty fields, so callers may index up to count - 1
  // without a test.
  fields.resize(count);
  return fields;
}

}  // namespace

TExtActionList* BuildUserMenu(const std::vector<std::string>& texts) {
  if (texts.empty()) return nullptr;
  auto* menu = new (std::nothrow) TExtActionList(kFirstUserActionCommand, kLastUserActionCommand);
  if (!menu) return nullptr;
  unsigned counter = kFirstUserActionCommand;
  for (const std::string& text : texts) {
    std::vector<std::string> f = SplitFields(text, 3);
    TExtActionItem item;
    if (f[0] == "-") f[0].clear();
    size_t colon = f[0].find(':');
    if (colon != std::string::npos) {
      size_t next = f[0].find(':', colon + 1);
      item.SubMenu = Trim(std::string_view(f[0]).substr(0, colon));
      // In "File: Open: x" the colons are at 4 and 10, so 5 characters from 5 on are taken and
      // trimmed to "Open"; what follows the second colon is dropped. Without a second colon the
      // rest of the field is the text.
      item.MenuText = Trim(std::string_view(f[0]).substr(colon + 1, next == std::string::npos ? next : next - colon - 1));
      if (item.MenuText == "-") item.MenuText.clear();
    } else {
      item.MenuText = f[0];
    }
    item.Command = f[1];
    item.HotkeyText = f[2];
    // A text without a command becomes a separator whatever its caption says, and uses up no id.
    // When the ids run out, the building stops and the items so far are kept.
    if (!item.Command.empty()) {
      if (++counter > kLastUserActionCommand) break;
      item.Id = uint16_t(counter);
    } else {
      item.MenuText.clear();  // a separator line
    }
    try {
      menu->Items.push_back(std::move(item));
    } catch (...) {
      break;
    }
  }
  // The hotkeys are built once from the finished list, also when the loop ended early.
  menu->BuildHotkeys();
  return menu;
}

TListCommandList* BuildUserButtons(const std::vector<std::string>& texts) {
  if (texts.empty()) return nullptr;
  auto* buttons = new (std::nothrow) TListCommandList(kFirstListCommand, kLastListCommand);
  // A list whose Commands collection is missing is of no use, so it is deleted and reported like a
  // lack of memory.
  if (!buttons || !buttons->Commands) {
    delete buttons;
    return nullptr;
  }
  for (const std::string& text : texts) {
    std::vector<std::string> f = SplitFields(text, 2);
    PStr caption(f[0]), handler(f[1]);
    // The first button that Add refuses ends the loop; the ones before it stay.
    if (!buttons->Add(caption.b, handler.b)) break;
  }
  return buttons;
}

void BuildUserCommands(const std::vector<std::string>& menuTexts, const std::vector<std::string>& buttonTexts,
                       std::unique_ptr<TExtActionList>& menu, std::unique_ptr<TListCommandList>& buttons,
                       std::vector<TSelectButton>& dialogButtons) {
  // Both pointers are replaced even when there are no texts: the old lists are deleted and the
  // pointers become null.
  menu.reset(BuildUserMenu(menuTexts));
  buttons.reset(BuildUserButtons(buttonTexts));
  if (!buttons || !buttons->Commands) return;
  for (int32_t i = 0; i < buttons->Commands->Count; ++i) {
    auto* c = static_cast<TListCommand*>(buttons->Commands->At(i));
    // The dialog's buttons are added behind those already there, with the ids that Add gave, so
    // both lists name the same command.
    dialogButtons.push_back({std::string(c->Caption.View()), c->Id});
  }
}
