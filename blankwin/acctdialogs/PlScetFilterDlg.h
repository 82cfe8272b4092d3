#pragma once
// The chart-of-accounts filter dialog: patterns, ranges and the account marks,
// with "Сброс", and the filter files read and written from it.
#include "formula/builtins/PlScetFilter.h"
#include "winframe/TUiDialog.h"

class TUiCheckBox;
class TUiComboBox;
class TUiInputLine;

class TPlScetFilterDlg : public TUiDialog {
 public:
  static constexpr int kReset = 1001, kOpen = 3546, kSave = 3547;

  TPlScetFilter Filter;  // the edited filter; taken from the controls on OK
  TUiCheckBox* LastLevel = nullptr;
  TUiInputLine* Patterns[3] = {};  // code, name, units
  TUiCheckBox* CaseMatters = nullptr;
  TUiInputLine* Bounds[6] = {};  // sum, quantity and price, from and to each
  TUiComboBox* Choices[kPsChoices] = {};

  TPlScetFilterDlg(TUiObject* parent, const TPlScetFilter& filter);
  bool BuildControls() override;
  void AfterShow() override;
  void Ok(TUiMessage& m) override;
  void HandleButton(int command) override;

  // The filter into the controls, and back.
  void ShowFilter();
  void ReadControls();
};

// Runs the dialog on the filter; true on OK with the filter changed.
bool RunPlScetFilterDialog(TUiObject* owner, TPlScetFilter& filter);

// Gives the account built-ins their windows and the chart window the filter.
void InstallAccountDialogs();
