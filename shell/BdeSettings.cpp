/*
 * Runs a diagnosis from a library loaded for that one call, applies the result file it names
 * through a separate program, and then offers a restart. The start-up check and the full parameter
 * list both lead to BdeSettingsDialog, which calls BdeSettingsDiag and then BdeApplySettings. The
 * restart goes through the backup library, so it is offered only when that library accepts the
 * request.
 */
#include "shell/BdeSettings.h"

#include <shellapi.h>

#include "bridges/HelpContexts.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/OutsideCall.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "outside/trbdecfg/trbdecfg.h"
#include "shell/BackupLink.h"
#include "shell/CommandLine.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiObject.h"

namespace {

void __stdcall BdeHelpCallback(const char* topic) {
  FPModeRestore();
  HelpShowTopic(topic ? topic : "", "h8.bde.params");
  FPModeOutside();
}

std::wstring Wide(const std::string& text) {
  int n = MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), w.data(), n);
  return w;
}

std::string Ansi(const wchar_t* text) {
  int n = WideCharToMultiByte(1251, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  // With -1 the count includes the terminator: "AB" gives n = 3, the string holds 2, and the final
  // zero lands on its own terminator.
  if (n > 1) WideCharToMultiByte(1251, 0, text, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::string ToolExe() { return JoinDirFile(ProgramFolder(), "trbdecfg.exe"); }

}  // namespace

int BdeSettingsDiag(HWND window, const std::string& text, int flags, uint32_t* word, std::string& resultFile) {
  resultFile.clear();
  std::wstring wide = Wide(text);
  // Without the tool's program no result buffer is passed, so resultFile stays empty and
  // BdeApplySettings refuses it.
  bool withExe = PathExists(ToolExe());
  wchar_t result[256] = {};
  int answer = -1;
  FPModeOutside();
  if (HMODULE lib = LoadLibrarySilent("trbdecfg.dll")) {
    using TDiag = decltype(&TrBdeCfgDiag);
    if (auto diag = reinterpret_cast<TDiag>(reinterpret_cast<void*>(GetProcAddress(lib, "TrBdeCfgDiag")))) {
      try {
        if (!CallOutside([&] {
              answer = diag(window, wide.c_str(), flags, withExe ? result : nullptr, withExe ? 255 : 0, word,
                            BdeHelpCallback);
            }))
          answer = -1;
      } catch (...) {
        answer = -1;
      }
    }
    FreeLibrary(lib);
  }
  FPModeRestore();
  if (withExe) resultFile = Ansi(result);
  return answer;
}

int RunProgramAndWait(const std::string& program, const std::string& parameters, const char* verb, bool wait) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_FLAG_DDEWAIT | (wait ? SEE_MASK_NOCLOSEPROCESS : 0);
  info.lpVerb = verb;
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) return -1;
  if (!wait) return 0;
  int code = -1;
  // A successful start can still give no process handle, and then the answer is -1.
  if (info.hProcess) {
    DWORD exit = 0;
    // On a timeout the program is left running; only our handle is closed and the answer stays -1.
    if (WaitForSingleObject(info.hProcess, 10000) == WAIT_OBJECT_0 && GetExitCodeProcess(info.hProcess, &exit))
      code = int(exit);
    CloseHandle(info.hProcess);
  }
  return code;
}

bool BdeApplySettings(const std::string& resultFile) {
  if (resultFile.empty() || !PathExists(resultFile) || !PathExists(ToolExe())) return false;
  return RunProgramAndWait(ToolExe(), "/A \"" + resultFile + "\"", nullptr, true) == 0;
}

void BdeSettingsDialog(TUiObject* window, const std::string& text, int mode, uint32_t* word) {
  // Bit 2 is set in each call and bit 4 for the second language: there mode 1 gives 7 and mode 0
  // gives 6.
  int flags = mode | 2 | (IsSecondLanguageLib() ? 4 : 0);
  HWND handle = window && window->Window ? window->Window : MainWindowHandle();
  std::string resultFile;
  if (BdeSettingsDiag(handle, text, flags, word, resultFile) != 1) return;
  bool applied = BdeApplySettings(resultFile);
  // The file goes whether or not the fixes were applied, so this stands before the returns below.
  if (!resultFile.empty() && PathExists(resultFile)) DeleteFileA(resultFile.c_str());
  if (!applied) {
    ShowErrorBox(window, trw::UiText(15300));
    return;
  }
  if (!BackupCanRestart()) return;
  if (!AskYesNo(window, trw::UiText(15299) + "\r" + trw::UiText(15301), MB_YESNO | MB_ICONQUESTION)) return;
  // A dialog that asked (the computer window) goes first.
  if (window && window->Parent && window->Window) SendMessageA(window->Window, WM_CLOSE, 0, 0);
  BackupRestartRequest(7);
}

void BdeSettingsCheck(TUiObject* main) {
  if (CmdOptions.NoBdeDiag || (SettingsWord(OptionsBlock, 12) & kSkipBdeCheckBit)) return;
  uint32_t word = 0;
  BdeSettingsDialog(main, trw::UiText(15289), 0, &word);
  // A nonzero word from the diagnosis sets the skip bit tested above and keeps the other bits:
  // 0x0001 becomes 0x0021.
  if (word) SetSettingsWord(OptionsBlock, 12, uint16_t(SettingsWord(OptionsBlock, 12) | kSkipBdeCheckBit));
}

void BdeShowAllParams(TUiObject* window) { BdeSettingsDialog(window, trw::UiText(15290), 1, nullptr); }
