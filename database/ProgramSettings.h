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
