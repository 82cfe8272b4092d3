#pragma once
// A compiler over lines of formula text, with a few built-ins registered under
// their real numbers, the code as hex and the messages as "line:column text".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/Text1251.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Lexer.h"
#include "CompilerFixture.h"

class CompileFixture : public CompilerFixture {
 protected:
  TFormulaCompiler* c = nullptr;
  std::vector<TBuiltinName> names;

  void SetUp() override {
    CompilerFixture::SetUp();
    CreateArgGroupTable();
    RegisterArgGroup(1, nullptr, CompileArgList, nullptr, 0);
    RegisterArgGroup(2, nullptr, CompileArgList, LoadOneArg, kValueRecord);
    RegisterArgGroup(9, nullptr, MinMaxArgs, nullptr, 0);
    CreateBuiltinTables();
    Func("ДА", 0, 4, 2);
    Func("ДЛИНА", 2, 1, 22, TextLength);
    Func("МАКС", 9, 0, 38);
    Func("ОСДН", 0, 1, 58);
    const char* stmts[][2] = {{"ЕСЛИ", "1"}, {"ЦИКЛ", "2"}, {"СТОП", "7"}, {"ИСПОЛЬЗОВАТЬ", "10"},
                              {"ВЫХОД", "11"}, {"СОЗДАТЬ", "27"}, {"СТОП_ВСЕ", "30"},
                              {"ПРОДОЛЖИТЬ", "52"}, {"ВЫБОР", "53"}, {"ЗВУК", "43"}, {"СБРОС", "42"}};
    for (auto& s : stmts)
      RegisterBuiltinStmt(PStr(trw::Utf8ToAnsi(s[0])), s[1][0] == '4' && s[1][1] == '3' ? Fails : nullptr,
                          s[1][0] == '4' && s[1][1] == '3' ? 2 : 0, uint16_t(atoi(s[1])));
    SetBuiltinNames(names.data(), int32_t(names.size()));
    // One requisite, ИНН.
    SetRequisiteSource([](uint8_t type) {
      auto* list = new TNamedValueList(5, 5);
      if (type == kTypeRequisite) list->Insert(TTypedValue::Create(PStr("ИНН"_ru), 2));
      return list;
    });
    c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
    ASSERT_NE(c, nullptr);
    c->Options &= ~uint32_t(kOptPositions);
  }
  void TearDown() override {
    delete c;
    c = nullptr;
    names.clear();
    SetRequisiteSource(nullptr);
    SetBuiltinNames(nullptr, 0);
    FreeBuiltinFuncTables();
    FreeBuiltinStmtTables();
    FreeArgGroupTable();
    CompilerFixture::TearDown();
  }
  // МИН and МАКС leave the type of their first argument.
  static bool MinMaxArgs(TFormulaCompiler* c, TCompileBuffer* b) {
    uint8_t type = 0;
    bool ok = TryChar(c, '(') && CompileExpr(c, b, type) && TryChar(c, ',') &&
              CompileExprOfType(c, b, type) && ExpectChar(c, ')');
    c->LastResultType = type;
    return ok;
  }
  // Group 2 reads one value of any type: its type byte, then the value.
  static constexpr uint16_t kValueRecord = 258;
  static bool LoadOneArg(TModuleBase* m, void* args) {
    auto* a = static_cast<uint8_t*>(args);
    return EvalCodeArg(m, a + 1, a[0]);
  }
  static bool TextLength(TModuleBase*, void* args, void* result, uint8_t*) {
    auto* a = static_cast<uint8_t*>(args);
    if (a[0] != kTypeString) return false;
    long double n = a[1];
    memcpy(result, &n, 10);
    return true;
  }
  static bool Fails(TModuleBase*, void*, void*, uint8_t*) { return false; }
  void Func(const char* utf8, int group, uint8_t type, uint16_t number, TBuiltinRun run = nullptr) {
    static std::vector<std::string> keep;
    keep.push_back(trw::Utf8ToAnsi(utf8));
    RegisterBuiltin(PStr(keep.back()), run, group, type, number, 0);
    names.push_back({nullptr, type, FindBuiltinFunc(PStr(keep.back())), number});
    names.back().name = keep.back().c_str();
  }
  // Lines in UTF-8; the whole text is the formula unless markers is set.
  bool Compile(const std::vector<std::string>& lines, std::string& hex, bool markers = false) {
    c->Text->FreeAll();
    for (const std::string& l : lines) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
    if (!markers) c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
    SetWholeTextIsFormula(c, !markers);
    TCompileBuffer* main = nullptr;
    NewCompileBuffer(256, main);
    bool ok = CompileFormulaSection(c, main);
    hex.clear();
    char h[3];
    for (int32_t i = 0; i < main->Size(); ++i) {
      snprintf(h, sizeof h, "%02x", main->Data()[i]);
      hex += h;
    }
    delete main;
    return ok;
  }
  std::string Hex(const std::vector<std::string>& lines) {
    std::string hex;
    return Compile(lines, hex) ? hex : "FAILED: " + Messages();
  }
  // Lines in UTF-8 compiled whole into a program of the compiler's code;
  // nil (status 99 when it did not compile, 98 when no program was made).
  TFormulaProgram* CompileProgram(const std::vector<std::string>& lines, int& status) {
    for (const std::string& l : lines) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
    c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
    SetWholeTextIsFormula(c, true);
    status = 99;
    if (!CompileFormula(c)) return nullptr;
    TFormulaProgram* run = TFormulaProgram::Create(nullptr, c->Code);
    c->Code = nullptr;
    status = 98;
    return run;
  }
  // The first message of a failed compile; "" when it compiled.
  std::string FirstError(const std::vector<std::string>& lines) {
    std::string hex;
    list->Clear();
    if (Compile(lines, hex)) return "";
    return list->Count() ? trw::AnsiToUtf8(list->At(0)->Text) : "(no message)";
  }
};
