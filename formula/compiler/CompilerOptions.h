#pragma once
// The compiler's program-wide settings: the settings record (option bits, initial
// compile buffer size, code segment size), the folders of compiled code and of
// sources with their flags word, and the developer keys of the program's own
// settings file. The configuration file keeps them (TRWN8.CFG); the older file
// "COMPILER.CFG" of the current folder is read, never written, when it does not.
#include <cstdint>
#include <string_view>

// Option bits.
constexpr uint16_t kCoNames = 0x01;       // names of constants and variables in the code
constexpr uint16_t kCoPositions = 0x02;   // statement positions in the code
constexpr uint16_t kCoWarnings = 0x04;
constexpr uint16_t kCoAutoIndex = 0x08;   // recognise index variables automatically
constexpr uint16_t kCoInputCommon = 0x10; // input fields are common variables

struct TCompilerSettings {
  uint16_t Options = 0x0007;
  uint16_t BufferSize = 1024;   // the compiler uses at least 256
  uint16_t SegmentSize = 8192;  // the compiler uses at least 512
};
// The program-wide record, kept as the configuration's 6 bytes.
TCompilerSettings GetCompilerSettings();
void SetCompilerSettings(const TCompilerSettings& settings);

// Start-up, when the configuration file did not supply the settings: reads
// "COMPILER.CFG"; when that fails the folder names become "TRX" and "SOURCE".
void LoadCompilerSettings();
// Reads the file field by field into the program-wide settings; a failure stops at
// that field and keeps what was read before it. True when everything was read.
bool ReadCompilerCfg(std::string_view fileName = "COMPILER.CFG");

// Compile-flag bits from section "Develop" of the program's own settings file:
// key "KCLFirst" gives 0x100 (closed libraries first), "FList" 0x20 (used-files list).
uint16_t ReadDevelopFlags();
