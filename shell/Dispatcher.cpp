// The application's command dispatcher, its answers to the main frame, the
// status panes of the main window and the idle work.
#include <windows.h>

#include <algorithm>

#include "accounting/HozOp.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/exchange/Merge.h"
#include "datawin/exchange/commands/ExchangeCommands.h"
#include "accounting/Turnovers.h"
#include "accounting/opening/OpenDatabase.h"
#include "accwindows/IntegrityDialogs.h"
#include "accwindows/JournalFilterDialog.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ReportOpeners.h"
#include "accwindows/GraphList.h"
#include "accwindows/TurnoverSheet.h"
#include "accwindows/ZofWindow.h"
#include "accounting/ConfigFile.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/NewJournalDialog.h"
#include "accwindows/DvizCard.h"
#include "accounting/Rekv.h"
#include "accwindows/RekvWindow.h"
#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/TItemList.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/NetSettings.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"
#include "editors/FindInFiles.h"
#include "editors/SyntaxScheme.h"
#include "editors/TextOpeners.h"
#include "formula/runtime/LangLogs.h"
#include "blankwin/chooser/BlankChooser.h"
#include "blankwin/tipop/TipOpEditor.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "shell/EditorWiring.h"
#include "formula/builtins/ProgramDb.h"
#include "langlib/TRWN8ALG.h"
#include "shell/AccountingApp.h"
#include "shell/CommandIds.h"
#include "shell/GuideWindow.h"
#include "shell/CompileCommands.h"
#include "shell/OpenByType.h"
#include "shell/Dispatcher.h"
#include "shell/HelpRouting.h"
#include "shell/ServiceWindows.h"
#include "shell/HookCalls.h"
#include "shell/LawSupport.h"
#include "shell/MainMenu.h"
#include "shell/MenuActions.h"
#include "shell/RecentLists.h"
#include "shell/ToolbarFile.h"
#include "shell/OfficeApps.h"
#include "shell/BackupLink.h"
#include "shell/PendingServices.h"
#include "shell/ReportingPeriod.h"
#include "shell/SettingsNotebook.h"
#include "shell/Splash.h"
#include "shell/calc/Calculator.h"
#include "tables/PrintSetup.h"
#include "winframe/FileDialog.h"
#include "winframe/OutputPanes.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiToolbar.h"

namespace {

// Gives nullptr while there is no application object and when its main window is not a TMainFrame.
// Code that uses the frame itself tests the result first.
TMainFrame* Frame() { return UiApplication ? dynamic_cast<TMainFrame*>(UiApplication->MainWindow) : nullptr; }

bool DatabaseOpen() { return EngineDb != nullptr; }

void MinimizeAll() {
  if (TAccountingApp* app = AccountingApp()) app->MinimizeAllWindows();
}

// False means the application did not close all its windows. DbSwitch, DbRelogin and NewJournal go
// on only on true, so no window outlives its database there. With no application object there is
// nothing to close, and the answer is true.
bool CloseAll() {
  TAccountingApp* app = AccountingApp();
  return !app || app->CloseAllWindows();
}

// Every MDI child that reports Save enabled.
template <class Action>
void ForEachChildWithSave(Action action) {
  TMainFrame* frame = Frame();
  if (!frame || !frame->Client || !frame->Client->Window) return;
  // The handles are collected before the action runs, because saving a window can show dialogs,
  // reorder the children or destroy one, and a GetWindow walk over a changing list could loop or
  // lose its place. IsWindow then skips a child that has gone since.
  std::vector<HWND> children;
  for (HWND w = GetWindow(frame->Client->Window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) children.push_back(w);
  for (HWND w : children)
    if (IsWindow(w) && IsWindowCommandEnabled(w, cm::Save)) action(w);
}

void SaveAllWindows() {
  // SendMessage waits for one window to finish saving before the next is asked whether its Save is
  // enabled, so the saves run one after another in the order of the children.
  ForEachChildWithSave([](HWND w) { SendMessageA(w, WM_COMMAND, cm::Save, 0); });
}

bool AnyWindowToSave() {
  // The walk has no early exit: each child is asked for its Save state even after the first hit.
  // This runs whenever the state of SaveAll is wanted.
  bool any = false;
  ForEachChildWithSave([&](HWND) { any = true; });
  return any;
}

// The turnover caches go in either case. The balance cache goes as well when the chart of accounts
// or the initial balances change; changed operations and a changed period leave it standing.
void DropTurnoverCaches(bool balancesToo) {
  if (balancesToo) InvalidateOstCache();
  InvalidateTurnoverCaches();
}

// Commands of the built-in menu whose windows and services the program does
// not have yet: they stay in the menu, greyed.
constexpr uint16_t kNotYetThere[] = {
    // The batches of blanks and typical operations wait for their windows.
    cm::CompileText, cm::CompileBlanks,
};
// Help and its mode wait for a help viewer to show anything.
constexpr uint16_t kNeedHelp[] = {cm::HelpWindow, cm::HelpContents, cm::HelpMode};
// Commands that need an open database.
constexpr uint16_t kNeedDatabase[] = {cm::Journal, cm::JournalFilter, cm::DbCreate,  cm::DbSwitch, cm::DbRelogin, cm::DbImport,
                                      cm::DbExport,   cm::DbOptimize, cm::DbRefresh, cm::DbUnlock,
                                      cm::TurnoverSheet, cm::BalanceSheet, cm::ChessSheet, cm::GeneralLedger,
                                      cm::MaterialReport, cm::JournalOrder, cm::JournalOrderSheet, cm::ZofList,
                                      cm::ZofForms,   cm::DbCheck,  cm::NewJournal};

// N is deduced from the array, so a command can be added to a list without touching a count. The
// search is linear, and the order within a list does not matter.
template <size_t N>
bool In(const uint16_t (&list)[N], uint16_t c) {
  return std::find(std::begin(list), std::end(list), c) != std::end(list);
}

}  // namespace

TMenuNode* TAccountingApp::BuildMainMenu() { return BuildMainMenuItems(); }

namespace {
// The main toolbar's pictures and captions of the application's commands; a
// picture with a condition only when the condition holds (else the toolbar's
// default of the command).
struct TCommandButton {
  uint16_t command;
  const char* bitmap;
  uint16_t caption;
  // nullptr means the picture needs no condition. A function here is called anew each time
  // ButtonBitmapName is asked, so the answer follows the present state.
  bool (*present)();
};
constexpr TCommandButton kCommandButtons[] = {
    {cm::Journal, "JOURNAL", 15090, nullptr},
    {cm::JournalFilter, "FILTER", 14785, nullptr},
    {cm::Calculator, "CALCULATOR", 14787, nullptr},
    {cm::ReportingPeriod, "KALENDAR", 14786, nullptr},
    {cm::Guide, "WBNAVIG", 15279, GuideIndexExists},
    {cm::Recount, "REINIT", 14788, nullptr},
    {cm::LawSupportContext, "GARANT", 14918, LawSupportLibAvailable},
    {cm::ExportWord, "WORD", 15100, WordPresent},
    {cm::ExportExcel, "EXCEL", 15110, ExcelPresent},
    {cm::ExportCalc, "OOCALC", 15201, OOCalcPresent},
    {cm::ExportWriter, "OOWRITER", 15339, OOWriterPresent},
};
// Gives nullptr for a command without a row. Both callers then fall back on the general command
// names.
const TCommandButton* CommandButton(uint16_t command) {
  for (const TCommandButton& b : kCommandButtons)
    if (b.command == command) return &b;
  return nullptr;
}
}  // namespace

std::string TAccountingApp::ButtonBitmapName(uint16_t command) {
  const TCommandButton* b = CommandButton(command);
  // A row whose condition fails is treated like no row at all: without Word, ExportWord gets the
  // name from GetCommandName and not "WORD".
  if (b && (!b->present || b->present())) return b->bitmap;
  return GetCommandName(command);
}

std::string TAccountingApp::ButtonCaption(uint16_t command) {
  // The condition is not consulted for captions: ExportWord keeps text 15100 even when its picture
  // falls back to the default.
  const TCommandButton* b = CommandButton(command);
  return b ? trw::UiText(b->caption) : GetCommandShortCaption(command);
}

void RequestAutoRecalc() {
  // Report flag 0x4000: open windows recalculate on 50010.
  if (SettingsWord(ReportingBlock, 0) & 0x4000) PostAppNotify(cm::Recalculate);
}

void TAccountingApp::RefreshSharedData() {
  // Hands over the same interval and works on the same IdleWork object as RunIdleWork, so a
  // refresh asked for by hand and the periodic one share their state.
  IdleWork.Refresh(uint32_t(NetSettings.RefreshTime));
}

bool TAccountingApp::RefreshIndicator(const std::string& name) {
  // Starts as true so that a skipped run counts as a success. If an inactive program or an open
  // file dialog answered false, the registry would take it for a failing handler and stop the
  // indicator.
  bool ran = true;
  if (Active && !IsFileDialogOpen()) IdleWork.RunGuarded([&] { ran = RunIndicatorFunc(name); });
  return ran;
}

void TAccountingApp::RefreshIndicator(int kind) {
  // A failing handler's error is shown while the guard holds the timer's next
  // ticks off; then the registry stops that indicator's refresh.
  Indicators.Refresh(uint8_t(kind), [](const std::string& name) {
    // The lambda captures nothing and looks the application up at each call. With no application
    // it answers true, which keeps the indicator registered.
    TAccountingApp* app = AccountingApp();
    return !app || app->RefreshIndicator(name);
  });
}

void TAccountingApp::RunIdleWork() {
  if (ToolbarRefresh) {
    // The flag is cleared before the update, not after it: a message filtered while the buttons
    // are being updated sets it again, and the next idle pass picks that up.
    ToolbarRefresh = false;
    if (TMainFrame* frame = Frame()) frame->UpdateToolbarStates();
  }
  // The hooks test for the database when they are called, not when they are set, because it can be
  // closed or switched in between. They are all in place before Run is called at the end.
  IdleWork.DbTick = [] {
    if (DatabaseOpen()) DbEngineIdle();
  };
  IdleWork.TakeChanges = [] {
    if (DatabaseOpen()) CheckForChanges(true);
  };
  IdleWork.IdleFunc = RunIdleFunc;
  IdleWork.Run(Active, NetSettings.AutoRefresh, uint32_t(NetSettings.RefreshTime));
}

// A true answer ends the command's way through DispatchShellCommand, so a notice reaches neither
// the command switch nor the user's commands.
bool HandleDataNotice(uint16_t id) {
  switch (id) {
    case cm::PlScetChanged:
    case cm::InitOstChanged:
      // The caches are dropped before the recalculation is requested; in the other order a window
      // could recalculate from the old totals.
      DropTurnoverCaches(true);
      RequestAutoRecalc();
      return true;
    case cm::HozOpsChanged:
      DropTurnoverCaches(false);
      RequestAutoRecalc();
      return true;
    // Nothing is dropped here. The caches and the recalculation are the business of the
    // HozOpsChanged case above.
    case cm::FilterChanged:
      // Windows see a new filter as changed operations.
      PostAppNotify(cm::HozOpsChanged);
      return true;
    case cm::PeriodChanged:
      DropTurnoverCaches(false);
      // The reporting period is one of the texts in MainStatusPanes, so the status line has to be
      // drawn again.
      if (TMainFrame* frame = Frame()) frame->RepaintStatus();
      RequestAutoRecalc();
      return true;
    case cm::NamesChanged:
      RefreshMacroWords();  // the editors repaint
      return true;
    case cm::FoldersChanged:
      RebuildDirLists();
      return true;
    case cm::DataFolderChanged: {
      // A folder that is named but missing is offered for creation. This comes before the database
      // is reopened, so that the reopening finds the folder. The database is reopened whatever the
      // answer, and also when no folder is named.
      std::string folder = GetDataDir();
      if (!folder.empty() && !DirExists(folder) &&
          AskYesNo(nullptr, Replace1251(trw::UiText(22188), "%s", folder), MB_YESNO | MB_ICONQUESTION))
        MakeDirPath(folder, "");
      ReopenProgramDb();
      return true;
    }
    case cm::TipOpsChanged:
      LoadTipOpList();
      return true;
    case cm::FileOptionsChanged:
      EnvInvalidateFileOptions();
      return true;
  }
  return false;
}

// The command is passed by reference, and 0 tells the caller that it has been dealt with. The
// shell has the first say; the user's commands are tried only when it answers false.
void TAccountingApp::HandleCommand(uint16_t& command) {
  if (DispatchShellCommand(command) || HandleUserCommand(nullptr, command)) command = 0;
}

// The order of the steps decides who gets a command: the notices, then the compile commands, then
// the database check, then the switch, and the recent files last. True means the command was
// taken, not that its work succeeded.
bool DispatchShellCommand(uint16_t c) {
  // Refused commands answer false like unknown ones, so HandleCommand still offers them to the
  // user's commands.
  if (c == 0 || In(kNotYetThere, c)) return false;
  if (HandleDataNotice(c)) return true;
  if (RunCompileCommand(c)) return true;
  // The state is asked again at the moment of running, since a greyed menu entry is not the only
  // way in: PostMatchingHotkeys posts a command without looking at its state. Only commands in
  // kNeedDatabase are asked here.
  if (In(kNeedDatabase, c) && !ShellCommandEnabled(c)) return false;
  switch (c) {
    case cm::Journal: OpenJournal(); return true;
    case cm::JournalFilter: ShowJournalFilter(Frame()); return true;
    case cm::Calculator: ShowCalculator(); return true;
    case cm::Guide: ShowGuidePage(""); return true;
    case cm::ReportingPeriod: ShowReportingPeriod(); return true;
    case cm::Settings: RunSettingsCommand(); return true;
    case cm::LawSupport: LawSupportStart(); return true;
    case cm::LawSupportContext: LawSupportCall(SelectedTextOfFocus()); return true;
    case cm::TurnoverSheet: OpenObVed(nullptr, true); return true;
    case cm::BalanceSheet: OpenOstVed(nullptr, true); return true;
    case cm::JournalOrder: OpenReportOfKind(kFormJournalOrder); return true;
    case cm::JournalOrderSheet: OpenReportOfKind(kFormStatement); return true;
    case cm::GeneralLedger: OpenReportOfKind(kFormLedger); return true;
    case cm::MaterialReport: OpenReportOfKind(kFormMaterial); return true;
    case cm::ChessSheet: OpenReportOfKind(kFormChess); return true;
    case cm::ZofList: OpenZofList(); return true;
    case cm::Graphs: ChooseAndShowGraph(); return true;
    case cm::EditGraphs: EditGraphs(); return true;
    case cm::ZofForms: RunZofForm(); return true;
    case cm::ChartOfAccounts: OpenPlScet(nullptr, false, false); return true;
    case cm::InitialBalances: OpenInitOst(nullptr, false, false); return true;
    case cm::TipOpenFile: ChooseTipOpFileToEdit(); return true;
    case cm::TipOpenText: EditTipOpDefinition(); return true;
    case cm::MoveEntries: ReplaceScetInProvs(Frame()); return true;
    case cm::Requisites: OpenRekvWindow(); return true;
    case cm::CashMovement: ShowDvizCommand(Frame()); return true;
    case cm::Definitions: OpenOprWindow(); return true;
    case cm::PrintSetup: ShowPrintSetup(nullptr); return true;
    case cm::DbCreate: ChangeDatabase(true); return true;
    case cm::DbSwitch:
      // When a window stays open the switch is dropped, yet the command still counts as handled; a
      // false here would send it on to the user's commands.
      if (CloseAll()) ChangeDatabase(false);
      return true;
    case cm::DbImport:
      MinimizeAll();
      LoadExchangeFile(kExchangeAll);
      return true;
    case cm::DbExport:
      MinimizeAll();
      SaveExchangeFile(kExchangeAll, false);
      return true;
    case cm::DbOptimize: OptimizeDatabase(); return true;
    case cm::DbRefresh:
      if (TAccountingApp* app = AccountingApp()) app->RefreshSharedData();
      return true;
    case cm::DbUnlock: RemoveAllLocks(); return true;
    case cm::DbCheck: CheckIntegrity(); return true;
    case cm::NewJournal:
      // The program moves to the new database: every window closes first.
      if (CloseAll()) NewJournal();
      return true;
    case cm::DbRelogin:
      if (CloseAll()) Relogin();
      return true;
    case cm::FindInFiles: FindInFiles(MainWindowHandle(), ""); return true;
    case cm::DebugPane: ShowDebugMessagesPane(); return true;
    case cm::FindPane: ShowFindResultsPane(); return true;
    case cm::BackupSave: BackupRun(); return true;
    case cm::BackupSettings: BackupSetup(); return true;
    case cm::BackupRestore: BackupRestore(); return true;
    case cm::Dealer: ShowDealerInfo(); return true;
    case cm::ComputerInfo: ShowComputerInfo(); return true;
    case cm::DbInfo: ShowDbInfo(); return true;
    case cm::FunctionLibraries: ChooseAndOpenLibrary(AddRecentSource); return true;
    case cm::OpenTrace: OpenTraceLog(); return true;
    case cm::OpenCompileLog: OpenCompileLog(); return true;
    case cm::OpenErrorLog: OpenErrorLogFile(); return true;
    case cm::WhatsNew: OpenInfoText("news.txt", 15270); return true;
    case cm::UpdateVersion: OpenInfoText("version.txt", 15272); return true;
    case cm::ImportXml: StartTrxmlProgram(); return true;
    case cm::About: ABOUTMSG(MainWindowHandle()); return true;
    case cm::SaveAll: SaveAllWindows(); return true;
    case cm::Editor: ReopenLastSourceText(); return true;
    case cm::OpenTable: ChooseDbfFile(); return true;
    case cm::FillBlank: OpenBlankChooser(kChooseFill); return true;
    case cm::BlankArchive: OpenArchiveChooser(); return true;
    case cm::Blanks: OpenBlankChooser(kChooseEdit); return true;
  }
  // Whatever has no case above is tried as a recent file's entry, and that answer becomes the
  // function's own, so an unknown command ends up as false.
  return HandleRecentCommand(c);
}

bool TAccountingApp::IsCommandEnabled(uint16_t command) { return ShellCommandEnabled(command); }

void TAccountingApp::RegisterWindowCommands(TMainFrame* frame) {
  RegisterShellCommands(frame);
  AddToolbarIniButtons(frame);
}

// The cases come before the lists and override them. Journal stands in kNeedDatabase too, but its
// own case decides, by the presence of its table.
bool ShellCommandEnabled(uint16_t command) {
  switch (command) {
    case cm::SaveAll: return AnyWindowToSave();
    case cm::Guide: return GuideIndexExists();
    case cm::FindInFiles: return IsOutputPaneReady();
    case cm::DebugPane:
    case cm::FindPane: return OutputPanesAvailable();
    case cm::BackupSave: return BackupCanRun();
    case cm::BackupRestore: return BackupCanRestore();
    case cm::BackupSettings: return BackupCanSetup();
    case cm::Journal: return HozOpDb != nullptr;  // the journal needs its table
    case cm::ChartOfAccounts: return PlScetDb != nullptr;
    // Needs both tables and the user's right to the initial balances; the chart of accounts above
    // asks for its table alone.
    case cm::InitialBalances: return PlScetDb != nullptr && PlOstDb != nullptr && HasUserRight(urInitialBalances);
    case cm::DbCheck:  // both work on the accounting tables, within the user's rights
    case cm::NewJournal:
      return HozOpDb && PlScetDb && PlOstDb && IsCommandAllowed(command);
    case cm::Requisites: return RekvDb != nullptr;
    case cm::CashMovement: return HozOpDb != nullptr && PlScetDb != nullptr;
    case cm::Definitions: return OprDb != nullptr;
    case cm::LawSupport:
    case cm::LawSupportContext: return LawSupportAvailable();
    case cm::RecentSourceFiller: return false;
    // A command found in no list ends here as false. That is what greys kNotYetThere: CompileText
    // has no case and is in neither kNeedHelp nor kNeedDatabase.
    default:
      // The position in the range is the index into the recent list. With three sources,
      // RecentSourceFirst + 2 gives 2 < 3 and is enabled, while RecentSourceFirst + 3 gives 3 < 3
      // and is greyed.
      if (command >= cm::RecentSourceFirst && command <= cm::RecentSourceLast)
        return size_t(command - cm::RecentSourceFirst) < RecentSources().size();
      if (In(kNeedHelp, command)) return HelpAvailable();
      // The user's rights decide as well (locks only with the server).
      return In(kNeedDatabase, command) && DatabaseOpen() && IsCommandAllowed(command);
  }
}

void RegisterShellCommands(TMainFrame* frame) {
  for (uint16_t c : cm::WindowCommands)
    frame->AddCommandState(c, 0);
  // Commands whose windows are not there yet, and those that need a database,
  // are greyed by the frame's answer.
  for (uint16_t c : kNotYetThere) frame->AddCommandState(c, 2);
  // The same list serves the registration here, the answer in ShellCommandEnabled and the check in
  // DispatchShellCommand, so a command that needs the database is entered once for all three.
  for (uint16_t c : kNeedDatabase) frame->AddCommandState(c, 2);
  for (uint16_t c : kNeedHelp) frame->AddCommandState(c, 2);
  frame->AddCommandState(cm::Guide, 2);  // with the guide's pages
  // The recent files' entries: "<нет>" stays greyed.
  for (uint16_t c = cm::RecentSourceFirst; c <= cm::RecentSourceFiller; ++c) frame->AddCommandState(c, 2);
}

bool TAccountingApp::FilterMessage(MSG& msg) {
  // Only a mark is set for each message; the buttons are updated in RunIdleWork. A burst of
  // messages thus costs one update instead of one per message.
  ToolbarRefresh = true;
  return TUiApp::FilterMessage(msg);
}

bool TAccountingApp::FilterMdiAccelerator(MSG& msg) {
  // The base class has the first choice of the key. What it takes is looked up neither for the
  // help mode nor in the hotkey lists.
  if (TUiApp::FilterMdiAccelerator(msg)) return true;
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  TMainFrame* frame = Frame();
  // Escape is used up by leaving the help mode: the true answer keeps it from the hotkeys and from
  // the focused window.
  if (frame && frame->HelpMode && msg.wParam == VK_ESCAPE) {
    frame->LeaveHelpMode();
    return true;
  }
  HWND main = MainWindowHandle();
  // Under a modal dialog the menu's keys are the dialog's.
  if (!main || !IsWindowEnabled(main)) return false;
  return PostMatchingHotkeys(msg, main, MenuHotkeys, UserHotkeys);
}

bool PostMatchingHotkeys(const MSG& msg, HWND main, const THotkeyList& menu, const THotkeyList& user) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  // GetKeyState gives the keys as they were when this message was taken from the queue, so a Ctrl
  // released since then still counts. The high bit, which makes the value negative, means pressed.
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  // Bit 29 of lParam is the context code, set when Alt was down during the key press. Ctrl+F5
  // arrives as WM_KEYDOWN with wParam 0x74 and the bit clear, and is looked up as 0x74 with ctrl
  // true and alt false.
  bool alt = (msg.lParam >> 29) & 1;
  bool taken = false;
  // The loop does not stop at a hit: a key held by both lists posts two commands, the menu's
  // before the user's.
  for (const THotkeyList* list : {&menu, &user}) {
    uint16_t command = 0;
    if (MatchHotkey(*list, uint16_t(msg.wParam), ctrl, shift, alt, command)) {
      // Posted and not sent, so the command runs after the handling of this key press is over. The
      // key code travels along in lParam.
      PostMessageA(main, WmUiHotkeyCommand, command, LPARAM(msg.wParam & 0xFFFF));
      taken = true;
    }
  }
  return taken;
}

TTaggedStrNode* TAccountingApp::GetStatusPanes() { return Indicators.AddStatusPanes(MainStatusPanes()); }

// The texts are gathered in the order of the panes and then made into a linked chain. The answer
// is its first node, or nullptr when no node could be made.
TTaggedStrNode* MainStatusPanes() {
  std::vector<std::string> texts;
  PStr period;
  PeriodText(SettingsWord(ReportingBlock, kReportPeriodStartByte), SettingsWord(ReportingBlock, kReportPeriodEndByte),
             period);
  texts.push_back(trw::UiText(14600) + ": " + std::string(period.View()));
  if (NetSettings.ReadOnly) texts.push_back(trw::UiText(16046));
  if (!FolderSettings().descFile.empty()) texts.push_back(ReadDatabaseName(FolderSettings().descFile));
  PStr user;
  GetCurrentUserName(user);
  texts.push_back(std::string(user.View()));
  TTaggedStrNode* first = nullptr;
  // The chain grows from its end, because each new node is given the one that follows it. For
  // period, name and user the nodes are made as user, name, period, and the period's node is
  // returned.
  for (auto t = texts.rbegin(); t != texts.rend(); ++t) {
    // An empty text, such as a missing user name, gets no pane and leaves no gap in the chain.
    if (t->empty()) continue;
    // When a node cannot be made, first keeps its value: that text is lost, but the nodes already
    // linked stay reachable.
    if (TTaggedStrNode* node = NewTaggedStrNode(PStr(*t), kPaneRight, first)) first = node;
  }
  return first;
}
