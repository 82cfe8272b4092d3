// The help contexts' topics, the menu help texts handed to the viewer and the
// search for the documentation folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "bridges/HelpContexts.h"
#include "core/FileUtils.h"

// A number is looked up by its first entry in the table; zero, negative and unlisted numbers give
// a null topic.
TEST(HelpContexts, FirstEntryOfANumberGivesTheTopic) {
  EXPECT_EQ(HelpContextTable().size(), 138u);
  struct {
    int context;
    const char* topic;
  } cases[] = {{801, "h8.menu.open"},      {2047, "h8.menu.save_all"}, {501, "h8.menu.zap_blanks"},
               {400, "h8.win.ed_hoz"},     {13, "h8.win.blank_editor"}, {710, "h8.setup.other"},
               {28889, "h8.menu.usrmnu"}, {0, nullptr},                {-3, nullptr}, {12345, nullptr}};
  for (auto& c : cases) {
    const char* topic = HelpContextTopic(c.context);
    // A null topic is turned into an empty string first, since std::string cannot be built from
    // null.
    EXPECT_EQ(topic ? std::string(topic) : "", c.topic ? std::string(c.topic) : "") << c.context;
  }
  std::set<std::string> names;
  for (const THelpContext& c : HelpContextTable()) names.insert(c.topic);
  // The set drops duplicates, so a size equal to the table's proves the names unique. A new entry
  // changes both counts.
  EXPECT_EQ(names.size(), 138u);  // numbers repeat, names do not
}

// The name is what follows the star, with trailing blanks cut. With context 0 the kind picks the
// topic; a nonzero context decides alone, so kind 1 with 9999 gives null and not the topic of kind
// 1.
TEST(HelpContexts, MenuHelpTextsNameTheCommand) {
  struct {
    const char* text;
    int kind, context;
    bool handed;
    const char* name;
    const char* topic;
  } cases[] = {
      {"*  INVOICE.BLW  ", 1, 0, true, "INVOICE.BLW", "h8.win.blank_filling"},
      {"*TR.TOP", 2, 0, true, "TR.TOP", "h8.dlg.tipoper"},
      {"*name", 0, 0, true, "name", nullptr},
      {"*name", 1, 801, true, "name", "h8.menu.open"},
      {"*name", 1, 9999, true, "name", nullptr},
      {"*", 1, 0, false, "", nullptr},
      {"*   ", 1, 0, false, "", nullptr},
      {"INVOICE.BLW", 1, 0, false, "", nullptr},
      {"", 1, 0, false, "", nullptr},
  };
  for (auto& c : cases) {
    std::string name;
    const char* topic = nullptr;
    EXPECT_EQ(HelpMenuItemRequest(c.text, c.kind, c.context, name, topic), c.handed) << c.text;
    // For a refused text the name and topic are left unchecked.
    if (!c.handed) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(topic ? std::string(topic) : "", c.topic ? std::string(c.topic) : "") << c.text;
  }
  EXPECT_TRUE(IsGuideHelpText("*a"));
  EXPECT_FALSE(IsGuideHelpText(" *a"));
  EXPECT_EQ(MakeGuideHelpText("A.BLW"), "*A.BLW");
}

// "docs" beside the program first; a file of that name is no folder, and the
// current folder's is taken next.
TEST(HelpContexts, DocsBesideTheProgramThenInTheCurrentFolder) {
  char temp[MAX_PATH], saved[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  GetCurrentDirectoryA(MAX_PATH, saved);
  std::string root = std::string(temp) + "docs" + std::to_string(GetCurrentProcessId());
  std::string program = root + "\\prog", current = root + "\\cur";
  // Parents come first, because CreateDirectoryA makes only the last level of a path.
  for (const std::string& d : {root, program, current, current + "\\docs"}) CreateDirectoryA(d.c_str(), nullptr);
  SetCurrentDirectoryA(current.c_str());
  EXPECT_TRUE(lstrcmpiA(FindDocsFolder(program).c_str(), (current + "\\docs").c_str()) == 0) << FindDocsFolder(program);
  if (FILE* f = fopen((program + "\\docs").c_str(), "wb")) fclose(f);
  EXPECT_TRUE(lstrcmpiA(FindDocsFolder(program).c_str(), (current + "\\docs").c_str()) == 0);
  // The file has to go before a folder can take the same name.
  DeleteFileA((program + "\\docs").c_str());
  CreateDirectoryA((program + "\\docs").c_str(), nullptr);
  // Both folders exist now, so this shows that the program's own one wins.
  EXPECT_EQ(FindDocsFolder(program), program + "\\docs");
  RemoveDirectoryA((program + "\\docs").c_str());
  RemoveDirectoryA((current + "\\docs").c_str());
  EXPECT_EQ(FindDocsFolder(program), "");
  // Windows will not remove a process's current folder, so step out of it before the cleanup.
  SetCurrentDirectoryA(saved);
  // The root comes last, as RemoveDirectoryA takes only empty folders.
  for (const std::string& d : {program, current, root}) RemoveDirectoryA(d.c_str());
}
