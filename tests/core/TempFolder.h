/*
 * Gives a test a folder of its own, with small helpers that write a file whole, read it back and
 * ask whether it exists. A test joins a name to the folder with operator/ and hands the resulting
 * path to the helpers, which know nothing of the folder.
 */
#pragma once
// A fresh folder under the Windows temporary folder for one test, removed with
// everything in it at the end.
#include <windows.h>

#include <string>

#include "TestFolders.h"

class TTempFolder {
 public:
  TTempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    // A name already taken makes CreateDirectoryA fail, and the next number is tried. The
    // remainder keeps six digits at most: 1999999 gives 999999, then 2000000 gives 0.
    for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
      path = std::string(base) + "trwtest" + std::to_string(n % 1000000);
      if (CreateDirectoryA(path.c_str(), nullptr)) break;
    }
  }
  ~TTempFolder() { trwtest::RemoveTree(path); }
  // A copy would hold the same path, and both destructors would remove the tree.
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string operator/(const std::string& name) const { return path + "\\" + name; }

  std::string path;
};

// Whole file content, for checking what reached the disk.
inline std::string ReadWholeFile(const std::string& name) {
  std::string out;
  // Sharing for writing lets this open a file that the tested code still holds open for writing. A
  // file that can't be opened gives the same empty string as an empty one.
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  char buf[4096];
  DWORD got;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(h);
  return out;
}

inline void WriteWholeFile(const std::string& name, const std::string& data) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
  CloseHandle(h);
}

inline bool FileIsThere(const std::string& name) {
  // A folder has attributes too, so this is true for folders as well.
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}
