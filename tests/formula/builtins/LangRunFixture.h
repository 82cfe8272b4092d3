#pragma once
// Whole programs of the blank language run both ways over the started
// registry: the direct interpreter over the text, and the executor over the
// compiled code. Object variables a program needs are made before the run
// (the direct interpreter takes them as the module's own).
#include <sstream>
#include <string>
#include <vector>

#include "BuiltinFixture.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Interp.h"
#include "formula/runtime/FormulaObject.h"

class LangRunFixture : public BuiltinFixture {
 protected:
  TFormulaProgram* program = nullptr;
  bool compiled = false;  // the last run was of compiled code
  std::string sourceName;  // 1251; the source file the runs say they come from

  void SetUp() override {
    BuiltinFixture::SetUp();
    InstallDirectInterpreter();
  }
  void TearDown() override {
    delete program;
    program = nullptr;
    BuiltinFixture::TearDown();
  }

  static std::string A(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }

  // Runs the UTF-8 text; objects lists "name:type" variables made first.
  bool Run(const std::string& text, bool compile, const std::vector<std::pair<std::string, uint8_t>>& objects = {}) {
    list->Clear();
    compiled = compile;
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(A(line));
    if (!compile) {
      module->Text->FreeAll();
      module->Locals->FreeAll();
      for (auto& [name, type] : objects) module->Locals->Insert(CreateFormulaObject(PStr(A(name)), type));
      for (auto& l : lines) module->AddLine(PStr(l));
      module->AddLine(PStr(A("КОНЕЦ")));
      SetSourceName(module, PStr(sourceName));
      return RunModule(module);
    }
    SetRequisiteSource([](uint8_t) { return new TNamedValueList(5, 5); });
    TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
    if (!c) return false;
    c->Options &= ~uint32_t(kOptPositions);
    for (auto& [name, type] : objects) {
      c->AddLine(PStr(A("СОЗДАТЬ(" + name + ", ") + ObjectTypeKeyword(type) + ")"));
    }
    for (auto& l : lines) c->AddLine(PStr(l));
    c->AddLine(PStr(A("КОНЕЦ")));
    SetWholeTextIsFormula(c, true);
    bool ok = CompileFormula(c);
    delete program;
    program = ok ? TFormulaProgram::Create(nullptr, c->Code) : nullptr;
    if (ok) c->Code = nullptr;
    delete c;
    SetRequisiteSource(nullptr);
    if (program) SetSourceName(program, PStr(sourceName));
    return program && RunModule(program);
  }

  static std::string ObjectTypeKeyword(uint8_t type) {
    return A(type == kTypeFile ? "ТИП_ФАЙЛ" : type == kTypeFont ? "ТИП_ШРИФТ" : type == kTypeCom ? "ТИП_COM" : "ТИП_СПИСОК");
  }

  TTypedValue* Variable(const std::string& utf8) {
    PStr name(A(utf8));
    auto find = [&](auto* vars, int32_t count) -> TTypedValue* {
      for (int32_t i = 0; i < count; ++i) {
        auto* v = static_cast<TTypedValue*>(vars->At(i));
        PStr n;
        v->GetName(n);
        if (n == name) return v;
      }
      return nullptr;
    };
    if (!compiled) return find(module->Locals, module->Locals->Count);
    return program && program->LocalVars ? find(program->LocalVars, program->LocalVars->Count()) : nullptr;
  }
  // A variable as a program writes its value; "?" when there is none.
  std::string Var(const std::string& utf8) {
    TTypedValue* v = Variable(utf8);
    if (!v) return "?";
    PStr text;
    v->ToText(text);
    return U(text.b);
  }
  std::string AllMessages() {
    std::string m = Messages();
    return m.empty() ? m : m.substr(3);
  }
};
