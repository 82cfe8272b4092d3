/*
 * Makes, lists and restores dated copies of a database folder, and keeps the settings for this in
 * an INI file. A copy takes the tables through the engine in one snapshot call and the other data
 * files by plain copying, then gets a note. The listing accepts only folders whose note has a
 * time, so that key is written last. A restore stops when other users are found, locks the tables,
 * brings the copy's files in beside the live ones, and then swaps them by renaming, with the steps
 * undone on failure. Texts are code page 1251.
 */
#include "outside/trw8bk/Copies.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "dbengine/DbEngine.h"

namespace trw8bk {

namespace {

// Must stay in upper case: IsDataFile compares it with an upper-cased name.
constexpr char kInfoFile[] = "BACKUP.INF";
// Both work folders are made inside the data folder, so the swap only renames within one volume
// and copies no data.
constexpr char kBeside[] = "~TRWRST", kOld[] = "~TRWOLD";

// An empty folder stays empty; a backslash added to it would point at the root of the drive.
std::string Slash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string Upper(std::string s) {
  CharUpperBuffA(s.data(), DWORD(s.size()));
  return s;
}

// Compares case exactly, so callers pass an upper-cased name and an upper-case tail.
bool EndsWith(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Bare names of the plain files, without subfolders. A folder that can't be read gives the same
// empty list as an empty one.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((Slash(folder) + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return out;
}

// System messages end in a line break, which is cut off here; a code without a message gives a
// text with its number.
std::string SystemText(DWORD code) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s.empty() ? A(L"Код ошибки системы ") + std::to_string(code) : s;
}

// Describes the engine's last error, so it is called right after the failing call, while the
// engine is still started. Each context string that isn't empty follows the text in brackets.
std::string EngineText() {
  DbeErrorInfo info;
  DbeGetErrorInfo(&info);
  std::string text;
  DbeGetErrorText(info.code, &text);
  for (auto& c : info.context)
    if (c[0]) text += std::string(" (") + c + ")";
  return text;
}

// Deletes plain files only, so a folder that holds a subfolder stays and the answer is false. A
// folder that isn't there counts as removed, which lets RestoreCopy clear its work folders without
// looking for them first.
bool RemoveFolder(const std::string& folder) {
  for (const std::string& f : Files(folder)) DeleteFileA((Slash(folder) + f).c_str());
  return RemoveDirectoryA(folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// The engine started for one piece of work, on a database of its own.
class Engine {
 public:
  Engine() {
    ok_ = DbeInit() == kDbeOk;
    if (ok_) ok_ = DbeOpenDatabase(false, &db_) == kDbeOk;
  }
  ~Engine() {
    if (db_) DbeCloseDatabase(db_);
    if (ok_ || db_) DbeExit();
  }
  // Null when either the start or the opening failed; callers test this instead of a separate
  // status.
  DbeDatabase* db() const { return ok_ ? db_ : nullptr; }

 private:
  bool ok_ = false;
  DbeDatabase* db_ = nullptr;
};

// Decides the way a file takes: tables go through the engine's snapshot and locks, other files
// through Windows calls alone.
bool IsTable(const std::string& name) {
  std::string u = Upper(name);
  return EndsWith(u, ".DB") || EndsWith(u, ".DBF");
}

}  // namespace

// The first call only measures, the second converts. The length is passed, so no closing zero is
// counted, and an empty text gives an empty result.
std::wstring W(const std::string& text) {
  int n = MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), w.data(), n);
  return w;
}

std::string A(const std::wstring& w) {
  int n = WideCharToMultiByte(1251, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(1251, 0, w.c_str(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Applied both when copying and when restoring, so lock files, session files, journals, the
// settings and the copy's own note neither enter a copy nor come back from one. Case doesn't
// matter, as the name is upper-cased first.
bool IsDataFile(const std::string& name) {
  std::string u = Upper(name);
  return u != "TRWLOCK.LCK" && u != kInfoFile && u != "TRW8BK.INI" && u[0] != '~' && !EndsWith(u, ".SES") && !EndsWith(u, "-JOURNAL");
}

// The catalogue folder should be a full path: Windows looks for an INI file named without one in
// its own folder.
std::string SettingsFile(const std::string& catalogueFolder) { return Slash(catalogueFolder) + "trw8bk.ini"; }

// A missing file or key gives the defaults: the folder BACKUP inside the catalogue, no automatic
// copies, ten copies kept.
Settings ReadSettings(const std::string& catalogueFolder) {
  std::string ini = SettingsFile(catalogueFolder);
  Settings s;
  char folder[MAX_PATH] = {};
  GetPrivateProfileStringA("Backup", "Folder", "", folder, sizeof folder, ini.c_str());
  s.folder = folder[0] ? folder : Slash(catalogueFolder) + "BACKUP";
  s.onStart = GetPrivateProfileIntA("Backup", "OnStart", 0, ini.c_str()) != 0;
  s.onExit = GetPrivateProfileIntA("Backup", "OnExit", 0, ini.c_str()) != 0;
  s.onTimer = GetPrivateProfileIntA("Backup", "OnTimer", 0, ini.c_str()) != 0;
  // Keep=0 becomes 1 and Keep=5000 becomes 999, so the newest copy is always within the number
  // kept.
  s.keep = std::clamp(int(GetPrivateProfileIntA("Backup", "Keep", 10, ini.c_str())), 1, 999);
  return s;
}

// Stops at the first key that can't be written; the keys before it stay changed.
bool WriteSettings(const std::string& catalogueFolder, const Settings& s) {
  std::string ini = SettingsFile(catalogueFolder);
  auto put = [&](const char* key, const std::string& v) {
    return WritePrivateProfileStringA("Backup", key, v.c_str(), ini.c_str()) != FALSE;
  };
  return put("Folder", s.folder) && put("OnStart", s.onStart ? "1" : "0") && put("OnExit", s.onExit ? "1" : "0") &&
         put("OnTimer", s.onTimer ? "1" : "0") && put("Keep", std::to_string(s.keep));
}

std::vector<CopyInfo> ListCopies(const std::string& backupFolder) {
  std::vector<CopyInfo> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((Slash(backupFolder) + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == '.') continue;
    std::string folder = Slash(backupFolder) + fd.cFileName;
    std::string inf = Slash(folder) + kInfoFile;
    char when[64] = {}, user[64] = {};
    // Only finished copies have their note: a copy cut short is no copy.
    if (!GetPrivateProfileStringA("Copy", "When", "", when, sizeof when, inf.c_str())) continue;
    GetPrivateProfileStringA("Copy", "User", "", user, sizeof user, inf.c_str());
    out.push_back({folder, when, user});
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  // The time is written with fixed widths, year first, so comparing the texts compares the times:
  // "2024-03-05 09:00:00.000" sorts after "2024-02-28 23:00:00.000". The newest copy comes first,
  // which the clearing in MakeCopy relies on.
  std::sort(out.begin(), out.end(), [](const CopyInfo& a, const CopyInfo& b) { return a.when > b.when; });
  return out;
}

bool MakeCopy(const std::string& dataFolder, const std::string& backupFolder, const std::string& user, int keep,
              std::string* made, std::vector<std::string>* errors) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[64], when[64];
  snprintf(stamp, sizeof stamp, "%04u%02u%02u_%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond, t.wMilliseconds);
  // The result isn't looked at because the folder usually exists already; a real failure shows
  // when the copy's own folder is created below. Only the last level of the path is made.
  CreateDirectoryA(backupFolder.c_str(), nullptr);
  std::string folder = Slash(backupFolder) + stamp;
  // A second copy within the same second gets a suffix: 20240305_140709, then 20240305_140709_2.
  for (int n = 2; GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES; n++)
    folder = Slash(backupFolder) + stamp + "_" + std::to_string(n);
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    // Taken at once, before building the message can change the thread's last error.
    DWORD code = GetLastError();
    errors->push_back(A(L"Не удалось создать папку копии ") + folder);
    errors->push_back(SystemText(code));
    return false;
  }
  std::vector<std::string> tables, others;
  for (const std::string& f : Files(dataFolder)) {
    if (!IsDataFile(f)) continue;
    (IsTable(f) ? tables : others).push_back(Slash(dataFolder) + f);
  }
  bool ok = true;
  {
    // Lives only in this block: the engine's error text is read before it stops, and the plain
    // files are copied after it.
    Engine engine;
    DbeSetNetUserName(user.empty() ? "TRW8BK" : user.c_str());
    // A commit of another workstation under way may hold a file: tried again.
    DbeResult r = kDbeErrFileBusy;
    // Five tries at most with 200 ms after each busy answer, so about a second of waiting. Any
    // other result, or an engine that didn't start, ends the loop at once.
    for (int i = 0; i < 5 && r == kDbeErrFileBusy; i++) {
      r = engine.db() ? DbeSnapshotTables(engine.db(), tables, folder.c_str()) : kDbeErrInvalidHandle;
      if (r == kDbeErrFileBusy) Sleep(200);
    }
    if (r != kDbeOk) {
      errors->push_back(A(L"Таблицы базы данных не скопированы"));
      errors->push_back(EngineText());
      ok = false;
    }
  }
  for (size_t i = 0; ok && i < others.size(); i++) {
    std::string to = Slash(folder) + others[i].substr(others[i].find_last_of('\\') + 1);
    if (!CopyFileA(others[i].c_str(), to.c_str(), FALSE)) {
      DWORD code = GetLastError();
      errors->push_back(A(L"Файл не скопирован: ") + others[i]);
      errors->push_back(SystemText(code));
      ok = false;
    }
  }
  std::string inf = Slash(folder) + kInfoFile;
  if (ok) {
    // "When" comes last, and only if the other keys were written: it is what makes ListCopies take
    // the folder for a finished copy.
    ok = WritePrivateProfileStringA("Copy", "Source", dataFolder.c_str(), inf.c_str()) &&
         WritePrivateProfileStringA("Copy", "User", user.c_str(), inf.c_str()) &&
         WritePrivateProfileStringA("Copy", "When", when, inf.c_str());
    if (!ok) errors->push_back(A(L"Не записана отметка копии ") + inf);
  }
  if (!ok) {
    RemoveFolder(folder);
    return false;
  }
  if (made) *made = folder;
  std::vector<CopyInfo> copies = ListCopies(backupFolder);
  // With keep 10 and 12 finished copies, those at 10 and 11, the two oldest, are removed. Folders
  // without a note aren't in the list, so they are neither counted nor deleted.
  for (size_t i = size_t(std::max(keep, 1)); i < copies.size(); i++) RemoveFolder(copies[i].folder);
  return true;
}

// One line for each user, slot number first, such as "N3 NAME"; this program's own entries are
// left out, or it would block its own restore.
std::vector<std::string> OtherUsers(const std::string& dataFolder) {
  std::vector<std::string> out;
  bool started = DbeInit() == kDbeOk;
  std::vector<DbeFolderUser> users;
  if (started && DbeFolderUsers(dataFolder.c_str(), &users) == kDbeOk)
    for (const DbeFolderUser& u : users)
      if (!u.ours) out.push_back("N" + std::to_string(u.slot) + " " + u.name);
  if (started) DbeExit();
  return out;
}

bool RestoreCopy(const std::string& copyFolder, const std::string& dataFolder, std::vector<std::string>* errors) {
  std::vector<std::string> users = OtherUsers(dataFolder);
  if (!users.empty()) {
    std::string names;
    for (const std::string& u : users) names += (names.empty() ? "" : ", ") + u;
    errors->push_back(A(L"База данных открыта на других рабочих местах, восстановление отменено"));
    errors->push_back(names);
    return false;
  }
  // Only files found in the copy are replaced; a file that exists in the data folder alone stays
  // as it is.
  std::vector<std::string> files;
  for (const std::string& f : Files(copyFolder))
    if (IsDataFile(f)) files.push_back(f);
  // Must outlive the swap, since the table locks are held through this database until they are
  // released near the end.
  Engine engine;
  std::vector<std::string> held;
  // Nobody opens a table while it is swapped: each is held exclusively.
  bool ok = engine.db() != nullptr;
  for (const std::string& f : files) {
    if (!ok || !IsTable(f)) continue;
    std::string path = Slash(dataFolder) + f;
    if (DbeAcqPersistTableLock(engine.db(), path.c_str()) != kDbeOk) {
      errors->push_back(A(L"Таблица занята, восстановление отменено"));
      errors->push_back(EngineText());
      ok = false;
    } else {
      held.push_back(path);
    }
  }
  std::string beside = Slash(dataFolder) + kBeside, old = Slash(dataFolder) + kOld;
  // Clears what an interrupted restore may have left, as creating a folder that exists would fail.
  RemoveFolder(beside);
  RemoveFolder(old);
  if (ok && (!CreateDirectoryA(beside.c_str(), nullptr) || !CreateDirectoryA(old.c_str(), nullptr))) {
    errors->push_back(A(L"Не удалось создать папку ") + beside);
    errors->push_back(SystemText(GetLastError()));
    ok = false;
  }
  // All files are read from the copy before a live one is touched, so an unreadable copy ends the
  // restore with the data unchanged.
  for (size_t i = 0; ok && i < files.size(); i++) {
    if (!CopyFileA((Slash(copyFolder) + files[i]).c_str(), (Slash(beside) + files[i]).c_str(), FALSE)) {
      errors->push_back(A(L"Файл копии не прочитан: ") + Slash(copyFolder) + files[i]);
      errors->push_back(SystemText(GetLastError()));
      ok = false;
    }
  }
  // The swap: each file (and a journal it left, which must never be played
  // over the restored file) goes aside, the restored one takes its place.
  std::vector<std::string> swapped, aside;
  for (size_t i = 0; ok && i < files.size(); i++) {
    std::string live = Slash(dataFolder) + files[i];
    for (const std::string& f : {files[i], files[i] + "-journal"}) {
      std::string from = Slash(dataFolder) + f;
      // A file with no live counterpart has nothing to put aside, and most files have no journal;
      // neither is an error.
      if (GetFileAttributesA(from.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
      if (!MoveFileExA(from.c_str(), (Slash(old) + f).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ok = false;
        break;
      }
      // Noted file by file, so that undoing brings back exactly what was moved, journals included.
      aside.push_back(f);
    }
    if (ok && MoveFileA((Slash(beside) + files[i]).c_str(), live.c_str())) swapped.push_back(files[i]);
    else ok = false;
    if (!ok) {
      errors->push_back(A(L"Файл не заменён: ") + live);
      errors->push_back(SystemText(GetLastError()));
    }
  }
  if (!ok) {
    // Restored files go first, including those that had no live counterpart, then the originals
    // return. If A.DB was swapped and B.DB failed after being put aside, the restored A.DB is
    // deleted and both originals are moved back.
    for (const std::string& f : swapped) DeleteFileA((Slash(dataFolder) + f).c_str());
    for (const std::string& f : aside)
      MoveFileExA((Slash(old) + f).c_str(), (Slash(dataFolder) + f).c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  for (const std::string& path : held) DbeRelPersistTableLock(engine.db(), path.c_str());
  RemoveFolder(beside);
  // Kept after a failure, because an original that couldn't be moved back is still in it.
  if (ok) RemoveFolder(old);
  return ok;
}

}  // namespace trw8bk
