// The program started as a user starts it: a separate process, found by its
// main window, closed as its window is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "TestFolders.h"
#include "core/Text1251.h"

namespace {

const char* const kMainClass = "Tarvel8NetMain";

struct Program {
  PROCESS_INFORMATION pi{};
  bool started = false;

  Program(const std::string& args, const std::string& folder) {
    const char* bin = getenv("TRW_BIN");
    std::string cmd = std::string("\"") + (bin ? bin : ".") + "\\TRWN8A.exe\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi);
  }
  ~Program() {
    if (!started) return;
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // The process's exit code once it ended within the time; 259 while it runs.
  DWORD WaitEnd(DWORD ms) {
    DWORD code = STILL_ACTIVE;
    if (started && WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
  // The process's main window, polled for until it is there.
  HWND MainWindow(DWORD ms = 60000) {
    DWORD start = GetTickCount();
    while (started && GetTickCount() - start < ms) {
      struct Find {
        DWORD pid;
        HWND found;
      } find{pi.dwProcessId, nullptr};
      EnumWindows(
          [](HWND w, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Find*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            char cls[64] = "";
            GetClassNameA(w, cls, sizeof cls);
            if (pid == f->pid && strcmp(cls, kMainClass) == 0 && IsWindowVisible(w)) {
              f->found = w;
              return FALSE;
            }
            return TRUE;
          },
          LPARAM(&find));
      if (find.found) return find.found;
      if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }
};

std::string WorkFolder() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "trw_shell_run";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

TEST(Program, MainWindowStaysUpAndClosesWithCodeZero) {
  std::string folder = WorkFolder();
  Program first("/NOSPLASH", folder);
  ASSERT_TRUE(first.started);
  HWND main = first.MainWindow();
  ASSERT_TRUE(main);
  char caption[256] = "";
  GetWindowTextA(main, caption, sizeof caption);
  EXPECT_STREQ(caption, "Тарвель Сетевой с упрощенной системой налогообложения"_ru);
  EXPECT_EQ(first.WaitEnd(1500), DWORD(STILL_ACTIVE));

  // A second copy brings the first forward and ends; the first keeps running.
  Program second("/NOSPLASH", folder);
  EXPECT_EQ(second.WaitEnd(60000), 0u);
  EXPECT_EQ(first.WaitEnd(0), DWORD(STILL_ACTIVE));

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitEnd(60000), 0u);
}

TEST(Program, NoDupCheckRunsTwoCopies) {
  std::string folder = WorkFolder();
  Program first("/NOSPLASH/NODUPCHECK", folder);
  Program second("/NODUPCHECK /NOSPLASH", folder);
  HWND a = first.MainWindow(), b = second.MainWindow();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(a, b);
  PostMessageA(a, WM_CLOSE, 0, 0);
  PostMessageA(b, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitEnd(60000), 0u);
  EXPECT_EQ(second.WaitEnd(60000), 0u);
}

}  // namespace
