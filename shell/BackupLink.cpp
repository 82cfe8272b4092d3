/*
 * Loads a library at run time and sends it numbered requests through one entry point, kept with
 * the module and a second entry in file-level pointers. The public commands choose a number and
 * flags and go through BackupCall; those that act hand the answer to BackupReportResult, which
 * makes it true, a silent false or an error box. While a request runs, the library can call back
 * for environment values and help. A load has to come first; until then, and after BackupLibFree,
 * requests answer -1.
 */
#include "shell/BackupLink.h"

#include "accounting/HozOp.h"
#include "bridges/HelpContexts.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/OutsideCall.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "database/TDbTable.h"
#include "database/Users.h"
#include "formula/compiler/FileOptions.h"
#include "formula/runtime/CodeNames.h"
#include "outside/trw8bk/trw8bk.h"
#include "shell/AccountingApp.h"
#include "winframe/TUiApp.h"

namespace {

using TDispatch = int(__stdcall*)(int, HWND, uint32_t, TBkEnvCallback, TBkHelpCallback);
using TLastError = int(__stdcall*)(int, char*, int);

HMODULE gModule = nullptr;
TDispatch gDispatch = nullptr;
TLastError gLastError = nullptr;

// A fault inside the library ends its request, not the program.
template <class F>
void Guarded(F&& call) {
  FPModeOutside();
  try {
    // The call's own result is dropped: a caller captures a variable and presets it to the value
    // that should stand after a fault.
    CallOutside(call);
  } catch (...) {
  }
  FPModeRestore();
}

std::string Folder(const std::string& folder) {
  std::string full = FullDirPath(folder);
  CharUpperBuffA(full.data(), DWORD(full.size()));
  return full;
}

// The library calls this from inside a request, so the floating-point modes swap the other way
// round: ours for the help code, the outside one again before returning.
void __stdcall BackupHelpCallback(const char* topic) {
  FPModeRestore();
  HelpShowTopic(topic ? topic : "", "h8.bk.overview");
  FPModeOutside();
}

// The user's own temporary folder while the library starts programs of its own.
template <class F>
int WithUserTemp(F&& call) {
  RestoreTempEnv();
  int result = call();
  UseProgramTempEnv();
  return result;
}

void RequestAppClose(uint16_t reason) {
  if (UiApplication) UiApplication->RequestClose(reason);
}

}  // namespace

int __stdcall BackupEnvCallback(const char* key, char* buffer, int capacity) {
  FPModeRestore();
  std::string answer;
  int length = -1;
  if (key && BackupEnvQuery(std::string(key).substr(0, 255), answer)) {
    length = int(answer.size());
    // The capacity leaves out the terminator: a 10-character answer fits capacity 10 and writes 11
    // bytes. A longer one is not copied, but its length still goes back.
    if (buffer && length <= capacity) memcpy(buffer, answer.c_str(), answer.size() + 1);
  }
  FPModeOutside();
  return length;
}

void BackupLibLoadFrom(const std::string& path) {
  BackupLibFree();
  FPModeOutside();
  gModule = LoadLibrarySilent(path);
  if (gModule) {
    gDispatch = reinterpret_cast<TDispatch>(reinterpret_cast<void*>(GetProcAddress(gModule, "bkDispatch")));
    gLastError = reinterpret_cast<TLastError>(reinterpret_cast<void*>(GetProcAddress(gModule, "bkLastError")));
  }
  FPModeRestore();
}

void BackupLibLoad() {
  // The Windows 9x family has the high bit of the version word set.
  if (GetVersion() & 0x80000000u) return;
  BackupLibLoadFrom("trw8bk.dll");
}

void BackupLibFree() {
  if (gModule) {
    FPModeOutside();
    FreeLibrary(gModule);
    FPModeRestore();
  }
  gModule = nullptr;
  gDispatch = nullptr;
  gLastError = nullptr;
}

int BackupCall(int request, HWND window, uint32_t flags) {
  if (!gDispatch) return -1;
  int result = 3;  // a fault counts as a failure without texts
  // After a fault the assignment never happens, so 3 stays and BackupReportResult goes straight to
  // text 15226.
  Guarded([&] { result = gDispatch(request, window, flags, BackupEnvCallback, BackupHelpCallback); });
  return result;
}

bool BackupLastErrors(std::string& text) {
  text.clear();
  if (!gLastError) return false;
  Guarded([&] {
    // Index -1 without a buffer asks for the number of messages; each is then fetched by its index
    // from 0.
    int count = gLastError(-1, nullptr, 0);
    for (int i = 0; i < count; i++) {
      char buffer[256] = {};
      // An answer of 0 or less skips that message. A fault midway keeps the texts gathered so far.
      if (gLastError(i, buffer, 255) > 0) text += (text.empty() ? "" : "\r\r") + std::string(buffer);
    }
  });
  return !text.empty();
}

bool BackupReportResult(int result) {
  if (result == 0) return true;
  // 1 and -1 end without a box, so a missing library is silent; 2 shows the library's own texts if
  // it has some, and other values the general one.
  if (result == 1 || result == -1) return false;
  std::string text;
  if (result != 2 || !BackupLastErrors(text)) text = trw::UiText(15226);
  ShowErrorBox(nullptr, text);
  return false;
}

bool BackupRun() { return BackupReportResult(BackupCall(1, MainWindowHandle(), 1)); }
bool BackupSetup() { return BackupReportResult(BackupCall(3, MainWindowHandle(), 1)); }

void BackupRestore() {
  // The data changes under every window: all must close first.
  if (!AccountingApp() || !AccountingApp()->CloseAllWindows()) return;
  int result = WithUserTemp([] { return BackupCall(2, MainWindowHandle(), 9); });
  // Only an answer of 0 closes the program; otherwise it runs on with its windows already closed.
  if (BackupReportResult(result)) RequestAppClose(7);
}

// These four send the command's own request number with flags 4 and no window, and skip
// BackupReportResult so that no box appears.
bool BackupCanRun() { return BackupCall(1, nullptr, 4) == 0; }
bool BackupCanRestore() { return BackupCall(2, nullptr, 4) == 0; }
bool BackupCanSetup() { return BackupCall(3, nullptr, 4) == 0; }
bool BackupCanRestart() { return BackupCall(4, nullptr, 4) == 0; }

void BackupOnStart(HWND window, bool switching) {
  // Switching adds 0x10 to the flags. The answer is dropped: a failure may show a box, but the
  // caller is not told.
  BackupReportResult(BackupCall(1, window, switching ? 0x2000012 : 0x2000002));
}

void BackupOnExit(HWND window, bool switching) {
  // Here switching swaps bits: 0x10 replaces 0x8, so the low byte is 0x12 instead of 0x0A.
  BackupReportResult(BackupCall(1, window, switching ? 0x3000012 : 0x300000A));
}

void BackupOnTimer(HWND window) { BackupReportResult(BackupCall(1, window, 0x1000002)); }

bool BackupRestartRequest(uint16_t reason) {
  int result = WithUserTemp([] { return BackupCall(4, nullptr, 8); });
  if (!BackupReportResult(result)) return false;
  RequestAppClose(reason);
  return true;
}

bool BackupEnvQuery(const std::string& key, std::string& answer) {
  if (key == "standalone" || key == "batch") answer = "0";
  else if (key == "network") answer = "1";
  else if (key == "db_exclusive_acc") {
    // The operations table takes our table lock, released at once.
    bool free = HozOpDb && LockTable(HozOpDb, true) && (HozOpDb->UnlockTable(), true);
    // A null HozOpDb or a refused lock gives "0"; the unlock runs only after the lock was taken.
    answer = free ? "1" : "0";
  } else if (key == "workplace") answer = std::to_string(OptionsBlock[kCurrentWorkPlaceByte]);
  else if (key == "username") {
    PStr name;
    GetCurrentUserName(name);
    answer = std::string(name.View());
  } else if (key == "exe_fname") {
    std::string file = ProgramFile();
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole name stays.
    answer = file.substr(file.find_last_of("\\/") + 1);
  }
  else if (key == "exe_path") answer = ProgramFolder();
  else if (key == "root_path" || key == "shp_dir_path" || key == "rek_dir_path" || key == "opr_dir_path")
    answer = trw::CurrentFolder();
  else if (key == "common_path") {
    const std::string& common = FolderSettings().commonFolder;
    answer = common.empty() ? FolderSettings().startFolder : common;
  } else if (key == "db_path") answer = Folder(GetDataCatalogDir());
  else if (key == "dbf_path") answer = Folder(GetDataDir());
  else if (key == "top_path") answer = Folder(GetTopDir());
  else if (key == "flt_path") answer = Folder(GetFiltersDir());
  else if (key == "blw_path") answer = Folder(GetBlankDir(0));
  else if (key == "bar_path") answer = Folder(GetArchDir(0));
  else if (key == "trl_path") answer = Folder(GetProjectDir());
  else if (key == "src_path") answer = Folder(GetSourceFolder());
  else if (key == "trx_path") answer = Folder(GetCodeFolder());
  else return false;
  return true;
}
