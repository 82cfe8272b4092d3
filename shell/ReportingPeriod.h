#pragma once
// The dialog "Отчетный период": the reporting period the reports are made
// over, the program date (the day the program takes as today) and whether
// that date moves on at midnight.
#include <cstdint>
#include <string>

#include "core/Dates.h"
#include "winframe/TUiDialog.h"

class TUiComboBox;
class TUiDateInput;
class TUiValueBox;

// What the dialog edits.
struct TReportingPeriodData {
  DayNum Start = kNoDate, End = kNoDate;  // the end is the day after the last
  DayNum ProgramDate = kNoDate;
  uint16_t Midnight = 0;  // 0 with confirmation, 1 automatically, 2 not moved
};

// The midnight list's value of the general settings' further flags, and the
// flags with a list value put in (the other bits kept).
uint16_t MidnightListValue(uint16_t furtherFlags);
uint16_t MidnightFlags(uint16_t furtherFlags, uint16_t listValue);
// A date in words and its weekday, as the boxes beside the date fields show it.
std::string DayInWords(DayNum n);

// The program's settings into the dialog's data, and the data accepted back:
// the midnight mode, the program date, and the period when it changed (which
// is then announced to the open windows).
TReportingPeriodData CurrentReportingPeriod();
void ApplyReportingPeriod(const TReportingPeriodData& data);

class TReportingPeriodDialog : public TUiDialog {
 public:
  TReportingPeriodData Data;  // the answer after OK
  TUiDateInput* Dates[3] = {};  // start, end, program date
  TUiValueBox* Words[3] = {};
  TUiComboBox* MidnightList = nullptr;

  explicit TReportingPeriodDialog(const TReportingPeriodData& data);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;
  bool QueryClose() override;

 private:
  DayNum FieldDate(int i);
  std::string WidestDayInWords();
};

// Runs the dialog over the program's settings.
void ShowReportingPeriod();
