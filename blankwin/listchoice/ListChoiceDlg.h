#pragma once
// The list choice window of a running program (ВЫБОР): a selection dialog
// whose table has one column, the strings of the program's list. Enter or a
// double click chooses; with the program's permissions the user adds, edits
// and deletes strings, and the program's handlers may take over or refuse
// each step. The user menu (in the Edit menu while the list has the focus,
// and by its keys) and buttons call the program's command handler. The built-in reaches it through the hook InstallBlankWindows sets.
#include <functional>
#include <memory>
#include <string>

#include "core/PStr.h"
#include "formula/builtins/ListChoice.h"
#include "formula/runtime/EditStacks.h"
#include "tables/TCollectionGrid.h"
#include "tables/TTableFrame.h"
#include "tables/UserCommands.h"

class TModuleBase;
class TListObject;
class TListChoiceGrid;

class TListChoiceDlg : public TFilterSelectDialog {
 public:
  TModuleBase* Module;
  TListChoiceArgs& Args;
  TListObject* List;  // not owned
  TListChoiceGrid* Grid = nullptr;
  std::unique_ptr<TExtActionList> UserMenu;      // nil: none
  std::unique_ptr<TListCommandList> UserButtons;  // nil: none

  TListChoiceDlg(TUiObject* parent, TModuleBase* module, TListChoiceArgs& args, TListObject* list);
  TTableGrid* CreateGrid(TSelectTableFrame* frame, uint32_t options, void* gridParameter) override;
};

class TListChoiceGrid : public TColumnListGrid, public TEditorWindowLink {
 public:
  TListChoiceDlg* Dialog;
  TListObject* List;

  TListChoiceGrid(TSelectTableFrame* frame, TListChoiceDlg* dialog, uint32_t options);

  int32_t ColumnCount() override { return 1; }
  int32_t RowCount() override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool GetSettingsSection(PStr&) override { return false; }
  int32_t OwnerListRows() override { return Dialog->Args.Rows; }

  void EditRow(bool add) override;
  void DeleteRow() override;
  void RunListCommand(const std::string& action) override;
  TMenuExtension* NewMenuExtension() override;

  bool ReadAttr(const unsigned char* name, void* value, uint8_t& type) override;
  bool WriteAttr(const unsigned char* name, const void* value, uint8_t type) override;

  bool HasHandler(uint8_t kind) const { return Dialog->Args.FindHandler(kind) != nullptr; }
  // The handler on the text, which it may change; true only when it ran and
  // answered true. Meanwhile the window and the named values are the
  // handler's to reach.
  bool CallHandler(uint8_t kind, PStr& text);
  std::string RowText(int32_t row);

 private:
  // The row editor: a new row or the current one; the handlers around it.
  void RunRowEditor(bool add);
  void Store(bool add, int32_t row, const PStr& text);
};

// How the window calls a handler: true only when it ran and answered true,
// the text then as the handler left it. Tests put a program of their own
// here; nil (the default): the library function through the handler calls.
using TListChoiceCall = std::function<bool(const TListChoiceHandler& handler, PStr& text)>;
void SetListChoiceCall(TListChoiceCall call);

// Runs the window; chosen is the position from 0, -1 when cancelled.
bool RunListChoiceDialog(TModuleBase* module, TListChoiceArgs& args, int32_t& chosen);
// The same over a parent of the caller's; IDOK or IDCANCEL as the window
// ended (OK also with no row to choose), 0 when it cannot be made.
int RunListChoiceWindow(TUiObject* parent, TModuleBase* module, TListChoiceArgs& args, int32_t& chosen);
// The list choice window, and the last edited column that the list windows
// of the language report (посл_ред_столбец).
void InstallBlankWindows();
