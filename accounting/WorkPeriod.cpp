/*
 * Turns a period kind into a first day and an end day, and stores a new reporting period. Two
 * kinds are read from the settings blocks as they stand, two are counted from WorkDate. The kind
 * in use comes from the journal settings, the reporting period from the reporting block, so
 * changing either block changes what the next call returns.
 */
#include "accounting/WorkPeriod.h"

#include "core/TItemList.h"
#include "database/ProgramSettings.h"

bool GetPeriodByKind(int kind, DayNum& from, DayNum& to) {
  int day, month, year;
  switch (kind) {
    case kWorkPeriodReport:
      from = SettingsWord(ReportingBlock, kReportPeriodStartByte);
      to = SettingsWord(ReportingBlock, kReportPeriodEndByte);
      return true;
    case kWorkPeriodQuarter:
      DecodeDayNum(WorkDate, day, month, year);
      // Integer division finds the quarter's first month: for August (8 - 1) / 3 * 3 + 1 = 7, so
      // the period runs from 1 July to 1 October.
      from = EncodeDayNum(1, (month - 1) / 3 * 3 + 1, year);
      to = AddToDayNum(from, 0, 3, 0);
      return true;
    case kWorkPeriodMonth:
      DecodeDayNum(WorkDate, day, month, year);
      from = EncodeDayNum(1, month, year);
      to = AddToDayNum(from, 0, 1, 0);
      return true;
    case kWorkPeriodArbitrary:
      from = SettingsWord(JournalSettingsBlock, kWorkPeriodStartByte);
      to = SettingsWord(JournalSettingsBlock, kWorkPeriodEndByte);
      return true;
    default:
      // Kind 0 and unknown kinds end here; both days are still set, so a caller never reads
      // uninitialised values.
      from = kNoDate;
      to = kNoDate;
      return false;
  }
}

bool GetWorkPeriod(DayNum& from, DayNum& to) {
  return GetPeriodByKind(JournalSettingsBlock[kWorkPeriodKindByte], from, to);
}

void FormatWorkPeriod(PStr& text) {
  DayNum from, to;
  text.b[0] = 0;
  if (GetWorkPeriod(from, to)) PeriodText(from, to, text);
}

bool SetReportPeriodQuiet(DayNum first, DayNum end) {
  if (!IsReportPeriod(first, end)) return false;
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, first);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, end);
  return true;
}

TPeriodChange SetReportPeriod(DayNum first, DayNum end) {
  if (!IsReportPeriod(first, end)) return TPeriodChange::Refused;
  // Must be compared before storing, otherwise every call would look like a repeat.
  if (first == SettingsWord(ReportingBlock, kReportPeriodStartByte) &&
      end == SettingsWord(ReportingBlock, kReportPeriodEndByte))
    return TPeriodChange::Same;
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, first);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, end);
  // Posted after both words are stored, so a window that reads the period on the notice finds the
  // new one.
  PostAppNotify(kCmPeriodChanged);
  return TPeriodChange::Changed;
}
