#pragma once
// The program's temporary folder. A folder it makes carries a marker file, so
// that only folders of its own (left by a crashed run) are ever deleted.
#include <string>

// Creates the folder and its missing parents; false when that fails.
bool ForceFolders(const std::string& folder);
// True when the folder exists and carries the marker.
bool IsOwnTempFolder(const std::string& folder);
// Deletes a folder of the program's own with its contents; false for any other.
bool DeleteOwnTempFolder(const std::string& folder);
// Makes a new folder with the marker under `parent`: "tr" + id when private,
// else "tr", "tr_1" ... "tr_100". An existing folder of a tried name is reused
// only after deleting it as the program's own. False with the message shown.
bool MakeProgramTempFolder(const std::string& parent, bool isPrivate, std::string& folder);
