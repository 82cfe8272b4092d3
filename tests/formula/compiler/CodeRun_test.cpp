// Compiled programs run: constructs and expressions give the right values and
// the run ends with the right status; code whose offsets leave it is refused.
#include <windows.h>

#include <cstring>
#include <fstream>

#include "CompileFixture.h"
#include "core/EnvLib.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/CodeServices.h"
#include "formula/compiler/Evaluate.h"

class CodeRunTest : public CompileFixture {
 protected:
  TFormulaProgram* run = nullptr;
  void TearDown() override {
    delete run;
    run = nullptr;
    CompileFixture::TearDown();
  }
  // Compiles the lines into the compiler's code container.
  bool Build(const std::vector<std::string>& lines) {
    c->Text->FreeAll();
    for (const std::string& l : lines) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
    c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
    SetWholeTextIsFormula(c, true);
    return CompileFormula(c);
  }
  // Compiles and runs; the module keeps the variables.
  uint8_t CompileAndRun(const std::vector<std::string>& lines) {
    if (!Build(lines)) return 99;
    delete run;
    run = TFormulaProgram::Create(nullptr, c->Code);
    c->Code = nullptr;
    return run ? run->RunProgram() : 98;
  }
  // A local variable's value as text.
  std::string Var(const char* utf8) {
    std::string name = trw::Utf8ToAnsi(utf8);
    for (int32_t i = 0; run && i < run->LocalVars->Count(); ++i) {
      auto* v = static_cast<TTypedValue*>(run->LocalVars->At(i));
      PStr n;
      v->GetName(n);
      if (std::string(reinterpret_cast<const char*>(n.b + 1), n.b[0]) != name) continue;
      PStr text;
      v->ToText(text);
      return trw::AnsiToUtf8(std::string(reinterpret_cast<const char*>(text.b + 1), text.b[0]));
    }
    return "(none)";
  }
};

TEST_F(CodeRunTest, ProgramsRunToTheirValues) {
  struct Case {
    std::vector<std::string> text;
    const char* var;
    const char* value;
  } cases[] = {
      {{"S = 0", "ЦИКЛ ДЛЯ (I = 1, 10) S = S + I КОНЕЦ_ЦИКЛА"}, "S", "55"},
      {{"N = 0", "ЦИКЛ ДЛЯ (I = 10, 1, -3, \"ждите\") N = N * 10 + I КОНЕЦ_ЦИКЛА"}, "N", "10741"},
      // The body's change of the counter does not change the passes.
      {{"N = 0", "ЦИКЛ ДЛЯ (I = 1, 3) I = 100 N++ КОНЕЦ_ЦИКЛА"}, "N", "3"},
      {{"N = 0", "ЦИКЛ ДЛЯ (I = 3, 1) N++ КОНЕЦ_ЦИКЛА"}, "N", "0"},
      {{"N = 1", "ЦИКЛ ПОКА (N < 100) N = N * 2 КОНЕЦ_ЦИКЛА"}, "N", "128"},
      {{"A = 5", "ЕСЛИ A > 3 ТО Б = \"да\" ИНАЧЕ Б = \"нет\" КОНЕЦ_ЕСЛИ"}, "Б", "\"да\""},
      {{"A = 1", "Б = \"-\"", "ЕСЛИ A > 3 ТО Б = \"да\" ИНАЧЕ Б = \"нет\" КОНЕЦ_ЕСЛИ"}, "Б", "\"нет\""},
      {{"A = 1", "Б = \"-\"", "ЕСЛИ A > 3 ТО Б = \"да\" КОНЕЦ_ЕСЛИ"}, "Б", "\"-\""},
      {{"A = 3", "ВЫБОР (A) # 1, 2 : Р = 1 # 3, 4 : Р = 2 ИНАЧЕ Р = 3 КОНЕЦ_ВЫБОРА"}, "Р", "2"},
      {{"A = 7", "Р = 0", "ВЫБОР (A) # 1, 2 : Р = 1 # 3, 4 : Р = 2 ИНАЧЕ Р = 3 КОНЕЦ_ВЫБОРА"}, "Р", "3"},
      {{"A = \"б\"", "Р = 0", "ВЫБОР (A) # \"а\" : Р = 1 # \"б\" : Р = 2 КОНЕЦ_ВЫБОРА", "Р = Р * 10"}, "Р", "20"},
      // СТОП leaves the innermost loop, ПРОДОЛЖИТЬ starts its next pass.
      {{"N = 0", "ЦИКЛ ПОКА (1 = 1) N++ ЕСЛИ N >= 5 ТО СТОП КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА", "N = N + 100"}, "N", "105"},
      {{"S = 0", "ЦИКЛ ДЛЯ (I = 1, 5) ЕСЛИ I = 3 ТО ПРОДОЛЖИТЬ КОНЕЦ_ЕСЛИ S = S + I КОНЕЦ_ЦИКЛА"}, "S", "12"},
      {{"S = 0", "ЦИКЛ ДЛЯ (I = 1, 3) ЦИКЛ ДЛЯ (J = 1, 3) ЕСЛИ J > I ТО СТОП КОНЕЦ_ЕСЛИ S++ КОНЕЦ_ЦИКЛА "
        "КОНЕЦ_ЦИКЛА"}, "S", "6"},
      {{"И[\"a\"] = 2", "И!1 = 3", "X = И[\"a\"] * И!1 + 2 ^ 3 - 10 / 4"}, "X", "11.5"},
      {{"T = \"ab\" + \"cd\"", "L = T = \"abcd\" И НЕ (1 > 2)"}, "L", "ДА"},
      {{"Д = 01.02.2024 + 30", "Р = Д - 01.02.2024", "Д--"}, "Р", "30"},
      {{"A = -5%"}, "A", "-0.05"},
      // A counted loop from 0 to 0 runs once; one of step 0.5 rounds it to 0.
      {{"N = 0", "ЦИКЛ ДЛЯ (I = 0, 0) N++ КОНЕЦ_ЦИКЛА"}, "N", "1"},
      {{"N = 0", "ЦИКЛ ДЛЯ (I = 1, 2, 0.5) N++ ЕСЛИ N = 7 ТО СТОП КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА"}, "N", "7"},
      // The index loop: every element by position, or those whose key fits the mask.
      {{"И!1 = 10", "И!2 = 20", "S = 0", "ЦИКЛ ИНДЕКС (Э = И!Н) S = S + Э КОНЕЦ_ЦИКЛА"}, "S", "30"},
      {{"И[\"AB\"] = 1", "И[\"B\"] = 2", "И[\"AC\"] = 4", "S = 0", "Э = 0",
        "ЦИКЛ ИНДЕКС (Э = И[Н], \"A*\") S = S + Э КОНЕЦ_ЦИКЛА"}, "S", "5"},
      {{"И!12!\"A\" = 5", "K = \"\"", "ЦИКЛ ИНДЕКС (Э = И!Н) K = K + Н КОНЕЦ_ЦИКЛА"}, "K", "\"12A\""},
      // A selector "a" does not match "A", nor 1 a text "1".
      {{"A = \"a\"", "Р = 0", "ВЫБОР (A) # \"A\" : Р = 1 ИНАЧЕ Р = 2 КОНЕЦ_ВЫБОРА"}, "Р", "2"},
      // Outside a method a built-in method's name is free for a variable.
      {{"ВСЕГО = 2", "ВСЕГО++", "ЗАМЕНИТЬ = ВСЕГО * 2"}, "ЗАМЕНИТЬ", "6"},
  };
  ASSERT_TRUE(LoadEnvLibrary());  // masks are matched by the environment library
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text.back());
    TearDown();
    SetUp();
    ASSERT_EQ(CompileAndRun(t.text), kRunEnd) << Messages();
    EXPECT_EQ(Var(t.var), t.value) << Messages();
  }
}

TEST_F(CodeRunTest, RunsEndWithTheirStatus) {
  // A stop at the outermost level ends the program normally, with the stop flag.
  EXPECT_EQ(CompileAndRun({"A = 1", "СТОП_ВСЕ", "A = 2"}), kRunEnd);
  EXPECT_EQ(Var("A"), "1");
  EXPECT_TRUE(run->RunState->stop);
  TearDown();
  SetUp();
  // A break outside any loop ends it too.
  EXPECT_EQ(CompileAndRun({"A = 1", "СТОП", "A = 2"}), kRunEnd);
  EXPECT_EQ(Var("A"), "1");
  TearDown();
  SetUp();
  // A failing statement ends the run with failure after its message.
  EXPECT_EQ(CompileAndRun({"A = 1", "ЦИКЛ ПОКА (A < 5) A = A / 0 КОНЕЦ_ЦИКЛА"}), kRunFailed);
  EXPECT_NE(Messages().find("Деление на ноль"), std::string::npos) << Messages();
}

TEST_F(CodeRunTest, CodeFileRoundTripRuns) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string file = std::string(temp) + "trwrun" + std::to_string(GetCurrentProcessId()) + ".trx";
  c->Text->FreeAll();
  for (const char* l : {"S = 0", "ЦИКЛ ДЛЯ (I = 1, 4) S = S + I КОНЕЦ_ЦИКЛА", "КОНЕЦ"})
    c->AddLine(PStr(trw::Utf8ToAnsi(l)));
  SetWholeTextIsFormula(c, true);
  ASSERT_TRUE(SaveCompiledCode(c, file, 0)) << Messages();
  int result = -1;
  run = LoadCompiledProgram(nullptr, file, 0, result);
  DeleteFileA(file.c_str());
  ASSERT_NE(run, nullptr) << Messages();
  EXPECT_EQ(run->RunProgram(), kRunEnd);
  EXPECT_EQ(Var("S"), "10");
}

// A code file whose loop reaches past its code loads, but is never run.
TEST_F(CodeRunTest, ADamagedCodeFileIsRefusedAtLoad) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string file = std::string(temp) + "trwbad" + std::to_string(GetCurrentProcessId()) + ".trx";
  c->Text->FreeAll();
  for (const char* l : {"N = 0", "ЦИКЛ ПОКА (N < 3) N++ КОНЕЦ_ЦИКЛА", "КОНЕЦ"}) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
  SetWholeTextIsFormula(c, true);
  ASSERT_TRUE(SaveCompiledCode(c, file, 0)) << Messages();
  TCodeProgram* p = c->Code->Program;
  std::vector<char> code(p->Code, p->Code + p->CodeSize);
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t at = bytes.find(std::string(code.begin(), code.end()));
  ASSERT_NE(at, std::string::npos);
  size_t loop = std::string(code.begin(), code.end()).find(char(kOpLoop));
  bytes[at + loop + 3] = char(0x7f);  // the loop's length far past the code
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  int result = -1;
  run = LoadCompiledProgram(nullptr, file, 0, result);
  DeleteFileA(file.c_str());
  EXPECT_EQ(run, nullptr);
  EXPECT_EQ(result, kCodeBroken);
  EXPECT_NE(Messages().find("Сбой кода в конструкции ПРОГРАММА"), std::string::npos) << Messages();
}

TEST_F(CodeRunTest, DamagedCodeIsRefusedNeverRun) {
  ASSERT_TRUE(Build({"N = 0", "ЦИКЛ ПОКА (N < 3) ЕСЛИ N > 1 ТО N++ ИНАЧЕ N = N + 1 КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА",
                     "ВЫБОР (N) # 3 : N = 4 ИНАЧЕ N = 5 КОНЕЦ_ВЫБОРА"}));
  TCodeProgram* p = c->Code->Program;
  std::vector<uint8_t> good(p->Code, p->Code + p->CodeSize);
  ASSERT_EQ(CheckCode(good.data(), uint32_t(good.size()), false), kCodeSound);
  // Every byte set to values that push offsets and lengths out: refused, or
  // still sound code whose every read stays inside it.
  int refused = 0;
  for (size_t i = 0; i < good.size(); ++i)
    for (uint8_t v : {uint8_t(0), uint8_t(0x7f), uint8_t(0xff)}) {
      std::vector<uint8_t> bad = good;
      bad[i] = v;
      refused += CheckCode(bad.data(), uint32_t(bad.size()), false) == kCodeDamaged;
    }
  EXPECT_GT(refused, 0);
  // The loop's length past the end: the module refuses the code with a message.
  size_t loop = 23;  // after N = 0
  ASSERT_EQ(good[loop], kOpLoop);
  p->Code[loop + 2] = 0xff;
  list->Clear();
  run = TFormulaProgram::Create(nullptr, c->Code);
  c->Code = nullptr;
  EXPECT_EQ(run, nullptr);
  EXPECT_NE(Messages().find("Сбой кода в конструкции ПРОГРАММА"), std::string::npos) << Messages();
}

TEST_F(CodeRunTest, BuiltinsRunThroughTheirGroupsLoadRoutine) {
  EXPECT_EQ(CompileAndRun({"ЕСЛИ 1 = 1 ТО A = ДЛИНА(\"аб\" + \"в\") * 10 КОНЕЦ_ЕСЛИ"}), kRunEnd) << Messages();
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(Var("A"), "30");
  TearDown();
  SetUp();
  // A statement whose run fails is named in the message, and the run ends.
  EXPECT_EQ(CompileAndRun({"A = 1", "ЗВУК(1)", "A = 2"}), kRunFailed);
  EXPECT_EQ(Var("A"), "1");
  EXPECT_NE(Messages().find("Ошибка при выполнении встроенной функции ЗВУК"), std::string::npos) << Messages();
}

// One table, two ways: the text evaluated directly and compiled and run.
TEST_F(CodeRunTest, DirectAndCompiledGiveOneValue) {
  struct Case {
    const char* expr;
    const char* value;     // as TypedValueToText gives it; "!" and a message when it fails
    const char* compiled;  // where compiled code answers otherwise: its own words
  } cases[] = {
      {"2+3*4", "14"}, {"(2+3)*4", "20"}, {"2^3^2", "512"}, {"-2^2", "-4"}, {"50%", "0.5"},
      {"(-8)^3", "-512"}, {"(-8)^(1/3)", "2"}, {"(-2)^3", "-8"}, {"7 / 2 - 1", "2.5"},
      {"1 = 1 И 2 > 1", "ДА"}, {"НЕ 1 = 2", "ДА"}, {"1 > 2 ИЛИ 2 <> 2", "НЕТ"},
      {"\"ab\" + \"c\" = \"abc\"", "ДА"}, {"\"ab\" < \"b\"", "ДА"},
      {"\"ABC\" = \"A*\"", "ДА"}, {"\"ABC\" < \"A*\"", "НЕТ"}, {"\"a\" = \"A\"", "НЕТ"},
      {"01.01.2024 - 31.12.2023", "1"}, {"31.12.2023 + 1 = 01.01.2024", "ДА"},
      {"10.01.2000 - 01.01.2000", "9"}, {"1 + 31.12.1999 = 01.01.2000", "ДА"},
      {"2.5 + 01.01.2000 = 03.01.2000", "ДА"}, {"-2.5 + 01.01.2000 = 30.12.1999", "ДА"},
      {"1/0", "!Деление на 0", "!Деление на ноль"},
      {"01.01.2023 - 31.12.2023", "!Выражение не имеет смысла", "!Ошибочное вычитание значений типа дата"},
      {"0^0", "0", "!Неверное число для возведения в степень (     0.000)"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.expr);
    TearDown();
    SetUp();
    // Directly, in single-line mode over the text.
    SetText({trw::Utf8ToAnsi(t.expr)}, false);
    unsigned char v[256] = {};
    uint8_t type = 0;
    std::string direct;
    if (EvalArg(module, v, type)) {
      PStr text;
      TypedValueToText(v, type, text);
      direct = trw::AnsiToUtf8(std::string(reinterpret_cast<const char*>(text.b + 1), text.b[0]));
    } else {
      direct = "!" + (list->Count() ? trw::AnsiToUtf8(list->At(0)->Text) : std::string());
    }
    EXPECT_EQ(direct, t.value) << Messages();
    // Compiled and run.
    list->Clear();
    std::string compiled;
    uint8_t status = CompileAndRun({std::string("V = ") + t.expr});
    if (status == kRunEnd) {
      auto* var = static_cast<TTypedValue*>(run->LocalVars->At(0));
      unsigned char w[256] = {};
      uint8_t wt = 0;
      PStr text;
      if (var->GetValue(w, wt)) TypedValueToText(w, wt, text);
      compiled = trw::AnsiToUtf8(std::string(reinterpret_cast<const char*>(text.b + 1), text.b[0]));
    } else {
      compiled = "!" + (list->Count() ? trw::AnsiToUtf8(list->At(0)->Text) : std::string());
    }
    EXPECT_EQ(compiled, t.compiled ? t.compiled : t.value) << Messages();
  }
}

// A stop asked for during the compile ends it at the next statement; no code
// file is written and no compile error is added to the user's stop.
TEST_F(CodeRunTest, StoppedCompileWritesNoCodeFile) {
  struct Progress : TCompileProgress {
    std::vector<std::pair<int32_t, int32_t>> seen;  // {current, total}
    bool Update(const unsigned char*, const unsigned char*, int32_t total, int32_t current) override {
      seen.push_back({current, total});
      return seen.size() < 3;
    }
  } progress;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string file = std::string(temp) + "trwstop" + std::to_string(GetCurrentProcessId()) + ".trx";
  DeleteFileA(file.c_str());
  c->Text->FreeAll();
  for (const char* l : {"A = 1", "B = 2", "C = 3", "D = 4", "КОНЕЦ"}) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
  SetWholeTextIsFormula(c, true);
  c->Progress = &progress;
  EXPECT_FALSE(SaveCompiledCode(c, file, 0));
  EXPECT_TRUE(c->Stopped);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(progress.seen.size(), 3u);
  // The first update shows the input graphs' stage; with the whole text the
  // formula, the appended КОНЕЦ line is not counted.
  EXPECT_EQ(progress.seen[2], std::make_pair(2, 4));
  EXPECT_EQ(list->Count(), 0) << Messages();
  // Not stopped, the same compile writes its file.
  progress.seen.clear();
  c->Progress = nullptr;
  ASSERT_TRUE(SaveCompiledCode(c, file, 0)) << Messages();
  EXPECT_FALSE(c->Stopped);
  EXPECT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(file.c_str());
}

// The accounts loop walks the chart the program installs, by the code mask.
TEST_F(CodeRunTest, TheAccountsLoopVisitsTheCodesThatFitItsMask) {
  TCodeDataServices services;
  services.WalkAccounts = [](TAccountVisit visit, void* data) {
    for (const char* code : {"60", "601", "62", "71"})
      if (!visit(PStr(code), data)) break;
    return true;
  };
  SetCodeDataServices(services);
  EXPECT_EQ(CompileAndRun({"N = 0", "T = \"\"", "ЦИКЛ СЧЕТА (С = \"60*;71\") N++ T = T + С КОНЕЦ_ЦИКЛА"}), kRunEnd)
      << Messages();
  EXPECT_EQ(Var("N"), "3");
  EXPECT_EQ(Var("T"), "\"6060171\"");
  SetCodeDataServices({});
}

// A requisite is read once per run and stored back when the run succeeds.
TEST_F(CodeRunTest, RequisitesAreReadOnceAndStoredBackAfterTheRun) {
  static int reads = 0;
  static std::string stored;
  reads = 0;
  stored.clear();
  TCodeDataServices services;
  services.FindRekvOrOpr = [](const unsigned char* name, TTypedValue*& value) {
    ++reads;
    value = TTypedValue::Create(name, kTypeRequisite);
    return value->Assign(PStr("7701"), kTypeString);
  };
  services.StoreRekvOpr = [](TTypedValue* value) {
    PStr text;
    PStrFromHeap(value->StringValue(), text);
    stored = std::string(text.View());
    return true;
  };
  SetCodeDataServices(services);
  ASSERT_TRUE(Build({"A = ИНН + \"-\" + ИНН", "ИНН = \"9909\""})) << Messages();
  run = TFormulaProgram::Create(nullptr, c->Code);
  c->Code = nullptr;
  ASSERT_NE(run, nullptr);
  run->NoWait = 1;
  EXPECT_TRUE(RunModule(run)) << Messages();
  EXPECT_EQ(Var("A"), "\"7701-7701\"");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(stored, "9909");
  SetCodeDataServices({});
}
