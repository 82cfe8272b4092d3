// Message boxes, processes and system values: ОКНО_СООБ, СОЗДАТЬ_ПРОЦЕСС,
// ПАУЗА, НОВЫЙ_GUID, КОМАНДА_ОБОЛОЧКИ, the version words, ПЕРЕМ_СРЕДЫ and
// ЗНАЧ_РЕЕСТРА.
#include "bridges/GeneralBuiltins.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "bridges/BuiltinArgs.h"
#include "bridges/ComSession.h"
#include "core/EnvLib.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/runtime/Module.h"

namespace bridges {

namespace {

// A copy of the hooks last given to SetGeneralBuiltinHooks; a hook may be null, so
// RunCreateProcess tests it before the call.
TGeneralBuiltinHooks gHooks;
// Process id of the last start, 0 when there was none or it failed. StartElevated, StartPlain and
// RunShellCommand write it, and LastChildProcessId hands it out.
uint32_t gLastChild = 0;

using TArgs = TArgRecord;
// The argument memory is untyped, so this cast holds only for built-ins whose group fills a
// TArgRecord. RunEnvVariable gets a bare string and must not use it.
const TArgs& Rec(void* args) { return *static_cast<const TArgs*>(args); }

// Works byte by byte in code page 1251. The cast to unsigned char matters: Cyrillic letters lie
// above 0x7F and would be negative in a signed char.
std::string Upper(std::string text) {
  for (char& c : text) c = char(trw::Upper1251(static_cast<unsigned char>(c)));
  return text;
}

// The MessageBox style of ОКНО_СООБ's button and icon words.
unsigned MessageBoxStyle(std::string_view buttonWords, std::string_view iconWords) {
  enum : unsigned { Ok = 1, Cancel = 2, Yes = 4, No = 8, Retry = 0x10, Ignore = 0x20, Abort = 0x40, Help = 0x80 };
  static const struct {
    const char* word;
    unsigned bit;
  } kButtons[] = {{"OK", Ok},         {"CANCEL", Cancel}, {"YES", Yes},     {"NO", No},
                  {"RETRY", Retry},   {"IGNORE", Ignore}, {"ABORT", Abort}, {"HELP", Help}};
  // Words are collected as bits first, so their order in the text does not matter: "NO,YES" and
  // "YES,NO" give the same box.
  unsigned set = 0;
  int defaultButton = 0;
  for (const std::string& w : CommaWords(buttonWords)) {
    std::string word = Upper(w);
    bool known = false;
    for (const auto& b : kButtons)
      if (word == b.word) {
        set |= b.bit;
        known = true;
      }
    // A word that names no button is tried as the number of the default button. Anything but a
    // whole decimal number from 0 to 65535 resets it to 0, and the last such word wins.
    if (known) continue;
    char* end = nullptr;
    long n = word.empty() ? -1 : strtol(word.c_str(), &end, 10);
    defaultButton = end && *end == 0 && n >= 0 && n <= 65535 ? int(n) : 0;
  }
  unsigned style = MB_OK;
  auto has = [&](unsigned bits) { return (set & bits) == bits; };
  // Larger sets are tested before the pairs they contain: YES,NO,CANCEL also holds YES,NO and
  // would otherwise lose its third button. A set that fits no combination, such as YES alone,
  // stays MB_OK. For example "ok,cancel,2" gives MB_OKCANCEL with MB_DEFBUTTON2.
  if (has(Abort | Retry | Ignore)) style = MB_ABORTRETRYIGNORE;
  else if (has(Cancel | Yes | No)) style = MB_YESNOCANCEL;
  else if (has(Cancel | Retry)) style = MB_RETRYCANCEL;
  else if (has(Yes | No)) style = MB_YESNO;
  else if (has(Ok | Cancel)) style = MB_OKCANCEL;
  if (set & Help) style |= MB_HELP;
  // Only 2, 3 and 4 need a flag; with any other number Windows makes the first button the default.
  if (defaultButton == 2) style |= MB_DEFBUTTON2;
  else if (defaultButton == 3) style |= MB_DEFBUTTON3;
  else if (defaultButton == 4) style |= MB_DEFBUTTON4;
  // The icons exclude one another, so the last icon word replaces earlier ones, while TOPMOST and
  // RIGHT are added to the style.
  unsigned icon = 0;
  for (const std::string& w : CommaWords(iconWords)) {
    std::string word = Upper(w);
    if (word == "INFO") icon = MB_ICONINFORMATION;
    else if (word == "WARNING") icon = MB_ICONWARNING;
    else if (word == "QUESTION") icon = MB_ICONQUESTION;
    else if (word == "ERROR") icon = MB_ICONERROR;
    else if (word == "TOPMOST") style |= MB_TOPMOST;
    else if (word == "RIGHT") style |= MB_RIGHT;
  }
  return style | icon;
}

// The table is indexed by the Windows button ids, IDOK = 1 to IDNO = 7, so its order must not
// change. An answer of 6 (IDYES) gives "YES"; an answer outside 1 to 7 gives an empty string.
bool RunMessageBox(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  static const char* const kAnswers[] = {"", "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
  int answer = ShowMessageBoxCaption(GetLiveDialogParent(m), a.TextOrList(0, ""), a.Text(1),
                                     MessageBoxStyle(a.Text(2), a.Text(3)));
  SetStringResult(result, answer >= 1 && answer <= 7 ? kAnswers[answer] : "");
  return true;
}

//--- СОЗДАТЬ_ПРОЦЕСС

template <class F>
F Kernel32(const char* name) {
  // Looked up at run time, so a function that this Windows lacks gives null instead of stopping
  // the program from loading. Callers test the pointer before use.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// WOW64 file-system redirection off for the start, when the program runs under WOW64.
class TNoFsRedirection {
 public:
  // Does nothing unless asked for and the process really runs under WOW64; a native 64-bit process
  // gets FALSE from IsWow64Process and stays as it is.
  explicit TNoFsRedirection(bool wanted) {
    if (!wanted) return;
    auto isWow = Kernel32<BOOL(WINAPI*)(HANDLE, PBOOL)>("IsWow64Process");
    auto disable = Kernel32<BOOL(WINAPI*)(PVOID*)>("Wow64DisableWow64FsRedirection");
    BOOL wow = FALSE;
    if (isWow && disable && isWow(GetCurrentProcess(), &wow) && wow) active_ = disable(&old_) != 0;
  }
  // Reverts only what the constructor managed to disable, with the value it received then. The
  // setting belongs to the thread, so the object must be destroyed on the thread that made it.
  ~TNoFsRedirection() {
    auto revert = Kernel32<BOOL(WINAPI*)(PVOID)>("Wow64RevertWow64FsRedirection");
    if (active_ && revert) revert(old_);
  }

 private:
  PVOID old_ = nullptr;
  bool active_ = false;
};

// The options of one process start. SW_SHOW also stands for "no window word given": StartPlain
// then leaves the show state out of the startup data.
struct TProcessFlags {
  bool wait = false, admin = false, noFsRedir = false;
  int show = SW_SHOW;
  std::string title, attribute;
};

// "wait,HIDE,CONSOLE_TITLE=Log" gives wait = true, show = SW_HIDE and title = "Log". Words and
// keys match in any case, values keep theirs, unknown words are ignored, and the last of MIN, MAX
// and HIDE wins.
TProcessFlags ParseProcessFlags(std::string_view text) {
  TProcessFlags f;
  for (const std::string& w : CommaWords(text)) {
    size_t eq = w.find('=');
    // Only a word with exactly one '=' is a key and value. With two or more it falls through to
    // the plain words, matches none of them and has no effect.
    if (eq != std::string::npos && w.find('=', eq + 1) == std::string::npos) {
      std::string key = Upper(Trim(std::string_view(w).substr(0, eq)));
      std::string value = Trim(std::string_view(w).substr(eq + 1));
      if (key == "CONSOLE_TITLE") f.title = value;
      else if (key == "CONSOLE_ATTR") f.attribute = value;
      continue;
    }
    std::string word = Upper(w);
    if (word == "WAIT") f.wait = true;
    else if (word == "ADMIN") f.admin = true;
    else if (word == "NOFSREDIR") f.noFsRedir = true;
    else if (word == "MIN") f.show = SW_SHOWMINIMIZED;
    else if (word == "MAX") f.show = SW_SHOWMAXIMIZED;
    else if (word == "HIDE") f.show = SW_HIDE;
  }
  return f;
}

// Elevated start: the program and its parameters as the library finds them.
HANDLE StartElevated(const std::string& command, const std::string& folder, int show) {
  // ShellExecuteExA wants the program and its parameters apart, unlike CreateProcessA, so the line
  // is split: call 1 takes the program from it, call 3 turns that into the file to run, call 2
  // takes the parameters. The start fails if either of the first two fails; a line without
  // parameters is fine.
  PStr line(command), program, found, parameters;
  if (!EnvPathExtract(1, line, program, 255) || !EnvPathExtract(3, program, found, 255)) return nullptr;
  bool hasParameters = EnvPathExtract(2, line, parameters, 255) && parameters.Len();
  std::string file(found.View()), params(parameters.View());
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // SEE_MASK_NOCLOSEPROCESS is what fills hProcess. The handle then belongs to this program, and
  // RunCreateProcess closes it.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI | 0x10000;
  info.lpVerb = "runas";
  info.lpFile = file.c_str();
  info.lpParameters = hasParameters ? params.c_str() : nullptr;
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = show;
  // The call can succeed without giving a process handle; with nothing to wait on or close, that
  // counts as a failed start.
  if (!ShellExecuteExA(&info) || !info.hProcess) return nullptr;
  auto processId = Kernel32<DWORD(WINAPI*)(HANDLE)>("GetProcessId");
  gLastChild = processId ? processId(info.hProcess) : 0;
  return info.hProcess;
}

// The command line goes to CreateProcessA as it is, never through a shell.
HANDLE StartPlain(std::string command, const std::string& folder, const TProcessFlags& f) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // Without STARTF_USESHOWWINDOW Windows ignores wShowWindow, so the flag and the value are set
  // together.
  if (f.show != SW_SHOW) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = WORD(f.show);
  }
  // lpTitle is not const, hence a local copy, which has to live until CreateProcessA returns.
  std::string title = f.title;
  if (!title.empty()) si.lpTitle = title.data();
  char* end = nullptr;
  // The end pointer stays null for an empty attribute, so no colours are set. "31" sets the
  // attribute to 31; "31x" or "0x1F" stops before the end of the text and is ignored.
  long attribute = f.attribute.empty() ? 0 : strtol(f.attribute.c_str(), &end, 10);
  if (end && *end == 0) {
    si.dwFlags |= STARTF_USEFILLATTRIBUTE;
    si.dwFillAttribute = DWORD(attribute);
  }
  PROCESS_INFORMATION pi{};
  // The command is a by-value copy because CreateProcessA takes it as a writable buffer. The child
  // inherits no handles.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi))
    return nullptr;
  gLastChild = pi.dwProcessId;
  // Both handles of the new process are owned here: the thread's is not needed and is closed at
  // once, the process's passes to the caller.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// Answers -1 when the start fails, 0 when it succeeds without WAIT, and the exit code with WAIT. A
// failed start is only a value, never a run-time error, so the function returns true on each path.
bool RunCreateProcess(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  // Both the result and the last child id are set to their failure values first, so the early
  // return below needs no further work.
  SetNumberResult(result, -1);
  gLastChild = 0;
  TProcessFlags f = ParseProcessFlags(a.Text(2));
  std::string command = a.TextOrList(0, ""), folder = a.Text(1);
  HANDLE process = nullptr;
  {
    // The block ends the redirection change right after the start, before any wait, so that the
    // rest of the program sees the usual system folders again.
    TNoFsRedirection redirection(f.noFsRedir);
    // ADMIN asks for elevation only when the system reports that it is needed; otherwise the plain
    // start is used. The console title and attribute reach only the plain start.
    process = f.admin && SysInfoTrue(kSysInfoElevationNeeded) ? StartElevated(command, folder, f.show)
                                                              : StartPlain(command, folder, f);
  }
  if (!process) return true;
  long double answer = 0;
  if (f.wait) {
    // The wait below has no time limit and blocks this thread until the child exits, so the splash
    // is ended first.
    if (gHooks.EndSplashNow) gHooks.EndSplashNow();
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    // The exit code is read as signed: 0xC0000005 becomes -1073741819.
    answer = int32_t(code);
  }
  CloseHandle(process);
  SetNumberResult(result, answer);
  return true;
}

// The test for a positive number also guards the cast: -1 as a DWORD is INFINITE and would sleep
// forever. Zero and negative pauses return at once.
bool RunPause(TModuleBase*, void* args, void*, uint8_t*) {
  int32_t ms = builtins::WholeNumber32(builtins::Num(args));
  if (ms > 0) Sleep(DWORD(ms));
  return true;
}

bool RunNewGuid(TModuleBase*, void*, void* result, uint8_t*) {
  SetStringResult(result, NewGuidText());
  return true;
}

// The id goes through a local that starts at 0, so the last child id is 0 if EnvCommand sets none.
// A failure is answered as false, not raised as an error.
bool RunShellCommand(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  gLastChild = 0;
  DWORD id = 0;
  bool ok = EnvCommand(a.Str(0), a.Str(1), a.Str(2), a.Str(3), a.Str(4), &id);
  gLastChild = id;
  SetLogicalResult(result, ok);
  return true;
}

// The kind and family of this build, for programs that tell versions apart.
bool RunVersionType(TModuleBase*, void*, void* result, uint8_t*) {
  SetStringResult(result, "WIN64");
  return true;
}
bool RunVersionFamily(TModuleBase*, void*, void* result, uint8_t*) {
  SetStringResult(result, "TRWN8");
  return true;
}

// Here args is the single string itself, not a record. A missing variable gives an empty string,
// and so does one longer than 254 bytes: Windows then returns the size it needs, which fails the n
// < 255 test.
bool RunEnvVariable(TModuleBase*, void* args, void* result, uint8_t*) {
  const PStr& name = *static_cast<const PStr*>(args);
  char value[256] = {};
  DWORD n = GetEnvironmentVariableA(std::string(name.View()).c_str(), value, 255);
  SetStringResult(result, n > 0 && n < 255 ? std::string_view(value, n) : std::string_view());
  return true;
}

// Every failure, and any type other than the text types and REG_DWORD, leaves the empty string set
// at the start. The function always returns true, so a missing key raises no error.
bool RunRegistryValue(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  SetStringResult(result, "");
  static const struct {
    const char* name;
    HKEY key;
  } kRoots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}, {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
                {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                {"HKEY_USERS", HKEY_USERS}};
  // Root names are compared exactly, in upper case as listed; any other text means
  // HKEY_LOCAL_MACHINE.
  HKEY root = HKEY_LOCAL_MACHINE;
  std::string rootName = a.Text(0);
  for (const auto& r : kRoots)
    if (rootName == r.name) root = r.key;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, a.Text(1).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return true;
  // Data longer than 256 bytes makes the query fail, and the answer stays empty rather than cut.
  unsigned char data[256] = {};
  DWORD type = 0, size = sizeof data;
  LONG rc = RegQueryValueExA(key, a.Text(2).c_str(), nullptr, &type, data, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return true;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // Registry text need not end with a zero byte, so the length search stops at the size
    // returned. REG_EXPAND_SZ is returned with its %NAME% parts unexpanded.
    SetStringResult(result, std::string_view(reinterpret_cast<char*>(data), strnlen(reinterpret_cast<char*>(data), size)));
  } else if (type == REG_DWORD && size == 4) {
    // Printed as a signed number: 0xFFFFFFFF gives "-1".
    int32_t n = 0;
    memcpy(&n, data, 4);
    SetStringResult(result, std::to_string(n));
  }
  return true;
}

// The letters have to agree with how the run functions read their records: "tsss" starts with an
// argument read by TextOrList, followed by strings. Registration stops at the first group that
// fails.
bool RegisterSystemGroups() {
  return RegisterSignatureGroup(80, "tsss") && RegisterSignatureGroup(85, "tss") &&
         RegisterSignatureGroup(104, "sssss") && RegisterSignatureGroup(105, "sss");
}

}  // namespace

// A reference, so callers can also set or clear the id.
uint32_t& LastChildProcessId() { return gLastChild; }

// Asks the library's envSysInfo by code. The answer is empty when the function is not found or
// reports failure; the argument may be null and is cut to 255 bytes.
std::string GetSysInfoText(int code, const char* argument) {
  using TSysInfo = BOOL(TRW8EVP_CALL*)(int, const char*, char*);
  auto f = reinterpret_cast<TSysInfo>(reinterpret_cast<void*>(GetEnvProc("envSysInfo")));
  if (!f) return {};
  char input[256] = {}, answer[256] = {};
  if (argument) strncpy(input, argument, sizeof input - 1);
  // The two FPMode calls bracket the library call and must stay paired around it.
  FPModeOutside();
  BOOL ok = f(code, input, answer);
  FPModeRestore();
  answer[sizeof answer - 1] = 0;
  return ok ? answer : "";
}

// Needs exactly "true" in lower case. Without the library the text is empty, so the answer is
// false and an ADMIN start runs plainly.
bool SysInfoTrue(int code) { return GetSysInfoText(code, "") == "true"; }

// Replaces the whole set, so a hook left null here removes one given earlier.
void SetGeneralBuiltinHooks(const TGeneralBuiltinHooks& hooks) { gHooks = hooks; }
const TGeneralBuiltinHooks& GeneralBuiltinHooks() { return gHooks; }

// The first number of a row is 1 for RunPause, which gives no result, and 0 for those that set
// one. The group registration is handed over with the rows.
void InstallSystemBuiltins() {
  static const TRunRow rows[] = {
      {0, 157, RunMessageBox}, {0, 158, RunCreateProcess}, {1, 51, RunPause},          {0, 159, RunNewGuid},
      {0, 178, RunShellCommand}, {0, 179, RunVersionType}, {0, 180, RunVersionFamily}, {0, 181, RunEnvVariable},
      {0, 182, RunRegistryValue},
  };
  AddLateRows(rows, RegisterSystemGroups);
}

}  // namespace bridges
