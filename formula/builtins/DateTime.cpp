// The date and time built-ins of the blank language: building a date or a time
// from its parts, taking them apart, their names, and the program's working
// date and report period.
#include <cstring>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "accounting/ConfigFile.h"
#include "accounting/LockDate.h"
#include "accounting/WorkPeriod.h"
#include "database/ProgramSettings.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "core/Holidays.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// Parts as the program gave them, not yet checked for range; RunDate carries or rejects them.
struct DateParts {
  int32_t day, month, year;
};
// Kept as 10-byte numbers, so that RunTime can test their range before they are narrowed.
struct TimeParts {
  unsigned char hours[10], minutes[10], seconds[10];
};

// The names lie in order from this id: month 1 is 12073 and month 12 is 12084, right before the
// day names.
constexpr uint16_t kMonthNames = 12073;  // "Январь" .. "Декабрь"
constexpr uint16_t kDayNames = 12085;    // "Воскресенье" .. "Суббота"
constexpr uint16_t kBadDate = 14638;     // "Некорректная дата"

//--- ДАТА (day, month, year): each a number or a text of a whole number

bool WholePart(TModuleBase* module, const unsigned char* value, uint8_t type, int32_t& n) {
  // A number goes through WholeNumber32; a text has to hold a whole number. A text that does not
  // is reported with the same error as a value of a wrong type.
  if (type == kTypeNumber) {
    n = WholeNumber32(Num(value));
    return true;
  }
  if (type == kTypeString && PStrToInt(value, n)) return true;
  ExpectedTypesError(module, (1u << kTypeNumber) | (1u << kTypeString));
  return false;
}

bool InterpretDate(TModuleBase* context, void* args) {
  auto* r = static_cast<DateParts*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  // Source order is day, month, year; the loop fills the fields through these pointers, with a
  // comma expected before the second and third.
  int32_t* parts[3] = {&r->day, &r->month, &r->year};
  for (int i = 0; i < 3; ++i) {
    unsigned char v[256] = {};
    uint8_t t = 0;
    if ((i && !ExpectChar(m, ',')) || !EvalArg(m, v, t) || !WholePart(m, v, t, *parts[i])) return false;
  }
  return ExpectChar(m, ')');
}

bool CompileDate(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  for (int i = 0; i < 3; ++i) {
    uint8_t t;
    // Numbers and texts alike: the type is tested when the code runs.
    if ((i && !ExpectChar(c, ',')) || !CompileExpr(c, b, t)) return false;
  }
  return ExpectChar(c, ')');
}

// The counterpart of CompileDate, which lets any type through: LoadAny returns the type along with
// the value, and WholePart tests it now.
bool LoadDate(TModuleBase* context, void* args) {
  auto* r = static_cast<DateParts*>(args);
  int32_t* parts[3] = {&r->day, &r->month, &r->year};
  for (int32_t* part : parts) {
    unsigned char v[256] = {};
    uint8_t t = 0;
    if (!LoadAny(context, v, t) || !WholePart(context, v, t, *part)) return false;
  }
  return true;
}

//--- ВРЕМЯ (hours, minutes [, seconds])

bool InterpretTime(TModuleBase* context, void* args) {
  auto* r = static_cast<TimeParts*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalNumberArg(m, r->hours) || !ExpectChar(m, ',') ||
      !EvalNumberArg(m, r->minutes))
    return false;
  // Set first, so that a call with two arguments gets 0 seconds.
  SetNum(r->seconds, 0);
  if (TryChar(m, ',') && !EvalNumberArg(m, r->seconds)) return false;
  return ExpectChar(m, ')');
}

// In code a byte tells whether the seconds follow (0) or are missing (1).
bool CompileTime(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeNumber) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeNumber))
    return false;
  bool seconds = TryChar(c, ',');
  // Stands between the minutes and the seconds in the code. LoadTime must take it at that point,
  // before it knows whether another value follows.
  if (!b->AppendByte(seconds ? 0 : 1)) return false;
  return (!seconds || CompileExprOfType(c, b, kTypeNumber)) && ExpectChar(c, ')');
}

bool LoadTime(TModuleBase* context, void* args) {
  auto* r = static_cast<TimeParts*>(args);
  if (!LoadValue(context, r->hours, 10, kTypeNumber) || !LoadValue(context, r->minutes, 10, kTypeNumber))
    return false;
  const uint8_t* missing = TakeCode(context, 1);
  if (!missing) return false;
  SetNum(r->seconds, 0);
  // A nonzero byte ends the load with the seconds left at 0.
  return *missing || LoadValue(context, r->seconds, 10, kTypeNumber);
}

// a brought into lo..hi cyclically (remainders truncated toward zero).
int Cyclic(long double x, int lo, int hi) {
  int64_t a = 0;
  WholeNumber(x, a);
  // Size of the cycle: 7 for 0..6, 12 for 1..12.
  int64_t d = hi - lo + 1;
  // Each side is counted from its own end, because % keeps the sign of the left operand. For
  // 1..12, 13 gives 1 + 12 % 12 = 1, 0 gives 12 + 0 % 12 = 12, and -1 gives 12 + (-1) % 12 = 11.
  return int(a < lo ? hi + (a - lo + 1) % d : lo + (a - lo) % d);
}

// Date arguments arrive as two raw bytes. They are copied because args carries no promise of
// alignment; TimeArg does the same with four.
DayNum DateArg(const void* args) {
  DayNum d;
  memcpy(&d, args, 2);
  return d;
}

TimeSecs TimeArg(const void* args) {
  TimeSecs t;
  memcpy(&t, args, 4);
  return t;
}

void SetDate(void* result, DayNum d) { memcpy(result, &d, 2); }
void SetTime(void* result, TimeSecs t) { memcpy(result, &t, 4); }

bool NumberOut(void* result, int n) {
  SetNum(result, n);
  return true;
}

// which is 0 for the day, 1 for the month and 2 for the year, the order in which DecodeDayNum
// fills the parts.
int DatePart(const void* args, int which) {
  int part[3];
  DecodeDayNum(DateArg(args), part[0], part[1], part[2]);
  return part[which];
}

// which is 0 for hours, 1 for minutes and 2 for seconds.
int TimePart(const void* args, int which) {
  int part[3];
  SecondsToHMS(TimeArg(args), part[0], part[1], part[2]);
  return part[which];
}

}  // namespace

bool builtins::RegisterDateTimeGroups() {
  return RegisterArgGroup(5, InterpretDate, CompileDate, LoadDate, sizeof(DateParts)) &&
         RegisterArgGroup(65, InterpretTime, CompileTime, LoadTime, sizeof(TimeParts));
}

namespace builtins {

bool RunDayOfMonth(TModuleBase*, void* args, void* result, uint8_t*) { return NumberOut(result, DatePart(args, 0)); }

bool RunMonth(TModuleBase*, void* args, void* result, uint8_t*) { return NumberOut(result, DatePart(args, 1)); }

bool RunYear(TModuleBase*, void* args, void* result, uint8_t*) { return NumberOut(result, DatePart(args, 2)); }

bool RunWeekday(TModuleBase*, void* args, void* result, uint8_t*) {
  int w = WeekdayOfDayNum(DateArg(args));
  // Sunday comes as 0 and is given to the program as 7, so its week runs from Monday 1 to Sunday
  // 7. RunWeekdayName brings 7 back to 0, so the two work together.
  SetNum(result, w == 0 ? 7 : w);
  return true;
}

bool RunWeekdayName(TModuleBase*, void* args, void* result, uint8_t*) {
  PStr text;
  // The program's own names, also when its dates follow Windows.
  PStrFromResId(uint16_t(kDayNames + Cyclic(Num(args), 0, 6)), text);
  SetText(result, text);
  return true;
}

bool RunMonthName(TModuleBase*, void* args, void* result, uint8_t*) {
  PStr text;
  // Months count from 1 and the ids from the first name, hence the - 1. Month 14 becomes 2 and
  // gives id 12074.
  PStrFromResId(uint16_t(kMonthNames + Cyclic(Num(args), 1, 12) - 1), text);
  SetText(result, text);
  return true;
}

bool RunNowTime(TModuleBase*, void*, void* result, uint8_t*) {
  SetTime(result, NowSeconds());
  return true;
}

bool RunDate(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<DateParts*>(args);
  // Months past 12 carry into the year: month 14 of 2023 gives 2023 + 13 / 12 = 2024 and 13 % 12 +
  // 1 = 2. Done in 64 bits, so that extreme arguments cannot overflow. Month 0 stays 0 and fails
  // the test below.
  int64_t year = int64_t(r->year) + (int64_t(r->month) - 1) / 12;
  int64_t month = (int64_t(r->month) - 1) % 12 + 1;
  // Years 100 to 199 are taken as counted from 1900 and cut to two digits: 124 becomes 24, which
  // FixTwoDigitYear then completes.
  if (year >= 100 && year <= 199) year %= 100;
  DayNum d = kNoDate;
  if (month >= 1 && year >= 0 && year <= 9999) {
    // The length of February depends on the full year, so the century is settled before the days
    // are compared.
    int fullYear = FixTwoDigitYear(int(year));
    if (r->day > DaysInMonth(int(month), fullYear)) {
      // Days past the month's end carry into the months after it.
      DayNum first = EncodeDayNum(1, int(month), int(year));
      // Day 31 of April is past its 30 days: the first of April plus 30 is the first of May. The
      // sum is 64-bit and compared with kLastDayNum before it is narrowed, since a large day would
      // otherwise wrap around to a wrong date.
      int64_t n = int64_t(first) + r->day - 1;
      if (first != kNoDate && n <= kLastDayNum) d = DayNum(n);
    } else {
      d = EncodeDayNum(r->day, int(month), int(year));
    }
  }
  // Stored before the test, so a failed call leaves kNoDate in the result along with the error.
  SetDate(result, d);
  if (d != kNoDate) return true;
  PStr text;
  PStrFromResId(kBadDate, text);
  ReportRunError(context, text);
  return false;
}

bool RunDateWords(TModuleBase*, void* args, void* result, uint8_t*) {
  PStr text;
  DateToLongText(DateArg(args), false, text);
  SetText(result, text);
  return true;
}

bool RunDateWords0(TModuleBase*, void* args, void* result, uint8_t*) {
  PStr text;
  DateToLongText(DateArg(args), true, text);
  SetText(result, text);
  return true;
}

bool RunWorkDate(TModuleBase*, void*, void* result, uint8_t*) {
  SetDate(result, WorkDate);
  return true;
}

bool RunPeriodStart(TModuleBase*, void*, void* result, uint8_t*) {
  SetDate(result, SettingsWord(ReportingBlock, kReportPeriodStartByte));
  return true;
}

bool RunPeriodEnd(TModuleBase*, void*, void* result, uint8_t*) {
  SetDate(result, SettingsWord(ReportingBlock, kReportPeriodEndByte));
  return true;
}

bool RunTime(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<TimeParts*>(args);
  uint8_t h = 0, m = 0, s = 0;
  // The first part that does not fit a byte stops the chain and fails the call, leaving the result
  // unset.
  if (!CheckByteValue(context, h, Num(r->hours)) || !CheckByteValue(context, m, Num(r->minutes)) ||
      !CheckByteValue(context, s, Num(r->seconds)))
    return false;
  SetTime(result, HMSToSeconds(h, m, s));
  return true;
}

bool RunHours(TModuleBase*, void* args, void* result, uint8_t*) { return NumberOut(result, TimePart(args, 0)); }

bool RunMinutes(TModuleBase*, void* args, void* result, uint8_t*) { return NumberOut(result, TimePart(args, 1)); }

bool RunSeconds(TModuleBase*, void* args, void* result, uint8_t*) { return NumberOut(result, TimePart(args, 2)); }

bool RunHoliday(TModuleBase*, void* args, void* result, uint8_t*) {
  SetLogical(result, IsHoliday(DateArg(args), nullptr));
  return true;
}

}  // namespace builtins

namespace builtins {

// Mode 2 gives the first day of the work period, mode 3 its last, and other modes the lock date,
// or 0 when there is none.
uint16_t DateLimit(uint8_t mode) {
  constexpr DayNum kLastWorkDay = 65378;  // 31.12.2078
  DayNum day = 0;
  if (mode != 2 && mode != 3) return GetLockDate(day) ? day : 0;
  DayNum from, to;
  // Without a period, or with one that has no start, the limits are as wide as they go: 0 for the
  // first day, 31.12.2078 for the last.
  if (!GetWorkPeriod(from, to) || from == kNoDate) return mode == 3 ? kLastWorkDay : 0;
  if (mode == 2) return from;
  // The arbitrary period keeps its last day; the others the day after it.
  return JournalSettingsBlock[kWorkPeriodKindByte] == kWorkPeriodArbitrary ? to : DayNum(to - 1);
}

std::string ProgramConfigPath() { return ConfigFilePath(); }

}  // namespace builtins
