/*
 * Checks how period and lock-date settings, kept as words and bytes in global blocks, turn into
 * dates, text and answers. The tests write raw settings and WorkDate first, then call the function
 * under test and compare its results or the words it stored. Because these globals outlive a
 * single test, the fixture copies them beforehand and restores them afterwards. The end of a
 * period is the first day after it, so May 2024 runs from 1 May to 1 June.
 */
#include "accounting/WorkPeriod.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/TItemList.h"
#include "core/UiHooks.h"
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
  // Runs even when a failed ASSERT leaves the test body early, so changed settings do not leak
  // into later tests.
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

// Kind 1 takes the reporting period and kind 4 the stored work period, both unaffected by
// WorkDate. Kinds 2 and 3 are worked out from WorkDate: 15 May 2024 gives the quarter from 1 April
// to 1 July and the month from 1 May to 1 June.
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
    // Starting from 1 shows that a refused kind overwrites both dates with kNoDate instead of
    // leaving them alone.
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
  // Month 12 belongs to the quarter starting in month 10, and three months on the end must roll
  // over to January 2025.
  ASSERT_TRUE(GetPeriodByKind(2, from, to));
  EXPECT_EQ(from, EncodeDayNum(1, 10, 2024));
  EXPECT_EQ(to, EncodeDayNum(1, 1, 2025));
}

TEST_F(WorkPeriod, TextIsEmptyWithoutAPeriod) {
  // The old text must be cleared when kind 0 yields no period.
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
  // Without this check, two empty texts would also compare equal.
  EXPECT_GT(text.Len(), 0);
}

TEST_F(WorkPeriod, LockDateOnlyWhileSwitchedOn) {
  DayNum lock = EncodeDayNum(1, 3, 2024);
  DayNum date = 7;
  // Bits 0x0011 are set beforehand to show that SetLockDate changes only its own flag in the
  // shared options word.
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
  // The lock date is untouched here, yet with the switch bit clear even the day before it counts
  // as open.
  EXPECT_FALSE(IsBeforeLockDate(lock - 1));
}

// Lives at namespace scope so that the captureless lambda given to the hooks can read it.
HWND gPeriodNotices = nullptr;

// A period is stored only when its first day is before its end, and only a
// new one is announced to the windows.
TEST_F(WorkPeriod, TheReportingPeriodIsStoredAndAnnouncedOnlyWhenNew) {
  // A message-only window gets a queue for posted notices without showing anything on screen.
  gPeriodNotices = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(gPeriodNotices);
  TUiHooks hooks;
  hooks.MainWindow = [] { return gPeriodNotices; };
  SetUiHooks(hooks);
  const DayNum y2023 = EncodeDayNum(1, 1, 2023), y2024 = EncodeDayNum(1, 1, 2024), y2027 = EncodeDayNum(1, 1, 2027);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, y2023);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, y2024);
  struct TCase {
    const char* name;
    DayNum first, end;
    TPeriodChange answer;
    DayNum storedFirst, storedEnd;
  } cases[] = {
      {"one day", y2027, y2027, TPeriodChange::Refused, y2023, y2024},
      {"end before start", y2027, y2024, TPeriodChange::Refused, y2023, y2024},
      {"no end", y2023, kNoDate, TPeriodChange::Refused, y2023, y2024},
      {"the same period", y2023, y2024, TPeriodChange::Same, y2023, y2024},
      {"a new end", y2023, y2027, TPeriodChange::Changed, y2023, y2027},
      {"a new start", y2024, y2027, TPeriodChange::Changed, y2024, y2027},
  };
  // The rows run in order on the same settings: "a new start" begins from the 2023 to 2027 period
  // that "a new end" has just stored.
  for (const TCase& c : cases) {
    EXPECT_EQ(SetReportPeriod(c.first, c.end), c.answer) << c.name;
    EXPECT_EQ(SettingsWord(ReportingBlock, kReportPeriodStartByte), c.storedFirst) << c.name;
    EXPECT_EQ(SettingsWord(ReportingBlock, kReportPeriodEndByte), c.storedEnd) << c.name;
    MSG msg;
    std::vector<WPARAM> notices;
    // Removing the messages empties the queue, so a notice from one row cannot be counted in the
    // next.
    while (PeekMessageA(&msg, gPeriodNotices, kAppNotifyMessage, kAppNotifyMessage, PM_REMOVE))
      notices.push_back(msg.wParam);
    EXPECT_EQ(notices, c.answer == TPeriodChange::Changed ? std::vector<WPARAM>{kCmPeriodChanged} : std::vector<WPARAM>{})
        << c.name;
  }
  // The hooks are reset before the window goes, so MainWindow never hands out a destroyed handle.
  SetUiHooks(TUiHooks{});
  DestroyWindow(gPeriodNotices);
  gPeriodNotices = nullptr;
}

}  // namespace
