// The Edit-menu items of the text editors.
#include "editmenus/EditorMenus.h"

#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "winframe/ExtActionList.h"
#include "winframe/TUiMessage.h"

// Builds the Edit menus of the text editors from shared parts, steered by one settings word whose
// bits say which groups move from the top level into the tools submenu. An AddItems method runs
// from top to bottom: undo entries, top-level groups, OpenTools, the submenu's entries, its
// closing, recent places, external actions. A group is tested once before the submenu and once
// inside it with the opposite condition, so it appears in one of the two places. Derived menus
// replace single steps of that sequence.
uint16_t EditorMenuOptions() { return SettingsWord(OptionsBlock, kEditorMenuOptionsByte); }
void SetEditorMenuOptions(uint16_t options) { SetSettingsWord(OptionsBlock, kEditorMenuOptionsByte, options); }
bool EditorMenuBitSet(uint16_t bit) { return (EditorMenuOptions() & bit) != 0; }
// Decides whether a separator is needed before a run of top-level groups. With mask 0x18 and
// options 0x08 the AND gives 0x08, which differs from the mask, so one group still stands at the
// top level and the result is true; options 0x1A give 0x18 and false.
bool EditorMenuGroupNotAll(uint16_t mask) { return (EditorMenuOptions() & mask) != mask; }

namespace {
// The text with its "%s" replaced.
std::string Filled(uint16_t id, const char* with) {
  std::string text = trw::UiText(id);
  // The first placeholder is replaced; a text without one comes back unchanged.
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, with);
  return text;
}
}  // namespace

std::string EditorEntryText(unsigned command) {
  switch (command) {
    case CmdUndo: return trw::UiText(15140) + "\tCtrl+Z";
    case kCmdRedo: return trw::UiText(15141) + "\tCtrl+Shift+Z";
    case kCmdEditorSettings: return trw::UiText(15142);
    case kCmdCompilerParams: return trw::UiText(10362) + "...";
    // The tab goes where the placeholder stands instead of being appended. In a Windows menu text
    // a tab starts the shortcut column.
    case kCmdCompile: return Filled(10363, "\t");
    case kCmdCompileAllInFile: return trw::UiText(15198);
    case kCmdContents: return trw::UiText(10365) + "\tCtrl+I";
    case kCmdOpenNamedFile: return Filled(15174, "") + "\tCtrl+O";
    case kCmdGotoFunction: return Filled(15263, "") + "\tCtrl+D";
    case kCmdGotoVariable: return Filled(15381, "") + "\tCtrl+Shift+D";
    case kCmdShowFileInExplorer: return Filled(15324, "") + "\tCtrl+E";
    case kCmdOpenInExplorer: return trw::UiText(15267) + "\tCtrl+Shift+E";
    case kCmdPublish: return trw::UiText(15319);
    case kCmdFileOptions: return trw::UiText(15340);
    case kCmdNoPlaces: return trw::UiText(15391);
    case kCmdNextPlace: return trw::UiText(15392) + " Ctrl+*";
    case kCmdPreviousPlace: return trw::UiText(15393) + " Ctrl+Shift*";
    case kCmdRememberPlace: return trw::UiText(15394) + " Ctrl+Shift+Alt+*";
    case kCmdClearPlaces: return trw::UiText(15395);
  }
  return "";
}

//--- the common parts

void TEditorMenuExt::Put(bool inside, unsigned command, bool enabled) {
  if (inside)
    AddSubmenuItem(1, command, enabled, EditorEntryText(command));
  else
    AddItem(1, command, enabled, EditorEntryText(command));
}

void TEditorMenuExt::PutSeparator(bool inside) {
  if (inside)
    AddSubmenuSeparator(1);
  else
    AddSeparator(1);
}

// Leaves the submenu open on return: the caller adds entries with inside set to true and must then
// close it, through CloseTools or CloseSubmenu.
void TEditorMenuExt::OpenTools() {
  AddSeparator(1);
  AddSubmenu(1, trw::UiText(15380));
}

// Zone 0 takes each entry at the top: the last one goes in first.
void TEditorMenuExt::AddUndoPart() {
  if (!undo_) return;
  AddSeparator(0);
  AddItem(0, kCmdRedo, true, EditorEntryText(kCmdRedo));
  AddItem(0, CmdUndo, true, EditorEntryText(CmdUndo));
}

void TEditorMenuExt::AddEditorSettingsPart() {
  // The submenu's settings entry hangs on the same flag as the undo entries, so a menu built
  // without undo loses both.
  if (!undo_) return;
  Put(true, kCmdEditorSettings);
  PutSeparator(true);
}

void TEditorMenuExt::AddRecentPlacesPart() {
  if (EditorMenuBitSet(kEmNoRecentPlaces)) return;
  AddSeparator(1);
  // This opens a submenu of its own, so the tools submenu has to be closed before; otherwise the
  // entries below would not land at the intended level.
  AddSubmenu(1, trw::UiText(15390));
  Put(true, kCmdNoPlaces, false);
  PutSeparator(true);
  Put(true, kCmdNextPlace);
  Put(true, kCmdPreviousPlace);
  PutSeparator(true);
  Put(true, kCmdRememberPlace);
  PutSeparator(true);
  Put(true, kCmdClearPlaces);
  CloseSubmenu();
}

// The contents (when the menu has them) and the name entries whose groups stand at the top level.
void TEditorMenuExt::AddTopNameEntries(bool contents) {
  // The counterpart is in CloseTools, which must get the same contents value. With true here and
  // false there, setting kEmContents would drop the entry from both places.
  if (contents && !Inside(kEmContents)) Put(false, kCmdContents);
  if (!Inside(kEmOpenFile)) Put(false, kCmdOpenNamedFile);
  if (!Inside(kEmGotoFunction)) {
    Put(false, kCmdGotoFunction);
    Put(false, kCmdGotoVariable);
  }
}

// The end of "Инструменты" in the program and source menus: the Explorer,
// the groups put inside, then the recent places.
void TEditorMenuExt::CloseTools(bool contents) {
  PutSeparator(true);
  Put(true, kCmdOpenInExplorer);
  PutSeparator(true);
  if (contents && Inside(kEmContents)) Put(true, kCmdContents);
  if (Inside(kEmOpenFile)) Put(true, kCmdOpenNamedFile);
  // Not tied to an option bit, so it stays in the submenu whatever the user chose.
  Put(true, kCmdShowFileInExplorer);
  if (Inside(kEmGotoFunction)) {
    Put(true, kCmdGotoFunction);
    Put(true, kCmdGotoVariable);
  }
  CloseSubmenu();
  AddRecentPlacesPart();
}

//--- typical-operation programs and libraries

void TProgramTextMenuExt::AddCompileEntries(bool inside) {
  Put(inside, kCmdCompile, compile_);
  Put(inside, kCmdCompileAllInFile, compile_);
}

// Hook called by AddItems just after the editor settings part. When kEmCompile is clear it adds
// nothing, since AddItems has already put the entries at the top level.
void TProgramTextMenuExt::AddToolsCompileEntries() {
  if (Inside(kEmCompile)) AddCompileEntries(true);
}

void TProgramTextMenuExt::AddPublish() { Put(true, kCmdPublish, compile_); }

void TProgramTextMenuExt::AddItems() {
  AddUndoPart();
  if (!Inside(kEmCompile)) {
    AddSeparator(1);
    AddCompileEntries(false);
  }
  // The separator is left out when the three groups are all inside, as options 0x1C make them; it
  // would otherwise stand with nothing after it.
  if (EditorMenuGroupNotAll(kEmContents | kEmOpenFile | kEmGotoFunction)) AddSeparator(1);
  AddTopNameEntries(true);
  OpenTools();
  AddEditorSettingsPart();
  AddToolsCompileEntries();
  AddPublish();
  CloseTools(true);
  AddExtActions(1, kExtActionsSource);
}

static std::string CheckLibraryText() { return trw::UiText(15335) + "\tCtrl+F9"; }

// The flag has no effect here: AddItems calls this for the top level, and the library's own
// AddToolsCompileEntries adds the inside entry without coming through this method.
void TLibraryMenuExt::AddCompileEntries(bool inside) { AddItem(1, kCmdCompile, true, CheckLibraryText()); }

// The file's options, then checking when it is inside.
void TLibraryMenuExt::AddToolsCompileEntries() {
  Put(true, kCmdFileOptions);
  if (!Inside(kEmCompile)) return;
  PutSeparator(true);
  AddSubmenuItem(1, kCmdCompile, true, CheckLibraryText());
}

//--- the short editor and the log

void TShortEditorMenuExt::AddItems() {
  AddUndoPart();
  AddSeparator(1);
  Put(false, kCmdEditorSettings);
  AddSeparator(1);
  Put(false, kCmdOpenInExplorer);
  AddRecentPlacesPart();
  AddExtActions(1, kExtActionsSource);
}

void TLogMenuExt::AddItems() {
  AddUndoPart();
  if (EditorMenuGroupNotAll(kEmOpenFile | kEmGotoFunction)) AddSeparator(1);
  if (!Inside(kEmOpenFile)) Put(false, kCmdOpenNamedFile);
  // The log has no contents, variable or compile entries, so it lists its groups itself and does
  // not use AddTopNameEntries and CloseTools, which would bring kCmdGotoVariable along.
  if (!Inside(kEmGotoFunction)) Put(false, kCmdGotoFunction);
  OpenTools();
  AddEditorSettingsPart();
  Put(true, kCmdOpenInExplorer);
  PutSeparator(true);
  if (Inside(kEmOpenFile)) Put(true, kCmdOpenNamedFile);
  Put(true, kCmdShowFileInExplorer);
  if (Inside(kEmGotoFunction)) Put(true, kCmdGotoFunction);
  CloseSubmenu();
  AddRecentPlacesPart();
  AddExtActions(1, kExtActionsLogView);
}

//--- source texts

void TSourceMenuExt::AddFileOptions() {
  Put(true, kCmdFileOptions);
  PutSeparator(true);
}

void TSourceMenuExt::AddUserActions() { AddExtActions(1, kExtActionsSource); }

void TFormulaSectionMenuExt::AddUserActions() {
  AddExtActions(1, kExtActionsBlankEdit);
  AddExtActions(1, kExtActionsSource);
}

// AddFileOptions and AddUserActions are the steps a derived menu replaces; the order of the rest
// is shared. False goes to both AddTopNameEntries and CloseTools, so source texts get no contents
// entry.
void TSourceMenuExt::AddItems() {
  AddUndoPart();
  if (!Inside(kEmCompile)) {
    AddSeparator(1);
    Put(false, kCmdCompile, compile_);
  }
  if (EditorMenuGroupNotAll(kEmOpenFile | kEmGotoFunction)) AddSeparator(1);
  AddTopNameEntries(false);
  OpenTools();
  AddEditorSettingsPart();
  AddFileOptions();
  Put(true, kCmdCompilerParams);
  if (Inside(kEmCompile)) Put(true, kCmdCompile, compile_);
  Put(true, kCmdPublish, compile_);
  CloseTools(false);
  AddUserActions();
}
