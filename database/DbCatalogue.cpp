/*
 * Works out a database's folder from the path of its description file, and reads or writes the
 * display name kept in that file. The path lives in the shared folder settings, so setting it
 * changes what later calls for the folder answer.
 */
#include "database/DbCatalogue.h"

#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"

const std::string& DatabaseDescFile() { return FolderSettings().descFile; }

void SetDatabaseDescFile(std::string_view path) { FolderSettings().descFile = std::string(path); }

std::string DatabaseFolder() {
  std::string folder = DirPart(DatabaseDescFile());
  // "C:\" keeps its backslash, because "C:" alone means the current folder of that drive.
  bool root = folder.size() == 3 && folder[1] == ':';
  return root ? folder : StripTrailingBackslash(folder);
}

std::string ReadDatabaseName(std::string_view descFile) {
  if (descFile.empty() || !FileExistsFF(descFile)) return {};
  return IniReadString(descFile, "Base", "Name", "");
}

std::string DescFileOfFolder(std::string_view folder) { return AddBackslashDrive(folder) + kDatabaseDescName; }

std::string ReadDatabaseNameAt(std::string_view folder) { return ReadDatabaseName(DescFileOfFolder(folder)); }

bool WriteDatabaseName(std::string_view descFile, std::string_view name) {
  return IniWriteString(descFile, "Base", "Name", name) != 0;
}

std::string DefaultDatabaseFolder() {
  const TFolderSettings& s = FolderSettings();
  return s.commonFolder.empty() ? s.startFolder : s.commonFolder;
}
