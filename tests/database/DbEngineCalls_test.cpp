/*
 * Checks the conversions between the database engine's values and the program's own: BCD amounts
 * and kopecks, engine dates and day numbers, and texts prepared for SQL. Amounts to be read are
 * packed by hand with Bcd, while amounts written are turned into text by the engine, so that test
 * starts and stops it itself. The last test runs on the DbTableTest fixture, whose database it
 * queries.
 */
#include "database/DbEngineCalls.h"

#include <gtest/gtest.h>

#include "DbTestTable.h"
#include "ModalScript.h"

namespace {

using dbtest::DbTableTest;

// Packs two digits to a byte, the first in the high half: "12346" becomes 12 34 60 in hex. The top
// bit of signPlaces is the sign and the rest the decimal places, so 2 places and negative give
// 0x82. Digits are ORed in, which relies on a new DbeBcd having them at zero.
DbeBcd Bcd(const char* digits, uint8_t places, bool negative = false) {
  DbeBcd b;
  b.precision = static_cast<uint8_t>(strlen(digits));
  b.signPlaces = static_cast<uint8_t>(places | (negative ? 0x80 : 0));
  for (size_t i = 0; digits[i]; ++i) {
    uint8_t v = static_cast<uint8_t>(digits[i] - '0');
    b.digits[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? v << 4 : v);
  }
  return b;
}

// Halves go to the even kopeck: 12.345 is 1234.5 kopecks and gives 1234, 12.355 is 1235.5 and
// gives 1236.
TEST(DbConversions, BcdToKopecksRoundsOnceToEven) {
  struct Case {
    const char* digits;
    uint8_t places;
    bool negative;
    Kopecks expected;
  } cases[] = {
      {"12346", 3, false, 1235}, {"12345", 3, false, 1234}, {"12355", 3, false, 1236},
      {"7", 0, false, 700},      {"00012", 2, true, -12},   {"", 2, false, 0},
      {"1234567890123456", 2, false, 1234567890123456},
      // Once, not place by place: 0.1451 would go by 0.145 to 0.14.
      {"1451", 4, false, 15},    {"12451", 4, true, -125},  {"0050", 4, true, 0},
      // Every kept digit dropped, or more places than digits.
      {"6", 3, false, 1},        {"5", 3, false, 0},        {"15", 3, false, 2},
      {"7", 5, false, 0},        {"96", 4, false, 1},
      {"9223372036854775807", 2, true, -9223372036854775807},
      {"92233720368547758065", 3, false, 9223372036854775806},
      {"92233720368547758", 0, false, 9223372036854775800},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a conversion that reports success without storing a result is caught.
    Kopecks k = -1;
    EXPECT_TRUE(BcdToKopecks(Bcd(c.digits, c.places, c.negative), k)) << c.digits;
    EXPECT_EQ(k, c.expected) << c.digits << "/" << int(c.places);
  }
  // Beyond 64 bits, also by the rounding or the kopecks added, and digits that are none.
  struct Refused {
    const char* digits;
    // In order: one above the largest 64-bit value; a half that rounds up past it; a whole number
    // that passes it when multiplied by 100; and twenty nines.
    uint8_t places;
  } refused[] = {{"9223372036854775808", 2}, {"92233720368547758075", 3}, {"92233720368547759", 0},
                 {"99999999999999999999", 2}};
  for (const Refused& c : refused) {
    Kopecks k = -1;
    EXPECT_FALSE(BcdToKopecks(Bcd(c.digits, c.places), k)) << c.digits;
  }
  DbeBcd bad = Bcd("12", 2);
  // The low half is 10, which is no decimal digit.
  bad.digits[0] = 0x1A;
  Kopecks k = -1;
  EXPECT_FALSE(BcdToKopecks(bad, k));
}

TEST(DbConversions, KopecksToBcdAndBackThroughTheEngine) {
  ASSERT_EQ(DbeInit(), kDbeOk);
  struct Case {
    Kopecks value;
    uint8_t places;
    // More places pad with zeros; fewer round to even, so 1.25 at one place is "1.2".
    const char* text;
  } cases[] = {{123456, 2, "1234.56"}, {-5, 2, "-0.05"}, {123456, 4, "1234.5600"}, {125, 1, "1.2"}, {0, 2, "0.00"}};
  for (const Case& c : cases) {
    DbeBcd b;
    ASSERT_TRUE(KopecksToBcd(b, c.places, c.value));
    std::string text;
    ASSERT_EQ(DbeBcdToText(b, &text), kDbeOk);
    EXPECT_EQ(text, c.text);
  }
  DbeExit();
}

// Read again, and after other dates in between (dates 256 days apart share
// a kept place): every engine date gives its own day.
TEST(DbConversions, EngineDatesGiveTheirOwnDayEveryTime) {
  DayNum first = EncodeDayNum(1, 1, 1990), last = EncodeDayNum(31, 12, 2030);
  for (int pass = 0; pass < 2; ++pass)
    for (DayNum day = first; day <= last; day = static_cast<DayNum>(day + 1)) {
      // Converting the day 256 later takes over the place this day was kept in, so the second pass
      // meets places holding another date. Near the end of the range the first day stands in.
      for (DayNum other : {day, static_cast<DayNum>(day + 256 <= last ? day + 256 : first)}) {
        int32_t engine = 0;
        DayNumToEngineDate(engine, other);
        ASSERT_EQ(EngineDateToDayNum(engine), other) << pass;
      }
    }
  // Asked twice so that an answer kept from the first call is checked too.
  EXPECT_EQ(EngineDateToDayNum(0), kNoDate);
  EXPECT_EQ(EngineDateToDayNum(0), kNoDate);
}

TEST(DbConversions, SqlHelpers) {
  EXPECT_EQ(SqlQuoteChar("abc"), '\'');
  EXPECT_EQ(SqlQuoteChar("a\"b"), '\'');
  // 0 means the text holds an apostrophe and can't simply be put in single quotes.
  EXPECT_EQ(SqlQuoteChar("a'b"), 0);
  std::string doubled;
  DoubleSingleQuotes("it's 'x'", doubled);
  EXPECT_EQ(doubled, "it''s ''x''");
  char buffer[32];
  // Only the asterisk is translated; the question mark passes through unchanged.
  WildcardToSqlPattern(PStr("*01*?x"), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "%01%?x");
}

TEST_F(DbTableTest, EngineStartsWithDayMonthYearDates) {
  PStr text;
  GetDbDateOrder(EncodeDayNum(7, 3, 2024), text);
  EXPECT_EQ(text.View(), "07.03.2024");
  int32_t engine = 0;
  DayNumToEngineDate(engine, EncodeDayNum(29, 2, 2000));
  EXPECT_EQ(EngineDateToDayNum(engine), EncodeDayNum(29, 2, 2000));
  EXPECT_EQ(EngineDateToDayNum(-5), kNoDate);
  PStr own;
  LoadOwnText(11711, own);
  EXPECT_EQ(own.View(), "SELECT * FROM %s WHERE %s=%d");
  TModalRecorder boxes;
  uint32_t count = 9;
  // Either a refusal or a count of 0 passes. Starting at 9 makes a reported success with an
  // untouched count fail.
  EXPECT_FALSE(CountSqlRows(db, "SELECT * FROM NOSUCH", count) && count);
}

}  // namespace
