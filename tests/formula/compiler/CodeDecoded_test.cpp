// Compiled code runs through its decoded form exactly as the byte code runs:
// every program here runs both ways, and the two runs must end with the same
// status, the same variables and the same messages at the same places.
#include <string>
#include <vector>

#include "CodeAsm.h"
#include "CompileFixture.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"

namespace {

using Outcome = ProgramOutcome;

}  // namespace

class CodeDecodedTest : public CompileFixture {
 protected:
  TFormulaProgram* run = nullptr;

  void TearDown() override {
    SetCodeDecoding(true);
    delete run;
    run = nullptr;
    CompileFixture::TearDown();
  }
  std::string Variables() {
    std::string out;
    for (TVarSegment* s : {run->LocalVars, run->CommonVars}) {
      for (int32_t i = 0; s && i < s->Count(); ++i) {
        auto* v = static_cast<TTypedValue*>(s->At(i));
        PStr name, text;
        v->GetName(name);
        v->ToText(text);
        out += trw::AnsiToUtf8(std::string(name.View())) + "=" + trw::AnsiToUtf8(std::string(text.View())) + " ";
      }
    }
    return out;
  }
  Outcome RunProgram(bool decoded) { return RunOneWay(run, decoded, false, [this] { return Variables(); }); }
  // The lines compiled with statement positions and run.
  Outcome RunText(const std::vector<std::string>& lines, bool decoded) {
    TearDown();
    SetUp();
    c->Options |= kOptPositions;
    int failed;
    run = CompileProgram(lines, failed);
    return run ? RunProgram(decoded) : Outcome{failed, "", Messages()};
  }
  // Both runs end alike, with the status and what shows of the run.
  static void ExpectSame(const Outcome& bytes, const Outcome& decoded, int status, const char* shows) {
    EXPECT_EQ(decoded.status, status) << decoded.messages;
    EXPECT_EQ(decoded.status, bytes.status);
    EXPECT_EQ(decoded.variables, bytes.variables);
    EXPECT_EQ(decoded.messages, bytes.messages);
    const std::string& where = status == kRunFailed ? decoded.messages : decoded.variables;
    EXPECT_NE(where.find(shows), std::string::npos) << where;
  }
  Outcome RunCode(const casm::Code& main, const std::vector<uint8_t>& locals,
                  const std::vector<casm::Function>& functions, bool decoded) {
    delete run;
    run = TFormulaProgram::Create(nullptr, casm::Container(main + casm::End(), locals, functions));
    return run ? RunProgram(decoded) : Outcome{98, "", Messages()};
  }
  // The lines, or the code, run both ways.
  void ExpectBothWays(const std::vector<std::string>& lines, int status, const char* shows) {
    Outcome bytes = RunText(lines, false);
    Outcome decoded = RunText(lines, true);
    ExpectSame(bytes, decoded, status, shows);
  }
  void ExpectBothWays(const casm::Code& main, const std::vector<uint8_t>& locals,
                      const std::vector<casm::Function>& functions, int status, const char* shows) {
    Outcome bytes = RunCode(main, locals, functions, false);
    Outcome decoded = RunCode(main, locals, functions, true);
    ExpectSame(bytes, decoded, status, shows);
  }
};

TEST_F(CodeDecodedTest, ProgramsEndAsTheByteCodeEndsThem) {
  struct Case {
    std::vector<std::string> text;
    int status;
    const char* shows;  // a variable's value, or the start of the first message
  } cases[] = {
      {{"S = 0", "ЦИКЛ ДЛЯ (I = 1, 100) S = S + I * 2 - 1 КОНЕЦ_ЦИКЛА"}, kRunEnd, "S=10000 "},
      {{"S = 0", "I = 0",
        "ЦИКЛ ПОКА (I < 10) I++ ЕСЛИ I = 3 ТО ПРОДОЛЖИТЬ КОНЕЦ_ЕСЛИ ЕСЛИ I > 7 ТО СТОП КОНЕЦ_ЕСЛИ S = S + I "
        "КОНЕЦ_ЦИКЛА"},
       kRunEnd, "S=25 "},
      // A built-in's arguments end where only its run shows: the statements
      // after it still run, in and out of loops.
      {{"N = 0", "ЦИКЛ ДЛЯ (I = 1, 3) N = N + ДЛИНА(\"абв\") M = N * 2 КОНЕЦ_ЦИКЛА", "K = M + 1"}, kRunEnd, "K=19 "},
      {{"N = 1", "ЦИКЛ ДЛЯ (I = 1, 3) N = N * 2 ЕСЛИ I = 2 ТО ЗВУК(1) КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА"}, kRunFailed,
       "2:45 Ошибка при выполнении встроенной функции ЗВУК"},
      {{"A = 5", "B = 0", "ЦИКЛ ДЛЯ (I = 1, 3)", "  B = B + 1", "  ЕСЛИ I = 3 ТО C = A / (B - 3) КОНЕЦ_ЕСЛИ",
        "КОНЕЦ_ЦИКЛА"},
       kRunFailed, "5:17 Деление на ноль"},
      {{"X = 10", "ЦИКЛ ДЛЯ (I = 1, 20) X = X * X КОНЕЦ_ЦИКЛА"}, kRunFailed,
       "2:22 Ошибка арифметики с плавающей точкой"},
      {{"Р = 0", "ЕСЛИ 0.1 + 0.2 > 0.3 ТО Р = 1 КОНЕЦ_ЕСЛИ", "ЕСЛИ \"ABC\" = \"A*\" ТО Р = Р + 10 КОНЕЦ_ЕСЛИ",
        "Д = 2.5 + 01.01.2000", "ЕСЛИ Д > 02.01.2000 ТО Р = Р + 100 КОНЕЦ_ЕСЛИ"},
       kRunEnd, "Р=110 Д=03.01.2000 "},
      {{"N = 0", "ЦИКЛ ДЛЯ (Д = 01.01.2024, 05.01.2024, 2) N++ КОНЕЦ_ЦИКЛА",
        "ЦИКЛ ДЛЯ (I = 3, 1, -1) N = N * 10 + I КОНЕЦ_ЦИКЛА", "ЦИКЛ ДЛЯ (I = 1, 5, 0.5) N++ СТОП КОНЕЦ_ЦИКЛА"},
       kRunEnd, "N=3322 "},
      {{"S = 0",
        "ЦИКЛ ДЛЯ (I = 1, 4) ВЫБОР (I) # 1, 2 : S = S + 1 # 3 : S = S + 10 ИНАЧЕ S = S + 100 КОНЕЦ_ВЫБОРА "
        "И[\"k\"] = I КОНЕЦ_ЦИКЛА",
        "T = И[\"k\"] + S"},
       kRunEnd, "T=116 "},
      {{"N = 0", "ЦИКЛ ДЛЯ (I = 1, 10) N++ ЕСЛИ N = 4 ТО СТОП_ВСЕ КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА", "N = 100"}, kRunEnd,
       "N=4 "},
      {{"T = \"\"", "ЦИКЛ ДЛЯ (I = 1, 5) T = T + \"аб\" КОНЕЦ_ЦИКЛА", "L = ДЛИНА(T) = 10"}, kRunEnd, "L=ДА "},
      // Loops and blocks of number statements, their variables found and
      // checked once: the same values, errors at the same places.
      {{"S = 0", "J = 0", "K = 0", "ЦИКЛ ДЛЯ (I = 1, 20)", "  J = I",
        "  ЦИКЛ ПОКА (J > 0) J = J - 3 S++ КОНЕЦ_ЦИКЛА", "  ЕСЛИ J < -1 ТО S = S + 100 ИНАЧЕ S-- КОНЕЦ_ЕСЛИ",
        "  ЕСЛИ S > 800 ТО СТОП КОНЕЦ_ЕСЛИ", "  ЕСЛИ I > 10 ТО ПРОДОЛЖИТЬ КОНЕЦ_ЕСЛИ", "  K = K + S / 4",
        "КОНЕЦ_ЦИКЛА"},
       kRunEnd, "S=764 J=-1 K=565.25 I=20 "},
      // The counter is one of the body's variables, written by the body too.
      {{"N = 0", "X = 0", "ЦИКЛ ДЛЯ (I = 1, 3) I = I * 10 N = N + I X = I КОНЕЦ_ЦИКЛА"}, kRunEnd, "N=60 X=30 I=30 "},
      {{"A = 2.5", "B = 0", "ЦИКЛ ДЛЯ (I = 1, 4) B = B + A A = I A++ A = 7 - A КОНЕЦ_ЦИКЛА"}, kRunEnd, "A=2 B=14.5 I=4 "},
      // Reals that come out whole, and wholes that go past 2^53.
      {{"X = 0.5", "S = 0", "ЦИКЛ ДЛЯ (I = 1, 3) X = X * 2 S = S + X КОНЕЦ_ЦИКЛА"}, kRunEnd, "X=4 S=7 I=3 "},
      {{"X = 9007199254740980", "ЦИКЛ ДЛЯ (I = 1, 30) X = X + 1 X++ КОНЕЦ_ЦИКЛА", "Y = X - 9007199254740980"},
       kRunEnd, "X=9007199254741040 I=30 Y=60 "},
      // Variables not yet numbers at the first passes: they run as before.
      {{"S = 0", "ЦИКЛ ДЛЯ (I = 1, 3) ЦИКЛ ДЛЯ (J = 1, I) S = S + J T = S КОНЕЦ_ЦИКЛА КОНЕЦ_ЦИКЛА"}, kRunEnd,
       "T=10 "},
      {{"A = 5", "B = 3", "ЦИКЛ ДЛЯ (I = 1, 5)", "  ЦИКЛ ДЛЯ (J = 1, 2) B = B - 1 КОНЕЦ_ЦИКЛА",
        "  ЕСЛИ I > 0 ТО C = A / (B + 1) КОНЕЦ_ЕСЛИ", "КОНЕЦ_ЦИКЛА"},
       kRunFailed, "5:17 Деление на ноль"},
      {{"X = 10", "N = 0", "ЦИКЛ ПОКА (N < 100)", "  X = X * X", "  N++", "КОНЕЦ_ЦИКЛА"}, kRunFailed,
       "4:3 Ошибка арифметики с плавающей точкой"},
      // Whole numbers kept without their bytes while the loop runs: read as
      // bytes by a copy and after a break, an empty counter of a loop that
      // does not run.
      {{"J = 0", "ЦИКЛ ДЛЯ (I = 1, 10) J = I ЕСЛИ J > 3 ТО СТОП КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА", "K = J * I"}, kRunEnd,
       "J=4 I=4 K=16 "},
      {{"S = 0", "ЦИКЛ ДЛЯ (I = 5, 1) S = S + I КОНЕЦ_ЦИКЛА", "T = S"}, kRunEnd, "S=0 I=0 T=0 "},
      // One operator on a constant and a variable, and a condition that fails
      // after its body ran: the place of the statement last started.
      {{"B = 3", "ЦИКЛ ДЛЯ (I = 1, 5)", "  B = B - 1", "  C = 12 / B", "КОНЕЦ_ЦИКЛА"}, kRunFailed,
       "4:3 Деление на ноль"},
      {{"N = 3", "ЦИКЛ ПОКА (1 / N > 0)", "  N = N - 1", "  ЕСЛИ N < 0 ТО N = 5 КОНЕЦ_ЕСЛИ", "КОНЕЦ_ЦИКЛА"},
       kRunFailed, "4:3 Деление на ноль"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text.back());
    ExpectBothWays(t.text, t.status, t.shows);
  }
}

TEST_F(CodeDecodedTest, FunctionCallsEndAsTheByteCodeEndsThem) {
  using namespace casm;
  constexpr uint8_t N = kTypeNumber;
  // FIB(N): ЕСЛИ N < 2 ТО N ИНАЧЕ FIB(N - 1) + FIB(N - 2)
  Function fib{"FIB", N, {N}, {false}};
  fib.body = If(Bin(kOpLt, kTypeLogical, Var(0, N), Num(2)), SetResult(Var(0, N)),
                SetResult(Bin(kOpPlus, N, CallF(0, N, {ByVal(N, Bin(kOpMinus, N, Var(0, N), Num(1)))}),
                              CallF(0, N, {ByVal(N, Bin(kOpMinus, N, Var(0, N), Num(2)))}))));
  // H(A, B by reference): B = A * 10, ВЫХОД, B = 9
  Function h{"H", 0, {N, N}, {false, true}};
  h.body = Assign(Bin(kOpMul, N, Var(0, N), Num(10)), Ref(0, 1)) + Code{kOpExit} + Assign(Num(9), Ref(0, 1));
  // K(B by reference): B = 5, СТОП_ВСЕ, B = 6
  Function k{"K", 0, {N}, {true}};
  k.body = Assign(Num(5), Ref(0, 0)) + Code{kOpStopAll} + Assign(Num(6), Ref(0, 0));
  // D(A): 1 / (A - A), an error two calls deep
  Function d{"D", N, {N}, {false}};
  d.body = SetResult(Bin(kOpDiv, N, Num(1), Bin(kOpMinus, N, Var(0, N), Var(0, N))));
  Function outer{"OUTER", N, {N}, {false}};
  outer.body = SetResult(CallF(3, N, {ByVal(N, Var(0, N))}));
  std::vector<Function> functions = {fib, h, k, d, outer};
  struct Case {
    const char* what;
    Code main;
    int status;
    const char* shows;
  } cases[] = {
      {"recursion", Assign(CallF(0, N, {ByVal(N, Num(12))}), Ref(0, 0)), kRunEnd, "A=144 "},
      {"by reference through ВЫХОД",
       Assign(Num(1), Ref(0, 1)) + CallStmt(1, {ByVal(N, Num(4)), ByRef(N, Ref(0, 1))}), kRunEnd, "B=40 "},
      {"СТОП_ВСЕ inside", CallStmt(2, {ByRef(N, Ref(0, 0))}) + Assign(Num(100), Ref(0, 1)), kRunEnd, "A=5 B=0 "},
      {"an error two calls deep", Assign(CallF(4, N, {ByVal(N, Num(3))}), Ref(0, 0)), kRunFailed, "Деление на ноль"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ExpectBothWays(t.main, {N, N}, functions, t.status, t.shows);
  }
}

// A code's decoded form is made once and serves every later run and call.
TEST_F(CodeDecodedTest, TheFormIsMadeOnceAndKept) {
  using namespace casm;
  constexpr uint8_t N = kTypeNumber;
  Function twice{"TWICE", N, {N}, {false}};
  twice.body = SetResult(Bin(kOpMul, N, Var(0, N), Num(2)));
  Code main = Assign(CallF(0, N, {ByVal(N, Num(3))}), Ref(0, 0)) +
              Assign(CallF(0, N, {ByVal(N, Var(0, N))}), Ref(0, 1));
  Outcome first = RunCode(main, {N, N}, {twice}, true);
  ASSERT_EQ(first.status, kRunEnd) << first.messages;
  EXPECT_EQ(first.variables, "A=6 B=12 ");
  TCodeProgram* p = run->Container->Program;
  auto* desc = static_cast<TFunctionCode*>(run->Container->Functions.At(0));
  ASSERT_TRUE(p->Decoded && desc->Decoded);
  TDecodedCode *mainForm = p->Decoded.get(), *functionForm = desc->Decoded.get();
  list->Clear();
  EXPECT_EQ(run->RunProgram(), kRunEnd) << Messages();
  EXPECT_EQ(p->Decoded.get(), mainForm);
  EXPECT_EQ(desc->Decoded.get(), functionForm);
}

// The same for loops the compiler would not write: a variable that the loop
// finds empty and then makes a text, a stop flag raised before the body.
TEST_F(CodeDecodedTest, NumberLoopsKeepTheChecksOfEveryStatement) {
  using namespace casm;
  constexpr uint8_t N = kTypeNumber;
  // K: the result 3, then СТОП_ВСЕ
  Function k{"K", N, {}, {}};
  k.body = SetResult(Num(3)) + Code{kOpStopAll};
  Code addI = Assign(Bin(kOpPlus, N, Var(0), Var(1)), Ref(0, 0));
  struct Case {
    const char* what;
    Code main;
    int status;
    const char* shows;
  } cases[] = {
      {"an empty variable that becomes a text",
       For(Ref(0, 1), Num(1), Num(3),
           If(Bin(kOpEq, kTypeLogical, Var(1), Num(1)), Assign(Str("т"), Ref(0, 0)), Code{}) +
               If(Bin(kOpGt, kTypeLogical, Var(1), Num(0)), addI, Code{})),
       kRunFailed, "Несовместимые типы: число и строка"},
      {"a number, then a text",
       Assign(Num(1), Ref(0, 0)) +
           For(Ref(0, 1), Num(1), Num(3),
               addI + If(Bin(kOpEq, kTypeLogical, Var(1), Num(2)), Assign(Str("т"), Ref(0, 0)), Code{})),
       kRunFailed, "Несовместимые типы: число и строка"},
      // The body's first assignment stops; nothing after the loop runs.
      {"the stop flag",
       Assign(Num(0), Ref(0, 0)) + For(Ref(0, 1), Num(1), CallF(0, N, {}), addI) + Assign(Num(100), Ref(0, 0)),
       kRunEnd, "A=0 B=1 "},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    ExpectBothWays(t.main, {0, 0, 0}, {k}, t.status, t.shows);
  }
}
