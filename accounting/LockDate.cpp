// The lock date as the settings give it.
#include "accounting/LockDate.h"

#include "database/ProgramSettings.h"

bool GetLockDate(DayNum& date) {
  if (!(SettingsWord(OptionsBlock, kOptionsWordByte) & kLockSwitchFlag)) {
    date = 0;
    return false;
  }
  date = LockDateSetting;
  return true;
}

bool IsBeforeLockDate(DayNum date) {
  DayNum lock = 0;
  // The comparison is strict: an operation dated on the lock date itself may still be written.
  return GetLockDate(lock) && date != kNoDate && date < lock;
}

void SetLockDate(bool on, DayNum date) {
  uint16_t word = SettingsWord(OptionsBlock, kOptionsWordByte);
  // Only the switch bit changes; the other options in the same word are written back as read.
  word = on ? (word | kLockSwitchFlag) : (word & ~kLockSwitchFlag);
  SetSettingsWord(OptionsBlock, kOptionsWordByte, word);
  LockDateSetting = date;
}
