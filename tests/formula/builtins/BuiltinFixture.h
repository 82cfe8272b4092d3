#pragma once
// The registry of a started program over a formula module: an expression is
// evaluated straight from its text (the interpret routines and the run
// routines), or compiled as the value of an assignment. Results read as the
// language writes values (strings in double quotes), each message reported
// on the way after " | "; a failed evaluation starts with "!".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/PStr.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RuntimeFixture.h"

// An expression and what the language gives for it.
struct ExprCase {
  std::string text;      // UTF-8
  std::string expected;  // UTF-8
  bool compiles = true;   // false: the compiler refuses the arguments too
};

class BuiltinFixture : public RuntimeFixture {
 protected:
  TFormulaModule* module = nullptr;

  void SetUp() override {
    RuntimeFixture::SetUp();
    BindLangLibrary();  // the texts of names and messages
    ASSERT_TRUE(InitBuiltins());
    InstallTextReader();
    module = TFormulaModule::Create(nullptr, PStr("TEST"), 0, nullptr);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    delete module;
    DoneBuiltins();
    RuntimeFixture::TearDown();
  }

  static std::string U(const unsigned char* p) {
    return trw::AnsiToUtf8(std::string(reinterpret_cast<const char*>(p + 1), p[0]));
  }
  std::string Messages() {
    std::string out;
    for (int i = 0; i < list->Count(); ++i) out += " | " + trw::AnsiToUtf8(list->At(i)->Text);
    return out;
  }
  void SetLine(const std::string& utf8) {
    list->Clear();
    module->Text->FreeAll();
    module->AddLine(PStr(trw::Utf8ToAnsi(utf8)));
    module->MultiLine = 0;
    ASSERT_TRUE(ReaderFetchLine(module, 1));
  }

  std::string Eval(const std::string& utf8) {
    SetLine(utf8);
    unsigned char v[256] = {};
    uint8_t type = 0;
    if (!EvalArg(module, v, type)) {
      std::string m = Messages();
      return "!" + (m.empty() ? m : m.substr(3));
    }
    PStr out;
    TypedValueToText(v, type, out);
    return U(out.b) + Messages();
  }

  // Runs a statement of the registry from the text after its name.
  std::string Statement(const char* nameUtf8, const std::string& args) {
    SetLine(args);
    const TBuiltinEntry* e = FindBuiltinStmt(PStr(trw::Utf8ToAnsi(nameUtf8)));
    if (!e) return "no statement";
    bool ok = CallBuiltinStatementDirect(module, e);
    std::string m = Messages();
    return (ok ? "" : "!") + (m.empty() ? m : m.substr(3));
  }

  // Compiles the lines; "" when they compile, else the messages. code gets the main code.
  std::string Compile(const std::vector<std::string>& lines, std::vector<uint8_t>* code = nullptr) {
    list->Clear();
    SetRequisiteSource([](uint8_t) { return new TNamedValueList(5, 5); });
    TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
    if (!c) return "no compiler";
    c->Options &= ~uint32_t(kOptPositions);
    c->Flags |= kFlagBatch;
    SetWholeTextIsFormula(c, true);
    for (const std::string& l : lines) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
    c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
    TCompileBuffer* main = nullptr;
    bool ok = NewCompileBuffer(256, main) && CompileFormulaSection(c, main);
    if (ok && code) code->assign(main->Data(), main->Data() + main->Size());
    delete main;
    delete c;
    SetRequisiteSource(nullptr);
    std::string m = Messages();
    return ok ? "" : (m.empty() ? "failed" : m.substr(3));
  }
  std::string CompileExpr(const std::string& utf8) { return Compile({"Х = " + utf8}); }

  // Every case evaluates to its result and compiles unless marked.
  void CheckCases(const std::vector<ExprCase>& cases) {
    for (const ExprCase& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(Eval(c.text), c.expected);
      EXPECT_EQ(CompileExpr(c.text).empty(), c.compiles) << CompileExpr(c.text);
    }
  }
};
