// The live menu bar of the main frame with the site's menu files: the user
// parts rebuilt, menu commands by name, the utilities on entries, the Edit
// menu's extensions with user-defined actions, and the recent lists.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MainFrameFixture.h"
#include "TestFolders.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "shell/ExtActionLists.h"
#include "shell/MenuActions.h"
#include "shell/MenuConfig.h"
#include "shell/MenuUtils.h"
#include "shell/RecentLists.h"
#include "shell/UserMenus.h"
#include "winframe/ExtActionList.h"
#include "winframe/TMenuExtension.h"

namespace {

using namespace frametest;

// Runs the live menu bar against ini and menu files written to a temporary folder and reads the
// result back from the Win32 menus as text. Files for the user parts are written before Open,
// since the frame takes them in as it opens; later changes need a rebuild. The recent lists and
// the Edit menu extension change the open menu directly, while the last two tests work on action
// lists without a frame. This path is global because the callback that hands it out captures
// nothing.
std::string gProgramIni;

class MenuBarTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = trwtest::FreshTempFolder("trw_menu_bar");
    FolderSettings().uiConfig = dir;
    gProgramIni = dir + "\\TR.INI";
    TAppIniNames names;
    names.ProgramIniName = [](std::string* name) {
      *name = gProgramIni;
      return true;
    };
    SetAppIniNames(names);
    // The user menus are kept outside the fixture, so what an earlier test left is dropped first.
    FreeAllUserMenus();
  }
  // Kept apart from SetUp so that a test can write its files before the frame reads them.
  void Open() {
    frame = OpenMainFrame(app, &commands, &hotkeys, 800, 600);
    ASSERT_TRUE(frame);
    Pump(1);
  }
  void TearDown() override {
    // The frame is null when a test stops before or during Open. It is closed before the menu data
    // is freed.
    if (frame) CloseMainFrame(app);
    FreeAllUserMenus();
    FreeMenuConfig();
    FreeRecentLists();
    SetAppIniNames({});
    FolderSettings().uiConfig.clear();
    trwtest::RemoveTree(dir);
  }
  void Write(const std::string& name, const std::vector<std::string>& lines1251) {
    // Binary mode keeps the explicit \r\n from becoming \r\r\n. An empty list of lines leaves an
    // empty file.
    FILE* f = fopen((dir + "\\" + name).c_str(), "wb");
    ASSERT_TRUE(f);
    for (std::string line : lines1251) {
      // The lines come in code page 1251 and are stored in the DOS one. The cast to uint8_t keeps
      // Cyrillic bytes from turning negative.
      for (char& c : line) c = char(CharWinToDos(uint8_t(c)));
      fprintf(f, "%s\r\n", line.c_str());
    }
    fclose(f);
  }
  // Finds the popup by a command it holds, not by position, because a user menu placed at the
  // front shifts the positions.
  HMENU Popup(uint16_t command) {
    int at = FindPopupHolding(command, command, 0);
    return at < 0 ? nullptr : GetSubMenu(frame->MenuBar, at);
  }
  // Turns a menu into comparable text: "[S1]" for a submenu, "37701 Пункт" for a command, "-" for
  // a separator, whose id is 0. Submenus are tested first because GetMenuItemID gives -1 for them,
  // not 0.
  std::vector<std::string> Entries(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
      UINT id = GetSubMenu(menu, i) ? 0 : GetMenuItemID(menu, i);
      out.push_back(GetSubMenu(menu, i) ? "[" + MenuEntryText(menu, i) + "]"
                    : id ? std::to_string(id) + " " + MenuEntryText(menu, i) : "-");
    }
    return out;
  }
  std::string dir;
  FrameApp app;
  ShellCommands commands;
  THotkeyList hotkeys;
  TMainFrame* frame = nullptr;
};

TEST_F(MenuBarTest, UserPartsStandWhereTheyBelongAndAreRebuiltFromTheFiles) {
  // One entry per file, so that each part shows up under its own first id: 37701, 37101, 40101,
  // 40601 and 39001.
  Write("TRUSRMNU.INI", {"[\"Пункт\",Ф,\"X()\"]"_ru});
  Write("TRFAVOR.INI", {"[\"Счет\",\"schet\"]"_ru});
  Write("TRHLPMNU.INI", {"[\"Сайт\",E,\"site.url\"]"_ru});
  Write("TRDEVMNU.INI", {"[\"Отладка\",Ф,\"D()\"]"_ru});
  Write("C0.MNU", {"[\"Первый\",Ф,\"F()\"]"_ru});
  IniWriteString(dir + "\\TRMENU.INI", "Custom0", "Text", "Свое"_ru);
  IniWriteString(dir + "\\TRMENU.INI", "Custom0", "File", "C0.MNU");
  Open();
  // The last n entries of the popup that holds the anchor. The minimum keeps a shorter menu from
  // being read before its start.
  auto tail = [&](uint16_t anchor, size_t n) {
    std::vector<std::string> all = Entries(Popup(anchor));
    return std::vector<std::string>(all.end() - long(std::min(n, all.size())), all.end());
  };
  EXPECT_EQ(tail(12101, 2), (std::vector<std::string>{"-", "37701 Пункт"_ru}));
  EXPECT_EQ(tail(12302, 2), (std::vector<std::string>{"-", "37101 &1. Счет"_ru}));
  std::vector<std::string> help = Entries(Popup(901));
  // Six, because the separator may stand at index 4 and the entry after it is read too.
  ASSERT_GE(help.size(), 6u);
  // After the guide item when the guide's pages are there, else after the help cursor item.
  size_t at = help[3].rfind("13608 ", 0) == 0 ? 4 : 3;
  EXPECT_EQ(help[at], "-");
  EXPECT_EQ(help[at + 1], "40101 Сайт"_ru);
  std::vector<std::string> setup = Entries(Popup(13501));
  EXPECT_EQ(setup[3], "40601 Отладка"_ru) << "after the separator below the initial balances";
  int custom = FindTopLevelByCaption("Свое"_ru);
  // With no Pos key the custom menu goes to the end of the bar; "Begin", written below, brings it
  // to position 0.
  ASSERT_EQ(custom, GetMenuItemCount(frame->MenuBar) - 1);
  EXPECT_EQ(Entries(GetSubMenu(frame->MenuBar, custom)), (std::vector<std::string>{"39001 Первый"_ru}));

  // The files change; a rebuild with reload shows them, nothing doubled.
  Write("TRUSRMNU.INI", {"[\"Один\",Ф,\"A()\"]"_ru, "[\"Два|Ctrl+F9\",Ф,\"B()\"]"_ru});
  Write("TRFAVOR.INI", {});
  // The second line becomes a separator in the popup.
  Write("C0.MNU", {"[\"Новый\",Ф,\"N()\"]"_ru, "[Р]"_ru});
  IniWriteString(dir + "\\TRMENU.INI", "Custom0", "Pos", "Begin");
  FreeUserMenus();
  // The second round rebuilds over menus that the first one has just filled, which is where
  // leftovers would show.
  for (int round = 0; round < 2; ++round) {
    RebuildUserMenus(true);
    EXPECT_EQ(tail(12101, 3), (std::vector<std::string>{"-", "37701 Один"_ru, "37702 Два\tCtrl+F9"_ru}));
    EXPECT_NE(Entries(Popup(12302)).back(), "-") << "no favourites, no separator";
    EXPECT_EQ(FindTopLevelByCaption("Свое"_ru), 0);
    EXPECT_EQ(Entries(GetSubMenu(frame->MenuBar, 0)), (std::vector<std::string>{"39001 Новый"_ru, "-"}));
    std::vector<std::string> helpNow = Entries(Popup(901));
    // Counted over the whole menu, since a tail alone would look the same if the block stood there
    // twice.
    EXPECT_EQ(std::count(helpNow.begin(), helpNow.end(), std::string("40101 Сайт"_ru)), 1);
  }
}

TEST_F(MenuBarTest, MenuCommandsByNameAndTheEntryUtilities) {
  Open();
  // Paths are captions joined by colons, with spaces around them ignored. A path that ends on a
  // submenu, such as "Файлы:База данных", posts nothing; one level deeper it does.
  const struct {
    const char* path;
    bool posted;
  } cases[] = {{"Отчеты:Калькулятор", true},      {" Отчеты : Оборотная ведомость ", true},
               {"Файлы:Печатать", false},         {"Отчеты", false},
               {"Файлы:База данных", false},      {"Файлы:База данных:Создать", true},
               {"Отчеты:Нет такого", false},      {"Окна:Показать:Отладка", true}};
  EnableMenuBarItem(65310, false);
  for (const auto& c : cases)
    EXPECT_EQ(PostMenuCommandByName(trw::Utf8ToAnsi(c.path)), c.posted) << c.path;
  // The queue is emptied without dispatching, so no command runs. The four posted ids stand in the
  // order of the cases marked true.
  MSG msg;
  std::vector<WPARAM> posted;
  while (PeekMessageA(&msg, frame->Window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) posted.push_back(msg.wParam);
  EXPECT_EQ(posted, (std::vector<WPARAM>{12480, 12401, 190, 16005}));

  // The reports menu greyed whole; a range of it; one entry back.
  int top = -1;
  ASSERT_TRUE(FindPopupByFirstCommand(12401, top));
  EnableMainMenuItem(12401, false);
  // Looked up by position, because it is the popup's own place in the bar that turns grey.
  EXPECT_TRUE(GetMenuState(frame->MenuBar, UINT(top), MF_BYPOSITION) & MF_GRAYED);
  EnableMainMenuItem(12401, true);
  EXPECT_FALSE(GetMenuState(frame->MenuBar, UINT(top), MF_BYPOSITION) & MF_GRAYED);
  // With both flags false the greying starts after 12402 and runs through 12430, so 12402 and
  // 12440 stay enabled.
  EXPECT_TRUE(EnableMenuRange(12401, 12402, 12430, false, false));
  HMENU reports = Popup(12401);
  EXPECT_FALSE(GetMenuState(reports, 12402, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(reports, 12420, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(reports, 12430, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(reports, 12440, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(EnableMenuRange(12401, 12402, 9, true, true)) << "the end was not met";

  // Appended with a separator and removed with it.
  int count = GetMenuItemCount(reports);
  AppendItemToPopup(12401, 0, "");
  AppendItemToPopup(12401, 21500, "A");
  AppendItemToPopup(12401, 21501, std::string(200, 'x'));
  // The separator stands at count, "A" at count + 1 and the long text at count + 2, cut from 200
  // characters to 127.
  EXPECT_EQ(MenuEntryText(reports, count + 2).size(), 127u);
  // The range covers both added ids, and the separator in front goes with them, which brings the
  // count back.
  RemoveItemRange(12401, 21500, 21509);
  EXPECT_EQ(GetMenuItemCount(reports), count);
}

TEST_F(MenuBarTest, EditMenuExtensionsWithUserActionsAndReplacedRanges) {
  const std::string ini = dir + "\\ACT.INI";
  const char* keys[][2] = {{"MaxCount", "4"},      {"MenuText1", "A"},     {"SubMenu1", "S1"}, {"Command1", "a"},
                           {"MenuText2", "B"},     {"SubMenu2", "S2"},     {"Command2", "b"},  {"Accel2", "Ctrl+F11"},
                           {"MenuText3", "C"},     {"SubMenu3", "S1"},     {"Command3", "c"},  {"MenuText4", "D"},
                           {"SubMenu4", "S2"},     {"Command4", "d"},      {"MenuText5", "-"}};
  for (auto& k : keys) IniWriteString(ini, "Kind", k[0], k[1]);
  Open();
  TExtActionList* list = TExtActionList::FromSection(ini, "Kind", 47450, 47500);
  ASSERT_TRUE(list);
  // MaxCount is 4, yet MenuText5 is read as well: one key past the count is taken.
  ASSERT_EQ(list->Items.size(), 5u);
  SetExtActionList(3, list);

  // Attach adds what AddItems lists. The using line lets the test call ReplaceItemRange directly.
  struct Ext : TMenuExtension {
    std::vector<TMenuListEntry>* entries = nullptr;
    void AddItems() override {
      AddItem(0, 3001, true, "top");
      // The 3 is the kind under which the list was set above.
      AddExtActions(1, 3);
    }
    using TMenuExtension::ReplaceItemRange;
  };
  Ext* ext = TMenuExtension::Create<Ext>(frame);
  ASSERT_TRUE(ext);
  HMENU edit = ext->Menu();
  int before = GetMenuItemCount(edit);
  ext->Attach();
  // A second Attach must not add the entries again.
  ext->Attach();
  // "top", a separator, four popups (S1, S2, S1, S2) and a separator entry at the end.
  ASSERT_EQ(GetMenuItemCount(edit), before + 7);
  std::vector<std::string> added = Entries(edit);
  EXPECT_EQ(added.front(), "3001 top");
  // S1 and S2 alternate in the file, and a name that returns gets a new popup, so the file's order
  // is kept.
  EXPECT_EQ(std::vector<std::string>(added.end() - 6, added.end()),
            (std::vector<std::string>{"-", "[S1]", "[S2]", "[S1]", "[S2]", "-"}));
  // Fourth from the end is the first S2 popup. Its B is item 2, so its id is 47450 + 1.
  EXPECT_EQ(Entries(GetSubMenu(edit, GetMenuItemCount(edit) - 4)), (std::vector<std::string>{"47451 B\tCtrl+F11"}));
  ext->Detach();
  EXPECT_EQ(GetMenuItemCount(edit), before);

  // A range replaced: "<нет>" for none, then three entries in its place.
  AppendMenuA(edit, MF_STRING, 1045, "old");
  // With no list, one greyed entry keeps id 1045, which marks the place for the next replacement.
  ext->ReplaceItemRange(1045, 1041, nullptr, 1044);
  EXPECT_EQ(Entries(edit).back(), "1045 <нет>"_ru);
  EXPECT_TRUE(GetMenuState(edit, 1045, MF_BYCOMMAND) & MF_GRAYED);
  // Caption, enabled, checked: "two" must come out ticked and "three" greyed.
  std::vector<TMenuListEntry> three = {{"one", true, false}, {"two", true, true}, {"three", false, false}};
  // The new entries are numbered from 1041 up, and the placeholder 1045 goes away.
  ext->ReplaceItemRange(1045, 1041, &three, 1044);
  std::vector<std::string> now = Entries(edit);
  EXPECT_EQ(std::vector<std::string>(now.end() - 3, now.end()),
            (std::vector<std::string>{"1041 one", "1042 two", "1043 three"}));
  EXPECT_TRUE(GetMenuState(edit, 1042, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(edit, 1043, MF_BYCOMMAND) & MF_GRAYED);
  for (int i = 0; i < 3; ++i) DeleteMenu(edit, 1041 + i, MF_BYCOMMAND);
  delete ext;
  SetExtActionList(3, nullptr);
}

TEST_F(MenuBarTest, RecentListsKeepTheirOrderAndTheirMenus) {
  IniWriteInt(gProgramIni, "LastTipOpers", "TipOpMax", 3);
  IniWriteString(gProgramIni, "LastBlanks", "Blank0", "Счет"_ru);
  IniWriteString(gProgramIni, "LastBlanks", "BlankPath0", "SCHET.BLW");
  IniWriteString(gProgramIni, "LastBlanks", "Blank1", "Касса"_ru);
  IniWriteString(gProgramIni, "LastBlanks", "BlankPath1", "KASSA.BLW");
  IniWriteString(gProgramIni, "LastBlanks", "Blank2", "Снова"_ru);
  IniWriteString(gProgramIni, "LastBlanks", "BlankPath2", "SCHET.BLW");  // a duplicate is dropped
  Open();
  LoadRecentLists();
  // Blank2 repeats the path of Blank0 and is dropped despite its other name. Two blanks stay,
  // numbered from 21600, so the last is 21601.
  EXPECT_EQ(Entries(Popup(12302)).back(), "21601 Касса"_ru);
  for (const char* name : {"A", "B", "C", "D"}) AddRecentTypicalOp(name);
  // The maximum is 3, so the fourth name pushes out A, the oldest.
  EXPECT_EQ(RecentTypicalOps(), (std::vector<std::string>{"B", "C", "D"}));
  AddRecentTypicalOp("B");
  EXPECT_EQ(RecentTypicalOps(), (std::vector<std::string>{"C", "D", "B"}));
  std::vector<std::string> ops = Entries(Popup(12101));
  EXPECT_EQ(std::vector<std::string>(ops.end() - 4, ops.end()),
            (std::vector<std::string>{"-", "21500 C", "21501 D", "21502 B"}));
  // The new order is already in the ini file; TipOp2 is the third entry, counted from 0.
  EXPECT_EQ(IniReadString(gProgramIni, "LastTipOpers", "TipOp2", ""), "B");
  // An older blank opened again under another name moves to the end with it.
  AddRecentBlank("Счет новый"_ru, "C:\\BLANKS\\SCHET.BLW");
  // The full path counts as the same blank as the stored SCHET.BLW, so the list stays at two.
  ASSERT_EQ(RecentBlanks().size(), 2u);
  EXPECT_EQ(RecentBlanks()[1].Name, "Счет новый"_ru);
  EXPECT_EQ(Entries(Popup(12302)).back(), "21601 Счет новый"_ru);
  // No maximum, nothing kept and no separator.
  SetRecentBlanksMax(0);
  EXPECT_TRUE(RecentBlanks().empty());
  EXPECT_EQ(Entries(Popup(12302)).back(), "12303 &Архив..."_ru);
  AddRecentBlank("X", "X.BLW");
  EXPECT_TRUE(RecentBlanks().empty());
  // The same maximum writes nothing.
  IniWriteString(gProgramIni, "LastBlanks", "BlankMax", "");
  SetRecentBlanksMax(0);
  // The value was blanked by hand above. A fresh write would show here as a number, and a removed
  // key as "none".
  EXPECT_EQ(IniReadString(gProgramIni, "LastBlanks", "BlankMax", "none"), "");
  // Sources newest first; the eleventh drops the oldest; none: "<нет>" greyed.
  HMENU recent = FindPopupHoldingRange(21620, 21630);
  // The range takes in the ten source ids and 21630, the placeholder, so the popup is found with
  // or without sources.
  ASSERT_TRUE(recent);
  EXPECT_EQ(Entries(recent), (std::vector<std::string>{"21630 <нет>"_ru}));
  for (int i = 0; i < 11; ++i) AddRecentSource("C:\\S\\F" + std::to_string(i) + ".TXT");
  std::vector<std::string> files = Entries(recent);
  ASSERT_EQ(files.size(), 10u);
  // Ids fall as sources get older: F10 has 21629, F1 has 21620, and F0 was dropped.
  EXPECT_EQ(files.front(), "21629 C:\\S\\F10.TXT");
  EXPECT_EQ(files.back(), "21620 C:\\S\\F1.TXT");
}

TEST(ExtActionLines, LogLinesDoubleTheirQuotesAndStayWithin255) {
  const std::string ini = trwtest::FreshTempFolder("trw_ext_lines") + "\\DEV.INI";
  IniWriteString(ini, "Log", "MenuText1", "Open");
  IniWriteString(ini, "Log", "Command1", "Show");
  SetExtActionList(7, TExtActionList::FromSection(ini, "Log", 47450, 47500));
  // The file comes first, then the two numbers, then the text with each inner quote written twice.
  EXPECT_EQ(LogViewExtActionLine(47450, "a.log", "say \"hi\"", 3, 7), "Show(\"a.log\",3,7,\"say \"\"hi\"\"\")");
  // Doubled, the 300 quotes would make 600 characters. The text is cut to fit, but the closing
  // quote and bracket must remain.
  std::string line = LogViewExtActionLine(47450, "a.log", std::string(300, '"'), 1, 1);
  EXPECT_LE(line.size(), 255u);
  EXPECT_EQ(line.substr(line.size() - 2), "\")");
  // The list holds one item, 47450, so the next id gives an empty line.
  EXPECT_EQ(LogViewExtActionLine(47451, "a.log", "x", 1, 1), "");
  SetExtActionList(7, nullptr);
}

TEST(ExtActionLists, SectionsReadOneKeyPastTheCount) {
  const std::string ini = trwtest::FreshTempFolder("trw_ext_sections") + "\\USR.INI";
  // An id follows the key number, 47449 + n: a lone key 2 gets 47451. A count of 2 reads keys 1 to
  // 3, and a count of 0 still reads key 1. A "-" needs no command, but a caption without one is
  // left out.
  const struct {
    const char* maxCount;
    std::vector<std::vector<std::string>> keys;  // n, text, command, accel
    std::vector<uint16_t> ids;
  } cases[] = {
      {"2", {{"1", "A", "a", ""}, {"2", "B", "b", ""}, {"3", "C", "c", ""}, {"4", "D", "d", ""}}, {47450, 47451, 47452}},
      {"0", {{"1", "A", "a", ""}, {"2", "B", "b", ""}}, {47450}},
      {"3", {{"1", "A", "a", ""}, {"2", "-", "", ""}, {"3", "C", "", ""}}, {47450, 47451}},
      {"", {{"2", "X", "x", ""}}, {47451}},
  };
  for (const auto& c : cases) {
    // Without this, keys from a longer case would still be read in the next one.
    IniEraseSection(ini, "S");
    if (*c.maxCount) IniWriteString(ini, "S", "MaxCount", c.maxCount);
    for (const auto& k : c.keys) {
      IniWriteString(ini, "S", "MenuText" + k[0], k[1]);
      if (!k[2].empty()) IniWriteString(ini, "S", "Command" + k[0], k[2]);
    }
    std::unique_ptr<TExtActionList> list(TExtActionList::FromSection(ini, "S", 47450, 47500));
    std::vector<uint16_t> ids;
    for (const TExtActionItem& item : list->Items) ids.push_back(item.Id);
    EXPECT_EQ(ids, c.ids) << c.maxCount;
  }
  // Equal hotkeys: the first wins; modifiers without a key never fire.
  IniEraseSection(ini, "S");
  for (int n = 1; n <= 3; ++n) {
    IniWriteString(ini, "S", "MenuText" + std::to_string(n), "T");
    IniWriteString(ini, "S", "Command" + std::to_string(n), "c");
  }
  IniWriteString(ini, "S", "Accel1", "Ctrl");
  IniWriteString(ini, "S", "Accel2", "F11");
  IniWriteString(ini, "S", "Accel3", "f11");
  std::unique_ptr<TExtActionList> list(TExtActionList::FromSection(ini, "S", 47450, 47500));
  // "F11" and "f11" are the same key, so item 2 answers and item 3 never does.
  EXPECT_EQ(list->FindHotkey(VK_F11), 47451);
  // Item 1 has the modifier "Ctrl" but no key, and key 0 must not match it.
  EXPECT_EQ(list->FindHotkey(0), 0);
  // The unique_ptr gives up the list here, so that it does not free what kind 0 now uses.
  SetExtActionList(0, list.release());
  std::string command;
  EXPECT_TRUE(GetExtActionCommand(0, 47450, command));
  EXPECT_FALSE(GetExtActionCommand(0, 47453, command));
  // Kinds run from 0 to 7, so 8 is refused.
  EXPECT_FALSE(GetExtActionCommand(8, 47450, command)) << "no ninth kind";
  SetExtActionList(0, nullptr);
}

}  // namespace
