#pragma once
// Small utilities with which other parts of the program find, enable, grey,
// fill and empty entries of the main window's menu bar. All work on the bar
// of the main window; without one they find nothing and change nothing.
#include <windows.h>

#include <cstdint>
#include <string>

HMENU MainMenuHandle();
// The text of a top-level entry as shown (the '&' kept).
std::string TopLevelCaption(HMENU bar, int position);
// The entry's text of a popup, as shown.
std::string MenuEntryText(HMENU menu, int position);

// The top-level popup whose first entry has the command; position -1 when none.
HMENU FindPopupByFirstCommand(uint16_t command, int& position);
// The first top-level popup from position start on that directly holds an id in the range; -1 when none.
int FindPopupHolding(uint16_t firstId, uint16_t lastId, int start);
// The top-level entry whose text equals the text (the bar's own room after it
// aside); -1 when none.
int FindTopLevelByCaption(const std::string& text);
// The popup at any depth that directly holds an id in the range.
HMENU FindPopupHoldingRange(uint16_t firstId, uint16_t lastId);
void RemoveItemRange(uint16_t anchor, uint16_t firstId, uint16_t lastId);
void AppendItemToPopup(uint16_t anchor, uint16_t command, const std::string& text);
void ClearPopup(HMENU popup);
void AppendEntry(HMENU popup, uint16_t command, const std::string& text, bool enabled);
void EnableMainMenuItem(uint16_t command, bool enable);
void EnableMenuBarItem(uint16_t command, bool enable);
bool EnableMenuRange(uint16_t anchor, uint16_t fromId, uint16_t toId, bool includeFrom, bool enable);
void EnableToolbarCommand(uint16_t command, bool enable);
// The position of the command in the popup; -1 when absent.
int MenuCommandPosition(HMENU menu, uint16_t command);
