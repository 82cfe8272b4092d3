// The program started as a user starts it: a separate process, found by its
// main window, closed as its window is closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "blanks/BlankHeader.h"
#include "blanks/BlankRecordIo.h"
#include "core/TBufferedFile.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "database/Users.h"
#include "shell/AccountingApp.h"

using namespace std::string_literals;

namespace {

const char* const kMainClass = "Tarvel8NetMain";

// The tests run with modal boxes switched off; a program started to be
// logged in to shows its own.
struct ShownDialogs {
  bool on;
  explicit ShownDialogs(bool on) : on(on) {
    if (on) SetEnvironmentVariableA("TRW_NO_MODAL_UI", nullptr);
  }
  ~ShownDialogs() {
    if (on) SetEnvironmentVariableA("TRW_NO_MODAL_UI", "1");
  }
};

struct Program {
  PROCESS_INFORMATION pi{};
  bool started = false;

  // errors: a file that takes the program's error output (its unscripted
  // boxes). Without it the program shows its boxes and dialogs.
  Program(const std::string& args, const std::string& folder, const std::string& exe = BinFolder() + "\\TRWN8A.exe",
          const std::string& errors = "") {
    std::string cmd = "\"" + exe + "\" " + args;
    ShownDialogs shown(errors.empty());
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

// The Administrator of the database logs in by the command line, with no password.
const std::string kLogin = "/LOGIN:"s + "Администратор"_ru + " /PSWD:";

// The visible windows of a process.
std::vector<HWND> WindowsOf(DWORD pid) {
  struct Find {
    DWORD pid;
    std::vector<HWND> found;
  } find{pid, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == f->pid && IsWindowVisible(w)) f->found.push_back(w);
        return TRUE;
      },
      LPARAM(&find));
  return find.found;
}

std::string Caption(HWND w) {
  char text[256] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Closes the password question of a new database and the warnings of missing
// settings files, as a user closes a dialog with its close box.
void CloseDialogsOf(DWORD pid) {
  for (HWND w : WindowsOf(pid))
    if (Caption(w) == "Пароль"_ru || Caption(w) == "Внимание !"_ru) PostMessageA(w, WM_CLOSE, 0, 0);
}

// The program has started: its main window stands alone and enabled for a while.
bool Started(Program& program, DWORD ms = 60000) {
  DWORD start = GetTickCount(), alone = 0;
  while (GetTickCount() - start < ms) {
    std::vector<HWND> shown = WindowsOf(program.pi.dwProcessId);
    bool ok = shown.size() == 1 && IsWindowEnabled(shown[0]);
    if (!ok) alone = 0;
    else if (!alone) alone = GetTickCount();
    else if (GetTickCount() - alone > 1500) return true;
    if (program.WaitEnd(100) != DWORD(STILL_ACTIVE)) return false;
  }
  return false;
}

// A folder whose default database and settings files a first start made,
// once for all tests.
std::string WorkFolder() {
  static std::string folder;
  if (!folder.empty()) return folder;
  folder = trwtest::FreshTempFolder("trw_shell_run");
  Program first("/NOSPLASH " + kLogin, folder);
  for (int i = 0; i < 600 && first.WaitEnd(100) == DWORD(STILL_ACTIVE); ++i) {
    CloseDialogsOf(first.pi.dwProcessId);
    if (GetFileAttributesA((folder + "\\DATA\\TR\\EVENTNET.DB").c_str()) != INVALID_FILE_ATTRIBUTES &&
        Started(first, 3000))
      break;
  }
  if (HWND main = first.MainWindow(10000)) PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitEnd(60000), 0u);
  return folder;
}

std::string ReadAll(const std::string& name) {
  std::string bytes;
  if (FILE* f = fopen(name.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
  }
  return bytes;
}

TEST(Program, MainWindowStaysUpAndClosesWithCodeZero) {
  std::string folder = WorkFolder();
  Program first("/NOSPLASH " + kLogin, folder);
  ASSERT_TRUE(first.started);
  HWND main = first.MainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(Started(first));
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
  Program first("/NOSPLASH/NODUPCHECK " + kLogin, folder);
  Program second("/NODUPCHECK /NOSPLASH " + kLogin, folder);
  HWND a = first.MainWindow(), b = second.MainWindow();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  ASSERT_TRUE(Started(first));
  ASSERT_TRUE(Started(second));
  EXPECT_NE(a, b);
  // One after the other: both write the same settings files.
  PostMessageA(a, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitEnd(60000), 0u);
  PostMessageA(b, WM_CLOSE, 0, 0);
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
  Program program("/NOSPLASH/Q " + kLogin, WorkFolder());
  ASSERT_TRUE(program.started);
  EXPECT_EQ(program.WaitEnd(60000), 0u);
}

TEST(Program, AGivenUpLoginEndsTheStartAndSavesNothing) {
  std::string folder = WorkFolder();
  std::string config = ReadAll(folder + "\\TRWN8.CFG"), forms = ReadAll(folder + "\\TR.ZOF");
  ASSERT_FALSE(config.empty());
  DeleteFileA((folder + "\\TRWN8.BAK").c_str());
  Program program("/NOSPLASH", folder);
  ASSERT_TRUE(program.started);
  // The user closes the login and then the choice of another folder.
  bool sawLogin = false;
  for (int i = 0; i < 600 && program.WaitEnd(100) == DWORD(STILL_ACTIVE); ++i)
    for (HWND w : WindowsOf(program.pi.dwProcessId)) {
      char cls[64] = "";
      GetClassNameA(w, cls, sizeof cls);
      if (strcmp(cls, kMainClass) == 0) continue;
      sawLogin = sawLogin || Caption(w) == "Подключение к базе данных"_ru;
      PostMessageA(w, WM_CLOSE, 0, 0);
    }
  EXPECT_TRUE(sawLogin);
  EXPECT_EQ(program.WaitEnd(0), 1u);
  EXPECT_EQ(ReadAll(folder + "\\TRWN8.CFG"), config);
  EXPECT_EQ(ReadAll(folder + "\\TR.ZOF"), forms);
  EXPECT_EQ(GetFileAttributesA((folder + "\\TRWN8.BAK").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The box of the process whose text holds the given one; nil after the time.
HWND AwaitBox(Program& program, const std::string& text) {
  for (int i = 0; i < 300; ++i) {
    for (HWND w : WindowsOf(program.pi.dwProcessId)) {
      HWND label = FindWindowExA(w, nullptr, "Static", nullptr);
      for (; label; label = FindWindowExA(w, label, "Static", nullptr))
        if (Caption(label).find(text) != std::string::npos) return w;
    }
    Sleep(100);
  }
  return nullptr;
}

TEST(Program, TheSettingToConfirmLeavingAsksBeforeTheEnd) {
  std::string folder = WorkFolder();
  std::string name = folder + "\\TRWN8.CFG", saved = ReadAll(name);
  // The general settings' word 4 (bit 0x0200 confirm leaving): after the
  // header line, the 23-byte header block, the exchange password and the
  // 5-byte storage settings.
  size_t at = 1 + uint8_t(saved[0]);
  at += 23;
  at += 1 + uint8_t(saved[at]) + 5 + 4;
  ASSERT_LT(at + 1, saved.size());
  std::string changed = saved;
  changed[at + 1] = char(changed[at + 1] | 0x02);
  auto write = [&](const std::string& bytes) {
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  };
  write(changed);
  {
    Program program("/NOSPLASH/NOSAVECFG " + kLogin, folder);
    HWND main = program.MainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(Started(program));
    // No keeps the program running; Yes ends it.
    PostMessageA(main, WM_CLOSE, 0, 0);
    HWND box = AwaitBox(program, "Выйти из программы"_ru);
    ASSERT_TRUE(box);
    PostMessageA(box, WM_COMMAND, IDNO, 0);
    EXPECT_TRUE(Started(program, 10000));
    PostMessageA(main, WM_CLOSE, 0, 0);
    box = AwaitBox(program, "Выйти из программы"_ru);
    ASSERT_TRUE(box);
    PostMessageA(box, WM_COMMAND, IDYES, 0);
    EXPECT_EQ(program.WaitEnd(60000), 0u);
  }
  EXPECT_EQ(ReadAll(name), changed);  // "/NOSAVECFG"
  write(saved);
}

TEST(Program, MissingEnvironmentLibraryIsReportedAndEnds) {
  std::string folder = trwtest::FreshTempFolder("trw_shell_noevp");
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

namespace {

HWND MdiClientOf(HWND main) { return FindWindowExA(main, nullptr, "MDIClient", nullptr); }

void Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

// Presses the keys together, as a user does, and lets them go in reverse.
void Chord(std::initializer_list<WORD> keys) {
  for (WORD k : keys) Key(k, false);
  for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) Key(*k, true);
}

bool WaitFor(const std::function<bool()>& test, DWORD ms = 10000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(50))
    if (test()) return true;
  return test();
}

// A top-level window of the process other than the main window.
bool HasOtherWindow(DWORD pid, HWND main) {
  struct Find {
    DWORD pid;
    HWND main;
    bool found;
  } f{pid, main, false};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == f->pid && w != f->main && IsWindowVisible(w)) f->found = true;
        return !f->found;
      },
      LPARAM(&f));
  return f.found;
}

// What the frame's menu asks a window: whether a command is enabled there.
bool Enabled(HWND w, UINT command) { return SendMessageA(w, 1525, command, 0) != 0; }

// The window the main frame sends its commands to: the active document window
// when it takes them itself, else the focused window.
HWND CommandTargetOf(HWND main) {
  GUITHREADINFO info{sizeof info};
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info)) return nullptr;
  HWND client = MdiClientOf(main);
  HWND active = client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  if (active && SendMessageA(active, 1531, 0, 0)) return active;
  return info.hwndFocus && IsChild(client, info.hwndFocus) ? info.hwndFocus : nullptr;
}

TEST(Program, HelpModeAndMenuHotkeysOnTheRunningProgram) {
  Program program("/NOSPLASH " + kLogin, WorkFolder());
  HWND main = program.MainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(Started(program));
  HWND client = MdiClientOf(main);
  ASSERT_TRUE(client);
  ASSERT_TRUE(FindWindowExA(main, nullptr, "TrStatusBar", nullptr));
  EXPECT_TRUE(GetMenu(main) != nullptr);
  SetForegroundWindow(main);
  WaitFor([&] { return GetForegroundWindow() == main; }, 3000);

  // With the user guide's pages beside the program, "Указатель" is there (the
  // help drive covers a program without them: grey, the next command kept).
  // About opens, and the document area keeps its clicks.
  EXPECT_TRUE(Enabled(main, 904));
  PostMessageA(main, WM_COMMAND, 16003, 0);
  ASSERT_TRUE(WaitFor([&] { return HasOtherWindow(program.pi.dwProcessId, main); }));
  EXPECT_TRUE(IsWindowEnabled(client));
  for (HWND w : WindowsOf(program.pi.dwProcessId))
    if (w != main) PostMessageA(w, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !HasOtherWindow(program.pi.dwProcessId, main); }));

  // Alt+X from the file menu ends the program.
  SetForegroundWindow(main);
  Chord({VK_MENU, 'X'});
  EXPECT_EQ(program.WaitEnd(60000), 0u);
}

// Menu states as the frame asks them: commands that would do nothing or fail
// are grey, and the merge belongs to the window that merges.
TEST(Program, MenuStatesFollowWhatTheCommandsCanDo) {
  Program program("/NOSPLASH " + kLogin, WorkFolder());
  HWND main = program.MainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(Started(program));
  // No lock server: nothing to remove locks from, and the Administrator may
  // check the database. No window: nothing to merge into; the main window takes the grids' linked copies.
  EXPECT_FALSE(Enabled(main, 197));
  // The tables may still be opening on a loaded machine when the window stands alone.
  EXPECT_TRUE(WaitFor([&] { return Enabled(main, 196); }, 30000)) << "Проверить";
  EXPECT_TRUE(Enabled(main, 12104)) << "Сформировать новый журнал";
  EXPECT_FALSE(Enabled(main, 150));
  EXPECT_TRUE(Enabled(main, 8051)) << "the main window takes the grids' copies with a DDE link";
  EXPECT_TRUE(Enabled(main, 192)) << "the Administrator may optimise";
  // The journal merges another database into its own.
  PostMessageA(main, WM_COMMAND, 12101, 0);
  HWND target = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (target = CommandTargetOf(main)) != nullptr; }, 30000));
  EXPECT_TRUE(Enabled(target, 150));
  // An empty journal has no operation to copy or cut.
  EXPECT_FALSE(Enabled(target, 24321)) << "Копировать";
  EXPECT_FALSE(Enabled(target, 24320)) << "Вырезать";
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitEnd(60000), 0u);
}

// The texts a box or dialog of the program shows.
std::string TextsOf(HWND w) {
  std::string all = Caption(w);
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char text[1024] = "";
    SendMessageA(c, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    all += "|" + std::string(text);
  }
  return all;
}

// Runs a start to its end, as a user answers: the question to make a missing
// folder with Yes, the password question and the warnings closed. Every text
// shown is kept.
bool RunStart(Program& program, const std::string& base, std::vector<std::string>& shown) {
  for (int i = 0; i < 900 && program.WaitEnd(100) == DWORD(STILL_ACTIVE); ++i) {
    for (HWND w : WindowsOf(program.pi.dwProcessId)) {
      char cls[64] = "";
      GetClassNameA(w, cls, sizeof cls);
      if (strcmp(cls, kMainClass) == 0 || strcmp(cls, "Splash") == 0) continue;
      std::string text = TextsOf(w);
      if (std::find(shown.begin(), shown.end(), text) == shown.end()) shown.push_back(text);
      if (text.find("не найдена. Создать"_ru) != std::string::npos) PostMessageA(w, WM_COMMAND, IDYES, 0);
      else if (Caption(w) == "Пароль"_ru || Caption(w) == "Внимание !"_ru) PostMessageA(w, WM_CLOSE, 0, 0);
    }
    if (GetFileAttributesA((base + "\\EVENTNET.DB").c_str()) != INVALID_FILE_ATTRIBUTES && Started(program, 3000))
      return true;
  }
  return false;
}

// "/DB:" naming a folder that is not there: the user is asked with the folder
// named, and on Yes the database is made there as quietly as the default one.
// The journal-order form list is written at the first close, so the next start
// warns of nothing.
TEST(Program, ANamedMissingDatabaseFolderIsMadeOnAskingAndOpensQuietly) {
  std::string folder = trwtest::FreshTempFolder("trw_shell_dbopt");
  std::string base = folder + "\\bases\\first";
  std::vector<std::string> shown;
  {
    Program program("/NOSPLASH /DB:" + base + " " + kLogin, folder);
    ASSERT_TRUE(RunStart(program, base, shown));
    PostMessageA(program.MainWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitEnd(60000), 0u);
  }
  std::string all;
  for (const std::string& t : shown) all += t + "\n";
  // The option's folder comes upper-cased, as every "/DB:" value does.
  std::string named = base;
  CharUpperBuffA(named.data(), DWORD(named.size()));
  EXPECT_NE(all.find("Папка \""_ru + named + "\" не найдена. Создать"_ru), std::string::npos) << all;
  EXPECT_EQ(all.find("Не найден файл"_ru), std::string::npos) << all;
  EXPECT_EQ(all.find("Создана новая таблица"_ru), std::string::npos) << all;
  EXPECT_NE(GetFileAttributesA((base + "\\TRW.DCF").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA((folder + "\\TR.ZOF").c_str()), INVALID_FILE_ATTRIBUTES);
  // The second start finds everything: no question, no warning.
  shown.clear();
  {
    Program program("/NOSPLASH /DB:" + base + " " + kLogin, folder);
    ASSERT_TRUE(RunStart(program, base, shown));
    PostMessageA(program.MainWindow(), WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitEnd(60000), 0u);
  }
  all.clear();
  for (const std::string& t : shown) all += t + "\n";
  EXPECT_TRUE(shown.empty()) << all;
  trwtest::RemoveTree(folder);
}

}  // namespace

// A configuration file without the compiler settings: the start takes them from
// COMPILER.CFG of the current folder, and the end writes them into the configuration.
TEST(Program, CompilerSettingsComeFromTheOlderFileWhenTheConfigurationHasNone) {
  std::string folder = WorkFolder();
  std::string config = ReadAll(folder + "\\TRWN8.CFG");
  const std::string folders = "\x03TRX\x06SOURCE";
  size_t at = config.rfind(folders);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(config.size(), at + folders.size() + 2);  // the compiler settings end the file
  std::string cut = config.substr(0, at - 6);
  auto write = [](const std::string& name, const std::string& bytes) {
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  };
  write(folder + "\\TRWN8.CFG", cut);
  std::string cfg = "Compiler parameters\n\r"s + std::string("\x03\x00\x00\x02\x00\x10", 6) +
                    "\x05MYTRX" + "\x05MYSRC" + std::string("\x01\x00", 2);
  write(folder + "\\COMPILER.CFG", cfg);
  {
    Program program("/NOSPLASH/Q " + kLogin, folder);
    ASSERT_TRUE(program.started);
    EXPECT_EQ(program.WaitEnd(60000), 0u);
  }
  std::string written = ReadAll(folder + "\\TRWN8.CFG");
  DeleteFileA((folder + "\\COMPILER.CFG").c_str());
  write(folder + "\\TRWN8.CFG", config);
  std::string expected = std::string("\x03\x00\x00\x02\x00\x10", 6) + "\x05MYTRX" + "\x05MYSRC" +
                         std::string("\x01\x00", 2);
  ASSERT_GT(written.size(), expected.size());
  EXPECT_EQ(written.substr(written.size() - expected.size()), expected);
}

// A blank opened from the command line whose program fails at once: the
// blank language's error reaches its error window, which takes its own
// commands, and "error.log" beside the program gets the line.
TEST(Program, ALanguageErrorReachesTheErrorWindowAndTheLog) {
  std::string folder = WorkFolder();
  DeleteFileA((folder + "\\error.log").c_str());
  const std::string blank = folder + "\\AKT.BLW";
  {
    // No input field: the program runs completely on opening.
    TBlankHeader h(nullptr, "Раздел"_ru, "Акт"_ru);
    h.SetCurrentVersion();
    h.SetFormatVersion(kBlankFormatVersion);
    TBufferedFile* f = TBufferedFile::Create(blank, fmCreate);
    ASSERT_NE(f, nullptr);
    h.Store(*f);
    const std::string sig = " ТР(w) : Данные универсального редактора "_ru;
    StreamWriteU8(*f, uint8_t(sig.size()));
    f->Write(sig.data(), uint16_t(sig.size()));
    StreamWriteU16(*f, 1);
    WriteCountedText(*f, "  Акт"_ru, true);
    StreamWriteU16(*f, 0);  // objects
    StreamWriteU16(*f, 1);  // formula
    WriteCountedText(*f, "X = 1 / (2 - 2)", true);
    StreamWriteU16(*f, 0);  // events
    f->Write(std::string(20, '\0').data(), 20);
    f->Close();
    delete f;
  }
  Program program("/NOSPLASH /BLW:OPEN=" + blank + " " + kLogin, folder);
  HWND main = program.MainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(Started(program));
  HWND client = MdiClientOf(main);
  HWND errors = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (HWND c = GetWindow(client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (Caption(c).rfind("Ошибки"_ru, 0) == 0) errors = c;
    return errors != nullptr;
  }));
  std::string log = ReadAll(folder + "\\error.log");
  EXPECT_NE(log.find("AKT.BLW"), std::string::npos) << log;
  // The blank's window opens after its run: the errors are brought forward.
  ASSERT_TRUE(WaitFor([&] { return FindWindowExA(client, nullptr, "TRTVIEWFRAMEEX", nullptr) != nullptr; }));
  SendMessageA(client, WM_MDIACTIVATE, WPARAM(errors), 0);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), errors);
  // Its table takes the commands of its Edit-menu items.
  HWND target = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (target = CommandTargetOf(main)) != nullptr; }));
  EXPECT_TRUE(IsChild(errors, target));
  EXPECT_TRUE(Enabled(target, 13615)) << "Очистить";
  EXPECT_TRUE(Enabled(target, 13616)) << "Открыть журнал ошибок";
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitEnd(60000), 0u);
  DeleteFileA(blank.c_str());
}

namespace {

// Stores a user in the database of the folder, as the Administrator's user
// list does, before the program is started on it.
void AddUserTo(const std::string& base, const char* name, const char* password, uint32_t rights) {
  ASSERT_TRUE(StartDbEngine());
  DbeDatabase* db = nullptr;
  ASSERT_TRUE(OpenDbHandle(db, PStr(base), false));
  UserDb = trw::ConstructObj<TUserTable>([](TUserTable&) { return true; }, db, uint16_t(tfCursorMode));
  ASSERT_TRUE(UserDb && GetMainCursor(UserDb));
  EXPECT_EQ(CheckLogin(PStr(trw::UiText(18503)), "").result, TLoginResult::Accepted);
  TUserRec user;
  user.Init(PStr(name));
  user.Rights = rights;
  EXPECT_TRUE(SetUserPassword(user, password));
  std::unique_ptr<TUserRec> there(FindUser(UserDb, user.Name));
  if (!there) EXPECT_TRUE(StoreUser(UserDb, user));
  delete UserDb;
  UserDb = nullptr;
  CloseDbHandle(db);
  CloseDbEngine();
}

}  // namespace

// A user without rights: a governed command is refused with the right's
// message however it comes (its menu entry is grey, its accelerator, a posted
// message), and no window opens; the reports right closes the whole menu of
// the reports and the settings right the setup range.
TEST(Program, RightsCloseTheirCommandsHoweverTheyArrive) {
  std::string folder = WorkFolder();
  AddUserTo(folder + "\\DATA\\TR", "Кассир"_ru, "kassa1", urNoFilterChange);
  {
    Program program("/NOSPLASH /LOGIN:"s + "Кассир"_ru + " /PSWD:kassa1", folder);
    HWND main = program.MainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(Started(program));
    // The box a command brings up: its texts, and it is closed as a user does.
    auto refusal = [&](const std::function<void()>& send) {
      send();
      std::string said;
      WaitFor([&] {
        for (HWND w : WindowsOf(program.pi.dwProcessId))
          if (w != main) said = TextsOf(w);
        return !said.empty();
      }, 15000);
      for (HWND w : WindowsOf(program.pi.dwProcessId))
        if (w != main) PostMessageA(w, WM_CLOSE, 0, 0);
      WaitFor([&] { return !HasOtherWindow(program.pi.dwProcessId, main); });
      return said;
    };
    const std::string reports = "Закрыт доступ к \"Формирование отчетов\""_ru,
                      settings = "Закрыт доступ к \"Установки\""_ru,
                      maintenance = "Закрыт доступ к \"Обслуживание базы данных\""_ru,
                      filter = "Закрыт доступ к \"Смена фильтра\""_ru;
    const std::pair<UINT, const std::string*> closed[] = {
        {12401, &reports},  {12402, &reports},      {12490, &reports}, {12480, &reports},
        {12105, &maintenance}, {13550, &settings}, {13560, &settings}, {12102, &filter}};
    for (auto [command, text] : closed) {
      EXPECT_FALSE(Enabled(main, command)) << command;
      std::string said = refusal([&] { PostMessageA(main, WM_COMMAND, command, 0); });
      EXPECT_NE(said.find(*text), std::string::npos) << command << ": " << said;
    }
    EXPECT_TRUE(Enabled(main, 12101)) << "the journal stays open";
    // The accelerators of the reporting period and of the filter.
    for (auto [key, text] : {std::pair<WORD, const std::string*>{'L', &reports}, {'A', &filter}}) {
      std::string said = refusal([&] {
        SetForegroundWindow(main);
        WaitFor([&] { return GetForegroundWindow() == main; }, 3000);
        Chord({VK_CONTROL, key});
      });
      EXPECT_NE(said.find(*text), std::string::npos) << char(key) << ": " << said;
    }
    HWND client = MdiClientOf(main);
    EXPECT_EQ(SendMessageA(client, WM_MDIGETACTIVE, 0, 0), 0) << "no window opened";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitEnd(60000), 0u);
  }

  // The Administrator opens the balance sheet.
  Program admin("/NOSPLASH " + kLogin, folder);
  HWND main = admin.MainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(Started(admin));
  EXPECT_TRUE(Enabled(main, 12402));
  PostMessageA(main, WM_COMMAND, 12402, 0);
  HWND client = MdiClientOf(main);
  EXPECT_TRUE(WaitFor([&] { return SendMessageA(client, WM_MDIGETACTIVE, 0, 0) != 0; }, 30000));
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(admin.WaitEnd(60000), 0u);
}

// The site's menus move the reports menu: two custom menus at the front, one
// right after it. A user without the reports right still finds its commands
// closed (the rights find the menu by its first command, wherever it stands),
// the Administrator keeps them.
TEST(Program, RightsCloseTheReportsMenuWhereverTheSiteMovedIt) {
  std::string folder = WorkFolder();
  AddUserTo(folder + "\\DATA\\TR", "Кладовщик"_ru, "sklad1", urNoFilterChange);
  const std::string ini = folder + "\\TRMENU.INI";
  struct Cleanup {
    std::string ini;
    ~Cleanup() { DeleteFileA(ini.c_str()); }
  } cleanup{ini};
  const char* sections[][3] = {{"Custom0", "Первое"_ru, "Begin"}, {"Custom1", "Второе"_ru, "Begin"},
                               {"Custom2", "После отчетов"_ru, "Reports"}};
  for (auto& s : sections) {
    WritePrivateProfileStringA(s[0], "Text", s[1], ini.c_str());
    WritePrivateProfileStringA(s[0], "File", "NONE.MNU", ini.c_str());
    WritePrivateProfileStringA(s[0], "Pos", s[2], ini.c_str());
  }
  for (const char* login : {"Кладовщик", "Администратор"}) {
    bool admin = std::string(login) == "Администратор";
    Program program("/NOSPLASH /LOGIN:"s + trw::Utf8ToAnsi(login) + " /PSWD:" + (admin ? "" : "sklad1"), folder);
    HWND main = program.MainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(Started(program));
    for (UINT command : {12401u, 12402u, 12430u}) EXPECT_EQ(Enabled(main, command), admin) << login << " " << command;
    EXPECT_TRUE(Enabled(main, 12101)) << login;
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitEnd(60000), 0u);
  }
}
