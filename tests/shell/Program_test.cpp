// The program started as a user starts it: a separate process, found by its
// main window, closed as its window is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "TestFolders.h"
#include "core/Text1251.h"
#include "shell/AccountingApp.h"

namespace {

const char* const kMainClass = "Tarvel8NetMain";

struct Program {
  PROCESS_INFORMATION pi{};
  bool started = false;

  // errors: a file that takes the program's error output (its unscripted boxes).
  Program(const std::string& args, const std::string& folder, const std::string& exe = BinFolder() + "\\TRWN8A.exe",
          const std::string& errors = "") {
    std::string cmd = "\"" + exe + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    HANDLE err = nullptr;
    if (!errors.empty()) {
      SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
      err = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdError = err;
    }
    started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, err != nullptr, 0, nullptr, folder.c_str(), &si, &pi);
    if (err) CloseHandle(err);
  }
  static std::string BinFolder() {
    const char* bin = getenv("TRW_BIN");
    std::string folder = bin ? bin : ".";
    if (!folder.empty() && folder[0] == '/') {
      folder = "Z:" + folder;
      for (char& c : folder)
        if (c == '/') c = '\\';
    }
    return folder;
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

TEST(Program, RunningInstallerEndsTheStartSilently) {
  std::string folder = WorkFolder();
  HANDLE mutex = CreateMutexA(nullptr, FALSE, InstallerMutexName("Re8_radivazu_dedaruz", Program::BinFolder()).c_str());
  ASSERT_TRUE(mutex);
  std::string errors = folder + "\\installer.txt";
  {
    Program program("/NOSPLASH", folder, Program::BinFolder() + "\\TRWN8A.exe", errors);
    ASSERT_TRUE(program.started);
    EXPECT_EQ(program.WaitEnd(60000), 1u);
  }
  CloseHandle(mutex);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExA(errors.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 0u);  // no box
}

TEST(Program, QuitOptionClosesAfterStart) {
  Program program("/NOSPLASH/Q", WorkFolder());
  ASSERT_TRUE(program.started);
  EXPECT_EQ(program.WaitEnd(60000), 0u);
}

TEST(Program, MissingEnvironmentLibraryIsReportedAndEnds) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "trw_shell_noevp";
  trwtest::RemoveTree(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string bin = Program::BinFolder();
  ASSERT_TRUE(CopyFileA((bin + "\\TRWN8A.exe").c_str(), (folder + "\\TRWN8A.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((bin + "\\TRWN8ALG.dll").c_str(), (folder + "\\TRWN8ALG.dll").c_str(), FALSE));
  std::string errors = folder + "\\errors.txt";
  {
    Program program("/NOSPLASH", folder, folder + "\\TRWN8A.exe", errors);
    ASSERT_TRUE(program.started);
    EXPECT_EQ(program.WaitEnd(60000), 1u);
  }
  std::string text;
  if (FILE* f = fopen(errors.c_str(), "rb")) {
    char buffer[4096];
    size_t n = fread(buffer, 1, sizeof buffer, f);
    text.assign(buffer, n);
    fclose(f);
  }
  EXPECT_NE(text.find("Не удается загрузить необходимую библиотеку trw8evp.dll"), std::string::npos) << text;
  trwtest::RemoveTree(folder);
}

}  // namespace
