#pragma once
// The program's command line, read once at start into program-wide options.
// Options are words beginning with "/"; several may share one argument
// ("/NOBACKUP/NOSPLASH"). The first argument, when not an option, names an
// exchange file.
#include <cstdint>
#include <string>
#include <vector>

struct TCmdValue {
  bool Given = false;
  std::string Value;
};

// "BLW:" actions.
enum : uint8_t {
  kBlwOpen = 1,
  kBlwEdit = 2,
  kBlwImport = 4,
  kBlwDumpText = 16,
  kBlwDumpAll = 240,
};
struct TBlankAction {
  uint8_t Action = 0;
  std::string File, SecondFile;  // SecondFile only for import and dumps
};
// One entry: the action, "=" and the file (and ":" and the second file; a
// part in parentheses may hold ":"). False for an entry that names nothing.
bool ParseBlankAction(const std::string& rest, TBlankAction& entry);

// "E:" exports: kind 1 the list of blanks, 2 a code file's contents.
struct TExportAction {
  int Kind = 0;
  std::string Name, File;
};

// "W:" layout flags.
enum : uint16_t {
  kWinMinimized = 1,
  kWinMaximized = 2,
  kWinTileVertical = 4,
  kWinTileHorizontal = 8,
  kWinCascade = 16,
  kWinCell = 32,
  kWinZoomChild = 64,
  kWinSnapLeft = 128,
  kWinSnapRight = 256,
};
struct TWinCell {
  int Columns = 1, Rows = 1, Column = 1, Row = 1;
};

constexpr int kCmdListMax = 4;

struct TCmdOptions {
  TCmdValue Ini, Cfg, Db, Tmp, Login, Password, GuideLink;
  bool NoBackup = false, NoSaveCfg = false, NoBdeDiag = false, AltAccel = false, Quit = false;
  // "A:": the access code of the hidden mode (upper-cased).
  std::string AccessCode;
  // "NTIP:" with a non-zero number: no tips of the day at start.
  bool NoTips = false;
  uint16_t WinFlags = 0;
  TWinCell WinCell;
  std::vector<TBlankAction> BlankActions;
  std::vector<std::string> CompileRequests;  // the text after "C="
  std::vector<TExportAction> Exports;
  std::string FirstArgument;  // the first argument when it is not an option
};

extern TCmdOptions CmdOptions;

// Reads the process's arguments (code page 1251).
void ParseCommandLine();
// The same over given arguments, without the program's name.
void ParseCommandLine(const std::vector<std::string>& args);

// True when an option word equals the name (upper-cased comparison).
bool CmdSwitch(const char* name);
// True and the rest of the first word that begins with the name, upper-cased
// unless keepCase. The last argument holding the name wins.
bool CmdValue(const char* name, std::string& value, bool keepCase = false);
// True and the number when the value is a whole decimal number.
bool CmdInt(const char* name, long& value);

// The hidden mode, in which blanks carry their page, objects and events in
// their XML form: "A:" gives the access code that the program settings hold
// (section "Blanks", key "XmlAccessCode"). Off while the setting is empty.
bool CmdHiddenMode();

// The rectangle of the "W:" grid cell inside the work area.
void CmdCellRect(const TWinCell& cell, int left, int top, int right, int bottom, int out[4]);
