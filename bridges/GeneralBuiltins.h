#pragma once
// The general built-ins of the blank language that reach outside the program:
// XML documents, debug and trace output, short strings and dates, message
// boxes and processes, program attributes, HTTP, mail and background
// transfers. Each family takes the places of its rows in the registry.
#include <cstdint>
#include <string>
#include <string_view>

namespace bridges {

void InstallXmlBuiltins();
void InstallDebugBuiltins();
void InstallStringBuiltins();
void InstallSystemBuiltins();
void InstallAttrBuiltins();
void InstallNetBuiltins();

// The process id of the last program started by СОЗДАТЬ_ПРОЦЕСС or
// КОМАНДА_ОБОЛОЧКИ; 0 before and after a failed start.
uint32_t& LastChildProcessId();
// envSysInfo's answer for the code and argument; empty without the entry or an answer.
std::string GetSysInfoText(int code, const char* argument);
// envSysInfo's answer "true" for that code; false without the entry.
bool SysInfoTrue(int code);

// What the window layers give the built-ins; without them the answers are
// the neutral ones (no splash to end, "НЕТ" for the typical operation).
struct TGeneralBuiltinHooks {
  void (*EndSplashNow)() = nullptr;
  // The result flag of the last typical operation.
  bool (*TipOpResultFlag)() = nullptr;
  // The program's current printer; setting answers false for a name the
  // system does not know.
  std::string (*CurrentPrinterName)() = nullptr;
  bool (*SetCurrentPrinter)(const std::string& name) = nullptr;
};
void SetGeneralBuiltinHooks(const TGeneralBuiltinHooks& hooks);
const TGeneralBuiltinHooks& GeneralBuiltinHooks();

}  // namespace bridges

namespace bridges {
// A network trace line as the debug pane and the error log may show it.
std::string HideNetSecrets(std::string_view text);
}  // namespace bridges
