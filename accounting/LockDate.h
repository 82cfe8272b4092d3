#pragma once
// The lock date: operations dated before it may not be stored, changed or
// deleted, whoever writes them. The settings keep the switch (bit 0x2000 of the
// options word, kLockSwitchFlag) and the date (LockDateSetting), as the
// configuration file stores them (database/ProgramSettings.h).
#include "core/Dates.h"

// False and date 0 when the lock switch is off; otherwise the lock date and true.
bool GetLockDate(DayNum& date);
// True when an operation of that date may not be written.
bool IsBeforeLockDate(DayNum date);
// Switches the lock date on or off; the date is kept either way.
void SetLockDate(bool on, DayNum date);
