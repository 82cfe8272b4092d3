#pragma once
// The backup copies themselves: settings, making a copy of the data folder,
// the list of copies and a restore. No windows: the entries and the tests call it.
#include <string>
#include <vector>

namespace trw8bk {

// The library's texts are written in UTF-16 and handed out in 1251.
std::wstring W(const std::string& text1251);
std::string A(const std::wstring& text);

struct Settings {
  std::string folder;            // where the copies go
  bool onStart = false, onExit = false, onTimer = false;
  int keep = 10;                 // copies kept; older ones are deleted
};
// The settings file of a database: "trw8bk.ini" in its catalogue folder.
std::string SettingsFile(const std::string& catalogueFolder);
Settings ReadSettings(const std::string& catalogueFolder);
bool WriteSettings(const std::string& catalogueFolder, const Settings& s);

struct CopyInfo {
  std::string folder;  // full path of the copy
  std::string when;    // "YYYY-MM-DD HH:MM:SS"
  std::string user;
};
// The copies in the settings' folder, newest first.
std::vector<CopyInfo> ListCopies(const std::string& backupFolder);

// Makes a copy of the data folder's files in a new folder under backupFolder
// and keeps at most `keep` copies. The tables are read as one consistent
// state. False with the error texts added to errors.
bool MakeCopy(const std::string& dataFolder, const std::string& backupFolder, const std::string& user, int keep,
              std::string* made, std::vector<std::string>* errors);

// The sessions of other processes that have the data folder open, as
// "N<slot> <user>"; empty when nobody.
std::vector<std::string> OtherUsers(const std::string& dataFolder);

// Puts the copy back: refused while another session has the folder open; the
// copy is first put beside the data, then swapped in, and a failed swap is
// undone, so the folder holds either the old or the restored files.
bool RestoreCopy(const std::string& copyFolder, const std::string& dataFolder, std::vector<std::string>* errors);

// The copy's files that are data (every plain file but locks, sessions,
// journals, the settings and our own working files).
bool IsDataFile(const std::string& name);

}  // namespace trw8bk
