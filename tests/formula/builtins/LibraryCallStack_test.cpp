// What a library function call leaves behind, both engines alike: an error
// inside nested calls is followed by the chain of calls that led to it, and
// names a call defines over its own variables end with the call.
#include "LibraryFolderFixture.h"

namespace {

const std::vector<std::string> kLib = {
    "ФУНКЦИЯ ТИП_ЧИСЛО: Внутр(ТИП_ЧИСЛО: X)",
    "  Внутр = X / 0",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Внеш(ТИП_СТРОКА: С)",
    "  Внеш = Внутр(4)",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Опр",
    "  Л = 21",
    "  ОПРЕДЕЛИТЬ(\"Д\", Л)",
    "  Х = 0",
    "  Б = ВЫРАЖЕНИЕ(\"Д * 2\", Х)",
    "  Опр = Х",
    "КОНЕЦ_ФУНКЦИИ",
};

class LibraryCallStackTest : public LibraryFolderFixture {
 protected:
  const char* FolderStem() const override { return "trwlibstack"; }
  void SetUp() override {
    LibraryFolderFixture::SetUp();
    WriteLib("S.TRL", kLib);
    SetModalScript([](const TModalRequest&) { return IDCANCEL; });  // the question after a failed run
  }
  void TearDown() override {
    SetErrorSettings(false, false, false);
    LibraryFolderFixture::TearDown();
  }
  // The call-stack lines of the last run, innermost first.
  std::vector<std::string> StackLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < list->Count(); ++i)
      if (list->At(i)->Level == kMsgCallStack) lines.push_back(trw::AnsiToUtf8(list->At(i)->Text));
    return lines;
  }
};

TEST_F(LibraryCallStackTest, AnErrorInNestedCallsNamesEveryCallWithItsArguments) {
  const std::vector<std::string> expected = {"    Внутр(4)", "  Внеш(\"текст\")"};
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    SetErrorSettings(false, false, true);
    EXPECT_FALSE(Run("ИСПОЛЬЗОВАТЬ(\"S\")\nР = Внеш(\"текст\")", compile));
    EXPECT_NE(AllMessages().find("Деление на "), std::string::npos) << AllMessages();
    EXPECT_EQ(StackLines(), expected) << AllMessages();
    if (!compile) {
      // Each line follows the error and stands where its call was written: the
      // library's line 5, the program's line 2.
      ASSERT_GE(list->Count(), 3) << AllMessages();
      EXPECT_EQ(list->At(1)->Level, kMsgCallStack);
      EXPECT_EQ(list->At(1)->Line, 5);
      EXPECT_NE(list->At(1)->PositionText().find("S.TRL"), std::string::npos) << list->At(1)->PositionText();
      EXPECT_EQ(list->At(2)->Line, 2);
    }
    // Without the setting the error stands alone.
    SetErrorSettings(false, false, false);
    EXPECT_FALSE(Run("ИСПОЛЬЗОВАТЬ(\"S\")\nР = Внеш(\"текст\")", compile));
    EXPECT_TRUE(StackLines().empty()) << AllMessages();
  }
}

// A name defined over a function's own variable is gone when the call ends:
// the caller's evaluation no longer sees it (and never reads the freed variable).
TEST_F(LibraryCallStackTest, NamesACallDefinesEndWithTheCall) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    ASSERT_TRUE(Run("ИСПОЛЬЗОВАТЬ(\"S\")\nР = Опр\nХ = 0\nБ = ВЫРАЖЕНИЕ(\"Д * 2\", Х)", compile)) << AllMessages();
    EXPECT_EQ(Var("Р"), "42");
    EXPECT_EQ(Var("Б"), "НЕТ");
    EXPECT_EQ(Var("Х"), "0");
  }
}

}  // namespace
