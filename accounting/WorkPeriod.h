#pragma once
// The working period within which operations are expected (a date outside it is
// questioned), counted from the settings' working date. The lock date is
// accounting/LockDate.h, the accounting texts accounting/AcctTexts.h.
#include "accounting/LockDate.h"
#include "core/Dates.h"
#include "core/PStr.h"

// Working-period kinds.
enum : int {
  kWorkPeriodNone = 0,
  kWorkPeriodReport = 1,
  kWorkPeriodQuarter = 2,
  kWorkPeriodMonth = 3,
  kWorkPeriodArbitrary = 4,
};

// Periods from the settings blocks of database/ProgramSettings.h: the first day
// and the end (the day after the last for the quarter and the month).
bool GetPeriodByKind(int kind, DayNum& from, DayNum& to);
bool GetWorkPeriod(DayNum& from, DayNum& to);
void FormatWorkPeriod(PStr& text);

// The reporting period: its first day must be before its end (the day after
// its last). A new period is stored and announced to the open windows (notice
// 50053); the same period again changes nothing.
inline bool IsReportPeriod(DayNum first, DayNum end) { return first != kNoDate && end != kNoDate && first < end; }
enum class TPeriodChange { Refused, Same, Changed };
constexpr uint16_t kCmPeriodChanged = 50053;
TPeriodChange SetReportPeriod(DayNum first, DayNum end);
// The same without the notice, for a computation that steps the period
// through its points and puts the old one back (graphs): no window hears of it.
bool SetReportPeriodQuiet(DayNum first, DayNum end);
