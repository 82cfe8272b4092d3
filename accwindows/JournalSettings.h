#pragma once
// What the journal windows read of the journal settings block
// (database/ProgramSettings.h): the display flags, the rows of the entries
// panes and the mode of the column "Доп".
#include <cstdint>

#include "database/ProgramSettings.h"

// Display flags.
constexpr uint16_t jfEntriesPane = 0x0001;
constexpr uint16_t jfDocument = 0x0002;
constexpr uint16_t jfWorkPlace = 0x0004;
constexpr uint16_t jfListMode = 0x0008;
constexpr uint16_t jfFirstSum = 0x0010;
constexpr uint16_t jfAllSum = 0x0020;
constexpr uint16_t jfKeepOnFilter = 0x0040;
constexpr uint16_t jfUuid = 0x0080;

constexpr int kEntryRowsByte = 2;        // rows of the journal's entries pane
constexpr int kDialogEntryRowsByte = 3;  // rows of the operation dialog's entries
constexpr int kExtraColumnModeByte = 9;  // 0 automatic, 1 never, 2 always

inline uint16_t JournalDisplayFlags() { return SettingsWord(JournalSettingsBlock, kJournalFlagsByte); }
inline int JournalEntryRows() { return JournalSettingsBlock[kEntryRowsByte] ? JournalSettingsBlock[kEntryRowsByte] : 5; }
inline int DialogEntryRows() {
  return JournalSettingsBlock[kDialogEntryRowsByte] ? JournalSettingsBlock[kDialogEntryRowsByte] : 5;
}
inline int ExtraColumnMode() { return JournalSettingsBlock[kExtraColumnModeByte] % 3; }
