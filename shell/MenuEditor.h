#pragma once
// The menu editor of the settings page "Меню": a table in levels over the
// program-wide user menu lists (the list of menus, the items of one menu or
// submenu, the favourite blanks). It edits the lists in place and marks
// itself changed; the notebook writes the files (SaveUserMenus) on OK.
#include <string>

#include "shell/UserMenus.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"

class TUiComboBox;
class TUiGridCheckBox;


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
  // An edited item or favourite into the list shown (appended when add).
  bool StoreItem(int32_t row, bool add, TUserMenuItem edited);
  bool StoreFavourite(int32_t row, bool add, const TFavouriteBlank& edited);
  bool DeleteRow(int32_t row);
};

class TMenuEditFrame : public TTableFrame {
 public:
  explicit TMenuEditFrame(TUiDialog* page);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TMenuEditGrid* Editor() const { return static_cast<TMenuEditGrid*>(Grid); }
};
TMenuEditFrame* NewMenuEditFrame(TUiDialog* page);

// "Новый пункт меню" / "Редактирование пункта меню". Opened from the editor
// it pages between the rows of the list shown, storing the shown item before
// every move; without the editor it edits a copy taken on OK.
class TMenuItemDialog : public TTableRecordDialog {
 public:
  TUserMenuItem Item;   // the shown item's copy
  bool WasSubmenu;
  TMenuEditGrid* Grid;
  TUiInputLine* Text = nullptr;
  TUiComboBox* Kind = nullptr;
  TUiInputLine* Command = nullptr;

  TMenuItemDialog(TUiObject* owner, const TUserMenuItem& item, bool add, TMenuEditGrid* grid = nullptr);
  bool BuildRecordControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void EndModal(int code) override;
  bool PrepareNewRecord() override;
  bool LoadRecord() override;
  bool StoreRecord() override;
  void GetCaption(bool newRecord, std::string& text) override;

 private:
  void ShowItem();
};

// The command field: its button chooses by the dialog's kind.
class TMenuCommandInput : public TUiInputLine {
 public:
  static TMenuCommandInput* Construct(TMenuItemDialog* parent, int column, int row, int width);
  using TUiInputLine::TUiInputLine;
  bool ButtonPressed(PStr& text) override;
};
// "Выбор EXE-файла": a program file, absolute and upper-cased.
bool ChooseProgramFile(TUiObject* owner, std::string& file);

class TFavouriteDialog : public TTableRecordDialog {
 public:
  TFavouriteBlank Favourite;
  TMenuEditGrid* Grid;
  TUiInputLine* Name = nullptr;
  TUiGridCheckBox* Archive = nullptr;
  TUiInputLine* File = nullptr;

  TFavouriteDialog(TUiObject* owner, const TFavouriteBlank& favourite, bool add, TMenuEditGrid* grid = nullptr);
  bool BuildRecordControls() override;
  void AfterShow() override;
  void EndModal(int code) override;
  bool PrepareNewRecord() override;
  bool LoadRecord() override;
  bool StoreRecord() override;
  void GetCaption(bool newRecord, std::string& text) override;

 private:
  void ShowFavourite();
};

// "Удалить субменю "<text>" со всеми подпунктами"
std::string DeleteSubmenuQuestion(const std::string& text);
