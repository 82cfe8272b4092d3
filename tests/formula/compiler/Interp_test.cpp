// The direct interpreter: the shared table of programs, statements and their
// messages, names, requisites and definitions.
#include <windows.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "database/UsersFixture.h"
#include "formula/ProgramTable.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {

// A database with requisites and definitions, the error window's stand-in, and
// the interpreter with its five statements.
class InterpTest : public dbtest::UsersTest {
 protected:
  static inline TErrorList* list = nullptr;
  static inline HWND mainWindow = nullptr;
  TFormulaModule* m = nullptr;

  void SetUp() override {
    UsersTest::SetUp();
    RekvDb = trw::ConstructObj<TRekvTable>([](TRekvTable&) { return true; }, db, tfQuietCreate);
    OprDb = trw::ConstructObj<TOprTable>([](TOprTable&) { return true; }, db, tfQuietCreate);
    ASSERT_TRUE(RekvDb && OprDb);
    mainWindow = CreateWindowA("STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    TUiHooks ui;
    ui.MainWindow = [] { return mainWindow; };
    SetUiHooks(ui);
    list = new TErrorList;
    TErrorWindowHooks hooks;
    hooks.Find = [](bool, bool) { return list; };
    SetErrorWindowHooks(hooks);
    ResetErrorState();
    InstallTextReader();
    InstallDirectInterpreter();
    CreateArgGroupTable();
    CreateBuiltinTables();
    struct {
      const char* name;
      TBuiltinRun run;
      uint16_t number;
    } stmts[] = {{"ЕСЛИ", IfStatementDirect, 1}, {"ЦИКЛ", LoopStatementDirect, 2},
                 {"СТОП", BreakStatementDirect, 7}, {"ПРОДОЛЖИТЬ", ContinueStatementDirect, 52},
                 {"ВЫБОР", ChoiceStatementDirect, 53}};
    for (auto& s : stmts) RegisterBuiltinStmt(PStr(trw::Utf8ToAnsi(s.name)), s.run, 0, s.number);
    m = TFormulaModule::Create(nullptr, PStr("T"), 0, nullptr);
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    delete m;
    FreeBuiltinFuncTables();
    FreeBuiltinStmtTables();
    FreeArgGroupTable();
    SetErrorWindowHooks({});
    SetUiHooks({});
    DestroyWindow(mainWindow);
    delete list;
    list = nullptr;
    FreeObjNil(RekvDb);
    FreeObjNil(OprDb);
    UsersTest::TearDown();
  }
  static std::string A(const char* utf8) { return trw::Utf8ToAnsi(utf8); }
  // Runs UTF-8 lines on the module of the kind; the whole text closes with КОНЕЦ
  // unless the kind reads sections of its own.
  bool Run(const std::string& text, uint8_t kind = 0) {
    m->Kind = kind;
    m->Text->FreeAll();
    m->Locals->FreeAll();
    m->Commons->FreeAll();
    list->Clear();
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) m->AddLine(PStr(A(line.c_str())));
    if (kind == 0) m->AddLine(PStr(A("КОНЕЦ")));
    return RunModule(m);
  }
  // A variable as a program writes its value; "?" when there is none.
  std::string Var(const char* utf8) {
    int32_t at;
    if (!m->Locals->FindByName(PStr(A(utf8)), at)) return "?";
    auto* v = static_cast<TTypedValue*>(m->Locals->At(at));
    PStr text;
    v->ToText(text);
    return trw::AnsiToUtf8(std::string(text.View()));
  }
  // A definition of the expression text as it is.
  void Define(const char* name, const char* expression) {
    unsigned char zero[10] = {};
    ASSERT_TRUE(PutOpr(PStr(A(name)), PStr(""), zero, kTypeNumber));
    std::unique_ptr<TTypedValue> v(TTypedValue::Create(PStr(A(name)), kTypeDefinition));
    HeapPStr text = NewHeapPStr(PStr(A(expression)));
    std::memcpy(v->Data, &text, sizeof text);
    ASSERT_TRUE(StoreRekvOpr(v.get()));
  }
  std::string Messages() {
    std::string out;
    for (int i = 0; i < list->Count(); ++i) out += (i ? " | " : "") + std::string(list->At(i)->Text);
    return trw::AnsiToUtf8(out);
  }
  std::string Eval(const char* utf8, bool& ok, TModuleBase* module = nullptr) {
    unsigned char value[256] = {};
    uint8_t type = 0;
    ok = EvalExprText(module, A(utf8).c_str(), value, type);
    PStr text;
    TypedValueToText(value, type, text);
    return trw::AnsiToUtf8(std::string(text.View()));
  }
};

TEST_F(InterpTest, TheSharedProgramsGiveTheirResults) {
  for (const progtable::TProgramCase& c : progtable::kPrograms) {
    EXPECT_TRUE(Run(c.text)) << c.what << ": " << Messages();
    EXPECT_EQ(Var(c.variable), c.expected) << c.what;
  }
}

TEST_F(InterpTest, WrongStatementsAreReportedWhereTheyStand) {
  struct Case {
    const char* text;
    const char* first;  // the first message
  } cases[] = {
      {"Ш = 1\nЦИКЛ ИНДЕКС (Ш) КОНЕЦ_ЦИКЛА", "Цикл ИНДЕКС не поддерживается интерпретатором"},
      {"ВЫБОР Ш", "Оператор ВЫБОР не поддерживается интерпретатором"},
      {"ЦИКЛ ВСЕГДА", "Ожидалось ДЛЯ, ПОКА или СЧЕТА"},
      {"С = \"а\"\nС++", "Возможный тип здесь - число, дата"},
      {"С = \"а\"\nС = 1", "Несоответствие типов"},
      {"ЕСЛИ 1 = 2 ТО\nН = 1", "Пропущен КОНЕЦ_ЕСЛИ для ЕСЛИ в строке 1"},
      {"Н = 0\n\nЦИКЛ ПОКА (Н < 2) Н++", "Пропущен КОНЕЦ_ЦИКЛА для ЦИКЛ в строке 3"},
      {"Н = 0\nЦИКЛ ДЛЯ (Ш = 1, 2)\nЕСЛИ Ш = 2 ТО СТОП КОНЕЦ_ЕСЛИ", "Пропущен КОНЕЦ_ЦИКЛА для ЦИКЛ в строке 2"},
      {"ЕСЛИ 1 ТО Н = 1 КОНЕЦ_ЕСЛИ", "Ожидалось условие"},
      {"ЦИКЛ ДЛЯ (Ш = \"а\", \"б\") КОНЕЦ_ЦИКЛА", "Возможный тип здесь - число, дата"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Run(c.text)) << c.text;
    std::string all = Messages();
    EXPECT_EQ(all.substr(0, all.find(" | ")), c.first) << c.text;
    // Every failed run ends with the same closing message.
    EXPECT_EQ(all.substr(all.rfind(" | ") + 3), "Ошибка выполнения формульного раздела") << all;
  }
}

TEST_F(InterpTest, ModulesOfKindOneRunOnlyTheirSections) {
  ASSERT_TRUE(Run("А = 1\nВЫЧИСЛИТЬ Б = 2\nВ = 3 КОНЕЦ Г = 4\nД = 5\nВЫЧИСЛИТЬ\nЕ = 6\nКОНЕЦ", 1));
  EXPECT_EQ(Var("А"), "?");
  EXPECT_EQ(Var("Б"), "2");
  EXPECT_EQ(Var("В"), "3");
  EXPECT_EQ(Var("Г"), "?");  // the rest of the КОНЕЦ line is passed over
  EXPECT_EQ(Var("Д"), "?");
  EXPECT_EQ(Var("Е"), "6");
  // A section that never ends is an error.
  EXPECT_FALSE(Run("ВЫЧИСЛИТЬ\nА = 1", 1));
  EXPECT_NE(Messages().find("Неожиданный конец формульного раздела"), std::string::npos) << Messages();
}

TEST_F(InterpTest, ExpressionTexts) {
  bool ok = false;
  EXPECT_EQ(Eval("1 + 2 * 3", ok), "7");
  EXPECT_TRUE(ok);
  // Text after the expression: false, but no message of its own.
  list->Clear();
  Eval("1 + 2 3", ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Messages(), "");
  // An expression that cannot be read is reported once, when there is no module.
  Eval("1 +", ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(Messages().find("Ошибочное выражение"), std::string::npos) << Messages();
  // The module's variables are read; the reader's state outlives the evaluation.
  ASSERT_TRUE(Run("Н = 41"));
  SetReaderText(PStr("abc"), 7);
  SetReaderPos(2);
  EXPECT_EQ(Eval("Н + 1", ok, m), "42");
  EXPECT_EQ(ReaderLineNo(), 7);
  EXPECT_EQ(ReaderPos(), 2);
  // A formula text on a temporary module, as an expression and as statements.
  unsigned char value[256] = {};
  uint8_t type = 1;
  EXPECT_TRUE(EvalFormulaText(nullptr, "2 * 21", value, false, type));
  EXPECT_EQ(type, kTypeNumber);
  type = 0;
  EXPECT_TRUE(EvalFormulaText(nullptr, A("Н = 1").c_str(), value, false, type));
}

TEST_F(InterpTest, RequisitesAndDefinitions) {
  ASSERT_TRUE(PutRekv(PStr(A("ИНН")), PStr("7701"), PStr("")));
  unsigned char two[10];
  trw::ExtendedToBytes(2.0L, two);
  ASSERT_TRUE(PutOpr(PStr(A("ДВА")), PStr(""), two, kTypeNumber));
  ASSERT_TRUE(Run("Р = ИНН + \"-\"\nН = ДВА * 10\nИНН = \"7702\""));
  EXPECT_EQ(Var("Р"), "\"7701-\"");
  EXPECT_EQ(Var("Н"), "20");
  PStr text;
  ASSERT_TRUE(GetRekvText(PStr(A("ИНН")), text));
  EXPECT_EQ(std::string(text.View()), "7702");  // written back to the data
  // A number never becomes a requisite's text.
  EXPECT_FALSE(Run("ИНН = 5"));
  EXPECT_EQ(Messages().rfind("Несоответствие типов", 0), 0u) << Messages();

  // A definition that refers to itself: reported once as a cycle after ten
  // nested evaluations, never as a senseless expression.
  Define("ПЕТЛЯ", "ПЕТЛЯ + 1");
  EXPECT_FALSE(Run("Н = ПЕТЛЯ"));
  std::string all = Messages();
  size_t at = all.find("Циклическая ссылка в определении ПЕТЛЯ");
  EXPECT_NE(at, std::string::npos) << all;
  EXPECT_EQ(all.find("Циклическая ссылка", at + 1), std::string::npos) << all;
  EXPECT_EQ(all.find("Выражение не имеет смысла"), std::string::npos) << all;
  // A broken definition is senseless, and said so once.
  Define("ПЛОХО", "1 +");
  EXPECT_FALSE(Run("Н = ПЛОХО"));
  EXPECT_NE(Messages().find("Выражение не имеет смысла в определении ПЛОХО"), std::string::npos) << Messages();

  // In a constant expression requisites are refused by name.
  m->ConstantMode = 1;
  bool ok;
  Eval("ИНН", ok, m);
  m->ConstantMode = 0;
  EXPECT_FALSE(ok);
  EXPECT_NE(Messages().find("ИНН: обращение к реквизитам и определениям запрещено в константном выражении."),
            std::string::npos)
      << Messages();
}

TEST_F(InterpTest, NamesByTextAndCommonVariables) {
  ASSERT_TRUE(Run("А = 5"));
  unsigned char value[256] = {};
  uint8_t type = 0;
  ASSERT_TRUE(AssignByName(m, PStr(A("А")), value, false, type));
  EXPECT_EQ(type, kTypeNumber);
  // A write makes the variable when it is missing.
  PStr text("x");
  std::memcpy(value, text.b, 2);
  type = kTypeString;
  ASSERT_TRUE(AssignByName(m, PStr(A("Б")), value, true, type));
  EXPECT_EQ(Var("Б"), "\"x\"");
  EXPECT_TRUE(TypesCompatible(kTypeString, kTypeRequisite));
  EXPECT_TRUE(TypesCompatible(0, kTypeDate));
  EXPECT_FALSE(TypesCompatible(kTypeNumber, kTypeDate));
  list->Clear();
  EXPECT_FALSE(CheckCompatibleTypes(m, kTypeNumber, kTypeDate));
  EXPECT_EQ(Messages(), "Несовместимые типы: число и дата");
}

}  // namespace

namespace {

TEST_F(InterpTest, AccountsLoopVisitsTheMatchingAccounts) {
  LoginAdmin();
  PlScetDb = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, db, tfQuietCreate);
  ASSERT_TRUE(PlScetDb && GetMainCursor(PlScetDb));
  for (const char* code : {"01", "10", "10/1", "20", "50"}) {
    TScetRec* account = NewScetRec(PStr(code), 1, PStr("n"));
    ASSERT_EQ(PlScetDb->Insert(account), 0) << code;
    delete account;
  }
  ASSERT_TRUE(Run("С = \"\"\nЦИКЛ СЧЕТА (К = \"10*;5*\")\n  С = С + К + \" \"\nКОНЕЦ_ЦИКЛА\nН = 1"));
  EXPECT_EQ(Var("С"), "\"10 10/1 50 \"") << Messages();
  EXPECT_EQ(Var("Н"), "1");
  // No account matches: the body is passed over.
  ASSERT_TRUE(Run("Н = 0\nЦИКЛ СЧЕТА (К = \"9*\") Н++ КОНЕЦ_ЦИКЛА"));
  EXPECT_EQ(Var("Н"), "0");
  // A break ends the walk; ПРОДОЛЖИТЬ on the last account still leaves the loop whole.
  ASSERT_TRUE(Run("Н = 0\nЦИКЛ СЧЕТА (К = \"*\") Н++ ЕСЛИ Н = 2 ТО СТОП КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА"));
  EXPECT_EQ(Var("Н"), "2");
  ASSERT_TRUE(Run("Н = 0\nЦИКЛ СЧЕТА (К = \"*\") Н++ ПРОДОЛЖИТЬ Н = 100 КОНЕЦ_ЦИКЛА\nН = Н * 10"));
  EXPECT_EQ(Var("Н"), "50");
  FreeObjNil(PlScetDb);
  LogOut();
}

}  // namespace
