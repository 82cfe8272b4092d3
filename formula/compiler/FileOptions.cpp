/*
 * Builds the keys under which source and library files have their options stored, reads and writes
 * those options through the environment library, and runs the dialog that edits them for one file
 * or several. Paths are made absolute and put in capitals first, so that they can be compared byte
 * by byte. Reading and writing share one key and one folder, so an edit finds what an earlier
 * store left. The dialog is a function kept in gDialog; until it is installed every edit ends as
 * if cancelled.
 */
#include "formula/compiler/FileOptions.h"

#include <windows.h>

#include <cstring>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/MessageBox.h"
#include "core/TItemList.h"
#include "core/UiHooks.h"
#include "core/UiText.h"

namespace {

std::string Upper(std::string_view text) {
  PStr upper;
  PStrUpper(PStr(text), upper);
  std::string out(upper.View());
  if (text.size() > 255) out += std::string(text.substr(255));  // beyond a short string: as it is
  return out;
}

// GetFullPathNameA answers the length without the closing zero on success, 0 on failure and the
// size it needs when the buffer is short, so only an n between these is a result; otherwise the
// path is used as given. A relative path is taken from the current directory of the process.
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
    // The extension is set before the comparison, so A and A.TRL share a key. With the library
    // folder C:\LIB, C:\LIB\Sub\a.trl gives SUB\A.TRL, while a file elsewhere keeps its whole
    // path.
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
  // Options of sources are kept under the library folder too; SetFileOptions must pass the same
  // folder and key, or what it stored would not be found here.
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
  // The first byte of a prefix is its length and the text follows, so a length of 3 takes bytes 1
  // to 3.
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

// Found keys are added to those already in the vector, which is not cleared; on failure it stays
// as it was.
bool SelectLibsByOption(int kind, uint32_t mask, int reserved, std::vector<std::string>& keys) {
  TObjList list(10, 10);
  if (!EnvSelectFilesByOpt(kind, mask, reserved, list, PStr(GetLibraryFolder()))) return false;
  for (int32_t i = 0; i < list.Count; ++i) {
    PStr key;
    static_cast<TPStrItem*>(list.At(i))->GetText(key);
    keys.emplace_back(key.View());
  }
  list.FreeAll();
  return true;
}

//--- Editing

namespace {

TFileOptionsDialogRunner gDialog = nullptr;

std::string PrefixText(const PStr& prefix) { return std::string(prefix.View()); }

bool RunOptionsDialog(TUiObject* owner, TFileOptionsEdit& edit) {
  edit.Prefixes = GetOptionsPrefixList();
  return gDialog && gDialog(owner, edit);
}

bool EditFileOptions(TUiObject* owner, int kind, std::string_view name, bool& ansi) {
  TFileOptionsEdit edit;
  edit.Kind = kind;
  edit.Title = GetFileOptionsKey(kind, name);
  PStr prefix;
  bool stored = GetFileOptions(kind, name, edit.Options, prefix);
  uint32_t before = edit.Options;
  std::string beforePrefix = PrefixText(prefix);
  edit.Prefix = beforePrefix;
  if (!RunOptionsDialog(owner, edit)) return false;
  // Set before the store, so the caller gets the dialog's choice even when storing fails; a
  // cancelled dialog leaves ansi untouched.
  ansi = edit.Options & kFileAnsi;
  // An unchanged edit is written only when nothing was stored before, so confirming the defaults
  // of such a file still creates its entry.
  if (stored && edit.Options == before && edit.Prefix == beforePrefix) return true;
  return StoreFileOptions(owner, kind, name, edit.Prefix, edit.Options);
}

}  // namespace

void SetFileOptionsDialog(TFileOptionsDialogRunner run) { gDialog = run; }

std::vector<std::string> GetOptionsPrefixList() {
  std::vector<std::string> prefixes;
  TObjList list(10, 10);
  if (EnvGetAllFileOptPrefixes(PStr(GetLibraryFolder()), list)) {
    for (int32_t i = 0; i < list.Count; ++i) {
      PStr p;
      static_cast<TPStrItem*>(list.At(i))->GetText(p);
      prefixes.emplace_back(p.View());
    }
  }
  list.FreeAll();
  if (prefixes.empty()) prefixes.emplace_back();
  return prefixes;
}

uint32_t GetSourceFileOptions(std::string_view name) { return GetFileOptionsWord(kOptionsSource, name); }

bool StoreFileOptions(TUiObject* owner, int kind, std::string_view name, const std::string& prefix,
                      uint32_t options) {
  if (SetFileOptions(kind, name, options, PStr(prefix))) return true;
  std::string text = trw::UiText(15342);
  // Each pass fills the first %s still left: the key goes into the first, the options file name
  // into the second.
  for (const std::string& part : {GetFileOptionsKey(kind, name), GetOptionsFileName(PStr(prefix))}) {
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, part);
  }
  ShowErrorBox(owner, text);
  return false;
}

bool EditLibOptions(TUiObject* owner, std::string_view name, bool& ansi) {
  return EditFileOptions(owner, kOptionsLibrary, name, ansi);
}

bool EditSourceOptions(TUiObject* owner, std::string_view name, bool& ansi) {
  return EditFileOptions(owner, kOptionsSource, name, ansi);
}

void GatherFileOptions(int kind, const std::vector<std::string>& names, uint32_t& options, std::string& prefix) {
  options = 0;
  prefix.clear();
  uint32_t differ = 0;
  bool first = true, prefixesDiffer = false;
  std::vector<uint32_t> words;
  for (const std::string& name : names) {
    uint32_t o = 0;
    PStr p;
    bool stored = GetFileOptions(kind, name, o, p);
    words.push_back(o);
    if (!stored) continue;
    if (first) {
      options = o;
      prefix = PrefixText(p);
      first = false;
    } else if (PrefixText(p) != prefix) {
      prefixesDiffer = true;
    }
  }
  // Files with nothing stored count here with 0 and so clear every bit, though they have no say in
  // the prefix. For 0x05, 0x04 and 0x06, differ becomes 0 | 1 | 3 = 3, and 0x05 & ~3 leaves 0x04,
  // the one bit all three have.
  for (uint32_t w : words) differ |= w ^ options;
  options &= ~differ;
  if (prefixesDiffer) prefix.clear();
}

// A failure does not stop the loop, so the remaining files are still stored. StoreFileOptions
// tries the first failing file once more before it shows the box; later failures show none.
bool StoreOptionsOfFiles(TUiObject* owner, int kind, const std::vector<std::string>& names, uint32_t options,
                         const std::string& prefix) {
  bool failed = false;
  for (const std::string& name : names) {
    if (SetFileOptions(kind, name, options, PStr(prefix))) continue;
    // The box names the first file that could not be stored.
    if (!failed) StoreFileOptions(owner, kind, name, prefix, options);
    failed = true;
  }
  return !failed;
}

void FileOptionsCommand(TUiObject* owner, int kind) {
  TObjList list(10, 10);
  std::vector<std::string> names;
  if (EnvSelectFileGroup(trw::UiMainWindow(), kind, PStr(kind == kOptionsLibrary ? GetLibraryFolder()
                                                                               : GetSourceFolder()),
                         list)) {
    for (int32_t i = 0; i < list.Count; ++i) {
      PStr name;
      static_cast<TPStrItem*>(list.At(i))->GetText(name);
      names.emplace_back(name.View());
    }
  }
  list.FreeAll();
  bool ansi = false;
  // One file goes through EditFileOptions, which can skip an unchanged store. Several are all
  // written with one options word and prefix, so a bit that differed among them is cleared
  // everywhere unless the dialog sets it.
  if (names.size() == 1) {
    EditFileOptions(owner, kind, names[0], ansi);
    return;
  }
  if (names.empty()) return;
  TFileOptionsEdit edit;
  edit.Kind = kind;
  edit.Title = trw::UiText(15365);
  size_t at = edit.Title.find("%d");
  if (at != std::string::npos) edit.Title.replace(at, 2, std::to_string(names.size()));
  GatherFileOptions(kind, names, edit.Options, edit.Prefix);
  if (RunOptionsDialog(owner, edit)) StoreOptionsOfFiles(owner, kind, names, edit.Options, edit.Prefix);
}
