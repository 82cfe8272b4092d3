#include "database/ProgramSettings.h"

#include "core/Dates.h"

// Until a configuration is read: memory first, then a temporary file, as the shell
// sets it when there is no configuration.
uint8_t ProgramSettingsBlock[5] = {0, 0, 0, 0x15, 0};
uint8_t OptionsBlock[31] = {};

// The shell's defaults: report flags 0x5000, correspondent order 2, reporting period
// 2023; journal flags 3, three entry rows, five in the dialog, no working period,
// arbitrary period 2015; lock date 1 January 2015 (switched off).
uint8_t ReportingBlock[10] = {0x00, 0x50, 0, 0, 0, 2, 0x7D, 0xAF, 0xEA, 0xB0};
uint8_t JournalSettingsBlock[36] = {0x03, 0, 3, 5, 0, 0x13, 0xA4, 0x80, 0xA5};
uint16_t LockDateSetting = 42003;
uint16_t WorkDate = TodayDayNum();
