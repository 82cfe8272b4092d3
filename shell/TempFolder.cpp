/*
 * Creates and removes temporary folders, recognizing its own by a hidden marker file.
 * MakeProgramTempFolder tries one name after another: it clears an existing folder through
 * DeleteOwnTempFolder, creates a new one and puts the marker in. A folder without the marker is
 * never deleted, so the marker has to be in place before a new folder is reported as made.
 * ForceFolders stands apart and only builds a path level by level.
 */
#include "shell/TempFolder.h"

#include <windows.h>
#include <shellapi.h>

#include "core/MessageBox.h"

namespace {

const char* const kMarker = "~TRWTEMP.OWN";

bool FolderExists(const std::string& folder) {
  DWORD a = GetFileAttributesA(folder.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') return folder + "\\" + name;
  return folder + name;
}

void ShowStop(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

}  // namespace

bool ForceFolders(const std::string& folder) {
  if (folder.empty()) return false;
  for (size_t i = 0; i <= folder.size(); ++i) {
    // Each separator, and the end of the text, closes a level. "C:\a\b" gives "C:", "C:\a" and
    // "C:\a\b"; the drive alone is skipped below.
    if (i < folder.size() && folder[i] != '\\' && folder[i] != '/') continue;
    std::string level = folder.substr(0, i);
    if (level.empty() || level.back() == ':' || FolderExists(level)) continue;
    // Creation may fail because something else has just made the folder, so its existence is
    // checked again before giving up.
    if (!CreateDirectoryA(level.c_str(), nullptr) && !FolderExists(level)) return false;
  }
  return FolderExists(folder);
}

bool IsOwnTempFolder(const std::string& folder) {
  DWORD a = GetFileAttributesA(Join(folder, kMarker).c_str());
  return FolderExists(folder) && a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteOwnTempFolder(const std::string& folder) {
  if (!IsOwnTempFolder(folder)) return false;
  std::string from = folder;
  from.push_back('\0');  // the list ends with an empty name
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  // The shell can return 0 and still leave items behind, so the folder must really be gone.
  return SHFileOperationA(&op) == 0 && !FolderExists(folder);
}

bool MakeProgramTempFolder(const std::string& parent, bool isPrivate, std::string& folder) {
  // A private name holds the process id and gets one try; the shared names run from "tr" to
  // "tr_100", 101 tries.
  int last = isPrivate ? 0 : 100;
  bool deleteFailed = false;
  for (int n = 0; n <= last; ++n) {
    std::string name = isPrivate ? "tr" + std::to_string(GetCurrentProcessId())
                                 : (n == 0 ? std::string("tr") : "tr_" + std::to_string(n));
    folder = Join(parent, name);
    // Reset on each try, so that the final message fits the last name tried, the one left in
    // folder.
    deleteFailed = false;
    if (FolderExists(folder) && !DeleteOwnTempFolder(folder)) {
      // A folder that is not ours, or one still in use, is left as it is.
      deleteFailed = true;
      continue;
    }
    if (!CreateDirectoryA(folder.c_str(), nullptr)) continue;
    HANDLE marker = CreateFileA(Join(folder, kMarker).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (marker == INVALID_HANDLE_VALUE) {
      // Without its marker the folder could not be recognized later and would block this name for
      // good.
      RemoveDirectoryA(folder.c_str());
      continue;
    }
    CloseHandle(marker);
    return true;
  }
  if (deleteFailed)
    ShowStop("Unable to delete temporary directory \"" + folder + "\"!");
  else
    ShowStop("Create temporary directory \"" + folder + "\" error!");
  return false;
}
