#pragma once
// File names of compiled code and of the language's libraries: code files
// (.TRX) in the code folder, library sources (.TRL) in the project folder,
// closed libraries (.KCL) beside their sources. Names are upper-cased.
#include <string>
#include <string_view>

// The code folder setting: a relative folder lies under the data catalogue
// folder (flag 0x01) or the common root (flag 0x04, when one is set).
std::string GetCodeFolder();
// The code file of a blank or typical operation: its file-name part (at most
// 64 characters) with the extension "TRX" in the code folder, absolute.
std::string GetCodeFileName(std::string_view name);
// The same, but an absolute name keeps its folder.
std::string GetCodeFileNameFor(std::string_view name);
// The source file of a library named in a program: upper-cased; a relative name
// lies in the project folder; the extension "TRL" is added when it has none.
std::string GetLibSourceName(const unsigned char* name);
std::string GetLibSourceName(std::string_view name);
// The name relative to the project folder when inside it, else absolute.
std::string GetLibFilePath(std::string_view name);
// A closed library's name (".KCL") as its source's (".TRL"); others unchanged.
std::string KclToTrlName(std::string_view name);
// False for an empty name; true for a name that is not a closed library; for
// a closed library, whether its source file exists.
bool KclSourceExists(std::string_view name);
// Whether the text is not empty and equals user-interface text number n exactly.
bool EqualsUiText(const unsigned char* text, uint16_t n);
