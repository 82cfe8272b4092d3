// The order in which the program brings up its main window and its data, and
// the mirror order in which it saves and releases everything at the end.
#include <windows.h>
#include <ole2.h>
#include <uxtheme.h>

#include <cstring>

#include "accwindows/ClipRecords.h"
#include "accwindows/DvizCard.h"
#include "bridges/Bridges.h"
#include "bridges/WindowBuiltins.h"
#include "bridges/GeneralBuiltins.h"
#include "bridges/HelpContexts.h"
#include "accounting/AccountingGlobals.h"
#include "accounting/ConfigFile.h"
#include "accounting/HozOp.h"
#include "accounting/THozOpFilter.h"
#include "accounting/ZofList.h"
#include "accounting/exchange/ExchangeOptions.h"
#include "datawin/exchange/ExchangeDialogs.h"
#include "accounting/opening/OpenDatabase.h"
#include "accwindows/ChartLib.h"
#include "accwindows/ChartWindow.h"
#include "accwindows/GraphDefs.h"
#include "accwindows/HozOpFilter.h"
#include "accwindows/ScetSelect.h"
#include "blankwin/acctbuiltins/AcctBuiltins.h"
#include "blankwin/tipop/TipOpEditor.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "blankwin/tipop/TipOpRun.h"
#include "shell/GuideLinks.h"
#include "shell/MenuActions.h"
#include "shell/OpenByType.h"
#include "shell/RecentLists.h"
#include "shell/OfficeApps.h"
#include "blankwin/dbwin/DbWindows.h"
#include "blankwin/inputdlg/InputValueDlg.h"
#include "blankwin/listchoice/ListChoiceDlg.h"
#include "shell/RightsMenu.h"
#include "shell/StartInf.h"
#include "shell/TipRegistry.h"
#include "shell/calc/Calculator.h"
#include "blankwin/AppHooks.h"
#include "shell/BlankWiring.h"
#include "shell/LawSupport.h"
#include "tables/TTableFrame.h"
#include "shell/GuideWindow.h"
#include "shell/HelpRouting.h"
#include "shell/ServiceWindows.h"
#include "blankwin/acctdialogs/PlScetFilterDlg.h"
#include "blankwin/compileprogress/CompileProgress.h"
#include "blankwin/runprogress/RunProgress.h"
#include "blankwin/filechoice/FileChoice.h"
#include "blankwin/errorwin/ErrorWin.h"
#include "blankwin/programops/ProgramHozOps.h"
#include "core/AppFonts.h"
#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/PendingWarnings.h"
#include "editors/EditorControl.h"
#include "editors/SyntaxScheme.h"
#include "shell/EditorWiring.h"
#include "tables/GridSpreadsheet.h"
#include "tables/DdeExport.h"
#include "tables/PrintJob.h"
#include "tables/UserCommands.h"
#include "shell/MenuTree.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/NetSettings.h"
#include "database/ProgramSettings.h"
#include "database/TFilterTable.h"
#include "database/Users.h"
#include "datawin/database/LoginDialog.h"
#include "datawin/database/NewDatabaseDialog.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CompilerOptions.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/LangLogs.h"
#include "shell/AccountingApp.h"
#include "shell/CommandLine.h"
#include "shell/CompileCommands.h"
#include "shell/HookCalls.h"
#include "shell/Indicators.h"
#include "shell/MainFrame.h"
#include "shell/MainWinPlacement.h"
#include "shell/ExtActionLists.h"
#include "shell/MenuConfig.h"
#include "shell/BackupLink.h"
#include "shell/BdeSettings.h"
#include "core/UiHooks.h"
#include "shell/PendingServices.h"
#include "shell/RecentLists.h"
#include "shell/UserMenus.h"
#include "shell/Splash.h"
#include "shell/StartupActions.h"
#include "shell/TempFolder.h"
#include "tables/TTableGrid.h"
#include "winframe/OutputPanes.h"
#include "winframe/TUiApp.h"

// Brings the program from an empty main window to an open database with the formula language
// running, and takes it down again. StartInstance makes the window first and then calls StartUp,
// which loads the helper libraries, installs the hooks, reads the configuration, settles the
// database folder, opens the database and only then starts the language and the user's own hooks.
// Leaving has two stages: SaveOnExit may still be refused and saves the settings, while
// FinalCleanup releases what is left and closes the database last. The small path helpers turn
// command line text into the files that StartUp works with.
std::string StartExchangeFile;

namespace {

const char* const kInstallerMutex = "Re8_radivazu_dedaruz";
// The general flags: 0x0200 confirm leaving the program.
constexpr uint16_t kAskBeforeExitFlag = 0x0200;
// The general settings' further flags; 0x04: controls without visual styles.
constexpr int kFurtherFlagsByte = 12;
constexpr uint16_t kClassicLookFlag = 0x04;
bool gOleStarted = false;
// Settings word bits of the language's error window.
constexpr uint16_t kGoToErrorFlag = 0x0004, kKeepEarlierErrorsFlag = 0x8000;

// The blank language reports to its error window and writes its logs.
void StartLanguageErrors() {
  // The hook structures filled below carry the shell's functions to the language, which calls them
  // later. StartUp comes here after the database is open and before InitBuiltins and RunInitFunc,
  // so errors of the user's start function already have a window to go to.
  ResetErrorState();
  InstallLanguageLogs();
  TSourceOpeners openers;
  openers.errorLog = OpenErrorLog;
  openers.editor = OpenEditorAt;
  InstallErrorWindow(openers);
  InstallTextOpeners();
  uint16_t options = OptionsWord();
  // Each bit becomes a yes or no: an options word of 0x8004 keeps earlier errors and goes to the
  // error, 0x0004 only goes to it.
  SetErrorSettings(options & kKeepEarlierErrorsFlag, options & kGoToErrorFlag, IsStackTraceOn());
  InstallCompileProgress();
  InstallRunProgress();
  TSysParamHooks params;
  params.GetMainSubtitle = GetMainSubtitle;
  params.SetMainSubtitle = SetMainSubtitle;
  params.RebuildMenus = [] {
    // The old menus are freed before the new ones are built, and the action lists are reloaded
    // after them.
    FreeUserMenus();
    RebuildUserMenus(true);
    ReloadExtActionLists();
  };
  InstallBlankEditors(params);
  SetSysParamHooks(params);
  bridges::TWindowCommandHooks commands;
  commands.RequestClose = [](uint16_t reason) {
    if (UiApplication) UiApplication->RequestClose(reason);
  };
  commands.RestartRequest = BackupRestartRequest;
  commands.SaveConfig = WriteConfigFile;
  commands.ReloadAppHooks = ReloadAppHooks;
  commands.ServiceCommand = HandleServiceCommand;
  commands.ShowGuidePage = [](const std::string& page) { ShowGuidePage(page); };
  bridges::SetWindowCommandHooks(commands);
  InstallIndicatorHooks();
  InstallAccountDialogs();
  InstallBatchCompile();
  InstallInputDialogs();
  InstallBlankWindows();
  InstallDbWindows();
  InstallGridSpreadsheetExport();
  InstallFileChoice();
  InstallProgramHozOps();
  InstallTipOps();
  SetTipOpRecentHook([](const std::string& name) { AddRecentTypicalOp(name); });
  SetTipOpHelpHook(ShowHelp);
  SetTipOpSourceHook(AddRecentSource);
  // The current set is fetched, two members are replaced and the whole is put back, so hooks that
  // others installed earlier survive. Starting from an empty structure would drop them.
  TMenuActionHooks menu = MenuActionHooks();
  menu.RunTipOp = [](TUiObject* owner, const std::string& name, bool addToRecent) {
    return RunTipOp(owner, name, addToRecent);
  };
  menu.EditTipOpFile = [](const std::string& path) { EditTipOpFile(path, nullptr); };
  SetMenuActionHooks(menu);
  TOpenByTypeHooks opening = OpenByTypeHooks();
  opening.EditTipOpFile = EditTipOpFile;
  SetOpenByTypeHooks(opening);
}

std::string UpperAnsi(std::string text) {
  // Converts in place by the system's ANSI rules, so the length stays the same and national
  // letters are raised too, which a plain a-z loop would miss.
  if (!text.empty()) CharUpperBuffA(text.data(), DWORD(text.size()));
  return text;
}

std::string FileNamePart(const std::string& path) {
  // The colon counts as a separator, so "C:data.shp" gives "data.shp". A path that ends in a
  // separator gives an empty name.
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

char DriveOf(const std::string& path) {
  // Returns a capital letter, or 0 when the path has no drive: "d:\tmp" gives 'D', "\\server\tmp"
  // gives 0. Callers have to handle the 0.
  if (path.size() < 2 || path[1] != ':') return 0;
  char drive = path[0];
  return drive >= 'a' && drive <= 'z' ? char(drive - 'a' + 'A') : drive;
}

std::string SystemTempFolder() {
  char temp[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, temp);
  return temp;
}

bool DriveExists(char drive) {
  // Bit 0 of the mask is drive A, so 'C' tests bit 2. The letter must already be a capital; 0 is
  // answered with false before the shift.
  return drive && (GetLogicalDrives() & (1u << (drive - 'A'))) != 0;
}

// What the data layer asks of the shell: the settings objects, the filter
// state for the rights, and the steps around a switch of the database.
void InstallDataHooks() {
  SetConfigObjectMakers(PendingConfigObjectMakers());
  InstallHozOpFilterHooks();
  InstallDvizOpener();
  InstallDdeExport();
  TRightsHooks rights;
  // These read the globals when called, not now. The filter is taken over only after the
  // configuration has been read, and until then the null test answers that no filter is on.
  rights.UseServer = [] { return NetSettings.UseServer; };
  rights.JournalFilterOn = [] { return HozOpFilter && HozOpFilter->IsOn(); };
  InstallRightsMenu(rights);
  SetRightsHooks(rights);
  TDatabaseShellHooks shell;
  shell.RunDoneFunc = RunDoneFunc;
  shell.RunInitFunc = RunInitFunc;
  shell.BackupOnExit = [](int) { BackupOnExit(MainWindowHandle(), true); };
  shell.BackupOnStart = [](int) { BackupOnStart(MainWindowHandle(), true); };
  shell.UpdateMainTitle = UpdateMainTitle;
  shell.ClearIndicators = ClearIndicators;
  SetDatabaseShellHooks(shell);
  InstallDatabaseDialogs();
  InstallExchangeDialogs();
  InstallChartQuestions();
  InstallScetFieldServices();
  InstallCalculator();
  // The database to merge from is chosen as the opening chooses one; the
  // chooser's read-only box opens it read-only.
  TExchangeHooks exchange = GetExchangeHooks();
  exchange.AskDatabaseFolder = [](std::string& folder, bool& exclusive) {
    std::string descFile = DescFileOfFolder(folder);
    if (!AskDatabaseFolder(descFile, false, exclusive)) return false;
    std::string chosen = DirPart(descFile);
    // A root such as "C:\" keeps its backslash, because "C:" alone means the current folder of
    // that drive. When the user cancels, the caller's folder stays as it was.
    folder = chosen.size() == 3 && chosen[1] == ':' ? chosen : StripTrailingBackslash(chosen);
    return true;
  };
  SetExchangeHooks(exchange);
}

// The filter the configuration restored is the program-wide one.
void TakeOperationsFilter() { HozOpFilter = dynamic_cast<THozOpFilter*>(ConfigFilter); }

// A configuration that could not be read (a first start) gets the first-run
// values of the temporary files' drive and the buffer mode.
void FirstRunDefaults() {
  char drive = DriveOf(SystemTempFolder());
  ProgramSettingsBlock[kTempDriveByte] = uint8_t(drive ? drive : 'C');
  // Clears the two lowest bits, then sets bits 0, 2 and 4 and keeps the others: 0x03 becomes 0x15,
  // and 0xFF becomes 0xFD.
  ProgramSettingsBlock[kBufferModeByte] = uint8_t((ProgramSettingsBlock[kBufferModeByte] & 0xFC) | 0x15);
}

void CheckDriveSettings() {
  char drive = char(ProgramSettingsBlock[kTempDriveByte]);
  if (drive >= 'a' && drive <= 'z') drive = char(drive - 'a' + 'A');
  // A stored drive that is no letter or is not present now is replaced by the one of the temporary
  // folder. With "Z" stored, no such drive and the folder "D:\Temp\", the result is 'D'. A floppy
  // letter, or the 0 of a folder without a drive, sorts below 'C' and gives way to C when that
  // exists.
  if (!(drive >= 'A' && drive <= 'Z') || !DriveExists(drive)) {
    drive = DriveOf(SystemTempFolder());
    if (drive < 'C' && DriveExists('C')) drive = 'C';
    ProgramSettingsBlock[kTempDriveByte] = uint8_t(drive);
  }
  if (OptionsBlock[kCurrentWorkPlaceByte] == 0) OptionsBlock[kCurrentWorkPlaceByte] = 1;
}

// The first start on a machine makes the default database: its folder, named
// after it, and the folders kept under it; the tables come quietly with the
// opening, and its first login makes the Administrator. A folder named by
// "/DB:" that holds no database yet becomes one the same way; when it is not
// there, the user is asked before it is made.
void PrepareNewDatabase(bool named) {
  std::string folder = DatabaseFolder();
  // An existing description file means the database is already there, and nothing is touched. This
  // makes the call harmless for a folder that is in use, even when the configuration could not be
  // read.
  DWORD a = GetFileAttributesA(DatabaseDescFile().c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return;
  // Not made: the opening reports the folder.
  if (named ? !MakeMissingDatabaseFolder(folder) : !ForceFolders(folder)) return;
  // The part after the last separator becomes the name: "D:\Base\Firm" gives "Firm". A root folder
  // leaves nothing there, so the whole path is written instead.
  std::string name = folder.substr(folder.find_last_of("\\/:") + 1);
  WriteDatabaseName(DatabaseDescFile(), name.empty() ? folder : name);
  EnsureDataFolders(folder);
  // Stays on until StartUp switches it off after OpenDatabase, whether or not the opening
  // succeeds.
  SetTablesQuietCreate(true);
}

}  // namespace

std::string Replace1251(std::string text, const char* what, const std::string& by) {
  // Only the first occurrence is replaced, so inserted text that itself contains the pattern is
  // not expanded again.
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, std::strlen(what), by);
  return text;
}

std::string InstallerMutexName(const std::string& name, const std::string& folder) {
  // Windows allows no backslash in a mutex name beyond the "Global\" prefix, so separators become
  // colons. The folder is raised to capitals so that its spelling does not matter. The name
  // "Setup" with the folder "C:\Acc\v1.5" gives "Global\Setup.C::ACC:V1_5". Any change here must
  // match the program that creates the mutex.
  std::string result = "Global\\";
  for (char c : name) result += (c == '\\' || c == '/') ? ':' : c;
  if (!folder.empty()) {
    result += '.';
    for (char c : UpperAnsi(folder)) result += (c == '\\' || c == '/') ? ':' : (c == '.' ? '_' : c);
  }
  return result;
}

bool InstallerRunning(const std::string& name, const std::string& folder) {
  // Only the existence of the mutex counts; it is never waited for. The handle is closed at once,
  // since an open one would keep the mutex alive after its owner has ended.
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, InstallerMutexName(name, folder).c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

std::string DescFileFromOption(const std::string& value) {
  // Accepts either a folder or the description file itself. "D:\Base" gives "D:\Base\TRW.DCF",
  // while "D:\Base\trw.dcf" comes back as it is. A relative value is resolved against the current
  // folder. LoadStartInf uses the same rule.
  char full[MAX_PATH];
  std::string path = GetFullPathNameA(value.c_str(), MAX_PATH, full, nullptr) ? full : value;
  if (UpperAnsi(FileNamePart(path)) == "TRW.DCF") return path;
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + "TRW.DCF";
}

std::string ExchangeFileFromArgument(const std::string& arg) {
  // An argument that begins with a slash is a switch, not a file.
  if (arg.empty() || arg[0] == '/') return "";
  std::string name = FileNamePart(arg);
  // The dot is sought in the file name alone, so one in a folder does not count: "C:\v1.5\data"
  // becomes "C:\v1.5\data.SHP". "data.shp" is kept, "data.txt" is refused, and what remains must
  // be an existing file.
  size_t dot = name.find_last_of('.');
  std::string file = arg;
  if (dot == std::string::npos)
    file += ".SHP";
  else if (UpperAnsi(name.substr(dot + 1)) != "SHP")
    return "";
  DWORD a = GetFileAttributesA(file.c_str());
  return (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) ? file : "";
}

void TAccountingApp::StartInstance() {
  RegisterWindowMessageA("commdlg_FindReplace");
  InitAppFonts();
  char current[MAX_PATH];
  // Remembered before the rest of the start has a chance to change the current folder.
  if (GetCurrentDirectoryA(MAX_PATH, current)) FolderSettings().startFolder = current;
  TUiApp::StartInstance();
  // Paints the main window now, as the opening below can take long before messages are handled
  // again. The splash is then lifted back above it.
  if (MainWindow && MainWindow->Window) UpdateWindow(MainWindow->Window);
  RaiseSplash();
  if (Status != 0) return;
  bool opened = false;
  // An exception counts as a failed opening, so both take the one path below: the splash goes
  // without waiting for its deadline and the main window is destroyed.
  try {
    opened = OpenData();
  } catch (...) {
    opened = false;
  }
  if (!opened) {
    StartFailed = true;
    CloseSplash(true);
    if (MainWindow && MainWindow->Window) DestroyWindow(MainWindow->Window);
    return;
  }
  HWND main = MainWindowHandle();
  // Only now are the user's settings read, yet the windows already exist with visual styles, so
  // the whole tree including frames has to be redrawn.
  if ((SettingsWord(OptionsBlock, kFurtherFlagsByte) & kClassicLookFlag) && main) {
    SetThemeAppProperties(0);
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  // The status line names the database and the user now logged in.
  if (auto* frame = dynamic_cast<TMainFrame*>(MainWindow)) frame->RepaintStatus();
}

bool TAccountingApp::OpenData() { return StartUp(); }

bool StartUp() {
  std::string folder = ProgramFolder();
  // Tested before anything is loaded, so a running installer finds no library of this start in
  // use.
  if (InstallerRunning(kInstallerMutex, folder)) return false;
  // The DOS conversion switch is read by core from the user settings file on use.
  gOleStarted = SUCCEEDED(OleInitialize(nullptr));
  if (!LoadEnvLibrary()) {
    ShowErrorBox(nullptr, Replace1251(trw::UiText(15155), "%s", EnvLibFileName));
    return false;
  }
  const std::string& temp = ProgramTempFolder();
  if (!temp.empty()) {
    PStr name(temp);
    if (!EnvIsDirAllowedForAll(name)) EnvSetDirAllowedForAll(name);
  }
  HWND main = MainWindowHandle();
  int snap = ReadSnapSide();
  if (snap && main) {
    SetForegroundWindow(main);
    EnvSetWindowAeroSnap(main, snap);
  }
  HelpInit();
  if (HelpOn()) SetGuideTopicShower(ShowViewerTopic);
  InstallGuideLinks();
  // A table window's help text and context go the way of every help text.
  SetHelpByTopic([](const char* text, uint16_t context) { ShowHelp("", text, int16_t(context), 0); });
  PrintSettingsInit();
  LoadSyntaxScheme();
  LoadEditorSettings();
  CreateEditorControl();
  OutputPanesCreate();
  BackupLibLoad();
  AltAccelSwitch = CmdOptions.AltAccel;


  // The hooks must be in place before the configuration and the database are read, because both
  // steps call back into the shell through them.
  InstallDataHooks();
  if (!InitDataPaths()) return false;
  ReadDeployFolders();
  // The name has to be set before ReadConfigFile, which would otherwise read the default file.
  if (CmdOptions.Cfg.Given && !CmdOptions.Cfg.Value.empty()) SetConfigFileName(CmdOptions.Cfg.Value);
  int configVersion = 0;
  bool configRead = ReadConfigFile(configVersion);
  // A version of 0 is treated like a configuration that could not be read.
  if (!configRead || configVersion == 0) FirstRunDefaults();
  // A configuration without the compiler settings takes them from the older file.
  if (ConfigSettings.ReadOldCompilerCfg) LoadCompilerSettings();
  TakeOperationsFilter();
  if (CmdOptions.Db.Given && !CmdOptions.Db.Value.empty()) {
    SetDatabaseDescFile(DescFileFromOption(CmdOptions.Db.Value));
    RebuildDirLists();
  }
  // The program date starts as today.
  WorkDate = TodayDayNum();
  if (!CmdOptions.NoTips) ShowTipsOfTheDay(MainWindowHandle());
  CheckDriveSettings();

  RegisterClipFormats();
  // Runs after the command line's folder was set, so a folder named in START.INF replaces the one
  // from "/DB:". It must also come before PrepareNewDatabase and OpenDatabase, which work on the
  // folder that is current by then.
  LoadStartInf();
  bool namedDatabase = CmdOptions.Db.Given && !CmdOptions.Db.Value.empty();
  if (!configRead || namedDatabase) PrepareNewDatabase(namedDatabase);
  // The list is written at the end of the first start, so the next one
  // finds it beside the configuration.
  if (!configRead && ZofFormList) ZofFormList->Changed = true;
  SetLoginCommandLine(CmdOptions.Login.Given, CmdOptions.Login.Value, CmdOptions.Password.Given,
                      CmdOptions.Password.Value);
  bool opened = OpenDatabase();
  SetTablesQuietCreate(false);
  // The password is needed no more.
  if (!CmdOptions.Password.Value.empty()) SecureZeroMemory(CmdOptions.Password.Value.data(), CmdOptions.Password.Value.size());
  CmdOptions.Password.Value.clear();
  SetLoginCommandLine(CmdOptions.Login.Given, CmdOptions.Login.Value, false, "");
  if (!opened) return false;
  if (HozOpDb) ApplyFilter(HozOpDb);
  // The argument is checked against the disk here and the result kept for later; it stays empty
  // when the argument is a switch or names no exchange file.
  StartExchangeFile = ExchangeFileFromArgument(CmdOptions.FirstArgument);
  if (configVersion >= 4) LoadZofList();
  AddMacroWords();
  LoadGraphDefs(configVersion);
  SetOfficePresence({WordPresent, ExcelPresent, OOCalcPresent, OOWriterPresent});
  StartLanguageErrors();
  InstallTextReader();
  InstallDirectInterpreter();
  InstallBridges();
  InstallAcctBuiltins();
  {
    bridges::TGeneralBuiltinHooks hooks;
    // A program that waits for another must not leave the splash above it.
    hooks.EndSplashNow = [] { CloseSplash(true); };
    hooks.CurrentPrinterName = [] { return PrinterChoice ? PrinterChoice->GetDeviceName() : std::string(); };
    hooks.SetCurrentPrinter = [](const std::string& name) { return PrinterChoice && PrinterChoice->SelectPrinterByName(name); };
    hooks.TipOpResultFlag = [] { return TipOpAccepted; };
    bridges::SetGeneralBuiltinHooks(hooks);
  }
  InitBuiltins();
  LawSupportInit();
  LoadAppHooks();
  if (!CmdOptions.NoBackup) BackupOnStart(MainWindowHandle(), false);
  UpdateMainTitle();
  // Runs the user's code, so the language, its built-in functions and the hooks have to be ready.
  // SaveOnExit runs the matching function at the end.
  RunInitFunc();
  LoadExtActionLists();
  LoadTipOpList();
  LoadRecentLists();
  ShowWarningDialog(nullptr);
  BdeSettingsCheck(trw::UiMainWindowObject());
  RunStartupActions();
  // SaveOnExit switches this off again, and FinalCleanup stops the monitor started next.
  EnvAuxSwitch(2, true);
  SysResMonitorStart();
  return true;
}

bool TAccountingApp::QueryCloseApp() {
  // Set to false while the questions are asked, and back to true when the user or the base class
  // refuses to close.
  Active = false;
  if (!TUiApp::QueryCloseApp() || !SaveOnExit(false)) {
    Active = true;
    return false;
  }
  return true;
}

bool SaveOnExit(bool endOfSession) {
  TAccountingApp* app = AccountingApp();
  // The reason is a set of bits that leave out steps: 1 the question, 4 the backup, 8 the user's
  // closing function, 0x10 the saving of settings. With 0x0D the program leaves without question,
  // backup or closing function but still saves the settings. The end of a Windows session leaves
  // out the first three whatever the bits say.
  uint16_t reason = app ? app->TakeCloseReason() : 0;
  if (!endOfSession && !(reason & 1) && (OptionsWord() & kAskBeforeExitFlag) &&
      !AskYesNo(nullptr, trw::UiText(15126), MB_YESNO | MB_ICONQUESTION))
    return false;
  // From here on there is no way back: the question above was the last point to refuse, and what
  // follows frees objects the running program needs. Settings are written before their owners are
  // freed.
  EnvAuxSwitch(2, false);
  if (!(reason & 0x10) && !CmdOptions.NoSaveCfg) {
    SaveZofList();
    SaveGraphDefs();
    WriteConfigFile();
    PrintSettingsSave();
    OutputPanesSave();
  }
  FreeSyntaxScheme();
  FreeExtActionLists();
  // Has to stay ahead of FreeAppHooks and DoneBuiltins, because the user's function still works
  // with them.
  if (!endOfSession && !(reason & 8)) RunDoneFunc();
  RestoreTempEnv();
  if (!endOfSession && !(reason & 4)) BackupOnExit(MainWindowHandle(), false);
  FreeAppHooks();
  FreeRecentLists();
  FreeAllUserMenus();
  FreeMenuConfig();
  DoneBuiltins();
  FreeLogState();
  FreeEditStacks();
  return true;
}

void SaveAtEndSession() {
  TAccountingApp* app = AccountingApp();
  if (!app) return;
  app->EndOfSession = true;
  using CreateFn = BOOL(WINAPI*)(HWND, LPCWSTR);
  using DestroyFn = BOOL(WINAPI*)(HWND);
  // Looked up at run time because Windows has these functions only since Vista; a direct import
  // would keep the program from starting on an older system.
  HMODULE user = GetModuleHandleA("user32");
  auto create = user ? CreateFn(GetProcAddress(user, "ShutdownBlockReasonCreate")) : nullptr;
  auto destroy = user ? DestroyFn(GetProcAddress(user, "ShutdownBlockReasonDestroy")) : nullptr;
  HWND main = MainWindowHandle();
  bool blocked = false;
  if (create && destroy && main) {
    std::string text = trw::UiText(15079);
    std::wstring wide(text.size() + 1, L'\0');
    // With an explicit length no terminator is written or counted, so the result is cut to exactly
    // n characters; a failed conversion gives an empty text.
    int n = MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), wide.data(), int(wide.size()));
    wide.resize(n > 0 ? n : 0);
    blocked = create(main, wide.c_str());
  }
  SaveOnExit(true);
  delete app;
  if (blocked) destroy(main);
  // Windows ends the process now; nothing may run on the freed object.
  ExitProcess(0);
}

void TAccountingApp::Exit(bool abnormal, bool endOfSession) {
  FinalCleanup();
  if (gOleStarted) OleUninitialize();
  // Reset so that a second call does not undo OLE twice.
  gOleStarted = false;
}

void FinalCleanup() {
  SysResMonitorStop();
  FreeAccountingTables();
  FreeRegisteredObjects();
  FreeTipOpLists();
  FreeGraphDefs();
  UnloadChartLibrary();
  BackupLibFree();
  OutputPanesDestroy();
  FreeEditorControl();
  SaveEditorSettings();
  // The help and guide code loses its callbacks before HelpDone takes the help down, so no topic
  // can be sent to a viewer that is gone.
  SetGuideTopicShower(nullptr);
  SetGuideLinkRunner(nullptr);
  HelpDone();
  FreeEnvLibrary();
  PrintSettingsDone();
  // Only a borrowed pointer, so it is cleared and not deleted. From here the rights hook reports
  // the journal filter as off.
  HozOpFilter = nullptr;
  FreeAccountingGlobals();
  // The change journal and the users go last, then the engine.
  FreeDatabaseTables();
  CloseDatabase();
}
