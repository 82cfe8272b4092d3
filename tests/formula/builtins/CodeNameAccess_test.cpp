// A compiled program's variables read and written by name, as the
// interpreter's AssignByName does for compiled code.
#include <cstring>

#include "LangRunFixture.h"

namespace {

class CodeNameAccessTest : public LangRunFixture {};

TEST_F(CodeNameAccessTest, CompiledVariablesAreReachedByName) {
  ASSERT_TRUE(Run("А = 5\nС = \"текст\"", true)) << AllMessages();
  unsigned char value[256] = {};
  uint8_t type = 0;
  ASSERT_TRUE(AssignByName(program, PStr(A("С")), value, false, type));
  EXPECT_EQ(type, kTypeString);
  EXPECT_EQ(U(value), "текст");

  long double seven = 7;
  std::memset(value, 0, sizeof value);
  std::memcpy(value, &seven, 10);
  type = kTypeNumber;
  ASSERT_TRUE(AssignByName(program, PStr(A("А")), value, true, type));
  EXPECT_EQ(Var("А"), "7");

  // A value of another type is refused; an unknown name is not found.
  PStr text(A("слово"));
  type = kTypeString;
  EXPECT_FALSE(AssignByName(program, PStr(A("А")), text.b, true, type));
  EXPECT_EQ(Var("А"), "7");
  type = 0;
  EXPECT_FALSE(AssignByName(program, PStr(A("НЕТ")), value, false, type));
}

}  // namespace
