// Frames of finished calls serve the next calls: every call still starts with
// empty locals, and a frame in use is never handed to a nested call.
#include <string>

#include "CodeAsm.h"
#include "CompilerFixture.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"

using namespace casm;

class FrameReuseTest : public CompilerFixture {
 protected:
  TFormulaProgram* run = nullptr;
  void TearDown() override {
    delete run;
    run = nullptr;
    CompilerFixture::TearDown();
  }
  std::string RunFor(const Code& main, const std::vector<uint8_t>& locals, const Function& f) {
    delete run;
    run = TFormulaProgram::Create(nullptr, Container(main + End(), locals, {f}));
    if (!run || run->RunProgram() != kRunEnd) return "failed: " + Messages();
    PStr text;
    static_cast<TTypedValue*>(run->LocalVars->At(0))->ToText(text);
    return trw::AnsiToUtf8(std::string(text.View()));
  }
};

constexpr uint8_t N = kTypeNumber, S = kTypeString;

TEST_F(FrameReuseTest, EveryCallStartsWithEmptyLocals) {
  // F(A): T = T + "а", K = K + A, F = T when K = A (else "!"); called three
  // times in one expression.
  Function f{"F", S, {N, S, N}, {false}};
  f.body = Assign(Bin(kOpPlus, S, Var(1, S), Str("а")), Ref(kRefLocal, 1)) +
           Assign(Bin(kOpPlus, N, Var(2, N), Var(0, N)), Ref(kRefLocal, 2)) +
           If(Bin(kOpEq, kTypeLogical, Var(2, N), Var(0, N)), SetResult(Var(1, S)), SetResult(Str("!")));
  Code call = CallF(0, S, {ByVal(N, Num(5))});
  EXPECT_EQ(RunFor(Assign(Bin(kOpPlus, S, Bin(kOpPlus, S, call, call), call), Ref(0, 0)), {S}, f), "\"ааа\"");
}

TEST_F(FrameReuseTest, NestedCallsKeepTheirOwnLocals) {
  // FIB(N): ЕСЛИ N < 2 ТО FIB = N ИНАЧЕ T = FIB(N - 1); T = T + FIB(N - 2); FIB = T
  Function fib{"FIB", N, {N, N}, {false}};
  fib.body = If(Bin(kOpLt, kTypeLogical, Var(0, N), Num(2)), SetResult(Var(0, N)),
                Assign(CallF(0, N, {ByVal(N, Bin(kOpMinus, N, Var(0, N), Num(1)))}), Ref(kRefLocal, 1)) +
                    Assign(Bin(kOpPlus, N, Var(1, N), CallF(0, N, {ByVal(N, Bin(kOpMinus, N, Var(0, N), Num(2)))})),
                           Ref(kRefLocal, 1)) +
                    SetResult(Var(1, N)));
  EXPECT_EQ(RunFor(Assign(CallF(0, N, {ByVal(N, Num(15))}), Ref(0, 0)), {N}, fib), "610");
  // The same program again: the kept frames serve a second run.
  ASSERT_EQ(run->RunProgram(), kRunEnd) << Messages();
  EXPECT_EQ(static_cast<TTypedValue*>(run->LocalVars->At(0))->NumberValue(), 610);
}
