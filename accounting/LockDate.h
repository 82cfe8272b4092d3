#pragma once
// The lock date: operations dated before it may not be stored, changed or
// deleted, whoever writes them. The program's settings keep the switch and
// the date; the working period's code reads them from here.
#include "core/Dates.h"

struct TLockDateSetting {
  bool On = false;
  DayNum Date = 0;
};
extern TLockDateSetting LockDateSetting;

// False and date 0 when the lock switch is off; otherwise the lock date and true.
bool GetLockDate(DayNum& date);
// True when an operation of that date may not be written.
bool IsBeforeLockDate(DayNum date);
