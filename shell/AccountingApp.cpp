// The application object's construction, settings-file names, title and
// temporary folder.
#include "shell/AccountingApp.h"
#include "shell/DdeServer.h"

#include <windows.h>

#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "database/DbCatalogue.h"
#include "database/ProgramSettings.h"
#include "shell/CommandLine.h"
#include "shell/MainFrame.h"
#include "shell/Splash.h"
#include "shell/TempFolder.h"

namespace {

// Builds and tears down the one application object together with the process state around it: the
// temporary folder, the tmp and temp variables, the settings-file lookups and the splash.
// Construct runs its checks one after another and gives up with nullptr before any object exists.
// The constructor then publishes the object in gApp, which the free functions and lookup hooks
// test before use, so they do nothing or report failure outside its lifetime. The destructor
// undoes the set-up while gApp is still valid. The rest serves the main window's title and its
// child windows.
TAccountingApp* gApp = nullptr;
std::string gTempFolder;
// Set only after a folder was made here, so the destructor never deletes a folder the user
// configured.
bool gOwnTempFolder = false;
bool gTempEnvSaved = false;
std::string gSavedTmp, gSavedTemp;
bool gHadTmp = false, gHadTemp = false;

const char* const kAppTitle = "Тарвель Сетевой с упрощенной системой налогообложения"_ru;

bool CheckCodePage() {
  if (GetACP() != CP_UTF8 && GetOEMCP() != CP_UTF8) return true;
  // The wide call keeps the Russian text readable under the very code page being refused.
  MessageBoxW(nullptr,
              L"Внимание! В Windows включена экспериментальная опция работы с кодировкой UTF-8.\r"
              L"Работа программы в таком режиме невозможна и будет прервана.\r"
              L"Вы можете отключить опцию в \"Параметры-Время и язык-Язык и регион\":\r"
              L"  - \"Бета-версия: использовать Юникод (UTF_8) для поддержки языка во всем мире\".",
              L"Проверка системы", MB_OK | MB_ICONSTOP);
  return false;
}

// A running copy is brought forward; true when there was one.
bool ActivateRunningCopy() {
  HWND running = FindWindowA(kMainWindowClass, nullptr);
  if (!running) return false;
  // With a modal dialog open this is the dialog, otherwise the main window itself, so the focus
  // lands where input is accepted.
  HWND popup = GetLastActivePopup(running);
  if (IsIconic(popup)) ShowWindow(popup, SW_RESTORE);
  BringWindowToTop(running);
  SetForegroundWindow(popup);
  if (popup != running) BringWindowToTop(popup);
  return true;
}

std::string GetEnv(const char* name, bool& had) {
  char buffer[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  // On success n excludes the zero; when the buffer is too small it is the size needed, so n below
  // the buffer size means a complete value. An empty variable counts as absent.
  had = n > 0 && n < sizeof(buffer);
  return had ? std::string(buffer, n) : std::string();
}

void SetTempEnv(const std::string& folder) {
  SetEnvironmentVariableA("tmp", folder.c_str());
  SetEnvironmentVariableA("temp", folder.c_str());
}

// The command line's folder wins over the Dir setting. NODUPCHECK forces a private folder, since
// several copies may then run side by side. False means the program must not start.
bool PrepareTempFolder(const std::string& programIni) {
  bool dupCheck = !CmdSwitch("NODUPCHECK");
  std::string setting = CmdOptions.Tmp.Given ? CmdOptions.Tmp.Value : "";
  if (setting.empty()) setting = IniReadString(programIni, "Temp", "Dir", "");
  bool isPrivate = !dupCheck || IniReadBool(programIni, "Temp", "Private", false);
  if (!setting.empty()) {
    char full[MAX_PATH];
    if (GetFullPathNameA(setting.c_str(), MAX_PATH, full, nullptr)) setting = full;
    // Must precede GetTempPathA, which looks at these variables first and so returns the
    // configured folder as the parent.
    SetTempEnv(setting);
  }
  char systemTemp[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, systemTemp);
  // Trailing slashes go, but a drive root stays whole: "C:\Temp\" becomes "C:\Temp", while "C:\"
  // has three characters and is kept.
  std::string parent = systemTemp;
  while (parent.size() > 3 && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
  if (!ForceFolders(parent)) {
    std::string text = "Create temporary directory \"" + parent + "\" error!";
    MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONSTOP);
    return false;
  }
  // gTempFolder stays empty here, which turns UseProgramTempEnv and RestoreTempEnv into no-ops;
  // tmp and temp keep naming the configured folder.
  if (!isPrivate && !setting.empty()) return true;  // works directly in the given folder
  std::string folder;
  if (!MakeProgramTempFolder(parent, isPrivate, folder)) return false;
  gTempFolder = folder;
  gOwnTempFolder = true;
  // Saved after the configured folder was applied, so RestoreTempEnv returns to that folder when
  // one was given, otherwise to the inherited values.
  gSavedTmp = GetEnv("tmp", gHadTmp);
  gSavedTemp = GetEnv("temp", gHadTemp);
  gTempEnvSaved = true;
  SetTempEnv(folder);
  return true;
}

}  // namespace

TAccountingApp* AccountingApp() { return gApp; }

void AddUserHotkey(const THotkey& hotkey) {
  if (gApp) gApp->UserHotkeys.push_back(hotkey);
}

void ClearUserHotkeys() {
  if (gApp) gApp->UserHotkeys.clear();
}
const std::string& ProgramTempFolder() { return gTempFolder; }

void UseProgramTempEnv() {
  if (!gTempFolder.empty()) SetTempEnv(gTempFolder);
}

void RestoreTempEnv() {
  if (gTempFolder.empty() || !gTempEnvSaved) return;
  // A null value removes the variable, so one that was absent becomes absent again rather than
  // empty.
  SetEnvironmentVariableA("tmp", gHadTmp ? gSavedTmp.c_str() : nullptr);
  SetEnvironmentVariableA("temp", gHadTemp ? gSavedTemp.c_str() : nullptr);
}

namespace {
TMainFrame* AppFrame() { return gApp ? dynamic_cast<TMainFrame*>(gApp->MainWindow) : nullptr; }
}  // namespace

// Indicators gets the function AppFrame, not a pointer to the frame, because the main window does
// not exist yet.
TAccountingApp::TAccountingApp(const char* title)
    : TUiApp(title), IdleWork(IdleTickCount), Indicators(AppFrame) {
  gApp = this;
}

TAccountingApp* TAccountingApp::Construct() {
  if (!CheckCodePage()) return nullptr;
  if (!CmdSwitch("NODUPCHECK") && ActivateRunningCopy()) return nullptr;
  std::string programIni = FindProgramIniName(CmdOptions.Ini.Given ? CmdOptions.Ini.Value : "", ProgramFile());
  if (!PrepareTempFolder(programIni)) return nullptr;
  // Shown only after every check that can refuse the start, so a refused start never flashes it.
  if (!CmdSwitch("NOSPLASH")) ShowSplash();
  auto* app = new TAccountingApp(kAppTitle);
  app->programIni_ = programIni;
  TAppIniNames names;
  names.UserIniName = [](std::string* n) { return gApp && gApp->GetUserIniName(*n); };
  names.ProgramIniName = [](std::string* n) { return gApp && gApp->GetProgramIniName(*n); };
  names.DatabaseIniName = [](uint32_t kind, std::string* n) { return gApp && gApp->GetDatabaseIniName(kind, *n); };
  SetAppIniNames(names);
  // The change journal's waits keep the windows alive.
  SetUiWaitHook(WaitWithMessages);
  app->Start();
  app->ToolbarRefresh = true;
  app->Active = true;
  return app;
}

TAccountingApp::~TAccountingApp() {
  Indicators.Clear();
  // Runs while the temporary folder, the settings lookups and gApp are still in place. Called from
  // a destructor, it reaches this class's Exit, not an override in a derived class.
  Exit(AbnormalEnd, EndOfSession);
  // Must come before gTempFolder is cleared, since an empty name makes it return at once.
  RestoreTempEnv();
  if (gOwnTempFolder) DeleteOwnTempFolder(gTempFolder);
  gTempFolder.clear();
  gOwnTempFolder = false;
  SetAppIniNames(TAppIniNames{});
  CloseSplash(true);
  gApp = nullptr;
}

void TAccountingApp::CreateMainWindow() {
  TMenuNode* tree = BuildMainMenu();
  auto* frame = new TDdeMainFrame(this, tree, Title.c_str(), &MenuHotkeys);
  FreeMenuTree(tree);
  // The title may have gained the settings' trail.
  Title = frame->Title;
  MainWindow = frame;
}

int TAccountingApp::MainShowCommand() {
  auto* frame = dynamic_cast<TMainFrame*>(MainWindow);
  return frame ? frame->ShowState : TUiApp::MainShowCommand();
}

bool TAccountingApp::Idle() {
  RunIdleWork();
  if (IsSplashShown()) {
    // The splash may stay up after this call; returning true asks for another idle pass, paced by
    // a wait of up to 50 ms that new input cuts short.
    CloseSplash(false);
    // Keep polling while the splash waits for its time, without spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    return true;
  }
  return false;
}

bool TAccountingApp::GetUserIniName(std::string& name) {
  if (userIni_.empty()) userIni_ = FindUserIniName(ProgramFolder());
  name = userIni_;
  return true;
}

bool TAccountingApp::GetProgramIniName(std::string& name) {
  // Construct has normally filled this already; the search repeats only if it found no name.
  if (programIni_.empty())
    programIni_ = FindProgramIniName(CmdOptions.Ini.Given ? CmdOptions.Ini.Value : "", ProgramFile());
  name = programIni_;
  return true;
}

bool TAccountingApp::GetDatabaseIniName(uint32_t kind, std::string& name) {
  std::string programIni;
  GetProgramIniName(programIni);
  // A start folder "C:\Base" gives "C:\Base\deploy.ini"; without one the bare file name is passed.
  std::string deploy = FolderSettings().startFolder.empty() ? "deploy.ini"
                                                            : FolderSettings().startFolder + "\\deploy.ini";
  name = FindDatabaseIniName(kind, deploy, FolderSettings().commonFolder, programIni);
  return true;
}

bool TAccountingApp::CloseAllWindows() {
  auto* frame = static_cast<TUiMdiFrame*>(MainWindow);
  if (!frame || !frame->Client || !frame->Client->Window) return true;
  // The frame asks every child first; one refusal keeps them all.
  if (!frame->QueryClose()) return false;
  frame->CloseChildren();
  // Success is judged by what is left: a child that survived the closing makes the result false.
  return GetWindow(frame->Client->Window, GW_CHILD) == nullptr;
}

bool TAccountingApp::MinimizeAllWindows() {
  auto* frame = static_cast<TUiMdiFrame*>(MainWindow);
  if (!frame || !frame->Client || !frame->Client->Window) return true;
  // Owned windows are skipped, because an MDI client also holds the title windows of minimized
  // children, which are not documents.
  for (HWND child = GetWindow(frame->Client->Window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindow(child, GW_OWNER) == nullptr) ShowWindow(child, SW_MINIMIZE);
  return true;
}

void GetMainSubtitle(std::string& text) { text = gApp ? gApp->Subtitle : ""; }

void SetMainSubtitle(const std::string& text) {
  if (!gApp) return;
  gApp->Subtitle = text;
  UpdateMainTitle();
}

// Does nothing until the main window exists; a subtitle set earlier is kept and appears at the
// next call. Title "T", subtitle "S" and database name "N" give "N - T S" with the flag set, "T S"
// without it.
void UpdateMainTitle() {
  if (!gApp || !gApp->MainWindow || !gApp->MainWindow->Window) return;
  std::string caption = gApp->Title;
  if (!gApp->Subtitle.empty()) caption += " " + gApp->Subtitle;
  // The further flags' 0x40 puts the database's name first.
  if (SettingsWord(OptionsBlock, 12) & 0x40) {
    std::string name = ReadDatabaseName(DatabaseDescFile());
    if (!name.empty()) caption = name + " - " + caption;
  }
  SetWindowTextA(gApp->MainWindow->Window, caption.c_str());
}
