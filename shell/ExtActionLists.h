#pragma once
// The eight user-defined action lists of the window kinds (journal, entries,
// chart, blank lists, filled blanks, blank editor, source texts, log viewer),
// read from the users' (kind 1) or developers' (kind 2) settings files.
#include <windows.h>

#include <cstdint>
#include <string>

class TUiObject;

void LoadExtActionLists();
void FreeExtActionLists();
// Reads them again and tells the focused window (message 1534) to rebuild its menus.
void ReloadExtActionLists();
constexpr UINT WmRebuildMenus = 1534;

// The source-text item's command with ("file", n1, n2); true when the line ran.
bool RunSourceExtAction(TUiObject* owner, uint16_t id, const std::string& file, int32_t n1, int32_t n2);
// The log viewer's item's command with ("file",column,line,"text"), the text's
// quotes doubled and cut so that the whole line stays within 255 characters.
bool RunLogViewExtAction(TUiObject* owner, uint16_t id, const std::string& file, const std::string& lineText,
                         int32_t column, int32_t line);
// The line RunLogViewExtAction runs; empty when the id has no item.
std::string LogViewExtActionLine(uint16_t id, const std::string& file, const std::string& lineText, int32_t column,
                                 int32_t line);
