// The texts typed into number, date and time fields: what is valid while
// typing, what a text reads as, and how a number shows for typing and when the
// field is left.
#include <gtest/gtest.h>

#include "blankwin/blankview/FieldText.h"
#include "core/Dates.h"
#include "core/UiText.h"

namespace {

TEST(FieldText, NumberTextsAreCheckedAndReadAsTyped) {
  struct Case {
    const char* text;
    bool valid;
    double value;
  } cases[] = {
      {"", true, 0},         {"-", true, 0},          {"+", true, 0},        {".", true, 0},
      {"12.", true, 12},     {" 12.5 ", true, 12.5},  {"-7.25", true, -7.25}, {"007", true, 7},
      {"12a", false, 0},     {"1.2.3", false, 0},     {"--1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsNumberTextValid(c.text), c.valid);
    EXPECT_DOUBLE_EQ(double(ReadNumberText(c.text)), c.value);
  }
}

TEST(FieldText, NumbersShowWithTheFieldsDecimalsAndDisplayForm) {
  EXPECT_EQ(NumberInputText(1234.5L, 2), "1234.50");
  EXPECT_EQ(NumberInputText(2.675L, 2), "2.68");  // the money rounding, halves away from zero
  EXPECT_EQ(NumberInputText(12.5L, 0), "13");
  EXPECT_EQ(NumberInputText(0.125L, -1), "0.125");
  EXPECT_EQ(NumberInputText(7, -1), "7");
  EXPECT_EQ(NumberDisplayText("12.50", 8, true), "00012.50");
  EXPECT_EQ(NumberDisplayText("12.50", 8, false), "12.50");
  EXPECT_EQ(NumberDisplayText("123456.00", 6, false), "*********");
}

TEST(FieldText, DatesAndTimesReadBackWhatTheyShowAndRefuseTheRest) {
  BindLangLibrary();
  InitDateSettings();
  DayNum day = EncodeDayNum(5, 3, 2024);
  std::string shown = DateInputText(day);
  EXPECT_EQ(ReadDateText(shown), int32_t(day));
  EXPECT_EQ(ReadDateText("45.13.2024"), -1);
  EXPECT_EQ(ReadDateText(""), -1);
  EXPECT_EQ(ReadTimeText(TimeInputText(3723)), 3723);
  EXPECT_EQ(TimeInputText(3723), "01:02:03");
  EXPECT_EQ(ReadTimeText("25:61:00"), -1);
}

}  // namespace
