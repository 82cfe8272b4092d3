// The lock date as the settings give it.
#include "accounting/LockDate.h"

TLockDateSetting LockDateSetting;

bool GetLockDate(DayNum& date) {
  date = LockDateSetting.On ? LockDateSetting.Date : 0;
  return LockDateSetting.On;
}

bool IsBeforeLockDate(DayNum date) {
  DayNum lock = 0;
  return GetLockDate(lock) && date != kNoDate && date < lock;
}
