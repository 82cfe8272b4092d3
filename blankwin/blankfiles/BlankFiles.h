#pragma once
// Blank files in the blank folders and their archives in the archive folders:
// names resolved against the folders, the folders checked, the one cached list
// of all blanks (read from the files' headers) that every window asks, the
// property texts of a blank, and the window that already shows a file.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blanks/BlankHeader.h"
#include "winframe/TViewFrame.h"  // BringWindowForward

class TUiObject;

// One blank of the list: its header, shown title, file name and folder.
struct TBlankListItem {
  TBlankHeader Header{nullptr, "", ""};
  std::string Title;   // the title in the variant in use
  std::string Name;    // the file name without folder
  std::string Folder;  // ending in a backslash
  std::string Path() const { return Folder + Name; }
};
using TBlankList = std::vector<std::unique_ptr<TBlankListItem>>;

// A name with a folder is kept when it exists or need not; a bare name is
// looked for in each blank folder in order; not found and not required: the
// first folder's. Empty otherwise.
std::string FindBlankFile(const std::string& name, bool mustExist);
// The same over the archive folders; a name with a folder is always kept.
std::string FindArchiveFile(const std::string& name, bool mustExist);
// True when the current folder can be changed to it (and it is put back).
bool CheckBlankFolder(const std::string& folder);
// At least one blank folder, and every one there; with messages each missing
// folder is reported.
bool CheckBlankDirs(bool showMessages);

// One file's item, nil when it cannot be read: longer than 4 bytes, a header
// read without error that is valid.
std::unique_ptr<TBlankListItem> ReadBlankItem(const std::string& path);
// The list of all blanks, built when missing; nil when a blank folder is missing.
const TBlankList* EnsureBlankList();
// Drops the list and tells every window that it changed (command 6678).
constexpr uint16_t kCmdBlankListChanged = 6678, kCmdBlankFileSaved = 6677, kCmdBlankFileLeft = 6679;
void RefreshBlankList();
void FreeBlankListCache();
// The cached item of a file (name compared upper-cased, with or without folder); nil when none.
const TBlankListItem* FindCachedBlank(const std::string& file);
// The headers of the blanks as one XML document (root "list", per blank an
// element "blank" with the attribute "filename" and the child "header");
// true when it was saved.
bool BlankListToXml(const std::string& file, const TBlankList& list);
// The list of all blanks so, the extension XML added when missing.
bool ExportBlankListXml(const std::string& file);

// "Стандарт", "УСН", "?"; with the version in brackets when it is not 0.
std::string BlankSetName(int set);
std::string BlankSetText(int set, uint16_t version);
// The program version in which a format version appeared; "ver=" and the number past 149.
inline std::string GetVersionText(uint16_t version) { return FormatVersionText(version); }
// The file dialog filters of the two blank sets.
std::string UsnSetFilter();
std::string StandardSetFilter();

// Ten texts: id, format version text, title and part in both variants, the
// archive, the setup program, the help file and the help topic.
void BlankPropertyTexts(const TBlankListItem& item, std::vector<std::string>& list);
bool ReadBlankProperties(const std::string& file, std::vector<std::string>& list);
// A name with the extension BLW: from the list of all blanks, else a file
// named with its folder; false otherwise.
bool GetBlankProperties(const std::string& file, std::vector<std::string>& list);

// With backup the file is renamed with its last character replaced by "_"
// (an older backup deleted first); without, deleted. True when done.
bool RemoveOrBackupFile(const std::string& path, bool backup);
bool RenameBlankFile(const std::string& from, const std::string& to);
// True when the file exists and, when asked, the user declined to replace it.
bool AskReplaceExisting(const std::string& path, bool ask);

// When a window of the kind already shows the new window's file, the new one
// is freed and the open one comes forward in its place; otherwise the new one
// opens as an MDI child. True when a window shows the file.
bool ShowOrReuseWindow(TUiObject*& window, uint16_t kind, const std::string& file);
