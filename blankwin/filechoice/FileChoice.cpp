// The choice dialogs of the language's file built-ins: the program's open-file
// dialog and the program's folder chooser, both through the modal seam.
#include "blankwin/filechoice/FileChoice.h"

#include <windows.h>

#include "core/ModalSeam.h"
#include "core/PStr.h"
#include "core/UiHooks.h"
#include "formula/builtins/FileBuiltins.h"
#include "tables/FolderDialog.h"
#include "winframe/FileDialog.h"

namespace {

bool ChooseFileDialog(TUiObject* owner, const std::string& title, const std::vector<TFileType>& types,
                      std::string& name) {
  // The dialog lists the nodes from the head: the first type heads the list.
  TFilterNode* head = nullptr;
  for (auto t = types.rbegin(); t != types.rend(); ++t)
    head = new TFilterNode{t->first + '\0' + t->second, head};
  int index = 1;
  PStr file(name);
  if (!ChooseFile(owner, title, head, index, 1, file)) return false;
  name = std::string(file.View());
  return true;
}

HWND OwnerWindow(TUiObject* owner) {
  HWND h = nullptr;
  return trw::UiObjectWindow(owner, &h) && h ? h : trw::UiMainWindow();
}

}  // namespace

bool ChooseFolderDialog(TUiObject* owner, const std::string& caption, std::string& folder) {
  std::string chosen;
  SelectFolderDialog(OwnerWindow(owner), caption, folder, chosen);
  if (chosen.empty()) return false;
  folder = chosen;
  return true;
}

void InstallFileChoice() {
  TFileChoiceHooks hooks;
  hooks.ChooseFile = ChooseFileDialog;
  hooks.ChooseFolder = ChooseFolderDialog;
  SetFileChoiceHooks(hooks);
}
