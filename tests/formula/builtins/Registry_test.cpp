// The registry after start-up: every built-in function and statement under
// its number, name, argument group, result type and flags as the table in
// data/ lists them, the object types' member tables, and the lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/CodePage.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Compiler.h"
#include "formula/runtime/RuntimeFixture.h"

namespace {

struct BindLangLib : testing::Environment {
  void SetUp() override { BindLangLibrary(); }
};
const auto* const kBinding = testing::AddGlobalTestEnvironment(new BindLangLib);

class RegistryTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    ASSERT_TRUE(InitBuiltins());
  }
  void TearDown() override {
    DoneBuiltins();
    RuntimeFixture::TearDown();
  }
  static PStr N(const std::string& utf8) { return PStr(trw::Utf8ToAnsi(utf8)); }
};

TEST_F(RegistryTest, EveryBuiltinUnderItsNumberNameAndGroup) {
  std::ifstream in("data/builtins.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  int funcs = 0, stmts = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, name;
    int number, group, result, flags;
    f >> kind >> number >> name >> group >> result >> flags;
    SCOPED_TRACE(line);
    bool stmt = kind == "stmt";
    (stmt ? stmts : funcs)++;
    const TBuiltinEntry* byName = stmt ? FindBuiltinStmt(N(name)) : FindBuiltinFunc(N(name));
    const TBuiltinEntry* byNumber = stmt ? BuiltinStmtByNumber(number) : BuiltinFuncByNumber(number);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, byNumber);
    EXPECT_EQ(byName->Number, number);
    EXPECT_EQ(byName->Group, GetArgGroup(group));
    EXPECT_EQ(byName->Group != nullptr, group != 0);
    EXPECT_EQ(byName->ResultType, result);
    EXPECT_EQ(byName->Flags, flags);
    EXPECT_NE(byName->Run, nullptr);
  }
  // Nothing more is registered than the table lists.
  EXPECT_EQ(BuiltinCount(false), funcs);
  EXPECT_EQ(BuiltinCount(true), stmts);
  EXPECT_EQ(funcs, 225);
  EXPECT_EQ(stmts, 81);
}

TEST_F(RegistryTest, MemberTablesOfTheObjectTypes) {
  std::ifstream in("data/members.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  int types = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int type, count;
    f >> type >> count;
    SCOPED_TRACE(line);
    ++types;
    EXPECT_EQ(TypeMemberCount(uint8_t(type)), count);
    std::string pair;
    int withArgs = 0;
    while (f >> pair) {
      if (pair == "none") break;
      int member = std::stoi(pair), group = std::stoi(pair.substr(pair.find(':') + 1));
      EXPECT_EQ(GetTypeMember(uint8_t(type), member), GetArgGroup(group)) << pair;
      EXPECT_NE(GetArgGroup(group), nullptr) << pair;
      ++withArgs;
    }
    int found = 0;
    for (int m = 1; m <= count; ++m) found += GetTypeMember(uint8_t(type), m) != nullptr;
    EXPECT_EQ(found, withArgs);
  }
  EXPECT_EQ(types, 13);
}

TEST_F(RegistryTest, SharedNamesClashesAndTheEnd) {
  // A function and a statement of one name are two entries.
  for (const char* name : {"ОКРУГЛЕНИЕ", "БД_ОТКРЫТЬ", "БД_СОЗДАТЬ", "БД_ПОЛЕ", "ВЫБОР"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(FindBuiltinFunc(N(name)), nullptr);
    ASSERT_NE(FindBuiltinStmt(N(name)), nullptr);
    EXPECT_NE(FindBuiltinFunc(N(name)), FindBuiltinStmt(N(name)));
  }
  // A taken name or number is refused; a refused number leaves the name known.
  EXPECT_FALSE(RegisterBuiltinFunc(N("ДЛИНА"), nullptr, 0, 1, 240));
  EXPECT_FALSE(RegisterBuiltinFunc(N("НОВАЯ"), nullptr, 0, 1, 22));
  EXPECT_NE(FindBuiltinFunc(N("НОВАЯ")), nullptr);
  EXPECT_FALSE(RegisterBuiltinFunc(N("ДРУГАЯ"), nullptr, 0, 1, kBuiltinFuncSlots));
  EXPECT_FALSE(RegisterArgGroup(201, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetArgGroup(0), nullptr);
  EXPECT_EQ(GetArgGroup(30), nullptr);  // a free slot
  // A built-in whose work is not in the build fails its call with the message
  // that names it.
  const TBuiltinEntry* e = FindBuiltinFunc(N("ФЗ_ОШИБКА"));
  unsigned char result[256];
  uint8_t type = 0;
  EXPECT_FALSE(CallBuiltin(nullptr, e, false, result, &type));
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(trw::AnsiToUtf8(list->At(0)->Text), "Ошибка при выполнении встроенной функции ФЗ_ОШИБКА");
  // After the end no built-in is found.
  EXPECT_TRUE(DoneBuiltins());
  EXPECT_EQ(FindBuiltinFunc(N("ДЛИНА")), nullptr);
  EXPECT_EQ(BuiltinStmtByNumber(7), nullptr);
  EXPECT_FALSE(DoneBuiltins());
  ASSERT_TRUE(InitBuiltins());
}

TEST_F(RegistryTest, TheCompilerCallsRegisteredBuiltins) {
  SetRequisiteSource([](uint8_t) { return new TNamedValueList(5, 5); });
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  ASSERT_NE(c, nullptr);
  c->Options &= ~uint32_t(kOptPositions);
  SetWholeTextIsFormula(c, true);
  for (const char* l : {"Д = ДАТА_ТЕК", "ЗВУК(\"a\")", "КОНЕЦ"}) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
  TCompileBuffer* main = nullptr;
  ASSERT_TRUE(NewCompileBuffer(256, main));
  EXPECT_TRUE(CompileFormulaSection(c, main));
  // {1, 43 ДАТА_ТЕК, date, 0} as the value; the statement {5, 43 ЗВУК, 0, 0}.
  const uint8_t expect[] = {2, 0, 3, 1, 3, 3, 1, 43, 0, 3, 0, 0, 0, 0, 0, 0, 0,
                            1, 5, 43, 0, 0, 0, 0, 1, 2, 1, 0, 2, 1, 'a', 7};
  ASSERT_EQ(main->Size(), int32_t(sizeof expect));
  EXPECT_EQ(memcmp(main->Data(), expect, sizeof expect), 0);
  // In a constant expression only the functions marked for it may be called.
  c->ConstantMode = 1;
  int n = 0;
  for (const char* name : {"ДАТА_ТЕК", "ЭКСП(1)", "ОСДН(\"01\")"}) {
    main->Clear();
    list->Clear();
    c->Text->FreeAll();
    c->AddLine(PStr(trw::Utf8ToAnsi("К" + std::to_string(++n) + " = " + name)));
    c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
    bool ok = CompileFormulaSection(c, main);
    EXPECT_EQ(ok, std::string(name).find("ОСДН") == std::string::npos) << name;
    if (!ok) EXPECT_EQ(trw::AnsiToUtf8(list->At(0)->Text), "Вызов функции ОСДН запрещен в константном выражении.");
  }
  delete main;
  delete c;
  SetRequisiteSource(nullptr);
}

}  // namespace
