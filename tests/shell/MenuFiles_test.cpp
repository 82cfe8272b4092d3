// The site's menu files: item and favourites files read by the language's
// reader (nothing evaluated), written back, TRMENU.INI's sections on the
// built-in tree, the toolbar file's kinds and the user ranges' routing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "shell/MainMenu.h"
#include "shell/MenuActions.h"
#include "shell/MenuConfig.h"
#include "shell/MenuTree.h"
#include "shell/ToolbarFile.h"
#include "shell/UserMenus.h"

namespace {

// googletest runs this SetUp once before the first test, so the captions that the tests compare
// are looked up after BindLangLibrary.
struct BindTexts : testing::Environment {
  void SetUp() override { BindLangLibrary(); }
};
// The environment has to be registered before the tests start, which a namespace-level initializer
// does. googletest owns the object and deletes it, so gTexts must not be deleted here.
testing::Environment* const gTexts = testing::AddGlobalTestEnvironment(new BindTexts);

// A scratch folder as the user-interface settings folder; files written in 866.
class MenuFilesTest : public testing::Test {
 protected:
  std::string dir;
  // The menus, the menu configuration and the custom sections are global to the program. They are
  // dropped after uiConfig points at the empty folder, so each test begins with nothing left by
  // the one before.
  void SetUp() override {
    dir = trwtest::FreshTempFolder("trw_menu_files");
    FolderSettings().uiConfig = dir;
    FreeUserMenus();
    FreeMenuConfig();
    FreeCustomSections();
  }
  // uiConfig is emptied before the folder is removed, so later code is not left with a path to a
  // deleted folder.
  void TearDown() override {
    FreeAllUserMenus();
    FreeMenuConfig();
    FolderSettings().uiConfig.clear();
    trwtest::RemoveTree(dir);
  }
  std::string Path(const std::string& name) { return dir + "\\" + name; }
  // Takes lines in 1251 and stores them in 866. Each line is copied by the loop, so the caller's
  // text stays in 1251 and can still be shown in a failure message. Binary mode keeps the written
  // \r\n from becoming \r\r\n. A failed open ends only this helper, not the test that called it.
  void Write(const std::string& name, const std::vector<std::string>& lines1251) {
    FILE* f = fopen(Path(name).c_str(), "wb");
    ASSERT_TRUE(f);
    for (std::string line : lines1251) {
      for (char& c : line) c = char(CharWinToDos(uint8_t(c)));
      fprintf(f, "%s\r\n", line.c_str());
    }
    fclose(f);
  }
};

// id:kind:text:command, a submenu's items in braces.
std::string Dump(const TUserMenuList& list) {
  std::string out;
  for (const TUserMenuItem& item : list) {
    if (!out.empty()) out += " ";
    out += std::to_string(item.Id) + ":" + std::to_string(item.Kind) + ":" + item.Text + ":" + item.Command;
    if (item.Kind == kActSubmenu) out += "{" + Dump(item.Items) + "}";
  }
  return out;
}

// Ids are given in reading order, and a submenu takes its own before its items: 37701 for the
// submenu, then 37702 and 37703 inside it. A separator uses up an id too. Reading stops at the
// first line that doesn't parse, so "Z" never appears after a bad kind or a surplus bracket.
TEST_F(MenuFilesTest, ItemFilesReadAsWrittenAndABrokenLineEndsTheFile) {
  const struct {
    std::vector<std::string> lines;
    std::string items;
  } cases[] = {
      {{"[\"Отчет\",М,"_ru, " [\"А1\",Б,\"a1\"]"_ru, " [\"А2\",Б,\"a2\"]]"_ru},
       "37701:3:Отчет:{37702:0:А1:a1 37703:0:А2:a2}"_ru},
      // Comment and blank lines are skipped; a separator; a library function.
      {{"; the site's items", "", "[Р]"_ru, "[\"Пересчет|Ctrl+F9\",Ф,\"lib\",\"Calc\"]"_ru},
       "37701:8:: 37702:4:Пересчет|Ctrl+F9:[\"lib\"].Calc"_ru},
      {{"[\"X\",Б,\"x\"]"_ru, "[\"Y\",Ж,\"y\"]"_ru, "[\"Z\",Б,\"z\"]"_ru}, "37701:0:X:x"},
      {{"[\"X\",Б,\"x\"]]"_ru, "[\"Z\",Б,\"z\"]"_ru}, "37701:0:X:x"},
      // Values are literals: an expression is refused, never run.
      {{"[\"X\",Ф,ТЕКСТ(1)]"_ru, "[\"Z\",Б,\"z\"]"_ru}, ""},
      {{"[\"Say \"\"hi\"\"\",E,\"notepad.exe\"]"}, "37701:6:Say \"hi\":notepad.exe"},
      // A broken item inside a submenu ends all levels; what was read stays.
      {{"[\"S\",М,"_ru, " [\"A\",Т,\"t\"]"_ru, " [\"B\",Q,\"b\"]]"_ru, "[\"Z\",Б,\"z\"]"_ru},
       "37701:3:S:{37702:2:A:t}"},
  };
  // The same file is overwritten for every case, while the list is new each time, so no items
  // carry over.
  for (const auto& c : cases) {
    Write("ITEMS.INI", c.lines);
    TUserMenuList list;
    ReadUserMenuFile(Path("ITEMS.INI"), list, kUserMenuFirst);
    EXPECT_EQ(Dump(list), c.items) << c.lines[0];
  }
  // The result is the last id taken. With no file that is one below the first id offered, 39001 -
  // 1 = 39000, so a caller that continues at result + 1 loses no id.
  TUserMenuList none;
  EXPECT_EQ(ReadUserMenuFile(Path("MISSING.INI"), none, 39001), 39000);
  EXPECT_TRUE(none.empty());
}

TEST_F(MenuFilesTest, FavouritesAndTheirMenu) {
  // The third line lacks the comma between its two values. It ends the reading, so the valid
  // fourth line is not loaded either and two favourites remain. The third value А marks an
  // archive.
  Write("TRFAVOR.INI", {"[\"Счет\",\"schet\"]"_ru, "[\"Касса\",\"kassa.blw\",А]"_ru, "[\"Ошибка\" \"x\"]"_ru,
                        "[\"Поздно\",\"late\"]"_ru});
  LoadUserMenus();
  ASSERT_TRUE(Favourites());
  ASSERT_EQ(Favourites()->size(), 2u);
  EXPECT_EQ((*Favourites())[0].File, "SCHET");
  EXPECT_FALSE((*Favourites())[0].Archive);
  EXPECT_TRUE((*Favourites())[1].Archive);
  // The tree is meant to follow other items in a menu, hence the leading separator. Captions count
  // from 1 while commands count from 37101, so the first favourite has number 1 and command 37101.
  // The caller frees the tree.
  TMenuNode* tree = FavouritesTree();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->CaptionText(), "") << "a separator in front";
  ASSERT_TRUE(tree->NextNode());
  EXPECT_EQ(tree->NextNode()->CaptionText(), "&1. Счет"_ru);
  EXPECT_EQ(tree->NextNode()->Command, 37101);
  EXPECT_EQ(tree->NextNode()->NextNode()->CaptionText(), "&2. Касса"_ru);
  FreeMenuTree(tree);
}

// Covers the cases where writing could lose something: quotes inside a text, a submenu with no
// items, a nested separator and an archive flag.
TEST_F(MenuFilesTest, WrittenFilesReadBackTheOldKeptAsBak) {
  TUserMenuList list(4);
  list[0] = {"Печать \"все\""_ru, "print", kActRunFile, 0, {}};
  list[1] = {"Пусто"_ru, "", kActSubmenu, 0, {}};
  list[2] = {"Отчеты"_ru, "", kActSubmenu, 0, {{"Итог"_ru, "[\"lib\"].Sum", kActCodeLine, 0, {}}, {"", "", kActSeparator, 0, {}}}};
  list[3] = {"Бланк"_ru, "b1", kActBlank, 0, {}};
  ASSERT_TRUE(WriteUserMenuFile(Path("U.INI"), list));
  // The second write is needed for the check below: only then is there an earlier U.INI to be kept
  // as U.BAK.
  ASSERT_TRUE(WriteUserMenuFile(Path("U.INI"), list));
  EXPECT_NE(GetFileAttributesA(Path("U.BAK").c_str()), INVALID_FILE_ATTRIBUTES);
  // Ids come from the reading, not from the list written. The empty submenu is left out and takes
  // no id, so the blank that stood fourth comes back as 37705, after the submenu 37702 and its
  // items 37703 and 37704.
  TUserMenuList back;
  ReadUserMenuFile(Path("U.INI"), back, kUserMenuFirst);
  EXPECT_EQ(Dump(back),
            "37701:6:Печать \"все\":print 37702:3:Отчеты:{37703:4:Итог:[\"lib\"].Sum 37704:8::} 37705:0:Бланк:b1"_ru)
      << "the empty submenu is not written";
  TFavouriteList favourites = {{"Касса"_ru, "KASSA", true}};
  ASSERT_TRUE(WriteFavouritesFile(Path("F.INI"), favourites));
  TFavouriteList read;
  ReadFavouritesFile(Path("F.INI"), read);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].Archive);
  // A folder that is not there: nothing written, false.
  EXPECT_FALSE(WriteUserMenuFile(Path("NO\\U.INI"), list));
}

// Follows only the siblings of the first node, so the captions are those of the menu bar itself
// and submenu items don't appear.
std::vector<std::string> TopCaptions(TMenuNode* tree) {
  std::vector<std::string> out;
  for (TMenuNode* n = tree; n; n = n->NextNode()) out.push_back(n->CaptionText());
  return out;
}

TEST_F(MenuFilesTest, MenuFileRenamesHidesAndPlacesMenus) {
  const std::string ini = Path("TRMENU.INI");
  Write("C0.MNU", {"[\"Первый\",Ф,\"X()\"]"_ru, "[\"Второй\",Ф,\"Y()\"]"_ru});
  Write("C1.MNU", {"[\"Третий\",Ф,\"Z()\"]"_ru});
  // Visible=OFF has no effect on Edit, which stays in the bar under its new text, but it does
  // remove Reports.
  IniWriteString(ini, "Edit", "Visible", "OFF");
  IniWriteString(ini, "Edit", "Text", "Правка2"_ru);
  IniWriteString(ini, "Reports", "Visible", "OFF");
  IniWriteString(ini, "Reports", "Text", "Отчеты2"_ru);
  // Custom0 and Custom1 both ask for the beginning, in different letter case. The later one goes
  // in front of the earlier, giving Ц1 and then Ц0. Custom3 has no text and Custom5 no file, so
  // neither makes a menu; nor does Custom4, hidden below.
  const char* customs[][4] = {{"Custom0", "Ц0"_ru, "C0.MNU", "Begin"},  {"Custom1", "Ц1"_ru, "C1.MNU", "begin"},
                              {"Custom2", "Ц2"_ru, "C1.MNU", "Analys"}, {"Custom3", "", "C1.MNU", "End"},
                              {"Custom5", "Ц5"_ru, "", "Begin"}};
  for (auto& c : customs) {
    IniWriteString(ini, c[0], "Text", c[1]);
    IniWriteString(ini, c[0], "File", c[2]);
    IniWriteString(ini, c[0], "Pos", c[3]);
  }
  IniWriteString(ini, "Custom4", "Visible", "OFF");
  IniWriteString(ini, "Custom4", "Text", "Ц4"_ru);
  IniWriteString(ini, "Custom4", "File", "C0.MNU");
  TMenuNode* tree = BuildMainMenuItems();
  EXPECT_EQ(TopCaptions(tree), (std::vector<std::string>{"Ц1"_ru, "Ц0"_ru, "&Операции"_ru, "Правка2"_ru,
                                                        "&Документы"_ru, "&Установка"_ru, "&Файлы"_ru, "О&кна"_ru,
                                                        "&Справка"_ru, "Ц2"_ru}));
  // Ids run on from one custom file to the next; a menu without a file reserves none.
  ASSERT_TRUE(FindCustomSection(0) && FindCustomSection(1) && FindCustomSection(2));
  EXPECT_FALSE(FindCustomSection(3) || FindCustomSection(4) || FindCustomSection(5));
  // C0.MNU has two items, 39001 and 39002, so Custom1 starts at 39003. Custom2 reads the same
  // C1.MNU again and gets an id of its own, 39004, so one command never stands for items of two
  // menus.
  EXPECT_EQ(FindCustomSection(0)->FirstId, 39001);
  EXPECT_EQ(FindCustomSection(1)->FirstId, 39003);
  EXPECT_EQ(FindCustomSection(2)->LastId, 39004);
  const TUserMenuItem* item = FindUserMenuItem(39002);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Command, "Y()");
  // Custom1 was put in front, so the first node of the tree is its menu and the child is the
  // single item of C1.MNU.
  TMenuNode* c1 = tree;
  EXPECT_EQ(c1->HintText, kCustomMenuHint);
  ASSERT_TRUE(c1->Child);
  EXPECT_EQ(c1->Child->Command, 39003);
  FreeMenuTree(tree);

  // Right after the reports menu; built again without doubling.
  IniWriteString(ini, "Reports", "Visible", "ON");
  IniEraseSection(ini, "Custom1");
  IniEraseSection(ini, "Custom2");
  IniWriteString(ini, "Custom0", "Pos", "reports");
  // Nine menus are the eight built-in ones, with Reports visible again, and Custom0. The second
  // round would show ten menus or two sections if a build added to what the previous one had left.
  for (int round = 0; round < 2; ++round) {
    tree = BuildMainMenuItems();
    std::vector<std::string> top = TopCaptions(tree);
    ASSERT_EQ(top.size(), 9u);
    EXPECT_EQ(top[3], "Отчеты2"_ru);
    EXPECT_EQ(top[4], "Ц0"_ru);
    EXPECT_EQ(CustomSections()->Sections.size(), 1u);
    FreeMenuTree(tree);
  }
}

TEST_F(MenuFilesTest, ToolbarFileKindsTakeIdsInOrder) {
  // The expected ids start at 39951, so the global list must be empty first; the fixture doesn't
  // clear it.
  FreeToolbarActions();
  const struct {
    const char* type;
    int id;
  } cases[] = {{"Т", 39951}, {"Р", -1}, {"X", 0}, {"Ф", 39952}, {"ф", 39953}, {"М", 0}, {"", 0}, {"I", 39954}};
  for (const auto& c : cases) {
    std::string type = trw::Utf8ToAnsi(c.type);
    EXPECT_EQ(AddToolbarAction(nullptr, type, "cmd"), c.id) << c.type;
  }
  const TToolbarAction* a = FindToolbarAction(39952);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Kind, kActCodeLine);
  // 39954 was the last id given, so the next one must find nothing.
  EXPECT_FALSE(FindToolbarAction(39955));
  EXPECT_EQ(GetCommandName(24333), "DISKETTE");
  EXPECT_EQ(GetCommandShortCaption(24333), "Сохр"_ru);
  EXPECT_EQ(GetCommandShortCaption(117), "");
  EXPECT_EQ(GetCommandName(12345), "");
  FreeToolbarActions();
}

// What the actions asked of the blank windows.
std::vector<std::string> gOpened;

// An id inside a user range counts as handled even when no item has it, as 37550, 38000 and 39500
// show: they open nothing, yet return true. Ids outside, such as 37650, are left to other
// handlers.
TEST_F(MenuFilesTest, UserRangesTakeTheirIdsEvenWithoutAnItem) {
  Write("TRFAVOR.INI", {"[\"A\",\"a\"]", "[\"B\",\"b\",А]"_ru, "[\"C\",\"c\"]"});
  Write("TRUSRMNU.INI", {"[\"Событие\",С,\"Ev\"]"_ru, "[\"Бланк\",Б,\"x1\"]"_ru});
  LoadUserMenus();
  TMenuActionHooks hooks;
  // Stands in for opening a blank and records what was asked. It sets handled itself, since
  // HandleUserCommand's callers learn the outcome that way.
  hooks.OpenBlankOrArchive = [](const std::string& file, bool archive, bool, bool recent, bool& handled) {
    gOpened.push_back(file + (archive ? " archive" : "") + (recent ? " recent" : ""));
    handled = true;
    return true;
  };
  SetMenuActionHooks(hooks);
  gOpened.clear();
  const struct {
    uint16_t id;
    bool handled;
  } cases[] = {{37102, true}, {37550, true}, {37650, false}, {37702, true}, {38000, true}, {39500, true},
               {39951, false}, {41200, false}};
  for (const auto& c : cases) EXPECT_EQ(HandleUserCommand(nullptr, c.id), c.handled) << c.id;
  // Only two of the eight ids lead to a blank: 37102 is the second favourite, an archive, and
  // 37702 the second user item. The extension is added on the way.
  EXPECT_EQ(gOpened, (std::vector<std::string>{"B.BLW archive", "x1.BLW recent"}));
  EXPECT_TRUE(IsBlankEventCommand(37701));
  EXPECT_FALSE(IsBlankEventCommand(37702));
  EXPECT_FALSE(BlankEventCommandEnabled(nullptr, 37701)) << "no blank window says it has the event";
  // The hooks are global, so the recording one is taken out again before other tests run.
  SetMenuActionHooks({});
}

}  // namespace
