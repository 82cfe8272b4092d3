// The reporting period dialog: the midnight mode as list and bits, the
// order check, the midnight list greyed away from today, and what OK and
// Cancel leave in the settings.
#include "shell/ReportingPeriod.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "KeyDrive.h"
#include "ModalScript.h"
#include "accounting/WorkPeriod.h"
#include "accwindows/ReportSettings.h"
#include "core/TItemList.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDateInput.h"

namespace {

// Checks the conversions between the further-flags word and the midnight list, the date in words,
// and then the dialog itself, run without a user. The fixture saves both settings blocks and
// WorkDate, sets a known period and puts everything back. While ShowReportingPeriod runs, the
// recorder's onShow callback fills the fields and sends OK or Cancel. The settings are read only
// after it returns, together with the notices that a hidden window has collected.
TEST(ReportingPeriod, MidnightModeAsListValueAndBits) {
  // Without 0x01 the list shows 2, whatever 0x02 says. With 0x01 set, 0x02 chooses between 0 and
  // 1, so 0x03 gives 1. 0x81 gives 0 like 0x01, since 0x80 plays no part.
  struct TCase {
    uint16_t flags, value;
  } cases[] = {{0x00, 2}, {0x01, 0}, {0x03, 1}, {0x02, 2}, {0x81, 0}};
  for (const TCase& c : cases) EXPECT_EQ(MidnightListValue(c.flags), c.value) << c.flags;
  // Other bits stay; "не переводить" clears the ignored 0x02 too.
  struct TBack {
    // Only the two low bits are rewritten: 0x80 with value 1 becomes 0x83, and 0x83 with value 2
    // goes back to 0x80.
    uint16_t flags, value, result;
  } back[] = {{0x80, 0, 0x81}, {0x80, 1, 0x83}, {0x83, 2, 0x80}, {0x02, 2, 0x00}, {0x83, 0, 0x81}};
  for (const TBack& b : back) EXPECT_EQ(MidnightFlags(b.flags, b.value), b.result) << b.flags << " " << b.value;
}

TEST(ReportingPeriod, DayInWordsGivesTheDateAndItsWeekdayWithinFortyCharacters) {
  PStr date, weekday;
  // 1 January 2023 was a Sunday, which ties weekday index 0 to the expected text. The loop below
  // walks all 366 days of a leap year, so the longest month and weekday pairs are met.
  DayNum sunday = EncodeDayNum(1, 1, 2023);
  DateToLongText(sunday, false, date);
  DayOfWeekName(0, weekday);
  EXPECT_EQ(DayInWords(sunday), std::string(date.View()) + ", " + std::string(weekday.View()));
  for (DayNum n = EncodeDayNum(1, 1, 2024); n <= EncodeDayNum(31, 12, 2024); ++n) EXPECT_LE(DayInWords(n).size(), 40u);
}

// Kept outside the fixture so that the MainWindow hook, a lambda without captures, can return it.
HWND gNotices = nullptr;

class ReportingPeriodDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    memcpy(options, OptionsBlock, sizeof options);
    memcpy(reporting, ReportingBlock, sizeof reporting);
    workDate = WorkDate;
    // A message-only window: it is never shown, but messages posted to it wait in this thread's
    // queue until Notices takes them out.
    gNotices = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    TUiHooks hooks;
    hooks.MainWindow = [] { return gNotices; };
    SetUiHooks(hooks);
    SetSettingsWord(ReportingBlock, kReportPeriodStartByte, EncodeDayNum(1, 1, 2023));
    SetSettingsWord(ReportingBlock, kReportPeriodEndByte, EncodeDayNum(1, 1, 2024));
    SetSettingsWord(OptionsBlock, kGeneralFurtherFlagsByte, 0x83);  // moved at midnight without asking
    WorkDate = TodayDayNum();
  }
  void TearDown() override {
    // The hooks go first, so that none can hand out the window destroyed next.
    SetUiHooks(TUiHooks{});
    DestroyWindow(gNotices);
    memcpy(OptionsBlock, options, sizeof options);
    memcpy(ReportingBlock, reporting, sizeof reporting);
    WorkDate = workDate;
  }
  static std::vector<WPARAM> Notices() {
    std::vector<WPARAM> out;
    MSG msg;
    while (PeekMessageA(&msg, gNotices, kAppNotifyMessage, kAppNotifyMessage, PM_REMOVE)) out.push_back(msg.wParam);
    return out;
  }
  // Field 0 is the first day of the period, 1 its end and 2 the program date.
  static void SetDate(TReportingPeriodDialog* d, int field, DayNum n) {
    d->Dates[field]->SetData(&n);
    d->Refresh();
  }
  static void PressOk(TReportingPeriodDialog* d) {
    // SendMessage returns only after the dialog has handled OK, so the caller can look at the
    // outcome at once.
    SendMessageA(d->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(d->Window, IDOK)));
  }
  uint8_t options[sizeof OptionsBlock], reporting[sizeof ReportingBlock];
  uint16_t workDate;
};

TEST_F(ReportingPeriodDialog, OkTakesAPeriodBeforeItsEndAndAnnouncesIt) {
  const DayNum june = EncodeDayNum(1, 6, 2026);
  int boxes = 0;
  bool greyed = false, stayed = false;
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    // The refusal's message box comes through this same callback, nested inside the first PressOk
    // below, so it has to be told apart before the cast to the dialog.
    if (r.kind == TModalKind::Box) {
      EXPECT_EQ(r.text, trw::UiText(15023));
      ++boxes;
      return;
    }
    auto* d = dynamic_cast<TReportingPeriodDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->OpenForScript());
    // A period of one day is refused and the dialog stays.
    SetDate(d, 0, EncodeDayNum(1, 1, 2026));
    // Start and end are equal here: the order check is strict.
    SetDate(d, 1, EncodeDayNum(1, 1, 2026));
    PressOk(d);
    // The member is tested first because a closed dialog may no longer hold a handle.
    stayed = d->Window && IsWindow(d->Window);
    // Away from today the midnight list is greyed; its value still goes back.
    SetDate(d, 1, EncodeDayNum(1, 1, 2027));
    SetDate(d, 2, june);
    greyed = !IsWindowEnabled(d->MidnightList->Window);
    PressOk(d);
  };
  ShowReportingPeriod();
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(stayed) << "the refused period closed the dialog";
  EXPECT_TRUE(greyed) << "the midnight list is enabled on another day than today";
  EXPECT_EQ(ReportPeriodStart(), EncodeDayNum(1, 1, 2026));
  EXPECT_EQ(ReportPeriodEnd(), EncodeDayNum(1, 1, 2027));
  EXPECT_EQ(WorkDate, june);
  EXPECT_EQ(ReportFurtherFlags(), 0x83);
  // One notice in all: the refused attempt posted none, and the changed program date adds none of
  // its own.
  EXPECT_EQ(Notices(), std::vector<WPARAM>{kCmPeriodChanged});
}

TEST_F(ReportingPeriodDialog, OnlyANewPeriodIsAnnouncedAndCancelChangesNothing) {
  struct TCase {
    const char* name;
    int answer;           // the button pressed
    DayNum programDate;   // typed into the third field
    uint16_t midnight;    // chosen in the list
    uint16_t flags;       // the further flags after it
  } cases[] = {
      {"the program date alone", IDOK, EncodeDayNum(2, 2, 2026), 1, 0x83},
      {"the midnight mode alone", IDOK, kNoDate, 2, 0x80},
      {"cancel", IDCANCEL, EncodeDayNum(3, 3, 2026), 0, 0x83},
  };
  for (const TCase& c : cases) {
    // Flags and program date are reset for each case because the cases change them. The period is
    // not, since no case may touch it.
    SetSettingsWord(OptionsBlock, kGeneralFurtherFlagsByte, 0x83);
    WorkDate = TodayDayNum();
    TModalRecorder script;
    script.onShow = [&](const TModalRequest& r) {
      auto* d = dynamic_cast<TReportingPeriodDialog*>(static_cast<TUiObject*>(r.dialog));
      ASSERT_TRUE(d);
      ASSERT_TRUE(d->OpenForScript());
      // kNoDate in the table means that the third field is left as the dialog filled it.
      if (c.programDate != kNoDate) SetDate(d, 2, c.programDate);
      d->MidnightList->SetData(c.midnight);
      if (c.answer == IDOK) PressOk(d);
      else SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
    };
    ShowReportingPeriod();
    EXPECT_EQ(ReportPeriodStart(), EncodeDayNum(1, 1, 2023)) << c.name;
    EXPECT_EQ(ReportPeriodEnd(), EncodeDayNum(1, 1, 2024)) << c.name;
    EXPECT_EQ(WorkDate, c.answer == IDOK && c.programDate != kNoDate ? c.programDate : TodayDayNum()) << c.name;
    EXPECT_EQ(ReportFurtherFlags(), c.flags) << c.name;
    EXPECT_TRUE(Notices().empty()) << c.name;
  }
}

}  // namespace
