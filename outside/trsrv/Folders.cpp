// Settings and the folders a request may name.
#include <windows.h>

#include <cctype>

#include "outside/trsrv/Trsrv.h"
#include "outside/trwire/Wire.h"

namespace trsrv {

namespace {

// Decides which folders and result files a request may name. LoadSettings turns each [Roots] entry
// into a resolved, upper-case folder with a closing backslash. ResolveFolder puts a requested
// folder through the same two steps, PlainFullName for the text and OpenFolder for the disk, and
// compares the outcome with those roots. ResolveResultFile builds on that for a file name and
// refuses the names of the program's own tables. On false, these three leave the reason in why.
std::string Upper(std::string s) {
  for (char& ch : s) ch = (char)toupper((unsigned char)ch);
  return s;
}

std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '\\') s += '\\';
  return s;
}

// A text that names a place and nothing else: a full folder name (drive or
// \\server\share), no "." or ".." steps, no device names, no streams, no
// wildcards and no \\?\ or \\.\ forms.
bool PlainFullName(const std::string& name, std::string* why) {
  *why = trwire::Ru("недопустимое имя папки: ") + name;
  // The reason is filled in before the first test, so every refusal can just return. It stays
  // there after success too, so only the return value tells the outcome.
  if (name.empty() || name.size() >= MAX_PATH) return false;
  for (unsigned char ch : name)
    if (ch < 0x20 || strchr("*?\"<>|", ch)) return false;
  std::string n = name;
  for (char& ch : n)
    if (ch == '/') ch = '\\';
  size_t start;
  // "C:\Db" is checked from position 3 and "\\srv\share" from 2. "C:Db" and "\Db" are refused, as
  // they depend on the current folder or drive.
  if (n.size() >= 3 && isalpha((unsigned char)n[0]) && n[1] == ':' && n[2] == '\\') {
    start = 3;
  } else if (n.size() > 2 && n[0] == '\\' && n[1] == '\\' && n[2] != '?' && n[2] != '.' && n[2] != '\\') {
    start = 2;
  } else {
    return false;
  }
  if (n.find(':', start) != std::string::npos) return false;
  static const char* kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  // The bound includes n.size(), so a closing backslash yields one empty last part, which is
  // allowed; an empty part in the middle, as in "C:\a\\b", is not.
  for (size_t pos = start; pos <= n.size();) {
    size_t end = n.find('\\', pos);
    if (end == std::string::npos) end = n.size();
    std::string part = n.substr(pos, end - pos);
    if (part == "." || part == "..") return false;
    if (part.empty() && end != n.size()) return false;
    // A device name counts with any extension and trailing blanks or dots.
    std::string base = Upper(part.substr(0, part.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const char* d : kDevices)
      if (base == d) return false;
    // COM0 to COM9 and LPT0 to LPT9 are refused, also as "com1.txt"; "COM10" has five characters
    // and passes.
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
        isdigit((unsigned char)base[3]))
      return false;
    pos = end + 1;
  }
  return true;
}

// The folder as the system resolves it (links followed), and a key that is the
// same for every name of it.
bool OpenFolder(const std::string& name, std::string* resolved, std::string* key) {
  char full[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  // When the buffer is too small the call returns the size it needs, which is above MAX_PATH, so
  // this test catches that as well.
  if (n == 0 || n > MAX_PATH) return false;
  DWORD attr = GetFileAttributesA(full);
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS. No access rights are asked for and all
  // sharing is allowed, so the open does not get in the way of others using the folder.
  HANDLE h = CreateFileA(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string path = full;
  char final[MAX_PATH + 8];
  DWORD fn = GetFinalPathNameByHandleA(h, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (fn > 0 && fn < sizeof final) {
    path = final;
    // The longer prefix is tested first, because the shorter one matches it too:
    // "\\?\UNC\srv\share" becomes "\\srv\share", and "\\?\C:\Db" becomes "C:\Db".
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) path = "\\\\" + path.substr(8);
    else if (path.compare(0, 4, "\\\\?\\") == 0) path = path.substr(4);
  }
  // Volume serial and file index form the key, so two spellings of one folder give the same text:
  // serial 5 with index parts 1 and 2 gives "5:4294967298". Without an index the upper-case path
  // stands in.
  BY_HANDLE_FILE_INFORMATION info{};
  bool known = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  *resolved = path;
  *key = known && (info.nFileIndexHigh || info.nFileIndexLow)
             ? std::to_string(info.dwVolumeSerialNumber) + ":" +
                   std::to_string(((uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow)
             : Upper(path);
  return true;
}

// Both sides end in a backslash, so the root "C:\DB\" takes in "C:\Db" itself and "C:\Db\x" but
// not "C:\Db2".
bool InsideRoots(const Settings& settings, const std::string& path) {
  std::string p = WithSlash(Upper(path));
  for (const std::string& root : settings.roots)
    if (p.compare(0, root.size(), root) == 0) return true;
  return false;
}

const char* const kProgramTables[] = {"HOZOP", "PROVOD", "PLSCET", "PLOST", "REKVISIT", "OPREDEL"};

}  // namespace

bool IsServedTable(const std::string& name) {
  std::string u = Upper(name);
  // Only a closing ".DB" is dropped: "Plost.db" is a served table, "PLOST.DBF" is not.
  if (u.size() > 3 && u.compare(u.size() - 3, 3, ".DB") == 0) u.resize(u.size() - 3);
  for (const char* t : kProgramTables)
    if (u == t) return true;
  return false;
}

bool LoadSettings(const std::string& file, Settings* settings, std::string* why) {
  // The profile calls below would quietly return their defaults for a missing file.
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *why = "no settings file " + file;
    return false;
  }
  char buf[32768];
  GetPrivateProfileStringA("Server", "Address", "127.0.0.1", buf, sizeof buf, file.c_str());
  settings->address = buf;
  settings->port = (int)GetPrivateProfileIntA("Server", "Port", 85, file.c_str());
  GetPrivateProfileStringA("Server", "Secret", "", buf, sizeof buf, file.c_str());
  settings->secret = buf;
  if (settings->port <= 0 || settings->port > 65535) {
    *why = "Port must be 1 to 65535";
    return false;
  }
  DWORD n = GetPrivateProfileSectionA("Roots", buf, sizeof buf, file.c_str());
  // The section arrives as zero-terminated lines one after another, so each step skips a line and
  // its zero. Both "Main=C:\Db" and a bare "C:\Db" are accepted.
  for (const char* line = buf; line < buf + n && *line; line += strlen(line) + 1) {
    std::string entry = line;
    if (entry.find_first_not_of(" \t") == std::string::npos || entry[entry.find_first_not_of(" \t")] == ';')
      continue;  // a comment line
    size_t eq = entry.find('=');
    std::string folder = eq == std::string::npos ? entry : entry.substr(eq + 1);
    std::string resolved, key, reason;
    // One bad root fails the whole load instead of being skipped; settings may be partly filled by
    // then.
    if (!PlainFullName(folder, &reason) || !OpenFolder(folder, &resolved, &key)) {
      *why = "root is not a full name of an existing folder: " + folder;
      return false;
    }
    settings->roots.push_back(WithSlash(Upper(resolved)));
  }
  if (settings->roots.empty()) {
    *why = "no database folders in section [Roots]";
    return false;
  }
  return true;
}

bool ResolveFolder(const Settings& settings, const std::string& folder, DbFolder* out, std::string* why) {
  if (!PlainFullName(folder, why)) return false;
  if (!OpenFolder(folder, &out->path, &out->key)) {
    *why = trwire::Ru("нет папки ") + folder;
    return false;
  }
  // Judged by the resolved path, not the name asked for. On refusal out is already filled, so it
  // counts only after true.
  if (!InsideRoots(settings, out->path)) {
    *why = trwire::Ru("папка не обслуживается сервером: ") + folder;
    return false;
  }
  return true;
}

bool ResolveResultFile(const Settings& settings, const std::string& file, const std::string& driver,
                       std::string* path, std::string* why) {
  std::string d = Upper(driver);
  const char* ext = d == "DBASE" ? ".DBF" : d == "PARADOX" ? ".DB" : nullptr;
  *why = trwire::Ru("недопустимый файл результата: ") + file;
  if (!ext) return false;
  std::string name = file;
  for (char& ch : name)
    if (ch == '/') ch = '\\';
  size_t slash = name.find_last_of('\\');
  std::string folder;
  // A bare name goes to the temp folder, which is not compared with the roots; a name with a
  // folder must pass ResolveFolder. "C:x" fits neither form and is refused.
  if (slash == std::string::npos && name.find(':') == std::string::npos) {
    folder = settings.tempFolder;
  } else if (slash != std::string::npos) {
    DbFolder f;
    if (!ResolveFolder(settings, name.substr(0, slash), &f, why)) return false;
    folder = f.path;
    name = name.substr(slash + 1);
  } else {
    return false;
  }
  // The name alone must pass as the last step of a folder name.
  std::string reason;
  // The prefix makes the name a full one, so the same check refuses devices, wildcards and
  // streams. An empty name needs its own test, since "C:\" alone would pass.
  if (name.empty() || !PlainFullName("C:\\" + name, &reason)) return false;
  size_t dot = name.find('.');
  std::string base = Upper(name.substr(0, dot));
  // For PARADOX "rep" becomes "rep.DB". The extension runs from the first dot, so "a.b.db" is
  // refused.
  if (dot == std::string::npos) name += ext;
  else if (Upper(name.substr(dot)) != ext) return false;
  // The base has no extension, so "plost.dbf" is refused as well as "plost.db".
  if (IsServedTable(base) || base == "EVENTNET" || base == "USRTABL") return false;
  *path = WithSlash(folder) + name;
  return true;
}

}  // namespace trsrv
