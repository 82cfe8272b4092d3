#include "accounting/WorkPeriod.h"

#include <gtest/gtest.h>

#include <cstring>

#include "database/ProgramSettings.h"

namespace {

// Keeps the settings that a test changes and puts them back.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memcpy(options, OptionsBlock, sizeof options);
    memcpy(reporting, ReportingBlock, sizeof reporting);
    memcpy(journal, JournalSettingsBlock, sizeof journal);
    lockDate = LockDateSetting;
    workDate = WorkDate;
  }
  void TearDown() override {
    memcpy(OptionsBlock, options, sizeof options);
    memcpy(ReportingBlock, reporting, sizeof reporting);
    memcpy(JournalSettingsBlock, journal, sizeof journal);
    LockDateSetting = lockDate;
    WorkDate = workDate;
  }
  uint8_t options[sizeof OptionsBlock], reporting[sizeof ReportingBlock];
  uint8_t journal[sizeof JournalSettingsBlock];
  uint16_t lockDate, workDate;
};

using WorkPeriod = SettingsTest;

TEST_F(WorkPeriod, PeriodsByKind) {
  WorkDate = EncodeDayNum(15, 5, 2024);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, EncodeDayNum(1, 1, 2023));
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, EncodeDayNum(1, 1, 2024));
  SetSettingsWord(JournalSettingsBlock, kWorkPeriodStartByte, EncodeDayNum(3, 2, 2020));
  SetSettingsWord(JournalSettingsBlock, kWorkPeriodEndByte, EncodeDayNum(9, 2, 2020));
  struct Case {
    int kind;
    bool ok;
    DayNum from, to;
  } cases[] = {
      {0, false, kNoDate, kNoDate},
      {1, true, EncodeDayNum(1, 1, 2023), EncodeDayNum(1, 1, 2024)},
      {2, true, EncodeDayNum(1, 4, 2024), EncodeDayNum(1, 7, 2024)},
      {3, true, EncodeDayNum(1, 5, 2024), EncodeDayNum(1, 6, 2024)},
      {4, true, EncodeDayNum(3, 2, 2020), EncodeDayNum(9, 2, 2020)},
      {5, false, kNoDate, kNoDate},
  };
  for (const Case& c : cases) {
    DayNum from = 1, to = 1;
    EXPECT_EQ(GetPeriodByKind(c.kind, from, to), c.ok) << c.kind;
    EXPECT_EQ(from, c.from) << c.kind;
    EXPECT_EQ(to, c.to) << c.kind;
    JournalSettingsBlock[kWorkPeriodKindByte] = static_cast<uint8_t>(c.kind);
    EXPECT_EQ(GetWorkPeriod(from, to), c.ok) << c.kind;
    EXPECT_EQ(from, c.from) << c.kind;
  }
  // The quarter of a date in its last month, across the year's end.
  WorkDate = EncodeDayNum(31, 12, 2024);
  DayNum from, to;
  ASSERT_TRUE(GetPeriodByKind(2, from, to));
  EXPECT_EQ(from, EncodeDayNum(1, 10, 2024));
  EXPECT_EQ(to, EncodeDayNum(1, 1, 2025));
}

TEST_F(WorkPeriod, TextIsEmptyWithoutAPeriod) {
  PStr text("old");
  JournalSettingsBlock[kWorkPeriodKindByte] = 0;
  FormatWorkPeriod(text);
  EXPECT_EQ(text.Len(), 0);
  JournalSettingsBlock[kWorkPeriodKindByte] = 3;
  WorkDate = EncodeDayNum(15, 5, 2024);
  FormatWorkPeriod(text);
  PStr expected;
  PeriodText(EncodeDayNum(1, 5, 2024), EncodeDayNum(1, 6, 2024), expected);
  EXPECT_EQ(text.View(), expected.View());
  EXPECT_GT(text.Len(), 0);
}

TEST_F(WorkPeriod, LockDateOnlyWhileSwitchedOn) {
  DayNum lock = EncodeDayNum(1, 3, 2024);
  DayNum date = 7;
  SetSettingsWord(OptionsBlock, kOptionsWordByte, 0x0011);
  SetLockDate(false, lock);
  EXPECT_FALSE(GetLockDate(date));
  EXPECT_EQ(date, 0);
  EXPECT_FALSE(IsBeforeLockDate(lock - 100));
  SetLockDate(true, lock);
  EXPECT_EQ(SettingsWord(OptionsBlock, kOptionsWordByte), 0x0011 | kLockSwitchFlag);
  ASSERT_TRUE(GetLockDate(date));
  EXPECT_EQ(date, lock);
  // The lock date itself is open; the day before is closed.
  EXPECT_FALSE(IsBeforeLockDate(lock));
  EXPECT_TRUE(IsBeforeLockDate(lock - 1));
  EXPECT_FALSE(IsBeforeLockDate(lock + 1));
  EXPECT_FALSE(IsBeforeLockDate(kNoDate));
  // Other bits of the options word leave the switch alone.
  SetSettingsWord(OptionsBlock, kOptionsWordByte, 0xFFFF & ~kLockSwitchFlag);
  EXPECT_FALSE(IsBeforeLockDate(lock - 1));
}

}  // namespace
