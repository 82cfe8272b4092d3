// The language's editor services over a generated library of N lines (10,000
// by default):
// 1. the editor control's colouring callback over every line, handed in as the
//    control hands it (wide text), against the formula-text reader reading the
//    same text token by token in the same run (goal: within 1.5x);
// 2. checking the library as the editor's F9 does, until the error window's
//    list holds the error placed on the last line, against "trwlang" compiling
//    the same file as a process (goal: within 1.3x).
// Prints the times and ratios; asserts nothing.
//   ide_bench [--size N]
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchLayer.h"
#include "bench/LexerWalk.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/FileUtils.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "editors/EditorControl.h"
#include "editors/LangCommands.h"
#include "editors/SyntaxScheme.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {
const char* const kShapes[] = {
    "ФУНКЦИЯ ТИП_ЧИСЛО: Налог%d(ТИП_ЧИСЛО: Сумма; ПЕРЕМ ТИП_ЧИСЛО: Ставка)  // налог с суммы",
    "  Ставка = 0.13 + %d",
    "  ЕСЛИ Сумма > 1000.50 И Сумма <= 2024 ТО",
    "    Налог%d = Сумма * Ставка + 2",
    "  ИНАЧЕ Налог%d = ДЛИНА(\"строка \"\"в кавычках\"\" номер\") + %d",
    "  КОНЕЦ_ЕСЛИ /* блочный комментарий на одной строке */",
    "  Ставка = Ставка * 2 - %d",
    "КОНЕЦ_ФУНКЦИИ",
};
TErrorList gMessages;

double RunProcess(const std::string& command) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  si.hStdOutput = si.hStdError = nul;
  PROCESS_INFORMATION pi{};
  std::string line = command;
  double start = bench::Now();
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  double elapsed = bench::Now() - start;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(nul);
  return elapsed;
}
}  // namespace

int main(int argc, char** argv) {
  int lines = bench::SizeArg(argc, argv, 10000, 8);
  std::string snx;
  if (!FindInProgramPath("TRW.SNX", &snx) || !ReadSyntaxFile(snx)) {
    printf("no syntax file TRW.SNX beside the program\n");
    return 1;
  }
  // A folder of its own: the library folder is under the current one.
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string work = std::string(temp) + "trw_ide_bench";
  MakeDirPath(work, "");
  SetCurrentDirectoryA(work.c_str());
  BindLangLibrary();
  static HWND window = CreateWindowA("STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  TUiHooks ui;
  ui.MainWindow = [] { return window; };
  SetUiHooks(ui);
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  if (!InitBuiltins()) {
    printf("the built-ins could not be registered\n");
    return 1;
  }

  TFormulaModule* module = TFormulaModule::Create(nullptr, PStr("BENCH"), 0, nullptr);
  std::vector<std::wstring> wide;
  std::string file;
  for (int n = 0; n < lines; ++n) {
    char line[512];
    snprintf(line, sizeof line, trw::Utf8ToAnsi(kShapes[n % 8]).c_str(), n, n, n, n, n);
    module->AddLine(PStr(line));
    file += std::string(line) + "\r\n";
    wchar_t w[512];
    int count = MultiByteToWideChar(1251, 0, line, -1, w, 512);
    wide.emplace_back(w, size_t(count > 0 ? count - 1 : 0));
  }
  module->MultiLine = 1;

  TColourer* colourer = NewColourer();
  double bestColour = 1e9, bestLexer = 1e9;
  long comments = 0, tokens = 0;
  for (int round = 0; round < 5; ++round) {
    std::vector<std::wstring> copy = wide;
    double start = bench::Now();
    for (std::wstring& line : copy) ColourLine(colourer, line.data(), 0);
    bestColour = std::min(bestColour, bench::Now() - start);
    comments = 0;
    for (const std::wstring& line : copy)
      for (wchar_t c : line) comments += c == kClsComment;
    start = bench::Now();
    tokens = bench::ReadAllTokens(module);
    bestLexer = std::min(bestLexer, bench::Now() - start);
    if (ReaderLineNo() != lines) {
      printf("the reader stopped at line %d of %d\n", ReaderLineNo(), lines);
      return 1;
    }
  }
  printf("1 ColourLine over %d lines (%ld comment characters)   %8.2f ms\n", lines, comments, bestColour * 1000);
  printf("  the reader over the same text (%ld tokens)        %8.2f ms\n", tokens, bestLexer * 1000);
  printf("  ratio %.2fx (goal within 1.5x)\n", bestColour / bestLexer);

  // The library with an error on its last line, in the Windows code page.
  // The library where libraries may be used from.
  MakeDirPath(GetLibraryFolder(), "");
  std::string path = JoinDirFile(GetLibraryFolder(), "IDEBENCH.TRL");
  std::string text = file + trw::Utf8ToAnsi("ФУНКЦИЯ Сломанная()\r\n  А = (1\r\nКОНЕЦ_ФУНКЦИИ\r\n");
  // Libraries are DOS texts unless their options say otherwise.
  for (char& ch : text) ch = char(CharWinToDos(uint8_t(ch)));
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 1;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  double bestCheck = 1e9, bestProcess = 1e9;
  size_t messages = 0;
  for (int round = 0; round < 3; ++round) {
    gMessages.Clear();
    double start = bench::Now();
    CheckLibraryFile(nullptr, path);
    bestCheck = std::min(bestCheck, bench::Now() - start);
    messages = size_t(gMessages.Count());
    std::string self(MAX_PATH, '\0');
    self.resize(GetModuleFileNameA(nullptr, self.data(), MAX_PATH));
    std::string trwlang = self.substr(0, self.find_last_of('\\') + 1) + "trwlang.exe";
    double process = RunProcess("\"" + trwlang + "\" \"" + path + "\"");
    if (process < 0) {
      printf("trwlang.exe could not be started\n");
      return 1;
    }
    bestProcess = std::min(bestProcess, process);
  }
  DeleteFileA(path.c_str());
  for (int32_t i = 0; i < gMessages.Count(); ++i)
    if (TErrorMessage* m = gMessages.At(i))
      printf("  message: %s (%s, %d:%d)\n", trw::AnsiToUtf8(m->Text ? m->Text : "").c_str(),
             trw::AnsiToUtf8(m->PositionText()).c_str(), m->Line, m->Column);
  printf("2 checking the library until the error list is filled (%zu messages)  %8.2f ms\n", messages,
         bestCheck * 1000);
  printf("  trwlang compiling the same file                           %8.2f ms\n", bestProcess * 1000);
  printf("  ratio %.2fx (goal within 1.3x)\n", bestCheck / bestProcess);
  delete colourer;
  delete module;
  return messages ? 0 : 1;
}
