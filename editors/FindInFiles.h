#pragma once
// Find in files: the program's documents (blanks, libraries, source texts,
// typical operations, texts) searched by the pane library, whose results pane
// lists file, line and text. This side prepares the pane environment (owner,
// folders, file groups, help) and starts searches; without the library the
// find commands are greyed and these calls do nothing.
#include <windows.h>

#include <string>

class TPaneEnv;
struct FfcSearchOps;

// The reader of blank files that the blank windows install: it fills the
// table before each search. Without it blanks are not searched inside.
using TBlankSearchOpsInit = void (*)(FfcSearchOps& table);
void SetBlankSearchOpsInit(TBlankSearchOpsInit init);

// Find in files in the editors, the table grids and the main window (Ctrl+Shift+F).
constexpr unsigned kCmdFindInFiles = 172;

// The environment with its properties and groups set, or nil when the library
// is absent or any step failed. Afterwards the debug-messages pane is made.
TPaneEnv* PrepareFindEnvironment(HWND owner);
// The find dialog with the text offered (1251); false when no search started.
bool FindInFiles(HWND owner, const std::string& text);
// A silent search of the libraries for a "*" pattern (a definition's); a
// single place found opens at once. False when no search started.
bool SearchLibrariesSilently(HWND owner, const std::string& pattern);
// The identifier around the column (0-based) of the line; empty when none.
std::string WordAtPos(const std::string& line, int column);
