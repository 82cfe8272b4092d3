// trwlang [--windows] [--interpret] FILE: runs a program of the blank language
// (the whole file is its formula text, code page 1251) as a blank's program
// runs: compiled and run as compiled code, or with --interpret by the direct
// interpreter over the text. Printed, in UTF-8: the compiler's and the run's
// messages, each with its level, line and column, the text of every box the
// program shows (answered OK), then each variable of the program with its
// final value. Exit code 0 when the program ran, 1 when it did not compile, 2
// when its run failed, 3 when the file cannot be read, 4 when the process broke
// down (a fault that would otherwise end it abnormally).
// With --windows the program's boxes and dialogs are real windows that a
// person (or a drive test) answers.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "blankwin/dbwin/DbWindows.h"
#include "blankwin/filechoice/FileChoice.h"
#include "blankwin/inputdlg/InputValueDlg.h"
#include "blankwin/listchoice/ListChoiceDlg.h"
#include "bridges/Bridges.h"
#include "core/CodePage.h"
#include "core/EnvLib.h"
#include "core/ModalSeam.h"
#include "core/PStr.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"

namespace {

TErrorList gMessages;
int gPrinted = 0;

void Print(const std::string& ansi) { std::printf("%s\n", trw::AnsiToUtf8(ansi).c_str()); }

// The messages posted since the last call, one a line.
void PrintMessages() {
  for (; gPrinted < gMessages.Count(); ++gPrinted) {
    TErrorMessage* m = gMessages.At(gPrinted);
    std::string where = m->Line ? " (" + std::to_string(m->Line) + ":" + std::to_string(m->Column) + ")" : "";
    const char* level = m->Level == kMsgWarning       ? "предупреждение"_ru
                        : m->Level == kMsgSyntaxError ? "синтаксическая ошибка"_ru
                        : m->Level == kMsgFatalError  ? "фатальная ошибка"_ru
                        : m->Level == kMsgRunError    ? "ошибка выполнения"_ru
                        : m->Level == kMsgCallStack   ? "  вызов"_ru
                                                      : "сообщение"_ru;
    Print(std::string(level) + where + ": " + (m->Text ? m->Text : ""));
  }
}

constexpr int kBrokeDown = 4;

// A fault nothing else catches (a stack overflow among them) ends the run with
// a line and the runner's own code, not the system's crash code.
LONG WINAPI BrokeDown(EXCEPTION_POINTERS* e) {
  char text[96];
  int n = std::snprintf(text, sizeof text, "trwlang: the run broke down (exception %08lX)\n",
                        e && e->ExceptionRecord ? e->ExceptionRecord->ExceptionCode : 0ul);
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, DWORD(n), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), kBrokeDown);
  return EXCEPTION_EXECUTE_HANDLER;
}

void PrintVariables(TVarSegment* s) {
  for (int32_t i = 0; s && i < s->Count(); ++i) {
    auto* v = static_cast<TTypedValue*>(s->At(i));
    PStr n, text;
    v->GetName(n);
    v->DescribeText(text);
    Print(std::string(n.View()) + " = " + std::string(text.View()));
  }
}
void PrintVariables(TNamedValueList* list) {
  for (int32_t i = 0; list && i < list->Count; ++i) {
    auto* v = static_cast<TTypedValue*>(list->At(i));
    PStr n, text;
    v->GetName(n);
    v->DescribeText(text);
    Print(std::string(n.View()) + " = " + std::string(text.View()));
  }
}

// The file's lines into the module, КОНЕЦ added when the text lacks it.
void AddLines(TFormulaModule* m, std::ifstream& in) {
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m->AddLine(PStr(line));
    ended = line == "КОНЕЦ"_ru;
  }
  if (!ended) m->AddLine(PStr("КОНЕЦ"_ru));
}

int RunCompiled(std::ifstream& in, const PStr& name) {
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  if (!c) return 1;
  AddLines(c, in);
  SetSourceName(c, name);
  SetWholeTextIsFormula(c, true);
  bool compiled = CompileFormula(c);
  PrintMessages();
  if (!compiled) {
    delete c;
    return 1;
  }
  TFormulaProgram* program = TFormulaProgram::Create(nullptr, c->Code);
  c->Code = nullptr;
  delete c;
  if (!program) {
    PrintMessages();
    return 1;
  }
  SetSourceName(program, name);
  program->NoWait = 1;
  bool ok = RunModule(program);
  PrintMessages();
  PrintVariables(program->CommonVars);
  PrintVariables(program->LocalVars);
  delete program;
  return ok ? 0 : 2;
}

// The direct interpreter reads the text as it runs: what it cannot read is
// reported when the run reaches it, and the run fails (code 2).
int RunInterpreted(std::ifstream& in, const PStr& name) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("trwlang"), 0, nullptr);
  if (!m) return 2;
  AddLines(m, in);
  SetSourceName(m, name);
  m->NoWait = 1;
  bool ok = RunModule(m);
  PrintMessages();
  PrintVariables(m->Commons);
  PrintVariables(m->Locals);
  delete m;
  return ok ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  SetUnhandledExceptionFilter(BrokeDown);
  std::set_terminate([] {
    std::fputs("trwlang: the run broke down\n", stderr);
    std::fflush(stdout);
    std::_Exit(kBrokeDown);
  });
  bool windows = false, interpret = false;
  int at = 1;
  for (; at < argc - 1; ++at) {
    std::string option = argv[at];
    if (option == "--windows") windows = true;
    else if (option == "--interpret") interpret = true;
    else break;
  }
  if (at != argc - 1) {
    std::fprintf(stderr, "usage: trwlang [--windows] [--interpret] FILE\n");
    return 3;
  }
  const char* file = argv[at];
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "trwlang: cannot read %s\n", file);
    return 3;
  }
  BindLangLibrary();
  InstallTextReader();
  InstallDirectInterpreter();  // ВЫРАЖЕНИЕ and definitions run there too
  LoadEnvLibrary();  // masks of the index loop and the like
  HWND main = CreateWindowA("STATIC", "trwlang", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  TUiHooks ui;
  static HWND sMain = main;
  ui.MainWindow = [] { return sMain; };
  SetUiHooks(ui);
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  SetErrorSettings(true, false, true);
  if (!windows)
    SetModalScript([](const TModalRequest& r) {
      PrintMessages();
      Print(r.kind == TModalKind::Box ? "окно: "_ru + r.text : "диалог: "_ru + r.caption);
      return IDOK;
    });
  // The value dialogs reach the box script above, which answers them with OK.
  InstallInputDialogs();
  InstallBlankWindows();
  InstallDbWindows();
  InstallFileChoice();
  InstallBridges();
  // Tables that programs name without a folder are in the current folder.
  FolderSettings().dataDir = ".";
  // So are the libraries it uses (a program names libraries of that folder only).
  char current[MAX_PATH] = {};
  if (GetCurrentDirectoryA(MAX_PATH, current)) FolderSettings().projectDir = current;
  StartDbEngine();
  if (!InitBuiltins()) {
    PrintMessages();
    std::fprintf(stderr, "trwlang: the built-ins could not be registered\n");
  }

  PStr name{std::string_view(file)};
  int code = interpret ? RunInterpreted(in, name) : RunCompiled(in, name);
  DoneBuiltins();
  CloseDbEngine();
  DestroyWindow(main);
  return code;
}
