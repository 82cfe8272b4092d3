#pragma once
// The window of the user's journal-order forms: the groups that hold forms,
// and the forms of one group, added, changed and deleted through the form
// dialog. It keeps no copy of the forms: every refresh reads the list.
#include <cstdint>
#include <vector>

#include "tables/TTableFrame.h"
#include "tables/TDdeTableGrid.h"

constexpr uint16_t kZofWindowKind = 74;
constexpr unsigned CmdZofListChanged = 50052;

class TZofForm;

class TZofGrid : public TDdeTableGrid {
 public:
  std::vector<int> Groups;     // level 0: the kinds that hold forms, in order
  std::vector<int32_t> Forms;  // level 1: indexes in the list of the group's forms
  int CurrentGroup = 0;

  explicit TZofGrid(TUiObject* parent);
  bool GetSettingsSection(PStr& section) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  void GetTitle(PStr& text) override;
  int32_t RowCount() override;
  bool OpenData() override;
  bool IsLevelRow(int32_t row) override { return LevelDepth == 0 && row >= 0 && row < int32_t(Groups.size()); }
  bool OpenLevel(int32_t row) override;
  void DoCommand(uint16_t& command) override;
  bool IsCommandEnabled(unsigned command) override;
  bool CaptionChanged(const PStr& text) override;

  // The form of a row at level 1; nil elsewhere.
  TZofForm* RowForm(int32_t row) const;
};

class TZofFrame : public TTableFrame {
 public:
  TZofFrame();
  TTableGrid* CreateGrid(void* gridParameter) override;
  TZofGrid* Forms() const { return static_cast<TZofGrid*>(Grid); }
};

// The menu's command: the forms window, an open one brought forward.
TZofFrame* OpenZofList();
// The menu's command: the user chooses a form in a selection dialog and its
// report opens, over the reporting period, without a settings dialog.
TTableFrame* RunZofForm();
