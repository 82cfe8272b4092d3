#pragma once
// Another workstation for tests: the engine's helper program holding a lock
// on the test's database from a process of its own.
#include <windows.h>

#include <cstdlib>
#include <string>

// Another workstation: the engine's helper program (tests/dbengine/DbeHelper.cpp).
class OtherSession {
 public:
  // key < 0: the whole table's write lock instead of one record's.
  OtherSession(const std::string& folder, const char* user, const char* table, int32_t key)
      : OtherSession(folder, user,
                     std::string(key < 0 ? "tablelock" : "lock") + " \"" + folder + "\" " + user + " " + table +
                         (key < 0 ? "" : " " + std::to_string(key))) {}
  // Any command of the helper: "<command> \"<folder>\" <user> <table> ...".
  OtherSession(const std::string& folder, const char* user, const std::string& args)
      : ready(folder + "\\ready_" + user) {
    const char* bin = getenv("TRW_BIN");
    std::string cmd = std::string("\"") + (bin ? bin : ".") + "\\dbengine_helper.exe\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  }
  ~OtherSession() { End(); }
  // Waits until the helper holds its lock (or has ended).
  bool WaitReady() {
    while (started && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES)
      if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) return false;
    return started;
  }
  // Waits for a command that ends by itself; its exit code.
  DWORD Wait() {
    DWORD code = 99;
    if (started && WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
  void End() {
    if (!started) return;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    started = false;
  }

 private:
  std::string ready;
  PROCESS_INFORMATION pi{};
  bool started = false;
};
