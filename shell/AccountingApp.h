#pragma once
// The one application object. Its construction refuses a second copy and a
// UTF-8 system code page, prepares the temporary folder, shows the splash,
// creates the main window and opens the data; nil when the program must not run.
#include <cstdint>
#include <string>

#include "shell/IdleWork.h"
#include "shell/Indicators.h"
#include "shell/MainFrame.h"
#include "winframe/TUiApp.h"

class TAccountingApp : public TUiApp, public TFrameCommands {
 public:
  static TAccountingApp* Construct();
  ~TAccountingApp() override;

  void StartInstance() override;
  void CreateMainWindow() override;
  bool QueryCloseApp() override;
  bool Idle() override;
  int MainShowCommand() override;

  virtual bool OpenData();
  virtual void Exit(bool abnormal, bool endOfSession);
  bool GetUserIniName(std::string& name);
  bool GetProgramIniName(std::string& name);
  bool GetDatabaseIniName(uint32_t kind, std::string& name);
  bool CloseAllWindows();
  bool MinimizeAllWindows();

  // The dispatcher, the main frame's questions and the idle work (Dispatcher.cpp).
  void HandleCommand(uint16_t& command) override;
  bool IsCommandEnabled(uint16_t command) override;
  TTaggedStrNode* GetStatusPanes() override;
  std::string ButtonBitmapName(uint16_t command) override;
  std::string ButtonCaption(uint16_t command) override;
  void RegisterWindowCommands(TMainFrame* frame) override;
  bool FilterMdiAccelerator(MSG& msg) override;
  // Any message may change what the active window offers: the toolbar follows at the next idle pass.
  bool FilterMessage(MSG& msg) override;
  TMenuNode* BuildMainMenu();
  void RefreshSharedData();
  // The Indicator hook for the named indicator, not while the program starts
  // or closes, another hook runs or a file dialog is open; false only when
  // its handler ran and failed.
  bool RefreshIndicator(const std::string& name);
  // The refresh timer of a kind: the first indicator of that kind; a handler
  // that fails is reported once and its indicator's refresh stops.
  void RefreshIndicator(int kind) override;
  void RunIdleWork();

  THotkeyList MenuHotkeys, UserHotkeys;
  TIdleWork IdleWork;
  TIndicatorRegistry Indicators;

  bool Active = false;
  bool AbnormalEnd = false;
  bool EndOfSession = false;
  bool StartFailed = false;  // the data could not be opened
  bool ToolbarRefresh = false;
  std::string Subtitle;

 private:
  explicit TAccountingApp(const char* title);
  std::string userIni_, programIni_;
};

TAccountingApp* AccountingApp();  // nil before construction and after destruction

// The user menus' hotkeys, matched after the menu's own.
void AddUserHotkey(const THotkey& hotkey);
void ClearUserHotkeys();

// The program's temporary folder; empty when it works in the system's one.
const std::string& ProgramTempFolder();
void UseProgramTempEnv();
void RestoreTempEnv();

// The text with its first mark (such as "%s") replaced.
std::string Replace1251(std::string text, const char* what, const std::string& by);

void GetMainSubtitle(std::string& text);
void SetMainSubtitle(const std::string& text);
void UpdateMainTitle();

// Start-up and shutdown.
bool StartUp();
bool SaveOnExit(bool endOfSession);
void SaveAtEndSession();
void FinalCleanup();

// "Global\" + name with "\" and "/" as ":", then "." + the folder upper-cased
// with "\" and "/" as ":" and "." as "_".
std::string InstallerMutexName(const std::string& name, const std::string& folder);
bool InstallerRunning(const std::string& name, const std::string& folder);
// The database description file named by "DB:": a folder gets "\TRW.DCF".
std::string DescFileFromOption(const std::string& value);
// The exchange file named by the first argument: empty unless it exists and its
// extension is none or "SHP" (".SHP" added when it has none).
std::string ExchangeFileFromArgument(const std::string& arg);
extern std::string StartExchangeFile;
