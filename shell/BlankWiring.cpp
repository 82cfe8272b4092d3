// The blank editor and the list of all blanks joined to the shell.
#include "shell/BlankWiring.h"

#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/blankview/ViewArchive.h"
#include "core/PStr.h"
#include "core/TStrItem.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/RunItems.h"
#include "shell/CommandLine.h"
#include "shell/MenuActions.h"
#include "shell/OpenByType.h"
#include "shell/StartupActions.h"

namespace {
// A list name that names a blank: the blank's property texts.
bool BlankListAttr(const unsigned char* name, TStrCollection* list) {
  if (!name || !list) return false;
  std::vector<std::string> texts;
  if (!GetBlankProperties(std::string(reinterpret_cast<const char*>(name + 1), name[0]), texts)) return false;
  for (const std::string& t : texts) {
    TStrItem* item = TStrItem::Create(PStr(std::string_view(t).substr(0, 255)));
    if (!item || !list->Insert(item)) delete item;
  }
  return true;
}

// "BLW:" EDIT: the blank in its editor; OPEN: the blank filled in its view.
void RunBlankAction(const TBlankAction& entry) {
  if (entry.Action != kBlwEdit && entry.Action != kBlwOpen) return;
  std::string file = FindBlankFile(entry.File, true);
  if (file.empty()) return;
  if (entry.Action == kBlwEdit) OpenBlankEditorAt(file, 0, 0);
  else OpenBlankForFilling(file, false);
}

// An archive opens in its window; a blank goes to the opener installed before.
bool (*gOpenBlankBefore)(const std::string&, bool, bool, bool, bool&) = nullptr;
bool OpenBlankOrArchiveWindow(const std::string& file, bool archive, bool recalculate, bool addToRecent,
                              bool& handled) {
  if (!archive) return gOpenBlankBefore && gOpenBlankBefore(file, archive, recalculate, addToRecent, handled);
  std::string path = FindBlankFile(file, true);
  if (path.empty()) return false;
  handled = true;  // a failure to open the archive is reported where it happens
  return OpenArchiveWindow(path, false);
}
}  // namespace

void InstallBlankEditors(TSysParamHooks& params) {
  TOpenByTypeHooks hooks = OpenByTypeHooks();
  hooks.OpenBlankEditorAt = OpenBlankEditorAt;
  hooks.OpenFileAndFind = OpenBlankAndFind;
  hooks.OpenFileAtPosition = OpenBlankAtPosition;
  hooks.FindBlankFile = [](const std::string& name) { return FindBlankFile(name, true); };
  SetOpenByTypeHooks(hooks);
  SetBlankActionRunner(RunBlankAction);
  TMenuActionHooks menu = MenuActionHooks();
  if (menu.OpenBlankOrArchive != OpenBlankOrArchiveWindow) gOpenBlankBefore = menu.OpenBlankOrArchive;
  menu.OpenBlankOrArchive = OpenBlankOrArchiveWindow;
  SetMenuActionHooks(menu);
  params.RefreshBlankList = RefreshBlankList;
  params.BlankListAttr = BlankListAttr;
  InstallBlankViewParams(params);
  InstallBlankViewServices();
}
