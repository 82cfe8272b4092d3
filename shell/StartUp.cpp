// The order in which the program brings up its main window and its data, and
// the mirror order in which it saves and releases everything at the end.
#include <windows.h>
#include <ole2.h>
#include <uxtheme.h>

#include <cstring>

#include "core/AppFonts.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/PendingWarnings.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "shell/AccountingApp.h"
#include "shell/CommandLine.h"
#include "accounting/ZofList.h"
#include "shell/PendingServices.h"
#include "shell/Splash.h"
#include "tables/TTableGrid.h"

std::string StartExchangeFile;

namespace {

const char* const kInstallerMutex = "Re8_radivazu_dedaruz";
bool gOleStarted = false;

std::string UpperAnsi(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), DWORD(text.size()));
  return text;
}

std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Replace1251(std::string text, const char* what, const std::string& by) {
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, std::strlen(what), by);
  return text;
}

}  // namespace

std::string InstallerMutexName(const std::string& name, const std::string& folder) {
  std::string result = "Global\\";
  for (char c : name) result += (c == '\\' || c == '/') ? ':' : c;
  if (!folder.empty()) {
    result += '.';
    for (char c : UpperAnsi(folder)) result += (c == '\\' || c == '/') ? ':' : (c == '.' ? '_' : c);
  }
  return result;
}

bool InstallerRunning(const std::string& name, const std::string& folder) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, InstallerMutexName(name, folder).c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

std::string DescFileFromOption(const std::string& value) {
  char full[MAX_PATH];
  std::string path = GetFullPathNameA(value.c_str(), MAX_PATH, full, nullptr) ? full : value;
  if (UpperAnsi(FileNamePart(path)) == "TRW.DCF") return path;
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + "TRW.DCF";
}

std::string ExchangeFileFromArgument(const std::string& arg) {
  if (arg.empty() || arg[0] == '/') return "";
  std::string name = FileNamePart(arg);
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
  if (GetCurrentDirectoryA(MAX_PATH, current)) FolderSettings().startFolder = current;
  TUiApp::StartInstance();
  if (MainWindow && MainWindow->Window) UpdateWindow(MainWindow->Window);
  RaiseSplash();
  if (Status != 0) return;
  bool opened = false;
  try {
    opened = OpenData();
  } catch (...) {
    opened = false;
  }
  if (!opened) {
    StartFailed = true;
    CloseSplash(true);
    if (MainWindow && MainWindow->Window) DestroyWindow(MainWindow->Window);
  }
}

bool TAccountingApp::OpenData() { return StartUp(); }

bool StartUp() {
  std::string folder = ProgramFolder();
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
  int snap = (CmdOptions.WinFlags & kWinSnapLeft) ? 1 : (CmdOptions.WinFlags & kWinSnapRight) ? 2 : 0;
  if (snap && main) {
    SetForegroundWindow(main);
    EnvSetWindowAeroSnap(main, snap);
  }
  HelpInit();
  PrintSettingsInit();
  CreateSyntaxScheme();
  LoadEditorControl();
  OutputPanesCreate();
  BackupLibLoad();
  AltAccelSwitch = CmdOptions.AltAccel;

  // Opening the database joins here: data paths, the configuration ("CFG:"),
  // its first-run defaults, the description file of "DB:" and the login.
  int configVersion = 0;
  if (CmdOptions.Db.Given && !CmdOptions.Db.Value.empty())
    FolderSettings().descFile = DescFileFromOption(CmdOptions.Db.Value);

  RegisterClipFormats();
  LoadStartInf();
  StartExchangeFile = ExchangeFileFromArgument(CmdOptions.FirstArgument);
  if (configVersion >= 4) LoadZofList();
  RenewSyntaxNames();
  LoadGraphDefs(configVersion);
  InitBuiltins();
  LawSupportInit();
  LoadAppHooks();
  if (!CmdOptions.NoBackup) BackupOnStart(nullptr);
  UpdateMainTitle();
  RunInitFunc();
  LoadExtActionLists();
  LoadTipOpList();
  LoadRecentLists();
  ShowWarningDialog(nullptr);
  if (!CmdOptions.NoBdeDiag) BdeSettingsCheck(nullptr);
  RunStartupActions();
  EnvAuxSwitch(2, true);
  SysResMonitorStart();
  return true;
}

bool TAccountingApp::QueryCloseApp() {
  Active = false;
  if (!TUiApp::QueryCloseApp() || !SaveOnExit(false)) {
    Active = true;
    return false;
  }
  return true;
}

bool SaveOnExit(bool endOfSession) {
  TAccountingApp* app = AccountingApp();
  uint16_t reason = app ? app->TakeCloseReason() : 0;
  // The question "Выйти из программы" belongs to the setting that asks before
  // exit, which the settings notebook brings; until then nobody is asked.
  EnvAuxSwitch(2, false);
  if (!(reason & 0x10) && !CmdOptions.NoSaveCfg) {
    SaveZofList();
    SaveGraphDefs();
    // Saving the configuration joins here with the opening of the database.
    PrintSettingsSave();
    OutputPanesSave();
  }
  FreeSyntaxScheme();
  FreeExtActionLists();
  if (!endOfSession && !(reason & 8)) RunDoneFunc();
  RestoreTempEnv();
  if (!endOfSession && !(reason & 4)) BackupOnExit(nullptr);
  FreeAppHooks();
  FreeRecentLists();
  DoneBuiltins();
  return true;
}

void SaveAtEndSession() {
  TAccountingApp* app = AccountingApp();
  if (!app) return;
  app->EndOfSession = true;
  using CreateFn = BOOL(WINAPI*)(HWND, LPCWSTR);
  using DestroyFn = BOOL(WINAPI*)(HWND);
  HMODULE user = GetModuleHandleA("user32");
  auto create = user ? CreateFn(GetProcAddress(user, "ShutdownBlockReasonCreate")) : nullptr;
  auto destroy = user ? DestroyFn(GetProcAddress(user, "ShutdownBlockReasonDestroy")) : nullptr;
  HWND main = MainWindowHandle();
  bool blocked = false;
  if (create && destroy && main) {
    std::string text = trw::UiText(15079);
    std::wstring wide(text.size() + 1, L'\0');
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
  gOleStarted = false;
}

void FinalCleanup() {
  SysResMonitorStop();
  // Closing the program-wide tables and the engine session joins here with the
  // opening of the database.
  FreeRegisteredObjects();
  BackupLibFree();
  OutputPanesDestroy();
  UnloadEditorControl();
  HelpDone();
  FreeEnvLibrary();
  PrintSettingsDone();
}
