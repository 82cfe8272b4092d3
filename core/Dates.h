#pragma once
// Dates (DayNum), times of day (TimeSecs) and accounting periods: arithmetic,
// texts by date and time pictures or by the Windows regional settings, names of
// days and months, period texts and a high-resolution stopwatch.
#include <windows.h>
#include <cstdint>

#include "core/PStr.h"

// Days since 1 January 1900 (day 0, a Monday); valid up to 31 December 2078.
using DayNum = uint16_t;
constexpr DayNum kNoDate = 0xFFFF;
constexpr DayNum kLastDayNum = 65378;
// Seconds since midnight, 0..86399; -1 is no time.
using TimeSecs = int32_t;
constexpr TimeSecs kNoTime = -1;

// Period kinds.
enum : int {
  kPeriodDay = 1,
  kPeriodFiveDays = 2,
  kPeriodWeek = 3,
  kPeriodTenDays = 4,
  kPeriodMonth = 5,
  kPeriodQuarter = 6,
  kPeriodYear = 7,
};

//--- Day numbers. Years below 100 read as 1950-1999 (50-99) or 2000-2049 (0-49).
DayNum EncodeDayNum(int day, int month, int year);  // kNoDate when not valid
void DecodeDayNum(DayNum n, int& day, int& month, int& year);  // 0, 0, 0 for no date
bool IsValidDate(int day, int month, int year);
int DaysInMonth(int month, int year);  // 0 for a month outside 1-12
bool IsLeapYear(int year);
int FixTwoDigitYear(int year);
int WeekdayOfDayNum(DayNum n);  // 0 Sunday .. 6 Saturday
DayNum TodayDayNum();
void TodayParts(int& year, int& month, int& day, int& weekday);  // weekday 1 Sunday .. 7
// Moved by months and years, then by days; a day past the 28th carries over
// (31 January plus a month is 3 March in a common year). kNoDate when the result
// is not a valid date.
DayNum AddToDayNum(DayNum n, int days, int months, int years);
void DayNumDiffYMD(DayNum a, DayNum b, int& days, int& years, int& months);
void DayNumToSystemTime(DayNum n, SYSTEMTIME& st);
DayNum DayNumOfWeekday(int w);  // 1 June 1998 (a Monday) plus w

//--- Texts of dates
bool DatesFollowWindows();  // key "DateAsInWin" of section "Options"; read once
void SetDatesFollowWindows(bool on);
void InitDateSettings();  // start-up: the language library's picture and separator
// A number that changes whenever date texts may read differently: the
// program's picture read again, or dates switched to or from Windows. Zero
// while dates follow Windows, whose short date may change at any moment:
// nothing read by it may be kept then.
uint32_t DateSettingsGeneration();
void GetDatePicture(PStr& text);
char GetDateSeparator();
void FormatDatePicture(const unsigned char* picture, DayNum n, PStr& text);
DayNum ParseDatePicture(const unsigned char* picture, const unsigned char* text);
void DateToText(DayNum n, PStr& text);
void DayNumToText(DayNum n, PStr& text);
DayNum TextToDate(const unsigned char* text);
DayNum TextToDayNum(const unsigned char* text);
void DateToLongText(DayNum n, bool zeroPad, PStr& text);
void LongDatePictureTwoDigitDay(PStr& picture);
void MonthName(DayNum n, PStr& text);
void DayOfWeekName(int w, PStr& text);       // w: 0 Sunday .. 6 Saturday
void DayOfWeekShortName(int w, PStr& text);  // w: 0 Monday .. 6 Sunday

//--- Times of day
void SecondsToHMS(TimeSecs t, int& h, int& m, int& s);
TimeSecs HMSToSeconds(int h, int m, int s);
TimeSecs NowSeconds();
void NowParts(int& h, int& m, int& s, int& ms);
TimeSecs TimeAdd(TimeSecs t, int h, int m, int s);
TimeSecs TimeAddTime(TimeSecs t, TimeSecs u);
void TimeDiffHMS(TimeSecs a, TimeSecs b, int& h, int& m, int& s);
TimeSecs TimeDiff(TimeSecs a, TimeSecs b);
void FormatTimePicture(const unsigned char* picture, TimeSecs t, PStr& text);
void SecondsToTimeText(TimeSecs t, PStr& text);
TimeSecs ParseTimeText(const unsigned char* text);  // kNoTime when not a time

//--- Periods (a period is given by its first day and the day after its last)
int NextPeriodStart(int n, int kind, int limit);
bool IsWholePeriod(int first, int last, int kind);
void PeriodStartText(DayNum n, int kind, PStr& text);
void PeriodRangeText(DayNum first, DayNum last, int kind, PStr& text);
void PeriodText(DayNum first, DayNum afterLast, PStr& text);
// "с <from> по <to>", at most 63 characters.
void PeriodCaption(DayNum from, DayNum to, PStr& text);
// The last day of a period given by the day after it (no date stays no date).
DayNum PeriodLastDay(DayNum afterLast);
// The period in a report's title: "с <first> по <last day>". Every printed and
// exported report title names its period through this.
void ReportPeriodCaption(DayNum first, DayNum afterLast, PStr& text);

//--- Stopwatch
void StopwatchInit();
int64_t StopwatchNow();
double StopwatchSeconds(int64_t later, int64_t earlier);
double StopwatchElapsed(int64_t start);
