// File names of the language's libraries.
#include "formula/runtime/CodeNames.h"

#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/ProgramFolders.h"

std::string GetLibSourceName(const unsigned char* name) {
  PStr upper;
  PStrUpper(name, upper);
  std::string path(upper.View());
  if (!IsAbsolutePath(path)) {
    PStr folder;
    PStrUpper(PStr(AddBackslash(GetProjectDir())), folder);
    path = std::string(folder.View()) + path;
  }
  if (!HasExtension(path)) path += ".TRL";
  return path;
}
