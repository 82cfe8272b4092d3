#pragma once
// The built-ins by which a blank program steers the windows: command words to
// the main window, text commands and events to open blank windows, the
// module's status window and the guide. The window layers install what they
// own; without it a command does nothing and a function answers false.
#include <cstdint>
#include <string>
#include <vector>

class TModuleBase;

namespace bridges {

struct TWindowCommandHooks {
  // The application's close (reason 1, or 37 forced) and the backup library's restart (5 or 37).
  void (*RequestClose)(uint16_t reason) = nullptr;
  bool (*RestartRequest)(uint16_t reason) = nullptr;
  bool (*SaveConfig)() = nullptr;
  void (*ReloadAppHooks)() = nullptr;
  // Any other word: the main window's service commands.
  bool (*ServiceCommand)(const std::string& word) = nullptr;
  // A text command to the active blank view; false without one.
  bool (*BlankCommand)(const std::string& command, const std::vector<std::string>* parameters) = nullptr;
  // An event of the active blank view, or of the module's own one.
  bool (*BlankEvent)(TModuleBase* module, bool active, const std::string& name, const std::string& parameter) = nullptr;
  // The guide window on a page or a "tr:" link.
  void (*ShowGuidePage)(const std::string& page) = nullptr;
};
// Each call sets only the hooks given (not nil) so that each layer installs its own.
void SetWindowCommandHooks(const TWindowCommandHooks& hooks);

// The main window's command words; exactly as written, case and all.
void MainWindowCommand(const std::string& word);

void InstallWindowBuiltins();

}  // namespace bridges
