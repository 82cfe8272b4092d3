/*
 * Tests a few things the database engine needs from Windows and can repair one of them, the user's
 * temporary folder. RunChecks probes the system and describes a bad temporary folder by a line of
 * the form TEMP=folder; ApplyFixes later reads such lines back from a file and writes them into
 * the user's environment in the registry. Both use the same write probe, and the probes for
 * writing and locking work by really creating files rather than by reading access rights.
 * EngineConfig stands apart and just lists the engine's settings.
 */
#include "outside/trbdecfg/Checks.h"

#include <windows.h>

#include <fstream>

#include "dbengine/DbEngine.h"

namespace bdecfg {

namespace {

// The temporary folder the user's programs get: the user's TEMP setting.
std::wstring UserTemp() {
  HKEY key;
  std::wstring value;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Environment", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    wchar_t raw[MAX_PATH] = {};
    // One character is held back from the size, so the zero-filled buffer still ends in a zero
    // when the registry value was stored without one.
    DWORD size = sizeof raw - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"TEMP", nullptr, nullptr, reinterpret_cast<BYTE*>(raw), &size) == ERROR_SUCCESS) {
      wchar_t expanded[MAX_PATH] = {};
      // The stored value may hold variables, such as %USERPROFILE%\Temp, which must be expanded
      // before it works as a path.
      ExpandEnvironmentStringsW(raw, expanded, MAX_PATH);
      value = expanded;
    }
    RegCloseKey(key);
  }
  if (value.empty()) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    value = temp;
  }
  while (value.size() > 3 && value.back() == L'\\') value.pop_back();
  return value;
}

bool Writable(const std::wstring& folder) {
  wchar_t name[MAX_PATH] = {};
  // With 0 as its third argument GetTempFileNameW creates the file itself, so success proves write
  // access.
  if (!GetTempFileNameW(folder.c_str(), L"bde", 0, name)) return false;
  DeleteFileW(name);
  return true;
}

bool Local(const std::wstring& folder) {
  // D:\Data gives the root D:\, which GetDriveTypeW needs; a network path of the form
  // \\server\share fails the colon test and counts as not local.
  std::wstring root = folder.substr(0, 3);
  return folder.size() >= 2 && folder[1] == L':' && GetDriveTypeW(root.c_str()) != DRIVE_REMOTE;
}

// Two handles of one file: a range locked by one is refused to the other.
bool ByteRangeLocks(const std::wstring& folder) {
  std::wstring file = folder + L"\\~BDECHK.LCK";
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE a = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (a == INVALID_HANDLE_VALUE) return false;
  // The second open must share deletion, because the first handle was opened to delete the file on
  // closing.
  HANDLE b = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  OVERLAPPED at = {};
  // Lies past the end of the empty file, which Windows allows for locks.
  at.Offset = 0x10000;
  // Passes when the first handle gets the byte and the second is refused it; a folder where both
  // succeed has no working locks.
  bool ok = b != INVALID_HANDLE_VALUE && LockFileEx(a, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) &&
            !LockFileEx(b, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
  UnlockFileEx(a, 0, 1, 0, &at);
  if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
  CloseHandle(a);
  return ok;
}

std::wstring W(const std::string& s) {
  int n = MultiByteToWideChar(1251, 0, s.c_str(), int(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(1251, 0, s.c_str(), int(s.size()), w.data(), n);
  return w;
}

}  // namespace

std::vector<Check> RunChecks() {
  std::vector<Check> out;
  for (UINT page : {866u, 1251u}) {
    bool ok = IsValidCodePage(page) != FALSE;
    out.push_back({L"Кодовая страница " + std::to_wstring(page), ok ? L"есть" : L"нет в системе", ok, L""});
  }
  std::wstring temp = UserTemp();
  DWORD attrs = GetFileAttributesW(temp.c_str());
  bool exists = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
  bool tempOk = exists && Local(temp) && Writable(temp);
  Check t{L"Временная папка", temp, tempOk, L""};
  if (!tempOk) {
    // A local folder of the user's own, made by the fix.
    wchar_t profile[MAX_PATH] = {};
    GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    std::wstring base = profile[0] && Local(profile) ? profile : L"C:";
    t.fix = L"TEMP=" + base + L"\\Temp";
    t.value += exists ? (Local(temp) ? L" (запись запрещена)" : L" (сетевой диск)") : L" (нет такой папки)";
  }
  out.push_back(t);
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  std::wstring folder = current;
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  bool locks = ByteRangeLocks(folder);
  out.push_back({L"Блокировки в папке базы данных", folder + (locks ? L"" : L" (не работают)"), locks, L""});
  return out;
}

std::vector<std::wstring> EngineConfig() {
  std::vector<std::wstring> out;
  if (DbeInit() != kDbeOk) return out;
  uint16_t version = 0;
  DbeGetVersion(&version);
  out.push_back(L"VERSION = " + std::to_wstring(version));
  for (const char* path : {"\\SYSTEM\\INIT", "\\DRIVERS\\PARADOX\\INIT", "\\DRIVERS\\DBASE\\INIT"}) {
    std::vector<std::pair<std::string, std::string>> list;
    if (DbeGetConfigList(path, &list) != kDbeOk) continue;
    for (auto& [name, value] : list) out.push_back(W(path) + L"\\" + W(name) + L" = " + W(value));
  }
  DbeExit();
  return out;
}

bool ApplyFixes(const std::wstring& resultFile) {
  std::wifstream in(resultFile.c_str());
  if (!in) return false;
  bool ok = true;
  for (std::wstring line; std::getline(in, line);) {
    // Lines with other keys are passed over and do not count as failures.
    if (line.rfind(L"TEMP=", 0) != 0) continue;
    std::wstring folder = line.substr(5);
    CreateDirectoryW(folder.c_str(), nullptr);
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    // Programs may read either variable, and GetTempPathW looks at TMP before TEMP, so both get
    // the folder.
    for (const wchar_t* name : {L"TEMP", L"TMP"}) {
      DWORD bytes = DWORD((folder.size() + 1) * sizeof(wchar_t));
      if (RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), bytes) != ERROR_SUCCESS)
        ok = false;
    }
    RegCloseKey(key);
    ok = ok && (GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) && Writable(folder);
  }
  return ok;
}

}  // namespace bdecfg
