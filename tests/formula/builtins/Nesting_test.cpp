// Deep programs in both engines: whatever the compiler takes runs, and text
// nested deeper than the one limit (constructs and expressions counted
// together) is refused, by the compiler and the interpreter alike, with a
// message at the line where the limit was passed. Nothing deeper crashes.
#include <string>

#include "EngineFixture.h"
#include "formula/runtime/Module.h"

namespace {

const char kTooDeep[] = "Слишком глубокая вложенность конструкций и выражений";

std::string Repeat(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}
// n nested ЕСЛИ around one assignment, one a line after "Х = ДА".
std::string NestedIfs(int n) {
  return "Х = ДА\nР = 0\n" + Repeat("ЕСЛИ Х ТО\n", n) + "Р = 1\n" + Repeat("КОНЕЦ_ЕСЛИ\n", n);
}
// n nested counted loops, each of one pass.
std::string NestedLoops(int n) {
  std::string text = "Р = 0\n";
  for (int i = 0; i < n; ++i) text += "ЦИКЛ ДЛЯ (И" + std::to_string(i) + " = 1, 1)\n";
  return text + "Р = Р + 1\n" + Repeat("КОНЕЦ_ЦИКЛА\n", n);
}
// 1 in n parentheses, a hundred to a line (a line holds 255 characters).
std::string NestedParentheses(int n) {
  std::string open, close;
  for (int i = 0; i < n; i += 100) {
    open += std::string(std::min(100, n - i), '(') + "\n";
    close += std::string(std::min(100, n - i), ')') + "\n";
  }
  return "Р =\n" + open + "1\n" + close;
}
// A sum of n ones, twenty to a line.
std::string LongSum(int n) {
  std::string text = "Р = 1";
  for (int i = 1; i < n; ++i) text += i % 20 == 0 ? " +\n1" : " + 1";
  return text + "\n";
}

class NestingTest : public EngineFixture {
 protected:
  // Runs both ways and expects the variable Р to end with the value.
  void ExpectRuns(const std::string& text, const std::string& value) {
    for (Engine e : {Engine::Direct, Engine::Compiled}) {
      SCOPED_TRACE(EngineName(e));
      EXPECT_EQ(Run(e, text), "");
      EXPECT_EQ(Var("Р"), value);
    }
  }
  // Runs both ways and expects the text refused at that line, before any of it ran.
  void ExpectRefused(const std::string& text, int32_t line, Engine only = Engine::Direct, bool one = false) {
    for (Engine e : {Engine::Direct, Engine::Compiled}) {
      if (one && e != only) continue;
      SCOPED_TRACE(EngineName(e));
      std::string failure = Run(e, text);
      EXPECT_NE(failure.find(kTooDeep), std::string::npos) << failure;
      ASSERT_GT(list->Count(), 0);
      EXPECT_EQ(list->At(0)->Level, kMsgSyntaxError);
      EXPECT_EQ(list->At(0)->Line, line);
    }
  }
};

TEST_F(NestingTest, ConstructsRunUpToTheLimitAndAreRefusedBeyondIt) {
  // Each construct and the operand of its header are levels.
  ExpectRuns(NestedIfs(kMaxNesting - 1), "1");
  ExpectRuns(NestedLoops(kMaxNesting - 1), "1");
  // Refused at the construct whose header passes the limit.
  ExpectRefused(NestedIfs(kMaxNesting), 2 + kMaxNesting);
  ExpectRefused(NestedIfs(1000), 2 + kMaxNesting);
  ExpectRefused(NestedLoops(kMaxNesting), 1 + kMaxNesting);
  ExpectRefused(NestedLoops(700), 1 + kMaxNesting);
}

TEST_F(NestingTest, ExpressionsRunUpToTheLimitAndAreRefusedBeyondIt) {
  ExpectRuns(NestedParentheses(kMaxNesting - 1), "1");
  // Refused at the operand one level too deep: the one inside the
  // parentheses, or a parenthesis past the limit.
  int parenLines = (kMaxNesting + 99) / 100;
  ExpectRefused(NestedParentheses(kMaxNesting), 2 + parenLines);
  ExpectRefused(NestedParentheses(600), 2 + kMaxNesting / 100);
  // A long sum: its operators nest no text, but its compiled code nests one
  // node in the next, so the compiler takes as many operators as levels.
  ExpectRuns(LongSum(258), "258");
  ExpectRuns(LongSum(kMaxNesting + 1), std::to_string(kMaxNesting + 1));
  std::string longer = LongSum(kMaxNesting + 2);
  EXPECT_EQ(Run(Engine::Direct, longer), "");
  ExpectRefused(longer, 1 + (kMaxNesting + 1) / 20, Engine::Compiled, true);
}

// A multi-line text given to ВЫРАЖЕНИЕ is read by the interpreter: too deep,
// it answers НЕТ (quietly, as for any text it cannot run) and the program goes on.
TEST_F(NestingTest, ATooDeepTextGivenToExpressionAnswersNo) {
  auto program = [](int loops) {
    std::string text = "Р = 0\nОПРЕДЕЛИТЬ(\"Р\", Р)\nСОЗДАТЬ(Л, ТИП_СПИСОК)\n";
    for (int i = 0; i < loops; ++i) text += "Л.ДОБАВИТЬ(\"ЦИКЛ ДЛЯ (И" + std::to_string(i) + " = 1, 1)\")\n";
    text += "Л.ДОБАВИТЬ(\"Р = 7\")\n" + Repeat("Л.ДОБАВИТЬ(\"КОНЕЦ_ЦИКЛА\")\n", loops);
    return text + "Б = ВЫРАЖЕНИЕ(Л)\nГ = 1";
  };
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    ASSERT_EQ(Run(e, program(kMaxNesting - 1)), "");
    EXPECT_EQ(Var("Б"), "ДА");
    EXPECT_EQ(Var("Р"), "7");
    ASSERT_EQ(Run(e, program(500)), "");
    EXPECT_EQ(Var("Б"), "НЕТ");
    EXPECT_EQ(Var("Р"), "0");
    EXPECT_EQ(Var("Г"), "1");
  }
}

}  // namespace
