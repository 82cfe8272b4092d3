// The built-in main menu and the dealer information.
#include "shell/MainMenu.h"

#include "editors/TextOpeners.h"

#include <windows.h>

#include "core/EnvLib.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "editors/TextOpeners.h"
#include "shell/AccountingApp.h"
#include "shell/CommandIds.h"
#include "shell/CommandLine.h"
#include "shell/GuideWindow.h"
#include "shell/InfoDialogs.h"
#include "shell/MenuConfig.h"
#include "shell/MenuTree.h"
#include "shell/UserMenus.h"
#include "shell/OfficeApps.h"
#include "winframe/TUiApp.h"

namespace {

// Set together with gDealerKind by FindDealerFile while the menu is built. The Help menu and
// ShowDealerInfo then work from that result and do not search again.
std::string gDealerFile;
// -1 means that no dealer file was found. 0 is a real kind (the .txt file), so tests must compare
// with 0 and not treat the value as a flag.
int gDealerKind = -1;

// A folder of that name counts as missing, and so does a path whose attributes cannot be read for
// whatever reason.
bool FileExists(const std::string& name) {
  DWORD a = GetFileAttributesA(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The separator itself is dropped: "C:\base\desc.ini" gives "C:\base". A bare file name gives an
// empty string, which ResolveInfoFile takes as "no folder".
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Menus are written first item first here; the nodes are linked as they come.
class TMenuList {
 public:
  // The key lives in flags (modifier bits joined with a virtual key code), while shortcut is only
  // the text number of the label shown for it. Nothing here ties the two together, so change both
  // when a key moves.
  TMenuList& Item(uint16_t caption, uint16_t command, uint32_t flags = 0, uint16_t shortcut = 0, uint16_t hint = 0) {
    return Put(AddMenuNode(caption, shortcut, flags, nullptr, hint, 0, command));
  }
  TMenuList& Separator() { return Put(AddSeparatorNode(nullptr)); }
  TMenuList& Popup(uint16_t caption, TMenuNode* child, uint16_t hint = 0) {
    return Put(AddPopupNode(caption, 0, hint, nullptr, child));
  }
  // A chain of nodes made elsewhere (the site's menu files); nil adds nothing.
  TMenuList& Tree(TMenuNode* tree) {
    // The nodes themselves move into this list and are not copied, so the caller must not go on
    // using the chain as its own. The successor is read before Next is cleared, or the walk would
    // stop after the first node.
    for (TMenuNode* node = tree; node;) {
      TMenuNode* next = node->NextNode();
      node->Next = nullptr;
      Put(node);
      node = next;
    }
    return *this;
  }
  // Hands the whole chain to the caller and leaves the list empty. There is no destructor that
  // frees nodes, so a filled list has to be taken, and a second call gives nil.
  TMenuNode* Take() {
    TMenuNode* f = first_;
    first_ = last_ = nullptr;
    return f;
  }

 private:
  // first_ and last_ are either both nil or both set. A nil node is skipped, so the chain stays
  // whole when a helper gives nothing.
  TMenuList& Put(TMenuNode* node) {
    if (!node) return *this;
    if (last_)
      last_->Next = node;
    else
      first_ = node;
    last_ = node;
    return *this;
  }
  TMenuNode* first_ = nullptr;
  TMenuNode* last_ = nullptr;
};

constexpr uint32_t kAsk = kMenuAskState, kDots = kMenuDots, kFrame = kMenuAskFrame;
// Letter keys are written as capitals because a letter's virtual key code equals its capital's
// ASCII code. A small letter would name another key: 's' is 0x73, which is VK_F4.
constexpr uint32_t kCtrl = kMenuCtrl, kShift = kMenuShift, kAlt = kMenuAlt;

// Texts of the captions and the shortcut labels.
enum : uint16_t {
  tOperations = 14021, tOperationsHint = 14022, tFilter = 14025, tEdit = 14034, tEditHint = 14035,
  tChange = 14042, tDelete = 14044, tAdd = 14046, tFind = 14050, tReplace = 14052, tRecount = 14056,
  tDocuments = 14058, tDocumentsHint = 14059, tReports = 14064, tReportsHint = 14065, tSetup = 14090,
  tSetupHint = 14091, tFiles = 14131, tFilesHint = 14132, tOpen = 14133, tSave = 14135, tWindows = 14155,
  tWindowsHint = 14156, tHelp = 14173, tHelpHint = 14174, sF4 = 14191, sF7 = 14192, sF8 = 14193, sF9 = 14194,
  sCtrlH = 14203, tContents = 14234, tJournalOrder = 14468, tMaterial = 14471, tBlanks = 14587,
  tCalculator = 14604, tGarantContext = 14896, tGarant = 14898, tSelectAll = 15076, tTipOps = 15148,
  tFindPane = 15157, tWhatsNew = 15270, tVersion = 15272, tDealer = 15274, tExportXml = 15308,
  tExportXmlHint = 15309, sCtrlShiftF = 15323, tCompileAll = 15326, tCompileAllMinimal = 15328,
  tNone = 15391, tBackup = 18114,
  // From here the numbers run on by themselves: tSortUp is 19001, tNewJournal 19004, tCut 19005.
  // An entry put in the middle shifts every later one away from its text, so new ones belong at
  // the end.
  tJournal = 19000, tSortUp, tSortDown, tMoveEntries, tNewJournal, tCut, tCopy, tPaste, tFindInFiles,
  tFillBlank, tArchive, tTurnover, tBalances, tCashMovement, tChess, tLedger, tJournalOrderSheet, tZofForms,
  tGraphs, tPeriod, tChart, tInitOst, tTipOpenFile, tTipOpenText, tLibraries, tCompiler, tCompileText,
  tCompileBlanks, tCompileTop, tCompileSources, tSyncLibs, tSyncLibsMinimal, tCreateKcl, tLibOptions,
  tSourceOptions, tCompileLog, tTrace, tErrorLog, tRecentFiles, tDefinitions, tRequisites, tSettings,
  tDatabase, tDbCreate, tDbSwitch, tDbRelogin, tDbImport, tDbExport, tDbOptimize, tDbRefresh, tDbCheck,
  tDbUnlock, tOpenTable, tSaveAs, tSaveAll, tMergeWith, tWriteBlock, tClear, tBackupSave, tBackupRestore,
  tBackupSettings, tPrint, tPreview, tPrintSetup, tEditor, tExit, tExportExcel, tExportWord, tExportCalc,
  tExportWriter, tImportXml, tExportVetron, tTile, tTileHorizontal, tCascade, tCloseAll, tArrange,
  tNewWindow, tShow, tDebugPane, tHelpItem, tIndex, tGuide, tDbInfo, tComputer, tAbout,
  sCtrlA, sShiftDel, sCtrlIns, sShiftIns, sCtrlF, sCtrlL, sCtrlR, sCtrlC, sCtrlS, sAltS, sF3, sAltX,
  sShiftAltD, sShiftAltF, sF1, sShiftF1, sAltF1,
};

TMenuNode* OperationsMenu(bool moveEntries) {
  TMenuList m;
  m.Item(tJournal, cm::Journal)
      .Item(tFilter, cm::JournalFilter, kDots | kCtrl | 'A', sCtrlA)
      .Separator()
      .Item(tSortUp, cm::SortAscending, kAsk)
      .Item(tSortDown, cm::SortDescending, kAsk);
  // The caller decides this from the program's settings. When it is off, the entry is left out of
  // the menu altogether and not just greyed.
  if (moveEntries) m.Item(tMoveEntries, cm::MoveEntries, kDots);
  m.Item(tNewJournal, cm::NewJournal, kDots).Tree(UserItemsTree(true));
  return m.Take();
}

TMenuNode* EditMenu() {
  TMenuList m;
  m.Item(tCut, cm::Cut, kAsk | kShift | VK_DELETE, sShiftDel)
      .Item(tCopy, cm::Copy, kAsk | kCtrl | VK_INSERT, sCtrlIns)
      .Item(tPaste, cm::Paste, kAsk | kShift | VK_INSERT, sShiftIns)
      .Separator()
      .Item(tChange, cm::Change, kAsk | VK_F4, sF4)
      .Item(tAdd, cm::Add, kAsk | VK_F7, sF7)
      .Item(tDelete, cm::Delete, kAsk | VK_F8, sF8)
      .Separator()
      .Item(tFind, cm::Find, kAsk | kDots | kCtrl | 'F', sCtrlF)
      .Item(tFindInFiles, cm::FindInFiles, kAsk | kFrame | kDots | kCtrl | kShift | 'F', sCtrlShiftF)
      .Item(tReplace, cm::Replace, kAsk | kDots | kCtrl | 'H', sCtrlH)
      .Separator()
      .Item(tSelectAll, cm::SelectAll, kAsk)
      .Separator()
      .Item(tRecount, cm::Recount, kAsk | VK_F9, sF9);
  return m.Take();
}

TMenuNode* DocumentsMenu() {
  TMenuList m;
  // No separator is placed before the favourites, so a dividing line there would have to come from
  // the tree itself.
  m.Item(tFillBlank, cm::FillBlank, kDots).Separator().Item(tArchive, cm::BlankArchive, kDots).Tree(FavouritesTree());
  return m.Take();
}

TMenuNode* ReportsMenu() {
  TMenuList m;
  // None of these entries carries kAsk, unlike those of the Edit menu. The captions tZofForms and
  // tGraphs also serve the Setup menu, where they stand for other commands, so changing either
  // text changes both menus.
  m.Item(tTurnover, cm::TurnoverSheet)
      .Item(tBalances, cm::BalanceSheet)
      .Item(tCashMovement, cm::CashMovement, kDots)
      .Separator()
      .Item(tChess, cm::ChessSheet, kDots)
      .Item(tLedger, cm::GeneralLedger, kDots)
      .Item(tJournalOrder, cm::JournalOrder, kDots)
      .Item(tJournalOrderSheet, cm::JournalOrderSheet, kDots)
      .Item(tMaterial, cm::MaterialReport, kDots)
      .Separator()
      .Item(tZofForms, cm::ZofForms, kDots)
      .Separator()
      .Item(tGraphs, cm::Graphs, kDots)
      .Separator()
      .Item(tPeriod, cm::ReportingPeriod, kDots | kCtrl | 'L', sCtrlL)
      .Item(tCalculator, cm::Calculator, kDots | kCtrl | 'R', sCtrlR);
  return m.Take();
}

TMenuNode* SetupMenu() {
  // The submenus are filled completely before m takes them, because Take empties the list and
  // later additions would start a new chain.
  TMenuList tips, compiler, recent, m;
  tips.Item(tTipOpenFile, cm::TipOpenFile, kDots).Item(tTipOpenText, cm::TipOpenText, kDots);
  compiler.Item(tCompileText, cm::CompileText, kDots)
      .Separator()
      .Item(tCompileAll, cm::CompileAll)
      .Item(tCompileAllMinimal, cm::CompileAllMinimal)
      .Separator()
      .Item(tCompileBlanks, cm::CompileBlanks)
      .Item(tCompileTop, cm::CompileTop)
      .Item(tCompileSources, cm::CompileSources)
      .Separator()
      .Item(tSyncLibs, cm::SyncLibs)
      .Item(tSyncLibsMinimal, cm::SyncLibsMinimal)
      .Item(tCreateKcl, cm::CreateKcl)
      .Separator()
      .Item(tLibOptions, cm::LibraryOptions, kDots)
      .Item(tSourceOptions, cm::SourceOptions, kDots)
      .Separator()
      .Item(tCompileLog, cm::OpenCompileLog)
      .Item(tTrace, cm::OpenTrace)
      .Item(tErrorLog, cm::OpenErrorLog);
  // One entry for each command number from first to last inclusive, all starting with the same
  // caption. This needs the numbers to be consecutive, and the last must stay below 65535 or the
  // 16-bit counter would wrap and never end the loop.
  for (uint16_t id = cm::RecentSourceFirst; id <= cm::RecentSourceFiller; ++id) recent.Item(tNone, id);
  m.Item(tChart, cm::ChartOfAccounts)
      .Item(tInitOst, cm::InitialBalances)
      .Separator()
      .Tree(SetupItemsTree(false))
      .Popup(tTipOps, tips.Take())
      .Item(tBlanks, cm::Blanks, kDots)
      .Item(tLibraries, cm::FunctionLibraries, kDots)
      .Popup(tCompiler, compiler.Take())
      .Popup(tRecentFiles, recent.Take())
      .Separator()
      .Item(tDefinitions, cm::Definitions)
      .Item(tRequisites, cm::Requisites)
      .Separator()
      .Item(tZofForms, cm::ZofList)
      .Separator()
      .Item(tGraphs, cm::EditGraphs)
      .Separator()
      .Item(tSettings, cm::Settings, kDots);
  return m.Take();
}

TMenuNode* FilesMenu() {
  TMenuList db, backup, m;
  db.Item(tDbCreate, cm::DbCreate, kDots)
      .Item(tDbSwitch, cm::DbSwitch, kDots)
      .Item(tDbRelogin, cm::DbRelogin, kDots)
      .Separator()
      .Item(tDbImport, cm::DbImport)
      .Item(tDbExport, cm::DbExport)
      .Separator()
      .Item(tDbOptimize, cm::DbOptimize)
      .Item(tDbRefresh, cm::DbRefresh)
      .Item(tDbCheck, cm::DbCheck)
      .Item(tDbUnlock, cm::DbUnlock);
  backup.Item(tBackupSave, cm::BackupSave, kAsk | kFrame | kDots)
      .Item(tBackupRestore, cm::BackupRestore, kAsk | kFrame | kDots)
      .Item(tBackupSettings, cm::BackupSettings, kAsk | kFrame | kDots);
  // One switch picks both the key and its label for Save, so the two agree: Ctrl+S when set,
  // otherwise Ctrl+C. Ctrl+C is free for this because the Edit menu copies with Ctrl+Ins.
  bool alt = CmdOptions.AltAccel;
  m.Popup(tDatabase, db.Take())
      .Item(tOpen, cm::Open, kAsk | kDots)
      .Item(tOpenTable, cm::OpenTable, kDots)
      .Item(tSave, cm::Save, kAsk | kCtrl | (alt ? 'S' : 'C'), alt ? sCtrlS : sCtrlC)
      .Item(tSaveAs, cm::SaveAs, kAsk | kDots)
      .Item(tSaveAll, cm::SaveAll, kAsk | kFrame | kAlt | 'S', sAltS)
      .Item(tMergeWith, cm::MergeWith, kAsk | kDots)
      .Item(tWriteBlock, cm::WriteBlock, kAsk | kDots)
      .Item(tClear, cm::Clear, kAsk)
      .Separator()
      .Popup(tBackup, backup.Take())
      .Separator();
  // Exports to the office programs found when the menu is built.
  if (ExcelPresent()) m.Item(tExportExcel, cm::ExportExcel, kAsk);
  if (WordPresent()) m.Item(tExportWord, cm::ExportWord, kAsk);
  // The one check for Calc decides both entries, the Writer export included.
  if (OOCalcPresent())
    m.Item(tExportCalc, cm::ExportCalc, kAsk).Item(tExportWriter, cm::ExportWriter, kAsk);
  // This export needs no office program and is offered every time. The 0 fills the shortcut place
  // so that the hint can be given.
  m.Item(tExportXml, cm::ExportXml, kAsk | kDots, 0, tExportXmlHint);
  if (XmlExportPresent()) m.Item(tImportXml, cm::ImportXml, kDots);
  if (Vetron2ExportEnabled()) m.Item(tExportVetron, cm::ExportVetron, kAsk);
  m.Separator()
      .Item(tPrint, cm::Print, kAsk | kDots | VK_F3, sF3)
      .Item(tPreview, cm::Preview, kAsk)
      .Item(tPrintSetup, cm::PrintSetup, kDots)
      .Separator()
      .Item(tEditor, cm::Editor, kDots)
      .Separator()
      .Item(tExit, cm::Exit, kAlt | 'X', sAltX);
  return m.Take();
}

TMenuNode* WindowsMenu() {
  TMenuList show, m;
  show.Item(tDebugPane, cm::DebugPane, kShift | kAlt | 'D', sShiftAltD)
      .Item(tFindPane, cm::FindPane, kShift | kAlt | 'F', sShiftAltF);
  m.Item(tTile, CmdTile)
      .Item(tTileHorizontal, CmdTileVertical)
      .Item(tCascade, CmdCascade)
      .Item(tCloseAll, CmdCloseAll)
      .Item(tArrange, CmdArrangeIcons)
      .Separator()
      .Item(tNewWindow, cm::NewWindow, kAsk)
      .Separator()
      .Popup(tShow, show.Take());
  return m.Take();
}

TMenuNode* HelpMenu() {
  TMenuList m;
  m.Item(tHelpItem, cm::HelpWindow, VK_F1, sF1)
      .Item(tContents, cm::HelpContents, kShift | VK_F1, sShiftF1)
      .Item(tIndex, cm::HelpMode);
  // Without the guide's index the entry is missing, and Alt+F1 with it.
  if (GuideIndexExists()) m.Item(tGuide, cm::Guide, kAlt | VK_F1, sAltF1);
  m.Tree(HelpItemsTree(true))
      .Separator()
      .Item(tDbInfo, cm::DbInfo, kDots)
      .Item(tComputer, cm::ComputerInfo, kDots)
      .Separator()
      .Item(tGarant, cm::LawSupport)
      .Item(tGarantContext, cm::LawSupportContext, kAsk);
  // Both files are looked up before either entry is added, since the separator is wanted when at
  // least one exists. With neither, only the separator below follows and no two stand together.
  bool news = FileExists(ResolveInfoFile("news.txt")), version = FileExists(ResolveInfoFile("version.txt"));
  if (news || version) m.Separator();
  if (news) m.Item(tWhatsNew, cm::WhatsNew, kDots);
  if (version) m.Item(tVersion, cm::UpdateVersion, kDots);
  m.Separator();
  // Relies on FindDealerFile having run earlier in the same build.
  if (gDealerKind >= 0) m.Item(tDealer, cm::Dealer, kDots);
  m.Item(tAbout, cm::About, kDots);
  return m.Take();
}

struct TDealerKind {
  const char* ext;
  int kind;
};
// The order is the priority, as the search stops at the first file found: with both dealer.txt and
// dealer.bmp present, the picture wins with kind 3. The kind selects the branch in ShowDealerInfo,
// and one without its own case, such as 5, goes to the default.
constexpr TDealerKind kDealerKinds[] = {{"chm", 4}, {"htm", 5}, {"doc", 5}, {"bmp", 3},
                                        {"jpg", 3}, {"htd", 2}, {"msg", 1}, {"txt", 0}};

void FindDealerFile() {
  // Cleared first, so that a rebuilt menu does not keep a file that has since gone.
  gDealerFile.clear();
  gDealerKind = -1;
  for (const TDealerKind& k : kDealerKinds) {
    // Beside the program: a file in the start folder could run as "the dealer's".
    std::string name = BesideProgram(std::string("dealer.") + k.ext);
    if (FileExists(name)) {
      gDealerFile = name;
      gDealerKind = k.kind;
      return;
    }
  }
}

}  // namespace

// Puts the name into the folder of the description file: with "C:\base\desc.ini", "news.txt"
// becomes "C:\base\news.txt". When that setting is empty or has no folder part, the name comes
// back unchanged. Whether the file exists is left to the caller.
std::string ResolveInfoFile(const std::string& name) {
  const std::string& desc = FolderSettings().descFile;
  std::string folder = desc.empty() ? std::string() : FolderOf(desc);
  return folder.empty() ? name : folder + "\\" + name;
}

TMenuNode* BuildMainMenuItems() {
  // The site's menu files first: the trees below take their items.
  LoadMenuConfig();
  LoadUserMenus();
  ClearUserHotkeys();
  // This and the office detection must come before the submenus are built: the Help menu reads the
  // dealer kind and the Files menu asks which office programs are present.
  FindDealerFile();
  DetectOfficeApps();
  std::string programIni;
  if (TAccountingApp* app = AccountingApp()) app->GetProgramIniName(programIni);
  // Without an application object or an ini name the setting is not read, and the entry is shown,
  // the same as the default for a missing key.
  bool moveEntries = programIni.empty() || IniReadBool(programIni, "Menu", "MoveProv", true);
  TMenuList bar;
  // Before C++17 the submenu calls in this chain may run in any order among themselves, though the
  // Popup calls still add them from left to right. No builder should therefore depend on another;
  // what they share is loaded above.
  bar.Popup(tOperations, OperationsMenu(moveEntries), tOperationsHint)
      .Popup(tEdit, EditMenu(), tEditHint)
      .Popup(tDocuments, DocumentsMenu(), tDocumentsHint)
      .Popup(tReports, ReportsMenu(), tReportsHint)
      .Popup(tSetup, SetupMenu(), tSetupHint)
      .Popup(tFiles, FilesMenu(), tFilesHint)
      .Popup(tWindows, WindowsMenu(), tWindowsHint)
      .Popup(tHelp, HelpMenu(), tHelpHint);
  // The tree to use is the one returned here, which need not begin with the same node as the chain
  // passed in.
  return ApplyMenuIniToTree(bar.Take());
}

// Gives -1 until the menu has been built, and afterwards too if no dealer file was found.
int DealerInfoKind() { return gDealerKind; }

void ShowDealerInfo() {
  // The file is checked again because it may have been removed since the menu was built; in that
  // case nothing is shown.
  if (gDealerKind < 0 || !FileExists(gDealerFile)) return;
  HWND main = MainWindowHandle();
  switch (gDealerKind) {
    case 4:
      EnvRunHtmlHelp(main, gDealerFile.c_str(), 0);
      break;
    case 1: {
      // The message file's lines joined by carriage returns, at most 255 characters.
      std::string text;
      // If the file cannot be opened, the text stays empty and the box is still shown. Binary mode
      // leaves the carriage returns in the lines, which is why both end characters are stripped
      // below.
      if (FILE* f = fopen(gDealerFile.c_str(), "rb")) {
        char line[512];
        // A read takes at most 511 characters, so a longer line arrives in pieces with a return
        // put between them. That break falls past the 255 characters kept and is never seen.
        while (fgets(line, sizeof line, f)) {
          std::string l(line);
          while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
          // Blank lines at the start vanish because the text is still empty, while later ones
          // stay: the lines "a", "" and "b" become "a", two returns and "b".
          if (!text.empty()) text += '\r';
          text += l;
        }
        fclose(f);
      }
      ShowInfoBox(nullptr, text.substr(0, 255));
      break;
    }
    case 2:
      // Construct may give nil, in which case nothing is shown. Otherwise the dialog passes to the
      // call that runs it and must not be used afterwards.
      if (auto* d = TWebBrowserDialog::Construct(nullptr, 15, 80, "file://" + gDealerFile, trw::UiText(tDealer)))
        RunDialogAndFree(d, nullptr);
      break;
    case 3:
      // The picture's parent is the main window, or nil while there is no application object.
      ShowPictureFile(UiApplication ? UiApplication->MainWindow : nullptr, gDealerFile);
      break;
    case 0: OpenCaptionedText(gDealerFile, trw::UiText(tDealer), false, nullptr); break;
    default: {
      // The other kinds open in the program the system gives the file.
      PStr file(gDealerFile), empty;
      EnvCommand(file, empty, empty, empty, empty, nullptr);
      break;
    }
  }
}
