/*
 * Reads and writes settings through the Windows profile calls and chooses which settings files the
 * program uses. The basic calls clean the file name in NameOf; with an empty name nothing is
 * written and reading gives the default. The SysIni calls ask the functions stored by
 * SetAppIniNames for the file each time, so before that call they have no file to work on. The
 * Find functions choose among the possible places by looking at the disk or at switches in a
 * deployment file.
 */
#include "core/IniFile.h"

#include <windows.h>

#include <cstdio>

#include "core/FileUtils.h"
#include "core/SmallText.h"

namespace {

// Reading and writing must cut names alike, or a long name would not be found again. Two sections
// with the same first 43 characters are therefore one.
constexpr size_t kSectionMax = 43;
constexpr size_t kKeyMax = 63;
constexpr size_t kValueMax = 255;
constexpr size_t kFileMax = 255;

using trw::Cut;
using trw::Trim;
using trw::Upper;

// The file name as Windows gets it, and whether it is the Windows settings file.
struct IniName {
  std::string name;
  bool win = false;
};

// Only the bare name counts as the Windows file; with a path in front it is handled like any other
// file.
IniName NameOf(std::string_view file) {
  IniName n{Cut(Trim(file), kFileMax)};
  n.win = lstrcmpiA(n.name.c_str(), "WIN.INI") == 0;
  return n;
}

TAppIniNames gAppIniNames;

// A function that is not set or answers false gives an empty name, even if it had already written
// one.
std::string AskName(bool (*ask)(std::string*)) {
  std::string name;
  if (!ask || !ask(&name)) name.clear();
  return name;
}

}  // namespace

// Returns nonzero on success; a value over 255 characters is cut, not refused.
int IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                   std::string_view value) {
  IniName n = NameOf(file);
  if (n.name.empty()) return 0;
  std::string s = Cut(section, kSectionMax), k = Cut(key, kKeyMax), v = Cut(value, kValueMax);
  if (n.win) return WriteProfileStringA(s.c_str(), k.c_str(), v.c_str());
  return WritePrivateProfileStringA(s.c_str(), k.c_str(), v.c_str(), n.name.c_str());
}

std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def) {
  IniName n = NameOf(file);
  std::string d = Cut(def, kValueMax);
  if (n.name.empty()) return d;
  std::string s = Cut(section, kSectionMax), k = Cut(key, kKeyMax);
  char buf[kValueMax + 1] = {};
  DWORD got = n.win ? GetProfileStringA(s.c_str(), k.c_str(), d.c_str(), buf, sizeof buf)
                    : GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buf, sizeof buf,
                                               n.name.c_str());
  // The count excludes the closing zero. Windows drops a pair of quotes around the value, so it
  // can differ from the text written.
  return std::string(buf, got < sizeof buf ? got : kValueMax);
}

int IniWriteInt(std::string_view file, std::string_view section, std::string_view key,
                int32_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(number));
  return IniWriteString(file, section, key, text);
}

int32_t IniReadInt(std::string_view file, std::string_view section, std::string_view key,
                   int32_t def) {
  IniName n = NameOf(file);
  if (n.name.empty()) return def;
  std::string s = Cut(section, kSectionMax), k = Cut(key, kKeyMax);
  // Windows returns the number unsigned; the cast below restores the sign, so 4294967291 is -5
  // again.
  UINT v = n.win ? GetProfileIntA(s.c_str(), k.c_str(), def)
                 : GetPrivateProfileIntA(s.c_str(), k.c_str(), def, n.name.c_str());
  return static_cast<int32_t>(v);
}

bool IniReadBool(std::string_view file, std::string_view section, std::string_view key, bool def) {
  // The default applies only when the key is missing; a key with an empty value reads as false
  // even if def is true.
  std::string v = Upper(Trim(IniReadString(file, section, key, def ? "ON" : "OFF")));
  v = Cut(v, 15);
  if (v == "ON") return true;
  if (v.empty()) return false;
  // "Д" (0xC4 in 1251) is the Russian "yes".
  char c = v[0];
  // Beyond "ON" only the first letter decides: "TRUE", "YES" and "1" are true, "OFF" and "0" are
  // false.
  return c == '1' || c == 'T' || c == 'Y' || c == '\xC4';
}

int IniWriteBool(std::string_view file, std::string_view section, std::string_view key,
                 bool value) {
  return IniWriteString(file, section, key, value ? "ON" : "OFF");
}

int IniEraseSection(std::string_view file, std::string_view section) {
  IniName n = NameOf(file);
  if (n.name.empty()) return 0;
  std::string s = Cut(section, kSectionMax);
  // A null key removes the whole section. The Windows file needs no case of its own, as a name
  // without a path is sought in the Windows folder.
  return WritePrivateProfileStringA(s.c_str(), nullptr, nullptr, n.name.c_str());
}

int IniDeleteKey(std::string_view file, std::string_view section, std::string_view key) {
  IniName n = NameOf(file);
  if (n.name.empty()) return 0;
  std::string s = Cut(section, kSectionMax), k = Cut(key, kKeyMax);
  // A null value removes the key; an empty text would keep it with no value.
  return WritePrivateProfileStringA(s.c_str(), k.c_str(), nullptr, n.name.c_str());
}

bool IniSectionExists(std::string_view file, std::string_view section) {
  IniName n = NameOf(file);
  if (n.name.empty()) return false;
  char names[4097] = {};
  // The names come one after another, each ended by a zero, and an empty one ends the list. The
  // zeroed spare bytes keep the loop inside the buffer.
  GetPrivateProfileSectionNamesA(names, 4095, n.name.c_str());
  std::string want = Upper(std::string(section));
  for (const char* p = names; *p && p < names + 4095; p += lstrlenA(p) + 1)
    if (Upper(p) == want) return true;
  return false;
}

void SetAppIniNames(const TAppIniNames& names) { gAppIniNames = names; }

std::string SysIniPath() { return AskName(gAppIniNames.UserIniName); }
std::string AppIniPath() { return AskName(gAppIniNames.ProgramIniName); }

std::string DbIniPath(uint32_t kind) {
  std::string name;
  if (!gAppIniNames.DatabaseIniName || !gAppIniNames.DatabaseIniName(kind, &name)) name.clear();
  return name;
}

int SysIniWriteString(std::string_view section, std::string_view key, std::string_view value) {
  return IniWriteString(SysIniPath(), section, key, value);
}
std::string SysIniReadString(std::string_view section, std::string_view key,
                             std::string_view def) {
  return IniReadString(SysIniPath(), section, key, def);
}
int SysIniWriteInt(std::string_view section, std::string_view key, int32_t number) {
  return IniWriteInt(SysIniPath(), section, key, number);
}
int32_t SysIniReadInt(std::string_view section, std::string_view key, int32_t def) {
  return IniReadInt(SysIniPath(), section, key, def);
}
bool SysIniReadBool(std::string_view section, std::string_view key, bool def) {
  return IniReadBool(SysIniPath(), section, key, def);
}
int SysIniWriteBool(std::string_view section, std::string_view key, bool value) {
  return IniWriteBool(SysIniPath(), section, key, value);
}

//--- Naming of the application's files

static std::string WindowsFolder() {
  char buf[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Unlike PathExists, a folder of that name does not count.
static bool IsFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Can create a file: when only the Windows folder has one, it is copied to the current folder.
std::string FindUserIniName(std::string_view programFolder) {
  const std::string kName = "TRW.INI";
  std::string current = JoinDirFile(trw::CurrentFolder(), kName);
  std::string windows = JoinDirFile(WindowsFolder(), kName);
  // With no copy there, the current folder's name is the answer whether or not that file exists
  // yet.
  if (!IsFile(windows)) return current;
  std::string inProgram = JoinDirFile(programFolder, kName);
  if (IsFile(current)) return current;
  if (!programFolder.empty() && IsFile(inProgram)) return inProgram;
  // If the copy cannot be made, the settings stay in the Windows folder.
  if (CopyFileA(windows.c_str(), current.c_str(), FALSE)) return current;
  return windows;
}

std::string FindProgramIniName(std::string_view iniOption, std::string_view programFile) {
  // A name given as an option wins, even if no such file exists.
  if (!iniOption.empty()) return ExpandPath(AddDefaultExt(iniOption, "INI"));
  std::string programFolder = DirPart(programFile);
  std::string programName = FileNamePart(programFile);
  // For "C:\APP\MAIN.EXE" this tries "TR.INI" and then "MAIN.INI", each in the current folder
  // before the program's.
  for (const std::string& name : {std::string("TR.INI"), ReplaceExt(programName, "INI")}) {
    // Without a program name the second candidate would be just ".INI".
    if (programName.empty() && name != "TR.INI") continue;
    std::string inCurrent = ExpandPath(name);
    if (IsFile(inCurrent)) return inCurrent;
    std::string inProgram = JoinDirFile(programFolder, name);
    if (!programFolder.empty() && IsFile(inProgram)) return inProgram;
  }
  return ExpandPath("TR.INI");
}

std::string FindDatabaseIniName(uint32_t kind, std::string_view deployIni,
                                std::string_view commonFolder, std::string_view programIni) {
  static const struct {
    uint32_t kind;
    const char* key;
  } kSwitches[] = {
      {kIniUserContextMenus, "UserContextMenus"}, {kIniDevContextMenus, "DevContextMenus"},
      {kIniTraceSettings, "TraceSettings"},       {kIniPrintTitles, "PrintTitles"},
      {kIniLawSupportSystem, "LawSupportSystem"}, {kIniAppFunctions, "AppFunctions"},
  };
  if (!commonFolder.empty()) {
    // Gathers the kinds switched on in the deployment file; a missing switch counts as off.
    uint32_t on = 0;
    for (const auto& s : kSwitches)
      if (IniReadBool(deployIni, "CommonINI", s.key, false)) on |= s.kind;
    // One shared bit is enough, so a kind that combines several goes to the common file as soon as
    // one of them is on.
    if (kind & on) {
      std::string name = IniReadString(deployIni, "CommonINI", "FileName", "TR.INI");
      // An absolute "FileName" overrides the common folder, as JoinDirFile leaves such names
      // alone.
      return JoinDirFile(commonFolder, name);
    }
  }
  return std::string(programIni);
}
