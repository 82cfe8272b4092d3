#pragma once
// The dialog "Фильтр хозяйственных операций": the patterns, ranges and
// parameters of an operations filter, with its filter files opened, saved
// and reset from it. It edits the program-wide filter from the main menu, or
// a program's filter object.
#include <cstdint>
#include <string>

#include "accounting/THozOpFilter.h"
#include "winframe/TUiDialog.h"

class TUiCheckBox;
class TUiCheckGroup;
class TUiComboBox;
class TUiDateInput;
class TUiInputLine;
class TUiValueBox;

// The range fields as the user types them: an empty or unreadable text is no
// bound on its side, and a lower number below 1 is none either (positions
// start at 1).
std::string HozOpNumberText(int32_t bound, bool upper);
int32_t HozOpNumberFromText(const PStr& text, bool upper);
std::string HozOpSumText(Kopecks bound, bool upper);
Kopecks HozOpSumFromText(const PStr& text, bool upper);

bool SameHozOpFilter(const THozOpFilter& a, const THozOpFilter& b);

class TJournalFilterDialog : public TUiDialog {
 public:
  static constexpr int kReset = 1001, kOpen = 3546, kSave = 3547;

  THozOpFilter& Filter;  // edited in place: a file opened or a reset shows at once
  bool ProgramWide;
  std::string FileName;  // upper case; relative to the filters folder when in it

  TUiCheckBox* Enabled = nullptr;
  TUiValueBox* FileBox = nullptr;
  // Document, work place, date, content, correspondent, debit, credit.
  TUiInputLine* Patterns[7] = {};
  TUiDateInput* Dates[2] = {};
  TUiCheckBox* DateRange = nullptr;
  TUiInputLine* Numbers[2] = {};
  TUiInputLine* Sums[2] = {};
  TUiCheckGroup* Options = nullptr;  // distinguish case, invert, acts on reports
  TUiComboBox* EntryState = nullptr;

  TJournalFilterDialog(TUiObject* parent, THozOpFilter& filter, bool programWide, std::string fileName);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;
  void HandleButton(int command) override;

  // The filter into the controls, and back.
  void ShowFilter();
  void ReadControls();

 private:
  void ResetFilter();
  void OpenOrSave(bool save);
  // The reports' automatic filter holds the option for a user limited to some work places.
  bool ReportsOptionForced() const;
};

// Runs the dialog on the filter; true on OK. A cancelled dialog leaves the
// filter as it was, files opened in it included. The program-wide filter is
// applied when OK changed it, and its file name follows the dialog's.
bool EditHozOpFilter(TUiObject* owner, THozOpFilter& filter, bool programWide);
// The main menu's "Фильтр": the dialog on HozOpFilter, unless the user's
// rights forbid the filter.
void ShowJournalFilter(TUiObject* owner);
