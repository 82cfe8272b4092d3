#pragma once
// Program settings blocks that the configuration file stores as raw bytes and the
// shell edits; the database layer reads its bytes from here.
#include <cstdint>

// Bytes 0-2 the shell's; 3 buffer mode of the overflow streams (low two bits);
// 4 drive letter of temporary files.
extern uint8_t ProgramSettingsBlock[5];
constexpr int kBufferModeByte = 3;
constexpr int kTempDriveByte = 4;

// Byte 2: the current work place, the logged-in user's; new operations take it.
// The other bytes are the shell's and the folders'.
extern uint8_t OptionsBlock[31];
constexpr int kCurrentWorkPlaceByte = 2;
// Bytes 4 and 5: the options word; its bit 0x2000 puts the lock date in force.
constexpr int kOptionsWordByte = 4;
constexpr uint16_t kLockSwitchFlag = 0x2000;
// Bytes 16 and 17: which entries of the text editors' menu go into its submenu.
constexpr int kEditorMenuOptionsByte = 16;

// Reporting block: word 0 report flags, byte 5 highest order of correspondent
// accounts, words 6 and 8 the reporting period (first day, day after the last).
extern uint8_t ReportingBlock[10];
constexpr int kReportFlagsByte = 0;
// Report flag: programs may write dBASE files (set again by every configuration read).
constexpr uint16_t kDbfWriteFlag = 0x1000;
constexpr int kReportPeriodStartByte = 6;
constexpr int kReportPeriodEndByte = 8;

// Journal settings: word 0 display flags (2 document under the date, 4 work place
// under the number), byte 4 working-period kind, words 5 and 7 the arbitrary period.
extern uint8_t JournalSettingsBlock[36];
constexpr int kJournalFlagsByte = 0;
constexpr int kWorkPeriodKindByte = 4;
constexpr int kWorkPeriodStartByte = 5;
constexpr int kWorkPeriodEndByte = 7;

// Day numbers: the lock date (stored only while the lock switch is on) and the
// working date, the date periods are counted from (set to today at start-up).
extern uint16_t LockDateSetting;
extern uint16_t WorkDate;

// Little-endian 16-bit words inside the blocks.
inline uint16_t SettingsWord(const uint8_t* block, int offset) {
  return static_cast<uint16_t>(block[offset] | (block[offset + 1] << 8));
}
inline void SetSettingsWord(uint8_t* block, int offset, uint16_t value) {
  block[offset] = static_cast<uint8_t>(value);
  block[offset + 1] = static_cast<uint8_t>(value >> 8);
}
