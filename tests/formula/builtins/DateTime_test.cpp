// The date and time built-ins: building dates with carries, leap years and
// two-digit years, day counts across years, weekdays, names, times of day.
#include <fstream>

#include "BuiltinFixture.h"
#include "TestFolders.h"
#include "core/Dates.h"
#include "database/ProgramSettings.h"
#include "formula/compiler/Builtins.h"
#include "core/Holidays.h"

namespace {

// Adds nothing to BuiltinFixture, but gives the date and time cases a suite name of their own.
class DateTimeTest : public BuiltinFixture {};

// A number result comes back as raw bytes holding a ten-byte extended value. Only those ten bytes
// are copied, since long double may take more room than that, and memcpy puts no alignment demand
// on the buffer.
long double NumOf(const unsigned char* v) {
  long double x = 0;
  memcpy(&x, v, 10);
  return x;
}

TEST_F(DateTimeTest, DatesAndTimes) {
  // The leading "!" marks a case that must fail, and " | " separates the messages expected from
  // it.
  std::string badDate = "!Некорректная дата | Ошибка при выполнении встроенной функции ДАТА";
  // A day or month past its end carries on: day 31 of February 2021 is three days past the 28th,
  // so 3 March, and month 25 of 2020 is January 2022. The range is tested after the carry, so 32
  // December 2078 is refused as 1 January 2079. Weekday and month names wrap both ways: -1 is
  // Saturday and month 0 is December. Times wrap at 24 hours, yet each part must fit 0 to 255, so
  // 255 seconds give 00:04:15 and hour 300 is an error.
  CheckCases({
      {"ДАТА(31, 2, 2021)", "03.03.2021"},
      {"ДАТА(29, 2, 2024)", "29.02.2024"},
      {"ДАТА(29, 2, 2023)", "01.03.2023"},
      {"ДАТА(29, 2, 2000)", "29.02.2000"},
      {"ДАТА(29, 2, 1900)", "01.03.1900"},
      {"ДАТА(366, 1, 2024)", "31.12.2024"},
      {"ДАТА(366, 1, 2023)", "01.01.2024"},
      {"ДАТА(1, 13, 2020)", "01.01.2021"},
      {"ДАТА(1, 25, 2020)", "01.01.2022"},
      {"ДАТА(31, 4, 2020)", "01.05.2020"},
      {"ДАТА(1, 0, 2020)", badDate},
      {"ДАТА(0, 1, 2020)", badDate},
      {"ДАТА(1, 1, 5)", "01.01.2005"},
      {"ДАТА(1, 1, 105)", "01.01.2005"},
      {"ДАТА(1, 1, 75)", "01.01.1975"},
      {"ДАТА(1.5, 2.5, 2020.5)", "02.02.2020"},
      {"ДАТА(\"15\", \"6\", \"2020\")", "15.06.2020"},
      {"ДАТА(1, 1, ДА)", "!Ожидалось выражение одного из типов: число, строка"},
      {"ДАТА(1, \"x\", 2020)", "!Ожидалось выражение одного из типов: число, строка"},
      {"ДАТА(31, 12, 2078)", "31.12.2078"},
      {"ДАТА(1, 1, 2079)", badDate},
      {"ДАТА(32, 12, 2078)", badDate},
      {"ДАТА(31, 12, 1899)", badDate},
      {"ДАТА(100000, 1, 2020)", badDate},
      // Day counts across years and leap days.
      {"ДАТА(1, 1, 2025) - ДАТА(1, 1, 2024)", "366"},
      {"ДАТА(1, 1, 2024) - ДАТА(1, 1, 2023)", "365"},
      {"ДАТА(1, 3, 2000) - ДАТА(28, 2, 2000)", "2"},
      {"ДАТА(1, 3, 1900) - ДАТА(28, 2, 1900)", "1"},
      {"ЧИСЛО(ДАТА(29, 2, 2024))", "29"},
      {"МЕС(ДАТА(31, 12, 2020))", "12"},
      {"ГОД(ДАТА(31, 12, 2020))", "2020"},
      {"ГОД(ДАТА(1, 1, 49))", "2049"},
      {"ДЕНЬ(ДАТА(1, 1, 2024))", "1"},
      {"ДЕНЬ(ДАТА(7, 1, 2024))", "7"},
      {"ДЕНЬ(ДАТА(1, 1, 1900))", "1"},
      {"ДЕНЬ(ДАТА(29, 2, 2000))", "2"},
      {"ДЕНЬП(ДЕНЬ(ДАТА(7, 1, 2024)))", "\"Воскресенье\""},
      {"ДЕНЬП(0)", "\"Воскресенье\""},
      {"ДЕНЬП(3)", "\"Среда\""},
      {"ДЕНЬП(-1)", "\"Суббота\""},
      {"ДЕНЬП(8)", "\"Понедельник\""},
      {"МЕСП(1)", "\"Январь\""},
      {"МЕСП(12)", "\"Декабрь\""},
      {"МЕСП(13)", "\"Январь\""},
      {"МЕСП(0)", "\"Декабрь\""},
      {"МЕСП(-11)", "\"Январь\""},
      {"МЕСП(2.5)", "\"Февраль\""},
      {"ДАТАП(ДАТА(5, 3, 2024))", "\"5 марта 2024 г.\""},
      {"ДАТАП0(ДАТА(5, 3, 2024))", "\"05 марта 2024 г.\""},
      {"ДАТАП0(ДАТА(31, 12, 1999))", "\"31 декабря 1999 г.\""},
      {"ЧИСЛО(5)", "!Несоответствие типов", false},
      {"ВРЕМЯ(25, 0)", "01:00:00"},
      {"ВРЕМЯ(1, 90, 0)", "02:30:00"},
      {"ВРЕМЯ(23, 59, 60)", "00:00:00"},
      {"ВРЕМЯ(0, 0, 255)", "00:04:15"},
      {"ВРЕМЯ(300, 0)", "!Ожидалось значение в диапазоне от 0 до 255 | Ошибка при выполнении встроенной функции ВРЕМЯ"},
      {"ВРЕМЯ(-1, 0)", "!Ожидалось значение в диапазоне от 0 до 255 | Ошибка при выполнении встроенной функции ВРЕМЯ"},
      {"ЧАС(ВРЕМЯ(13, 45, 10))", "13"},
      {"МИНУТЫ(ВРЕМЯ(13, 45, 10))", "45"},
      {"СЕКУНДЫ(ВРЕМЯ(13, 45, 10))", "10"},
      {"ЧАС(1)", "!Несоответствие типов", false},
  });
}

TEST_F(DateTimeTest, EmptyValuesAndTheProgramsDates) {
  // The empty date and the empty time give 0.
  DayNum noDate = kNoDate;
  TimeSecs noTime = kNoTime;
  unsigned char result[256];
  for (const char* name : {"ЧИСЛО", "МЕС", "ГОД"}) {
    SCOPED_TRACE(name);
    // The name is converted first because the literals here are UTF-8 and the lookup gets ANSI
    // text.
    const TBuiltinEntry* e = FindBuiltinFunc(PStr(trw::Utf8ToAnsi(name)));
    ASSERT_TRUE(e->Run(module, &noDate, result, nullptr));
    EXPECT_EQ(NumOf(result), 0);
  }
  for (const char* name : {"ЧАС", "МИНУТЫ", "СЕКУНДЫ"}) {
    SCOPED_TRACE(name);
    const TBuiltinEntry* e = FindBuiltinFunc(PStr(trw::Utf8ToAnsi(name)));
    ASSERT_TRUE(e->Run(module, &noTime, result, nullptr));
    EXPECT_EQ(NumOf(result), 0);
  }
  // WorkDate is shared by the whole process, so it is saved here and put back below. The checks in
  // between are EXPECTs, which do not leave the test early and skip the restore.
  uint16_t savedWork = WorkDate;
  WorkDate = EncodeDayNum(15, 5, 2024);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, EncodeDayNum(1, 4, 2024));
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, EncodeDayNum(1, 7, 2024));
  EXPECT_EQ(Eval("ДАТА_ТЕК"), "15.05.2024");
  EXPECT_EQ(Eval("ДАТА_НАЧ"), "01.04.2024");
  EXPECT_EQ(Eval("ДАТА_КОН"), "01.07.2024");
  WorkDate = savedWork;
  // The clock's time is a time of day.
  std::string now = Eval("ВРЕМЯ_ТЕК");
  // The value depends on the clock, so only the length of HH:MM:SS can be checked.
  EXPECT_EQ(now.size(), 8u) << now;
  EXPECT_EQ(CompileExpr("ДАТА_ТЕК + 1"), "");
}

TEST_F(DateTimeTest, HolidaysOfTheCalendar) {
  // The calendar's file is found in the current folder.
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  std::string dir = trwtest::FreshTempFolder("trw_builtin_holidays");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a formula needs it. A four-digit key is a day and month of every year; the eight-digit
  // one holds for its own year, so 9 May is a holiday in 2024 and not in 2025.
  std::ofstream(dir + "\\holiday.ini") << "[HoliDay]\r\n0101=N\r\n0803=W\r\n09052024=V\r\n";
  SetCurrentDirectoryA(dir.c_str());
  // Drops a calendar that may have been loaded earlier, so that the answers below come from the
  // file just written.
  FreeHolidays();
  for (auto [text, expected] : {std::pair{"ПРАЗДНИК(ДАТА(1, 1, 2025))", "ДА"}, {"ПРАЗДНИК(ДАТА(2, 1, 2025))", "НЕТ"},
                                {"ПРАЗДНИК(ДАТА(8, 3, 2023))", "ДА"}, {"ПРАЗДНИК(ДАТА(9, 5, 2024))", "ДА"},
                                {"ПРАЗДНИК(ДАТА(9, 5, 2025))", "НЕТ"}})
    EXPECT_EQ(Eval(text), expected) << text;
  FreeHolidays();
  // Must come before RemoveTree, as Windows does not delete a folder that is the current one of a
  // process.
  SetCurrentDirectoryA(cwd);
  trwtest::RemoveTree(dir);
}

}  // namespace
