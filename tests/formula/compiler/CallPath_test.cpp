// A call's arguments wait in its frame for the function's parameter
// statements, and number parameters at a decoded function's start are bound
// without their statements: every call here runs with the decoded form and
// with the byte code read as it runs, and both must end alike, with the same
// variables, messages and call stack.
#include <string>
#include <vector>

#include "CodeAsm.h"
#include "CompilerFixture.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"

using namespace casm;

namespace {

using Outcome = ProgramOutcome;

constexpr uint8_t N = kTypeNumber, S = kTypeString;

}  // namespace

class CallPathTest : public CompilerFixture {
 protected:
  TFormulaProgram* run = nullptr;

  void TearDown() override {
    SetCodeDecoding(true);
    SetErrorSettings(false, false, false);
    delete run;
    run = nullptr;
    CompilerFixture::TearDown();
  }
  std::string Variables() {
    std::string out;
    for (int32_t i = 0; i < run->LocalVars->Count(); ++i) {
      PStr text;
      static_cast<TTypedValue*>(run->LocalVars->At(i))->ToText(text);
      out += trw::AnsiToUtf8(std::string(text.View())) + " ";
    }
    return out;
  }
  Outcome Run(const Code& main, const std::vector<uint8_t>& locals, const std::vector<Function>& functions,
              bool decoded) {
    delete run;
    run = TFormulaProgram::Create(nullptr, Container(main + End(), locals, functions));
    if (!run) return {98, "", Messages()};
    return RunOneWay(run, decoded, true, [this] { return Variables(); });
  }
  // Both ways, ending alike; what shows is in the variables (or the messages
  // of a failed run).
  void ExpectBothWays(const Code& main, const std::vector<uint8_t>& locals, const std::vector<Function>& functions,
                      int status, const std::string& shows) {
    Outcome bytes = Run(main, locals, functions, false);
    Outcome decoded = Run(main, locals, functions, true);
    EXPECT_EQ(decoded.status, status) << decoded.messages;
    EXPECT_EQ(decoded.status, bytes.status);
    EXPECT_EQ(decoded.variables, bytes.variables);
    EXPECT_EQ(decoded.messages, bytes.messages);
    const std::string& where = status == kRunFailed ? decoded.messages : decoded.variables;
    EXPECT_NE(where.find(shows), std::string::npos) << where;
  }
};

TEST_F(CallPathTest, ValueAndReferenceParametersMixedKeepTheirOrder) {
  // G(A, B by reference, C, D by reference): B = B + A, D = D + C, G = A * 2
  Function g{"G", N, {N, N, S, S}, {false, true, false, true}};
  g.body = Assign(Bin(kOpPlus, N, Var(1, N), Var(0, N)), Ref(kRefLocal, 1)) +
           Assign(Bin(kOpPlus, S, Var(3, S), Var(2, S)), Ref(kRefLocal, 3)) + SetResult(Bin(kOpMul, N, Var(0, N), Num(2)));
  // S(C, A): a text first, so the number after it is taken by its statement.
  Function s{"S", N, {S, N}, {false, false}};
  s.body = SetResult(Var(1, N));
  Code call3 = CallF(0, N, {ByVal(N, Num(3)), ByRef(N, Ref(0, 1)), ByVal(S, Str("а")), ByRef(S, Ref(0, 2))});
  Code call4 = CallF(0, N, {ByVal(N, Num(4)), ByRef(N, Ref(0, 1)), ByVal(S, Str("б")), ByRef(S, Ref(0, 2))});
  Code main = Assign(Num(10), Ref(0, 1)) + Assign(Str("т"), Ref(0, 2)) +
              Assign(Bin(kOpPlus, N, call3, call4), Ref(0, 0)) +
              Assign(CallF(1, N, {ByVal(S, Str("x")), ByVal(N, Num(7))}), Ref(0, 3));
  ExpectBothWays(main, {N, N, S, N}, {g, s}, kRunEnd, "14 17 \"таб\" 7 ");
}

TEST_F(CallPathTest, AParameterOfAnotherTypeIsReportedInsideTheCall) {
  Function f{"F", N, {N, N}, {false, false}};
  f.body = SetResult(Bin(kOpPlus, N, Var(0, N), Var(1, N)));
  // The first number is bound, the text after it fails at its own statement.
  Code main = Assign(CallF(0, N, {ByVal(N, Num(1)), ByVal(S, Str("x"))}), Ref(0, 0));
  ExpectBothWays(main, {N}, {f}, kRunFailed,
                 "при передаче параметров в функцию | 0:0   F(1, \"x\")");
}

TEST_F(CallPathTest, RecursionPastTheLimitStopsAtTheSameCall) {
  // R(A): R = R(A + 1)
  Function r{"R", N, {N}, {false}};
  r.body = SetResult(CallF(0, N, {ByVal(N, Bin(kOpPlus, N, Var(0, N), Num(1)))}));
  Code main = Assign(CallF(0, N, {ByVal(N, Num(1))}), Ref(0, 0));
  ExpectBothWays(main, {N}, {r}, kRunFailed,
                 "Превышен предел вложенности вызова функций. | 0:0 " + std::string(2 * 100, ' ') + "R(100) | ");
  // The depth went back: the next run calls again.
  Function one{"ONE", N, {N}, {false}};
  one.body = SetResult(Var(0, N));
  ExpectBothWays(Assign(CallF(0, N, {ByVal(N, Num(5))}), Ref(0, 0)), {N}, {one}, kRunEnd, "5 ");
}

TEST_F(CallPathTest, AnErrorInAReusedFrameShowsItsOwnCallStack) {
  // D(A) = 10 / (A - 2); OUTER(B) = D(B)
  Function d{"D", N, {N}, {false}};
  d.body = SetResult(Bin(kOpDiv, N, Num(10), Bin(kOpMinus, N, Var(0, N), Num(2))));
  Function outer{"OUTER", N, {N, S}, {false, false}};
  outer.body = SetResult(CallF(0, N, {ByVal(N, Var(0, N))}));
  // D's frame of the first call serves the one inside OUTER.
  Code main = Assign(Bin(kOpPlus, N, CallF(0, N, {ByVal(N, Num(7))}),
                         CallF(1, N, {ByVal(N, Num(2)), ByVal(S, Str("с"))})),
                     Ref(0, 0));
  ExpectBothWays(main, {N}, {d, outer}, kRunFailed, "Деление на ноль | 0:0     D(2) | 0:0   OUTER(2, \"с\")");
}
