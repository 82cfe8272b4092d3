#pragma once
// The holiday list of "holiday.ini", section "HoliDay", read on first use and
// kept for the run. Keys are digits only: DD (that day of every month), DDMM
// (that day every year) or DDMMYYYY (one date); the value is the holiday's name.
// A key of another length or one that is no number ends the reading there.
#include <string>
#include "core/Dates.h"

// True when an entry matches; the name of the first matching entry (file order)
// goes to `name` (empty for an entry without one).
bool IsHoliday(DayNum date, std::string* name);
bool IsHolidayDate(DayNum date);
// Frees the list; the next query reads the file again.
void FreeHolidays();
