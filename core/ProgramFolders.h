#pragma once
// The program's folders: each folder setting holds a name that is absolute or
// relative; a relative name is taken under the database folder, under the common
// folder named by "deploy.ini", or under the current folder, as the flag bits
// say (the database bit wins; the common bit counts only when a common folder is
// set). The blank and archive folder lists are the environment library's string
// lists 1 and 2, each entry an absolute folder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TUiObject;

struct TFolderSettings {
  std::string descFile;       // full name of the database description file
  std::string startFolder;    // the current folder when the program started
  std::string commonFolder;   // absolute; empty when none
  std::string dataDir = "DATA";
  std::string blankDirs = "BLANKS";  // ";"-separated
  std::string archDirs = "ARHIV";    // ";"-separated
  std::string projectDir = "PROJECT";
  std::string filtersDir = "FILTERS";
  std::string topDir = "TOP";
  std::string uiConfig, uiImages, blankImages;  // "deploy.ini" section "Folders"
  uint32_t relativeToCommon = 0;  // "Relative" keys: 1 UIConfig, 2 UIImages, 4 BlankImages
  std::string commonIniName;      // "CommonINI" key FileName
  uint32_t commonIniKinds = 0;    // the kinds of settings the common settings file holds
  std::string codeDir = "TRX";
  std::string sourceDir = "SOURCE";
  // Database-relative bits: 0x10 data, 0x20 blanks, 0x40 archives, 0x80 project,
  // 0x100 filters, 0x800 top-level.
  uint16_t dbFlags = 0;
  // Common-relative bits: 0x01 data, 0x02 blanks, 0x04 archives, 0x08 project,
  // 0x10 filters, 0x20 top-level; holidays: 0x80 database folder, 0x100 common.
  uint16_t commonFlags = 0;
  // Compiled code and sources: 0x01, 0x02 database-relative; 0x04, 0x08 common.
  uint16_t codeFlags = 0;
};

// The program's folder settings, filled when the configuration is read.
TFolderSettings& FolderSettings();
void FreeFolderSettings();  // back to the defaults

std::string GetDataCatalogDir();  // the description file's folder
std::string GetDataDir();
std::string GetProjectDir();
std::string GetFiltersDir();
std::string GetTopDir();
std::string GetHolidayDir();  // empty when neither bit is set

std::string GetBlankDirList();
std::string GetArchDirList();
void SetBlankDirList(std::string_view text);
void SetArchDirList(std::string_view text);
void RebuildDirLists();
int BlankDirCount();
int ArchDirCount();
std::string GetBlankDir(int i);
std::string GetArchDir(int i);
// The entries of a ";"-separated text, trimmed, relative ones joined under base;
// an empty text gives the base itself.
std::vector<std::string> DirListEntries(std::string_view text, std::string_view base);
// Fills list number listNumber; the base is the database folder, else the
// common folder (when asked and set), else the current folder.
void SetDirList(int listNumber, std::string_view text, bool relativeToDatabase,
                bool relativeToCommon);

std::string ResolveDirSetting(std::string_view setting, uint32_t deployBit);
std::string GetUIConfigDir();
std::string GetUIImagesDir();
std::string GetBlankImagesDir();
std::string UIConfigPath(std::string_view name);
std::string UIImagesPath(std::string_view name);
std::string BlankImagePath(std::string_view name);

// After the database folder changed: tells the main window which folders moved.
void PostDirNotifies();
// Makes the relative folders of every setting under the new database folder or
// the common folder, without asking.
void EnsureDataFolders(std::string_view newDatabaseFolder);
void EnsureFolderSetting(std::string_view setting, bool relativeToDatabase, bool relativeToCommon,
                         std::string_view newDatabaseFolder);

// True when every folder of the ";"-separated list exists afterwards. A missing
// folder is, when ask is set, first confirmed ("Папка "..." не найдена. Создать ?")
// and then made with its missing parents.
bool EnsureFolders(TUiObject* owner, std::string_view list, std::string_view base, bool ask);
