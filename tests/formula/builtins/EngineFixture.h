/*
 * Runs a program text through the interpreter or the compiler and reads back what it left.
 * CheckPrograms takes each case through Run, which builds the module and executes it, and then
 * through Var, which looks the variable up in the module that run left behind. The two module
 * pointers are the shared state: Run drops both before it sets one, so at most one is set. A value
 * must therefore be read before the next Run or TearDown.
 */
#pragma once
// Programs run through both engines over the registry of a started program:
// the direct interpreter from the text, and the executor from the compiled
// code. A variable reads as the language writes its value.
#include <sstream>

#include "BuiltinFixture.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Symbols.h"

enum class Engine { Direct, Compiled };

inline const char* EngineName(Engine e) { return e == Engine::Direct ? "direct" : "compiled"; }

// A program, the variable it leaves and the value; "!" and the first message
// when the run fails. directOnly: the compiler refuses it, as it should.
struct ProgramCase {
  const char* what;
  std::string text;
  const char* variable;
  std::string expected;
  bool directOnly = false;
};

class EngineFixture : public BuiltinFixture {
 protected:
  // Owned here and freed by Drop; Var tells by which pointer is set where to look.
  TFormulaModule* direct = nullptr;
  TFormulaProgram* program = nullptr;

  void SetUp() override {
    BuiltinFixture::SetUp();
    InstallDirectInterpreter();
  }
  void TearDown() override {
    // The modules go first, while what the base fixture set up still stands.
    Drop();
    BuiltinFixture::TearDown();
  }
  void Drop() {
    delete direct;
    direct = nullptr;
    delete program;
    program = nullptr;
  }
  // A closing newline adds no empty line: "a\nb\n" gives two lines.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  // The first message when it failed; "" when the run worked.
  std::string Run(Engine e, const std::string& text) {
    Drop();
    list->Clear();
    bool ok = false;
    if (e == Engine::Direct) {
      direct = TFormulaModule::Create(nullptr, PStr("T"), 0, nullptr);
      for (const std::string& l : Lines(text)) direct->AddLine(PStr(trw::Utf8ToAnsi(l)));
      // The closing word is added here, so the texts of the cases leave it out.
      direct->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
      ok = RunModule(direct);
    } else {
      // Every request gets a new empty list; the source is taken away again right after compiling,
      // whether that worked or not.
      SetRequisiteSource([](uint8_t) { return new TNamedValueList(5, 5); });
      TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
      c->Options &= ~uint32_t(kOptPositions);
      c->Flags |= kFlagBatch;
      for (const std::string& l : Lines(text)) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
      c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
      SetWholeTextIsFormula(c, true);
      bool compiled = CompileFormula(c);
      SetRequisiteSource(nullptr);
      if (compiled) {
        program = TFormulaProgram::Create(nullptr, c->Code);
        // The code now belongs to the program; cleared here so that deleting the compiler cannot
        // take it along.
        c->Code = nullptr;
      }
      delete c;
      // The longer prefix tells a refusal to compile from a failed run, so one expected "!" text
      // cannot match both.
      if (!compiled) return "!compile: " + First();
      ok = program && RunModule(program);
    }
    return ok ? "" : "!" + First();
  }
  std::string First() { return list->Count() ? trw::AnsiToUtf8(list->At(0)->Text) : "(no message)"; }

  std::string Var(const char* utf8) {
    PStr name(trw::Utf8ToAnsi(utf8));
    TTypedValue* v = nullptr;
    if (direct) {
      int32_t at;
      if (direct->Locals->FindByName(name, at)) v = static_cast<TTypedValue*>(direct->Locals->At(at));
    } else if (program) {
      for (int32_t i = 0; i < program->LocalVars->Count() && !v; ++i) {
        auto* item = static_cast<TTypedValue*>(program->LocalVars->At(i));
        PStr n;
        item->GetName(n);
        if (n == name) v = item;
      }
    }
    if (!v) return "(none)";
    PStr text;
    v->ToText(text);
    return trw::AnsiToUtf8(std::string(text.View()));
  }

  void CheckPrograms(const std::vector<ProgramCase>& cases) {
    for (const ProgramCase& c : cases) {
      for (Engine e : {Engine::Direct, Engine::Compiled}) {
        if (e == Engine::Compiled && c.directOnly) continue;
        SCOPED_TRACE(std::string(c.what) + " (" + EngineName(e) + ")");
        std::string failure = Run(e, c.text);
        // A case that should fail is compared by its message alone, and its variable is not read.
        // An empty expected text is no failure case: index 0 of it is the zero character.
        if (c.expected[0] == '!') {
          EXPECT_EQ(failure, c.expected);
          continue;
        }
        EXPECT_EQ(failure, "");
        EXPECT_EQ(Var(c.variable), c.expected);
      }
    }
  }
};
