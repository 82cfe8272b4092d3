// trwlang [--windows] FILE: compiles a program of the blank language (the whole file is
// its formula text, code page 1251) and runs it as compiled code, as a blank's
// program runs. Printed, in UTF-8: the compiler's and the run's messages, the
// text of every box the program shows (answered OK), then each variable of the
// main code with its final value. Exit code 0 when the program ran, 1 when it
// did not compile, 2 when its run failed, 3 when the file cannot be read.
// With --windows the program's boxes and dialogs are real windows that a
// person (or a drive test) answers.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "blankwin/dbwin/DbWindows.h"
#include "blankwin/inputdlg/InputValueDlg.h"
#include "blankwin/listchoice/ListChoiceDlg.h"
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
    const char* level = m->Level == kMsgWarning ? "предупреждение"_ru
                        : m->Level == kMsgCallStack ? "  вызов"_ru
                        : IsErrorLevel(m->Level) ? "ошибка"_ru : "сообщение"_ru;
    Print(std::string(level) + where + ": " + (m->Text ? m->Text : ""));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool windows = argc == 3 && std::string(argv[1]) == "--windows";
  if (argc != 2 && !windows) {
    std::fprintf(stderr, "usage: trwlang [--windows] FILE\n");
    return 3;
  }
  const char* file = argv[argc - 1];
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "trwlang: cannot read %s\n", file);
    return 3;
  }
  BindLangLibrary();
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

  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  if (!c) return 1;
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    c->AddLine(PStr(line));
    ended = line == "КОНЕЦ"_ru;
  }
  if (!ended) c->AddLine(PStr("КОНЕЦ"_ru));
  PStr name{std::string_view(file)};
  SetSourceName(c, name);
  SetWholeTextIsFormula(c, true);
  bool compiled = CompileFormula(c);
  PrintMessages();
  if (!compiled) return 1;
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
  for (TVarSegment* s : {program->CommonVars, program->LocalVars})
    for (int32_t i = 0; s && i < s->Count(); ++i) {
      auto* v = static_cast<TTypedValue*>(s->At(i));
      PStr n, text;
      v->GetName(n);
      v->DescribeText(text);
      Print(std::string(n.View()) + " = " + std::string(text.View()));
    }
  delete program;
  DoneBuiltins();
  CloseDbEngine();
  DestroyWindow(main);
  return ok ? 0 : 2;
}
