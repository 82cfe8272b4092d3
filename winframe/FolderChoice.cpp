/*
 * Picks the starting folder, an empty common folder setting counting as unset.
 */
#include "winframe/FolderChoice.h"

#include "core/FileUtils.h"
#include "core/ProgramFolders.h"

std::string DefaultFolderForChoice() {
  const std::string& common = FolderSettings().commonFolder;
  return common.empty() ? ProgramFolder() : common;
}
