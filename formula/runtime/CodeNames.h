#pragma once
// File names of the language's libraries.
#include <string>

// The source file of a library named in a program: upper-cased; a relative name
// lies in the project folder; the extension "TRL" is added when it has none.
std::string GetLibSourceName(const unsigned char* name);
