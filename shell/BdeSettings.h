#pragma once
// The engine settings check: the settings tool's diagnosis at start-up and on
// request, its fixes applied by the tool's program, and the restart after them.
#include <windows.h>

#include <cstdint>
#include <string>

class TUiObject;

// Start-up: nothing with "NOBDEDIAG" or the skip bit set.
void BdeSettingsCheck(TUiObject* main);
// The full parameter list (the computer window's "BDE" button).
void BdeShowAllParams(TUiObject* window);
void BdeSettingsDialog(TUiObject* window, const std::string& text, int mode, uint32_t* word);
// The tool's answer; -1 when "trbdecfg.dll" cannot be loaded or lacks its entry.
int BdeSettingsDiag(HWND window, const std::string& text, int flags, uint32_t* word, std::string& resultFile);
bool BdeApplySettings(const std::string& resultFile);
// The exit code of the program started through the shell; -1 when it could
// not start or did not end within 10 seconds; 0 without waiting.
int RunProgramAndWait(const std::string& program, const std::string& parameters, const char* verb, bool wait);
// The skip bit: word 12 of the options block, 0x20.
constexpr uint16_t kSkipBdeCheckBit = 0x20;
