// The range fields of the journal filter dialog: what a typed text bounds and
// how a bound is shown again.
#include <gtest/gtest.h>

#include "accwindows/JournalFilterDialog.h"

namespace {

TEST(JournalFilterRanges, TypedTextsBoundOnlyWhatTheyCanMean) {
  // A text that is no whole number within int32_t, such as "12x" or 99999999999, leaves its side
  // open. Zero depends on the side: as a lower bound it gives kHozNumNoFrom, as an upper bound it
  // stays 0.
  struct {
    const char* text;
    bool upper;
    int32_t number;
  } numbers[] = {{"", false, kHozNumNoFrom}, {"", true, kHozNumNoTo},  {"0", false, kHozNumNoFrom},
                 {"-5", false, kHozNumNoFrom}, {"0", true, 0},        {"12", false, 12},
                 {"12x", true, kHozNumNoTo},  {"99999999999", false, kHozNumNoFrom}};
  for (const auto& c : numbers) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HozOpNumberFromText(PStr(c.text), c.upper), c.number);
  }
  // Unlike numbers, sums keep zero and negative lower bounds. Results are whole kopecks: 10.006 is
  // 1000.6 kopecks and becomes 1001.
  struct {
    const char* text;
    bool upper;
    Kopecks sum;
  } sums[] = {{"", false, kHozSumNoFrom}, {"abc", true, kHozSumNoTo}, {"0", false, 0},
              {"10.006", true, 1001},      {"-2.5", false, -250},     {"1e30", true, kHozSumNoTo}};
  for (const auto& c : sums) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HozOpSumFromText(PStr(c.text), c.upper), c.sum);
  }
}

TEST(JournalFilterRanges, BoundsShowAsTheyWereTyped) {
  EXPECT_EQ(HozOpNumberText(kHozNumNoFrom, false), "");
  EXPECT_EQ(HozOpNumberText(kHozNumNoTo, true), "");
  // An upper bound of 0 shows as empty, although typing "0" gives that very bound.
  EXPECT_EQ(HozOpNumberText(0, true), "");
  EXPECT_EQ(HozOpNumberText(7, false), "7");
  EXPECT_EQ(HozOpSumText(kHozSumNoFrom, false), "");
  EXPECT_EQ(HozOpSumText(kHozSumNoTo, true), "");
  // The sums are compared, not the texts: 10.5 may be shown with other digits as long as it reads
  // back as 1050 kopecks.
  for (const char* typed : {"0", "10.5", "-3", "1234567.89"}) {
    SCOPED_TRACE(typed);
    Kopecks sum = HozOpSumFromText(PStr(typed), false);
    EXPECT_EQ(HozOpSumFromText(PStr(HozOpSumText(sum, false)), false), sum);
  }
}

}  // namespace
