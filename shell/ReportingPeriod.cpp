// The reporting period dialog. The period itself is stored by the accounting
// layer, which the language's statement for the period shares.
#include "shell/ReportingPeriod.h"

#include <algorithm>

#include "accounting/WorkPeriod.h"
#include "accwindows/ReportSettings.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDateInput.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiValueBox.h"

namespace {

constexpr uint16_t kTitle = 14599, kStartLabel = 14601, kEndLabel = 14602, kDateLabel = 14603;
constexpr uint16_t kMidnightLabel = 15202, kMidnightFirstItem = 15203, kOrderError = 15023;
constexpr uint16_t kHelpContext = 410;
constexpr uint16_t kMoveAtMidnight = 0x01, kMoveWithoutAsking = 0x02;
constexpr size_t kWordsLimit = 40;
constexpr int kBoxColumn = 40, kBoxWidth = 21;

}  // namespace

uint16_t MidnightListValue(uint16_t flags) {
  // Without the first bit the second has no effect: flags of 0x02 alone also give 2.
  if (!(flags & kMoveAtMidnight)) return 2;
  return (flags & kMoveWithoutAsking) ? 1 : 0;
}

uint16_t MidnightFlags(uint16_t flags, uint16_t value) {
  // Both bits are cleared first, so value 2, or any other unknown value, leaves the date unmoved.
  // Flags 0x07 with value 0 become 0x05: the bit 0x04 is kept.
  flags &= uint16_t(~(kMoveAtMidnight | kMoveWithoutAsking));
  if (value == 0) flags |= kMoveAtMidnight;
  if (value == 1) flags |= kMoveAtMidnight | kMoveWithoutAsking;
  return flags;
}

std::string DayInWords(DayNum n) {
  PStr date, weekday;
  DateToLongText(n, false, date);
  DayOfWeekName(WeekdayOfDayNum(n), weekday);
  std::string words = std::string(date.View()) + ", " + std::string(weekday.View());
  // The limit counts bytes and applies to the date and weekday together, so a long text loses the
  // end of its weekday.
  if (words.size() > kWordsLimit) words.resize(kWordsLimit);
  return words;
}

TReportingPeriodData CurrentReportingPeriod() {
  TReportingPeriodData d;
  d.Start = ReportPeriodStart();
  d.End = ReportPeriodEnd();
  d.ProgramDate = WorkDate;
  d.Midnight = MidnightListValue(ReportFurtherFlags());
  return d;
}

void ApplyReportingPeriod(const TReportingPeriodData& d) {
  // The flags are read again here and only the two midnight bits replaced, so the other general
  // settings in the same word survive.
  SetSettingsWord(OptionsBlock, kGeneralFurtherFlagsByte, MidnightFlags(ReportFurtherFlags(), d.Midnight));
  // A date field that gave no date leaves the program date as it was. The date is set before the
  // period, so it is already in place when a changed period is announced.
  if (d.ProgramDate != kNoDate) WorkDate = d.ProgramDate;
  SetReportPeriod(d.Start, d.End);
}

void ShowReportingPeriod() {
  // The dialog edits its own copy. The callback takes the answer out of it, and nothing is applied
  // unless RunDialogTaking returns true.
  TReportingPeriodData data = CurrentReportingPeriod();
  if (RunDialogTaking(NewUiDialog<TReportingPeriodDialog>(data),
                      [&](TReportingPeriodDialog* d) { data = d->Data; }))
    ApplyReportingPeriod(data);
}

//--- the dialog

TReportingPeriodDialog::TReportingPeriodDialog(const TReportingPeriodData& data)
    : TUiDialog(nullptr, trw::UiText(kTitle).c_str(), 1), Data(data) {
  HelpContext = kHelpContext;
}

bool TReportingPeriodDialog::BuildControls() {
  static constexpr int kRows[3] = {2, 4, 7};
  static constexpr uint16_t kLabels[3] = {kStartLabel, kEndLabel, kDateLabel};
  std::string widest = WidestDayInWords();
  for (int i = 0; i < 3; ++i) {
    Dates[i] = TUiDateInput::Construct(this, 2, kRows[i], trw::UiText(kLabels[i]).c_str());
    if (!AddControlEx(Dates[i], trw::UiText(kLabels[i]).c_str(), false, 0, false)) return false;
    // Built on the widest text a date can give, so that no day is cut.
    Words[i] = TUiValueBox::Construct(this, widest.c_str(), kBoxColumn, kRows[i], kBoxWidth);
    if (!AddControl(Words[i], nullptr)) return false;
  }
  TStrNode* items = nullptr;
  // The chain is built from its last item back, each new node going in front of the earlier ones.
  // The list then reads 0, 1, 2, matching the values of Midnight.
  for (int i = 2; i >= 0; --i) items = NewStrNodeRes(uint16_t(kMidnightFirstItem + i), items);
  MidnightList = TUiComboBox::ConstructDropList(this, 2, 10, items);
  return AddControlEx(MidnightList, trw::UiText(kMidnightLabel).c_str(), false, 0, true) &&
         AddStdButtons(0x40 | 0x100 | 0x1000);
}

void TReportingPeriodDialog::AfterShow() {
  // SetData takes a pointer to the day, and the array lets one loop fill the three fields in the
  // order of Dates.
  DayNum days[3] = {Data.Start, Data.End, Data.ProgramDate};
  for (int i = 0; i < 3; ++i) Dates[i]->SetData(&days[i]);
  MidnightList->SetData(Data.Midnight);
  TUiDialog::AfterShow();
  // The words and the state of the midnight list derive from the field contents, so the refresh
  // has to follow the filling.
  Refresh();
}

void TReportingPeriodDialog::RefreshControls() {
  // A refresh may come before the fields have windows, and there is nothing to read from them
  // then.
  if (!Dates[0] || !Dates[0]->Window) return;
  for (int i = 0; i < 3; ++i) {
    DayNum n = FieldDate(i);
    // A field without a readable date empties its box instead of leaving the words of the previous
    // date.
    std::string words = n == kNoDate ? std::string() : DayInWords(n);
    Words[i]->UpdateText(PStr(words).b);
  }
  // The date moves at midnight only while it is today.
  EnableControl(MidnightList, FieldDate(2) == TodayDayNum());
}

void TReportingPeriodDialog::Ok(TUiMessage& m) {
  DayNum start = FieldDate(0), end = FieldDate(1);
  // Dates that do not read are the fields' own checks to refuse.
  if (start != kNoDate && end != kNoDate && !IsReportPeriod(start, end)) {
    ShowErrorBox(this, trw::UiText(kOrderError));
    Dates[0]->Focus();
    return;
  }
  TUiDialog::Ok(m);
}

// Read before the window goes: the caller takes Data after OK.
bool TReportingPeriodDialog::QueryClose() {
  // The base class decides first; when it refuses, Data keeps its earlier values.
  if (!TUiDialog::QueryClose()) return false;
  Data.Start = FieldDate(0);
  Data.End = FieldDate(1);
  Data.ProgramDate = FieldDate(2);
  Data.Midnight = MidnightList->GetData();
  return true;
}

DayNum TReportingPeriodDialog::FieldDate(int i) {
  // Preset so that a field which writes nothing yields kNoDate, the value the callers test for.
  DayNum n = kNoDate;
  Dates[i]->GetData(&n);
  return n;
}

std::string TReportingPeriodDialog::WidestDayInWords() {
  std::string widest;
  // Below any real width, so the first day is always taken.
  int widestPx = -1;
  // A leap year's days hold every month; a week of them every weekday.
  for (DayNum n = EncodeDayNum(1, 1, 2024), last = EncodeDayNum(31, 12, 2024); n <= last; ++n) {
    std::string words = DayInWords(n);
    // Measured in pixels because the text with the most letters needn't be the widest on screen.
    int px = TextExtent(words.c_str()).cx;
    if (px > widestPx) widest = words, widestPx = px;
  }
  return widest;
}
