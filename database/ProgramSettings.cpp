#include "database/ProgramSettings.h"

// Until a configuration is read: memory first, then a temporary file, as the shell
// sets it when there is no configuration.
uint8_t ProgramSettingsBlock[5] = {0, 0, 0, 0x15, 0};
uint8_t OptionsBlock[31] = {};
