#include "formula/compiler/FileOptions.h"

#include <windows.h>

#include <cstring>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"

namespace {

std::string Upper(std::string_view text) {
  PStr upper;
  PStrUpper(PStr(text), upper);
  std::string out(upper.View());
  if (text.size() > 255) out += std::string(text.substr(255));  // beyond a short string: as it is
  return out;
}

std::string Absolute(std::string_view path) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(std::string(path).c_str(), sizeof full, full, nullptr);
  std::string out = n && n < sizeof full ? std::string(full, n) : std::string(path);
  for (char& ch : out)
    if (ch == '/') ch = '\\';
  return StripTrailingBackslash(Upper(out));
}

}  // namespace

std::string GetLibraryFolder() { return Absolute(GetProjectDir()); }

std::string GetSourceFolder() { return Absolute(FolderSettings().sourceDir); }

std::string GetSourceFileName(std::string_view name) {
  std::string path(name);
  if (!IsAbsolutePath(path)) path = JoinDirFile(GetSourceFolder(), path);
  return Upper(AddDefaultExt(path, "SRC"));
}

bool PathInsideFolder(std::string_view file, std::string_view folder) {
  std::string f = Absolute(file), d = Absolute(folder) + "\\";
  return f.size() > d.size() && f.compare(0, d.size(), d) == 0;
}

std::string GetFileOptionsKey(int kind, std::string_view name) {
  std::string key;
  if (kind == kOptionsLibrary || kind == kOptionsSource) {
    std::string full = Absolute(ReplaceExt(name, kind == kOptionsLibrary ? "TRL" : "SRC"));
    std::string folder = (kind == kOptionsLibrary ? GetLibraryFolder() : GetSourceFolder()) + "\\";
    key = full.compare(0, folder.size(), folder) == 0 ? full.substr(folder.size()) : full;
  } else {
    key = FileNamePart(name);
  }
  for (char& ch : key)
    if (ch == '/') ch = '\\';
  return Upper(key);
}

bool GetFileOptions(int kind, std::string_view name, uint32_t& options, PStr& prefix) {
  options = 0;
  prefix = PStr();
  PStr folder(GetLibraryFolder());
  return EnvGetFileOptions(kind, options, PStr(GetFileOptionsKey(kind, name)), prefix, folder);
}

bool SetFileOptions(int kind, std::string_view name, uint32_t options, const unsigned char* prefix) {
  PStr folder(GetLibraryFolder());
  return EnvSetFileOptions(kind, options, PStr(GetFileOptionsKey(kind, name)), prefix, folder);
}

uint32_t GetFileOptionsWord(int kind, std::string_view name) {
  uint32_t options = 0;
  PStr prefix;
  return GetFileOptions(kind, name, options, prefix) ? options : 0;
}

std::string GetOptionsFileName(const unsigned char* prefix) {
  if (!prefix || !prefix[0]) return {};
  return std::string(reinterpret_cast<const char*>(prefix + 1), prefix[0]) + "_METAINF.XML";
}

bool IsValidOptionsPrefix(const unsigned char* prefix) {
  if (!prefix) return false;
  std::string_view text(reinterpret_cast<const char*>(prefix + 1), prefix[0]);
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  return text.find_first_of("\"*./:<>?\\|") == std::string_view::npos;
}
