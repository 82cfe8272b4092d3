#pragma once
// The table of the application event hooks on the settings notebook's page
// "События": one row per hook with its library and function. Changes go to
// the hooks in memory and mark the table changed; the notebook writes them
// (SaveAppHooks) when it is accepted.
#include <string>

#include "tables/TTableFrame.h"
#include "winframe/TUiDialog.h"

class TAppEventTable : public TTableGrid {
 public:
  bool Changed = false;

  explicit TAppEventTable(TUiObject* parent);

  int32_t RowCount() override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool GetSettingsSection(PStr& section) override;
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;
};

// The texts of a handler in the table: "-" for none, "?" where it does not split.
void AppHookColumns(const std::string& handler, std::string& library, std::string& function);

class TAppEventFrame : public TTableFrame {
 public:
  explicit TAppEventFrame(TUiDialog* page);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TAppEventTable* Table() const { return static_cast<TAppEventTable*>(Grid); }
};
TAppEventFrame* NewAppEventFrame(TUiDialog* page);

// The edit dialog of one hook; true when the handler changed.
class TAppHookDialog : public TUiDialog {
 public:
  int Index;
  class TUiInputLine* Library = nullptr;
  class TUiInputLine* Function = nullptr;
  std::string LibraryText, FunctionText;  // as typed, taken on OK
  TAppHookDialog(TUiObject* owner, int index);
  bool BuildControls() override;
  void AfterShow() override;
  bool QueryClose() override;
};
bool EditAppHook(TUiObject* owner, int index);
