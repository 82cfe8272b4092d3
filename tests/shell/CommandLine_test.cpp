/*
 * Drives the command-line parser with argument lists and checks what it leaves in the shared
 * CmdOptions and what CmdSwitch, CmdInt and CmdHiddenMode answer afterwards. Each check reads the
 * state of the latest ParseCommandLine call, and a new call is expected to clear what the previous
 * one set, so the cases can follow one another in one process. The hidden mode also depends on the
 * program settings, so its test first redirects them to a temporary ini file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "core/IniFile.h"
#include "core/Text1251.h"
#include "shell/CommandLine.h"

namespace {

// File names come out upper-cased and get .INI when it is missing: "c:\base\my" gives
// "C:\BASE\MY.INI", while "tr.cfg.ini" gains no second extension. The login keeps its case.
TEST(CommandLine, ValuesSwitchesAndTheirCase) {
  struct Case {
    std::vector<std::string> args;
    const char* ini;   // nullptr: not given
    const char* login;
    bool noBackup, noSplash;
  } cases[] = {
      {{"/ini:c:\\base\\my"}, "C:\\BASE\\MY.INI", nullptr, false, false},
      {{"/INI:C:\\BASE\\MY"}, "C:\\BASE\\MY.INI", nullptr, false, false},
      {{"/INI:tr.cfg.ini"}, "TR.CFG.INI", nullptr, false, false},
      {{"/LOGIN:Иванов"_ru}, nullptr, "Иванов"_ru, false, false},
      {{"/NOBACKUP", "/NOSPLASH"}, nullptr, nullptr, true, true},
      {{"/NOBACKUP/NOSPLASH"}, nullptr, nullptr, true, true},
      {{"  /nobackup / /nosplash  "}, nullptr, nullptr, true, true},
      // Not an option argument: its words are not read.
      {{"NOBACKUP", "x/NOSPLASH"}, nullptr, nullptr, false, false},
      // The last argument wins; within one argument the first word.
      {{"/LOGIN:a/LOGIN:b", "/INI:one/LOGIN:Last"}, "ONE.INI", "Last", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ParseCommandLine(c.args);
    EXPECT_EQ(CmdOptions.Ini.Given, c.ini != nullptr);
    if (c.ini) EXPECT_EQ(CmdOptions.Ini.Value, c.ini);
    EXPECT_EQ(CmdOptions.Login.Given, c.login != nullptr);
    if (c.login) EXPECT_EQ(CmdOptions.Login.Value, c.login);
    EXPECT_EQ(CmdOptions.NoBackup, c.noBackup);
    // NOSPLASH is looked up by name, and both spellings must answer alike because the lookup
    // ignores case.
    EXPECT_EQ(CmdSwitch("NOSPLASH"), c.noSplash);
    EXPECT_EQ(CmdSwitch("nosplash"), c.noSplash);
  }
}

TEST(CommandLine, FirstArgumentAndNumbers) {
  ParseCommandLine({"data", "/NTIP:12"});
  EXPECT_EQ(CmdOptions.FirstArgument, "data");
  EXPECT_TRUE(CmdOptions.NoTips);
  long n = 0;
  EXPECT_TRUE(CmdInt("NTIP:", n));
  EXPECT_EQ(n, 12);
  // Here n still holds 12 from the check before, so the final zero proves that a failed CmdInt
  // overwrites its output.
  ParseCommandLine({"/NTIP:x1"});
  EXPECT_EQ(CmdOptions.FirstArgument, "");
  EXPECT_FALSE(CmdOptions.NoTips);
  EXPECT_FALSE(CmdInt("NTIP:", n));
  EXPECT_EQ(n, 0);
}

TEST(CommandLine, BlankActionLists) {
  // Entries from separate arguments join one list in their order. Parentheses keep a drive's colon
  // from being taken for the colon between the two files.
  ParseCommandLine({"/BLW:open=a.blk/BLW:EDIT=b.blk", "/blw:import=(c:\\in.xml):(d:\\out.blk)"});
  ASSERT_EQ(CmdOptions.BlankActions.size(), 3u);
  EXPECT_EQ(CmdOptions.BlankActions[0].Action, kBlwOpen);
  EXPECT_EQ(CmdOptions.BlankActions[0].File, "a.blk");
  EXPECT_EQ(CmdOptions.BlankActions[1].Action, kBlwEdit);
  EXPECT_EQ(CmdOptions.BlankActions[2].Action, kBlwImport);
  EXPECT_EQ(CmdOptions.BlankActions[2].File, "c:\\in.xml");
  EXPECT_EQ(CmdOptions.BlankActions[2].SecondFile, "d:\\out.blk");

  ParseCommandLine({"/BLW:DUMPALL=x.blk:y.txt/BLW:OPEN=1/BLW:OPEN=2/BLW:OPEN=3/BLW:OPEN=5"});
  ASSERT_EQ(CmdOptions.BlankActions.size(), 4u);  // the fifth is dropped
  EXPECT_EQ(CmdOptions.BlankActions[0].Action, kBlwDumpAll);
  EXPECT_EQ(CmdOptions.BlankActions[0].SecondFile, "y.txt");
  EXPECT_EQ(CmdOptions.BlankActions[3].File, "3");

  // An invalid entry ends the list: later valid ones are not read.
  ParseCommandLine({"/BLW:OPEN=a/BLW:PRINT=b/BLW:OPEN=c", "/BLW:DUMPTEXT=nocolon"});
  ASSERT_EQ(CmdOptions.BlankActions.size(), 1u);
  EXPECT_EQ(CmdOptions.BlankActions[0].File, "a");
}

TEST(CommandLine, ExportAndCompileLists) {
  // The export name x.txt is neither BLANKS nor a .TRX library, so it ends that list and late.xml
  // is not read.
  ParseCommandLine({"/E:blanks=list.xml/E:LIB.TRX=lib.xml/E:x.txt=bad/E:BLANKS=late.xml",
                    "/CFG:my/C={F}:src\\a.prg/C=b.prg/C1=c.prg"});
  ASSERT_EQ(CmdOptions.Exports.size(), 2u);
  EXPECT_EQ(CmdOptions.Exports[0].Kind, 1);
  EXPECT_EQ(CmdOptions.Exports[0].File, "list.xml");
  EXPECT_EQ(CmdOptions.Exports[1].Kind, 2);
  EXPECT_EQ(CmdOptions.Exports[1].Name, "LIB.TRX");
  // "CFG:" and "C1=" are not compile requests and do not end the list.
  ASSERT_EQ(CmdOptions.CompileRequests.size(), 2u);
  EXPECT_EQ(CmdOptions.CompileRequests[0], "{F}:src\\a.prg");
  EXPECT_EQ(CmdOptions.Cfg.Value, "MY.CFG");
}

TEST(CommandLine, WindowLayoutLetters) {
  struct Case {
    const char* arg;
    uint16_t flags;
    // The four numbers are columns, rows, column and row, the last two counted from 1: T(3,2,1,2)
    // is the first column, second row of a 3 by 2 grid. A rejected cell leaves the default one and
    // no flag.
    TWinCell cell;
  } cases[] = {
      {"/W:mx", kWinMinimized | kWinMaximized, {}},
      {"/W:VHCZLRq", kWinTileVertical | kWinTileHorizontal | kWinCascade | kWinZoomChild | kWinSnapLeft |
                         kWinSnapRight, {}},
      {"/W:T(2,1,2,1)", kWinCell, {2, 1, 2, 1}},
      {"/W:t( 3 , 2 , 1 , 2 )X", kWinCell | kWinMaximized, {3, 2, 1, 2}},
      {"/W:T(1,1,2,1)", 0, {}},   // column beyond the grid
      {"/W:T(0,1,1,1)", 0, {}},
      {"/W:T(2,1,a,1)", 0, {}},
      {"/W:T(2,1,1)", 0, {}},
      {"/W:T 2,1,1,1", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    ParseCommandLine({c.arg});
    EXPECT_EQ(CmdOptions.WinFlags, c.flags);
    EXPECT_EQ(CmdOptions.WinCell.Columns, c.cell.Columns);
    EXPECT_EQ(CmdOptions.WinCell.Column, c.cell.Column);
    EXPECT_EQ(CmdOptions.WinCell.Row, c.cell.Row);
  }
  // Columns 2, column 2 of one row: the right half.
  int r[4];
  // The width is divided before multiplying: 1001 / 2 = 500, so column 2 spans 500 to 1000 and the
  // odd pixel stays unused.
  CmdCellRect({2, 1, 2, 1}, 0, 0, 1001, 700, r);
  EXPECT_EQ(r[0], 500);
  EXPECT_EQ(r[2], 1000);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[3], 700);
}

// Kept at namespace scope because the lambda that supplies the ini name captures nothing.
std::string gIni;

// The hidden mode needs the code the program settings hold; without the
// setting no code switches it on.
TEST(CommandLine, HiddenModeTakesTheCodeOfTheSettings) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  gIni = std::string(temp) + "cmdhidden" + std::to_string(GetCurrentProcessId()) + ".ini";
  DeleteFileA(gIni.c_str());
  TAppIniNames names;
  names.ProgramIniName = [](std::string* name) {
    *name = gIni;
    return true;
  };
  SetAppIniNames(names);
  struct Case {
    const char* setting;  // nullptr: none
    const char* args;
    // The whole code must match, ignoring case and the spaces around the stored one: X7X fails
    // against X7. An empty code does not match an empty setting.
    bool on;
  } cases[] = {{nullptr, "/A:", false},        {nullptr, "/A:X7", false},          {"", "/A:", false},
               {"x7", "/A:X7/Q", true},       {"X7", "/A:x7", true},              {"X7", "/A:X8", false},
               {"X7", "/Q", false},           {" Ключ "_ru, "/A:ключ"_ru, true}, {"X7", "/A:X7X", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " " + (c.setting ? c.setting : "-"));
    // Every row writes or deletes the key, so no setting carries over from the row before.
    if (c.setting) IniWriteString(gIni, "Blanks", "XmlAccessCode", c.setting);
    else IniDeleteKey(gIni, "Blanks", "XmlAccessCode");
    ParseCommandLine({c.args});
    EXPECT_EQ(CmdHiddenMode(), c.on);
  }
  // The names are reset before the file goes, so later tests are not pointed at a deleted ini.
  SetAppIniNames({});
  DeleteFileA(gIni.c_str());
}

}  // namespace
