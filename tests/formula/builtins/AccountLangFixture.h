/*
 * Sets up the formula language over a test database and runs program texts in its two engines.
 * SetUp adds the table of initial balances, points the window and error hooks at objects of the
 * test, and then installs the built-ins and the interpreter; TearDown takes this apart. Each run
 * clears the shared message list and replaces its engine's previous module or program, which then
 * stays alive so that its variables can be read. Texts and results are UTF-8 on the test's side
 * and code page 1251 inside.
 */
#pragma once
// The built-ins over a database with a small chart of accounts, its initial
// balances and a journal: programs run through the direct interpreter and as
// compiled code, their variables read back as a program writes them.
#include <windows.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "accounting/HozOpTest.h"
#include "accounting/PlOst.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "core/CodePage.h"
#include "core/UiHooks.h"
#include "database/ProgramSettings.h"
#include "formula/builtins/Registry.h"
#include "core/Text1251.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/Symbols.h"
#include "core/UiText.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

class AccountLangTest : public hozoptest::HozOpTest {
 protected:
  // Static, because the hooks that return these two are lambdas without captures and cannot reach
  // the fixture object.
  static inline TErrorList* list = nullptr;
  static inline HWND mainWindow = nullptr;
  TFormulaModule* direct = nullptr;
  TFormulaProgram* compiled = nullptr;

  void SetUp() override {
    HozOpTest::SetUp();
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
    mainWindow = CreateWindowA("STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    TUiHooks ui;
    ui.MainWindow = [] { return mainWindow; };
    SetUiHooks(ui);
    list = new TErrorList;
    TErrorWindowHooks hooks;
    // Whatever the arguments, the test's own list is returned, so messages land where Messages()
    // reads them.
    hooks.Find = [](bool, bool) { return list; };
    SetErrorWindowHooks(hooks);
    ResetErrorState();
    SetErrorSettings(false, false, false);
    BindLangLibrary();
    ASSERT_TRUE(InitBuiltins());
    InstallTextReader();
    InstallDirectInterpreter();
    SetRequisiteSource([](uint8_t) { return new TNamedValueList(5, 5); });
    ResetTurnoverCaches(true);
  }
  void TearDown() override {
    // The module and the program go first, while the built-ins and the message list still exist.
    delete direct;
    delete compiled;
    SetRequisiteSource(nullptr);
    DoneBuiltins();
    SetErrorWindowHooks({});
    SetUiHooks({});
    DestroyWindow(mainWindow);
    // Freed only after the hook that hands it out has been removed.
    delete list;
    list = nullptr;
    ResetTurnoverCaches(true);
    FreeTotalsCaches();
    FreeObjNil(PlOstDb);
    HozOpTest::TearDown();
  }

  static std::string A(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }
  static std::string U(const PStr& text) { return trw::AnsiToUtf8(std::string(text.View())); }

  std::string Messages() {
    std::string out;
    for (int i = 0; i < list->Count(); ++i) out += (i ? " | " : "") + trw::AnsiToUtf8(list->At(i)->Text);
    return out;
  }

  // Adds the closing КОНЕЦ, so programs in the tests leave it out. "V0 = 1\n" gives two lines, as
  // getline yields no empty line after the last break.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(A(line));
    out.push_back(A("КОНЕЦ"));
    return out;
  }

  // Runs the program text (UTF-8) in the direct interpreter.
  bool RunDirect(const std::string& text) {
    delete direct;
    direct = TFormulaModule::Create(nullptr, PStr("T"), 0, nullptr);
    list->Clear();
    for (const std::string& l : Lines(text)) direct->AddLine(PStr(l));
    return RunModule(direct);
  }
  // Compiles the program text and runs its code.
  bool RunCompiled(const std::string& text) {
    delete compiled;
    // Must be cleared at once: the early return below would otherwise leave a deleted pointer for
    // TearDown to delete again.
    compiled = nullptr;
    list->Clear();
    TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
    if (!c) return false;
    c->Options &= ~uint32_t(kOptPositions);
    c->Flags |= kFlagBatch;
    for (const std::string& l : Lines(text)) c->AddLine(PStr(l));
    SetWholeTextIsFormula(c, true);
    bool ok = CompileFormula(c);
    if (ok) {
      compiled = TFormulaProgram::Create(nullptr, c->Code);
      // The program has taken the code over; without this, deleting the compiler would still find
      // it there.
      c->Code = nullptr;
    }
    delete c;
    // True only if the program compiled and ran to its end; a run that stops any other way counts
    // as failed.
    return ok && compiled && compiled->RunProgram() == kRunEnd;
  }

  static std::string ValueText(TTypedValue* v) {
    PStr text;
    v->ToText(text);
    return U(text);
  }
  std::string DirectVar(const std::string& name) {
    int32_t at;
    // "(none)" tells a variable that was never created from one that holds an empty text.
    if (!direct || !direct->Locals->FindByName(PStr(A(name)), at)) return "(none)";
    return ValueText(static_cast<TTypedValue*>(direct->Locals->At(at)));
  }
  std::string CompiledVar(const std::string& name) {
    std::string wanted = A(name);
    for (int32_t i = 0; compiled && i < compiled->LocalVars->Count(); ++i) {
      auto* v = static_cast<TTypedValue*>(compiled->LocalVars->At(i));
      PStr n;
      v->GetName(n);
      if (std::string(n.View()) == wanted) return ValueText(v);
    }
    return "(none)";
  }

  // Writes an expected number through the language's own formatting, so it can be compared as text
  // with a variable. It needs a compiler whose long double is the 10-byte x87 format, since
  // exactly those bytes are copied into the value.
  static std::string NumberText(long double x) {
    unsigned char v[256] = {};
    unsigned char bytes[16] = {};
    memcpy(bytes, &x, 10);
    memcpy(v, bytes, 10);
    PStr text;
    TypedValueToText(v, kTypeNumber, text);
    return U(text);
  }

  static void SetReportPeriod(DayNum from, DayNum afterLast) {
    SetSettingsWord(ReportingBlock, kReportPeriodStartByte, from);
    SetSettingsWord(ReportingBlock, kReportPeriodEndByte, afterLast);
  }
};
