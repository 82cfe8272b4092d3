// The command that compiles a program and runs it, as a user calls it: its
// output (UTF-8) and exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/FileUtils.h"

namespace {

// Runs trwlang on a file of the given lines (1251), with the options before
// the file; the output and exit code.
std::string RunProgram(const std::vector<std::string>& utf8Lines, DWORD& code, const std::string& options = "") {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  static int runs = 0;
  std::string base = std::string(temp) + "trwlang" + std::to_string(GetCurrentProcessId()) + "_" +
                     std::to_string(++runs);
  std::string source = base + ".txt", output = base + ".out";
  {
    std::ofstream f(source, std::ios::binary);
    for (const std::string& l : utf8Lines) f << trw::Utf8ToAnsi(l) << "\r\n";
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = out;
  PROCESS_INFORMATION pi{};
  const char* bin = std::getenv("TRW_BIN");
  std::string command = "\"" + std::string(bin ? bin : ".") + "\\trwlang.exe\" " + options + " \"" + source + "\"";
  code = 99;
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(out);
  std::string text;
  {
    std::ifstream in(output, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  DeleteFileA(source.c_str());
  DeleteFileA(output.c_str());
  return text;
}

}  // namespace

TEST(RunCommand, CompilesRunsAndPrintsWhatTheProgramEndsWith) {
  DWORD code;
  std::string out = RunProgram({"S = 0", "ЦИКЛ ДЛЯ (I = 1, 10) S = S + I КОНЕЦ_ЦИКЛА", "T = \"итог\""}, code);
  EXPECT_EQ(code, 0u) << out;
  EXPECT_NE(out.find("S = 55"), std::string::npos) << out;
  EXPECT_NE(out.find("T = итог"), std::string::npos) << out;
  // A failing run names the error with its line and column.
  out = RunProgram({"A = 1", "B = A / 0"}, code);
  EXPECT_EQ(code, 2u) << out;
  EXPECT_NE(out.find("ошибка выполнения (2:"), std::string::npos) << out;
  EXPECT_NE(out.find("Деление на ноль"), std::string::npos) << out;
  // A program that does not compile is not run.
  out = RunProgram({"A = (1"}, code);
  EXPECT_EQ(code, 1u) << out;
}

// Each message says its level: a warning, a syntax error and the fatal error
// that ends the compile.
TEST(RunCommand, MessagesSayTheirLevel) {
  DWORD code;
  std::string out = RunProgram({"ЕСЛИ ДА ТО", "КОНЕЦ_ЕСЛИ", "А = 1 +"}, code);
  EXPECT_EQ(code, 1u) << out;
  EXPECT_NE(out.find("предупреждение (2:"), std::string::npos) << out;
  EXPECT_NE(out.find("синтаксическая ошибка ("), std::string::npos) << out;
  EXPECT_NE(out.find("фатальная ошибка ("), std::string::npos) << out;
}

// The same file run by the direct interpreter: the same values, its own messages.
TEST(RunCommand, TheInterpreterRunsTheFileToo) {
  DWORD code;
  std::string out = RunProgram({"S = 0", "ЦИКЛ ДЛЯ (I = 1, 10) S = S + I КОНЕЦ_ЦИКЛА", "T = 1.1 * 3 = 3.3"}, code,
                               "--interpret");
  EXPECT_EQ(code, 0u) << out;
  EXPECT_NE(out.find("S = 55"), std::string::npos) << out;
  EXPECT_NE(out.find("T = ДА"), std::string::npos) << out;
  out = RunProgram({"A = 1", "B = A / 0"}, code, "--interpret");
  EXPECT_EQ(code, 2u) << out;
  EXPECT_NE(out.find("ошибка выполнения ("), std::string::npos) << out;
  EXPECT_NE(out.find("Деление на 0"), std::string::npos) << out;
}

// A fault nothing in the program can catch (a library's thread breaks) ends
// the run with the command's own code and a line that says so.
TEST(RunCommand, AFaultEndsTheRunWithItsOwnCode) {
  DWORD code;
  std::string library = trw::AnsiToUtf8(DirPart(ProgramFile()) + "\\outsidecall.dll");
  std::string out = RunProgram({"Т = \"\"", "Р = ВЫЗОВ(\"" + library + "\", \"CrashThread\", Т)"}, code);
  EXPECT_EQ(code, 4u) << out;
  EXPECT_NE(out.find("trwlang: the run broke down"), std::string::npos) << out;
}
