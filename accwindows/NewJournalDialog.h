#pragma once
// The command "Сформировать новый журнал": the date and whether the records
// keep their numbering, the folder of the new database, the copy, and the
// switch to the new database.
#include <cstdint>

#include "core/Dates.h"
#include "winframe/TUiDialog.h"

class TUiChoiceGroup;
class TUiDateInput;

class TNewJournalDialog : public TUiDialog {
 public:
  DayNum Date;
  bool KeepKeys;
  TUiDateInput* DateInput = nullptr;
  TUiChoiceGroup* Keep = nullptr;

  TNewJournalDialog(TUiObject* parent, DayNum date, bool keepKeys);
  bool BuildControls() override;
  void AfterShow() override;
  void Ok(TUiMessage& m) override;
};

void NewJournal();
