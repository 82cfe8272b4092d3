// The dispatch entry, the error texts, and the waiter that restores and starts
// the program again once it has ended.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "outside/trw8bk/Library.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;


namespace {

using namespace trw8bk;

std::vector<std::string> gErrors;

std::string Ask(TBkEnvCallback env, const char* key) {
  if (!env) return {};
  char buffer[512] = {};
  int n = env(key, buffer, sizeof buffer - 1);
  return n >= 0 && n < int(sizeof buffer) ? std::string(buffer, n) : std::string();
}

std::wstring ThisLibrary() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), path, MAX_PATH);
  return path;
}

// The waiter runs in a process of its own (rundll32 on this library): it
// outlives the program, restores when told and starts the program again.
bool StartWaiter(const std::string& copy, const std::string& dataFolder) {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(system) + L"\\rundll32.exe\" \"" + ThisLibrary() + L"\",bkWait " +
                      std::to_wstring(GetCurrentProcessId()) + L"|" + W(copy) + L"|" + W(dataFolder) + L"|" +
                      GetCommandLineW();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

int Fail(std::vector<std::string> errors) {
  gErrors = std::move(errors);
  return 2;
}

int Backup(HWND window, uint32_t flags, TBkEnvCallback env) {
  // The database's tables live in its catalogue folder; "dbf_path" is the
  // program's folder of outside dBASE files, no part of the database.
  std::string catalogue = Ask(env, "db_path"), data = catalogue;
  if (data.empty()) return Fail({A(L"Программа не назвала папку базы данных")});
  Settings s = ReadSettings(catalogue);
  uint32_t source = flags >> 24;
  bool wanted = (flags & kBkUser) || (source == kBkOnStart && s.onStart) || (source == kBkOnExit && s.onExit) ||
                (source == kBkOnTimer && s.onTimer);
  if (!wanted) return 1;
  std::vector<std::string> errors;
  std::string made;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool ok = MakeCopy(data, s.folder, Ask(env, "username"), s.keep, &made, &errors);
  SetCursor(cursor);
  if (!ok) return Fail(std::move(errors));
  if (flags & kBkUser)
    MessageBoxW(window, (L"Резервная копия сохранена в папке\n" + W(made)).c_str(), L"Резервное копирование",
                MB_OK | MB_ICONINFORMATION);
  return 0;
}

int Restore(HWND window, TBkEnvCallback env, TBkHelpCallback help) {
  std::string catalogue = Ask(env, "db_path"), data = catalogue;
  Settings s = ReadSettings(catalogue);
  std::vector<CopyInfo> copies = ListCopies(s.folder);
  if (copies.empty()) return Fail({A(L"Резервных копий нет в папке ") + s.folder});
  std::string copy = ChooseCopyDialog(window, copies, help);
  if (copy.empty()) return 1;
  // Told now, while the user can still work on; the waiter checks again.
  std::vector<std::string> others = OtherUsers(data);
  if (!others.empty()) {
    std::string names;
    for (const std::string& u : others) names += (names.empty() ? "" : ", ") + u;
    return Fail({A(L"База данных открыта на других рабочих местах, восстановление отменено"), names});
  }
  return StartWaiter(copy, data) ? 0 : Fail({A(L"Не удалось запустить восстановление")});
}

}  // namespace

TRW8BK_API int __stdcall bkDispatch(int request, HWND window, uint32_t flags, TBkEnvCallback env,
                                    TBkHelpCallback help) {
  gErrors.clear();
  if (flags & kBkQuery) return request >= kBkBackup && request <= kBkRestart ? 0 : 3;
  switch (request) {
    case kBkBackup: return Backup(window, flags, env);
    case kBkRestore: return Restore(window, env, help);
    case kBkSettings: {
      std::string catalogue = Ask(env, "db_path");
      Settings s = ReadSettings(catalogue);
      if (!SettingsDialog(window, s, help)) return 1;
      return WriteSettings(catalogue, s) ? 0 : Fail({A(L"Настройки не записаны в ") + SettingsFile(catalogue)});
    }
    case kBkRestart: return StartWaiter("", "") ? 0 : Fail({A(L"Не удалось перезапустить программу")});
  }
  return 3;
}

TRW8BK_API int __stdcall bkLastError(int i, char* buffer, int capacity) {
  if (i < 0) return int(gErrors.size());
  if (i >= int(gErrors.size()) || !buffer || capacity <= 0) return 0;
  int n = std::min(int(gErrors[i].size()), capacity);
  memcpy(buffer, gErrors[i].data(), n);
  if (n < capacity) buffer[n] = '\0';  // the capacity leaves out the terminator
  return n;
}

// rundll32 entry: "pid|copy|data folder|command line". Waits for the program
// to end (at most ten minutes), restores the copy when one is named and
// starts the program again with its command line.
TRW8BK_API void CALLBACK bkWaitW(HWND, HINSTANCE, LPWSTR args, int) {
  std::wstring text = args ? args : L"";
  std::vector<std::wstring> parts;
  for (int i = 0; i < 3; i++) {
    size_t bar = text.find(L'|');
    if (bar == std::wstring::npos) return;
    parts.push_back(text.substr(0, bar));
    text.erase(0, bar + 1);
  }
  DWORD pid = wcstoul(parts[0].c_str(), nullptr, 10);
  if (HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
    WaitForSingleObject(program, 600000);
    CloseHandle(program);
  }
  if (!parts[1].empty()) {
    std::vector<std::string> errors;
    if (!RestoreCopy(A(parts[1]), A(parts[2]), &errors)) {
      std::wstring message;
      for (const std::string& e : errors) message += (message.empty() ? L"" : L"\n\n") + W(e);
      MessageBoxW(nullptr, message.c_str(), L"Восстановление из резервной копии", MB_OK | MB_ICONERROR);
    }
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}
