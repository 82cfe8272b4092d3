// The user menu and buttons that programs give their table windows: items
// split into sub-menu, text, command and key, ids within their ranges, the
// rest dropped, and keys that post their command.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "tables/TTableFrame.h"
#include "tables/UserCommands.h"

namespace {

// Checks the builders that turn a program's "submenu : text | command | key" strings into a menu
// list, a button list and the buttons of a selection dialog. Expected texts are written in UTF-8:
// Texts converts them to the ANSI code page before a builder sees them, and U converts results
// back for comparison. Built objects belong to the test, which deletes them or holds them in a
// unique_ptr.
std::vector<std::string> Texts(const std::vector<std::string>& utf8) {
  std::vector<std::string> ansi;
  for (const std::string& t : utf8) ansi.push_back(trw::Utf8ToAnsi(t));
  return ansi;
}

std::string U(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }

TEST(UserCommandsTest, MenuItemsSplitIntoSubMenuTextCommandAndKey) {
  TExtActionList* menu = BuildUserMenu(Texts({"Отчеты : Печать | ПечатьОтчета | Ctrl+P", "-", "Обновить|Обновить|F5",
                                               "Отчеты:-|Черта", "Без команды", "Справка | ОткрытьСправку | Ctrl+Q1"}));
  ASSERT_NE(menu, nullptr);
  struct {
    // Ids are handed out only to items with a command, so the separator and the item without one
    // show id 0 and empty fields but still hold their place in the list. The fourth text therefore
    // gets 47555, not 47556.
    uint16_t id;
    const char* text;
    const char* command;
    const char* key;
    const char* sub;
  } expected[] = {{47553, "Печать", "ПечатьОтчета", "Ctrl+P", "Отчеты"},
                  {0, "", "", "", ""},
                  {47554, "Обновить", "Обновить", "F5", ""},
                  {47555, "", "Черта", "", "Отчеты"},
                  {0, "", "", "", ""},
                  {47556, "Справка", "ОткрытьСправку", "Ctrl+Q1", ""}};
  ASSERT_EQ(menu->Items.size(), std::size(expected));
  for (size_t i = 0; i < menu->Items.size(); ++i) {
    SCOPED_TRACE(i);
    const TExtActionItem& item = menu->Items[i];
    EXPECT_EQ(item.Id, expected[i].id);
    EXPECT_EQ(U(item.MenuText), expected[i].text);
    EXPECT_EQ(U(item.Command), expected[i].command);
    // Compared without U, since the expected key names are plain ASCII and read the same in both
    // encodings.
    EXPECT_EQ(item.HotkeyText, expected[i].key);
    EXPECT_EQ(U(item.SubMenu), expected[i].sub);
  }
  std::string command;
  ASSERT_TRUE(menu->CommandOf(47554, command));
  EXPECT_EQ(U(command), "Обновить");
  EXPECT_FALSE(menu->CommandOf(0, command)) << "a separator has no command";
  // Two keys parse; the third names no key.
  ASSERT_EQ(menu->Hotkeys.size(), 2u);
  // A hotkey carries the id of its item, not its index. "Ctrl+Q1" stays in the item as text but
  // adds no entry here.
  EXPECT_EQ(menu->Hotkeys[0].Command, 47553);
  EXPECT_EQ(menu->Hotkeys[1].Command, 47554);
  delete menu;
}

TEST(UserCommandsTest, IdsStopAtTheEndOfTheirRanges) {
  std::vector<std::string> many;
  // Sixty items are more than the range holds: 47553 to 47600 gives 48 ids, so the last 12 are
  // dropped.
  for (int i = 0; i < 60; ++i) many.push_back("Пункт " + std::to_string(i) + " | Команда" + std::to_string(i));
  TExtActionList* menu = BuildUserMenu(Texts(many));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Items.size(), 48u);
  EXPECT_EQ(menu->Items.back().Id, 47600);
  EXPECT_TRUE(menu->Hotkeys.empty()) << "no item names a key";
  delete menu;

  TListCommandList* list =
      BuildUserButtons(Texts({"Первая | Раз", "Вторая|Два", "3|Три", "4|Четыре", "5|Пять", "6|Шесть", "Седьмая|Семь"}));
  ASSERT_NE(list, nullptr);
  // Seven texts are given, but button ids run from 47610 to 47615, so the seventh is left out and
  // "6|Шесть" is the last.
  ASSERT_EQ(list->Commands->Count, 6);
  std::string action;
  ASSERT_TRUE(list->GetActionText(47610, action));
  EXPECT_EQ(U(action), "Раз");
  ASSERT_TRUE(list->GetActionText(47615, action));
  EXPECT_EQ(U(action), "Шесть");
  auto* first = static_cast<TListCommand*>(list->Commands->At(0));
  EXPECT_EQ(U(std::string(first->Caption.View())), "Первая");
  delete list;

  // An empty list gives a null pointer, not an empty object, so callers must test for null.
  EXPECT_EQ(BuildUserMenu({}), nullptr);
  EXPECT_EQ(BuildUserButtons({}), nullptr);
}

// A text counts up to its 255th character: "Cmd" and "Run" keep two letters each.
TEST(UserCommandsTest, OnlyATextsFirst255CharactersCount) {
  // 250 letters and " | " make 253 characters, which leaves room for two more: "Cm" of the
  // command. The key lies wholly beyond the limit and comes out empty.
  const std::string head(250, 'x');
  std::unique_ptr<TExtActionList> menu(BuildUserMenu({head + " | Cmd | F5"}));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->Items.size(), 1u);
  EXPECT_EQ(menu->Items[0].MenuText, head);
  EXPECT_EQ(menu->Items[0].Command, "Cm");
  EXPECT_EQ(menu->Items[0].HotkeyText, "");
  std::unique_ptr<TListCommandList> buttons(BuildUserButtons({head + " | Run"}));
  ASSERT_NE(buttons, nullptr);
  std::string action;
  ASSERT_TRUE(buttons->GetActionText(47610, action));
  EXPECT_EQ(action, "Ru");
}

// A selection dialog's commands from the program's texts: its buttons follow
// the dialog's own, by caption and id; no texts, no menu and no buttons.
TEST(UserCommandsTest, ASelectionDialogsButtonsFollowItsOwn) {
  std::unique_ptr<TExtActionList> menu;
  std::unique_ptr<TListCommandList> buttons;
  std::vector<TSelectButton> shown = {{"Own", 100}};
  BuildUserCommands({trw::Utf8ToAnsi("Печать | Печатать")}, {trw::Utf8ToAnsi("Первая | Раз"), "Second|Two"}, menu,
                    buttons, shown);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Items.size(), 1u);
  ASSERT_NE(buttons, nullptr);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "Own");
  EXPECT_EQ(U(shown[1].caption), "Первая");
  EXPECT_EQ(shown[1].command, 47610);
  EXPECT_EQ(shown[2].caption, "Second");
  EXPECT_EQ(shown[2].command, 47611);

  shown = {{"Own", 100}};
  // The same menu and buttons variables are passed again while still holding the first result, so
  // this also shows that the old objects are let go and replaced with null.
  BuildUserCommands({}, {}, menu, buttons, shown);
  EXPECT_EQ(menu, nullptr);
  EXPECT_EQ(buttons, nullptr);
  EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
