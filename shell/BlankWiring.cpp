// The blank editor and the list of all blanks joined to the shell.
#include "shell/BlankWiring.h"

#include "blankwin/blankedit/BlankEditor.h"
#include "blanks/BlankXml.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blankwin/blankhidden/BlankConversions.h"
#include "blankwin/blankhidden/BlankSearch.h"
#include "blankwin/blankview/BlankTransfers.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/chooser/BlankChooser.h"
#include "core/FileUtils.h"
#include "blankwin/blankview/ViewArchive.h"
#include "blankwin/blankview/ViewPrint.h"
#include "bridges/BlankExport.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "core/PStr.h"
#include "core/TStrItem.h"
#include "editors/FindInFiles.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/RunItems.h"
#include "shell/CommandLine.h"
#include "shell/HelpRouting.h"
#include "shell/LawSupport.h"
#include "shell/MenuActions.h"
#include "shell/OfficeApps.h"
#include "shell/OpenByType.h"
#include "shell/RecentLists.h"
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

// "BLW:" IMPORT: a blank made from XML (an existing one kept as ".BAK");
// DUMPALL and DUMPTEXT: the blank written as XML or as its formula text;
// EDIT: the blank in its editor; OPEN: the blank filled in its view.
void RunBlankAction(const TBlankAction& entry) {
  if (entry.Action == kBlwImport) {
    XmlToBlank(entry.File, entry.SecondFile, true);
    return;
  }
  std::string file = FindBlankFile(AddDefaultExt(entry.File, "BLW"), true);
  if (file.empty()) return;
  switch (entry.Action) {
    case kBlwDumpAll: BlankToXml(file, entry.SecondFile); break;
    case kBlwDumpText: BlankToText(file, entry.SecondFile); break;
    case kBlwEdit: OpenBlankEditorAt(file, 0, 0); break;
    case kBlwOpen: OpenBlankForFilling(file, false); break;
  }
}
// A favourite or recent blank filled in its view, or its archive in the archive window.
bool OpenBlankOrArchive(const std::string& name, bool archive, bool recalculate, bool addToRecent, bool& handled) {
  if (archive) {
    std::string path = FindBlankFile(name, true);
    if (path.empty()) return false;
    handled = true;  // a failure to open the archive is reported where it happens
    return OpenArchiveWindow(path, false);
  }
  std::string file = FindBlankFile(name, true);
  if (file.empty() || !OpenBlankForFilling(file, recalculate)) return false;
  if (addToRecent) {
    const TBlankListItem* item = FindCachedBlank(file);
    AddRecentBlank(item ? item->Title : FileNamePart(file), file);
  }
  return true;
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
  SetBlankListExporter(ExportBlankListXml);
  SetBlankSearchOpsInit(InitBlankSearchOps);  // find in files reads inside blanks
  SetHiddenModeTest(CmdHiddenMode);
  params.RefreshBlankList = RefreshBlankList;
  params.BlankListAttr = BlankListAttr;
  InstallBlankViewParams(params);
  InstallViewPrintParams(params);
  TViewPrintHooks print;
  print.WordPresent = WordPresent;
  print.ExcelPresent = ExcelPresent;
  print.OOCalcPresent = OOCalcPresent;
  print.OOWriterPresent = OOWriterPresent;
  print.PrintProgramPresent = PrintProgramPresent;
  print.Vetron2Enabled = Vetron2ExportEnabled;
  print.Vetron2Folder = GetVetron2Folder;
  print.ShowHelp = [](const std::string& file, const std::string& topicText, int topic) {
    return ShowHelp(file, topicText, topic, 0);
  };
  SetViewPrintHooks(print);
  bridges::SetBlankTableExport(ExportModuleView);
  InstallBlankViewServices();
  InstallBlankTransfers();
  InstallBlankPropertyDialogs();
  InstallBlankBatch();
  InstallBlankTestRun();
  TBlankEditorHooks editor = BlankEditorHooks();
  editor.LawSupportPresent = [](const std::string& text) { return LawSupportPresentRef(text); };
  editor.LawSupportCall = [](const std::string& text) { return LawSupportCall(text); };
  SetBlankEditorHooks(editor);
  TMenuActionHooks menu = MenuActionHooks();
  menu.OpenBlankOrArchive = OpenBlankOrArchive;
  menu.RaiseBlankEvent = [](TUiObject* window, const std::string& event) {
    if (TViewingMachine* v = GetViewOfWindow(window)) v->FireBlankEvent(event, {}, false, {});
  };
  menu.BlankHasEvent = [](TUiObject* window, const std::string& event) {
    TViewingMachine* v = GetViewOfWindow(window);
    return v && FindBlankEvent(PStr(std::string_view(event).substr(0, 255)).b, &v->Parts.Events) != nullptr;
  };
  SetMenuActionHooks(menu);
  SetBlankChooserHooks(TBlankChooserHooks{AddRecentBlank});
}
