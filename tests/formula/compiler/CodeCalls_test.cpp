// Calls in compiled code: formula functions by value and by reference,
// recursion and its limit, leaving through ВЫХОД and СТОП_ВСЕ, the function
// stack, call stacks in errors, and damaged call records refused at load.
#include <cstring>
#include <string>

#include "CodeAsm.h"
#include "CompilerFixture.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeHost.h"
#include "formula/compiler/CodeRun.h"

using namespace casm;

class CodeCallsTest : public CompilerFixture {
 protected:
  TFormulaProgram* run = nullptr;
  void TearDown() override {
    delete run;
    run = nullptr;
    CompilerFixture::TearDown();
  }
  uint8_t Run(const Code& main, const std::vector<uint8_t>& locals, const std::vector<Function>& functions) {
    delete run;
    run = TFormulaProgram::Create(nullptr, Container(main + End(), locals, functions));
    if (!run) return 98;
    return run->RunProgram();
  }
  std::string Local(int i) {
    auto* v = static_cast<TTypedValue*>(run->LocalVars->At(i));
    PStr text;
    if (v) v->ToText(text);
    return trw::AnsiToUtf8(std::string(text.View()));
  }
};

constexpr uint8_t N = kTypeNumber, S = kTypeString;

// F(A by value, B by reference): the result A + B, then B = B * 10, A = 0.
Function ValueAndRef() {
  Function f{"F", N, {N, N}, {false, true}};
  f.body = SetResult(Bin(kOpPlus, N, Var(0, N), Var(1, N))) +
           Assign(Bin(kOpMul, N, Var(1, N), Num(10)), Ref(kRefLocal, 1)) + Assign(Num(0), Ref(kRefLocal, 0));
  return f;
}

TEST_F(CodeCallsTest, ArgumentsGoByValueAndByReference) {
  // A = 2, B = 3, C = F(A, B)
  Code main = Assign(Num(2), Ref(0, 0)) + Assign(Num(3), Ref(0, 1)) +
              Assign(CallF(0, N, {ByVal(N, Var(0, N)), ByRef(N, Ref(0, 1))}), Ref(0, 2));
  ASSERT_EQ(Run(main, {N, N, N}, {ValueAndRef()}), kRunEnd) << Messages();
  EXPECT_EQ(Local(0), "2");   // by value: never copied back
  EXPECT_EQ(Local(1), "30");  // by reference: what the parameter held at the end
  EXPECT_EQ(Local(2), "5");
}

TEST_F(CodeCallsTest, RecursionGivesItsValueAndTheNestingLimitStopsIt) {
  // FIB(N): ЕСЛИ N < 2 ТО N ИНАЧЕ FIB(N-1) + FIB(N-2)
  Function fib{"FIB", N, {N}, {false}};
  fib.body = If(Bin(kOpLt, kTypeLogical, Var(0, N), Num(2)), SetResult(Var(0, N)),
                SetResult(Bin(kOpPlus, N, CallF(0, N, {ByVal(N, Bin(kOpMinus, N, Var(0, N), Num(1)))}),
                              CallF(0, N, {ByVal(N, Bin(kOpMinus, N, Var(0, N), Num(2)))}))));
  ASSERT_EQ(Run(Assign(CallF(0, N, {ByVal(N, Num(15))}), Ref(0, 0)), {N}, {fib}), kRunEnd) << Messages();
  EXPECT_EQ(Local(0), "610");

  // DEEP(N): A global counter, then DEEP(N + 1) for ever.
  Function deep{"DEEP", N, {N}, {false}};
  deep.body = Assign(Bin(kOpPlus, N, Var(0, N, kRefCommon), Num(1)), Ref(kRefCommon, 0)) +
              SetResult(CallF(0, N, {ByVal(N, Num(1))}));
  TCodeFile* file = Container(Assign(CallF(0, N, {ByVal(N, Num(1))}), Ref(0, 0)) + End(), {N}, {deep});
  file->Program->Commons->Add(CreateCodeVariable(PStr("K"), N));
  run = TFormulaProgram::Create(nullptr, file);
  ASSERT_NE(run, nullptr);
  list->Clear();
  EXPECT_EQ(run->RunProgram(), kRunFailed);
  EXPECT_NE(Messages().find("Превышен предел вложенности вызова функций."), std::string::npos) << Messages();
  auto* k = static_cast<TTypedValue*>(run->CommonVars->At(0));
  EXPECT_EQ(k->NumberValue(), 100);  // the 101st call is refused before it runs
  EXPECT_EQ(run->RunState->callDepth, 0);
}

TEST_F(CodeCallsTest, ExitAndStopStillHandBackTheReferenceParameters) {
  // H(B): B = 7, ВЫХОД, B = 9
  Function h{"H", 0, {N}, {true}};
  h.body = Assign(Num(7), Ref(0, 0)) + Code{kOpExit} + Assign(Num(9), Ref(0, 0));
  ASSERT_EQ(Run(Assign(Num(1), Ref(0, 0)) + CallStmt(0, {ByRef(N, Ref(0, 0))}), {N}, {h}), kRunEnd) << Messages();
  EXPECT_EQ(Local(0), "7");

  // K(B): B = 5, СТОП_ВСЕ, B = 6; the caller's next statement is not run.
  Function k{"K", 0, {N}, {true}};
  k.body = Assign(Num(5), Ref(0, 0)) + Code{kOpStopAll} + Assign(Num(6), Ref(0, 0));
  Code main = Assign(Num(1), Ref(0, 0)) + CallStmt(0, {ByRef(N, Ref(0, 0))}) + Assign(Num(100), Ref(0, 1));
  ASSERT_EQ(Run(main, {N, N}, {k}), kRunEnd) << Messages();
  EXPECT_EQ(Local(0), "5");
  EXPECT_EQ(Local(1), "0");  // never set
  EXPECT_TRUE(run->RunState->stop);

  // A break outside any loop of a function goes to its epilogue as well.
  Function b{"BR", 0, {N}, {true}};
  b.body = Assign(Num(3), Ref(0, 0)) + Code{kOpStop} + Assign(Num(4), Ref(0, 0));
  ASSERT_EQ(Run(CallStmt(0, {ByRef(N, Ref(0, 0))}) + Assign(Num(8), Ref(0, 1)), {N, N}, {b}), kRunEnd);
  EXPECT_EQ(Local(0), "3");
  EXPECT_EQ(Local(1), "8");
}

TEST_F(CodeCallsTest, AnUndefinedArgumentIsNamedByItsNumber) {
  Function f{"F2", N, {N, N}, {false, false}};
  f.body = SetResult(Var(0, N));
  // The second argument is a variable that never got a value.
  Code main = Assign(CallF(0, N, {ByVal(N, Num(1)), ByVal(0, Var(1))}), Ref(0, 0));
  EXPECT_EQ(Run(main, {N, 0}, {f}), kRunFailed);
  EXPECT_NE(Messages().find("До вызова функции не было определено значение параметра 2."), std::string::npos)
      << Messages();
}

TEST_F(CodeCallsTest, AnErrorInsideAFunctionCarriesTheCallStack) {
  Function inner{"INNER", N, {N}, {false}};
  inner.body = SetResult(Bin(kOpDiv, N, Var(0, N), Num(0)));
  Function outer{"OUTER", N, {S}, {false}};
  outer.body = SetResult(CallF(0, N, {ByVal(N, Num(4))}));
  ASSERT_EQ(Run(Assign(CallF(1, N, {ByVal(S, Str("текст"))}), Ref(0, 0)), {N}, {inner, outer}), kRunFailed);
  EXPECT_NE(Messages().find("Деление на ноль"), std::string::npos) << Messages();
  // The stack as the failing frame sees it: innermost first, with arguments.
  TCodeFile* file = Container(End(), {N}, {inner});
  run = TFormulaProgram::Create(nullptr, file);
  ASSERT_NE(run, nullptr);
  TFormulaFunction* f = TFormulaFunction::Create(static_cast<TFunctionCode*>(file->Functions.At(0)), run, 1, nullptr);
  ASSERT_NE(f, nullptr);
  uint8_t v[256] = {};
  long double x = 4;
  memcpy(v, &x, 10);
  ASSERT_TRUE(f->Stack->Push(kTypeNumber << 8, v));
  TObjList* stack = f->GetCallStack();
  ASSERT_EQ(stack->Count, 1);
  EXPECT_EQ(trw::AnsiToUtf8(static_cast<TErrorMessage*>(stack->At(0))->Text), "  INNER(4)");
  delete stack;
  delete f;
}

TEST_F(CodeCallsTest, TheFunctionStackGrowsAndRefusesBrokenEntries) {
  TFunctionStack stack(8192);
  PStr text(std::string(255, 'x'));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(stack.Push(kTypeString << 8, text.b));
  EXPECT_GE(stack.Capacity(), 40u * 258);
  for (int i = 0; i < 40; ++i) {
    uint8_t v[256] = {};
    uint16_t tag = 0;
    ASSERT_TRUE(stack.Pop(tag, v));
    EXPECT_EQ(tag, kTypeString << 8);
    EXPECT_EQ(memcmp(v, text.b, 256), 0);
  }
  uint8_t v[256] = {};
  uint16_t tag;
  EXPECT_FALSE(stack.Pop(tag, v));        // nothing left
  EXPECT_FALSE(stack.Push(0x0101, v));    // a tag with a low byte
  EXPECT_FALSE(stack.Push(0, v));         // a type without data
  stack.Reset();
  EXPECT_TRUE(stack.Push(kTypeLogical << 8, v));
}

TEST_F(CodeCallsTest, CallRecordsThatNameWhatIsNotThereAreRefusedAtLoad) {
  Function f = ValueAndRef();
  Code deep;
  for (int i = 0; i < 300; ++i) deep.Add(Code{kNodeSingle, N, kOperandNode});
  deep.Add(Num(1));
  struct Case {
    const char* what;
    Code main;
  } cases[] = {
      {"no such function", Assign(CallF(1, N, {ByVal(N, Num(1)), ByRef(N, Ref(0, 1))}), Ref(0, 0))},
      {"no such local", Assign(CallF(0, N, {ByVal(N, Num(1)), ByRef(N, Ref(0, 9))}), Ref(0, 0))},
      {"an argument kind", Assign(CallF(0, N, {Code{3, N} + Num(1), ByRef(N, Ref(0, 1))}), Ref(0, 0))},
      {"an address from a file", Assign(Num(1), Ref(9, 0xffffffff))},
      {"an unknown call kind", Assign(Code{kNodeSingle, N, kOperandCall} + Record(7, 0, N, 0), Ref(0, 0))},
      {"nodes nested past any compile", Assign(deep, Ref(0, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list->Clear();
    delete run;
    run = TFormulaProgram::Create(nullptr, Container(c.main + End(), {N, N}, {f}));
    EXPECT_EQ(run, nullptr);
    EXPECT_NE(Messages().find("Сбой кода в конструкции ПРОГРАММА"), std::string::npos) << Messages();
  }
}

TEST_F(CodeCallsTest, HandlersTakeAValueAndHandItBackWhenTheyAnswerTrue) {
  // OK(B by reference): B = B + 1, answers B < 10.
  Function ok{"OK", kTypeLogical, {N}, {true}};
  ok.body = Assign(Bin(kOpPlus, N, Var(0, N), Num(1)), Ref(0, 0)) +
            SetResult(Bin(kOpLt, kTypeLogical, Var(0, N), Num(10)));
  run = TFormulaProgram::Create(nullptr, Container(End(), {N}, {ok}));
  ASSERT_NE(run, nullptr);
  Code handler = Ref(0, 0);
  handler.U16(0);
  TByteBlock* block = TByteBlock::Create(handler.b.data(), uint16_t(handler.Size()));
  for (auto [in, answer, out] : {std::tuple{3.0L, true, 4.0L}, std::tuple{9.0L, false, 9.0L}}) {
    uint8_t v[256] = {};
    memcpy(v, &in, 10);
    bool said = !answer;
    ASSERT_TRUE(RunCodeHandler(run, block, nullptr, said, v, N)) << Messages();
    EXPECT_EQ(said, answer);
    long double x = 0;
    memcpy(&x, v, 10);
    EXPECT_EQ(x, out);  // unchanged when the handler answers false
  }
  // The same function called on a value of its own.
  Code index;
  index.U16(0);
  TByteBlock* fn = TByteBlock::Create(index.b.data(), 2);
  uint8_t v[256] = {};
  long double five = 5;
  memcpy(v, &five, 10);
  bool said = false;
  ASSERT_TRUE(CallCodeFunctionWithValue(run, fn, nullptr, said, N, v)) << Messages();
  EXPECT_TRUE(said);
  long double x = 0;
  memcpy(&x, v, 10);
  EXPECT_EQ(x, 6);
  ReleaseShared(block);
  ReleaseShared(fn);
}

// A blank's input field gives its variable a value before the run; output
// fields are expressions evaluated after it, a quiet one failing to nothing.
TEST_F(CodeCallsTest, InputAndOutputFieldsPassThroughTheirItems) {
  TCodeFile* file = Container(Assign(Bin(kOpMul, N, Var(0, N), Num(2)), Ref(0, 1)) + End(), {N, N}, {});
  auto item = [&](TNamedValueList& list, const char* name, uint8_t type, uint16_t flags, const Code& code) {
    TByteBlock* block = TByteBlock::Create(code.b.data(), uint16_t(code.Size()));
    list.Insert(TGraphCode::Create(PStr(name), type, flags, block));
    ReleaseShared(block);
  };
  item(file->InputGraphs, "IN", N, 0, Ref(0, 0));
  item(file->OutputGraphs, "OUT", N, 0, Bin(kOpPlus, N, Var(1, N), Num(1)));
  item(file->OutputGraphs, "BAD", N, 1, Bin(kOpDiv, N, Var(1, N), Num(0)));
  item(file->OutputGraphs, "LOUD", N, 0, Bin(kOpDiv, N, Var(1, N), Num(0)));
  run = TFormulaProgram::Create(nullptr, file);
  ASSERT_NE(run, nullptr) << Messages();
  TBlankSymbol input{1}, output{2}, library{5};
  uint8_t v[256] = {};
  long double x = 21;
  memcpy(v, &x, 10);
  ASSERT_TRUE(run->SetInputValue(PStr("IN"), input, N, v)) << Messages();
  EXPECT_FALSE(run->SetInputValue(PStr("NONE"), input, N, v));
  EXPECT_NE(Messages().find("NONE : не найдена переменная для графы ввода."), std::string::npos) << Messages();
  EXPECT_FALSE(run->SetInputValue(PStr("IN"), library, N, v));  // compiled code takes no library
  ASSERT_EQ(run->RunProgram(), kRunEnd);
  uint8_t type = 0;
  ASSERT_TRUE(run->GetOutputValue(PStr("OUT"), output, type, v));
  memcpy(&x, v, 10);
  EXPECT_EQ(type, N);
  EXPECT_EQ(x, 43);
  list->Clear();
  EXPECT_TRUE(run->GetOutputValue(PStr("BAD"), output, type, v));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(list->Count(), 0) << Messages();
  EXPECT_FALSE(run->GetOutputValue(PStr("LOUD"), output, type, v));
  EXPECT_NE(Messages().find("LOUD : ошибка вычисления выражения для графы вывода."), std::string::npos);
  EXPECT_TRUE(run->GetOutputValue(PStr("ABSENT"), output, type, v));  // skipped without a word
}
