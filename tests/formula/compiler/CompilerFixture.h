#pragma once
// A module holding lines of formula text, with the runtime's stand-in error
// window collecting what the compiler side reports.
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/Text1251.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RuntimeFixture.h"

// What a program's run left: its status, its variables (as the test reads
// them) and its messages.
struct ProgramOutcome {
  int status = -1;
  std::string variables, messages;
};

class CompilerFixture : public RuntimeFixture {
 protected:
  TFormulaModule* module = nullptr;

  void SetUp() override {
    RuntimeFixture::SetUp();
    module = TFormulaModule::Create(nullptr, PStr("TEST"), 0, nullptr);
  }
  void TearDown() override {
    delete module;
    RuntimeFixture::TearDown();
  }
  // Lines are 1251 texts; the reader is put on the first line.
  void SetText(const std::vector<std::string>& lines, bool multi) {
    module->Text->FreeAll();
    for (const std::string& l : lines) module->AddLine(PStr(l));
    module->MultiLine = multi;
    if (!ReaderFetchLine(module, 1)) SetReaderText(nullptr, 1);
  }
  // Reported messages as "line:column text", joined by " | ".
  std::string Messages() {
    std::string out;
    for (int i = 0; i < list->Count(); ++i) {
      TErrorMessage* m = list->At(i);
      if (!out.empty()) out += " | ";
      out += std::to_string(m->Line) + ":" + std::to_string(m->Column) + " " + m->Text;
    }
    return trw::AnsiToUtf8(out);
  }
  // The program run one way, from the byte code or decoded; with callStack a
  // failed run's messages end with the call stack where it failed.
  template <class Variables>
  ProgramOutcome RunOneWay(TFormulaProgram* run, bool decoded, bool callStack, const Variables& variables) {
    SetCodeDecoding(decoded);
    list->Clear();
    if (callStack) {
      SetErrorSettings(false, false, true);
      ClearModuleErrors(run);
    }
    ProgramOutcome o;
    o.status = run->RunProgram();
    SetCodeDecoding(true);
    o.variables = variables();
    o.messages = Messages();
    return o;
  }
};
