#pragma once
// What the editors ask of the find in files of the output panes: by default the
// panes' silent search of the libraries, which tests replace.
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
