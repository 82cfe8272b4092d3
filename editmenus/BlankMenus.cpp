// The Edit-menu items of the blank windows.
#include "editmenus/BlankMenus.h"

#include "core/UiText.h"
#include "database/Users.h"
#include "editmenus/EditorMenus.h"
#include "winframe/ExtActionList.h"
#include "winframe/TUiObject.h"

// Each AddItems override appends its entries to menu zone 1 and closes with the external actions
// of its own window kind. Whether an entry is enabled is settled while the menu is built:
// constants for the blank chooser, a user right for the filled blank, and the owner's state for
// the blank editor.
void TBlankListMenuExt::AddItems() {
  AddSeparator();
  AddItem(1, kCmdUserSettings, true, trw::UiText(10458));
  AddSeparator();
  AddItem(1, kCmdImportDosBlanks, true, trw::UiText(10366));
  AddItem(1, kCmdExportBlankList, true, trw::UiText(10424));
  AddItem(1, kCmdCompileSection, true, trw::UiText(10392));
  AddExtActions(1, kExtActionsBlankList);
}

void TBlankViewMenuExt::AddItems() {
  AddItem(1, kCmdEditBlank, HasUserRight(urSettings), trw::UiText(10364));
  AddExtActions(1, kExtActionsBlankView);
}

void TBlankEditMenuExt::AddItems() {
  auto* state = dynamic_cast<TBlankEditState*>(Owner());
  // An owner that does not implement TBlankEditState gives a null cast, so editable becomes true
  // and compiled false: the parameter and layout entries stay enabled while compiling and
  // publishing are greyed.
  const bool editable = !state || !state->BlankReadOnly();
  const bool compiled = state && state->BlankCompiled();
  AddSeparator();
  AddItem(1, kCmdBlankParams, editable, trw::UiText(10373) + "\tCtrl+F5");
  AddItem(1, kCmdFormulaSection, true, trw::UiText(10082) + "\tF5");
  AddItem(1, kCmdPageLayout, editable, trw::UiText(10083));
  AddItem(1, kCmdBlankFont, editable, trw::UiText(10383));
  AddItem(1, kCmdBlankEvents, editable, trw::UiText(10407));
  AddItem(1, kCmdRenameFields, true, trw::UiText(15325) + "\tF6");
  AddSeparator();
  AddItem(1, kCmdCompilerParams, editable, EditorEntryText(kCmdCompilerParams));
  AddItem(1, kCmdCompile, compiled, EditorEntryText(kCmdCompile));
  AddItem(1, kCmdPublish, compiled, EditorEntryText(kCmdPublish));
  AddSeparator();
  AddItem(1, kCmdOpenInExplorer, true, EditorEntryText(kCmdOpenInExplorer));
  AddExtActions(1, kExtActionsBlankEdit);
}
