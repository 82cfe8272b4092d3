#pragma once
// The table of the application event hooks on the settings notebook's page
// "События": one row per hook with its library and function. Changes go to
// the hooks in memory and mark the table changed; the notebook writes them
// (SaveAppHooks) when it is accepted.
#include <string>

#include "tables/TRecordDialog.h"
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

// The edit dialog of one hook. Opened from the table it pages between the
// hooks (first, previous, next, last; PageUp and PageDown), storing the shown
// hook before every move.
class TFuncChooseInput;
class TLibChooseInput;
class TAppHookDialog : public TTableRecordDialog {
 public:
  int Index;
  bool AnyChanged = false;  // a stored hook got another handler
  class TUiValueBox* Name = nullptr;
  TLibChooseInput* Library = nullptr;
  TFuncChooseInput* Function = nullptr;
  TAppHookDialog(TUiObject* owner, int index, TTableGrid* table = nullptr);
  bool BuildRecordControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void EndModal(int code) override;
  bool LoadRecord() override;
  bool StoreRecord() override;

 private:
  void ShowHook();
};
// True when a handler changed; with the table the dialog pages through its rows.
bool EditAppHook(TUiObject* owner, int index, TTableGrid* table = nullptr);
