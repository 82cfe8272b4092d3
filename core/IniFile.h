#pragma once
// Settings (INI) files: every read and write of a settings value goes through
// these. Names are cut (section 43, key 63, value 255 characters; file names are
// trimmed and cut at 255), never rejected. "WIN.INI" goes to the Windows profile
// functions, every other name to the private-profile functions. Logical values
// are stored as "ON" and "OFF". An empty file name is no file: reads give the
// default and writes do nothing (answer 0). Texts are code page 1251.
//
// Give settings files by full path: Windows puts a bare name in its own folder.
#include <cstdint>
#include <string>
#include <string_view>

// Windows' result: non-zero on success.
int IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view value);
// At most 255 characters; the default (cut to 255) when the key is missing.
std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def);
int IniWriteInt(std::string_view file, std::string_view section, std::string_view key,
                int32_t number);
// The value's leading digits (GetPrivateProfileInt rules); the default when missing.
int32_t IniReadInt(std::string_view file, std::string_view section, std::string_view key,
                   int32_t def);
// True for "ON" and for a value starting with "1", "T", "Y" or "Д" (blanks trimmed,
// case ignored); any other value is false; a missing key gives the default.
bool IniReadBool(std::string_view file, std::string_view section, std::string_view key, bool def);
int IniWriteBool(std::string_view file, std::string_view section, std::string_view key, bool value);
int IniEraseSection(std::string_view file, std::string_view section);
int IniDeleteKey(std::string_view file, std::string_view section, std::string_view key);
// Case ignored in code page 1251.
bool IniSectionExists(std::string_view file, std::string_view section);

//--- The application's three settings files
// The application object names them; core asks it on every call. Before it
// installs its names there is no application object and every name is empty.
struct TAppIniNames {
  bool (*UserIniName)(std::string* name) = nullptr;                   // "TRW.INI"
  bool (*ProgramIniName)(std::string* name) = nullptr;                // the program's own
  bool (*DatabaseIniName)(uint32_t kind, std::string* name) = nullptr;  // common or own
};
void SetAppIniNames(const TAppIniNames& names);

// Kinds of settings that "deploy.ini" can move to the common settings file.
constexpr uint32_t kIniUserContextMenus = 1;
constexpr uint32_t kIniDevContextMenus = 2;
constexpr uint32_t kIniTraceSettings = 4;
constexpr uint32_t kIniPrintTitles = 8;
constexpr uint32_t kIniLawSupportSystem = 16;
constexpr uint32_t kIniAppFunctions = 32;

std::string SysIniPath();                // the user settings file
std::string AppIniPath();                // the program settings file
std::string DbIniPath(uint32_t kind);    // the common settings file of a kind

int SysIniWriteString(std::string_view section, std::string_view key, std::string_view value);
std::string SysIniReadString(std::string_view section, std::string_view key, std::string_view def);
int SysIniWriteInt(std::string_view section, std::string_view key, int32_t number);
int32_t SysIniReadInt(std::string_view section, std::string_view key, int32_t def);
bool SysIniReadBool(std::string_view section, std::string_view key, bool def);
int SysIniWriteBool(std::string_view section, std::string_view key, bool value);

//--- How the application names its files (it computes them once and keeps them)
// "TRW.INI": the current folder's file when the Windows folder has none; else a copy
// found in the current or program folder; else the Windows folder's file copied to
// the current folder (the Windows folder's own file when the copy fails). Full path.
std::string FindUserIniName(std::string_view programFolder);
// The command-line "INI:" value (extension "INI" added when it has none); else
// "TR.INI", then the program file's name with extension "INI", in the current and
// then the program folder; else "TR.INI". Made absolute.
std::string FindProgramIniName(std::string_view iniOption, std::string_view programFile);
// The file named by key "FileName" of section "CommonINI" of deployIni (default
// "TR.INI") in the common folder, when the kind's switch there is on and a common
// folder is set; otherwise programIni.
std::string FindDatabaseIniName(uint32_t kind, std::string_view deployIni,
                                std::string_view commonFolder, std::string_view programIni);
