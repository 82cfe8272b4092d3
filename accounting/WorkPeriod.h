#pragma once
// The working period within which operations are expected, the lock date before
// which no operation may be saved or changed, and the texts that the journal and
// the reports show for accounts, dates, sums, quantities and prices.
#include <cstdint>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/PStr.h"

class TListNode;
class TTaggedStrNode;
class TScetRec;

// Working-period kinds.
enum : int {
  kWorkPeriodNone = 0,
  kWorkPeriodReport = 1,
  kWorkPeriodQuarter = 2,
  kWorkPeriodMonth = 3,
  kWorkPeriodArbitrary = 4,
};

//--- Periods and lock date (from the settings blocks of database/ProgramSettings.h)
bool GetPeriodByKind(int kind, DayNum& from, DayNum& to);
bool GetWorkPeriod(DayNum& from, DayNum& to);
void FormatWorkPeriod(PStr& text);
bool GetLockDate(DayNum& date);
// True when the lock date is in force and the date lies before it: such an
// operation may not be stored, changed or deleted, whoever asks.
bool IsBeforeLockDate(DayNum date);
