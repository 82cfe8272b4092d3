#pragma once
// A database is a folder with a description file "TRW.DCF": a settings file
// whose key Name of section Base gives the database its display name. A folder
// without the file, or with an empty name in it, holds no database.
#include <string>
#include <string_view>

constexpr const char* kDatabaseDescName = "TRW.DCF";

// The full path of the open (or first to open) database's description file;
// its folder is the database folder.
const std::string& DatabaseDescFile();
void SetDatabaseDescFile(std::string_view path);
// The database folder: the description file's folder, without a trailing
// backslash except for a drive root.
std::string DatabaseFolder();

// The name kept in a description file; empty when there is none.
std::string ReadDatabaseName(std::string_view descFile);
// The same, for the description file of a folder being chosen.
std::string ReadDatabaseNameAt(std::string_view folder);
bool WriteDatabaseName(std::string_view descFile, std::string_view name);
// The description file of a folder.
std::string DescFileOfFolder(std::string_view folder);
// Where the folder choice starts when the current database's folder is gone:
// the common folder when one is set, else the start folder.
std::string DefaultDatabaseFolder();
