// Day numbers, date and time pictures, periods and their texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/Dates.h"
#include "core/IniFile.h"
#include "core/Text1251.h"

namespace {

// An impossible date gives kNoDate and no error, so a mistyped case would quietly test "no date".
DayNum D(int day, int month, int year) { return EncodeDayNum(day, month, year); }

// Day 0 is 1 January 1900, and 0xFFFF means no date. 1900 was not a leap year, so 28 February is
// 58 and 1 March is 59. Years of two digits are placed in a century: 24 is read as 2024 and 75 as
// 1975.
TEST(DayNums, EncodeKnownDays) {
  struct Case {
    int d, m, y;
    int n;
  } cases[] = {
      {1, 1, 1900, 0},      {31, 1, 1900, 30},      {28, 2, 1900, 58},  {1, 3, 1900, 59},
      {29, 2, 1900, 0xFFFF}, {1, 1, 2000, 36524},  {29, 2, 2000, 36583}, {31, 12, 2078, 65378},
      {1, 1, 2079, 0xFFFF}, {31, 4, 2024, 0xFFFF}, {0, 1, 2024, 0xFFFF}, {1, 13, 2024, 0xFFFF},
      {1, 1, 24, 45290},    {1, 1, 75, 27393},     {31, 12, 1899, 0xFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeDayNum(c.d, c.m, c.y), c.n) << c.d << "." << c.m << "." << c.y;
  // Day 0 was a Monday, and Monday counts as 1 here.
  EXPECT_EQ(WeekdayOfDayNum(0), 1);
  EXPECT_EQ(WeekdayOfDayNum(D(14, 12, 2026)), 1);
  // This function counts from Monday as 0, unlike WeekdayOfDayNum; 1 June 1998 was a Monday.
  EXPECT_EQ(DayNumOfWeekday(0), D(1, 6, 1998));
}

TEST(DayNums, EveryValidDayDecodesToItself) {
  // Starting from the day before day 0 lets the first turn of the loop pass the same check as the
  // others.
  int previousDay = 31, previousMonth = 12, previousYear = 1899;
  for (int n = 0; n <= kLastDayNum; ++n) {
    int d, m, y;
    DecodeDayNum(static_cast<DayNum>(n), d, m, y);
    ASSERT_TRUE(IsValidDate(d, m, y)) << n;
    ASSERT_EQ(EncodeDayNum(d, m, y), n);
    // consecutive days: the next day of the month, or the first of the next month
    bool next = (d == previousDay + 1 && m == previousMonth && y == previousYear) ||
                (d == 1 && previousDay == DaysInMonth(previousMonth, previousYear) &&
                 (m == previousMonth % 12 + 1) && y == previousYear + (m == 1));
    // Checking the order as well as the round trip catches an encoder and decoder that share the
    // same mistake, such as a skipped day.
    ASSERT_TRUE(next) << n;
    previousDay = d, previousMonth = m, previousYear = y;
  }
  // Day numbers past the last valid day are no date, never a day of 2079.
  for (int n : {kLastDayNum + 1, 65500, 0xFFFF}) {
    // Set to 9 beforehand, so a sum of 0 shows that the decoder itself cleared the three values.
    int d = 9, m = 9, y = 9;
    DecodeDayNum(static_cast<DayNum>(n), d, m, y);
    EXPECT_EQ(d + m + y, 0) << n;
  }
}

// A day missing from the target month runs over into the next: 31 January plus one month is 31
// February, which gives 3 March in 2023 and 2 March in the leap year 2024. A result outside the
// valid range gives kNoDate, and kNoDate stays kNoDate.
TEST(DayNums, AddMonthsYearsAndDays) {
  struct Case {
    DayNum n;
    int days, months, years;
    DayNum expected;
  } cases[] = {
      {D(31, 1, 2023), 0, 1, 0, D(3, 3, 2023)},   {D(15, 1, 2024), 0, -12, 0, D(15, 1, 2023)},
      {D(15, 3, 2024), 0, -14, 0, D(15, 1, 2023)}, {D(15, 3, 2024), 0, -3, 0, D(15, 12, 2023)},
      {D(31, 1, 2024), 0, 1, 0, D(2, 3, 2024)},    {D(10, 5, 2024), 25, 0, 1, D(4, 6, 2025)},
      {D(1, 1, 1900), -1, 0, 0, kNoDate},          {D(31, 12, 2078), 1, 0, 0, kNoDate},
      {D(15, 6, 2078), 0, 7, 0, kNoDate},          {kNoDate, 1, 0, 0, kNoDate},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AddToDayNum(c.n, c.days, c.months, c.years), c.expected) << c.n;
  int days, years, months;
  // The later date comes first, and the results come out as days, years, months. From 15 January
  // 2023 a year and a month lead to 15 February 2024, and 17 more days to 3 March.
  DayNumDiffYMD(D(3, 3, 2024), D(15, 1, 2023), days, years, months);
  EXPECT_EQ(years, 1);
  EXPECT_EQ(months, 1);
  EXPECT_EQ(days, 17);
}

TEST(DateTexts, Pictures) {
  DayNum march5 = D(5, 3, 2024);
  // Small letters pad with zeros and capitals with spaces. For no date the digits turn into blanks
  // but the separators stay, so the text keeps its width; 65400 lies past the last valid day,
  // 65378, and is treated the same way.
  struct Case {
    const char* picture;
    DayNum n;
    const char* text;
  } formats[] = {{"dd.mm.yyyy", march5, "05.03.2024"}, {"DD.MM.YYYY", march5, " 5. 3.2024"},
                 {"dd.mm.yyyy", kNoDate, "  .  .    "}, {"dd/mm/yy", march5, "05/03/24"},
                 {"yyyy-mm-dd", march5, "2024-03-05"}, {"dd.mm.yyyy", 65400, "  .  .    "}};
  PStr text;
  for (const auto& c : formats) {
    FormatDatePicture(PStr(c.picture), c.n, text);
    EXPECT_EQ(text.View(), c.text) << c.picture;
  }
  // Parsing follows the picture position by position, so "5.3.2024" is refused for "dd.mm.yyyy"
  // while "05.03.2024" is read. A well-formed text of an impossible day, such as 30 February, also
  // gives kNoDate.
  struct Parse {
    const char* picture;
    const char* text;
    DayNum n;
  } parses[] = {{"dd.mm.yyyy", "5.3.2024", kNoDate},     {"dd.mm.yyyy", "05.03.2024", march5},
                {"dd.mm.yy", "05.03.24", march5},         {"DD.MM.YYYY", " 5. 3.2024", march5},
                {"dd.mm.yyyy", "30.02.2024", kNoDate},    {"dd.mm.yyyy", "0x.03.2024", kNoDate},
                {"dd.mm.yyyy", "31.12.2079", kNoDate}};
  for (const auto& c : parses)
    EXPECT_EQ(ParseDatePicture(PStr(c.picture), PStr(c.text)), c.n) << c.text;
  DayNumToText(march5, text);
  EXPECT_EQ(text.View(), "05.03.2024");
  EXPECT_EQ(TextToDayNum(PStr("05.03.2024")), march5);
  DateToLongText(march5, true, text);
  EXPECT_EQ(text.View(), "05 марта 2024 г."_ru);
  DateToLongText(kNoDate, false, text);
  EXPECT_EQ(text.View(), "???");
  PStr picture("d MMMM yyyy");
  // A single d is widened to dd, so the day takes two digits.
  LongDatePictureTwoDigitDay(picture);
  EXPECT_EQ(picture.View(), "dd MMMM yyyy");
  EXPECT_EQ(GetDateSeparator(), '.');
}

TEST(DateTexts, NamesOfMonthsAndDays) {
  PStr text;
  MonthName(D(5, 3, 2024), text);
  EXPECT_EQ(text.View(), "Март"_ru);
  MonthName(kNoDate, text);
  EXPECT_EQ(text.View(), "");
  // The two name functions count differently: for the full name 0 is Sunday, for the short one 0
  // is Monday, so 1 is Tuesday and 6 is Sunday. An index cannot be passed from one to the other.
  DayOfWeekName(0, text);
  EXPECT_EQ(text.View(), "Воскресенье"_ru);
  DayOfWeekShortName(1, text);
  EXPECT_EQ(text.View(), "Вт"_ru);
  DayOfWeekShortName(6, text);
  EXPECT_EQ(text.View(), "Вс"_ru);
}

TEST(Times, PicturesAndParsing) {
  PStr text;
  // With "te" in the picture the clock has twelve hours: 13:05 becomes 01:05 pm, and half past
  // midnight 12:30 am.
  FormatTimePicture(PStr("hh:mm te"), HMSToSeconds(13, 5, 0), text);
  EXPECT_EQ(text.View(), "01:05 pm");
  FormatTimePicture(PStr("hh:mm te"), HMSToSeconds(0, 30, 0), text);
  EXPECT_EQ(text.View(), "12:30 am");
  FormatTimePicture(PStr("hh:mm:ss"), kNoTime, text);
  EXPECT_EQ(text.View(), "  :  :  ");
  SecondsToTimeText(HMSToSeconds(7, 5, 9), text);
  EXPECT_EQ(text.View(), "07:05:09");
  // Single digits are enough, and seconds may be left out: "7:5" is 7 * 3600 + 5 * 60 = 25500. An
  // empty text is midnight, 0, and not kNoTime.
  struct Case {
    const char* text;
    TimeSecs t;
  } cases[] = {{"7:5", 25500}, {"24:00", kNoTime}, {"10:300", kNoTime}, {"", 0},
               {"1:2:3", 3723}, {"1:2:3:4", kNoTime}, {"x", kNoTime}, {"23:59:59", 86399}};
  for (const auto& c : cases) EXPECT_EQ(ParseTimeText(PStr(c.text)), c.t) << c.text;
  // Hours past the end of the day wrap round: 25:00 is 01:00, or 3600 seconds, and so is 23:00
  // plus two hours.
  EXPECT_EQ(HMSToSeconds(25, 0, 0), 3600);
  EXPECT_EQ(TimeAdd(HMSToSeconds(23, 0, 0), 2, 0, 0), 3600);
  EXPECT_EQ(TimeDiff(100, 40), 60);
}

TEST(Periods, StartsAndTexts) {
  DayNum sunday = D(13, 12, 2026);
  // Weeks start on Monday, so the day after this Sunday opens the next one.
  EXPECT_EQ(NextPeriodStart(sunday, kPeriodWeek, 65000), sunday + 1);
  EXPECT_EQ(NextPeriodStart(D(2, 3, 2024), kPeriodFiveDays, 65000), D(6, 3, 2024));
  // The last five-day period stretches to the end of the month: from 27 March the next start is 1
  // April, not 31 March.
  EXPECT_EQ(NextPeriodStart(D(27, 3, 2024), kPeriodFiveDays, 65000), D(1, 4, 2024));
  EXPECT_EQ(NextPeriodStart(D(2, 2, 2024), kPeriodQuarter, 65000), D(1, 4, 2024));
  // The third argument is an upper limit. The next year would start on 1 January 2025, past the
  // limit, so the limit comes back; an unknown period kind gives the limit too.
  EXPECT_EQ(NextPeriodStart(D(2, 2, 2024), kPeriodYear, D(1, 6, 2024)), D(1, 6, 2024));
  EXPECT_EQ(NextPeriodStart(D(2, 2, 2024), 9, 1234), 1234);
  // Both ends are included, so stopping a day short of 31 March is not a whole quarter.
  EXPECT_TRUE(IsWholePeriod(D(1, 1, 2024), D(31, 3, 2024), kPeriodQuarter));
  EXPECT_FALSE(IsWholePeriod(D(1, 1, 2024), D(30, 3, 2024), kPeriodQuarter));

  // The second date is the day after the period. In the last case 1 March goes in and the text
  // ends with 29 February.
  struct Case {
    DayNum first, afterLast;
    const char* text;
  } cases[] = {
      {D(1, 1, 2024), D(1, 4, 2024), "I кв.2024"_ru},  {D(1, 1, 2024), D(1, 1, 2025), "год 2024"_ru},
      {D(1, 1, 2024), D(1, 7, 2024), "полугодие 2024"_ru},
      {D(1, 1, 2024), D(1, 10, 2024), "9 мес. 2024"_ru}, {D(1, 2, 2024), D(1, 3, 2024), "02.2024"},
      {D(1, 10, 2024), D(1, 1, 2025), "IV кв.2024"_ru},
      {D(5, 2, 2024), D(1, 3, 2024), "с 05.02.2024 по 29.02.2024"_ru},
  };
  PStr text;
  for (const auto& c : cases) {
    PeriodText(c.first, c.afterLast, text);
    EXPECT_EQ(text.View(), c.text);
  }
  // The 15th falls in the second ten days of the month, hence "II".
  PeriodStartText(D(15, 3, 2024), kPeriodTenDays, text);
  EXPECT_EQ(text.View(), "II.03.2024");
  // Here the second date is the last day itself, unlike PeriodText. A whole month shortens to
  // "03.2024"; starting on the 2nd spells out both dates.
  PeriodRangeText(D(1, 3, 2024), D(31, 3, 2024), kPeriodMonth, text);
  EXPECT_EQ(text.View(), "03.2024");
  PeriodRangeText(D(2, 3, 2024), D(31, 3, 2024), kPeriodMonth, text);
  EXPECT_EQ(text.View(), "02.03.2024-31.03.2024");
}

TEST(Stopwatch, CountsForward) {
  StopwatchInit();
  int64_t start = StopwatchNow();
  EXPECT_GT(start, 0);
  // Zero is allowed, as the clock may not have moved between two calls.
  EXPECT_GE(StopwatchElapsed(start), 0.0);
  EXPECT_DOUBLE_EQ(StopwatchSeconds(start, start), 0.0);
}

}  // namespace

namespace {

// With "DateAsInWin" on, dates follow the Windows regional settings, and the
// switch is kept in the user settings file.
TEST(DateTexts, WindowsModeIsKeptInTheUserSettings) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // The name function is a lambda without captures; it can still reach a static, but not a plain
  // local.
  static std::string ini;
  ini = std::string(temp) + "trw_dates_test.ini";
  // A file left by an earlier run could hold the very value looked for below.
  DeleteFileA(ini.c_str());
  TAppIniNames names;
  names.UserIniName = [](std::string* name) {
    *name = ini;
    return true;
  };
  SetAppIniNames(names);

  SetDatesFollowWindows(true);
  EXPECT_TRUE(DatesFollowWindows());
  // The default passed is the opposite of the value expected, here and after switching off, so the
  // check passes only if the file really holds the setting.
  EXPECT_TRUE(IniReadBool(ini, "Options", "DateAsInWin", false));
  DayNum march5 = EncodeDayNum(5, 3, 2024);
  SYSTEMTIME st;
  DayNumToSystemTime(march5, st);
  char expected[64];
  // The expected text comes from Windows, so the test holds under whatever regional settings the
  // machine has.
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, expected, sizeof expected);
  PStr text;
  DayNumToText(march5, text);
  EXPECT_EQ(text.View(), expected);
  EXPECT_EQ(TextToDayNum(text), march5);
  DateToLongText(march5, true, text);
  EXPECT_NE(text.View(), "???");
  // The wording of the long date varies with those settings, so only the two-digit day is looked
  // for.
  EXPECT_NE(text.View().find("05"), std::string_view::npos);

  SetDatesFollowWindows(false);
  EXPECT_FALSE(IniReadBool(ini, "Options", "DateAsInWin", true));
  DayNumToText(march5, text);
  EXPECT_EQ(text.View(), "05.03.2024");
  // The names and the file are dropped together, so later tests do not read settings through this
  // one.
  SetAppIniNames(TAppIniNames{});
  DeleteFileA(ini.c_str());
}

}  // namespace
