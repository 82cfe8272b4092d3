#pragma once
// What the user's rights close in the main menu. The rights' table (database/
// Users.cpp) names single entries, a whole top-level menu and a range of a
// popup; the verdicts are kept here, and the menu, the toolbar and the command
// dispatch all ask RightsBarCommand, so a command that arrives by an
// accelerator, a toolbar button or a posted message is refused as its menu
// entry is greyed.
#include <windows.h>

#include <cstdint>

struct TRightsHooks;

// Fills the menu functions of the rights' hooks.
void InstallRightsMenu(TRightsHooks& hooks);
// Whether the rights close the command as it stands in the menu bar; right
// tells which right it lacks (0 when something else closes it).
bool RightsBarCommand(HMENU bar, uint16_t command, uint32_t& right);
// Forgets every verdict (a new user logs in, or a test starts afresh).
void ClearRightsMenu();
