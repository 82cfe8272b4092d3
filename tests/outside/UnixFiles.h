#pragma once
// Files that Windows calls cannot make under Wine, made by Unix commands: a
// Unix symbolic link to a folder, which Wine shows as a reparse point, and a
// device node such as the full disk (writes fail with ERROR_DISK_FULL). Wine
// gives no usable handle for a Unix process, so its effect is awaited on the
// file system. Every helper answers false where it cannot work (not Wine, not
// allowed): the tests then skip those cases.
#include <windows.h>
#include <string>

namespace unixfiles {

// The Unix name of a Windows path, "" outside Wine.
inline std::string UnixName(const std::wstring& path) {
  using Proc = char*(CDECL*)(const wchar_t*);
  auto proc = reinterpret_cast<Proc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  char* name = proc ? proc(path.c_str()) : nullptr;
  if (!name) return "";
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Polls until the name is there (or gone); false after about ten seconds.
// (Wine answers no attributes for a device node, but lists it.)
inline bool AwaitPath(const std::wstring& path, bool present) {
  for (int i = 0; i < 1000; ++i) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(path.c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    if ((h != INVALID_HANDLE_VALUE) == present) return true;
    Sleep(10);
  }
  return false;
}

inline bool RunUnix(std::string commandLine) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  return true;
}

inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A Unix symbolic link at link to the folder target.
inline bool MakeFolderLink(const std::wstring& target, const std::wstring& link) {
  std::string t = UnixName(target), l = UnixName(link);
  return !t.empty() && !l.empty() && RunUnix("/bin/ln -s " + Quoted(t) + " " + Quoted(l)) &&
         AwaitPath(link, true);
}

// A node of the full disk (character device 1, 7) at path.
inline bool MakeFullDisk(const std::wstring& path) {
  std::string p = UnixName(path);
  return !p.empty() && RunUnix("/bin/mknod " + Quoted(p) + " c 1 7") && AwaitPath(path, true);
}

// Removes what the helpers above made (Wine cannot remove either).
inline void RemoveMade(const std::wstring& path) {
  std::string p = UnixName(path);
  if (!p.empty() && RunUnix("/bin/rm -f " + Quoted(p))) AwaitPath(path, false);
}

}  // namespace unixfiles
