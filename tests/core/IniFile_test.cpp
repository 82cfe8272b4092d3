// Settings files: logical values, cut lengths, routing, sections, the three
// application files and how they are named.
#include <gtest/gtest.h>
#include <windows.h>

#include "TempFolder.h"
#include "core/Text1251.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"

namespace {

class IniFileTest : public testing::Test {
 protected:
  TTempFolder dir;
  // Built from dir, which therefore has to be declared before it.
  std::string ini = dir / "test.ini";
};

TEST_F(IniFileTest, LogicalValuesReadByTheirFirstLetterOrOn) {
  struct Case {
    const char* stored;
    bool value;
  } cases[] = {{"on", true},  {" Yes", true}, {"1", true},  {"true", true},   {"Да"_ru, true},
               {"ON  ", true}, {"OFF", false}, {"0", false}, {"N", false},    {"", false},
               {"only", false}, {"нет"_ru, false}};
  for (const Case& c : cases) {
    IniWriteString(ini, "Options", "Flag", std::string(c.stored));
    // The default passed is the opposite of the expected value, so a pass cannot come from the
    // default. Blanks around the value do not matter. "only" is false because a leading "o" counts
    // just as the whole word "on", and an empty value is false, not missing.
    EXPECT_EQ(IniReadBool(ini, "Options", "Flag", !c.value), c.value) << c.stored;
  }
  EXPECT_TRUE(IniReadBool(ini, "Options", "Missing", true));
  EXPECT_FALSE(IniReadBool(ini, "Options", "Missing", false));

  IniWriteBool(ini, "Options", "A", true);
  IniWriteBool(ini, "Options", "B", false);
  EXPECT_EQ(IniReadString(ini, "Options", "A", ""), "ON");
  EXPECT_EQ(IniReadString(ini, "Options", "B", ""), "OFF");
}

TEST_F(IniFileTest, NamesAndValuesAreCutNeverRejected) {
  // Each is longer than its limit: a section keeps 43 characters, a key 63 and a value 255.
  std::string section(50, 'S'), key(70, 'K'), value(300, 'v');
  EXPECT_NE(IniWriteString(ini, section, key, value), 0);
  std::string text = ReadWholeFile(ini);
  EXPECT_NE(text.find("[" + std::string(43, 'S') + "]"), std::string::npos);
  EXPECT_EQ(text.find(std::string(44, 'S')), std::string::npos);
  EXPECT_NE(text.find(std::string(63, 'K') + "="), std::string::npos);
  EXPECT_EQ(text.find(std::string(64, 'K')), std::string::npos);
  // Reading cuts the section and key in the same way, so the long names still find the shortened
  // entry.
  EXPECT_EQ(IniReadString(ini, section, key, ""), std::string(255, 'v'));
  EXPECT_EQ(IniReadString(ini, "S", "missing", std::string(300, 'd')), std::string(255, 'd'));
}

TEST_F(IniFileTest, NumbersSectionsAndKeys) {
  IniWriteInt(ini, "N", "Neg", -5);
  IniWriteString(ini, "N", "Lead", "12abc");
  EXPECT_EQ(IniReadString(ini, "N", "Neg", ""), "-5");
  EXPECT_EQ(IniReadInt(ini, "N", "Neg", 0), -5);
  // Conversion stops at the first character that is no digit and keeps what came before.
  EXPECT_EQ(IniReadInt(ini, "N", "Lead", 0), 12);
  EXPECT_EQ(IniReadInt(ini, "N", "Missing", 77), 77);

  IniWriteString(ini, "NET", "a", "1");
  IniWriteString(ini, "СЕТЬ"_ru, "a", "1");
  // Case is ignored, for Russian letters as well, but the whole name must match: "Ne" does not
  // find NET.
  EXPECT_TRUE(IniSectionExists(ini, "Net"));
  EXPECT_TRUE(IniSectionExists(ini, "Сеть"_ru));
  EXPECT_FALSE(IniSectionExists(ini, "Ne"));
  EXPECT_FALSE(IniSectionExists(dir / "none.ini", "Net"));

  IniDeleteKey(ini, "N", "Neg");
  EXPECT_EQ(IniReadInt(ini, "N", "Neg", 3), 3);
  EXPECT_EQ(IniReadInt(ini, "N", "Lead", 0), 12);
  IniEraseSection(ini, "N");
  EXPECT_FALSE(IniSectionExists(ini, "N"));
  EXPECT_TRUE(IniSectionExists(ini, "NET"));
}

TEST_F(IniFileTest, WinIniGoesToWindowsProfileOthersByTheirPath) {
  // The name is trimmed and compared without regard to case. Reading back through
  // GetProfileStringA shows that the value went to the Windows profile and not to a file in the
  // current folder.
  ASSERT_NE(IniWriteString(" win.ini ", "TrwTest", "Key", "seen"), 0);
  char buf[32] = {};
  GetProfileStringA("TrwTest", "Key", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "seen");
  EXPECT_EQ(IniReadString("WIN.INI", "TrwTest", "Key", ""), "seen");
  IniEraseSection("win.ini", "TrwTest");
  EXPECT_EQ(IniReadString("WIN.INI", "TrwTest", "Key", "gone"), "gone");

  IniWriteString("  " + ini + "  ", "S", "K", "trimmed");
  EXPECT_EQ(IniReadString(ini, "S", "K", ""), "trimmed");
}

TEST_F(IniFileTest, EmptyNameIsNoFile) {
  EXPECT_EQ(IniWriteString("", "S", "K", "v"), 0);
  // A blank name is trimmed to an empty one, so it also counts as no file and the default comes
  // back.
  EXPECT_EQ(IniReadString(" ", "S", "K", "def"), "def");
  EXPECT_EQ(IniReadInt("", "S", "K", 9), 9);
  EXPECT_TRUE(IniReadBool("", "S", "K", true));
}

// The name hooks are plain functions and cannot reach the fixture, so the test passes the path
// through this variable.
std::string gUserIni;
bool UserIni(std::string* n) {
  *n = gUserIni;
  return true;
}
bool ProgramIni(std::string* n) {
  *n = "P.INI";
  return true;
}
// Puts the kind into the name, so the test can see which kind was asked for: D8.INI for
// kIniPrintTitles.
bool DatabaseIni(uint32_t kind, std::string* n) {
  *n = "D" + std::to_string(kind) + ".INI";
  return true;
}

TEST_F(IniFileTest, ApplicationFilesComeFromTheApplicationObject) {
  // With no hooks the path is empty, and the calls behave as for an empty file name: defaults on
  // reading, 0 on writing.
  SetAppIniNames({});
  EXPECT_EQ(SysIniPath(), "");
  EXPECT_EQ(SysIniReadString("S", "K", "def"), "def");
  EXPECT_EQ(SysIniWriteString("S", "K", "v"), 0);

  gUserIni = dir / "TRW.INI";
  SetAppIniNames({UserIni, ProgramIni, DatabaseIni});
  EXPECT_EQ(SysIniPath(), gUserIni);
  EXPECT_EQ(AppIniPath(), "P.INI");
  EXPECT_EQ(DbIniPath(kIniPrintTitles), "D8.INI");
  SysIniWriteBool("Options", "On", true);
  SysIniWriteInt("Options", "N", 42);
  EXPECT_TRUE(SysIniReadBool("Options", "On", false));
  EXPECT_EQ(SysIniReadInt("Options", "N", 0), 42);
  EXPECT_EQ(IniReadString(gUserIni, "Options", "On", ""), "ON");
  // The hooks are global; left in place they would send later settings to this test's folder,
  // which is about to go.
  SetAppIniNames({});
}

TEST_F(IniFileTest, CommonFileForTheKindsDeployIniSwitchesOn) {
  std::string deploy = dir / "deploy.ini";
  IniWriteBool(deploy, "CommonINI", "PrintTitles", true);
  IniWriteBool(deploy, "CommonINI", "AppFunctions", true);
  std::string common = dir.path;
  // Two things are needed for the common file: the kind's switch in deploy.ini and a common
  // folder. If either is missing, the program's own file is used. TR.INI is the name when
  // deploy.ini gives none.
  EXPECT_EQ(FindDatabaseIniName(kIniPrintTitles, deploy, common, "P.INI"), dir / "TR.INI");
  EXPECT_EQ(FindDatabaseIniName(kIniAppFunctions, deploy, common, "P.INI"), dir / "TR.INI");
  EXPECT_EQ(FindDatabaseIniName(kIniUserContextMenus, deploy, common, "P.INI"), "P.INI");
  EXPECT_EQ(FindDatabaseIniName(kIniPrintTitles, deploy, "", "P.INI"), "P.INI");
  IniWriteString(deploy, "CommonINI", "FileName", "SHARED.INI");
  EXPECT_EQ(FindDatabaseIniName(kIniPrintTitles, deploy, common, "P.INI"), dir / "SHARED.INI");
}

// Runs in a fresh current folder, with the Windows folder's "TRW.INI" made and
// removed by the test.
class IniNamingTest : public IniFileTest {
 protected:
  void SetUp() override {
    char buf[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buf);
    saved = buf;
    MakeDir(dir / "cur");
    MakeDir(dir / "prog");
    SetCurrentDirectoryA((dir / "cur").c_str());
    GetWindowsDirectoryA(buf, MAX_PATH);
    windowsIni = std::string(buf) + "\\TRW.INI";
    ASSERT_FALSE(FileIsThere(windowsIni));
  }
  void TearDown() override {
    // Has to happen before the fixture's folder is removed, because Windows does not delete a
    // folder that is some process's current one.
    SetCurrentDirectoryA(saved.c_str());
    DeleteFileA(windowsIni.c_str());
  }
  std::string saved, windowsIni;
};

TEST_F(IniNamingTest, UserFileFollowsTheWindowsFolderCopy) {
  std::string current = dir / "cur\\TRW.INI", inProgram = dir / "prog\\TRW.INI";
  EXPECT_EQ(FindUserIniName(dir / "prog"), current);  // no Windows copy
  WriteWholeFile(windowsIni, "[W]\r\nK=1\r\n");
  WriteWholeFile(inProgram, "[P]\r\n");
  // Once the Windows folder has a copy, a file in the program folder is preferred to it.
  EXPECT_EQ(FindUserIniName(dir / "prog"), inProgram);
  DeleteFileA(inProgram.c_str());
  // With no file in the program folder, the Windows copy is duplicated into the current folder,
  // and that duplicate is the user's file.
  EXPECT_EQ(FindUserIniName(dir / "prog"), current);  // copied here
  EXPECT_EQ(ReadWholeFile(current), "[W]\r\nK=1\r\n");
}

TEST_F(IniNamingTest, ProgramFileByOptionThenTrIniThenProgramName) {
  std::string program = dir / "prog\\TRWN8A.EXE";
  // A name given by option is used even though no such file exists; it gets .INI only if it has no
  // extension.
  EXPECT_EQ(FindProgramIniName("my", program), dir / "cur\\my.INI");
  EXPECT_EQ(FindProgramIniName("x.cfg", program), dir / "cur\\x.cfg");
  EXPECT_EQ(FindProgramIniName("", program), dir / "cur\\TR.INI");  // nothing found
  // From here the files are made from the weakest candidate to the strongest, none being removed,
  // so each check shows the new one winning over those before: the program's own name, TR.INI
  // beside the program, TR.INI in the current folder.
  WriteWholeFile(dir / "prog\\TRWN8A.INI", "");
  EXPECT_EQ(FindProgramIniName("", program), dir / "prog\\TRWN8A.INI");
  WriteWholeFile(dir / "prog\\TR.INI", "");
  EXPECT_EQ(FindProgramIniName("", program), dir / "prog\\TR.INI");
  WriteWholeFile(dir / "cur\\TR.INI", "");
  EXPECT_EQ(FindProgramIniName("", program), dir / "cur\\TR.INI");
}

}  // namespace
