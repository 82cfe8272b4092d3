/*
 * Turns the folder settings into usable paths, all read from the one FolderSettings object. The
 * data, project, filters and top folders are worked out by flag bits on each call, so a changed
 * setting shows at once. The blank and archive lists are instead expanded into environment string
 * lists, which keep their entries until RebuildDirLists runs. Their two setters run it; code that
 * changes the flags or base folders directly has to call it afterwards. The rest creates missing
 * folders and posts notices after a move.
 */
#include "core/ProgramFolders.h"

#include <windows.h>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/UiText.h"
#include "core/SmallText.h"

namespace {

constexpr int kBlankList = 1;
constexpr int kArchList = 2;

using trw::CurrentFolder;
using trw::Trim;

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts;
  size_t i = 0;
  // The text "a; ;b" gives "a" and "b". The last part sets j to the size, so i becomes size + 1
  // and ends the loop; i equal to the size, after a closing ";", is still a legal start for
  // substr.
  while (i <= text.size()) {
    size_t j = text.find(';', i);
    if (j == std::string_view::npos) j = text.size();
    std::string part = Trim(text.substr(i, j - i));
    if (!part.empty()) parts.push_back(part);
    i = j + 1;
  }
  return parts;
}

// The base of a setting: the database folder, else the common folder, else
// (when the setting has one) the current folder.
std::string BaseOf(bool database, bool common, bool current) {
  const TFolderSettings& s = FolderSettings();
  // This choice is final: even an empty result does not fall through to the common folder.
  if (database) return GetDataCatalogDir();
  if (common && !s.commonFolder.empty()) return s.commonFolder;
  return current ? CurrentFolder() : std::string();
}

std::string Resolve(std::string_view name, uint16_t dbBit, uint16_t commonBit, bool current) {
  const TFolderSettings& s = FolderSettings();
  if (IsAbsolutePath(name)) return std::string(name);
  std::string base = BaseOf(s.dbFlags & dbBit, s.commonFlags & commonBit, current);
  // Without a base the name stays relative, and the callers that pass current as false then leave
  // it to ExpandPath.
  return base.empty() ? std::string(name) : AddBackslashDrive(base) + std::string(name);
}

}  // namespace

TFolderSettings& FolderSettings() {
  static TFolderSettings settings;
  return settings;
}

// Assigns defaults into the same object, so references obtained earlier from FolderSettings() stay
// valid.
void FreeFolderSettings() { FolderSettings() = TFolderSettings(); }

std::string GetDataCatalogDir() { return DirPart(FolderSettings().descFile); }

// Passes current as true, so the current folder is the last base tried. The result does not go
// through ExpandPath, unlike the project, filters and top folders.
std::string GetDataDir() { return Resolve(FolderSettings().dataDir, 0x10, 0x01, true); }
std::string GetProjectDir() {
  return ExpandPath(Resolve(FolderSettings().projectDir, 0x80, 0x08, false));
}
std::string GetFiltersDir() {
  return ExpandPath(Resolve(FolderSettings().filtersDir, 0x100, 0x10, false));
}
std::string GetTopDir() { return ExpandPath(Resolve(FolderSettings().topDir, 0x800, 0x20, false)); }

std::string GetHolidayDir() {
  const TFolderSettings& s = FolderSettings();
  if (s.commonFlags & 0x80) return GetDataCatalogDir();
  if ((s.commonFlags & 0x100) && !s.commonFolder.empty()) return s.commonFolder;
  // Also reached when 0x100 is set but no common folder is known.
  return {};
}

std::vector<std::string> DirListEntries(std::string_view text, std::string_view base) {
  std::vector<std::string> entries;
  for (const std::string& part : Split(text))
    entries.push_back(IsAbsolutePath(part) ? part : AddBackslashDrive(base) + part);
  // Split drops blank parts, so a text such as " ; " gives the base too and the result always has
  // an entry.
  if (entries.empty()) entries.emplace_back(base);
  return entries;
}

void SetDirList(int listNumber, std::string_view text, bool relativeToDatabase,
                bool relativeToCommon) {
  std::string base = BaseOf(relativeToDatabase, relativeToCommon, true);
  // Entries are appended below, so without the clear a rebuild would add the same folders again.
  EnvStrListClear(listNumber);
  for (const std::string& entry : DirListEntries(text, base))
    EnvStrListAppend(listNumber, entry.c_str());
}

std::string GetBlankDirList() { return FolderSettings().blankDirs; }
std::string GetArchDirList() { return FolderSettings().archDirs; }

void RebuildDirLists() {
  const TFolderSettings& s = FolderSettings();
  SetDirList(kBlankList, s.blankDirs, s.dbFlags & 0x20, s.commonFlags & 0x02);
  SetDirList(kArchList, s.archDirs, s.dbFlags & 0x40, s.commonFlags & 0x04);
}

void SetBlankDirList(std::string_view text) {
  FolderSettings().blankDirs = text;
  RebuildDirLists();
}

void SetArchDirList(std::string_view text) {
  FolderSettings().archDirs = text;
  RebuildDirLists();
}

int BlankDirCount() { return EnvStrListSize(kBlankList); }
int ArchDirCount() { return EnvStrListSize(kArchList); }

std::string GetBlankDir(int i) {
  const char* item = EnvStrListItem(kBlankList, i);
  // A null item becomes the empty text, since a std::string must not be built from null.
  return item ? item : "";
}

std::string GetArchDir(int i) {
  const char* item = EnvStrListItem(kArchList, i);
  return item ? item : "";
}

// The database folder plays no part here. With relativeToCommon at 5, bits 1 and 4 put UIConfig
// and BlankImages under the common folder, while UIImages (2) is left to ExpandPath. An empty
// setting means the base folder itself.
std::string ResolveDirSetting(std::string_view setting, uint32_t deployBit) {
  const TFolderSettings& s = FolderSettings();
  bool common = (s.relativeToCommon & deployBit) && !s.commonFolder.empty();
  std::string name = Trim(setting);
  if (name.empty()) return ExpandPath(common ? s.commonFolder : CurrentFolder());
  if (common && !IsAbsolutePath(name)) name = AddBackslashDrive(s.commonFolder) + name;
  return ExpandPath(name);
}

std::string GetUIConfigDir() { return ResolveDirSetting(FolderSettings().uiConfig, 1); }
std::string GetUIImagesDir() { return ResolveDirSetting(FolderSettings().uiImages, 2); }
std::string GetBlankImagesDir() { return ResolveDirSetting(FolderSettings().blankImages, 4); }
std::string UIConfigPath(std::string_view name) { return JoinDirFile(GetUIConfigDir(), name); }
std::string UIImagesPath(std::string_view name) { return JoinDirFile(GetUIImagesDir(), name); }
std::string BlankImagePath(std::string_view name) {
  return JoinDirFile(GetBlankImagesDir(), name);
}

void PostDirNotifies() {
  uint16_t f = FolderSettings().dbFlags;
  // Blanks and archives share one notice, so dbFlags 0x70 posts 50057 once and then 50058.
  if (f & (0x20 | 0x40)) PostAppNotify(50057);
  if (f & 0x10) PostAppNotify(50058);
  if (f & 0x800) PostAppNotify(50060);
  if (f & 0x80) PostAppNotify(50061);
}

// Takes the new folder as an argument, so the result does not depend on descFile. Unlike
// SetDirList it never falls back to the current folder: without a base nothing is created.
void EnsureFolderSetting(std::string_view setting, bool relativeToDatabase, bool relativeToCommon,
                         std::string_view newDatabaseFolder) {
  const TFolderSettings& s = FolderSettings();
  std::string base = relativeToDatabase                          ? std::string(newDatabaseFolder)
                     : relativeToCommon && !s.commonFolder.empty() ? s.commonFolder
                                                                   : std::string();
  if (base.empty()) return;
  std::string relative;
  for (const std::string& part : Split(setting))
    if (!IsAbsolutePath(part)) relative += part + ";";
  if (!relative.empty()) EnsureFolders(nullptr, relative, base, false);
}

void EnsureDataFolders(std::string_view newDatabaseFolder) {
  const TFolderSettings& s = FolderSettings();
  // The rows hold references to the live settings, not copies. The bool() casts are needed because
  // braces do not allow narrowing an int to bool.
  const struct {
    const std::string& setting;
    bool db, common;
  } settings[] = {
      {s.dataDir, bool(s.dbFlags & 0x10), bool(s.commonFlags & 0x01)},
      {s.blankDirs, bool(s.dbFlags & 0x20), bool(s.commonFlags & 0x02)},
      {s.archDirs, bool(s.dbFlags & 0x40), bool(s.commonFlags & 0x04)},
      {s.projectDir, bool(s.dbFlags & 0x80), bool(s.commonFlags & 0x08)},
      {s.filtersDir, bool(s.dbFlags & 0x100), bool(s.commonFlags & 0x10)},
      {s.topDir, bool(s.dbFlags & 0x800), bool(s.commonFlags & 0x20)},
      {s.codeDir, bool(s.codeFlags & 0x01), bool(s.codeFlags & 0x04)},
      {s.sourceDir, bool(s.codeFlags & 0x02), bool(s.codeFlags & 0x08)},
  };
  for (const auto& e : settings) EnsureFolderSetting(e.setting, e.db, e.common, newDatabaseFolder);
}

bool EnsureFolders(TUiObject* owner, std::string_view list, std::string_view base, bool ask) {
  for (std::string entry : Split(list)) {
    if (!entry.empty() && (entry.back() == '\\' || entry.back() == '/')) entry.pop_back();
    // An entry that was only a slash is empty by now; joining it would name the base itself.
    if (entry.empty()) continue;
    std::string full = JoinDirFile(base, entry);
    if (DirExists(full)) continue;
    if (ask) {
      PStr question;
      FormatPStr1(PStr(trw::UiText(22188)), PStr(entry), question);
      // A refusal ends the whole run: later entries are not tried, and folders already made stay.
      if (!AskYesNo(owner, question.View(), kMbConfirm)) return false;
    }
    if (!MakeDirPath(full, "")) return false;
  }
  return true;
}
