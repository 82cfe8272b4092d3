#pragma once
// The user's filter of business operations as the journal applies it: its
// defaults, the test of one operation, and its stream form in the
// configuration file (versions up to 2, 3 to 6, and 7 and later, which keeps
// only the filter file's name).
#include <cstdint>
#include <string>

#include "accounting/THozOpFilter.h"
#include "core/Dates.h"

class TDataStream;
class THozOpRec;

// Every field to its default: the date range around the reporting period
// (first day, exclusive end) and the program's current date; no bounds, "*".
void ResetHozOpFilter(THozOpFilter& filter, DayNum periodStart, DayNum periodEnd, DayNum today);
// The same with the program's reporting period and current date.
void ResetHozOpFilter(THozOpFilter& filter);

// After a change of the program-wide filter: the journal keeps or leaves its
// operation, the operations table filters anew, the windows hear of changed
// operations.
void ApplyHozOpFilterChange();
// The automatic filter of a sheet: the program-wide filter reset, on for the
// journal and the reports, with the entries of the account (code + "*") only.
void SetScetAutoFilter(const unsigned char* code);

// position: the operation's 0-based place in the journal.
bool HozOpFilterMatches(const THozOpFilter& filter, THozOpRec* op, int32_t position);

// The filter file named in the version 7 form and the folder setting beside it.
struct THozOpFilterFile {
  std::string folder;    // the filters folder setting
  std::string fileName;  // absolute, or the bare file name
};

// Reads the stream form of that configuration version; the filter is reset
// first, and a bound a version lacks (or an old file's 0 and 0) is no bound.
// From version 7 on only the names are read (the caller reads the file). False
// when the stream ends early; what was read stays.
bool LoadHozOpFilter(THozOpFilter& filter, TDataStream& stream, int version, THozOpFilterFile& file);
// The version 7 form; true when the stream stays sound.
bool WriteHozOpFilter(TDataStream& stream, const THozOpFilterFile& file);

// viewOnly: the operations table has its filter view open while HozOpFilter
// does not act on reports, so readers of operations by number read the whole
// table. Always true.
bool HozOpViewOnlyFilter(bool& viewOnly);

// The journal's record-by-record filter tests operations with HozOpFilter.
void InstallHozOpFilterHooks();
