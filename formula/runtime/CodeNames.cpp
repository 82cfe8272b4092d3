// File names of the language's code and libraries.
#include "formula/runtime/CodeNames.h"

#include <cstring>

#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/UiText.h"

using trw::Upper;

namespace {

std::string Join(const std::string& base, std::string_view name) { return AddBackslash(base) + std::string(name); }

// An extension the name already has is replaced: "SALES.OLD" with "TRX" is cut at its dot to
// "SALES" and becomes "SALES.TRX".
std::string WithExt(std::string_view name, std::string_view ext) {
  size_t dot;
  std::string n(name);
  if (HasExtension(n, &dot)) n.resize(dot);
  return n + "." + std::string(ext);
}

}  // namespace

// An absolute setting wins over both flags, and 0x01 is tested before 0x04. With neither in effect
// the folder comes back as it is set, possibly relative, so the callers below put their result
// through ExpandPath.
std::string GetCodeFolder() {
  const TFolderSettings& s = FolderSettings();
  std::string folder = s.codeDir;
  if (IsAbsolutePath(folder)) return folder;
  if (s.codeFlags & 0x01) return Join(GetDataCatalogDir(), folder);
  if ((s.codeFlags & 0x04) && !s.commonFolder.empty()) return Join(s.commonFolder, folder);
  return folder;
}

std::string GetCodeFileName(std::string_view name) {
  size_t cut = name.find_last_of("\\:");
  std::string_view file = cut == std::string_view::npos ? name : name.substr(cut + 1);
  // The limit is applied before the extension is exchanged, so in a longer name the old extension
  // counts towards the 64 characters and may be cut away.
  if (file.size() > 64) file = file.substr(0, 64);
  return Upper(ExpandPath(WithExt(Join(GetCodeFolder(), file), "TRX")));
}

std::string GetCodeFileNameFor(std::string_view name) {
  std::string path = IsAbsolutePath(name) ? std::string(name) : Join(GetCodeFolder(), name);
  return Upper(ExpandPath(WithExt(path, "TRX")));
}

std::string GetLibSourceName(std::string_view name) {
  std::string path = Upper(std::string(name));
  if (!IsAbsolutePath(path)) path = Upper(AddBackslash(GetProjectDir())) + path;
  // Unlike WithExt, this keeps an extension that is there: "lib.kcl" stays a KCL name, and
  // KclToTrlName has to be called first to reach its source.
  if (!HasExtension(path)) path += ".TRL";
  return path;
}

std::string GetLibSourceName(const unsigned char* name) {
  return GetLibSourceName(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
}

std::string GetLibFilePath(std::string_view name) {
  return Upper(PathRelativeTo(name, GetProjectDir()));
}

std::string KclToTrlName(std::string_view name) {
  return Upper(FileExtPart(name)) == "KCL" ? WithExt(name, "TRL") : std::string(name);
}

bool KclSourceExists(std::string_view name) {
  if (name.empty()) return false;
  if (Upper(FileExtPart(name)) != "KCL") return true;
  std::string source = GetLibSourceName(KclToTrlName(name));
  return GetFileAttributesA(source.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool EqualsUiText(const unsigned char* text, uint16_t n) {
  if (!text || !text[0]) return false;
  PStr ui;
  PStrFromResId(n, ui);
  // The length bytes are compared first, so memcmp runs over texts of equal length; the case of
  // letters matters.
  return ui.b[0] == text[0] && memcmp(ui.b + 1, text + 1, text[0]) == 0;
}
