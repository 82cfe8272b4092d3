#pragma once
// What the editors ask of the find in files of the output panes. The program
// installs the search when the panes are there; without it nothing is searched.
#include <windows.h>

#include <string>

// A silent search of the library files (group "lib") for a pattern with "*"
// wildcards; true when the search started.
using TLibrarySearch = bool (*)(HWND owner, const std::string& pattern);
void SetLibrarySearch(TLibrarySearch search);

// "*ФУНКЦИЯ*name*" for a function, "*ПЕРЕМ*name*" for a variable.
std::string DefinitionPattern(const std::string& name, bool variable);
// Starts the search of the libraries for the definition; false when it could not start.
bool FindDefinitionInFiles(HWND owner, const std::string& name, bool variable);
