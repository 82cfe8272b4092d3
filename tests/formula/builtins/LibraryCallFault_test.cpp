// ВЫЗОВ of a library function that breaks: the program goes on, the answer is
// НЕТ and the variable keeps its value.
#include <gtest/gtest.h>

#include "LangRunFixture.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"

namespace {
std::string Literal(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}
}  // namespace

class LibraryCallFaultTest : public LangRunFixture {};

TEST_F(LibraryCallFaultTest, AFaultInsideTheLibraryAnswersNoAndKeepsTheVariable) {
  std::string library = Literal(trw::AnsiToUtf8(DirPart(ProgramFile()) + "\\outsidecall.dll"));
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    for (const char* function : {"Crash", "BadAnswer"}) {
      SCOPED_TRACE(function);
      // After the fault the same run goes on to a call that works.
      ASSERT_TRUE(Run("Т = \"абв\"\nР = ВЫЗОВ(" + library + ", \"" + function + "\", Т)\n"
                      "П = Т\nТ2 = \"где\"\nР2 = ВЫЗОВ(" + library + ", \"Reverse\", Т2)", compile))
          << AllMessages();
      EXPECT_EQ(Var("Р"), "НЕТ");
      EXPECT_EQ(Var("П"), "\"абв\"");
      EXPECT_EQ(Var("Р2"), "ДА");
      EXPECT_EQ(Var("Т2"), "\"едг+\"");
      EXPECT_EQ(AllMessages(), "");
    }
  }
}
