#pragma once
// The menu editor of the settings page "Меню": a table in levels over the
// program-wide user menu lists (the list of menus, the items of one menu or
// submenu, the favourite blanks). It edits the lists in place and marks
// itself changed; the notebook writes the files (SaveUserMenus) on OK.
#include <string>

#include "shell/UserMenus.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiDialog.h"

class TUiComboBox;
class TUiGridCheckBox;
class TUiInputLine;

class TMenuEditGrid : public TTableGrid {
 public:
  uint8_t LevelKind = 0;            // 0 the menus, 1 items, 2 favourites
  TUserMenuList* Items = nullptr;   // level 1
  bool Changed = false;

  explicit TMenuEditGrid(TUiObject* parent);

  int32_t RowCount() override;
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool GetSettingsSection(PStr& section) override;
  bool IsLevelRow(int32_t row) override;
  TGridLevelPosition* SaveLevelState() override;
  bool OpenLevel(int32_t row) override;
  bool OpenData() override;
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;

  // Row editing; false when nothing changed.
  bool EditRow(int32_t row, bool add);
  bool DeleteRow(int32_t row);
};

class TMenuEditFrame : public TTableFrame {
 public:
  explicit TMenuEditFrame(TUiDialog* page);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TMenuEditGrid* Editor() const { return static_cast<TMenuEditGrid*>(Grid); }
};
TMenuEditFrame* NewMenuEditFrame(TUiDialog* page);

// "Новый пункт меню" / "Редактирование пункта меню" over a copy of an item.
class TMenuItemDialog : public TUiDialog {
 public:
  TUserMenuItem Item;   // the edited copy; taken on OK
  bool WasSubmenu;
  TUiInputLine* Text = nullptr;
  TUiComboBox* Kind = nullptr;
  TUiInputLine* Command = nullptr;

  TMenuItemDialog(TUiObject* owner, const TUserMenuItem& item, bool add);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  bool QueryClose() override;
};

class TFavouriteDialog : public TUiDialog {
 public:
  TFavouriteBlank Favourite;
  TUiInputLine* Name = nullptr;
  TUiGridCheckBox* Archive = nullptr;
  TUiInputLine* File = nullptr;

  TFavouriteDialog(TUiObject* owner, const TFavouriteBlank& favourite, bool add);
  bool BuildControls() override;
  void AfterShow() override;
  bool QueryClose() override;
};

// "Удалить субменю "<text>" со всеми подпунктами"
std::string DeleteSubmenuQuestion(const std::string& text);
