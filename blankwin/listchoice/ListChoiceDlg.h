#pragma once
// The list choice window of a running program (ВЫБОР): the list's strings
// under the second text, the message over them, OK and Cancel; a double click
// chooses. The built-in reaches it through the hook InstallBlankWindows sets.
#include "formula/builtins/ListChoice.h"
#include "winframe/TUiDialog.h"

class TModuleBase;
class TUiListBox;

class TListChoiceDlg : public TUiDialog {
 public:
  TModuleBase* Module;
  TUiListBox* List = nullptr;

  TListChoiceDlg(TUiObject* parent, TModuleBase* module, const TListChoiceArgs& args);
  bool BuildFor(const TListChoiceArgs& args);
  void HandleCommand(TUiMessage& m) override;
};

// Runs the window; chosen is the position from 0, -1 when cancelled.
bool RunListChoiceDialog(TModuleBase* module, TListChoiceArgs& args, int32_t& chosen);
// The list choice window, and the last edited column that the list windows
// of the language report (посл_ред_столбец).
void InstallBlankWindows();
